#include "noise/avx2_lattice.h"

#if KV_AVX2_LATTICE

namespace kvnoise {

namespace {

bool processorHasAvx2()
{
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace

const bool useAvx2Kernels = processorHasAvx2();

}  // namespace kvnoise

#endif
