// What passes between the program and its decoders, kovrelin-decode for
// pictures and kovrelin-decode-movie for movies (platform/decoder.h starts
// them, decoder/ is the programs): the request, on the decoder's command
// line, and the answer, one record the decoder writes to its standard
// output before it ends. The pixels go through the shared memory file the
// decoder gets as descriptor 3, never through the answer.
//
// The answer record, big-endian: the four bytes "KVDA", the status (u32),
// width and height (i32), the length of the detail text (u32, at most
// kMaxDetail), the number of tracks described (u32, at most kMaxTracks),
// the detail's bytes, then each track (kTrackBytes: kind, handler type and
// codec type (u32), time scale (i32), duration and sample count (i64),
// width and height (i32), depth and channels (i16), sample rate (i32),
// bytes per sample (i16) and two bytes of 0). A record of any other length
// is no answer: the decoder stopped before it had written it whole.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/movie.h"

namespace kvdecode {

// The decoder's descriptors: the picture's file (read-only, checked by the
// program), the answer, the diagnostics, the pixels.
inline constexpr int kFileFd = 0;
inline constexpr int kAnswerFd = 1;
inline constexpr int kPixelsFd = 3;

struct WireRequest
{
  int64_t parent = 0;     // the program's process id: the decoder ends when it is gone
  int64_t fileBytes = 0;  // the file's size when the program checked it
  int64_t maxPixels = 0;
  int64_t memoryBytes = 0;  // for the decoder's address-space limit
  int64_t cpuSeconds = 0;
  // A PDF's first page at width x height pixels (0 x 0: its size in
  // points), over white or transparent; otherwise the whole picture, or,
  // with a width and a height, a picture of more pixels made that size (at
  // most the picture's own sides): a picture is kept at the size it is
  // used at, not at the file's.
  bool page = false;
  int32_t width = 0;
  int32_t height = 0;
  bool onWhite = true;
  // A movie's first frame (its first video track at time 0) made exactly
  // width x height, with the movie's tracks described; `name` is the
  // file's name, for the demuxers' probing by extension.
  bool movie = false;
  std::string name;
};

// The command-line arguments after the program's name, and back. False for
// arguments that are not a request of this version.
std::vector<std::string> requestArguments(const WireRequest& request);
bool parseRequest(int argc, const char* const* argv, WireRequest* out);

enum class WireStatus : uint32_t
{
  decoded = 0,             // width x height pixels of 4 bytes in the shared file
  tooLarge = 1,            // the header announces more than the limits allow
  unreadable = 2,          // damaged, or no picture the decoder reads
  noMemory = 3,            // an allocation failed
  changed = 4,             // the file is not the size the program saw
  notAMovie = 5,           // a movie was asked for: the file holds none with pictures
  notAPicture = 6,         // a picture was asked for: the file's bytes show none
  kindNotRead = 7,         // the file is a kind of movie no demuxer of the program reads
  pictureKindNotRead = 8,  // the file is a kind of picture no reader of the program reads
};

struct WireAnswer
{
  WireStatus status = WireStatus::unreadable;
  int32_t width = 0;
  int32_t height = 0;
  std::string detail;  // what the decoder knows more, for the curious
  // A movie's tracks, as the movie layer describes them (its first
  // kMaxTracks), so that the program knows the movie without reading it.
  std::vector<kvmovie::Track> tracks;
};

inline constexpr size_t kMaxDetail = 512;
inline constexpr size_t kMaxTracks = 64;
inline constexpr size_t kTrackBytes = 52;

// The record of the answer (a detail longer than kMaxDetail is cut, and the
// tracks after the first kMaxTracks).
std::vector<uint8_t> answerRecord(const WireAnswer& answer);
// False for anything but exactly one whole record with a known status.
bool parseAnswer(const uint8_t* data, size_t size, WireAnswer* out);

}  // namespace kvdecode
