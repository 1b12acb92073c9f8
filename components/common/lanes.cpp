#include "components/common/lanes.h"

#include <algorithm>

namespace {

KVlanes processorLanes()
{
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"))
    return KVlanes::eight;
  if (__builtin_cpu_supports("avx2"))
    return KVlanes::four;
#endif
  return KVlanes::one;
}

const KVlanes kWidest = processorLanes();

}  // namespace

KVlanes KV_widestLanes()
{
  return kWidest;
}

KVlanes KV_lanesUpTo(KVlanes wanted)
{
  return std::min(wanted, kWidest);
}
