// Coordinates for the tests that compare a member's four-lane form with its
// sample-by-sample form: zeros of both signs, whole and half values, one
// with no lattice cell (1e250, 3e9), NaN, then `count` in all spread
// uniformly over -spread..spread from a fixed seed.
#pragma once

#include <limits>
#include <random>
#include <vector>

inline std::vector<double> laneTestCoordinates(int seed, double spread, size_t count = 403)
{
  std::vector<double> v = {0.0, -0.0, 1.0,   -1.0, 0.5,
                           2.0, -2.0, 1e250, 3e9,  std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> pick(-spread, spread);
  while (v.size() < count)
    v.push_back(pick(random));
  return v;
}
