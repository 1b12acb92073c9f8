// The journeys of the Kleinian Group Fractal (f25 id 23): a point is inverted
// in circles of a logarithmic spiral lattice until it lands in one of the
// four small disks of its lattice cell, runs out of circles or reaches the
// recursion count. A batch of samples goes through f25_kleinianJourneys; on
// processors with AVX2 its samples go four to a 256-bit register (eight to
// a 512-bit one with AVX-512), each lane doing the operations of the
// one-sample form in its order (the arc tangents and logarithms sample by
// sample), so that every bit stays.
#pragma once

#include "components/common/lanes.h"
#include "components/f25/f25_moebius.h"
#include "components/f25/f25_pvt.h"

// A circle of the lattice.
struct F25latticeCircle
{
  Complex centre;
  double radius;
};

// The lattice and factors every Kleinian shares (its parameters change only
// the seed circle and the view).
F25kleinianPrivate f25_kleinianLattice();

// The circle of lattice cell (p, q), made from the lattice of k.
F25latticeCircle f25_latticeCircle(const F25kleinianPrivate& k, double p, double q);

// The same circle, read from the circles made once for the cells a journey
// meets most (p and q half-integers near 0) where they hold it: the same
// bits as f25_latticeCircle.
F25latticeCircle f25_keptLatticeCircle(const F25kleinianPrivate& k, double p, double q);

// The seed circle of cell (m / 2 - 1/4, 3/4), m a whole number (24 B
// truncated), read likewise from those made once for m near 0.
F25latticeCircle f25_keptSeedCircle(const F25kleinianPrivate& k, double m);

// What every sample of a batch shares: the lattice, the palette, the seed
// circle of B, the scale radius / (A + 1) into it, and the recursion count.
struct F25kleinianRow
{
  const F25kleinianPrivate* k;
  const cpalette* palette;
  F25latticeCircle seed;
  double seed2;
  double shrink;
  int n;
};

F25kleinianRow f25_kleinianRow(const F25kleinianPrivate& k, const cpalette& palette, double a,
                               double b, int n);

// The journey of one sample (x, y): output point and colour 0..8.
F25out f25_kleinianJourney(const F25kleinianRow& row, double x, double y);

// out[i] = f25_kleinianJourney(row, x[i], y[i]) for i < count, in the widest
// lane form up to `lanes`; a sample whose x holds the no-value marker (or
// more) is skipped, its out[i] left as it was.
void f25_kleinianJourneys(const F25kleinianRow& row, const double* x, const double* y, F25out* out,
                          int count, KVlanes lanes = KV_widestLanes());
