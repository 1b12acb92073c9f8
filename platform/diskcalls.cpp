#include "platform/diskcalls.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace kvfs {

namespace {

thread_local std::shared_ptr<DiskCallClock> tWatchedCalls;
// Marks under way on this thread: a call made inside another's mark (a
// caller's own mark around one of the layer's) is one call, timed from
// the outer one's start.
thread_local int tMarkDepth = 0;

}  // namespace

void watchDiskCalls(std::shared_ptr<DiskCallClock> clock)
{
  if (clock) {
    clock->lastMarkNs.store(diskCallClockNow());
    clock->thread.store(int(::syscall(SYS_gettid)));
  } else if (tWatchedCalls) {
    tWatchedCalls->thread.store(0);
  }
  tWatchedCalls = std::move(clock);
}

int64_t diskCallClockNow()
{
  return kvsys::steadyNowNs();
}

DiskCallMark::DiskCallMark()
{
  if (tMarkDepth++ == 0 && tWatchedCalls) {
    const int64_t now = std::max<int64_t>(diskCallClockNow(), 1);
    tWatchedCalls->lastMarkNs.store(now);
    tWatchedCalls->callBeganNs.store(now);
  }
}

DiskCallMark::~DiskCallMark()
{
  if (--tMarkDepth == 0 && tWatchedCalls) {
    tWatchedCalls->callBeganNs.store(0);
    tWatchedCalls->callsDone.fetch_add(1);
    tWatchedCalls->lastMarkNs.store(diskCallClockNow());
  }
}

DiskCallWatch::DiskCallWatch(std::shared_ptr<DiskCallClock> calls, int64_t callNs, int64_t wholeNs)
    : calls_(std::move(calls)), callNs_(callNs), wholeNs_(wholeNs)
{}

DiskCallWatch::Verdict DiskCallWatch::look(int64_t askedNs)
{
  const int64_t counted = run_.look(askedNs);
  // The watched thread's last call began or ended at a time seen first at
  // this look: the time counted since then is the time it has gone on.
  const int64_t markNs = calls_->lastMarkNs.load();
  if (markNs != seenMarkNs_) {
    seenMarkNs_ = markNs;
    quietSinceNs_ = markNs == 0 ? 0 : counted - run_.countedSince(markNs);
  }
  const int64_t quiet = counted - quietSinceNs_;
  const int thread = calls_->thread.load();
  const bool waits = thread != 0 && threadWaits(thread);
  unanswered_.store(waits ? quiet : 0);
  if (quiet >= callNs_ && waits)
    return Verdict::stalled;
  return counted >= wholeNs_ ? Verdict::tooLong : Verdict::going;
}

bool threadWaits(int thread)
{
  const std::string path = "/proc/self/task/" + std::to_string(thread) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return true;
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0)
    return true;
  text[n] = '\0';
  // "tid (name) S ...": the name may hold any byte, ") " last of all.
  const char* end = nullptr;
  for (const char* at = std::strstr(text, ") "); at; at = std::strstr(at + 1, ") "))
    end = at;
  return !end || end[2] != 'R';
}

}  // namespace kvfs
