/*
 * Iterates complex Moebius maps on each sample and colours it by the passes it took or by how it
 * met the unit circle. Prepare functions build the map, or the Kleinian's lattice, in the gfunc's
 * private area, and the compute functions read it from there, so prepare has to run first. Moebius
 * Disk and Moebius Balls search a sample's orbit for a base disk; a sample that does not reach it
 * goes to a fixed place in black.
 */
#include "components/f25/f25_moebius.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "components/common/octaves.h"
#include "components/f25/f25_kleinian.h"
#include "foundation/checked.h"

namespace {

constexpr double kPi = std::numbers::pi;

F25moebiusPrivate& moebiusOf(gfunc* g)
{
  return privateArea<F25moebiusPrivate>(g);
}

double modulus(Complex z)
{
  return std::sqrt(f25_norm2(z));
}

Complex polar(double r, double angle)
{
  return {r * std::cos(angle), r * std::sin(angle)};
}

// A sample of Moebius Disk or Moebius Balls that reached no base disk.
F25out missed(double x, double y)
{
  return {x, y, 0, 0, 0};
}

}  // namespace

// ---- Moebius Inversions -----------------------------------------------------

void f25_DinvMoebius_prepare(gfunc* g)
{
  const Complex e{std::cos(kPi / 8), -std::sin(kPi / 8)};
  const Complex w{g->A, g->B};
  const Complex z0 = f25_scale(e, 2);
  // Since |e| = 1, q e - z0 w comes to 1 whatever A and B are, so the map's determinant is 1 and
  // it cannot degenerate.
  const Complex q = (Complex{1, 0} + z0 * w) * f25_conj(e);
  moebiusOf(g).map = {q, z0, w, e};
}

void f25_DinvMoebius(gfunc* g)
{
  const F25moebius& m = moebiusOf(g).map;
  const int n = std::min(kvnum::sat_i32(g->C), kF25moebiusMaxRecursion);
  f25_eachSampleUntested(g, [&](double x, double y) {
    if (n < 0)
      return F25out{x, y, 0, 0, 0};
    Complex z{x, y};
    double shade = 0, depth = 0, weighted = 0;
    // The weight falls from 1 on the first of n + 1 passes to 0 on the last: n = 4 gives 1, 0.75,
    // 0.5, 0.25 and 0. For n = 0 the single pass has weight 1 instead of dividing by zero.
    for (int k = 0; k <= n; ++k) {
      z = m.forward(z);
      const double d = f25_norm2(z);
      const double weight = 1 - (n == 0 ? 0.0 : double(k) / n);
      // Inside the unit circle the point is inverted in it: d = 0.5 doubles z, taking |z| from
      // 0.707 to 1.414. The two shade formulas meet at 1 on the circle; d = 0.5 and d = 1.5 both
      // give 0.25 before weighting.
      if (d < 1) {
        z = f25_scale(z, 1 / d);
        shade = std::max(shade, d * d * weight);
        depth += 1 - d;
        weighted += 0.045 * k * (1 - d);
      } else if (2 - d > 0) {
        shade = std::max(shade, (2 - d) * (2 - d) * weight);
      }
    }
    return F25out{z.re, z.im, weighted, 4 * shade, depth};
  });
}

// ---- Moebius Disk -----------------------------------------------------------

void f25_moebiusDisk_prepare(gfunc* g)
{
  const double b = g->B, c = g->C;
  // c steps of v make a whole turn and b c steps shrink the modulus to 1/8; b c = 3 gives rho =
  // 0.5.
  const double rho = std::pow(0.125, 1 / (b * c));
  const Complex v = polar(rho, 2 * kPi / c);
  const Complex one{1, 0};
  const Complex sum = one + v, diff = v - one;
  const double norm = modulus(sum * sum - diff * diff);
  const Complex a = f25_scale(sum, -1 / norm);
  const Complex bb = f25_scale(diff, 1 / norm);
  F25moebiusPrivate& pv = moebiusOf(g);
  // This map fixes 1 and -1 and multiplies (z - 1) / (z + 1) by v.
  pv.map = {a, bb, bb, a};
  const Complex ratio = bb / a;
  const double size = modulus(ratio);
  // k0 is the base disk's radius. As k0 k1 = 2 A, a sample that reaches the disk ends within 2 A
  // of the origin.
  pv.k0 = 0.5 * g->A * size;
  pv.k1 = 4 / size;
  pv.u = {ratio.im / size, -ratio.re / size};
}

void f25_moebiusDisk(gfunc* g)
{
  const F25moebiusPrivate& pv = moebiusOf(g);
  const int n = KV_octavePasses(g);
  const double base = pv.k0 * pv.k0;
  const cpalette& palette = f25_palette(g);
  f25_eachSampleUntested(g, [&](double x, double y) {
    const Complex z{x, y};
    // Dividing by the squared modulus turns the plane inside out: |z0| = 2 k0 / |z|, so samples
    // with |z| above 2 start in the base disk with k = 0.
    const Complex z0 = f25_scale(z, 2 * pv.k0 / f25_norm2(z)) * pv.u;
    Complex result = z0;
    int k = 0;
    if (f25_norm2(z0) > base) {
      Complex forward = z0, backward = z0;
      // The disk may lie either way along the orbit, so both directions advance together; if both
      // arrive in one pass, the forward image is taken.
      for (k = 1;; ++k) {
        forward = pv.map.forward(forward);
        backward = pv.map.inverse(backward);
        if (k > n)
          return missed(-kPi, kPi);
        if (f25_norm2(forward) <= base) {
          result = forward;
          break;
        }
        if (f25_norm2(backward) <= base) {
          result = backward;
          break;
        }
      }
    }
    const F25rgb c = f25_tableColour(palette, double(k) / n).scaled(kF25byteScale);
    return F25out{pv.k1 * result.re, pv.k1 * result.im, c.r, c.g, c.b};
  });
}

// ---- Moebius Balls ----------------------------------------------------------

void FixSymMoebiusGeom(const Complex& a, const Complex& b, const Complex& c, const Complex& d,
                       dvector3d& out)
{
  const F25moebius m{a, b, c, d};
  const double r = modulus(b / d) / 2;
  Complex points[4] = {{r, 0}, polar(r, kPi / 3), polar(r, 2 * kPi / 3), {0, 0}};
  // best ends as the largest real part among 18 successive images of 0, or 0 if none is positive.
  double best = 0;
  for (int pass = 0; pass < 18; ++pass) {
    for (Complex& p : points)
      p = m.forward(p);
    best = std::max(best, points[3].re);
  }
  out = {best / 2, 0, r * r};
}

void f25_moebiusBalls_prepare(gfunc* g)
{
  // The map's fixed points are m and -m, from 16 at A = 0 to 2 at A = 1, and each pass multiplies
  // (z - m) / (z + m) by lambda.
  const double m = 16 - 14 * g->A;
  const Complex lambda = polar(g->C, g->B);
  const Complex one{1, 0};
  const double norm = modulus(f25_scale(lambda, 4 * m * m));
  const Complex ad = f25_scale(one + lambda, -m / norm);
  const Complex b = f25_scale(lambda - one, m * m / norm);
  const Complex c = f25_scale(lambda - one, 1 / norm);
  F25moebiusPrivate& pv = moebiusOf(g);
  pv.map = {ad, b, c, ad};
  dvector3d scale;
  FixSymMoebiusGeom(ad, b, c, ad, scale);
  pv.k0 = scale.x;
  pv.k1 = scale.y;
}

void f25_moebiusBalls(gfunc* g)
{
  const F25moebiusPrivate& pv = moebiusOf(g);
  const int n = KV_octavePasses(g);
  const cpalette& palette = f25_palette(g);
  const auto inBall = [](Complex z) { return f25_norm2(z) <= 1; };
  f25_eachSampleUntested(g, [&](double x, double y) {
    // FixSymMoebiusGeom gives k1 as 0, so this product is a plain scaling by k0.
    const Complex z0 = Complex{pv.k0, pv.k1} * Complex{x, y};
    Complex result = z0;
    int k = 0;
    bool found = inBall(z0);
    for (Complex z = z0; !found;) {
      z = pv.map.forward(z);
      if (++k > n)
        break;
      if (inBall(z)) {
        result = z;
        found = true;
      }
    }
    if (!found) {
      // Once the forward search has failed, the inverse one starts afresh from z0. It tries n + 1
      // images and counts from 0, so the first has k = 0.
      Complex w = z0;
      for (int j = 0;; ++j) {
        if (j == n + 1)
          return missed(-8, -8);
        w = pv.map.inverse(w);
        if (inBall(w)) {
          result = w;
          k = j;
          break;
        }
      }
    }
    // Full brightness at the centre fades to black at the rim; a modulus of 0.5 gives 0.75.
    const double shade = 1 - f25_norm2(result);
    const F25rgb c = f25_tableColour(palette, double(k) / n).scaled(shade * kF25byteScale);
    return F25out{result.re, result.im, c.r, c.g, c.b};
  });
}

void f25_Kleinian_prepare(gfunc* g)
{
  F25kleinianPrivate& k = privateArea<F25kleinianPrivate>(g);
  // This replaces the whole structure, so background and second have to be set after it.
  k = f25_kleinianLattice();
  k.background = f25_background(g);
  k.second = f25_second(g);
  f25_keptLatticeCircle(k, 0, 0);  // the kept circles made here rather than in a render
}

void f25_Kleinian(gfunc* g)
{
  const F25kleinianPrivate& k = privateArea<F25kleinianPrivate>(g);
  const int n = std::min(kvnum::sat_i32(g->C), kF25kleinianMaxRecursion);
  const F25kleinianRow row = f25_kleinianRow(k, f25_palette(g), g->A, g->B, n);
  const F25batch b = f25_batch(g);
  std::array<F25out, kBatchCapacity> out;
  // The whole batch is computed, infinite samples included; the loop below stores a marker in
  // place of their results. b.n must not exceed kBatchCapacity.
  f25_kleinianJourneys(row, b.x.data(), b.y.data(), out.data(), b.n);
  for (int i = 0; i < b.n; ++i) {
    if (b.x[i] >= gINFINITY)
      f25_storeMarker(g, i);
    else
      f25_store(g, i, out[i]);
  }
}

// ---- Handlers ---------------------------------------------------------------

int16_t f25_DinvMoebius_handler(gfunc* g, int16_t msg, double* a, double* b, double* c)
{
  return KV_memberHandler(kF25_DinvMoebius, g, msg, a, b, c);
}

int16_t f25_moebiusDisk_handler(gfunc* g, int16_t msg, double* a, double* b, double* c)
{
  return KV_memberHandler(kF25_moebiusDisk, g, msg, a, b, c);
}

int16_t f25_moebiusBalls_handler(gfunc* g, int16_t msg, double* a, double* b, double* c)
{
  return KV_memberHandler(kF25_moebiusBalls, g, msg, a, b, c);
}

int16_t f25_Kleinian_handler(gfunc* g, int16_t msg, double* a, double* b, double* c)
{
  return KV_memberHandler(kF25_Kleinian, g, msg, a, b, c);
}
