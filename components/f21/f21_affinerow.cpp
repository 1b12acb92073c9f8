/*
 * Evaluates a*x + b*y + c along a row of x at one y, giving the marker where either coordinate is
 * masked. The part that depends on y is computed once; then the AVX2 routine or the scalar loop
 * does the samples, with the same order of operations.
 */
#include "components/f21/f21_affinerow.h"

#include "foundation/types.h"
#include "noise/avx2_lattice.h"

namespace {

// One sample of the row.
inline double affineAtY(double a, double by, double c, double x)
{
  return x >= gINFINITY ? gINFINITY : a * x + by + c;
}

#if KV_AVX2_LATTICE

__attribute__((target("avx2"))) void affineRowAvx2(double a, double by, double c, const double* x,
                                                   double* out, int n)
{
  const __m256d va = _mm256_set1_pd(a), vby = _mm256_set1_pd(by), vc = _mm256_set1_pd(c);
  const __m256d marker = _mm256_set1_pd(gINFINITY);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d vx = _mm256_loadu_pd(x + i);
    const __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(va, vx), vby), vc);
    // The ordered comparison is false for NaN, like the scalar >=, so a NaN goes through the
    // formula.
    const __m256d masked = _mm256_cmp_pd(vx, marker, _CMP_GE_OQ);
    _mm256_storeu_pd(out + i, _mm256_blendv_pd(v, marker, masked));
  }
  _mm256_zeroupper();
  // With n = 10, two blocks of four leave two samples for this loop.
  for (; i < n; ++i)
    out[i] = affineAtY(a, by, c, x[i]);
}

#endif

}  // namespace

void f21_affineRowAtY(double a, double b, double c, double y, const double* x, double* out, int n,
                      KVlanes lanes)
{
  if (y >= gINFINITY) {
    for (int i = 0; i < n; ++i)
      out[i] = gINFINITY;
    return;
  }
  const double by = b * y;
#if KV_AVX2_LATTICE
  if (KV_lanesUpTo(lanes) != KVlanes::one)
    return affineRowAvx2(a, by, c, x, out, n);
#endif
  for (int i = 0; i < n; ++i)
    out[i] = affineAtY(a, by, c, x[i]);
}
