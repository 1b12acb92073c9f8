// GenericDiskLimit for four samples at once, for the sets whose every pass
// is a fold of x, a fold of y and the inversion of (|x|, |y|) in the unit
// circle about (1, 1) (line types 2, 5 and 7, as the Apollonian Tile builds
// them), with circles for limits and a hit ending the run. On processors with
// AVX2 the four samples go through the passes in the lanes of 256-bit
// registers, each lane doing the operations of GenericDiskLimit in its order,
// so that every bit stays; a group stops when all four have hit a limit.
#pragma once

#include "components/f25/f25_circles.h"
#include "engine/gfunc.h"

// out[k] = GenericDiskLimit(lab, circles, palette, x[k], y[k]) for k < 4;
// other sets, and processors without AVX2, take GenericDiskLimit sample by
// sample.
void GenericDiskLimit4(const CILabData& lab, const dvector3d* circles, const cpalette& palette,
                       const double* x, const double* y, F25journey* out);
