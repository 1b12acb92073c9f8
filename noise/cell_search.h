// Constants of the cell searches (cones, twirls, bubbles, Voronoi distances,
// circles, crystals), shared by their one-sample and row forms.
#pragma once

#include <cmath>

namespace kvnoise {

// The jitters of the nine-point searches: the points of the cones and twirls,
// and those of the Voronoi distances and circles.
inline constexpr double kSpotJitter = 0.37;
inline constexpr double kVoronJitter = 0.3825;

// The crystals' hash-bit step and their cells in visiting order (offsets from
// the sample's cell); on a tie the earlier cell wins.
inline constexpr double kCristalStep = 0.0035;
inline constexpr int kCristalOrder[4][2] = {{0, 0}, {0, -1}, {-1, 0}, {-1, -1}};

// The bound r of the test q < r that stands for q < 1 / k, taken once per
// sample instead of once per point: every (finite) q passes for k = 0, none
// for a negative or NaN k.
inline double inverseReach(double k)
{
  if (k > 0.0)
    return 1.0 / k;
  return k == 0.0 ? HUGE_VAL : -HUGE_VAL;
}

}  // namespace kvnoise
