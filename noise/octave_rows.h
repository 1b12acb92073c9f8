// Rows of a lattice noise, and octaves of it added over a row of samples:
// out[i] += amp * basis((x[i] + phase) * freq, y[i] * freq) for each octave
// and each i < n, the same bits as that expression evaluated sample by
// sample. The batch forms of the noises and of the octave drivers call these
// for the bases they know; on processors with AVX2 the samples go four at a
// time through 256-bit registers, each group through all the octaves (or, for
// one sample, four octaves at a time).
#pragma once

#include "noise/kvtables.h"

namespace kvnoise {

// One octave: the sample (x, y) is read at ((x + phase) freq, y freq) and the
// noise is added at amplitude amp.
struct OctaveStep
{
  double phase, freq, amp;
};

// out[i] = frandom2D(t, x[i], y[i]) for i < n (out may be x or y).
void random2DRow(const KVtables* t, const double* x, const double* y, double* out, int n);

// out[i] += octave.amp * frandom2D of the octave's point, for every octave
// in order and every sample i < n.
void addRandom2DOctaves(const KVtables* t, const double* x, const double* y, double* out, int n,
                        const OctaveStep* octaves, int count);

// out[i] = fPerlinNoise2D(t, x[i], y[i]) for i < n (out may be x or y).
void perlin2DRow(const KVtables* t, const double* x, const double* y, double* out, int n);

// out[i] += octave.amp * fPerlinNoise2D of the octave's point, for every
// octave in order and every sample i < n.
void addPerlin2DOctaves(const KVtables* t, const double* x, const double* y, double* out, int n,
                        const OctaveStep* octaves, int count);

// out[i] = fSRidgednoise(t, x[i], y[i]) for i < n (out may be x or y).
void sRidgedRow(const KVtables* t, const double* x, const double* y, double* out, int n);

// out[i] = fUnitPerlinNoise2D(t, x[i], y[i]) for i < n (out may be x or y).
void unitPerlin2DRow(const KVtables* t, const double* x, const double* y, double* out, int n);

// out[i] = fUnitPerlinNoise3D(t, 0, y[i], z[i]) for i < n, the 3D noise on
// the plane x = 0 (out may be y or z).
void unitPerlin3DSideRow(const KVtables* t, const double* y, const double* z, double* out, int n);

// The weighted octaves of the scalar multifractal over fSRidgednoise, for
// each sample i < n: from sum = 0 and weight = 1, for every octave in order,
// v = fSRidgednoise of the octave's point, weighted = v + mix (weight v - v),
// sum += octave.amp weighted, weight = weighted weightScale; out[i] = sum
// (out may be x or y).
void sRidgedMultifractalRow(const KVtables* t, const double* x, const double* y, double* out, int n,
                            const OctaveStep* octaves, int count, double mix, double weightScale);

// sum += octave.amp * fPerlinNoise2D of the octave's point of (x, y), for
// every octave in order; returns the sum.
double sumPerlin2DOctaves(const KVtables* t, double x, double y, double sum,
                          const OctaveStep* octaves, int count);

}  // namespace kvnoise
