// Movies in files, over FFmpeg: open a file, list its streams as tracks, and
// draw the frame that covers a time into plain 32-bit pixel memory (bytes
// alpha, red, green, blue; alpha 255 where the movie has none).
//
// Times are counted in the track's own units (`timeScale` units a second)
// from the track's start. A movie keeps one decoder for the track it last
// drew: moving a few frames ahead decodes forward from where it stands, and
// only a move backwards or far ahead seeks.
//
// No library type appears here. One movie is used by one thread at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kvfs {
class ReadableFile;
struct FileStamp;
}  // namespace kvfs

namespace kvmovie {

enum class TrackKind
{
  Video,
  Audio,
  Other,
};

struct Track
{
  TrackKind kind = TrackKind::Other;
  // Handler type as four characters held big-endian: 'vide' for video
  // ('MPEG' in MPEG program and elementary streams), 'soun' for audio,
  // 'text' for subtitles, 'data' for anything else.
  uint32_t handlerType = 0;
  // The container's codec tag as four characters held big-endian ('jpeg',
  // 'mp4v', 'rle '); 0 when the container gives none.
  uint32_t codecType = 0;
  int32_t timeScale = 0;    // units a second
  int64_t duration = 0;     // in those units; 0 when unknown
  int64_t sampleCount = 0;  // frames (or audio packets); 0 when unknown
  int32_t width = 0;        // video: natural size in pixels
  int32_t height = 0;
  int16_t depth = 0;           // video: bits per pixel the container states (0: none)
  int16_t channels = 0;        // audio
  int32_t sampleRate = 0;      // audio
  int16_t bytesPerSample = 0;  // audio
};

class Movie;

// Largest frame side drawn or accepted (16-bit rectangles).
inline constexpr int32_t kMaxFrameSide = 32767;

// Why a movie is refused, or a frame not drawn, while another program
// writes its file (a recording under way): the file changed while it was
// read, and what was read may be half old, half new.
inline constexpr const char* kBeingWrittenText = "it is still being written";
// Why a file is refused that no demuxer of the movie layer reads (a picture,
// text, or a movie cut short before its index).
inline constexpr const char* kNotAMovieText = "not a movie the demuxers know";
// Why a movie is refused whose frames are past the pixel bound of a picture.
inline constexpr const char* kFramesTooLargeText = "its frames are larger than a picture may be";

// Opens a movie; null, with the reason in *why when given, for a file that
// cannot be read or holds no stream. What is no regular file (a folder, a
// pipe, a device) is refused at once, never waited on; a file that changed
// while it was opened is refused with kBeingWrittenText.
Movie* openMovie(const std::string& path, std::string* why = nullptr);
// The same for a file its caller opened and checked (kvfs::openToRead or
// adoptToRead: the movie decoder's standard input) and keeps open while the
// movie lives; `name`, the file's name, serves the probing by extension.
Movie* openMovie(const kvfs::ReadableFile& file, const std::string& name,
                 std::string* why = nullptr);
// Loads the movie libraries now rather than at the first movie opened: the
// movie decoder does so before it limits its own process. False, with the
// reason in *why when given, when they cannot be loaded (every movie then
// fails to open with that reason).
bool loadMovieLibraries(std::string* why = nullptr);
// A movie known from an earlier reading of its file (`tracks`, as
// movieTrack gave them then, and the file's stamp then), whose file is
// opened only when a frame is drawn: its first frame may have come from
// elsewhere (the movie decoder, which reads a user's file in a process of
// its own), and a movie of one frame need never be read here. drawFrame
// then refuses a file that is no longer the one described
// (kBeingWrittenText).
Movie* knownMovie(const std::string& path, const kvfs::FileStamp& stamp, std::vector<Track> tracks);
// A movie of the same file, tracks and stamp as `movie`, its file not
// opened: as a known movie, it opens it at the first frame drawn and
// refuses a file changed since. It stands in for a movie lent to a drawing
// that was left running on another thread. Null for a movie read from a
// file its caller opened, or when out of memory.
Movie* unopenedCopy(const Movie* movie);
// Gives the movie a flag that, once raised from another thread, ends the
// drawing under way at its next packet or read (drawFrame is then false,
// with nothing drawn, and the next drawing starts afresh); null for none.
// The flag must outlive its use.
void setMovieCancel(Movie* movie, const std::atomic<bool>* cancel);
// Whether the movie's file is open (a known movie's only once a frame was
// drawn).
bool movieIsOpen(const Movie* movie);
// Closes a movie and frees its decoder; nothing for null. A movie whose
// file the movie layer opened is closed on a thread of its own, for the
// close of a file waits on its disk (a network share flushes it, a FUSE
// server is asked), which may not answer for good: the call returns at
// once, whatever thread makes it. Without a thread to spare, and for a
// movie read from its caller's file or one not opened, it closes here.
void closeMovie(Movie* movie);
// The same on the calling thread, which then waits on the disk: for a
// thread that answers nobody (a drawing left behind by a stop).
void closeMovieHere(Movie* movie);
// Waits at most `limit` for the closes closeMovie handed to threads of
// their own: true once none is under way.
bool awaitMovieCloses(std::chrono::milliseconds limit);

// The path the movie was opened from.
const std::string& moviePath(const Movie* movie);
int trackCount(const Movie* movie);
// Track `index` (0-based); null outside 0 .. trackCount - 1.
const Track* movieTrack(const Movie* movie, int index);

// Where a frame goes: a block of `width` x `height` 32-bit pixels, rows
// `rowBytes` apart, and the rectangle of that block the frame is scaled onto
// (it may reach beyond the block; only the part inside is written). A
// `writing` lock, when given, is held while the pixels are written, for
// readers of the block on other threads.
struct FrameTarget
{
  uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  std::mutex* writing = nullptr;
};

// Draws the frame of video track `index` whose time t satisfies t <= time <
// the next frame's time (the first frame for a time before it, the last for a
// time past it). False, with nothing drawn, when the track is not video, the
// target is empty or too large, or no frame can be decoded (kBeingWrittenText
// when the file changed since it was opened).
bool drawFrame(Movie* movie, int index, int64_t time, const FrameTarget& target,
               std::string* why = nullptr);

// The compressed bytes of the last packet the decoder of the drawn track
// read; null and 0 before any.
const uint8_t* lastSampleData(const Movie* movie, size_t* size);

// Scales a picture of 32-bit pixels (alpha, red, green, blue; rows
// `rowBytes` apart) onto the target's rectangle, bicubic. False when either
// side is empty or beyond kMaxFrameSide.
bool scalePixels(const uint8_t* argb, int32_t rowBytes, int32_t width, int32_t height,
                 const FrameTarget& target, std::string* why = nullptr);

// How many times the movie has sought since it was opened.
int64_t seekCount(const Movie* movie);

// For tests: `hold` is called on the reading thread before each read of a
// movie's file (a test holds the read there in a call that blocks); null
// for none.
void holdReadsForTests(void (*hold)());
// For tests: `hold` is called with the movie on the thread that closes
// it, before it is closed (closeMovie's and closeMovieHere's closes, of
// every movie of the process: a test tells its own by the pointer); null
// for none.
void holdClosesForTests(void (*hold)(const Movie* movie));

}  // namespace kvmovie
