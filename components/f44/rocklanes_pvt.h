// What the lane forms of the fractured rocks row share between their files.
#pragma once

#include "noise/avx512_lattice.h"
#include "noise/kvtables.h"

namespace kvrocklanes {

#if KV_AVX512_LATTICE
// fracturedRocksDRow in eight lanes of 512-bit registers (rocklanes8.cpp),
// for fi->octaves >= 1 on processors with AVX-512.
void rocksRowAvx512(const fractalsinfos* fi, const double* x, const double* y, const double* z,
                    double w, double f0, double fmax, double gain, double* value, double* second,
                    int n);
#endif

}  // namespace kvrocklanes
