// Color Pyramids over a row of samples, for the member " Color Pyramids"
// (f23_noisecolors.cpp): on processors with AVX-512 eight samples at a time
// in the lanes of 512-bit registers, with AVX2 four in 256-bit ones, each
// lane descending through the technical cells of the three levels as the
// one-sample form does (its channels summed in the same order), so that
// every bit stays.
#pragma once

#include <array>

#include "components/common/lanes.h"
#include "noise/kvtables.h"
#include "noise/techno.h"

// The cells each of the three levels of Color Pyramids met last.
using F23pyramidMemos = std::array<TechnoColorMemo, 3>;

// For i < n: rgb[0..2][i] are the outputs that Color Pyramids gives at
// (x[i], y[i]) for the gain k (A / 128), shift b and frequency c; the
// no-value test of input 1 is the caller's. The cells met are kept in
// `memos` from sample to sample.
void f23_pyramidsRow(const KVtables* t, double k, double b, double c, const double* x,
                     const double* y, double* const rgb[3], int n, F23pyramidMemos& memos,
                     KVlanes lanes = KV_widestLanes());

#if defined(__x86_64__) && defined(__GNUC__)
// The four-lane form (f23_pyramidlanes4.cpp).
void f23_pyramidsRowAvx2(const KVtables* t, double k, double b, double c, const double* x,
                         const double* y, double* const rgb[3], int n, F23pyramidMemos& memos);
// The eight-lane form (f23_pyramidlanes8.cpp).
void f23_pyramidsRowAvx512(const KVtables* t, double k, double b, double c, const double* x,
                           const double* y, double* const rgb[3], int n, F23pyramidMemos& memos);
#endif
