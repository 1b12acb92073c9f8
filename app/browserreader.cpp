#include "app/browserreader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/disks.h"
#include "platform/pathwalk.h"
#include "platform/threadstart.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> gStuckAfterMs{400};

// How long a lane's thread waits for work before it ends: a disk looked at
// once holds no thread for the rest of the program.
constexpr std::chrono::seconds kIdleThreadEnds{20};

// Threads left in a call, of all disks.
std::atomic<int> gStuckInAll{0};

std::chrono::milliseconds stuckAfter()
{
  return std::chrono::milliseconds(gStuckAfterMs.load());
}

// A task as a lane keeps it: since when it was handed over, and what to
// call once it has taken the stuck time.
struct Task
{
  std::function<void()> run;
  std::function<void()> onLong;
  Clock::time_point since;
};

// What the lanes' look found to call: each task's onLong, once.
using LongCalls = std::vector<std::function<void()>>;

// A reader: tasks run one after the other, in the order they were given
// (an urgent one before those waiting), on a thread of the lane's. When the
// task under way has run longer than the stuck time while others wait (a
// call on a disk that does not answer), the lane hands the waiting tasks
// to a new thread and leaves the old one to end once its call returns,
// within its disk's bound of such threads and the bound of all.
class Lane
{
public:
  void countStuckIn(std::atomic<int>* diskStuck) { diskStuck_ = diskStuck; }
  // Makes the lane one that gives way: before each task its thread calls
  // `wait` (which returns once the lanes it gives way to have nothing to
  // do), and it is never relieved, so that its tasks take one of the
  // disk's calls at a time and no thread of the disk's bound.
  void giveWayWith(std::function<void()> wait) { giveWay_ = std::move(wait); }

  void push(Task task, bool urgent)
  {
    std::unique_lock<std::mutex> hold(lock_);
    const bool timed = bool(task.onLong);
    if (urgent)
      tasks_.push_front(std::move(task));
    else
      tasks_.push_back(std::move(task));
    if (!workerAlive_ && !startWorker()) {
      // No thread to spare: the tasks run here, counted as under way.
      runInPlace(hold);
      return;
    }
    const bool behindOne = running_;
    hold.unlock();
    wake_.notify_all();
    if (behindOne || timed)
      watchLanes();
  }

  bool waitIdle(std::chrono::milliseconds timeout)
  {
    std::unique_lock<std::mutex> hold(lock_);
    return idle_.wait_for(hold, timeout, [this] { return idleLocked(); });
  }

  // Waits until the lane has nothing to do: true when it had.
  bool waitIdle()
  {
    std::unique_lock<std::mutex> hold(lock_);
    if (idleLocked())
      return false;
    idle_.wait(hold, [this] { return idleLocked(); });
    return true;
  }

  // Hands the waiting tasks to a new thread when the task under way has
  // been stuck since it started, and gathers the onLong calls due; true
  // while the lane wants looking at again (tasks wait behind a running
  // one, or a task's onLong is not due yet).
  bool relieve(Clock::time_point now, LongCalls& due)
  {
    std::unique_lock<std::mutex> hold(lock_);
    bool again = gatherLong(now, due);
    if (!running_ || tasks_.empty() || giveWay_)
      return again;
    if (now - started_ < stuckAfter() || diskStuck_->load() >= kBrowserStuckPerDisk ||
        gStuckInAll.load() >= kBrowserStuckInAll)
      return true;
    // The running task's thread ends once its call returns; its task
    // counts as left behind until then.
    if (!startWorker())
      return true;
    ++leftBehind_;
    ++*diskStuck_;
    ++gStuckInAll;
    running_ = false;
    runningLong_ = nullptr;
    hold.unlock();
    wake_.notify_all();
    return again;
  }

private:
  bool idleLocked() const
  {
    return !running_ && leftBehind_ == 0 && inPlace_ == 0 && tasks_.empty();
  }

  // The onLong calls of the tasks handed over at least the stuck time ago,
  // each taken once; true while one is still to come.
  bool gatherLong(Clock::time_point now, LongCalls& due)
  {
    bool pending = false;
    const auto take = [&](std::function<void()>& onLong, Clock::time_point since) {
      if (!onLong)
        return;
      if (now - since >= stuckAfter())
        due.push_back(std::exchange(onLong, nullptr));
      else
        pending = true;
    };
    if (running_)
      take(runningLong_, runningSince_);
    for (Task& task : tasks_)
      take(task.onLong, task.since);
    return pending;
  }

  // Starts a thread that serves the lane from now on (lock_ held, so that
  // the thread finds itself the lane's once it looks).
  bool startWorker()
  {
    const uint64_t id = worker_ + 1;
    if (!kvsys::startDetachedThread([this, id] { work(id); }))
      return false;
    worker_ = id;
    workerAlive_ = true;
    return true;
  }

  void runInPlace(std::unique_lock<std::mutex>& hold)
  {
    while (!tasks_.empty()) {
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      ++inPlace_;
      hold.unlock();
      task.run();
      hold.lock();
      --inPlace_;
    }
    if (idleLocked())
      idle_.notify_all();
  }

  void work(uint64_t id)
  {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      const bool woken =
          wake_.wait_for(hold, kIdleThreadEnds, [&] { return worker_ != id || !tasks_.empty(); });
      if (worker_ != id)
        return;
      if (!woken) {
        // Nothing to do for a while: the next task starts a thread again.
        workerAlive_ = false;
        return;
      }
      if (giveWay_) {
        hold.unlock();
        giveWay_();
        hold.lock();
        if (worker_ != id)
          return;
      }
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      running_ = true;
      started_ = Clock::now();
      runningSince_ = task.since;
      runningLong_ = std::move(task.onLong);
      const bool othersWait = !tasks_.empty();
      hold.unlock();
      if (othersWait)
        watchLanes();
      task.run();
      task.run = nullptr;
      hold.lock();
      if (worker_ != id) {
        // Left behind while in the task: another thread serves the lane.
        --leftBehind_;
        --*diskStuck_;
        --gStuckInAll;
        if (idleLocked())
          idle_.notify_all();
        return;
      }
      running_ = false;
      runningLong_ = nullptr;
      if (idleLocked())
        idle_.notify_all();
    }
  }

  static void watchLanes();

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Task> tasks_;
  std::atomic<int>* diskStuck_ = nullptr;
  uint64_t worker_ = 0;  // the thread that serves the lane
  bool workerAlive_ = false;
  bool running_ = false;               // the serving thread is in a task
  Clock::time_point started_;          // since when
  Clock::time_point runningSince_;     // when that task was handed over
  std::function<void()> runningLong_;  // and its onLong, not called yet
  int leftBehind_ = 0;                 // threads in a task the lane no longer waits for
  int inPlace_ = 0;                    // tasks run on the threads that pushed them
  std::function<void()> giveWay_;      // waits for the lanes this one gives way to
};

// One disk's lanes. They live as long as the program: a quit never waits
// for their threads, which the process's end stops wherever they are.
constexpr size_t kReadersAside = 4;
// The lanes for the steps of walks that pass the disk: a walk's step is a
// few looks at links and folders, never behind the disk's reads, and
// several at once (each box of a page walks its own path).
constexpr size_t kWalkLanes = 4;
// The lanes for looks at what the user named: the items of one naming, and
// the looks of a start's two handlers at one item, looked at at once.
constexpr size_t kLookLanes = 4;

struct Disk
{
  Disk()
  {
    ordered.countStuckIn(&stuck);
    for (Lane& lane : aside)
      lane.countStuckIn(&stuck);
    for (Lane& lane : looks)
      lane.countStuckIn(&stuck);
    for (Lane& lane : walks)
      lane.countStuckIn(&stuck);
    later.countStuckIn(&stuck);
    // Until one pass finds every other lane idle: a walk's last step, as it
    // ends, hands its task to a reader already passed.
    later.giveWayWith([this] {
      for (bool waited = true; waited;) {
        waited = ordered.waitIdle();
        for (Lane& lane : aside)
          waited = lane.waitIdle() || waited;
        for (Lane& lane : looks)
          waited = lane.waitIdle() || waited;
        for (Lane& lane : walks)
          waited = lane.waitIdle() || waited;
      }
    });
  }

  template <class Visit>
  void eachLane(Visit visit)
  {
    visit(ordered);
    for (Lane& lane : aside)
      visit(lane);
    for (Lane& lane : looks)
      visit(lane);
    for (Lane& lane : walks)
      visit(lane);
    visit(later);
  }

  std::atomic<int> stuck{0};  // threads of its lanes left in a call
  Lane ordered;
  std::array<Lane, kReadersAside> aside;
  std::array<Lane, kLookLanes> looks;
  std::array<Lane, kWalkLanes> walks;
  Lane later;  // gives way to all the others
  std::atomic<size_t> nextAside{0};
  std::atomic<size_t> nextLook{0};
  std::atomic<size_t> nextWalk{0};
};

struct Disks
{
  std::mutex lock;
  std::map<std::string, std::unique_ptr<Disk>> named;
};

Disks& disks()
{
  static Disks* all = new Disks;
  return *all;
}

Disk& diskNamed(const std::string& name)
{
  Disks& all = disks();
  const std::lock_guard<std::mutex> hold(all.lock);
  std::unique_ptr<Disk>& disk = all.named[name];
  if (!disk)
    disk = std::make_unique<Disk>();
  return *disk;
}

std::vector<Disk*> everyDisk()
{
  Disks& all = disks();
  const std::lock_guard<std::mutex> hold(all.lock);
  std::vector<Disk*> out;
  for (auto& [name, disk] : all.named)
    out.push_back(disk.get());
  return out;
}

// One thread looks, while a task runs, at whether tasks wait behind one
// stuck in a call, and relieves its lane; it also calls the onLong of the
// tasks that take long.
struct LaneWatch
{
  std::mutex lock;
  std::condition_variable wake;
  bool asked = false;
  bool started = false;
};

LaneWatch& laneWatch()
{
  static LaneWatch* watch = new LaneWatch;
  return *watch;
}

bool relieveAll()
{
  const auto now = Clock::now();
  bool again = false;
  LongCalls due;
  for (Disk* disk : everyDisk())
    disk->eachLane([&](Lane& lane) { again = lane.relieve(now, due) || again; });
  for (std::function<void()>& call : due)
    call();
  return again;
}

void watchLoop()
{
  LaneWatch& watch = laneWatch();
  std::unique_lock<std::mutex> hold(watch.lock);
  for (;;) {
    watch.wake.wait(hold, [&] { return watch.asked; });
    watch.asked = false;
    // Looked at a few times a stuck time while anything waits.
    do {
      const auto step =
          std::max<std::chrono::milliseconds>(stuckAfter() / 4, std::chrono::milliseconds(10));
      watch.wake.wait_for(hold, step);
      hold.unlock();
      const bool again = relieveAll();
      hold.lock();
      if (!again && !watch.asked)
        break;
      watch.asked = false;
    } while (true);
  }
}

void Lane::watchLanes()
{
  LaneWatch& watch = laneWatch();
  {
    const std::lock_guard<std::mutex> hold(watch.lock);
    watch.asked = true;
    if (!watch.started)
      watch.started = kvsys::startDetachedThread(watchLoop);
  }
  watch.wake.notify_one();
}

Task taskOf(std::function<void()> run, std::function<void()> onLong = {})
{
  return Task{std::move(run), std::move(onLong), Clock::now()};
}

bool gReadsInPlace = false;

// A disk name that stands for a path still to walk (Browser_DiskOfPlace):
// the prefix, then the path.
constexpr std::string_view kWalkPrefix = "walk:";

// The walks ended lately, by the path walked. A path is walked again only
// once its last walk is older than kWalkKept, or a disk has been mounted
// or unmounted on its way or its end's since: the folder that a look at
// what the user named has just walked, read for its page a moment later,
// goes to the disk that walk ended on, and a far disk is not asked for each
// part of its path once more. A walk of a path under way is joined.
constexpr std::chrono::seconds kWalkKept{30};

struct WalkEnded
{
  std::string end;     // the path as walked, its links replaced
  std::string disk;    // kvfs::diskOfPath(end): the disk it ended on
  std::string byText;  // kvfs::diskOfPath of the path asked, then
  Clock::time_point at;
};

struct WalkingTask;

struct WalksKnown
{
  std::mutex lock;
  std::map<std::string, WalkEnded> ended;
  std::map<std::string, std::weak_ptr<WalkingTask>> underWay;
};

WalksKnown& walksKnown()
{
  static WalksKnown* known = new WalksKnown;
  return *known;
}

// The disk the path's last walk ended on, while it holds (lock held).
bool walkedLately(WalksKnown& known, const std::string& path, std::string& disk)
{
  const auto walked = known.ended.find(path);
  if (walked == known.ended.end() || Clock::now() - walked->second.at >= kWalkKept ||
      kvfs::diskOfPath(path) != walked->second.byText ||
      kvfs::diskOfPath(walked->second.end) != walked->second.disk)
    return false;
  disk = walked->second.disk;
  return true;
}

// A task on its way to the disk its path's links end on: the walk, one
// disk's stretch a step, each step on the walk lanes of the disk it reads.
// The tasks that ask for the same path meanwhile go with it.
struct WalkingTask
{
  explicit WalkingTask(const std::string& path) : asked(path), walk(path) {}
  const std::string asked;
  kvfs::LinkWalk walk;
  // Each hands a task to the lanes of the disk the walk ended on (lock:
  // those joining while it walks).
  std::mutex lock;
  std::vector<std::function<void(const std::string& disk)>> arrivals;
  bool arrived = false;
  std::function<void()> onLong;
};

// The walk has ended: noted when it reached the end, and every task that
// went with it handed on.
void walkEnded(const std::shared_ptr<WalkingTask>& walking)
{
  const std::string disk = walking->walk.disk();
  WalksKnown& known = walksKnown();
  {
    const std::lock_guard<std::mutex> hold(known.lock);
    const auto now = Clock::now();
    std::erase_if(known.ended,
                  [&](const auto& walked) { return now - walked.second.at >= kWalkKept; });
    if (const auto under = known.underWay.find(walking->asked);
        under != known.underWay.end() && under->second.lock() == walking)
      known.underWay.erase(under);
    if (walking->walk.error() == 0)
      known.ended[walking->asked] =
          WalkEnded{walking->walk.path(), disk, kvfs::diskOfPath(walking->asked), now};
  }
  std::vector<std::function<void(const std::string&)>> arrivals;
  {
    const std::lock_guard<std::mutex> hold(walking->lock);
    walking->arrived = true;
    arrivals.swap(walking->arrivals);
  }
  for (auto& arrive : arrivals)
    arrive(disk);
}

void walkOn(const std::shared_ptr<WalkingTask>& walking)
{
  if (walking->walk.done()) {
    walkEnded(walking);
    return;
  }
  Disk& d = diskNamed(walking->walk.nextDisk());
  d.walks[d.nextWalk++ % kWalkLanes].push(taskOf(
                                              [walking] {
                                                walking->walk.step();
                                                walkOn(walking);
                                              },
                                              walking->onLong),
                                          false);
}

// Runs `arrive` with the disk `disk` names: at once for a disk's own name,
// once the path is walked for a walk's name (Browser_DiskOfPlace): at
// once where it was walked lately, once the walk under way ends where it
// is being walked. `onLong`, when given, is called at most once, by
// whichever stretch of its own walk takes the stuck time; the same
// once-only call goes to `arrive`.
void toDisk(const std::string& disk, std::function<void()>& onLong,
            std::function<void(const std::string&)> arrive)
{
  if (!disk.starts_with(kWalkPrefix)) {
    arrive(disk);
    return;
  }
  const std::string path = disk.substr(kWalkPrefix.size());
  WalksKnown& known = walksKnown();
  std::unique_lock<std::mutex> hold(known.lock);
  if (std::string walked; walkedLately(known, path, walked)) {
    hold.unlock();
    arrive(walked);
    return;
  }
  // A task that says when it takes long walks by itself: its walk's
  // stretches tell.
  if (!onLong) {
    const auto under = known.underWay.find(path);
    if (const std::shared_ptr<WalkingTask> walking =
            under == known.underWay.end() ? nullptr : under->second.lock()) {
      std::unique_lock<std::mutex> joining(walking->lock);
      if (!walking->arrived) {
        walking->arrivals.push_back(std::move(arrive));
        return;
      }
    }
  }
  if (onLong) {
    auto once = std::make_shared<std::atomic<bool>>(false);
    onLong = [once, call = std::move(onLong)] {
      if (!once->exchange(true))
        call();
    };
  }
  auto walking = std::make_shared<WalkingTask>(path);
  walking->arrivals.push_back(std::move(arrive));
  walking->onLong = onLong;
  known.underWay[path] = walking;
  hold.unlock();
  walkOn(walking);
}

}  // namespace

std::string Browser_DiskOfPlace(const FileRef& place)
{
  const std::string path = place.path();
  // Only a path from the root can be walked; any other names no disk.
  if (path.empty() || path.front() != '/')
    return kvfs::diskOfPath(path);
  return std::string(kWalkPrefix) + path;
}

void Browser_ReadOn(const std::string& disk, std::function<void()> task, bool urgent,
                    std::function<void()> onLong)
{
  toDisk(disk, onLong, [task = std::move(task), urgent, onLong](const std::string& walked) mutable {
    diskNamed(walked).ordered.push(taskOf(std::move(task), std::move(onLong)), urgent);
  });
}

void Browser_ReadAsideOn(const std::string& disk, std::function<void()> task, bool urgent)
{
  std::function<void()> noLong;
  toDisk(disk, noLong, [task = std::move(task), urgent](const std::string& walked) mutable {
    Disk& d = diskNamed(walked);
    d.aside[d.nextAside++ % kReadersAside].push(taskOf(std::move(task)), urgent);
  });
}

void Browser_LookOn(const std::string& disk, std::function<void()> task)
{
  std::function<void()> noLong;
  toDisk(disk, noLong, [task = std::move(task)](const std::string& walked) mutable {
    Disk& d = diskNamed(walked);
    d.looks[d.nextLook++ % kLookLanes].push(taskOf(std::move(task)), false);
  });
}

void Browser_LookLaterOn(const std::string& disk, std::function<void(const std::string&)> task)
{
  std::function<void()> noLong;
  toDisk(disk, noLong, [task = std::move(task)](const std::string& walked) mutable {
    diskNamed(walked).later.push(taskOf([task = std::move(task), walked] { task(walked); }), false);
  });
}

bool Browser_ReaderIdle(std::chrono::milliseconds timeout)
{
  const auto end = Clock::now() + timeout;
  const auto left = [&] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
  };
  bool idle = true;
  for (Disk* disk : everyDisk())
    disk->eachLane([&](Lane& lane) { idle = lane.waitIdle(left()) && idle; });
  return idle;
}

std::chrono::milliseconds Browser_SetStuckAfter(std::chrono::milliseconds after)
{
  return std::chrono::milliseconds(gStuckAfterMs.exchange(after.count()));
}

bool Browser_SetReadsInPlace(bool inPlace)
{
  return std::exchange(gReadsInPlace, inPlace);
}

bool Browser_ReadsInPlace()
{
  return gReadsInPlace;
}
