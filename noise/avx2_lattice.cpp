/*
 * Settles during static initialisation whether AVX2 kernels run: lanesAllowed must permit the
 * width and the processor support it.
 */
#include "noise/avx2_lattice.h"

#if KV_AVX2_LATTICE

#include "noise/lane_choice.h"

namespace kvnoise {

namespace {

bool processorHasAvx2()
{
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace

const bool useAvx2Kernels = lanesAllowed(LaneWidth::avx2) && processorHasAvx2();

}  // namespace kvnoise

#endif
