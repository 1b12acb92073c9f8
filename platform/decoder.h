// Pictures and PDF pages of files from outside are decoded in a process of
// their own, the decoder kovrelin-decode, and the first frames of movies in
// kovrelin-decode-movie, never in the program's: what the decoding
// libraries do with a crafted file (allocate gigabytes, draw for minutes)
// is then bounded by the process's limits, not by checks made before the
// decode.
//
// The decoder gets the descriptor the program opened and checked
// (kvfs::openToRead) as its standard input, and nothing it could open again;
// it inherits no other descriptor. Before it reads a byte it holds itself to
// the pixel bound, the file's size, an address-space and a processor-time
// limit and a system-call filter (no new process, no socket, no file opened
// for writing); it ends with the program. It checks the size the file's
// header announces before any decode. The program watches the processor
// time the decoder has used, its resident memory and the time it has
// waited, and ends it past any of their bounds. A decode is too slow for
// the processor time it took, never for time that passed while it could
// not run: stopped (SIGSTOP, a debugger), the machine asleep, the program
// itself held up, or waiting for a processor the machine gave others. The
// pixels come back through a shared memory file.
//
// Any thread: decode waits through kvquit::waitReadable, so that a quit
// ends the wait (and the decoder) at once; decodeAll also ends at once when
// the caller cancels it. The window's page drawing runs it on a worker.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/movie.h"
#include "platform/stillimage.h"

namespace kvfs {
class ReadableFile;
}

namespace kvdecode {

// The processor time one picture or one page may take to decode (all
// the decoder's threads together).
inline constexpr std::chrono::milliseconds kProcessorTime{10000};
// How long a decoder may take on the wall clock, counted while it could
// run (kvdecode::WaitedTime): far longer than its processor time, for a
// decoder that waits (a disk that answers slowly, processors the machine
// gives others).
inline constexpr std::chrono::milliseconds kDeadline{60000};
// The most memory the decoder may hold: a picture at the pixel bound
// (64 Mpixels) twice (the library's pixels and ours, 512 MiB), and the
// libraries.
inline constexpr int64_t kMemoryBytes = int64_t(640) << 20;

struct Request
{
  // A PDF's first page rendered at width x height pixels (0 x 0: at its
  // size in points, rounded), over white or over transparent pixels.
  // Otherwise the whole picture (a PDF then gives its first page at its
  // size, on white); with width and height set, a picture of more pixels
  // comes made that size (at most its own sides).
  bool page = false;
  int32_t width = 0;
  int32_t height = 0;
  bool onWhite = true;
  // Instead: a movie's first frame made exactly width x height, by the
  // movie decoder, with the movie's tracks described; `name` is the file's
  // name, for the demuxers' probing. The file's size is not bounded.
  bool movie = false;
  std::string name;
  kvimg::ReadLimits limits;
  std::chrono::milliseconds processorTime = kProcessorTime;
  std::chrono::milliseconds deadline = kDeadline;
  int64_t memoryBytes = kMemoryBytes;
};

enum class Outcome
{
  decoded,
  tooLarge,            // the file or the size its header announces is past the limits
  tooSlow,             // its processor time used up, or the deadline passed
  tooMuchMemory,       // the decoder needed more memory than memoryBytes
  unreadable,          // damaged, or not a PDF (for a page)
  notAPicture,         // a picture was asked for: the file (empty, text, ...) shows none
  notAMovie,           // a movie was asked for: the file holds none with pictures
  kindNotRead,         // a kind of movie the program does not read (Matroska, Ogg, ...)
  pictureKindNotRead,  // a kind of picture the program does not read (WebP, SVG, ...)
  changed,             // the file changed after the program opened it: any refusal then
  decoderStopped,      // the decoder ended before its whole answer
  noDecoder,           // the decoder could not be started
  quit,                // a quit was asked for during the wait
};

// Decodes the file (open, as kvfs::openToRead left it) in the decoder:
// decoded with the pixels in *out (4 bytes each, alpha, red, green, blue,
// not premultiplied), or why not, with what more the decoder said in
// *detail. *out is left empty unless the whole picture came back. No
// decoder outlives the call.
Outcome decode(const kvfs::ReadableFile& file, const Request& request, kvimg::Pixels* out,
               std::string* detail = nullptr);

// One file of decodeAll: its request, and what came of it.
struct Job
{
  const kvfs::ReadableFile* file = nullptr;
  Request request;
  kvimg::Pixels pixels;
  Outcome outcome = Outcome::unreadable;
  std::string detail;
  // The decoder used up its processor time (not only the wall-clock
  // deadline): the file's own cost, whatever else the machine did.
  bool processorLimit = false;
  // How many decodes of the file, as it is now, used up their processor
  // time, this one among them (kept for the program's last few such files).
  int timesTooSlow = 0;
  // A movie's tracks, as the movie decoder described them.
  std::vector<kvmovie::Track> tracks;
};

// Decodes every job as decode does, in several decoders at once (a page
// of thumbnails names many pictures); each job keeps its own deadline and
// memory bound. A quit, or `cancel` set from another thread, ends every
// decoder at once (killed, not awaited) and leaves the jobs not yet done
// with the outcome quit.
void decodeAll(std::vector<Job>& jobs, const std::atomic<bool>* cancel = nullptr);

// Whether the job's outcome is the file's own, the same at every decode
// (its header past the bounds, damaged or unreadable data, more memory
// than one decoder may have, its processor time used up a second time):
// such a refusal is kept until the file changes. Processor time used up
// once may be the machine's (a processor slowed down, its cache shared)
// and is tried again; a wall-clock deadline passed, a decoder ended from
// outside or that did not start, a file that changed during the read, a
// quit or a cancel say nothing of the file.
bool lastingOutcome(const Job& job);
// How many decodes of a file must use up their processor time before its
// refusal is kept.
inline constexpr int kTimesTooSlowKept = 2;

// Why a file was not decoded, as the end of a sentence in the program's
// words ("it takes too long to draw"); empty for decoded. A movie's
// reasons are its own ("its frames take too long to draw").
const char* reasonText(Outcome outcome, bool movie = false);
// The outcome whose reasonText is `text`; decoded for any other text.
Outcome outcomeOfReason(const std::string& text, bool movie = false);

// A decoder's path: kovrelin-decode (or, for movies, kovrelin-decode-movie)
// beside the running program, else in the install's libexec/kovrelin folder
// beside its bin folder.
std::string programPath(bool movie = false);
// For tests: decode starts `path` instead, for pictures and movies alike
// (empty: programPath again).
void setProgramForTesting(const std::string& path);

}  // namespace kvdecode
