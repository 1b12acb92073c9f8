// Groups of four samples of a row for the AVX2 row forms: read and stored
// whole where the row holds all four, through rowGroup4 and storeRowGroup4
// (avx2_lattice.h) at a row's short end.
#pragma once

#include "noise/avx2_lattice.h"

#if KV_AVX2_LATTICE

namespace kvnoise {

// Samples i to i + 3 of a row of n as four lanes, as rowGroup4.
__attribute__((target("avx2"))) inline __m256d group4(const double* v, int i, int n)
{
  return i + 4 <= n ? _mm256_loadu_pd(v + i) : rowGroup4(v, i, n);
}

// Stores the lanes of a group read by group4 that lie inside the row.
__attribute__((target("avx2"))) inline void storeGroup4(double* out, __m256d v, int i, int n)
{
  if (i + 4 <= n)
    _mm256_storeu_pd(out + i, v);
  else
    storeRowGroup4(out, v, i, n);
}

}  // namespace kvnoise

#endif
