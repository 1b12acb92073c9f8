// GenericDiskLimit over a row of samples, for the sets whose every pass
// is a fold of x, a fold of y and the inversion of (|x|, |y|) in the unit
// circle about (1, 1) (line types 2, 5 and 7, as the Apollonian Tile builds
// them), with circles for limits and a hit ending the run. On processors with
// AVX2 the samples go through the passes four to a 256-bit register (eight
// to a 512-bit one with AVX-512), each lane doing the operations of
// GenericDiskLimit in its order, so that every bit stays; a lane whose
// sample is done takes the row's next one. A sample whose pass leaves its
// point as it found it (bit for bit) is done: every later pass would do the
// same.
#pragma once

#include "components/common/lanes.h"
#include "components/f25/f25_circles.h"
#include "engine/gfunc.h"

// out[i] = GenericDiskLimit(lab, circles, palette, x[i], y[i]) for i < n,
// in the widest lane form up to `lanes`; other sets, and processors without
// AVX2, take GenericDiskLimit sample by sample.
void GenericDiskLimitRow(const CILabData& lab, const dvector3d* circles, const cpalette& palette,
                         const double* x, const double* y, F25journey* out, int n,
                         KVlanes lanes = KV_widestLanes());
