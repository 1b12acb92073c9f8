#include "app/browserreader.h"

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

bool gReadsInPlace = false;

}  // namespace

void Browser_Read(std::function<void()> task, bool urgent)
{
  reader().push(std::move(task), urgent);
}

bool Browser_ReaderIdle(std::chrono::milliseconds timeout)
{
  return reader().waitIdle(timeout);
}

bool Browser_SetReadsInPlace(bool inPlace)
{
  return std::exchange(gReadsInPlace, inPlace);
}

bool Browser_ReadsInPlace()
{
  return gReadsInPlace;
}
