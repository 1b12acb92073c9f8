// The per-octave colour body of the lunar-rock colours, in the colour-body
// form that RGBMultifractal2Dparam_procptr (noise/multifractal.h) calls once
// per octave.
//
// Arguments in that form: `fade` is the octave's amplitude (1 inside the band,
// falling beyond it), `p` the caller's parameter (a crater shading in 0..1),
// `*w` the running value carried from octave to octave, `octave` the octave
// index and `rgb` the colour accumulator on the 0..255 scale.
//
// Octave 0 resets the accumulator to (200, 200, 200), leaves *w alone and
// returns fPerlinNoise3D(x, y, 0) + p + 1. Every later octave turns
// crater-like noise into a height h (0..512), shades it by the slope that *w
// carried from the octave before, stores h / 192 in *w, moves the colour
// toward the octave's own target by fade * h / 192 and returns h.
// Pure over its arguments; safe on any number of threads.
#pragma once

#include "noise/kvtables.h"

double rgblunarrock(const KVtables* tables, double x, double y, double fade, double p, double* w,
                    short octave, double* rgb);

// The octave's height h before its slope shading: 0..512, 0 on flat ground
// and 512 at the deepest crater wall. Exposed for tests.
double rgblunarrock_height(const KVtables* tables, double x, double y);

// The lunar-rock colours of a batch through the colour driver: for i < n,
// rgb[k][i] is rgb[k] after RGBMultifractal2Dparam_procptr(fi, rgblunarrock,
// x[i], y[i], phase, p[i], f0, fmax, amp, gain, rgb) from rgb = (0, 0, 0), bit
// for bit. On processors with AVX-512 eight samples go through the octaves
// together, each in a lane of 512-bit registers, with AVX2 four in the lanes
// of 256-bit ones, each lane doing the driver's and the body's operations in
// their order (octave 0's value, which the driver does not use, is not
// computed).
void rgblunarrockRow(const fractalsinfos* fi, const double* x, const double* y, const double* p,
                     double* const rgb[3], int n, double phase, double f0, double fmax, double amp,
                     double gain);
