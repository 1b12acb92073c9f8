#include "platform/processors.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace kvsys {

int usableProcessors()
{
  // A set large enough for any machine; the fixed-size cpu_set_t holds 1024.
  constexpr int kMostProcessors = 8192;
  cpu_set_t* set = CPU_ALLOC(kMostProcessors);
  const size_t size = CPU_ALLOC_SIZE(kMostProcessors);
  int count = 0;
  if (set != nullptr && sched_getaffinity(0, size, set) == 0)
    count = CPU_COUNT_S(size, set);
  CPU_FREE(set);
  if (count <= 0)
    count = int(std::thread::hardware_concurrency());
  return std::max(count, 1);
}

}  // namespace kvsys
