#include "platform/quitwatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "platform/threadstart.h"

namespace kvquit {

namespace {

std::atomic<bool> gRequested{false};
std::atomic<bool> gWatchdogArmed{false};
std::atomic<int> gDisplayFd{-1};
// The wake-up pipe: written once when a quit is asked for and never
// drained, so that every wait, now and later, sees it readable.
int gWakeRead = -1;
int gWakeWrite = -1;
// Posted by the first end signal; sem_post is safe in a signal handler.
sem_t gWatchdogGo;
// Without a thread to spare for the watchdog, a timer keeps the grace: set
// going by the first end signal (timer_settime is safe in a signal
// handler), its signal ends the process.
bool gWatchdogThread = false;
bool gGraceTimerMade = false;
timer_t gGraceTimer;

timespec graceSpan()
{
  const auto grace = std::chrono::duration_cast<std::chrono::nanoseconds>(kQuitGrace);
  return timespec{time_t(grace.count() / 1000000000), long(grace.count() % 1000000000)};
}

void wakeEveryWait()
{
  gRequested.store(true);
  if (gWakeWrite >= 0) {
    const char byte = 'q';
    [[maybe_unused]] const ssize_t written = ::write(gWakeWrite, &byte, 1);
  }
}

// Waits for the first end signal, then gives the program its grace to end
// by itself, then ends it. _exit runs no handler that could wait.
void watchdog()
{
  while (sem_wait(&gWatchdogGo) != 0 && errno == EINTR) {
  }
  timespec left = graceSpan();
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
  }
  ::_exit(0);
}

void endAfterGrace(int)
{
  ::_exit(0);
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

void startGraceCountdown()
{
  if (gWatchdogThread) {
    sem_post(&gWatchdogGo);
  } else if (gGraceTimerMade) {
    const itimerspec once{timespec{0, 0}, graceSpan()};
    timer_settime(gGraceTimer, 0, &once, nullptr);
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
  if (!gWatchdogArmed.exchange(true))
    startGraceCountdown();
  errno = saved;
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
