// Following files on disk: a Watch names the files something was read from,
// each with the stamp it had then, and says once, on the main thread, when
// one of them is no longer as it was read and has since been still.
//
// A file counts as changed when its stamp (kvfs::openToRead's, or an empty
// stamp where that refuses it: missing, a folder, no permission) is not the
// stamp given: rewritten in place, touched, replaced by a rename over it,
// removed, or there now where it was missing: any field of the stamp
// (device, inode, size, modification or status change time) differing. It
// counts as still when two stamps taken a quiet time apart (kQuiet) are the
// same and its monitor told of nothing in between, or, where its monitor
// sees every change, when a quiet time passed since the monitor's last
// event. A file that never stops changing never fires, and while a monitor
// that sees every change keeps telling of changes it is not even looked at.
// A stamp that differs already when the Watch starts (the file changed
// between its read and the watch) fires too, once still.
//
// The watches are kept, and GIO's file monitors run, on one thread of this
// module for all watches, in a GLib main context of its own (never the
// toolkit's loop); the looks at the files run off that thread, on a thread
// for each disk (kvsys::DiskLanes, by kvfs::diskOfDevice of the stamp
// given, else the disk the path's links end on, walked a disk at a time on
// each disk's own thread: kvfs::LinkWalk): a disk that no longer answers
// holds only the looks at its own files and those whose links lead onto
// it, and nothing here waits on the file system on the main thread or on
// the module's thread.
//
// A look costs one stat where nothing changed: the stamp stat gives, taken
// with every look, is compared with the last look's, and only where it
// differs is the file opened for its stamp and its path looked at again
// (pathFactsOf: the file system, the links in the path, the file's hard
// links). From those facts the module decides whether to give the path a
// monitor (only on a file system whose changes the kernel hears of, for a
// path through no symbolic link: a monitor never asks another disk) and
// whether that monitor sees every change (monitorSeesEveryChange, and only
// while the kernel watches the file's own inode, which it does only for a
// file this user may read: a file refused for its mode or its owner is
// looked at every kSlowLook, so that the change of mode, owner or ACL that
// makes it readable again is seen by its status change time). A path
// whose monitor sees every change is not looked at again until its monitor
// tells of an event (putting the look off while they come) or a folder on
// its way is renamed or removed (each watched for that alone): the monitor
// watches the file's own inode as well as its folder, so that a write or a
// link made through another of its names is told too. Any other path is
// looked at every kSlowLook, its monitor's events only bringing a look
// sooner. The monitor is made again once the folder it watches is no
// longer the path's.
//
// Where the system has no thread to spare, the watches made meanwhile wait
// without a look, and the next Watch made tries to start the thread again;
// a disk's looks wait likewise for a thread of their own. A call stuck on
// a slow disk holds only the looks at that disk: no Watch's end and no quit
// wait for it.
//
// Main thread: a Watch is made, moved and destroyed there, where `changed`
// runs too (through kvui::postFromThread). The settings for tests may be
// changed from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace kvwatch {

// How long a changed file stays still before a watch on it fires: short
// enough that a file saved every second is read, decoded and drawn between
// two saves.
inline constexpr std::chrono::milliseconds kQuiet{500};
// How often a path whose monitor may miss changes (or that has none) is
// looked at.
inline constexpr std::chrono::milliseconds kSlowLook{1000};

// A file as it was read: its path and the stamp it had then (an empty stamp
// for a file that was missing).
struct WatchedFile
{
  std::string path;
  kvfs::FileStamp stamp;
};

// A folder to watch, as a refusal of its listing is watched for its end:
// its path with a '/' at its end, and its stamp taken now (stat's of the
// folder: device, inode, size and both times, read without listing it), so
// that the change of its mode, owner or ACL that makes it readable again
// fires the watch, as does any change of what it holds. The look is a
// call on the disk: never on the main thread.
WatchedFile watchedFolder(const std::string& folder);

struct WatchState;

// A watch on the files something was read from, until one changes. Once it
// fired it is spent: the caller reads again and makes a new Watch for what
// it read.
class Watch
{
public:
  // Watches nothing.
  Watch() = default;
  // Calls `changed` once, on the main thread, when one of `files` changed
  // and is still since. Returns at once: the files are looked at later, on
  // the module's thread.
  Watch(std::vector<WatchedFile> files, std::function<void()> changed);
  // Stops the watch: `changed` never runs once the destructor has returned
  // (one posted and not run yet is dropped). Never waits for the module's
  // thread.
  ~Watch();
  Watch(Watch&& other) noexcept;
  Watch& operator=(Watch&& other) noexcept;
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Whether this watch still waits for a change (false once it fired or was
  // stopped, and for a watch of nothing).
  bool active() const;

private:
  void stop();

  std::shared_ptr<WatchState> state_;
};

// Ends every watch: no `changed` runs after this, the module's thread ends
// when its call under way returns (never waited for here), and a Watch made
// later starts a new one. Called at the program's end (also registered to
// run at exit).
void endAll();

// What the file system says of a watched path, from which the module
// decides whether the path's monitor can be trusted to tell of every change.
struct PathFacts
{
  // statfs's f_type where the file is (its nearest folder that exists,
  // when it is missing); none when not even that could be had.
  std::optional<int64_t> fileSystemType;
  // The file's hard links (1 for a missing file).
  uint64_t links = 1;
  // Whether some component of the path is a symbolic link.
  bool throughSymbolicLink = false;
  // The folder the path names its file in, as lstat finds it (0 and 0 when
  // it is missing): what a monitor of the path watches.
  uint64_t folderDevice = 0;
  uint64_t folderInode = 0;
};

// The path's facts as the file system gives them now: statfs and an lstat
// of each component of the path (it may wait on a slow disk).
PathFacts pathFactsOf(const std::string& path);

// Whether this machine's kernel hears of every change to files on a file
// system of this type (statfs's f_type): false for network and cluster file
// systems (NFS, SMB/CIFS, 9p, AFS, Ceph, Lustre and the like), whose files
// change on a server or another node, and for FUSE (sshfs, GlusterFS, cloud
// mounts), whose daemon decides.
bool kernelTellsChangesOn(int64_t fileSystemType);

// Whether a path's monitor tells of every change to its file: the monitor
// is a kernel one that holds its watch (`monitorWatching`: not a polling
// fallback, nor one left without a watch where the user's inotify watches
// or instances are used up), on a file system whose changes the kernel
// hears of, for a file with no other hard link (a write through a link in
// another folder is told to that folder only) and a path through no
// symbolic link (a link changed or a file written behind it is told
// elsewhere, if at all).
bool monitorSeesEveryChange(bool monitorWatching, const PathFacts& facts);

// For tests: the quiet time and the slow look's interval, for the paths
// watched from then on.
void setTimesForTests(std::chrono::milliseconds quiet, std::chrono::milliseconds slowLook);
// For tests: whether paths watched from then on get a file monitor (false:
// the slow look, as where none can be had).
void setMonitorsForTests(bool use);
// For tests: takes a file's stamp in place of stat and kvfs::openToRead (a
// call that blocks as a slow disk does); an empty function restores them.
void setStampTakerForTests(std::function<kvfs::FileStamp(const std::string&)> taker);
// For tests: the file monitors made since the start and those alive now,
// the looks taken since the start (a stamp each), the files opened for
// their stamp since the start, and how often the module's thread woke from
// its wait.
struct Counts
{
  int monitorsMade = 0;
  int monitorsAlive = 0;
  int stampsTaken = 0;
  int filesOpened = 0;
  int moduleWakeups = 0;
};
Counts countsForTests();

}  // namespace kvwatch
