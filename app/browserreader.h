// The browser's reader: the one thread on which the browser windows' file
// system calls run, never the main thread's. A folder's listing, the read
// of every tree file for a box or the preview, its inputs' stamps, heads
// and kinds, and the search for an input not beside its tree are tasks
// handed to it; each hands its answer back through the main loop
// (kvui::postFromThread) and checks a cancel flag of the work it belongs
// to, so that an answer no longer wanted is dropped and a new folder or
// page never waits behind the old one's reads. A disk may take seconds a
// call (a network share far away): the window answers meanwhile, and a
// quit does not wait for a task stuck in a call, and no request waits
// behind one: a task that has run longer than the stuck time (a call on a
// disk that does not answer) while others wait is left to its thread, and
// a new thread takes the tasks after it. A task so left still hands back
// its answer, which the work it belongs to drops when no longer wanted.
//
// Where the system has no thread to spare, the tasks run in place, on the
// main thread, as every work queue's do.
//
// Any thread may hand it work; the browser hands it from the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "platform/ui.h"

// Runs `task` on the reader, after those handed before it (an urgent one
// before the others waiting: the preview of the tree the user chose).
void Browser_Read(std::function<void()> task, bool urgent = false);
// Runs `task` on one of a few readers beside it, for reads that need no
// order among them (each tree's read for its box): a far disk answers
// several calls at once as fast as one.
void Browser_ReadAside(std::function<void()> task, bool urgent = false);
// Runs `task` on a reader of its own for looks at what the user named (a
// folder or file handed over or on the command line), in order: they never
// wait behind a folder being read.
void Browser_Look(std::function<void()> task);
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

// Runs `read` on the readers' look (Browser_Look), then `use` with its
// answer on the main thread (through the main loop), once the application
// loop is back at its top: never inside an alert or a dialog open
// meanwhile. Both at once where reads are in place.
template <class Answer>
void Browser_LookThen(std::function<Answer()> read, std::function<void(Answer)> use)
{
  if (Browser_ReadsInPlace()) {
    use(read());
    return;
  }
  Browser_Look([read = std::move(read), use = std::move(use)] {
    auto answer = std::make_shared<Answer>(read());
    kvui::postFromThread(
        [answer, use] { kvui::postTopLevelCommand([answer, use] { use(std::move(*answer)); }); });
  });
}
