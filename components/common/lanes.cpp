#include "components/common/lanes.h"

#include <algorithm>

#include "noise/avx512_lattice.h"

namespace {

// The members' rows take the lanes the noises take: one test of the
// processor, narrowed for a run by KV_NOISE_LANES as the noises are.
KVlanes processorLanes()
{
#if KV_AVX512_LATTICE
  if (kvnoise::useAvx512Kernels)
    return KVlanes::eight;
  if (kvnoise::useAvx2Kernels)
    return KVlanes::four;
#endif
  return KVlanes::one;
}

}  // namespace

KVlanes KV_widestLanes()
{
  // Read at the first row, once the noises' choice is set.
  static const KVlanes widest = processorLanes();
  return widest;
}

KVlanes KV_lanesUpTo(KVlanes wanted)
{
  return std::min(wanted, KV_widestLanes());
}
