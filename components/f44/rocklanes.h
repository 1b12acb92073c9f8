// The swap-and-turn driver over the fractured-rocks D body for a batch of
// samples, as the Strata Rocks B theme runs it once per sample.
#pragma once

#include "components/common/lanes.h"
#include "noise/kvtables.h"

// For i < n: value[i] = v and second[i] = fi->secondOutput after
// MFPswscalarA2_procptr(fi, fp1fracturedrocksD, x[i], y[i], z[i], w, f0,
// fmax, gain, &v) from v = 0, bit for bit; fi itself is left as it is. In
// the widest lane form up to `lanes`: with AVX2 four samples go through the
// octaves together, each in a lane of 256-bit registers doing the driver's,
// the walk's and the body's operations in their order (the walk's turn of
// each lane follows that lane's own saw sign); with AVX-512 eight, in the
// lanes of 512-bit registers.
void fracturedRocksDRow(const fractalsinfos* fi, const double* x, const double* y, const double* z,
                        double w, double f0, double fmax, double gain, double* value,
                        double* second, int n, KVlanes lanes = KV_widestLanes());
