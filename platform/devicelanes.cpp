#include "platform/devicelanes.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "platform/diskcalls.h"
#include "platform/runclock.h"
#include "platform/threadstart.h"

namespace kvaudio {

namespace {

struct Job
{
  DeviceLanes::Key key = nullptr;
  std::function<void()> work;
};

}  // namespace

// The second field of the thread's schedstat.
int64_t waitedForProcessorNs(int thread)
{
  const std::string path = "/proc/self/task/" + std::to_string(thread) + "/schedstat";
  std::FILE* file = std::fopen(path.c_str(), "re");
  if (!file)
    return 0;
  long long onProcessor = 0, waiting = 0;
  const int read = std::fscanf(file, "%lld %lld", &onProcessor, &waiting);
  std::fclose(file);
  return read == 2 ? int64_t(waiting) : 0;
}

int threadId()
{
  return int(::syscall(SYS_gettid));
}

struct DeviceLanes::Lane
{
  // Under State::lock.
  std::deque<Job> jobs;
  bool running = false;
  Key runningKey = nullptr;
  bool left = false;
  std::condition_variable wake;
  // The call under way, for any thread to judge: when it began on the
  // steady clock (0: none), and the lane thread's wait for a processor then.
  std::atomic<int64_t> callBeganNs{0};
  std::atomic<int64_t> waitedAtCallNs{0};
  std::atomic<int> thread{0};

  bool holds(Key key) const
  {
    return (running && runningKey == key) ||
           std::any_of(jobs.begin(), jobs.end(), [key](const Job& job) { return job.key == key; });
  }
};

struct DeviceLanes::State
{
  int64_t boundNs = 0;
  size_t mostLeft = 0;
  std::function<void()> threadEnd;
  mutable std::mutex lock;
  std::shared_ptr<Lane> current;  // null until the first job
  std::vector<std::shared_ptr<Lane>> left;

  // The lane that holds a job of `key`, else the current one.
  std::shared_ptr<Lane> laneOf(Key key) const
  {
    if (key != nullptr) {
      if (current && current->holds(key))
        return current;
      for (const auto& lane : left)
        if (lane->holds(key))
          return lane;
    }
    return current;
  }

  // Whether the lane's call under way has gone unanswered for the bound:
  // the time since it began less its thread's waits for a processor, its
  // thread waiting in the call now.
  bool unanswered(const Lane& lane) const
  {
    const int64_t began = lane.callBeganNs.load();
    if (began == 0 || kvsys::steadyNowNs() - began < boundNs)
      return false;
    const int thread = lane.thread.load();
    const int64_t waited = waitedForProcessorNs(thread) - lane.waitedAtCallNs.load();
    return kvsys::steadyNowNs() - began - std::max<int64_t>(waited, 0) >= boundNs &&
           lane.callBeganNs.load() == began && kvfs::threadWaits(thread);
  }
};

// A lane's thread: runs its jobs in order; a lane left to its call ends
// once its own jobs are done.
void DeviceLanes::serve(const std::shared_ptr<State>& state, const std::shared_ptr<Lane>& lane)
{
  const int self = threadId();
  lane->thread.store(self);
  std::unique_lock hold(state->lock);
  for (;;) {
    lane->wake.wait(hold, [&] { return !lane->jobs.empty() || lane->left; });
    if (lane->jobs.empty()) {
      std::erase(state->left, lane);
      hold.unlock();
      if (state->threadEnd)
        state->threadEnd();
      return;
    }
    Job job = std::move(lane->jobs.front());
    lane->jobs.pop_front();
    lane->running = true;
    lane->runningKey = job.key;
    hold.unlock();
    lane->waitedAtCallNs.store(waitedForProcessorNs(self));
    lane->callBeganNs.store(kvsys::steadyNowNs());
    job.work();
    lane->callBeganNs.store(0);
    job = Job{};
    hold.lock();
    lane->running = false;
    lane->runningKey = nullptr;
  }
}

bool DeviceLanes::startLane(const std::shared_ptr<State>& state, const std::shared_ptr<Lane>& lane)
{
  return kvsys::startDetachedThread([state, lane] { serve(state, lane); });
}

DeviceLanes::DeviceLanes(std::chrono::milliseconds bound, int mostLeft,
                         std::function<void()> threadEnd)
    : state_(std::make_shared<State>())
{
  state_->threadEnd = std::move(threadEnd);
  state_->boundNs = std::chrono::nanoseconds(bound).count();
  state_->mostLeft = size_t(std::max(mostLeft, 0));
}

bool DeviceLanes::post(Key key, std::function<void()> job)
{
  const std::lock_guard hold(state_->lock);
  std::shared_ptr<Lane> lane = state_->laneOf(key);
  if (!lane) {
    lane = std::make_shared<Lane>();
    if (!startLane(state_, lane))
      return false;
    state_->current = lane;
  }
  lane->jobs.push_back(Job{key, std::move(job)});
  lane->wake.notify_one();
  return true;
}

DeviceLanes::Look DeviceLanes::lookAfresh()
{
  const std::lock_guard hold(state_->lock);
  const std::shared_ptr<Lane> stuck = state_->current;
  if (!stuck || !stuck->running || !state_->unanswered(*stuck))
    return Look::same;
  if (state_->left.size() >= state_->mostLeft)
    return Look::full;
  auto fresh = std::make_shared<Lane>();
  if (!startLane(state_, fresh))
    return Look::same;  // no thread to spare: the lane goes on as it is
  // The jobs of the call's own key stay behind it; the rest go on.
  std::deque<Job> kept;
  const Key held = stuck->runningKey;
  for (Job& job : stuck->jobs)
    (held != nullptr && job.key == held ? kept : fresh->jobs).push_back(std::move(job));
  stuck->jobs = std::move(kept);
  stuck->left = true;
  state_->left.push_back(stuck);
  state_->current = fresh;
  fresh->wake.notify_one();
  return Look::fresh;
}

bool DeviceLanes::unanswered(Key key) const
{
  const std::lock_guard hold(state_->lock);
  const std::shared_ptr<Lane> lane = state_->laneOf(key);
  return lane && lane->running && state_->unanswered(*lane);
}

bool DeviceLanes::idle() const
{
  const std::lock_guard hold(state_->lock);
  const auto busy = [](const std::shared_ptr<Lane>& lane) {
    return lane->running || !lane->jobs.empty();
  };
  return !(state_->current && busy(state_->current)) &&
         std::none_of(state_->left.begin(), state_->left.end(), busy);
}

int DeviceLanes::leftLanes() const
{
  const std::lock_guard hold(state_->lock);
  return int(state_->left.size());
}

}  // namespace kvaudio
