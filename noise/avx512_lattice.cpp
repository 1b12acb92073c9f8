/*
 * Settles once at startup whether the 512-bit kernels run, from the allowed lane width and the
 * processor's features.
 */
#include "noise/avx512_lattice.h"

#if KV_AVX512_LATTICE

#include "noise/lane_choice.h"

namespace kvnoise {

namespace {

bool processorHasAvx512()
{
  __builtin_cpu_init();
  // KV_AVX512 code is compiled for all four, so lacking one rules it out.
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
}

}  // namespace

const bool useAvx512Kernels = lanesAllowed(LaneWidth::avx512) && processorHasAvx512();

}  // namespace kvnoise

#endif
