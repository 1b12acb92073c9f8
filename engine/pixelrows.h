// The pixel steps of the render path over a batch of samples: the direct
// RGB colouring and the relief shading. On processors with AVX2 four pixels
// at a time in the lanes of 256-bit registers, each lane doing the
// one-pixel form's operations, so that every bit stays; `fourLanes` false
// asks for the one-pixel form (tests compare the two).
#pragma once

#include "foundation/types.h"
#include "noise/avx2_lattice.h"

#if KV_AVX2_LATTICE
inline bool KV_pixelLanesByDefault()
{
  return kvnoise::useAvx2Kernels;
}
#else
inline bool KV_pixelLanesByDefault()
{
  return false;
}
#endif

// The colour of a sample from its outputs on the colour scale where 8 is
// full intensity: red, green and blue times 32, and alpha (when given) times
// 63.75, each saturated to a byte (NaN gives 0); the flag byte is 255 where
// alpha is not given. Where red is at or above the no-value marker the
// sample takes `noValue`.
void KV_directRGBRow(const double* red, const double* green, const double* blue,
                     const double* alpha, normalcolor noValue, normalcolor* colors, int n,
                     bool fourLanes = KV_pixelLanesByDefault());

// Relief shading: pixel i is multiplied by (first[i] - second[i]) k + base
// (base alone where k is 0), limited to `maxFactor`, each byte saturated; a
// factor of 0 or less (or NaN) makes red, green and blue 0. The flag byte
// stays.
void KV_shadeRow(normalcolor* pixels, const double* first, const double* second, double k,
                 double base, double maxFactor, int n, bool fourLanes = KV_pixelLanesByDefault());
