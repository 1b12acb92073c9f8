#include "components/f25/f25_kleinian.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/f25/f25_kleinian_pvt.h"

namespace {

constexpr double kPi = std::numbers::pi;

using kvkleinian::kLow;
using kvkleinian::kSide;

// The circles of the lattice cells a journey meets most, made once: a cell
// (p, q) of half-integers with 2p and 2q in [kLow, kLow + kSide) is read
// here, any other made by f25_latticeCircle (the same bits either way). The
// seed circles (p = m / 2 - 1/4 for a whole m within kSeedReach of 0, q =
// 3/4) are kept beside them.
class LatticeCircles
{
public:
  static constexpr int kSeedReach = 96;

  explicit LatticeCircles(const F25kleinianPrivate& k)
  {
    for (int p2 = 0; p2 < kSide; ++p2)
      for (int q2 = 0; q2 < kSide; ++q2)
        cells_[p2][q2] = f25_latticeCircle(k, (p2 + kLow) * 0.5, (q2 + kLow) * 0.5);
    for (int m = -kSeedReach; m <= kSeedReach; ++m)
      seeds_[m + kSeedReach] = f25_latticeCircle(k, m * 0.5 - 0.25, 0.75);
  }

  // The circle of cell (p, q), p and q half-integers.
  F25latticeCircle at(const F25kleinianPrivate& k, double p, double q) const
  {
    const double p2 = 2 * p - kLow, q2 = 2 * q - kLow;
    if (p2 >= 0 && p2 < kSide && q2 >= 0 && q2 < kSide)
      return cells_[int(p2)][int(q2)];
    return f25_latticeCircle(k, p, q);
  }

  // The seed circle of cell (m / 2 - 1/4, 3/4), m a whole number.
  F25latticeCircle seed(const F25kleinianPrivate& k, double m) const
  {
    if (m >= -kSeedReach && m <= kSeedReach)
      return seeds_[int(m) + kSeedReach];
    return f25_latticeCircle(k, m * 0.5 - 0.25, 0.75);
  }

  const double* cells() const { return &cells_[0][0].centre.re; }

private:
  F25latticeCircle cells_[kSide][kSide];
  F25latticeCircle seeds_[2 * kSeedReach + 1];
};

static_assert(sizeof(F25latticeCircle) == 3 * sizeof(double), "kept cells are gathered as triples");

const LatticeCircles& latticeCircles()
{
  static const LatticeCircles circles(f25_kleinianLattice());
  return circles;
}

}  // namespace

// One function makes the lattice for every use, so that the kept circles
// are those of the members' lattice.
[[gnu::noinline]] F25kleinianPrivate f25_kleinianLattice()
{
  F25kleinianPrivate k{};
  const double phi = std::asin(0.08304547985373997);
  const double c = std::cos(phi), s = std::sin(phi);
  const double oneMinusCos = 1 - std::cos(kPi / 6), sin30 = std::sin(kPi / 6);
  const double rho = 0.25 * std::sqrt(oneMinusCos * oneMinusCos + sin30 * sin30);
  k.a1 = 1.9164792999233633 * c;
  k.a2 = 1.9164792999233633 * s;
  k.b1 = 0.5217901388446973 * c;
  k.b2 = -0.5217901388446973 * s;
  k.radius = 1.00341 * rho;
  k.k0 = 0.08333333333333333;
  k.k1 = 0.125;
  return k;
}

F25latticeCircle f25_latticeCircle(const F25kleinianPrivate& k, double p, double q)
{
  const double e = std::exp(k.b2 * p + k.b1 * q + 0.00846);
  const double psi = k.b1 * p - k.b2 * q - kPi / 2;
  return {{e * std::cos(psi), e * std::sin(psi)}, k.radius * e};
}

F25latticeCircle f25_keptLatticeCircle(const F25kleinianPrivate& k, double p, double q)
{
  return latticeCircles().at(k, p, q);
}

F25latticeCircle f25_keptSeedCircle(const F25kleinianPrivate& k, double m)
{
  return latticeCircles().seed(k, m);
}

const double* kvkleinian::keptCells()
{
  return latticeCircles().cells();
}

F25kleinianRow f25_kleinianRow(const F25kleinianPrivate& k, const cpalette& palette, double a,
                               double b, int n)
{
  const F25latticeCircle seed = latticeCircles().seed(k, std::trunc(24 * b));
  return {&k, &palette, seed, seed.radius * seed.radius, seed.radius / (a + 1), n};
}

F25out f25_kleinianJourney(const F25kleinianRow& row, double x, double y)
{
  const F25kleinianPrivate& k = *row.k;
  const LatticeCircles& circles = latticeCircles();
  // Scaled into the seed circle, then inverted into its outside.
  const Complex w = f25_scale(Complex{x, y}, row.shrink);
  Complex z = row.seed.centre + f25_scale(w, row.seed2 / f25_norm2(w));
  for (int inversions = 0;;) {
    const double arg = std::atan(z.im / z.re) + (z.re < 0 ? kPi : 0);
    const double phi = arg + kPi / 2;
    const double l = std::log(std::sqrt(f25_norm2(z)));
    const double u = k.a1 * phi - k.a2 * l, v = k.a1 * l + k.a2 * phi;
    const double i = f25_floor(u), j = f25_floor(v);
    const double fu = 4 * (u - i) - 2, fv = 4 * (v - j) - 2;
    const double tau = std::clamp(l / 4 + 0.5, 0.0, 1.0);
    for (int d = 0; d < 4; ++d) {
      const double dx = fu - kvkleinian::kDiskX[d], dy = fv - kvkleinian::kDiskY[d];
      if (dx * dx + dy * dy < 1)
        return kvkleinian::diskEnd(row, d, fu, fv, tau, i, j);
    }
    if (inversions >= row.n)
      return kvkleinian::blackEnd(z.re, z.im);
    const double i2 = f25_floor(u + 0.5), j2 = f25_floor(v + 0.5);
    const double candidates[4][2] = {{i + 0.5, j2}, {i2, j2}, {i + 0.5, j + 0.5}, {i2, j + 0.5}};
    bool inverted = false;
    for (const auto& pq : candidates) {
      const F25latticeCircle c = circles.at(k, pq[0], pq[1]);
      const Complex dz = z - c.centre;
      const double d2 = f25_norm2(dz);
      const double r2 = c.radius * c.radius;
      if (d2 < r2) {
        z = c.centre + f25_scale(dz, r2 / d2);
        ++inversions;
        inverted = true;
        break;
      }
    }
    if (!inverted)
      return kvkleinian::blackEnd(z.re, z.im);
  }
}

void f25_kleinianJourneys(const F25kleinianRow& row, const double* x, const double* y, F25out* out,
                          int count, KVlanes lanes)
{
#if defined(__x86_64__) && defined(__GNUC__)
  switch (KV_lanesUpTo(lanes)) {
    case KVlanes::eight:
      return kvkleinian::journeysAvx512(row, x, y, out, count);
    case KVlanes::four:
      return kvkleinian::journeysAvx2(row, x, y, out, count);
    case KVlanes::one:
      break;
  }
#endif
  for (int i = 0; i < count; ++i)
    if (!(x[i] >= gINFINITY))
      out[i] = f25_kleinianJourney(row, x[i], y[i]);
}
