// The ripples and hexagon members' heights, one sample at a time and over a
// row. The row forms give each sample the one-sample bits; on processors with
// AVX-512 they take eight samples at a time through 512-bit registers, with
// AVX2 four through 256-bit ones, one lane each, every lane doing the
// one-sample operations in their order (each rounded once, no contraction).
#pragma once

#include "components/f21/f21_pvt.h"

// Ripples: circular ripples on two square lattices offset by half a cell,
// joined by a rounded maximum; p is the member's precomputation (P1 the
// ripples' frequency, P2 their phase, P3 the cell size, P4 its inverse).
double f21_rippleAt(const F21precomputed& p, double x, double y);
// out[i] = f21_rippleAt(p, x[i], y[i]) for i < n.
void f21_ripplesRow(const F21precomputed& p, const double* x, const double* y, double* out, int n);

// Hexagons: the height of the tile at lattice coordinates (u, w), from one
// of the three facets of the tile that the cell's column and row pick; 0
// where u or w has no cell.
double f21_hexTile(double u, double w);
// out[i] = a * f21_hexTile(x[i] / s + b - slant * w, w) with w = (y[i] / s) *
// stretch, for i < n.
void f21_hexatileRow(double a, double b, double s, double slant, double stretch, const double* x,
                     const double* y, double* out, int n);
