// Waiting in a test for something another thread does: the condition is
// looked at every millisecond until it holds or a generous limit passes,
// so that the verdict never depends on how busy the machine is.
#pragma once

#include <chrono>
#include <thread>

// Whether the condition held within the limit (a minute unless given).
template <class Condition>
bool awaitTrue(Condition condition, std::chrono::seconds limit = std::chrono::seconds(60))
{
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
