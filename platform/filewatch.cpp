#include "platform/filewatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gio/gio.h>
#include <glib-unix.h>
#include <linux/magic.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

#include "platform/disklanes.h"
#include "platform/disks.h"
#include "platform/pathwalk.h"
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

// The looks' threads, one for each disk: a look (one stat where nothing
// changed) that takes this long is stuck on a disk that does not answer,
// and the looks behind it go to another thread, at most this many left so
// for each disk. The lanes are tended this often while looks wait.
constexpr kvsys::DiskLanes::Bounds kLookLanes{
    .stuckAfter = milliseconds(2000), .stuckPerDisk = 4, .idleEnd = milliseconds(10000)};
constexpr milliseconds kTendEvery{500};

// What the tests may set, and the counts they read. Never freed: the
// looks' threads may outlive the program's static objects.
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
  std::atomic<int> filesOpened{0};
  std::atomic<int> moduleWakeups{0};
};

Settings& settings()
{
  static Settings* const all = new Settings;
  return *all;
}

std::function<kvfs::FileStamp(const std::string&)> stampTaker()
{
  const std::lock_guard<std::mutex> hold(settings().takerLock);
  return settings().taker;
}

int64_t nanosecondsOf(const struct timespec& t)
{
  return int64_t(t.tv_sec) * 1000000000 + int64_t(t.tv_nsec);
}

// A watched path that ends in '/' names a folder (watchedFolder).
bool namesFolder(const std::string& path)
{
  return !path.empty() && path.back() == '/';
}

// The stamp stat gives the file (links followed): empty where it is not a
// regular file, or for a path that names a folder, not a folder. It differs
// from the last one whenever the stamp kvfs::openToRead gives does (a
// change of the file, of its mode or of its links sets its status change
// time).
kvfs::FileStamp glanceAt(const std::string& path)
{
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 ||
      !(namesFolder(path) ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
    return {};
  return kvfs::FileStamp{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                         nanosecondsOf(st.st_mtim), nanosecondsOf(st.st_ctim)};
}

kvfs::FileStamp stampOpened(const std::string& path)
{
  // A folder's own stamp is stat's: it is never opened.
  if (namesFolder(path))
    return glanceAt(path);
  ++settings().filesOpened;
  kvfs::ReadableFile file;
  return kvfs::openToRead(path, file) == 0 ? file.stamp() : kvfs::FileStamp{};
}

// What a look saw of a file: the stamp stat gave, and the stamp to compare
// with the watchers' (openToRead's), taken again only when the glance
// differs from the last look's.
struct Seen
{
  kvfs::FileStamp glance;
  kvfs::FileStamp stamp;
};

// What a look found: the file as seen, and the path's facts where the file
// was no longer as the last look saw it (or at the first look).
struct Found
{
  Seen seen;
  std::optional<PathFacts> facts;
};

// A look at a file (a disk's thread): one stat where nothing changed.
Found lookAt(const std::string& path, const std::optional<Seen>& last)
{
  ++settings().stampsTaken;
  const auto taker = stampTaker();
  const kvfs::FileStamp glance = taker ? taker(path) : glanceAt(path);
  if (last && last->glance == glance)
    return Found{*last, std::nullopt};
  const kvfs::FileStamp stamp = taker ? glance : stampOpened(path);
  return Found{Seen{glance, stamp}, pathFactsOf(path)};
}

// The disk a file's looks go to: its stamp's device (the links followed);
// without a stamp, none yet: the path's links are walked first (lookOn).
std::string diskOf(const kvfs::FileStamp& stamp)
{
  return stamp.device != 0 ? kvfs::diskOfDevice(stamp.device) : std::string();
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

// Asks the kernel whether a folder, or a file, can have one more inotify
// watch now: a watch on it in an inotify instance of the module's own,
// taken away at once. Where a folder cannot (the user's watches or
// instances used up, the folder missing or unreadable), GIO's monitor of a
// file in it is left without a watch too, and GIO says nothing of it. The
// module's thread only.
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

  bool canWatch(const std::string& path) { return watchRefusal(path) == 0; }

  // Whether GIO's monitor of a file holds the watch of the file's own
  // inode, which it makes as the monitor is made, or as the file comes:
  // inotify gives it only for a file this user may read. Without it (a file
  // made unreadable by its mode, its owner or its folder's ACL) the monitor
  // tells nothing of the file, not even the change of mode that makes it
  // readable again. A missing file's comes with it.
  bool canWatchFile(const std::string& path)
  {
    const int refusal = watchRefusal(path);
    return refusal == 0 || refusal == ENOENT;
  }

private:
  // 0 when the kernel gives a watch on the path now, else why not (errno).
  int watchRefusal(const std::string& path)
  {
    if (fd_ < 0)
      fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
      return errno;
    const int wd = ::inotify_add_watch(fd_, path.c_str(), IN_MODIFY);
    if (wd < 0)
      return errno;
    ::inotify_rm_watch(fd_, wd);
    discardEvents();
    return 0;
  }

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

// Watches the folders above each trusted path's file for a rename or
// removal of their own: a folder above that moves takes the path's folder
// along, and neither that folder's monitor nor the file's hears of it (the
// path may then be made again elsewhere). Watches only these events, so
// that a busy folder above (/tmp) wakes nothing. The module's thread only.
class AncestorWatch
{
public:
  AncestorWatch() = default;
  ~AncestorWatch() { close(); }
  AncestorWatch(const AncestorWatch&) = delete;
  AncestorWatch& operator=(const AncestorWatch&) = delete;

  // Watches every folder on `path` above its file for it, its folder
  // included: false when one could not be watched (the user's inotify
  // watches used up, a folder missing), the path then watched by none.
  bool watch(const std::string& path, GMainContext* context, GUnixFDSourceFunc moved, gpointer data)
  {
    forget(path);
    if (fd_ < 0 && !open(context, moved, data))
      return false;
    std::vector<int>& mine = watches_[path];
    for (std::string folder = folderOf(path); folder != "/" && folder != ".";
         folder = folderOf(folder)) {
      const int wd = ::inotify_add_watch(
          fd_, folder.c_str(), IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW);
      if (wd < 0) {
        forget(path);
        return false;
      }
      if (paths_[wd].insert(path).second)
        mine.push_back(wd);
    }
    return true;
  }

  void forget(const std::string& path)
  {
    const auto found = watches_.find(path);
    if (found == watches_.end())
      return;
    for (const int wd : found->second) {
      const auto users = paths_.find(wd);
      if (users == paths_.end())
        continue;
      users->second.erase(path);
      if (users->second.empty()) {
        ::inotify_rm_watch(fd_, wd);
        paths_.erase(users);
      }
    }
    watches_.erase(found);
  }

  // The paths one of whose folders moved or went since the last call; they
  // are watched no more.
  std::vector<std::string> takeMoved()
  {
    std::set<std::string> moved;
    alignas(struct inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= n;) {
        struct inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        at += ssize_t(sizeof event) + ssize_t(event.len);
        const auto users = paths_.find(event.wd);
        if (users != paths_.end())
          moved.insert(users->second.begin(), users->second.end());
      }
    }
    for (const std::string& path : moved)
      forget(path);
    return std::vector<std::string>(moved.begin(), moved.end());
  }

  void close()
  {
    if (source_ != nullptr) {
      g_source_destroy(source_);
      g_source_unref(source_);
      source_ = nullptr;
    }
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
    paths_.clear();
    watches_.clear();
  }

private:
  bool open(GMainContext* context, GUnixFDSourceFunc moved, gpointer data)
  {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
      return false;
    source_ = g_unix_fd_source_new(fd_, G_IO_IN);
    g_source_set_callback(source_, G_SOURCE_FUNC(moved), data, nullptr);
    g_source_attach(source_, context);
    return true;
  }

  int fd_ = -1;
  GSource* source_ = nullptr;
  std::map<int, std::set<std::string>> paths_;       // the paths each watch is for
  std::map<std::string, std::vector<int>> watches_;  // the watches of each path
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
    if (path.find('/', end + 1) == std::string::npos) {
      facts.folderDevice = uint64_t(st.st_dev);
      facts.folderInode = uint64_t(st.st_ino);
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
// its next look, and what the looks saw.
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

  WatchedPath(Module& owner, std::string name, uint64_t number, std::string onDisk);
  ~WatchedPath();
  WatchedPath(const WatchedPath&) = delete;
  WatchedPath& operator=(const WatchedPath&) = delete;

  // Whether the monitor tells of every change, as the last facts found.
  bool seesChanges() const { return monitor != nullptr && trusted; }
  // Whether every watcher was given this stamp.
  bool matchesAll(const kvfs::FileStamp& stamp) const;
  void lookIn(milliseconds delay);
  // A look within `delay` at the latest: one due sooner is kept.
  void lookWithin(milliseconds delay);
  void cancelLook();
  // Gives the path the monitor its facts allow: made again where the folder
  // it watched is no longer the path's, dropped where it would have to ask
  // another disk. True when one was made.
  bool monitorAsFactsAllow(const PathFacts& facts, WatchProbe& probe);
  void dropMonitor();

  Module& module;
  const std::string path;
  const uint64_t serial;  // tells this path's looks from those of one named alike before
  std::string disk;       // where its looks run
  const milliseconds quiet;
  const milliseconds slowLook;
  GFileMonitor* monitor = nullptr;
  bool monitorWatching = false;  // a kernel monitor that holds its watches
  // The monitor was made while the file's own inode could be watched, and
  // it still can (WatchProbe::canWatchFile).
  bool fileWatched = false;
  uint64_t monitorFolderDevice = 0;
  uint64_t monitorFolderInode = 0;
  bool trusted = false;  // monitorSeesEveryChange by the last facts
  GSource* timer = nullptr;
  Clock::time_point lookDue;  // while a timer is set
  bool looking = false;       // a look is under way on its disk's thread
  bool lookWanted = false;    // and another fell due meanwhile
  uint64_t events = 0;
  std::optional<Clock::time_point> lastEvent;
  std::optional<Look> last;
  std::optional<Seen> seen;
  std::vector<Watcher> watchers;
};

// The module's thread and what it shares with the main thread and the
// looks' threads.
struct Module : std::enable_shared_from_this<Module>
{
  struct Request
  {
    std::shared_ptr<WatchState> watch;
    bool join = true;  // false: the watch stops
  };
  // A look's answer, for the path of that name and serial.
  struct Looked
  {
    std::string path;
    uint64_t serial = 0;
    uint64_t events = 0;        // the path's monitor's events when it was asked for
    Clock::time_point askedAt;  // no later than its stamp was taken
    Found found;
  };

  Module() = default;
  ~Module() { g_main_context_unref(context); }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Main thread.
  void push(Request request);
  void end();
  // A disk's thread.
  void answer(Looked looked);

  // The module's thread.
  void run();
  void takeRequests();
  void join(const std::shared_ptr<WatchState>& watch);
  void forget(const std::shared_ptr<WatchState>& watch);
  void look(WatchedPath& path);
  // Runs the look on the lane of the path's disk: the disk its links end
  // on, walked a disk at a time on each disk's own lane where no stamp
  // names it, so that a link onto a disk that does not answer holds only
  // the looks that lead there. Any thread.
  void lookOn(const std::string& disk, const std::string& path, std::function<void()> look);
  void walkThenLook(const std::shared_ptr<kvfs::LinkWalk>& walk, std::function<void()> look);
  void take(const Looked& looked);
  void judge(WatchedPath& path, const Looked& looked);
  void fireWatchersNotGiven(const WatchedPath& path, const kvfs::FileStamp& stamp);
  void post(const std::shared_ptr<WatchState>& watch);
  void settleIdle(WatchedPath& path);
  WatchedPath* pathOf(const std::string& name, uint64_t serial);
  void tendLanes();
  void foldersMoved();

  GMainContext* const context = g_main_context_new();
  WatchProbe probe;         // the module's thread only
  AncestorWatch ancestors;  // likewise; outlives the paths
  std::atomic<bool> ended{false};
  bool threadStarted = false;  // under Current's lock

  std::mutex lock;  // held briefly, never across a call on the file system
  std::vector<Request> requests;
  std::vector<Looked> answers;

  // The module's thread only.
  std::map<std::string, std::unique_ptr<WatchedPath>> paths;
  uint64_t lastSerial = 0;
  kvsys::DiskLanes lanes{kLookLanes};
  int looksOut = 0;  // handed to the lanes and not answered yet
  GSource* tendTimer = nullptr;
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

gboolean onTendDue(gpointer data)
{
  static_cast<Module*>(data)->tendLanes();
  return G_SOURCE_REMOVE;
}

gboolean onFoldersMoved(gint, GIOCondition, gpointer data)
{
  static_cast<Module*>(data)->foldersMoved();
  return G_SOURCE_CONTINUE;
}

void onMonitorEvent(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data)
{
  // Where the monitor sees every change, each event puts the look off by a
  // quiet time: a file that keeps changing is not read at all. Elsewhere
  // an event only brings a look sooner, never puts one off: the stamps
  // decide whether the file is still.
  auto* path = static_cast<WatchedPath*>(data);
  ++path->events;
  path->lastEvent = Clock::now();
  if (path->seesChanges())
    path->lookIn(path->quiet);
  else
    path->lookWithin(path->quiet);
}

GFileMonitor* monitorFor(const std::string& path, milliseconds quiet)
{
  GFile* file = g_file_new_for_path(path.c_str());
  // The file's own inode is watched too: a write or a link made through
  // another of its names is told to it alone.
  GFileMonitor* monitor = g_file_monitor_file(
      file, GFileMonitorFlags(G_FILE_MONITOR_WATCH_MOVES | G_FILE_MONITOR_WATCH_HARD_LINKS),
      nullptr, nullptr);
  g_object_unref(file);
  if (monitor == nullptr)
    return nullptr;
  // Changes come at least once a quiet time while a file is written.
  g_file_monitor_set_rate_limit(monitor, gint(std::max<int64_t>(quiet.count() / 2, 1)));
  ++settings().monitorsMade;
  ++settings().monitorsAlive;
  return monitor;
}

// Whether a path may have a monitor: GIO's asks the path's folder on the
// module's thread (as it is made, and again while the folder is missing),
// so only where that is a local disk, reached through no link.
bool mayHaveMonitor(const PathFacts& facts)
{
  return settings().monitors && facts.fileSystemType &&
         kernelTellsChangesOn(*facts.fileSystemType) && !facts.throughSymbolicLink;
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

WatchedPath::WatchedPath(Module& owner, std::string name, uint64_t number, std::string onDisk)
    : module(owner),
      path(std::move(name)),
      serial(number),
      disk(std::move(onDisk)),
      quiet(settings().quietMs.load()),
      slowLook(settings().slowLookMs.load())
{}

WatchedPath::~WatchedPath()
{
  cancelLook();
  dropMonitor();
  module.ancestors.forget(path);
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

void WatchedPath::lookWithin(milliseconds delay)
{
  if (timer == nullptr || lookDue > Clock::now() + delay)
    lookIn(delay);
}

void WatchedPath::cancelLook()
{
  if (timer == nullptr)
    return;
  g_source_destroy(timer);
  g_source_unref(timer);
  timer = nullptr;
}

bool WatchedPath::monitorAsFactsAllow(const PathFacts& facts, WatchProbe& probe)
{
  if (!mayHaveMonitor(facts)) {
    dropMonitor();
    return false;
  }
  // A monitor made while its file could not be watched is blind to it: it
  // is made again once the file can be. One whose file can no longer be
  // watched (made unreadable, or replaced by an unreadable one) may have
  // lost its watch: the slow look runs meanwhile.
  const bool fileWatchable = probe.canWatchFile(path);
  if (monitor != nullptr && monitorFolderDevice == facts.folderDevice &&
      monitorFolderInode == facts.folderInode && (fileWatched || !fileWatchable)) {
    fileWatched = fileWatched && fileWatchable;
    monitorWatching = monitorWatching && fileWatched;
    return false;
  }
  dropMonitor();
  monitor = monitorFor(path, quiet);
  if (monitor == nullptr)
    return false;
  g_signal_connect(monitor, "changed", G_CALLBACK(onMonitorEvent), this);
  monitorFolderDevice = facts.folderDevice;
  monitorFolderInode = facts.folderInode;
  fileWatched = fileWatchable;
  monitorWatching = isKernelMonitor(monitor) && fileWatched && probe.canWatch(folderOf(path));
  return true;
}

void WatchedPath::dropMonitor()
{
  if (monitor == nullptr)
    return;
  g_signal_handlers_disconnect_by_data(monitor, this);
  g_file_monitor_cancel(monitor);
  g_object_unref(monitor);
  monitor = nullptr;
  monitorWatching = false;
  // Its events say nothing of the monitor made next.
  lastEvent.reset();
  --settings().monitorsAlive;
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

void Module::answer(Looked looked)
{
  {
    const std::lock_guard<std::mutex> hold(lock);
    if (ended)
      return;
    answers.push_back(std::move(looked));
  }
  g_main_context_wakeup(context);
}

void Module::end()
{
  std::vector<Request> dropped;
  std::vector<Looked> droppedAnswers;
  {
    const std::lock_guard<std::mutex> hold(lock);
    ended = true;
    dropped.swap(requests);
    droppedAnswers.swap(answers);
  }
  g_main_context_wakeup(context);
}

void Module::run()
{
  g_main_context_push_thread_default(context);
  while (!ended) {
    takeRequests();
    g_main_context_iteration(context, TRUE);
    ++settings().moduleWakeups;
  }
  lanes.close();  // a look under way on a disk that hangs is left to its thread
  if (tendTimer != nullptr) {
    g_source_destroy(tendTimer);
    g_source_unref(tendTimer);
    tendTimer = nullptr;
  }
  paths.clear();
  ancestors.close();
  probe.close();  // here: closing an inotify instance may take a while
  g_main_context_pop_thread_default(context);
}

void Module::takeRequests()
{
  std::vector<Request> taken;
  std::vector<Looked> looked;
  {
    const std::lock_guard<std::mutex> hold(lock);
    taken.swap(requests);
    looked.swap(answers);
  }
  for (const Request& request : taken) {
    if (request.join)
      join(request.watch);
    else
      forget(request.watch);
  }
  for (const Looked& answer : looked)
    take(answer);
}

void Module::join(const std::shared_ptr<WatchState>& watch)
{
  if (watch->ended)
    return;  // stopped already: its leaving follows
  for (const WatchedFile& file : watch->files) {
    std::unique_ptr<WatchedPath>& slot = paths[file.path];
    if (!slot)
      slot = std::make_unique<WatchedPath>(*this, file.path, ++lastSerial, diskOf(file.stamp));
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

// Hands the look to the thread of the path's disk; one look at a time for
// each path.
void Module::look(WatchedPath& path)
{
  if (ended)
    return;
  if (path.looking) {
    path.lookWanted = true;
    return;
  }
  path.looking = true;
  path.lookWanted = false;
  ++looksOut;
  Looked asked{path.path, path.serial, path.events, Clock::now(), {}};
  lookOn(path.disk, path.path,
         [module = weak_from_this(), asked = std::move(asked), last = path.seen]() mutable {
           asked.found = lookAt(asked.path, last);
           if (const std::shared_ptr<Module> alive = module.lock())
             alive->answer(std::move(asked));
         });
  if (tendTimer == nullptr) {
    tendTimer = g_timeout_source_new(guint(kTendEvery.count()));
    g_source_set_callback(tendTimer, onTendDue, this, nullptr);
    g_source_attach(tendTimer, context);
  }
}

void Module::lookOn(const std::string& disk, const std::string& path, std::function<void()> look)
{
  if (!disk.empty() || path.empty() || path.front() != '/')
    lanes.run(disk.empty() ? kvfs::diskOfPath(path) : disk, std::move(look));
  else
    walkThenLook(std::make_shared<kvfs::LinkWalk>(path), std::move(look));
}

void Module::walkThenLook(const std::shared_ptr<kvfs::LinkWalk>& walk, std::function<void()> look)
{
  if (walk->done()) {
    lanes.run(walk->disk(), std::move(look));
    return;
  }
  lanes.run(walk->nextDisk(), [module = weak_from_this(), walk, look = std::move(look)]() mutable {
    walk->step();
    if (const std::shared_ptr<Module> alive = module.lock())
      alive->walkThenLook(walk, std::move(look));
  });
}

// Tends the lanes every kTendEvery while looks wait on them.
void Module::tendLanes()
{
  g_source_unref(tendTimer);
  tendTimer = nullptr;
  if (!lanes.tend())
    return;
  tendTimer = g_timeout_source_new(guint(kTendEvery.count()));
  g_source_set_callback(tendTimer, onTendDue, this, nullptr);
  g_source_attach(tendTimer, context);
}

WatchedPath* Module::pathOf(const std::string& name, uint64_t serial)
{
  const auto found = paths.find(name);
  return found != paths.end() && found->second->serial == serial ? found->second.get() : nullptr;
}

// A look's answer: the path's facts and monitor follow what it found, then
// its stamp is judged, and a look that fell due meanwhile (a newcomer, the
// monitor's events) is taken after it.
void Module::take(const Looked& looked)
{
  // With no look out the lanes need no tending: nothing wakes the thread.
  if (--looksOut == 0 && tendTimer != nullptr) {
    g_source_destroy(tendTimer);
    g_source_unref(tendTimer);
    tendTimer = nullptr;
  }
  WatchedPath* path = pathOf(looked.path, looked.serial);
  if (path == nullptr)
    return;  // let go while it was looked at
  path->looking = false;
  const bool eventsMeanwhile = path->events != looked.events;
  const bool wanted = path->lookWanted;
  path->seen = looked.found.seen;
  bool monitorMade = false;
  if (const std::optional<PathFacts>& facts = looked.found.facts) {
    monitorMade = path->monitorAsFactsAllow(*facts, probe);
    // Trusted only while every folder on its way is watched for a move.
    path->trusted = monitorSeesEveryChange(path->monitorWatching, *facts) &&
                    ancestors.watch(path->path, context, onFoldersMoved, this);
    if (!path->trusted)
      ancestors.forget(path->path);
    path->disk = diskOf(looked.found.seen.stamp);
  }
  judge(*path, looked);
  path = pathOf(looked.path, looked.serial);  // it may have fired its last watcher
  if (path == nullptr)
    return;
  // A new monitor tells only of what comes after it: a change just before
  // it is found by a look now.
  if (monitorMade || wanted)
    path->lookWithin(milliseconds(0));
  else if (eventsMeanwhile)
    path->lookWithin(path->quiet);
}

// A stamp some watcher was not given fires it once the file has been still
// a quiet time: the same stamp was seen a quiet time earlier with no event
// in between, or, where the monitor sees every change, its last event was
// a quiet time ago.
void Module::judge(WatchedPath& path, const Looked& looked)
{
  const WatchedPath::Look now{looked.found.seen.stamp, looked.events, Clock::now()};
  const bool sameStamp = path.last && path.last->stamp == now.stamp;
  if (!sameStamp || path.last->events != now.events) {
    // A change no event told of: the monitor's last event says nothing of
    // when the file was last written.
    if (path.last && !sameStamp && path.last->events == now.events)
      path.lastEvent.reset();
    path.last = now;
  }
  if (path.matchesAll(now.stamp)) {
    settleIdle(path);
    return;
  }
  Clock::time_point stillSince = path.last->at;
  if (path.seesChanges() && path.lastEvent)
    stillSince = std::min(stillSince, *path.lastEvent);
  // Still from stillSince (when the stamp was seen first, no earlier) to
  // when this look was asked for (when its stamp was taken, no later).
  if (looked.askedAt - stillSince < path.quiet) {
    path.lookIn(std::chrono::ceil<milliseconds>(path.quiet - (now.at - stillSince)));
    return;
  }
  const std::string name = path.path;
  const uint64_t serial = path.serial;
  fireWatchersNotGiven(path, now.stamp);  // may drop the path
  if (WatchedPath* left = pathOf(name, serial))
    settleIdle(*left);
}

// A path that matches its watchers is looked at again later where no
// monitor tells of its changes, and not at all where one does: its monitor
// and the watch on its folders bring the next look.
void Module::settleIdle(WatchedPath& path)
{
  if (path.seesChanges())
    path.cancelLook();
  else
    path.lookIn(path.slowLook);
}

// A folder on the way to trusted paths moved or went: each is looked at
// now, its facts taken afresh (the file itself may be as it was), and its
// monitor made again for the folder the path names now.
void Module::foldersMoved()
{
  for (const std::string& name : ancestors.takeMoved()) {
    const auto found = paths.find(name);
    if (found == paths.end())
      continue;
    WatchedPath& path = *found->second;
    path.trusted = false;
    path.seen.reset();
    path.lookWithin(milliseconds(0));
  }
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

WatchedFile watchedFolder(const std::string& folder)
{
  const std::string path = namesFolder(folder) ? folder : folder + "/";
  return WatchedFile{path, glanceAt(path)};
}

void setStampTakerForTests(std::function<kvfs::FileStamp(const std::string&)> taker)
{
  const std::lock_guard<std::mutex> hold(settings().takerLock);
  settings().taker = std::move(taker);
}

Counts countsForTests()
{
  const Settings& s = settings();
  return Counts{s.monitorsMade.load(), s.monitorsAlive.load(), s.stampsTaken.load(),
                s.filesOpened.load(), s.moduleWakeups.load()};
}

}  // namespace kvwatch
