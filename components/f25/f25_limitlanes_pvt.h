// What the lane forms of GenericDiskLimitRow share: the sets they run, the
// journey of a finished sample, the limits' shared centres, and the queue
// that hands the row's samples to the lanes as they free up.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "components/f25/f25_circles.h"
#include "components/f25/f25_pvt.h"

namespace kvlimitlanes {

// The positions of the two folds of a fold set.
struct FoldSet
{
  double px, py;
};

inline int limitCountOf(const CILabData& lab)
{
  return std::clamp<int>(lab.limitCount, 0, kF25maxLimits);
}

// Whether the set is a fold set with circle limits and a hit ending the run.
bool foldSetOf(const CILabData& lab, const dvector3d* circles, FoldSet& set);

// The journeys of a row's samples. The colour of a hit is the palette's at
// the limit's place among the limits (at the pass's place among the passes
// for variant 3): a row takes each limit's colour once, at its first hit.
class Journeys
{
public:
  Journeys(const CILabData& lab, const cpalette& palette) : lab_(lab), palette_(palette) {}

  // The journey of a sample that ended at (x, y), having hit limit `limit`
  // at pass `pass` (limit -1: no hit).
  F25journey of(double x, double y, int limit, int pass);

private:
  const CILabData& lab_;
  const cpalette& palette_;
  F25rgb limitColour_[kF25maxLimits];
  uint32_t coloured_ = 0;  // bit k: limitColour_[k] is taken
};

// The wrap's period: 2, 4 or 8, else 0 (no wrap).
inline double periodOf(const CILabData& lab)
{
  return lab.period == 8 || lab.period == 4 || lab.period == 2 ? lab.period : 0;
}

// The limits' centres with each coordinate value kept once: limit k lies
// about (xs[xOf[k]], ys[yOf[k]]), so that limits sharing a centre coordinate
// share its square.
struct LimitCentres
{
  int count, xCount, yCount;
  double xs[kF25maxLimits], ys[kF25maxLimits];
  int xOf[kF25maxLimits], yOf[kF25maxLimits];
};

LimitCentres limitCentresOf(const CILabData& lab);

// The lanes of one row as W doubles each: their point, pass, limit hit and
// sample (-1: none left to take). Each lane takes the row's next sample as
// soon as its own has hit a limit or run all its passes, so that no lane
// idles while another runs on (the samples of a row run from 1 to all the
// passes).
template <int W>
struct LaneQueue
{
  alignas(64) double X[W], Y[W], pass[W], limit[W];
  alignas(64) int64_t sample[W];
  const double* x;
  const double* y;
  int n;
  int next = 0;

  LaneQueue(const double* xs, const double* ys, int count) : x(xs), y(ys), n(count)
  {
    for (int k = 0; k < W; ++k)
      take(k);
  }

  // Lane k takes the row's next sample (-1: none left), from its first pass.
  void take(int k)
  {
    sample[k] = next < n ? next++ : -1;
    X[k] = sample[k] >= 0 ? x[sample[k]] : 0.0;
    Y[k] = sample[k] >= 0 ? y[sample[k]] : 0.0;
    pass[k] = 0.0;
  }

  // Writes the journey of each lane of `ended` (bit k: lane k) and gives the
  // lane the next sample.
  void finish(uint32_t ended, Journeys& journeys, F25journey* out)
  {
    for (; ended != 0; ended &= ended - 1) {
      const int k = std::countr_zero(ended);
      out[sample[k]] = journeys.of(X[k], Y[k], int(limit[k]), int(pass[k]));
      take(k);
    }
  }
};

#if defined(__x86_64__) && defined(__GNUC__)
// The rows in eight lanes of 512-bit registers (f25_limitlanes8.cpp).
void limitRowAvx512(const CILabData& lab, FoldSet set, const cpalette& palette, const double* x,
                    const double* y, F25journey* out, int n);
#endif

}  // namespace kvlimitlanes
