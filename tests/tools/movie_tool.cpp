// Reads movies and stills through the program's movie and picture services,
// for the independent checks with ffprobe, ffmpeg and ImageMagick.
//
// Usage:
//   movie_tool info FILE             prints the facts of the movie's chosen
//                                    track, one "key value" a line: timescale,
//                                    duration, framerate, mediatype, track,
//                                    width, height, depth, visual
//   movie_tool frame FILE TIME W H OUT.png
//                                    opens the movie stretched to W x H,
//                                    draws movie time TIME (track units,
//                                    looping) and writes the buffer as PNG
//   movie_tool still IN OUT          reads a still at 32 bits and writes it
//                                    in the type OUT's extension names (.png,
//                                    .tif or .tiff, .pct, .jpg or .jpeg,
//                                    .bmp; any other name is refused)
//   movie_tool write OUT FIRST LAST FPS [sound] [--compress TYPE [QUALITY]]
//                                    writes frames FIRST .. LAST - 1 (LAST
//                                    above FIRST: an empty range is refused,
//                                    nothing written) of 64 x 48
//                                    pixels, one plain colour a frame (red 20
//                                    x frame, green 255 - 20 x frame, blue
//                                    128, modulo 256), at FPS x 100 units a
//                                    second; `sound` adds a stereo 440 Hz sine
//                                    at half scale at 44,100 Hz; --compress
//                                    makes a compression instance for TYPE
//                                    ('jpeg', 'png ', 'mp4v', 'rle ') at
//                                    QUALITY (0 .. 1023, default 512)
//   movie_tool sound MOVIE [RATE]    finds the movie's sound at output rate
//                                    RATE (default 44100), converting it when
//                                    it is not 'twos' 16-bit at that rate;
//                                    prints "channels N" and, when an AIFF
//                                    file was made or found, "aiff PATH"
//   movie_tool cut IN OUT START DURATION
//                                    CreateMovieCut of [START, START +
//                                    DURATION) (movie time units), the cut
//                                    moved to OUT
//   movie_tool fps IN OUT TIMESCALE  IN copied to OUT, then ForceFPS on OUT
// Exit status 0 on success, 1 when the input cannot be read or the output
// written, 2 for bad arguments (a number out of range is named: "quality
// 5000: must be 0 to 1023").
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/moviefiles.h"
#include "document/movies.h"
#include "document/qtsetup.h"
#include "document/videoformats.h"
#include "foundation/fileio.h"
#include "imaging/offworld.h"
#include "imaging/qzimages.h"
#include "tests/support/filerecord.h"
#include "tests/tools/toolargs.h"

namespace {

constexpr kvtool::Usage kUsage{
    "movie_tool",
    "usage: movie_tool info FILE | frame FILE TIME W H OUT.png | still IN OUT\n"
    "       | write OUT FIRST LAST FPS [sound] [--compress TYPE [QUALITY]]\n"
    "       | sound MOVIE [RATE] | cut IN OUT START DURATION\n"
    "       | fps IN OUT TIMESCALE\n"};

std::string fourChars(OSType t)
{
  const char s[5] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0};
  return s;
}

int info(const char* path)
{
  MovieInputWork work;
  InitMovieInputWork(&work);
  if (OpenMovieInfos(&work, FileRef::fromPath(path), true, true) == 0) {
    std::fprintf(stderr, "movie_tool: %s: not a movie\n", path);
    return 1;
  }
  std::printf("timescale %d\nduration %d\nframerate %d\nmediatype %s\ntrack %d\n", work.timeScale,
              work.duration, work.frameRate, fourChars(work.mediaType).c_str(), work.trackIndex);
  std::printf("width %d\nheight %d\ndepth %d\nvisual %d\n", work.width, work.height, work.depth,
              work.hasVisualTrack);
  return 0;
}

int write(Offworld gw, const char* out)
{
  const OSType type = QZ_StillTypeOfName(out);
  if (!QZ_HasStillEncoder(type)) {
    std::fprintf(stderr,
                 "movie_tool: %s: the name's extension names no still type the picture export "
                 "writes (.png, .tif, .pct, .jpg, .jpeg, .bmp)\n",
                 out);
    return 1;
  }
  const frefinfos record = recordOfPath(out, type);
  if (QT_ExportGworld(&record, gw, fourcc("Qjpr")) == 0) {
    std::fprintf(stderr, "movie_tool: %s: cannot write\n", out);
    return 1;
  }
  return 0;
}

int frame(const char* path, int32_t time, int16_t width, int16_t height, const char* out)
{
  MovieInputWork work;
  InitMovieInputWork(&work);
  Offworld gw = nullptr;
  if (OpenMovie4Render(&work, FileRef::fromPath(path), &gw, width, height, kMovieStretch) == 0 ||
      gw == nullptr) {
    std::fprintf(stderr, "movie_tool: %s: not a movie with pictures\n", path);
    return 1;
  }
  int status = 1;
  if (DisplayMovieFrame(&work, time, gw, work.box, true) != 0)
    std::fprintf(stderr, "movie_tool: %s: frame %d cannot be decoded\n", path, time);
  else
    status = write(gw, out);
  CloseMovie4Render(&work);
  KillMovieOffworld(&work, &gw);
  return status;
}

int still(const char* in, const char* out)
{
  Offworld gw = nullptr;
  if (const int16_t err = QTgetGenericImageGW(FileRef::fromPath(in), &gw, 32)) {
    std::fprintf(stderr, "movie_tool: %s: unreadable picture (%d)\n", in, err);
    return 1;
  }
  const int status = write(gw, out);
  KillOffworld(&gw);
  return status;
}

constexpr int16_t kWriteWidth = 64;
constexpr int16_t kWriteHeight = 48;
constexpr int16_t kSoundChannels = 2;
constexpr int32_t kSoundBufferFrames = 4096;

// One plain colour a frame.
void colourFrame(int32_t frame, Offworld gw, KVmovieExport*, void*)
{
  const Rect& b = gw->pixels.bounds;
  for (int y = 0; y < b.bottom - b.top; ++y) {
    uint8_t* row = gw->pixels.baseAddr + int64_t(y) * gw->pixels.rowBytes;
    for (int x = 0; x < b.right - b.left; ++x) {
      row[4 * x] = 255;
      row[4 * x + 1] = uint8_t(20 * frame);
      row[4 * x + 2] = uint8_t(255 - 20 * frame);
      row[4 * x + 3] = 128;
    }
  }
}

// A 440 Hz sine at half scale on both channels.
int32_t sineSound(int32_t first, KVmovieExport* record, int16_t* buffer)
{
  const double rate = gMovieOutputRate;
  for (int32_t i = 0; i < record->sampleBufferFrames; ++i) {
    const double v = 0.5 * std::sin(2 * M_PI * 440.0 * (first + i) / rate);
    const auto sample = int16_t(std::lround(v * 32767));
    for (int c = 0; c < kSoundChannels; ++c)
      buffer[i * kSoundChannels + c] = sample;
  }
  return record->sampleBufferFrames;
}

OSType fourCharsOf(const std::string& s)
{
  std::string padded = s;
  padded.resize(4, ' ');
  return OSType(uint8_t(padded[0])) << 24 | OSType(uint8_t(padded[1])) << 16 |
         OSType(uint8_t(padded[2])) << 8 | OSType(uint8_t(padded[3]));
}

// The arguments of `write`, checked; `why` names a value out of range.
struct WriteRequest
{
  const char* out = nullptr;
  long first = 0;
  long last = 0;
  double fps = 0;
  bool sound = false;
  bool compress = false;
  OSType codec = 0;
  long quality = 512;
};

bool parseWriteRequest(int argc, char** argv, WriteRequest* r, std::string* why)
{
  r->out = argv[2];
  if (!kvtool::parseLong(argv[3], "first frame", 0, INT32_MAX - 1, &r->first, why) ||
      !kvtool::parseLong(argv[4], "last frame", 0, INT32_MAX, &r->last, why) ||
      !kvtool::parseDouble(argv[5], "frame rate", 0.01, 999999, &r->fps, why))
    return false;
  if (r->last <= r->first) {
    *why = "frames " + std::to_string(r->first) + " to " + std::to_string(r->last) +
           ": no frame to write (LAST must be above FIRST)";
    return false;
  }
  for (int i = 6; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "sound") {
      r->sound = true;
    } else if (arg == "--compress" && i + 1 < argc) {
      r->compress = true;
      r->codec = fourCharsOf(argv[++i]);
      const bool qualityGiven =
          i + 1 < argc && std::strcmp(argv[i + 1], "sound") != 0 && !kvtool::isOption(argv[i + 1]);
      if (qualityGiven && !kvtool::parseLong(argv[++i], "quality", 0, 1023, &r->quality, why))
        return false;
    } else {
      *why = "unexpected " + arg;
      return false;
    }
  }
  return true;
}

int writeMovie(int argc, char** argv)
{
  WriteRequest asked;
  std::string why;
  if (!parseWriteRequest(argc, argv, &asked, &why))
    return kUsage.bad(why);
  const char* out = asked.out;
  if (!kUsage.outputFolderExists(out))
    return 1;
  if (asked.compress) {
    gSCSpatialSettings.codecType = asked.codec;
    gSCSpatialSettings.spatialQuality = int32_t(asked.quality);
    if (KV_openCompressor() == nullptr) {
      std::fprintf(stderr, "movie_tool: no encoder for '%s'\n", fourChars(asked.codec).c_str());
      return 1;
    }
  }
  const bool sound = asked.sound;
  const int32_t first = int32_t(asked.first);
  const int32_t last = int32_t(asked.last);
  const int32_t timeScale = int32_t(std::lround(asked.fps * 100));
  Offworld gw = nullptr;
  const Rect bounds{0, 0, kWriteHeight, kWriteWidth};
  if (CreateOffworld(PackRectTopLeft(bounds), PackRectBottomRight(bounds), 32, &gw) != 0)
    return 1;
  frefinfos output = recordOfPath(out, fourcc("MooV"));
  std::vector<int16_t> samples(size_t(kSoundBufferFrames) * kSoundChannels);
  KVmovieExport record;
  record.timeScale = timeScale;
  record.firstFrame = first;
  record.lastFrame = last;
  record.output = &output;
  record.frameProc = colourFrame;
  record.gw = gw;
  record.width = kWriteWidth;
  record.height = kWriteHeight;
  if (sound) {
    record.addSound = 1;
    record.soundProc = sineSound;
    record.channels = kSoundChannels;
    record.totalSamples = INT32_MAX;
    record.sampleBuffer = samples.data();
    record.sampleBufferFrames = kSoundBufferFrames;
  }
  QT_CreateMovie(&record, nullptr);
  KillOffworld(&gw);
  if (record.status != 0) {
    std::fprintf(stderr, "movie_tool: %s: writing failed (status %d)\n", out, record.status);
    return 1;
  }
  return 0;
}

int movieSound(const char* path, double rate)
{
  gMovieOutputRate = rate;
  MovieInputWork work;
  InitMovieInputWork(&work);
  FileRef file = FileRef::fromPath(path);
  const int16_t channels = GetMovieSoundInfos(&work, &file, true);
  std::printf("channels %d\n", channels);
  if (work.soundTrackIndex == -2)
    std::printf("aiff %s\n", file.path().c_str());
  CloseMovie4Render(&work);
  return channels > 0 || work.soundTrackIndex == -2 ? 0 : 1;
}

}  // namespace

int cut(const char* in, const char* out, int32_t start, int32_t duration)
{
  const FileRef source = FileRef::fromPath(in);
  FileRef made;
  if (CreateMovieCut(&source, &made, start, duration, 1) != 1) {
    std::fprintf(stderr, "movie_tool: cannot cut %s\n", in);
    return 1;
  }
  std::error_code ec;
  std::filesystem::rename(made.path(), out, ec);
  return ec ? 1 : 0;
}

int fps(const char* in, const char* out, int32_t timeScale)
{
  std::error_code ec;
  std::filesystem::copy_file(in, out, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec || ForceFPS(FileRef::fromPath(out), timeScale) != noErr) {
    std::fprintf(stderr, "movie_tool: cannot change the rate of %s\n", in);
    return 1;
  }
  return 0;
}

// The numbers of the other commands, each checked against its range.
struct Numbers
{
  std::string why;
  bool ok = true;

  int32_t whole(const char* text, const char* what, long low, long high)
  {
    long v = 0;
    ok = ok && kvtool::parseLong(text, what, low, high, &v, &why);
    return int32_t(v);
  }
  double real(const char* text, const char* what, double low, double high)
  {
    double v = 0;
    ok = ok && kvtool::parseDouble(text, what, low, high, &v, &why);
    return v;
  }
};

namespace {

// One run of the tool on its arguments.
int runTool(int argc, char** argv)
{
  if (const auto done = kUsage.screen(argc, argv, {"--compress"}))
    return *done;
  InitMovieToolbox();
  const std::string command = argc > 1 ? argv[1] : "";
  Numbers n;
  if (command == "info" && argc == 3)
    return info(argv[2]);
  if (command == "frame" && argc == 7) {
    const int32_t time = n.whole(argv[3], "time", 0, INT32_MAX);
    const int32_t width = n.whole(argv[4], "width", 1, 32767);
    const int32_t height = n.whole(argv[5], "height", 1, 32767);
    return n.ok ? frame(argv[2], time, int16_t(width), int16_t(height), argv[6])
                : kUsage.bad(n.why);
  }
  if (command == "still" && argc == 4)
    return still(argv[2], argv[3]);
  if (command == "write" && argc >= 6)
    return writeMovie(argc, argv);
  if (command == "sound" && (argc == 3 || argc == 4)) {
    const double rate = argc == 4 ? n.real(argv[3], "rate", 1, 1e6) : 44100.0;
    return n.ok ? movieSound(argv[2], rate) : kUsage.bad(n.why);
  }
  if (command == "cut" && argc == 6) {
    const int32_t start = n.whole(argv[4], "start", 0, INT32_MAX);
    const int32_t duration = n.whole(argv[5], "duration", 1, INT32_MAX);
    return n.ok ? cut(argv[2], argv[3], start, duration) : kUsage.bad(n.why);
  }
  if (command == "fps" && argc == 5) {
    const int32_t timeScale = n.whole(argv[4], "time scale", 1, INT32_MAX);
    return n.ok ? fps(argv[2], argv[3], timeScale) : kUsage.bad(n.why);
  }
  return kUsage.bad();
}

}  // namespace

int main(int argc, char** argv)
{
  return kvtool::mainOrEach(argc, argv, runTool);
}
