#include "platform/quitwatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/threadstart.h"

namespace kvquit {

namespace {

std::atomic<bool> gRequested{false};
std::atomic<int> gDisplayFd{-1};
// The wake-up pipe: written once when a quit is asked for and never
// drained, so that every wait, now and later, sees it readable.
int gWakeRead = -1;
int gWakeWrite = -1;

// When the watchdog ends the process, in nanoseconds of CLOCK_MONOTONIC (0:
// not set): the first end signal's, and the one a quit under way set.
std::atomic<int64_t> gSignalDeadline{0};
std::atomic<int64_t> gQuitDeadline{0};
std::atomic<int> gQuitStatus{0};
// Posted whenever a deadline is set; sem_post is safe in a signal handler.
sem_t gWatchdogGo;
// Without a thread to spare for the watchdog, a timer keeps the grace: set
// to the nearer deadline (timer_settime is safe in a signal handler), its
// signal ends the process.
bool gWatchdogThread = false;
bool gGraceTimerMade = false;
timer_t gGraceTimer;

int64_t monotonicNow()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t nanosecondsOf(std::chrono::milliseconds span)
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
}

timespec timespecOf(int64_t nanoseconds)
{
  return timespec{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
}

// The nearer of the deadlines set, and the status the process then ends
// with; 0 when none is set.
int64_t nearestDeadline(int* status)
{
  const int64_t bySignal = gSignalDeadline.load();
  const int64_t byQuit = gQuitDeadline.load();
  if (byQuit != 0 && (bySignal == 0 || byQuit < bySignal)) {
    *status = gQuitStatus.load();
    return byQuit;
  }
  *status = 0;
  return bySignal;
}

void wakeEveryWait()
{
  gRequested.store(true);
  if (gWakeWrite >= 0) {
    const char byte = 'q';
    [[maybe_unused]] const ssize_t written = ::write(gWakeWrite, &byte, 1);
  }
}

// Waits for a deadline to be set, then until the nearest one passes, and
// ends the process then. A deadline set or withdrawn meanwhile is seen
// within a tenth of a second. _exit runs no handler that could wait.
void watchdog()
{
  constexpr int64_t kLook = 100000000;
  for (;;) {
    while (sem_wait(&gWatchdogGo) != 0 && errno == EINTR) {
    }
    for (;;) {
      int status = 0;
      const int64_t deadline = nearestDeadline(&status);
      if (deadline == 0)
        break;
      const int64_t left = deadline - monotonicNow();
      if (left <= 0)
        exitNow(status);
      const timespec nap = timespecOf(std::min(left, kLook));
      clock_nanosleep(CLOCK_MONOTONIC, 0, &nap, nullptr);
    }
  }
}

void endAfterGrace(int)
{
  int status = 0;
  nearestDeadline(&status);
  exitNow(status);
}

// The grace timer in the watchdog's place: SIGALRM, which nothing else in
// the program uses, ends the process when it fires.
void makeGraceTimer()
{
  struct sigaction ending = {};
  ending.sa_handler = endAfterGrace;
  sigemptyset(&ending.sa_mask);
  sigaction(SIGALRM, &ending, nullptr);
  sigevent fired = {};
  fired.sigev_notify = SIGEV_SIGNAL;
  fired.sigev_signo = SIGALRM;
  gGraceTimerMade = timer_create(CLOCK_MONOTONIC, &fired, &gGraceTimer) == 0;
}

// Tells the watchdog (or sets its timer) that the deadlines changed.
void deadlinesChanged()
{
  if (gWatchdogThread) {
    sem_post(&gWatchdogGo);
  } else if (gGraceTimerMade) {
    int status = 0;
    const int64_t deadline = nearestDeadline(&status);
    const itimerspec once{timespec{0, 0}, timespecOf(deadline)};
    timer_settime(gGraceTimer, TIMER_ABSTIME, &once, nullptr);
  }
}

// ---- The thread that hears the end signals ---------------------------------

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

sigset_t endSignalSet()
{
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndSignals)
    sigaddset(&set, signal);
  return set;
}

std::atomic<pid_t> gHearer{0};

// A thread that runs with the end signals unblocked (one started before
// they were blocked) passes what it is given on to the hearing thread.
void passOnToHearer(int signal)
{
  const int saved = errno;
  ::syscall(SYS_tgkill, ::getpid(), gHearer.load(), signal);
  errno = saved;
}

// A forked process runs a program of its own: it starts with the signals
// as a process expects them.
void unblockInChild()
{
  const sigset_t set = endSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// An end signal pending on one thread, sent to it alone.
struct PendingOnThread
{
  pid_t thread = 0;
  int signal = 0;
  bool operator==(const PendingOnThread&) const = default;
};

// The signals pending on the thread alone, from the "SigPnd" line of its
// status (signal n at bit n - 1); 0 when it has ended.
uint64_t signalsPendingOn(const std::string& statusPath)
{
  const int fd = ::open(statusPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  char text[8192];
  size_t used = 0;
  for (ssize_t n;
       used + 1 < sizeof text && (n = ::read(fd, text + used, sizeof text - 1 - used)) > 0;)
    used += size_t(n);
  ::close(fd);
  text[used] = '\0';
  const char* line = std::strstr(text, "\nSigPnd:");
  return line ? std::strtoull(line + std::strlen("\nSigPnd:"), nullptr, 16) : 0;
}

// The end signals pending on the process's threads, each sent to one
// thread alone: a thread that blocks them keeps them pending for good.
std::vector<PendingOnThread> endSignalsPendingOnThreads()
{
  std::vector<PendingOnThread> found;
  std::error_code ignored;
  for (std::filesystem::directory_iterator task("/proc/self/task", ignored), end; task != end;
       task.increment(ignored)) {
    const uint64_t pending = signalsPendingOn(task->path().string() + "/status");
    for (int signal : kEndSignals)
      if ((pending >> (signal - 1)) & 1u)
        found.push_back(PendingOnThread{pid_t(std::atoi(task->path().filename().c_str())), signal});
  }
  return found;
}

void hear(EndSignalHeard heard)
{
  gHearer.store(pid_t(::syscall(SYS_gettid)));
  const sigset_t set = endSignalSet();
  std::vector<PendingOnThread> told;
  for (;;) {
    // No timeout: an idle program's hearing thread sleeps until a signal
    // comes.
    const int signal = sigwaitinfo(&set, nullptr);
    if (signal <= 0)
      continue;
    heard(signal);
    // A signal may be pending on other threads too (a sender that signals
    // each thread alone): the kernel tells no other thread of those.
    for (const PendingOnThread& pending : endSignalsPendingOnThreads()) {
      if (std::find(told.begin(), told.end(), pending) != told.end())
        continue;
      told.push_back(pending);
      heard(pending.signal);
    }
  }
}

}  // namespace

void start()
{
  // Once a process: a child forked after start has no watchdog thread, so
  // its own start makes one.
  static pid_t startedIn = 0;
  if (startedIn == getpid())
    return;
  startedIn = getpid();
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    gWakeRead = ends[0];
    gWakeWrite = ends[1];
  }
  sem_init(&gWatchdogGo, 0, 0);
  gWatchdogThread = kvsys::startDetachedThread(watchdog);
  if (!gWatchdogThread)
    makeGraceTimer();
}

void noteEndSignal()
{
  const int saved = errno;
  wakeEveryWait();
  int64_t unset = 0;
  if (gQuitDeadline.load() == 0 &&
      gSignalDeadline.compare_exchange_strong(unset, monotonicNow() + nanosecondsOf(kQuitGrace)))
    deadlinesChanged();
  errno = saved;
}

void endWithin(std::chrono::milliseconds grace, int status)
{
  gQuitStatus.store(status);
  gQuitDeadline.store(monotonicNow() + nanosecondsOf(grace));
  gSignalDeadline.store(0);
  deadlinesChanged();
}

void cancelEnd()
{
  gQuitDeadline.store(0);
  deadlinesChanged();
}

void exitNow(int status)
{
  const int display = gDisplayFd.load();
  if (display >= 0)
    ::shutdown(display, SHUT_RDWR);
  ::_exit(status);
}

void blockEndSignals()
{
  const sigset_t set = endSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool hearEndSignals(EndSignalHeard heard)
{
  static pid_t hearingIn = 0;
  if (hearingIn == getpid())
    return true;
  blockEndSignals();
  start();
  gHearer.store(0);  // a forked process's is its parent's
  if (!kvsys::startDetachedThread([heard] { hear(heard); })) {
    const sigset_t set = endSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return false;
  }
  hearingIn = getpid();
  // The signals are passed on to it from the moment they are handled.
  while (gHearer.load() == 0)
    sched_yield();
  pthread_atfork(nullptr, nullptr, unblockInChild);
  struct sigaction passing = {};
  passing.sa_handler = passOnToHearer;
  passing.sa_flags = SA_RESTART;
  sigemptyset(&passing.sa_mask);
  for (int signal : kEndSignals)
    sigaction(signal, &passing, nullptr);
  return true;
}

void noteDisplayLost()
{
  wakeEveryWait();
}

void noteQuitAsked()
{
  wakeEveryWait();
}

bool requested()
{
  return gRequested.load();
}

const std::atomic<bool>& requestedFlag()
{
  return gRequested;
}

void setDisplayFd(int fd)
{
  gDisplayFd.store(fd);
}

Wait waitReadable(int fd, std::chrono::steady_clock::time_point deadline)
{
  for (;;) {
    if (requested())
      return Wait::quit;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return Wait::timedOut;
    pollfd watched[3] = {
        {fd, POLLIN, 0}, {gWakeRead, POLLIN, 0}, {gDisplayFd.load(), POLLRDHUP, 0}};
    const int n = ::poll(watched, 3, int(std::min<long long>(left.count() + 1, 1000)));
    if (n < 0 && errno != EINTR)
      return Wait::ready;  // the read that follows says what is wrong
    if (n <= 0)
      continue;
    if (watched[1].revents != 0)
      return Wait::quit;
    if (watched[2].revents != 0) {
      noteDisplayLost();
      return Wait::quit;
    }
    if (watched[0].revents != 0)
      return Wait::ready;
  }
}

void resetForTesting()
{
  gRequested.store(false);
  if (gWakeRead >= 0) {
    char drain[64];
    while (::read(gWakeRead, drain, sizeof drain) > 0) {
    }
  }
}

}  // namespace kvquit
