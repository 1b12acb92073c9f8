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

#include "platform/runclock.h"
#include "platform/threadstart.h"

namespace kvquit {

namespace {

std::atomic<bool> gRequested{false};
std::atomic<int> gDisplayFd{-1};
// The wake-up pipe: written once when a quit is asked for and never
// drained, so that every wait, now and later, sees it readable.
int gWakeRead = -1;
int gWakeWrite = -1;

// A grace the watchdog keeps: set at `setNs` on the steady clock (0: none)
// for `graceNs` of the time the process runs. Each change takes a new
// generation, so that the watchdog sees a grace set again as new.
struct Grace
{
  std::atomic<int64_t> setNs{0};
  std::atomic<int64_t> graceNs{0};
  std::atomic<uint32_t> generation{0};

  void set(int64_t grace)
  {
    graceNs.store(grace);
    setNs.store(kvsys::steadyNowNs());
    generation.fetch_add(1);
  }
  void clear()
  {
    setNs.store(0);
    generation.fetch_add(1);
  }
};

// The first end signal's grace, and the one a quit under way set.
Grace gSignalGrace;
std::atomic<bool> gSignalGraceTaken{false};
Grace gQuitGrace;
std::atomic<int> gQuitStatus{0};
// Posted whenever a grace is set; sem_post is safe in a signal handler.
// When it was last posted, on the steady clock.
sem_t gWatchdogGo;
std::atomic<int64_t> gPostedNs{0};
// What runs before the watchdog ends the process (setLastWords).
std::atomic<void (*)()> gLastWords{nullptr};
// Without a thread to spare for the watchdog, a timer keeps the grace: set
// to the nearer end (timer_settime is safe in a signal handler), its
// signal ends the process.
bool gWatchdogThread = false;
// Set once the watchdog counts: a grace set from then on is placed in its
// count, a stop of the process before it set or not.
std::atomic<bool> gWatchdogCounting{false};
bool gGraceTimerMade = false;
timer_t gGraceTimer;

int64_t nanosecondsOf(std::chrono::milliseconds span)
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
}

timespec timespecOf(int64_t nanoseconds)
{
  return timespec{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
}

void wakeEveryWait()
{
  gRequested.store(true);
  if (gWakeWrite >= 0) {
    const char byte = 'q';
    [[maybe_unused]] const ssize_t written = ::write(gWakeWrite, &byte, 1);
  }
}

// A grace as the watchdog follows it: where it ends, in the time the
// process ran as the watchdog's clock counts it.
struct FollowedGrace
{
  uint32_t generation = 0;
  bool set = false;
  int64_t endsAt = 0;

  // Takes a grace set or withdrawn since the last look.
  void follow(const Grace& grace, const kvsys::RunClock& run)
  {
    const uint32_t now = grace.generation.load();
    if (now == generation)
      return;
    generation = now;
    const int64_t setNs = grace.setNs.load();
    set = setNs != 0;
    if (set)
      endsAt = run.counted() - run.countedSince(setNs) + grace.graceNs.load();
  }
};

// Waits on the semaphore for `napNs` at most (0: for good); whether it was
// posted.
bool awaitPost(int64_t napNs)
{
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  const int64_t deadline = int64_t(until.tv_sec) * 1000000000 + until.tv_nsec + napNs;
  until = timespecOf(deadline);
  for (;;) {
    const int result =
        napNs == 0 ? sem_wait(&gWatchdogGo) : sem_clockwait(&gWatchdogGo, CLOCK_MONOTONIC, &until);
    if (result == 0)
      return true;
    if (errno != EINTR)
      return false;
  }
}

// Ends the process as the last resort: the last words first, then at once.
[[noreturn]] void endAsLastResort(int status)
{
  if (void (*say)() = gLastWords.load())
    say();
  exitNow(status);
}

// Waits for a grace to be set, then until the nearest one has passed in
// the time the process ran (a stop, a machine asleep, count for nothing),
// and ends the process then. A grace set or withdrawn meanwhile wakes it
// at once; with one set, it looks every tenth of a second.
void watchdog()
{
  constexpr int64_t kLook = 100000000;
  kvsys::RunClock run;
  gWatchdogCounting.store(true);
  FollowedGrace bySignal, byQuit;
  for (;;) {
    bySignal.follow(gSignalGrace, run);
    byQuit.follow(gQuitGrace, run);
    const int64_t lookedNs = run.steadyAtLook();
    if (!bySignal.set && !byQuit.set) {
      awaitPost(0);
      // Its own wait until the post that woke it.
      run.look(gPostedNs.load() - lookedNs);
      continue;
    }
    const bool quitFirst = byQuit.set && (!bySignal.set || byQuit.endsAt < bySignal.endsAt);
    const int64_t left = (quitFirst ? byQuit.endsAt : bySignal.endsAt) - run.counted();
    if (left <= 0)
      endAsLastResort(quitFirst ? gQuitStatus.load() : 0);
    const int64_t nap = std::min(left, kLook);
    const bool posted = awaitPost(std::max<int64_t>(nap, 1));
    run.look(posted ? gPostedNs.load() - lookedNs : nap);
  }
}

// The end the grace timer stands for: the nearer of the graces set, on the
// steady clock; 0 when none is set.
int64_t nearestEndOnTheSteadyClock(int* status)
{
  const int64_t signalSet = gSignalGrace.setNs.load();
  const int64_t quitSet = gQuitGrace.setNs.load();
  const int64_t bySignal = signalSet == 0 ? 0 : signalSet + gSignalGrace.graceNs.load();
  const int64_t byQuit = quitSet == 0 ? 0 : quitSet + gQuitGrace.graceNs.load();
  if (byQuit != 0 && (bySignal == 0 || byQuit < bySignal)) {
    *status = gQuitStatus.load();
    return byQuit;
  }
  *status = 0;
  return bySignal;
}

void endAfterGrace(int)
{
  int status = 0;
  nearestEndOnTheSteadyClock(&status);
  exitNow(status);
}

// The grace timer in the watchdog's place: SIGALRM, which nothing else in
// the program uses, ends the process when it fires. It counts on the
// steady clock: without a thread to count the time the process ran, a
// stop counts too.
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

// Tells the watchdog (or sets its timer) that the graces changed.
void gracesChanged()
{
  if (gWatchdogThread) {
    gPostedNs.store(kvsys::steadyNowNs());
    sem_post(&gWatchdogGo);
  } else if (gGraceTimerMade) {
    int status = 0;
    const int64_t end = nearestEndOnTheSteadyClock(&status);
    const itimerspec once{timespec{0, 0}, timespecOf(end)};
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

// Every thread but the hearing one lets the end signals in, with this
// handler: a signal sent to the process (which the kernel gives to the
// main thread first), or to one thread alone, goes on to the hearing
// thread at once.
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
// thread alone: a thread that blocks them itself (GLib's worker blocks
// every signal, SDL's threads the end signals) keeps them pending for good.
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
  const sigset_t set = endSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Named, so that a look at the threads (a debugger, /proc) tells it.
  pthread_setname_np(pthread_self(), kHearingThreadName);
  gHearer.store(pid_t(::syscall(SYS_gettid)));
  std::vector<PendingOnThread> told;
  for (;;) {
    // No timeout: an idle program's hearing thread sleeps until a signal
    // comes.
    const int signal = sigwaitinfo(&set, nullptr);
    if (signal <= 0)
      continue;
    heard(signal);
    // A signal may be pending on a thread that blocks it (a sender that
    // signals each thread alone): the kernel tells no other thread of it.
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
  gWatchdogCounting.store(false);
  gWatchdogThread = kvsys::startDetachedThread(watchdog);
  if (!gWatchdogThread)
    makeGraceTimer();
  while (gWatchdogThread && !gWatchdogCounting.load())
    sched_yield();
}

void noteEndSignal()
{
  const int saved = errno;
  wakeEveryWait();
  bool untaken = false;
  if (gQuitGrace.setNs.load() == 0 && gSignalGraceTaken.compare_exchange_strong(untaken, true)) {
    gSignalGrace.set(nanosecondsOf(kQuitGrace));
    gracesChanged();
  }
  errno = saved;
}

void endWithin(std::chrono::milliseconds grace, int status)
{
  gQuitStatus.store(status);
  gQuitGrace.set(nanosecondsOf(grace));
  gSignalGrace.clear();
  gSignalGraceTaken.store(false);
  gracesChanged();
}

void cancelEnd()
{
  gQuitGrace.clear();
  gracesChanged();
}

void setLastWords(void (*say)())
{
  gLastWords.store(say);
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
  // The hearing thread starts with them blocked, as the calling thread
  // has them while it starts it.
  const sigset_t set = endSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  gHearer.store(0);  // a forked process's is its parent's
  if (!kvsys::startDetachedThread([heard] { hear(heard); })) {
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
  // Every other thread lets them in from now on: the calling thread, and
  // the threads it and the libraries start, the watchdog first.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  start();
  return true;
}

EndSignalsElsewhere::EndSignalsElsewhere()
{
  const sigset_t set = endSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, &before_);
}

EndSignalsElsewhere::~EndSignalsElsewhere()
{
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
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
