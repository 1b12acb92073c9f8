// Groups of four samples of a row for the AVX2 forms of the f44 themes, as
// kvnoise::rowGroup4 and storeRowGroup4 take them (past the row's end the
// last sample repeats and nothing is stored), with whole groups read and
// written as one vector: a vector read of values just stored lane by lane
// waits until the stores are done.
#pragma once

#include "noise/avx2_lattice.h"

#if KV_AVX2_LATTICE

// Samples i to i + 3 of a row of n.
__attribute__((target("avx2"))) inline __m256d rowLoad4(const double* v, int i, int n)
{
  return i + 4 <= n ? _mm256_loadu_pd(v + i) : kvnoise::rowGroup4(v, i, n);
}

// Stores the lanes of a group read by rowLoad4 that lie inside the row.
__attribute__((target("avx2"))) inline void rowStore4(double* out, __m256d v, int i, int n)
{
  if (i + 4 <= n)
    _mm256_storeu_pd(out + i, v);
  else
    kvnoise::storeRowGroup4(out, v, i, n);
}

#endif
