#include "platform/filewatch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <gio/gio.h>
#include <linux/magic.h>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

#include "platform/sanitizers.h"
#include "platform/threadstart.h"
#include "platform/ui.h"

namespace kvwatch {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A build under ThreadSanitizer cannot see the locks GLib hands monitor
// events across threads behind (GLib is not built with it): there the
// files are followed by the slow look alone.
#if defined(KV_THREAD_SANITIZER)
constexpr bool kMonitorsByDefault = false;
#else
constexpr bool kMonitorsByDefault = true;
#endif

// What the tests may set, and the counts they read. Never freed: the
// module's thread may outlive the program's static objects.
struct Settings
{
  std::atomic<int64_t> quietMs{kQuiet.count()};
  std::atomic<int64_t> slowLookMs{kSlowLook.count()};
  std::atomic<bool> monitors{kMonitorsByDefault};
  std::mutex takerLock;
  std::function<kvfs::FileStamp(const std::string&)> taker;
  std::atomic<int> monitorsMade{0};
  std::atomic<int> monitorsAlive{0};
  std::atomic<int> stampsTaken{0};
};

Settings& settings()
{
  static Settings* const all = new Settings;
  return *all;
}

kvfs::FileStamp stampNow(const std::string& path)
{
  ++settings().stampsTaken;
  std::function<kvfs::FileStamp(const std::string&)> taker;
  {
    const std::lock_guard<std::mutex> hold(settings().takerLock);
    taker = settings().taker;
  }
  if (taker)
    return taker(path);
  kvfs::ReadableFile file;
  return kvfs::openToRead(path, file) == 0 ? file.stamp() : kvfs::FileStamp{};
}

// The folder a path names its file in ("." for a bare name).
std::string folderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// statfs's f_type of the path, else of its nearest folder that exists.
std::optional<int64_t> fileSystemTypeOf(std::string path)
{
  for (;;) {
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) == 0)
      return int64_t(fs.f_type);
    const std::string folder = folderOf(path);
    if (folder == path)
      return std::nullopt;
    path = folder;
  }
}

// Asks the kernel whether a folder can have one more inotify watch now: a
// watch on it in an inotify instance of the module's own, taken away at
// once. Where it cannot (the user's watches or instances used up, the
// folder missing or unreadable), GIO's monitor of a file in it is left
// without a watch too, and GIO says nothing of it. The module's thread only.
class WatchProbe
{
public:
  WatchProbe() = default;
  ~WatchProbe() { close(); }
  WatchProbe(const WatchProbe&) = delete;
  WatchProbe& operator=(const WatchProbe&) = delete;

  void close()
  {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }

  bool canWatch(const std::string& folder)
  {
    if (fd_ < 0)
      fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
      return false;
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), IN_MODIFY);
    if (wd < 0)
      return false;
    ::inotify_rm_watch(fd_, wd);
    discardEvents();
    return true;
  }

private:
  // The watch's removal queues an event (and the folder may have told of a
  // change meanwhile): read away, so that the queue never fills.
  void discardEvents()
  {
    alignas(struct inotify_event) char buffer[4096];
    while (::read(fd_, buffer, sizeof buffer) > 0) {
    }
  }

  int fd_ = -1;
};

// Whether GIO made the monitor on the kernel's inotify, not its polling
// fallback (taken, without a word, where no inotify instance can be had),
// which looks only every few seconds and not at every field of the stamp.
bool isKernelMonitor(GFileMonitor* monitor)
{
  return std::string_view(G_OBJECT_TYPE_NAME(monitor)) == "GInotifyFileMonitor";
}

}  // namespace

// ---- Whether a monitor sees every change --------------------------------

PathFacts pathFactsOf(const std::string& path)
{
  PathFacts facts;
  facts.fileSystemType = fileSystemTypeOf(path);
  // Each component in turn, up to the first that is missing.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    struct stat st;
    if (::lstat(part.c_str(), &st) != 0)
      break;
    if (S_ISLNK(st.st_mode))
      facts.throughSymbolicLink = true;
    if (end == std::string::npos) {
      facts.links = uint64_t(st.st_nlink);
      break;
    }
  }
  return facts;
}

bool kernelTellsChangesOn(int64_t fileSystemType)
{
  // File systems with no magic number in the kernel's header, as statfs
  // gives them.
  constexpr uint32_t kLustre = 0x0BD00BD0;
  constexpr uint32_t kGpfs = 0x47504653;
  constexpr uint32_t kGfs2 = 0x01161970;
  constexpr uint32_t kOrangeFs = 0x20030528;
  constexpr uint32_t kBeeGfs = 0x19830326;
  constexpr uint32_t kVirtualBoxShare = 0x786F4256;
  constexpr uint32_t kUntold[] = {
      FUSE_SUPER_MAGIC,
      NFS_SUPER_MAGIC,
      SMB_SUPER_MAGIC,
      CIFS_SUPER_MAGIC,
      SMB2_SUPER_MAGIC,
      V9FS_MAGIC,
      AFS_SUPER_MAGIC,
      AFS_FS_MAGIC,
      CEPH_SUPER_MAGIC,
      CODA_SUPER_MAGIC,
      NCP_SUPER_MAGIC,
      OCFS2_SUPER_MAGIC,
      kLustre,
      kGpfs,
      kGfs2,
      kOrangeFs,
      kBeeGfs,
      kVirtualBoxShare,
  };
  // The magic numbers are 32 bits; f_type may carry them sign-extended.
  const auto type = uint32_t(fileSystemType);
  return std::find(std::begin(kUntold), std::end(kUntold), type) == std::end(kUntold);
}

bool monitorSeesEveryChange(bool monitorWatching, const PathFacts& facts)
{
  return monitorWatching && facts.fileSystemType && kernelTellsChangesOn(*facts.fileSystemType) &&
         facts.links <= 1 && !facts.throughSymbolicLink;
}

struct Module;

// One watch as the main thread and the module's thread share it.
struct WatchState
{
  WatchState(std::vector<WatchedFile> watched, std::function<void()> onChange,
             std::weak_ptr<Module> owner)
      : files(std::move(watched)), changed(std::move(onChange)), module(std::move(owner))
  {}

  const std::vector<WatchedFile> files;  // never changed once made
  std::function<void()> changed;         // main thread only
  std::atomic<bool> ended{false};        // fired or stopped (set on the main thread)
  const std::weak_ptr<Module> module;
};

// A path that one watch or more names, on the module's thread: its monitor,
// its next look, and the last stamp taken.
struct WatchedPath
{
  struct Watcher
  {
    std::shared_ptr<WatchState> watch;
    kvfs::FileStamp stamp;  // the stamp this watch was given
  };
  struct Look
  {
    kvfs::FileStamp stamp;
    uint64_t events = 0;  // the monitor's events counted by then
    Clock::time_point at;
  };

  WatchedPath(Module& owner, std::string name);
  ~WatchedPath();
  WatchedPath(const WatchedPath&) = delete;
  WatchedPath& operator=(const WatchedPath&) = delete;

  // Whether the monitor tells of every change, as the last look found.
  bool seesChanges() const { return monitor != nullptr && trusted; }
  // Whether every watcher was given this stamp.
  bool matchesAll(const kvfs::FileStamp& stamp) const;
  void lookIn(milliseconds delay);
  void cancelLook();

  Module& module;
  const std::string path;
  const milliseconds quiet;
  const milliseconds slowLook;
  GFileMonitor* monitor = nullptr;
  bool monitorWatching = false;  // a kernel monitor that holds its watch
  bool trusted = false;          // monitorSeesEveryChange at the last look
  GSource* timer = nullptr;
  Clock::time_point lookDue;  // while a timer is set
  uint64_t events = 0;
  std::optional<Clock::time_point> lastEvent;
  std::optional<Look> last;
  std::vector<Watcher> watchers;
};

// The module's thread and what it shares with the main thread.
struct Module
{
  struct Request
  {
    std::shared_ptr<WatchState> watch;
    bool join = true;  // false: the watch stops
  };

  Module() = default;
  ~Module() { g_main_context_unref(context); }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Main thread.
  void push(Request request);
  void end();

  // The module's thread.
  void run();
  void takeRequests();
  void join(const std::shared_ptr<WatchState>& watch);
  void forget(const std::shared_ptr<WatchState>& watch);
  void look(WatchedPath& path);
  void fireWatchersNotGiven(const WatchedPath& path, const kvfs::FileStamp& stamp);
  void post(const std::shared_ptr<WatchState>& watch);
  void settleIdle(WatchedPath& path);

  GMainContext* const context = g_main_context_new();
  WatchProbe probe;  // the module's thread only
  std::atomic<bool> ended{false};
  bool threadStarted = false;  // under Current's lock

  std::mutex lock;  // held briefly, never across a call on the file system
  std::vector<Request> requests;

  std::map<std::string, std::unique_ptr<WatchedPath>> paths;  // the module's thread only
};

namespace {

// The module in use, replaced by a new one after endAll. Never freed, as
// Settings.
struct Current
{
  std::mutex lock;
  std::shared_ptr<Module> module;
  bool endRegistered = false;
};

Current& current()
{
  static Current* const it = new Current;
  return *it;
}

// The module in use, its thread started (or tried again) on the way.
std::shared_ptr<Module> moduleWithThread()
{
  Current& c = current();
  const std::lock_guard<std::mutex> hold(c.lock);
  if (!c.module)
    c.module = std::make_shared<Module>();
  if (!c.module->threadStarted) {
    std::shared_ptr<Module> module = c.module;
    c.module->threadStarted = kvsys::startDetachedThread([module] { module->run(); });
  }
  if (!c.endRegistered) {
    // Registered once the main loop's post queue exists (it does before any
    // watch is made): the end then runs before that queue is torn down, and
    // the module's thread never posts into it afterwards.
    c.endRegistered = std::atexit(endAll) == 0;
  }
  return c.module;
}

gboolean onLookDue(gpointer data)
{
  auto* path = static_cast<WatchedPath*>(data);
  g_source_unref(path->timer);
  path->timer = nullptr;
  path->module.look(*path);
  return G_SOURCE_REMOVE;
}

void onMonitorEvent(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data)
{
  // Where the monitor sees every change, each event puts the look off by a
  // quiet time: a file that keeps changing is not read at all. Elsewhere
  // an event only brings a look sooner, never puts one off: the stamps
  // decide whether the file is still.
  auto* path = static_cast<WatchedPath*>(data);
  ++path->events;
  const Clock::time_point now = Clock::now();
  path->lastEvent = now;
  if (path->seesChanges() || path->timer == nullptr || path->lookDue > now + path->quiet)
    path->lookIn(path->quiet);
}

GFileMonitor* monitorFor(const std::string& path, milliseconds quiet)
{
  if (!settings().monitors)
    return nullptr;
  GFile* file = g_file_new_for_path(path.c_str());
  GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(file);
  if (monitor == nullptr)
    return nullptr;
  // Changes come at least once a quiet time while a file is written.
  g_file_monitor_set_rate_limit(monitor, gint(std::max<int64_t>(quiet.count() / 2, 1)));
  ++settings().monitorsMade;
  ++settings().monitorsAlive;
  return monitor;
}

// Runs the watch's `changed` once on the main thread, unless it was stopped
// or every watch ended meanwhile.
void deliver(const std::shared_ptr<WatchState>& watch)
{
  const std::shared_ptr<Module> module = watch->module.lock();
  if (watch->ended.exchange(true) || !module || module->ended)
    return;
  // Spent: its paths let it go (and their monitors, when it was the last).
  module->push(Module::Request{watch, false});
  const std::function<void()> changed = std::move(watch->changed);
  watch->changed = nullptr;
  if (changed)
    changed();
}

}  // namespace

// ---- One path -----------------------------------------------------------

WatchedPath::WatchedPath(Module& owner, std::string name)
    : module(owner),
      path(std::move(name)),
      quiet(settings().quietMs.load()),
      slowLook(settings().slowLookMs.load()),
      monitor(monitorFor(path, quiet))
{
  if (monitor != nullptr)
    g_signal_connect(monitor, "changed", G_CALLBACK(onMonitorEvent), this);
}

WatchedPath::~WatchedPath()
{
  cancelLook();
  if (monitor != nullptr) {
    g_signal_handlers_disconnect_by_data(monitor, this);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
    --settings().monitorsAlive;
  }
}

bool WatchedPath::matchesAll(const kvfs::FileStamp& stamp) const
{
  return std::all_of(watchers.begin(), watchers.end(),
                     [&](const Watcher& w) { return w.stamp == stamp; });
}

void WatchedPath::lookIn(milliseconds delay)
{
  cancelLook();
  delay = std::max(delay, milliseconds(0));
  lookDue = Clock::now() + delay;
  timer = g_timeout_source_new(guint(delay.count()));
  g_source_set_callback(timer, onLookDue, this, nullptr);
  g_source_attach(timer, module.context);
}

void WatchedPath::cancelLook()
{
  if (timer == nullptr)
    return;
  g_source_destroy(timer);
  g_source_unref(timer);
  timer = nullptr;
}

// ---- The module's thread ------------------------------------------------

void Module::push(Request request)
{
  {
    const std::lock_guard<std::mutex> hold(lock);
    if (ended)
      return;
    requests.push_back(std::move(request));
  }
  g_main_context_wakeup(context);
}

void Module::end()
{
  std::vector<Request> dropped;
  {
    const std::lock_guard<std::mutex> hold(lock);
    ended = true;
    dropped.swap(requests);
  }
  g_main_context_wakeup(context);
}

void Module::run()
{
  g_main_context_push_thread_default(context);
  while (!ended) {
    takeRequests();
    g_main_context_iteration(context, TRUE);
  }
  paths.clear();
  probe.close();  // here: closing an inotify instance may take a while
  g_main_context_pop_thread_default(context);
}

void Module::takeRequests()
{
  std::vector<Request> taken;
  {
    const std::lock_guard<std::mutex> hold(lock);
    taken.swap(requests);
  }
  for (const Request& request : taken) {
    if (request.join)
      join(request.watch);
    else
      forget(request.watch);
  }
}

void Module::join(const std::shared_ptr<WatchState>& watch)
{
  if (watch->ended)
    return;  // stopped already: its leaving follows
  for (const WatchedFile& file : watch->files) {
    std::unique_ptr<WatchedPath>& slot = paths[file.path];
    if (!slot) {
      slot = std::make_unique<WatchedPath>(*this, file.path);
      slot->monitorWatching = slot->monitor != nullptr && isKernelMonitor(slot->monitor) &&
                              probe.canWatch(folderOf(file.path));
    }
    WatchedPath& path = *slot;
    path.watchers.push_back(WatchedPath::Watcher{watch, file.stamp});
    // The newcomer's stamp is compared at once, unless the monitor is
    // putting the look off while the file changes.
    if (path.timer == nullptr || !path.seesChanges())
      path.lookIn(milliseconds(0));
  }
}

void Module::forget(const std::shared_ptr<WatchState>& watch)
{
  for (const WatchedFile& file : watch->files) {
    const auto found = paths.find(file.path);
    if (found == paths.end())
      continue;
    std::vector<WatchedPath::Watcher>& watchers = found->second->watchers;
    std::erase_if(watchers, [&](const WatchedPath::Watcher& w) { return w.watch == watch; });
    if (watchers.empty())
      paths.erase(found);
  }
}

// Takes the path's stamp. A stamp some watcher was not given fires it once
// the file has been still a quiet time: the same stamp was taken a quiet
// time earlier with no event in between, or, where the monitor sees every
// change, its last event was a quiet time ago.
void Module::look(WatchedPath& path)
{
  if (ended)
    return;
  const WatchedPath::Look now{stampNow(path.path), path.events, Clock::now()};
  path.trusted = monitorSeesEveryChange(path.monitorWatching, pathFactsOf(path.path));
  const bool same = path.last && path.last->stamp == now.stamp && path.last->events == now.events;
  if (!same)
    path.last = now;
  if (path.matchesAll(now.stamp)) {
    settleIdle(path);
    return;
  }
  Clock::time_point stillSince = path.last->at;
  if (path.seesChanges() && path.lastEvent)
    stillSince = std::min(stillSince, *path.lastEvent);
  const Clock::duration still = now.at - stillSince;
  if (still < path.quiet) {
    path.lookIn(std::chrono::ceil<milliseconds>(path.quiet - still));
    return;
  }
  const std::string name = path.path;
  fireWatchersNotGiven(path, now.stamp);  // may drop the path
  const auto left = paths.find(name);
  if (left != paths.end())
    settleIdle(*left->second);
}

// A path that matches its watchers waits for its monitor's next event, or
// is looked at again later where no monitor tells of its changes.
void Module::settleIdle(WatchedPath& path)
{
  if (path.seesChanges())
    path.cancelLook();
  else
    path.lookIn(path.slowLook);
}

void Module::fireWatchersNotGiven(const WatchedPath& path, const kvfs::FileStamp& stamp)
{
  std::vector<std::shared_ptr<WatchState>> firing;
  for (const WatchedPath::Watcher& w : path.watchers)
    if (!(w.stamp == stamp) && std::find(firing.begin(), firing.end(), w.watch) == firing.end())
      firing.push_back(w.watch);
  for (const std::shared_ptr<WatchState>& watch : firing) {
    forget(watch);
    post(watch);
  }
}

void Module::post(const std::shared_ptr<WatchState>& watch)
{
  // Under the lock, so that nothing is posted once endAll has returned.
  const std::lock_guard<std::mutex> hold(lock);
  if (!ended)
    kvui::postFromThread([watch] { deliver(watch); });
}

// ---- Watch --------------------------------------------------------------

Watch::Watch(std::vector<WatchedFile> files, std::function<void()> changed)
{
  if (files.empty())
    return;
  std::shared_ptr<Module> module = moduleWithThread();
  state_ = std::make_shared<WatchState>(std::move(files), std::move(changed), module);
  module->push(Module::Request{state_, true});
}

Watch::~Watch()
{
  stop();
}

Watch::Watch(Watch&& other) noexcept : state_(std::move(other.state_)) {}

Watch& Watch::operator=(Watch&& other) noexcept
{
  if (this != &other) {
    stop();
    state_ = std::move(other.state_);
  }
  return *this;
}

bool Watch::active() const
{
  return state_ && !state_->ended;
}

void Watch::stop()
{
  if (!state_)
    return;
  if (!state_->ended.exchange(true))
    if (const std::shared_ptr<Module> module = state_->module.lock())
      module->push(Module::Request{state_, false});
  state_->changed = nullptr;
  state_.reset();
}

// ---- Module-wide --------------------------------------------------------

void endAll()
{
  std::shared_ptr<Module> ending;
  {
    Current& c = current();
    const std::lock_guard<std::mutex> hold(c.lock);
    ending = std::move(c.module);
  }
  if (ending)
    ending->end();
}

void setTimesForTests(milliseconds quiet, milliseconds slowLook)
{
  settings().quietMs = quiet.count();
  settings().slowLookMs = slowLook.count();
}

void setMonitorsForTests(bool use)
{
  settings().monitors = use;
}

void setStampTakerForTests(std::function<kvfs::FileStamp(const std::string&)> taker)
{
  const std::lock_guard<std::mutex> hold(settings().takerLock);
  settings().taker = std::move(taker);
}

Counts countsForTests()
{
  const Settings& s = settings();
  return Counts{s.monitorsMade.load(), s.monitorsAlive.load(), s.stampsTaken.load()};
}

}  // namespace kvwatch
