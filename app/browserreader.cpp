#include "app/browserreader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

#include "foundation/workqueue.h"

namespace {

// It lives as long as the program: a quit never waits for its thread, which
// the process's end stops wherever it is.
WorkQueue& reader()
{
  static WorkQueue* queue = new WorkQueue;
  return *queue;
}

// The readers beside it, taken in turn.
constexpr size_t kReadersAside = 4;

WorkQueue& readerAside(size_t k)
{
  static std::array<WorkQueue*, kReadersAside> queues = [] {
    std::array<WorkQueue*, kReadersAside> made{};
    for (WorkQueue*& queue : made)
      queue = new WorkQueue;
    return made;
  }();
  return *queues[k % kReadersAside];
}

std::atomic<size_t> gNextAside{0};

bool gReadsInPlace = false;

}  // namespace

void Browser_Read(std::function<void()> task, bool urgent)
{
  reader().push(std::move(task), urgent);
}

void Browser_ReadAside(std::function<void()> task, bool urgent)
{
  readerAside(gNextAside++).push(std::move(task), urgent);
}

bool Browser_ReaderIdle(std::chrono::milliseconds timeout)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  const auto left = [&] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now()));
  };
  bool idle = reader().waitIdle(left());
  for (size_t k = 0; k < kReadersAside; ++k)
    idle = readerAside(k).waitIdle(left()) && idle;
  return idle;
}

bool Browser_SetReadsInPlace(bool inPlace)
{
  return std::exchange(gReadsInPlace, inPlace);
}

bool Browser_ReadsInPlace()
{
  return gReadsInPlace;
}
