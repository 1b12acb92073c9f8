// Starting a thread where the system may refuse one: a user's limit on
// processes (RLIMIT_NPROC) counts every thread, and std::thread throws once
// it is reached. Every thread of the program is started here; a caller told
// false goes on without it, doing the work in place or with fewer threads,
// and never ends the program for it.
//
// Any thread.
#pragma once

#include <functional>
#include <thread>

namespace kvsys {

// Starts `thread` running `body`; false when the system refuses a thread,
// `thread` then left as it was. `thread` must not be running already.
bool startThread(std::thread& thread, std::function<void()> body);
bool startThread(std::jthread& thread, std::function<void()> body);
// Starts `body` on a thread of its own that nobody joins.
bool startDetachedThread(std::function<void()> body);

// For tests: the next `count` starts in this process are refused, as the
// system refuses them at the limit.
void refuseThreadStartsForTests(int count);

}  // namespace kvsys
