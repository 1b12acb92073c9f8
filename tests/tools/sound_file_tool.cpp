// Writes, describes and resamples audio files as the program does.
//
// Usage:
//   sound_file_tool write OUT TYPE BYTES CHANNELS [LOOPSTART LOOPEND]
//       one second of 440 Hz at amplitude 0.5 (44,100 frames, every channel
//       alike), written without a dialog as a record of type TYPE (four
//       characters: AIFF, WAVE, caff, Sd2f; the program's other audio types,
//       such as NeXT, are saved as AIFF) with BYTES per sample (2, 3, 4, or
//       -4 for 32-bit float) and CHANNELS (1 or 2); a loop when LOOPSTART
//       and LOOPEND are given. OUT is the file's path; the type's extension
//       replaces its own. Prints the path written. Where the type cannot
//       hold what was asked (AIFF for NeXT, 24-bit samples for 32-bit WAVE)
//       the file is written as the program saves it, and standard error says
//       what was written instead.
//   sound_file_tool info FILE
//       prints `TYPE RATE BYTES CHANNELS FRAMES loop START END` (or
//       `loop none`).
//   sound_file_tool resample FILE RATE
//       writes a copy at RATE beside FILE ("_RS" added to its name) and
//       prints the copy's path and frames.
//   sound_file_tool bands FILE
//       prints the 16 octave-band sums of the file's first 1024 frames (cosine
//       and sine sum of bands 0 to 7, in order) on one line; a stereo file's
//       frames are the mean of their channels, a shorter file is padded with
//       silence.
//   sound_file_tool record OUT SECONDS
//       records SECONDS of a stereo 440 Hz sine at amplitude 0.5 as the
//       program records (SoundFile_RECORD: a 16-bit stereo AIFF file, the
//       save dialog answering OUT, appends through the writer thread) from
//       a capture device the tool drives itself, 1024 frames a callback at
//       real-time pace;
//       prints `result R written W lost L bytes B` (SoundFile_RECORD_Stop's
//       answer, the frames the file holds and lost, gRTEffect.bytesRecorded).
// Exit status 0 on success, 1 when a file cannot be read or written (its
// folder missing included), 2 for bad arguments (an unknown type, a sample
// size, channel count or loop out of range: the message names the value),
// 4 when a recording reports a failure.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "foundation/filenames.h"
#include "foundation/iodata.h"
#include "foundation/mempool.h"
#include "foundation/pstrings.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "sound/audiofiles.h"
#include "sound/bands.h"
#include "sound/recording.h"
#include "tests/tools/toolargs.h"

namespace {

constexpr uint32_t kFrames = 44100;

constexpr kvtool::Usage kUsage{
    "sound_file_tool",
    "usage: sound_file_tool write OUT TYPE BYTES CHANNELS [LOOPSTART LOOPEND]\n"
    "       sound_file_tool info FILE\n"
    "       sound_file_tool resample FILE RATE\n"
    "       sound_file_tool bands FILE\n"
    "       sound_file_tool record OUT SECONDS\n"};

std::string nameOf(const soundDocInfos& record)
{
  return std::string(reinterpret_cast<const char*>(record.name + 1), record.name[0]);
}

std::string fourChars(OSType t)
{
  return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
}

std::string sampleSizeText(int16_t bytes)
{
  return bytes == -4 ? "32-bit float" : std::to_string(8 * bytes) + "-bit";
}

// The arguments of `write`, checked; `why` names a value out of range.
struct WriteRequest
{
  OSType type = 0;
  long bytes = 0;
  long channels = 0;
  bool loop = false;
  long loopStart = 0;
  long loopEnd = 0;
};

bool parseWriteRequest(int argc, char** argv, WriteRequest* r, std::string* why)
{
  if (argc != 6 && argc != 8) {
    *why = "write takes OUT TYPE BYTES CHANNELS and an optional loop";
    return false;
  }
  const std::string type = argv[3];
  if (type.size() != 4) {
    *why = "type " + type + ": must be four characters";
    return false;
  }
  r->type = fourcc({type[0], type[1], type[2], type[3], 0});
  // The types the program knows as audio files; those it does not write
  // itself are saved as AIFF, as the program saves them.
  GetSupportedAudioTypes();
  if (!isSupportedAudioType(r->type)) {
    *why =
        "type " + type + ": not an audio file type (AIFF, WAVE, caff, Sd2f, or one saved as AIFF)";
    return false;
  }
  if (!kvtool::parseLong(argv[4], "bytes per sample", INT16_MIN, INT16_MAX, &r->bytes, why))
    return false;
  if (r->bytes != 2 && r->bytes != 3 && r->bytes != 4 && r->bytes != -4) {
    *why = std::string("bytes per sample ") + argv[4] + ": must be 2, 3, 4 or -4 (32-bit float)";
    return false;
  }
  if (!kvtool::parseLong(argv[5], "channels", 1, 2, &r->channels, why))
    return false;
  r->loop = argc == 8;
  return !r->loop ||
         (kvtool::parseLong(argv[6], "loop start", 0, long(kFrames), &r->loopStart, why) &&
          kvtool::parseLong(argv[7], "loop end", r->loopStart, long(kFrames), &r->loopEnd, why));
}

// Says on standard error where the file differs from what was asked: the
// sound layer saves a type it does not write as AIFF and holds the sample
// size to what the type stores.
void reportSubstitutions(const WriteRequest& asked, const soundDocInfos& written)
{
  if (written.type != asked.type)
    std::fprintf(stderr, "sound_file_tool: %s files are not written here: wrote %s\n",
                 fourChars(asked.type).c_str(), fourChars(written.type).c_str());
  if (written.bytesPerSample != asked.bytes)
    std::fprintf(stderr, "sound_file_tool: %s holds no %s samples: wrote %s samples\n",
                 fourChars(written.type).c_str(), sampleSizeText(int16_t(asked.bytes)).c_str(),
                 sampleSizeText(written.bytesPerSample).c_str());
}

int writeFile(int argc, char** argv)
{
  WriteRequest asked;
  std::string why;
  if (!parseWriteRequest(argc, argv, &asked, &why))
    return kUsage.bad(why);
  if (!kUsage.outputFolderExists(argv[2]))
    return 1;
  const FileRef out = FileRef::fromPath(argv[2]);
  const long channels = asked.channels;
  soundDocInfos record;
  soundDocInfos_init(&record, kFrames, uint16_t(channels));
  record.type = asked.type;
  record.bytesPerSample = int16_t(asked.bytes);
  record.file = out.parentRef();
  SetPString(record.name, out.name.substr(0, 255).c_str());
  if (asked.loop) {
    record.loop.loopCount = 1;
    record.loop.loopStart = int32_t(asked.loopStart);
    record.loop.loopEnd = int32_t(asked.loopEnd);
  }
  ExtAudioFileRef file = xCreateAccess_SoundFile(&record, nullptr, 0, 0);
  if (!file) {
    std::fprintf(stderr, "sound_file_tool: cannot create %s\n", argv[2]);
    return 1;
  }
  reportSubstitutions(asked, record);
  std::vector<float> block(1024 * size_t(channels));
  uint32_t bytesWritten = 0;
  for (uint32_t start = 0; start < kFrames; start += 1024) {
    const uint32_t n = std::min<uint32_t>(1024, kFrames - start);
    for (uint32_t i = 0; i < n; ++i) {
      const double phase = 2 * M_PI * 440.0 * double(start + i) / 44100.0;
      for (long c = 0; c < channels; ++c)
        block[i * size_t(channels) + size_t(c)] = float(0.5 * std::sin(phase));
    }
    if (xWriteAccess_SoundFile(file, block.data(), n, &bytesWritten) != 0) {
      std::fprintf(stderr, "sound_file_tool: cannot write %s\n", argv[2]);
      xCloseAccess_SoundFile(nullptr, &file);
      return 1;
    }
  }
  xCloseAccess_SoundFile(&record, &file);
  std::printf("%s\n", record.file.path().c_str());
  return 0;
}

int readInfo(const char* path, soundDocInfos& record)
{
  soundDocInfos_init(&record, 0, 2);
  const FileRef ref = FileRef::fromPath(path);
  record.file = ref;
  SetPString(record.name, ref.name.substr(0, 255).c_str());
  const int16_t err = AUfile_GetInfos(&record, 1);
  if (err != 0)
    std::fprintf(stderr, "sound_file_tool: cannot read %s (%d)\n", path, err);
  return err;
}

int info(const char* path)
{
  soundDocInfos record;
  if (readInfo(path, record) != 0)
    return 1;
  std::printf("%s %.0f %d %d %u ", fourChars(record.type).c_str(), record.sampleRate,
              record.bytesPerSample, record.channels, record.frames);
  if (record.loop.loopCount >= 1)
    std::printf("loop %d %d\n", record.loop.loopStart, record.loop.loopEnd);
  else
    std::printf("loop none\n");
  return 0;
}

int resample(const char* path, const char* rateText)
{
  // The highest rate the writer takes.
  double rate = 0;
  std::string why;
  if (!kvtool::parseDouble(rateText, "rate", 1, 1e7, &rate, &why))
    return kUsage.bad(why);
  soundDocInfos record;
  if (readInfo(path, record) != 0)
    return 1;
  soundDocInfos copy = record;
  if (!ConvertSampleRateToDisk(&record, rate, 0)) {
    std::fprintf(stderr, "sound_file_tool: cannot resample %s at %s\n", path, rateText);
    return 1;
  }
  // The copy's name as the conversion made it.
  RemoveExtension(copy.name, 0);
  Str255 suffix;
  SetPString(suffix, "_RS");
  AddSoundEfileName(&copy, suffix);
  AUfile_Put(&copy, 0);
  const FileRef written = record.file.parentRef().child(nameOf(copy));
  soundDocInfos result;
  if (readInfo(written.path().c_str(), result) != 0)
    return 1;
  std::printf("%s %u\n", written.path().c_str(), result.frames);
  return 0;
}

// The first 1024 frames as floats: mono as they are, two or more channels
// as their first two, interleaved.
bool firstFramesForBands(const char* path, std::vector<float>& samples, int16_t& channels)
{
  ExtAudioFileRef file = nullptr;
  soundDocInfos record;
  soundDocInfos_init(&record, 0, 2);
  if (OpenInputSoundFile(FileRef::fromPath(path), &file, nullptr, &record) != 0 || !file)
    return false;
  const uint32_t fileChannels = AUfile_Channels(file);
  std::vector<float> read(size_t(kOctaveBandFrames) * std::max<uint32_t>(fileChannels, 1), 0.0f);
  AUfile_Read(file, read.data(), uint32_t(kOctaveBandFrames));
  AUfile_Dispose(&file);
  channels = fileChannels >= 2 ? 2 : 1;
  samples.assign(size_t(kOctaveBandFrames) * size_t(channels), 0.0f);
  for (size_t f = 0; f < size_t(kOctaveBandFrames); ++f)
    for (size_t c = 0; c < size_t(channels); ++c)
      samples[f * size_t(channels) + c] = read[f * std::max<uint32_t>(fileChannels, 1) + c];
  return true;
}

int bands(const char* path)
{
  std::vector<float> samples;
  int16_t channels = 1;
  if (!firstFramesForBands(path, samples, channels)) {
    std::fprintf(stderr, "sound_file_tool: cannot read %s\n", path);
    return 1;
  }
  std::vector<double> tables(2 * kFFTtableSize);
  kvBuild_fftsintable(tables.data());
  double out[16];
  doSoundRecord_OctavesBands(out, samples.data(), channels);
  for (int k = 0; k < 16; ++k)
    std::printf(k ? " %.10g" : "%.10g", out[k]);
  std::printf("\n");
  return 0;
}

int record(const char* outPath, const char* secondsText)
{
  long seconds = 0;
  std::string why;
  if (!kvtool::parseLong(secondsText, "seconds", 1, 60, &seconds, &why))
    return kUsage.bad(why);
  kvaudio::useManualBackend(true);
  finit(&gMemPool, kMemPoolFloorSize);
  std::vector<float> work(kRTworkBlockSize / sizeof(float));
  RT_init(&gRTEffect, work.data(), nullptr);
  gSAMPLERATE = 44100.0;
  // The save dialog answers OUT.
  const FileRef out = FileRef::fromPath(outPath);
  kvui::startScripted();
  SetUpNavUserDatas(&gIOdata, 0, kSoundCreator, fourcc("AIFF"));
  soundDocInfos doc;
  soundDocInfos_init(&doc, 0, 2);
  doc.file = out.parentRef();
  kvui::script::ChooserAnswer save;
  save.folder = out.parentRef().path();
  save.name = out.name;
  kvui::script::chooserAnswer(save);
  RecordSettings block;
  Record_Init(&block);
  block.stereo = 1;
  if (SoundFile_RECORD(&block, &doc) != 0) {
    std::fprintf(stderr, "sound_file_tool: the recording did not start\n");
    return 1;
  }
  // The device: 1024 frames a callback of a continuing sine, at the pace of
  // a real device.
  const uint32_t total = uint32_t(seconds) * kFrames;
  std::vector<float> frames(2048);
  auto next = std::chrono::steady_clock::now();
  for (uint32_t at = 0; at < total; at += 1024) {
    next += std::chrono::microseconds(1024 * 1000000 / kFrames);
    std::this_thread::sleep_until(next);
    for (uint32_t i = 0; i < 1024; ++i) {
      const float v = float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * (at + i) / kFrames));
      frames[2 * i] = frames[2 * i + 1] = v;
    }
    kvaudio::manualRender(frames.data(), 1024);
  }
  SoundFileWriteReport report;
  const int32_t result = SoundFile_RECORD_Stop(0, &report);
  kvui::stop();
  std::printf("result %d written %llu lost %llu bytes %u\n", int(result),
              static_cast<unsigned long long>(report.framesWritten),
              static_cast<unsigned long long>(report.framesLost), gRTEffect.bytesRecorded);
  RT_kill(&gRTEffect);
  return result == 0 ? 0 : 4;
}

// One run of the tool on its arguments.
int runTool(int argc, char** argv)
{
  if (const auto done = kUsage.screen(argc, argv))
    return *done;
  if (argc < 3)
    return kUsage.bad();
  const std::string command = argv[1];
  if (command == "write")
    return writeFile(argc, argv);
  if (command == "info" && argc == 3)
    return info(argv[2]);
  if (command == "resample" && argc == 4)
    return resample(argv[2], argv[3]);
  if (command == "bands" && argc == 3)
    return bands(argv[2]);
  if (command == "record" && argc == 4)
    return record(argv[2], argv[3]);
  return kUsage.bad();
}

}  // namespace

int main(int argc, char** argv)
{
  return kvtool::mainOrEach(argc, argv, runTool);
}
