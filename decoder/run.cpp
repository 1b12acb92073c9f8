/*
 * Takes a decoder process from its command line to its exit. The request is parsed and the parent
 * checked first, then libraries are loaded and the limits and the system-call filter set, and
 * after that the file is adopted and answered. Pixels go out before the answer record, so a
 * failure to store them can still change the answer. Exit codes 2, 3 and 4 mark the early steps
 * that failed, 5 a record that could not be written in full.
 */
#include "decoder/run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include "decoder/sandbox.h"
#include "platform/files.h"
#include "platform/movie.h"

namespace kvdecoder {

namespace {

bool writeAll(int fd, const uint8_t* data, size_t size)
{
  // One write may take part of the data, so it goes on from `done`; a call a signal interrupted is
  // repeated, and one that writes nothing counts as a failure.
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += size_t(n);
  }
  return true;
}

// The pixels into the shared memory file, sized to hold them exactly.
bool writePixels(const kvimg::Pixels& pixels)
{
  return ::ftruncate(kvdecode::kPixelsFd, off_t(pixels.argb.size())) == 0 &&
         writeAll(kvdecode::kPixelsFd, pixels.argb.data(), pixels.argb.size());
}

}  // namespace

kvdecode::WireAnswer answerOfFileAsOpened(const kvfs::ReadableFile& file,
                                          const kvdecode::WireRequest& request, Answer answer,
                                          kvimg::Pixels* out)
{
  kvdecode::WireAnswer answered = answer(file, request, out);
  // A picture already decoded stands, even if the file has changed since.
  if (answered.status == kvdecode::WireStatus::decoded || !file.changedSinceOpened())
    return answered;
  *out = kvimg::Pixels{};
  return kvdecode::WireAnswer{
      kvdecode::WireStatus::changed,
      0,
      0,
      request.movie ? kvmovie::kBeingWrittenText : "the file changed while it was read",
      {}};
}

int run(const char* name, int argc, char** argv, Answer answerOf, Prepare prepare)
{
  // Ends with the program, even if the program ended before this line.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  kvdecode::WireRequest request;
  if (!kvdecode::parseRequest(argc, argv, &request)) {
    std::fprintf(stderr,
                 "%s: started by kovrelin-browser to decode one file; it is not run by hand\n",
                 name);
    return 2;
  }
  // The death signal comes for a parent that ends after prctl; one that ended earlier shows here
  // as another parent id.
  if (::getppid() != request.parent)
    return 3;
  prepare(request);
  // Four bytes a pixel: ftruncate to a larger size would exceed the file size limit.
  if (!setProcessLimits(request.cpuSeconds, request.memoryBytes, request.maxPixels * 4)) {
    std::fprintf(stderr, "%s: the process limits cannot be set\n", name);
    return 4;
  }
  if (!enterSandbox())
    std::fprintf(stderr, "%s: no system-call filter on this system\n", name);

  kvfs::ReadableFile file;
  kvimg::Pixels pixels;
  kvdecode::WireAnswer answer{kvdecode::WireStatus::unreadable, 0, 0, "not a regular file", {}};
  if (kvfs::adoptToRead(kvdecode::kFileFd, file) == 0)
    answer = answerOfFileAsOpened(file, request, answerOf, &pixels);
  if (answer.status == kvdecode::WireStatus::decoded && !writePixels(pixels))
    answer =
        kvdecode::WireAnswer{kvdecode::WireStatus::noMemory, 0, 0, "no room for the pixels", {}};
  const std::vector<uint8_t> record = kvdecode::answerRecord(answer);
  // Ends at once: nothing is left to free that the system does not free,
  // and a sanitizer build's leak check would only slow the answer.
  ::_exit(writeAll(kvdecode::kAnswerFd, record.data(), record.size()) ? 0 : 5);
}

}  // namespace kvdecoder
