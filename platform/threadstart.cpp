#include "platform/threadstart.h"

#include <atomic>
#include <system_error>

namespace kvsys {

namespace {

std::atomic<int> gRefusalsLeft{0};

// Takes one of the refusals a test asked for, if any is left.
bool refusedForTests()
{
  int left = gRefusalsLeft.load();
  while (left > 0 && !gRefusalsLeft.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

template <class Thread>
bool start(Thread& thread, std::function<void()>&& body)
{
  if (refusedForTests())
    return false;
  try {
    thread = Thread(std::move(body));
    return true;
  } catch (const std::system_error&) {
    return false;  // EAGAIN at the process limit, or too little memory
  }
}

}  // namespace

bool startThread(std::thread& thread, std::function<void()> body)
{
  return start(thread, std::move(body));
}

bool startThread(std::jthread& thread, std::function<void()> body)
{
  return start(thread, std::move(body));
}

bool startDetachedThread(std::function<void()> body)
{
  std::thread thread;
  if (!start(thread, std::move(body)))
    return false;
  thread.detach();
  return true;
}

void refuseThreadStartsForTests(int count)
{
  gRefusalsLeft.store(count);
}

}  // namespace kvsys
