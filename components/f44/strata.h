// The strata of the Strata Rocks themes: layers of the document's
// permutation read along a coordinate u, and the step of Strata Rocks B that
// lays them over the fractured rocks, for one sample and for a batch.
#pragma once

#include <cstdint>

#include "noise/kvtables.h"

// The densities of the last layer read, kept from sample to sample: along a
// row neighbouring samples mostly read the same layers.
class StrataLayers
{
public:
  // LABTXT_density of cell and of the cell after it.
  void densities(const KVtables* t, int32_t cell, double& at, double& next);

private:
  bool known_ = false;
  int32_t cell_ = 0;
  double at_ = 0, next_ = 0;
};

// The strata value at u: neighbouring layers blended by smoothstep(1.5 f);
// 0 where u has no layer.
double strataAt(const KVtables* t, StrataLayers& layers, double u);

// The strata colours of Strata Rocks A and B: a negative weight darkens
// (r, g, b) toward brown, a positive one lightens it toward sand, both by m.
void strataColour(double& r, double& g, double& b, double weight, double m);

// What the Strata Rocks B step reads besides the sample.
struct StrataRocksB
{
  const KVtables* t;
  double level;      // the altitude offset of the layers
  double frequency;  // the layers' frequency (the component's parameter C)
  double scale;      // how strongly the rocks shape the layers
};

// One sample of Strata Rocks B at the master point (x, y), given its rocks
// driver's value v and second output: the layers at the sample raise or cut
// alt and colour (r, g, b).
void strataRocksBSample(const StrataRocksB& p, StrataLayers& layers, double x, double y, double v,
                        double second, double& r, double& g, double& b, double& alt);

// strataRocksBSample over samples 0 to n - 1 of the arrays, bit for bit. On
// processors with AVX2 four samples at a time, each in a lane of 256-bit
// registers doing the sample's operations in their order (the layers read
// one lane after the other).
void strataRocksBRow(const StrataRocksB& p, const double* x, const double* y, const double* v,
                     const double* second, double* r, double* g, double* b, double* alt, int n);

// The altitudes of strataRocksBRow alone, bit for bit (the layers' raise or
// cut does not depend on the colour or on the rocks' second output), for a
// relief pass, which keeps the colour it was given.
void strataRocksBAltitudeRow(const StrataRocksB& p, const double* x, const double* y,
                             const double* v, double* alt, int n);
