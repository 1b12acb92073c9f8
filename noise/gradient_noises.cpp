// Gradient noises: blended dot products of hashed gradients (grad2D,
// planeVec3D or rndVec3D) with the offsets from the cell corners.
#include <algorithm>
#include <cmath>

#include "noise/lattice_kernels.h"
#include "noise/noise_pvt.h"
#include "noise/noises.h"
#include "noise/octave_rows.h"

using namespace kvnoise;

namespace {

// Corner readers: the dot product of the corner's table entry with the
// offset (f - corner).
auto gradDot(const KVtables* t, const Cell2& c)
{
  // Captures copies of the fractions rather than the cell, so the returned reader does not depend
  // on the lifetime of c. With fx = 0.25 the offset is 0.25 from corner 0 and -0.75 from corner 1.
  return [t, fx = c.fx, fy = c.fy](uint32_t e, int cx, int cy) {
    return t->grad2D[e][0] * (fx - cx) + t->grad2D[e][1] * (fy - cy);
  };
}

// planeVec3D (cosine, sine, offset): the offset is added to the dot product.
auto planeDot(const KVtables* t, const Cell2& c)
{
  // Directly at a corner both products vanish and v[2] remains, so this noise need not be zero at
  // lattice points as a pure gradient dot product is.
  return [t, fx = c.fx, fy = c.fy](uint32_t e, int cx, int cy) {
    const double* v = t->planeVec3D[e];
    return v[0] * (fx - cx) + v[1] * (fy - cy) + v[2];
  };
}

// In 3D the offset scales with 4 (fz - cz).
auto planeDot3(const KVtables* t, const Cell3& c)
{
  // Because the third term is also a distance, it vanishes at the corner itself, unlike the
  // constant offset in planeDot. With fz = 0.25 the far layer weighs v[2] by 4 * -0.75 = -3.
  return [t, fx = c.fx, fy = c.fy, fz = c.fz](uint32_t e, int cx, int cy, int cz) {
    const double* v = t->planeVec3D[e];
    return v[0] * (fx - cx) + v[1] * (fy - cy) + 4.0 * (fz - cz) * v[2];
  };
}

auto rndDot2(const KVtables* t, const Cell2& c)
{
  return [t, fx = c.fx, fy = c.fy](uint32_t e, int cx, int cy) {
    const double* r = t->rndVec3D[e];
    return r[0] * (fx - cx) + r[1] * (fy - cy);
  };
}

auto rndDot3(const KVtables* t, const Cell3& c)
{
  return [t, fx = c.fx, fy = c.fy, fz = c.fz](uint32_t e, int cx, int cy, int cz) {
    const double* r = t->rndVec3D[e];
    return r[0] * (fx - cx) + r[1] * (fy - cy) + r[2] * (fz - cz);
  };
}

// The plane-gradient noise with smoothstep weights, shared by the ridged
// variants.
bool planeNoiseSmooth(const KVtables* t, double x, double y, double& n)
{
  Cell2 c;
  // On false n is left unwritten, so callers must test the result before reading it.
  if (!split2(x, y, c))
    return false;
  n = blend2D(pairPlane2D(t, c), planeDot(t, c), smooth(c.fx), smooth(c.fy));
  return true;
}

// Negative input is clipped before squaring, which would otherwise turn it into a rising positive
// value. An input of 1 gives 256, 0.5 gives 64.
double ridge(double r)
{
  return r < 0.0 ? 0.0 : r * r * 256.0;
}

// The saw profile across a cell: 0.5 at the cell border, falling to -0.5 in
// the middle.
double sawProfile(double f)
{
  // The distance to the nearer border is at most 0.5, so the doubled argument stays within 0..1.
  // Since f and 1 - f give the same value, the profile meets itself at the borders between cells.
  return 0.5 - softRamp<5>(2.0 * std::min(f, 1.0 - f));
}

}  // namespace

double fPerlinNoise1D(const KVtables* t, double x)
{
  int32_t i;
  double f;
  if (!cellSplit(x, i, f))
    return 0.0;
  // Gradients centred on 512 rather than 511.5.
  double g0 = hash1D(t, i) - 512.0, g1 = hash1D(t, nextCell(i)) - 512.0;
  // Each gradient is multiplied by the signed distance from its own end of the cell. Hashes 612
  // and 412 at f = 0.25 give 100 * 0.25 = 25 and -100 * -0.75 = 75, which are then blended; the
  // result is not normalised.
  return lerp(g0 * f, g1 * (f - 1.0), smooth2(f));
}

#if KV_AVX2_LATTICE

namespace {

// The target attribute enables AVX2 for this function alone, so it may be called only after the
// processor is known to support it.
__attribute__((target("avx2"))) double perlin2DAvx2Call(const KVtables* t, double x, double y)
{
  const double v = perlin2DAvx2(t, x, y);
  // Clears the upper register halves so that SSE code running afterwards avoids the transition
  // penalty; the scalar v is unaffected.
  _mm256_zeroupper();
  return v;
}

}  // namespace

#endif

double fPerlinNoise2D(const KVtables* t, double x, double y)
{
#if KV_AVX2_LATTICE
  // The macro only says that the kernel was compiled in; this flag decides at run time whether it
  // is used.
  if (useAvx2Kernels)
    return perlin2DAvx2Call(t, x, y);
#endif
  return perlin2D(t, x, y);
}

void fPerlinNoise2D_batch(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  kvnoise::perlin2DRow(t, x, y, out, n);
}

double fPerlinNoise2D_cubed(const KVtables* t, double x, double y)
{
  Cell2 c;
  if (!split2(x, y, c))
    return 0.0;
  // The parity test also holds for negative indices: -1 & 1 is 1.
  double signX = (c.ix & 1) ? -1.0 : 1.0, signY = (c.iy & 1) ? -1.0 : 1.0;
  double fx = c.fx, fy = c.fy;
  auto q = [t, fx, fy, signX, signY](uint32_t e, int cx, int cy) {
    // Distances here are unsigned and the cell's parity supplies the sign. Around column 3, cell 2
    // at fx = 0.75 gives +0.25 and cell 3 at fx = 0.25 gives -0.25, so the term runs straight
    // through the shared corner. Odd columns thus act as if their x gradient were negated; rows do
    // the same for y.
    double xTerm = t->grad2D[e][0] * (cx ? 1.0 - fx : fx);
    double yTerm = t->grad2D[e][1] * (cy ? 1.0 - fy : fy);
    return signX * xTerm + signY * yTerm;
  };
  return blend2D(pair2D(t, c), q, smooth2(fx), smooth2(fy));
}

double fPerlinLFO(const KVtables* t, double x, double y)
{
  Cell2 c;
  if (!split2(x, y, c))
    return 0.0;
  return blend2D(pair2D(t, c), gradDot(t, c), smooth(c.fx), smooth(c.fy));
}

void fPerlinNoise2D_DBL(const KVtables* t, double x, double y, double* out1, double* out2,
                        double amp)
{
  Cell2 c;
  if (!split2OrZero(x, y, c, out1, out2))
    return;
  // Both outputs share this lookup and the weights; the second channel derives its pair from p
  // instead of calling pair2D again.
  Pair p = pair2D(t, c);
  double wx = smooth(c.fx), wy = smooth(c.fy);
  *out1 = blend2D(p, gradDot(t, c), wx, wy) * amp;
  *out2 = blend2D(offsetPair(p, 333, 1023), gradDot(t, c), wx, wy) * amp;
}

// There is no amplitude parameter, so the outputs are unscaled and the signature does not fit
// NoiseBasisProcVector2D. Only the third output may be null.
void fPerlinNoise2DVector3D(const KVtables* t, double x, double y, double* out1, double* out2,
                            double* out3OrNull)
{
  Cell2 c;
  if (!split2OrZero(x, y, c, out1, out2, out3OrNull))
    return;
  Pair p = pair2D(t, c);
  double wx = smooth(c.fx), wy = smooth(c.fy);
  *out1 = blend2D(p, gradDot(t, c), wx, wy);
  *out2 = blend2D(offsetPair(p, 320, 1023), gradDot(t, c), wx, wy);
  if (out3OrNull)
    *out3OrNull = blend2D(offsetPair(p, 640, 1023), gradDot(t, c), wx, wy);
}

double fUnitPerlinNoise2D(const KVtables* t, double x, double y)
{
  Cell2 c;
  if (!split2(x, y, c))
    return 0.0;
  return blend2D(pairPlane2D(t, c), planeDot(t, c), smooth2(c.fx), smooth2(c.fy));
}

double fRidgedPerlinNoise2D(const KVtables* t, double x, double y)
{
  double n;
  if (!planeNoiseSmooth(t, x, y, n))
    return 0.0;
  // The crest follows the zero crossings of n: n = 0 gives 256, |n| = 0.5 gives 64, and |n| of 1
  // or more gives 0.
  return ridge(1.0 - std::fabs(n));
}

double fSRidgednoise(const KVtables* t, double x, double y)
{
  double n;
  if (!planeNoiseSmooth(t, x, y, n))
    return 0.0;
  // Rounds the crease of abs() near n = 0.
  double a = std::fabs(40.0 * n);
  // The parabola joins the straight line at a = 0.5 with equal value (0.25 + 0.25) and equal slope
  // (2a = 1), so no new crease appears. At n = 0 a is 0.25, which lowers the crest from 256 to
  // about 252.8.
  if (a < 0.5)
    a = a * a + 0.25;
  return ridge(1.0 - 0.025 * a);
}

double fsparcePerlinNoise2D(const KVtables* t, double x, double y, double density)
{
  Cell2 c;
  if (!split2(x, y, c))
    return 0.0;
  double n = blend2D(pairPlane2D(t, c), planeDot(t, c), smooth2(c.fx), smooth2(c.fy));
  // Only noise above -density survives. With density -0.5, n = 0.75 gives 0.25 / 0.25 = 1, while n
  // = 0.5 gives 0.
  double v = n + density;
  double scale = (1.0 + density) * (1.0 + density);
  // A density of -1 leaves nothing to scale by: no dots at all.
  if (!(v > 0.0) || scale == 0.0)
    return 0.0;
  double s = v / scale;
  return s * s;
}

double fPerlinDunes(const KVtables* t, double x, double y, double shape)
{
  Cell2 c;
  if (!split2(x, y, c))
    return 0.0;
  // +shape on odd columns, -shape on even ones.
  double left = (c.ix & 1) ? shape : -shape;
  // Parity is taken from the column, not from the side of the cell, so neighbours agree on their
  // shared border: column 3 gets +shape both as the right of cell 2 and as the left of cell 3.
  double right = (nextCell(c.ix) & 1) ? shape : -shape;
  auto q = [t, fx = c.fx, fy = c.fy, left, right](uint32_t e, int cx, int cy) {
    const double* v = t->planeVec3D[e];
    // The alternating shape takes the place of the table offset v[2], which is not read here.
    return v[0] * (fx - cx) + v[1] * (fy - cy) + (cx ? right : left);
  };
  return blend2D(pairPlane2D(t, c), q, smooth(c.fx), smooth(c.fy)) * (2.0 - shape);
}

void fPerlinNoise2DVector2D(const KVtables* t, double x, double y, double* out1, double* out2,
                            double amp)
{
  Cell2 c;
  if (!split2OrZero(x, y, c, out1, out2))
    return;
  Pair p = pairPlane2D(t, c);
  // Pairs from pairPlane2D go with planeDot and 255, those from pair2D with the other readers and
  // 1023. Keep reader, pair and limit matched when adding a channel.
  double wx = smooth2(c.fx), wy = smooth2(c.fy);
  *out1 = blend2D(p, planeDot(t, c), wx, wy) * amp;
  *out2 = blend2D(offsetPair(p, 123, 255), planeDot(t, c), wx, wy) * amp;
}

double fUnitPerlinNoise3D(const KVtables* t, double x, double y, double z)
{
  Cell3 c;
  if (!split3(x, y, z, c))
    return 0.0;
  return blend3D(layers3D(t, c, 255), planeDot3(t, c), smooth2(c.fx), smooth2(c.fy), smooth2(c.fz));
}

double fPerlinNoise3D(const KVtables* t, double x, double y, double z)
{
  return 512.0 * fUnitPerlinNoise3D(t, x, y, z);
}

void fPerlinNoise3DVector3D(const KVtables* t, double x, double y, double z, double* out1,
                            double* out2, double* out3OrNull, double amp)
{
  Cell3 c;
  if (!split3OrZero(x, y, z, c, out1, out2, out3OrNull))
    return;
  Layers l = layers3D(t, c, 255);
  double wx = smooth2(c.fx), wy = smooth2(c.fy), wz = smooth2(c.fz);
  *out1 = blend3D(l, planeDot3(t, c), wx, wy, wz) * amp;
  *out2 = blend3D(offsetLayers(l, 84, 255), planeDot3(t, c), wx, wy, wz) * amp;
  if (out3OrNull)
    *out3OrNull = blend3D(offsetLayers(l, 167, 255), planeDot3(t, c), wx, wy, wz) * amp;
}

double fUnitPerlinCracks3D(const KVtables* t, double x, double y, double z)
{
  Cell3 c;
  if (!split3(x, y, z, c))
    return 0.0;
  // The ramp argument runs from -1.5 to 1.5 across the cell and passes 1 at f = 5/6, so the blend
  // is confined to part of the cell and is steeper than with softRamp<5>(f).
  auto w = [](double f) { return softRamp<5>(3.0 * (f - 0.5)); };
  double n = blend3D(layers3D(t, c, 1023), rndDot3(t, c), w(c.fx), w(c.fy), w(c.fz));
  // The saw follows y here, whereas the two saw noises below use x.
  return sawProfile(c.fy) + n;
}

double fUnitPerlinSaw2D(const KVtables* t, double x, double y)
{
  Cell2 c;
  if (!split2(x, y, c))
    return 0.0;
  double n = blend2D(pair2D(t, c), rndDot2(t, c), softRamp<5>(c.fx), softRamp<5>(c.fy));
  return sawProfile(c.fx) + n;
}

double fUnitPerlinSaw3D(const KVtables* t, double x, double y, double z)
{
  Cell3 c;
  if (!split3(x, y, z, c))
    return 0.0;
  double n = blend3D(layers3D(t, c, 1023), rndDot3(t, c), softRamp<5>(c.fx), softRamp<5>(c.fy),
                     softRamp<5>(c.fz));
  return sawProfile(c.fx) + n;
}

double frandom2D_Unitlinear2(const KVtables* t, double x, double y)
{
  Cell2 c;
  if (!split2(x, y, c))
    return 0.0;
  // A steeper variant of the ramp in fUnitPerlinCracks3D: the argument spans -1.75 to 1.75 and
  // passes 1 near f = 0.786. No saw profile is added.
  auto w = [](double f) { return softRamp<5>(3.5 * (f - 0.5)); };
  return blend2D(pair2D(t, c), rndDot2(t, c), w(c.fx), w(c.fy));
}
