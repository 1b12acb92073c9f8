// The affine ramp a x + b y + c over a row whose y is one value for every
// sample, as along a row of the render, where master y is the row's: the
// product b y is taken once for the row. On processors with AVX2 four
// samples at a time in the lanes of 256-bit registers, each lane doing the
// one-sample form's operations in their order, so that every bit stays.
#pragma once

#include "components/common/lanes.h"

// For i < n: out[i] = (a x[i] + b y) + c, or the no-value marker where x[i]
// or y is at or above it. out may be x itself.
void f21_affineRowAtY(double a, double b, double c, double y, const double* x, double* out, int n,
                      KVlanes lanes = KV_widestLanes());
