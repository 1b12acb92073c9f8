// Concentric hues over a row of samples, for the member " RGB concentric
// hues" (f23_hues.cpp): on processors with AVX-512 eight samples at a time
// in the lanes of 512-bit registers, each lane doing the one-sample form's
// operations in its order (the logarithm beyond the first ring taken lane by
// lane from the same library function), so that every bit stays.
#pragma once

#include "components/common/lanes.h"
#include "foundation/types.h"

// For i < n: rgb[0..2][i] are the outputs (8 full) that concentric hues
// gives at (x[i], y[i]) for keys 0..6 of `keys` (eight keys) and frequency
// c; the no-value test of input 1 is the caller's.
void f23_concentricRow(const normalcolor* keys, double c, const double* x, const double* y,
                       double* const rgb[3], int n, KVlanes lanes = KV_widestLanes());

#if defined(__x86_64__) && defined(__GNUC__)
// The eight-lane form (f23_huelanes8.cpp).
void f23_concentricRowAvx512(const normalcolor* keys, double c, const double* x, const double* y,
                             double* const rgb[3], int n);
#endif
