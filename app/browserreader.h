// The browser's reader: the threads on which the browser windows' file
// system calls run, never the main thread's. A folder's listing, the read
// of every tree file for a box or the preview, its inputs' stamps, heads
// and kinds, and the search for an input not beside its tree are tasks
// handed to it; each hands its answer back through the main loop
// (kvui::postFromThread) and checks a cancel flag of the work it belongs
// to, so that an answer no longer wanted is dropped and a new folder or
// page never waits behind the old one's reads.
//
// A disk may take seconds a call (a network share far away), or hang for
// good (a server gone): the window answers meanwhile, a quit does not wait
// for a task stuck in a call, and a disk holds only its own requests. Each
// task goes to the lanes of the disk it reads (platform/disks.h; tasks
// that name no disk share the lanes of one of their own): one lane for
// what needs an order, a few beside it for reads that need none, a few for
// looks at what the user named. A task that has run longer than the stuck
// time while others wait behind it (a call on a disk that does not answer)
// is left to its thread, and a new thread takes the tasks after it; its
// answer, when it comes, is dropped by the work it belongs to when no
// longer wanted. The threads so left in calls are bounded for each disk
// (past the bound its tasks wait for one of them to return) and for all
// disks together: the bound of all never holds up a disk that has none of
// its own stuck, whose lanes are served by their own threads.
//
// Where the system has no thread to spare, the tasks run in place, on the
// thread that hands them over, as every work queue's do.
//
// Any thread may hand it work; the browser hands it from the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/files.h"

// How many threads left in a call each disk may hold, and all disks
// together.
inline constexpr int kBrowserStuckPerDisk = 16;
inline constexpr int kBrowserStuckInAll = 64;

// The disk a task for `place` goes to: the disk its path's links end on.
// The name it gives tells the reader to walk the path first
// (kvfs::LinkWalk): each link is read on the lanes of the disk it lies on,
// each stretch after it on those of the disk it leads to (walk lanes of
// their own, which never wait behind the disk's reads), and the task is
// then queued on the lanes of the disk the walk ended on. A link into a
// disk that does not answer so holds only the tasks that lead there. Two
// places' names are alike only when their paths are: the name is no
// disk's until walked. A path is walked once for the tasks that ask for it
// while it is walked, and a walk that reached the path's end serves those
// that ask for the same path in the 30 s after, while no disk has been
// mounted or unmounted on its way: a far disk is asked for each part of a
// path once, for the look at a folder the user named and its read alike.
std::string Browser_DiskOfPlace(const FileRef& place);

// Each of the three takes a disk's name (platform/disks.h) or a name
// Browser_DiskOfPlace gave, whose path is walked first.
//
// Runs `task` on the disk's ordered lane, after those handed before it (an
// urgent one before the others waiting: the preview of the tree the user
// chose). `onLong`, when given, is called (on another thread) once the
// task has waited or run for the stuck time without ending: what waits for
// it may say what it waits for.
void Browser_ReadOn(const std::string& disk, std::function<void()> task, bool urgent = false,
                    std::function<void()> onLong = {});
// Runs `task` on one of a few lanes of the disk beside it, for reads that
// need no order among them (each tree's read for its box): a far disk
// answers several calls at once as fast as one.
void Browser_ReadAsideOn(const std::string& disk, std::function<void()> task, bool urgent = false);
// Runs `task` on one of the disk's lanes for looks at what the user named
// (a folder or file handed over or on the command line): they never wait
// behind a folder being read, nor behind each other.
void Browser_LookOn(const std::string& disk, std::function<void()> task);
// Runs `task` on the disk's lane for what can wait (the subfolders beside a
// named one looked into), one task at a time, each once the disk's other
// lanes have nothing to do: on a slow disk they never take a call from
// the page's reads. The task gets the name of the disk the walk ended on,
// to hand the next such task to without a walk.
void Browser_LookLaterOn(const std::string& disk, std::function<void(const std::string&)> task);

// Waits up to `timeout` until the readers have nothing to do: false when
// one still has then (a call stuck on a slow disk).
bool Browser_ReaderIdle(std::chrono::milliseconds timeout);

// How long a task runs before those waiting behind it go to another
// thread (400 ms); returns the time it replaces. Tests that hold the
// reader on purpose set it long.
std::chrono::milliseconds Browser_SetStuckAfter(std::chrono::milliseconds after);

// With true, what the browser reads is read in place, the main thread
// waiting for the disk, and used at once (tests of the windows' logic);
// returns the setting it replaces.
bool Browser_SetReadsInPlace(bool inPlace);
bool Browser_ReadsInPlace();
