// What the lane forms of f25_kleinianJourneys share: the kept lattice
// circles as the lanes gather them, and the steps each lane takes one
// sample at a time (the arc tangents and logarithms, the circles beyond the
// kept ones, the ends of the journeys).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "components/f25/f25_kleinian.h"

namespace kvkleinian {

// The kept circles, the same for every row (a group looks them up once):
// cell (p, q) with p2 = 2 p - kLow and q2 = 2 q - kLow in [0, kSide) sits
// at keptCells() + 3 (p2 kSide + q2) as centre x, centre y, radius.
inline constexpr int kLow = -32, kSide = 64;
const double* keptCells();

// The lanes of a group of W samples: their points, the steps' values kept
// for the lanes that end or take a circle one at a time, and the inversions
// made so far.
template <int W>
struct Lanes
{
  alignas(64) double zr[W], zi[W];
  alignas(64) double quotient[W], modulus[W], arcTangent[W], logarithm[W];
  alignas(64) double fu[W], fv[W], tau[W], i[W], j[W];
  alignas(64) double p[W], q[W], cx[W], cy[W], radius[W];
  int inversions[W] = {};
};

// arcTangent = atan(quotient) and logarithm = log(modulus) in the lanes of
// `active` (bit k: lane k).
template <int W>
inline void transcendentals(Lanes<W>& lanes, uint32_t active)
{
  for (; active != 0; active &= active - 1) {
    const int k = std::countr_zero(active);
    lanes.arcTangent[k] = std::atan(lanes.quotient[k]);
    lanes.logarithm[k] = std::log(lanes.modulus[k]);
  }
}

// The disks of a cell in the order the journey tries them: centre (cx, cy).
inline constexpr double kDiskX[4] = {1, -1, 1, -1}, kDiskY[4] = {1, 1, -1, -1};

// The end in disk `disk` of a lane at (fu, fv) of cell (i, j), tau its
// place between the background and the second colour: the upper disks take
// the background toward the second colour with the distance from the
// origin, the lower ones the palette along the cell.
inline F25out diskEnd(const F25kleinianRow& row, int disk, double fu, double fv, double tau,
                      double i, double j)
{
  const F25kleinianPrivate& k = *row.k;
  const F25rgb colour = disk < 2 ? k.background.toward(k.second, tau)
                                 : f25_paletteColour(*row.palette, f25_frac((j - i * k.k0) * k.k1));
  const F25rgb c = colour.scaled(kF25byteScale);
  return {fu - kDiskX[disk], fv - kDiskY[disk], c.r, c.g, c.b};
}

// The end at z without a disk: black.
inline F25out blackEnd(double zr, double zi)
{
  return {zr, zi, 0, 0, 0};
}

// Writes the ends of the lanes of `hit[d]` (disk d) and of `black` (at their
// point) to out[first + lane].
template <int W>
inline void writeEnds(const F25kleinianRow& row, const Lanes<W>& lanes, const uint32_t hit[4],
                      uint32_t black, F25out* out)
{
  for (int d = 0; d < 4; ++d)
    for (uint32_t m = hit[d]; m != 0; m &= m - 1) {
      const int k = std::countr_zero(m);
      out[k] = diskEnd(row, d, lanes.fu[k], lanes.fv[k], lanes.tau[k], lanes.i[k], lanes.j[k]);
    }
  for (; black != 0; black &= black - 1) {
    const int k = std::countr_zero(black);
    out[k] = blackEnd(lanes.zr[k], lanes.zi[k]);
  }
}

// The lanes of `active` that have made the journey's inversions.
template <int W>
inline uint32_t atTheLimit(const F25kleinianRow& row, const Lanes<W>& lanes, uint32_t active)
{
  uint32_t limit = 0;
  for (int k = 0; k < W; ++k)
    if (lanes.inversions[k] >= row.n)
      limit |= 1u << k;
  return limit & active;
}

// The circles of cells (p, q) beyond the kept ones for the lanes of `far`.
template <int W>
inline void farCircles(const F25kleinianRow& row, Lanes<W>& lanes, uint32_t far)
{
  for (; far != 0; far &= far - 1) {
    const int k = std::countr_zero(far);
    const F25latticeCircle c = f25_latticeCircle(*row.k, lanes.p[k], lanes.q[k]);
    lanes.cx[k] = c.centre.re;
    lanes.cy[k] = c.centre.im;
    lanes.radius[k] = c.radius;
  }
}

// Counts an inversion in each lane of `inverted`.
template <int W>
inline void countInversions(Lanes<W>& lanes, uint32_t inverted)
{
  for (; inverted != 0; inverted &= inverted - 1)
    ++lanes.inversions[std::countr_zero(inverted)];
}

#if defined(__x86_64__) && defined(__GNUC__)
// The journeys in groups of eight lanes of 512-bit registers
// (f25_kleinian8.cpp) and of four lanes of 256-bit ones.
void journeysAvx512(const F25kleinianRow& row, const double* x, const double* y, F25out* out,
                    int count);
void journeysAvx2(const F25kleinianRow& row, const double* x, const double* y, F25out* out,
                  int count);
#endif

}  // namespace kvkleinian
