// The levels of Packed max (f24_packed.cpp) over a row of samples: on
// processors with AVX-512 eight samples at a time in the lanes of 512-bit
// registers, with AVX2 four in 256-bit ones, each lane doing the one-sample
// form's operations in their order, so that every bit stays.
#pragma once

#include "components/common/lanes.h"

// The member's constants: the raises of the two levels (2 A and -2 A), the
// feather (8 C) and its reciprocal, and how far level 2 follows level 1 (B).
struct F24maxLevels
{
  double raise1, raise2, feather, invFeather, follow;
  bool feathered;  // C > 0
};

// One sample: where alpha2 is below the marker, level 1 is out4 (-4 at the
// marker or NaN) plus raise1 and level 2 is raise2 + alpha2 + follow level 1;
// out4 becomes the higher level (feathered: a rounded step from level 1 to
// level 2 over a quarter feather) and the result is the weight with which
// input 2's colour is taken (0 to 1). Elsewhere out4 stays and the weight is 0.
double f24_maxLevel(const F24maxLevels& p, double& out4, double alpha2);

// f24_maxLevel for i < n: out4[i] updated, w[i] its weight.
void f24_maxLevelsRow(const F24maxLevels& p, double* out4, const double* alpha2, double* w, int n,
                      KVlanes lanes = KV_widestLanes());
