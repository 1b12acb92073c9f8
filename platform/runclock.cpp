#include "platform/runclock.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace kvsys {

namespace {

// What a look may find beyond the wait asked and the thread's own active
// time without the process having been stopped: the timer's slack, the
// wake's latency and the part of the current run the kernel has not
// added to the thread's account yet.
constexpr int64_t kSlackNs = 50'000'000;
// Without the kernel's account: a wake this much later than asked is
// taken for a stop.
constexpr int64_t kLateWakeNs = 750'000'000;

// The tests' shifts (shiftClocksForTests).
std::atomic<int64_t> gSteadyShift{0};
std::atomic<int64_t> gActiveShift{0};
std::atomic<bool> gActiveUnknown{false};

// The thread's schedstat: "time on a processor, time waiting for one,
// slices", in nanoseconds. A kernel without the account writes zeros.
int openThreadStat()
{
  const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd >= 0)
    return fd;
  const std::string path =
      "/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/schedstat";
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool readActive(int fd, int64_t* active)
{
  char text[128];
  const ssize_t n = fd >= 0 ? ::pread(fd, text, sizeof text - 1, 0) : -1;
  if (n <= 0)
    return false;
  text[n] = '\0';
  char* end = nullptr;
  const long long onProcessor = std::strtoll(text, &end, 10);
  const long long waiting = std::strtoll(end, nullptr, 10);
  if (onProcessor <= 0 && waiting <= 0)
    return false;
  *active = int64_t(onProcessor) + int64_t(waiting);
  return true;
}

}  // namespace

int64_t steadyNowNs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec + gSteadyShift.load();
}

RunClock::RunClock() : statFd_(openThreadStat())
{
  last_ = sample();
  previousSteadyNs_ = last_.steadyNs;
}

RunClock::~RunClock()
{
  if (statFd_ >= 0)
    ::close(statFd_);
}

RunClock::Sample RunClock::sample()
{
  Sample now;
  now.steadyNs = steadyNowNs();
  now.activeKnown = !gActiveUnknown.load() && readActive(statFd_, &now.activeNs);
  now.activeNs += gActiveShift.load();
  return now;
}

int64_t RunClock::look(int64_t askedNs)
{
  const Sample now = sample();
  const int64_t elapsed = std::max<int64_t>(now.steadyNs - last_.steadyNs, 0);
  const int64_t asked = std::max<int64_t>(askedNs, 0);
  int64_t ran = elapsed;
  if (now.activeKnown && last_.activeKnown) {
    const int64_t active = std::max<int64_t>(now.activeNs - last_.activeNs, 0);
    ran = std::min(elapsed, asked + active + kSlackNs);
  } else if (elapsed > asked + kLateWakeNs) {
    ran = asked;
  }
  previousSteadyNs_ = last_.steadyNs;
  last_ = now;
  lastCountNs_ = ran;
  counted_ += ran;
  return counted_;
}

int64_t RunClock::countedSince(int64_t stampNs) const
{
  // The last look's count taken as it ran: from the look before it on,
  // the time the process was kept from running left out at its end.
  if (stampNs >= previousSteadyNs_)
    return std::max<int64_t>(lastCountNs_ - (stampNs - previousSteadyNs_), 0);
  return lastCountNs_ + (previousSteadyNs_ - stampNs);
}

void shiftClocksForTests(int64_t steadyNs, int64_t activeNs, bool activeKnown)
{
  gActiveShift.store(activeNs);
  gActiveUnknown.store(!activeKnown);
  gSteadyShift.store(steadyNs);
}

}  // namespace kvsys
