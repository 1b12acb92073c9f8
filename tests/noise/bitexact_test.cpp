// Bit-for-bit outputs of the hot noise paths at a fixed set of coordinates:
// cell borders, negative zero, tiny and huge values, the 1e250 no-value
// marker, NaN and coordinates past the 32-bit cell range. The expected values
// in bitexact_table.inc are hex doubles recorded from the code before any
// speed work; a faster noise must reproduce every one of them exactly.
//
// KV_PRINT_BITEXACT=1 makes the test print the table from the current code
// instead (the way the table was made), in the .inc file's own format.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "noise/bodies.h"
#include "noise/cellular.h"
#include "noise/drivers.h"
#include "noise/multifractal.h"
#include "noise/noises.h"
#include "noise/octave_rows.h"
#include "noise/rgblunarrock.h"
#include "noise/spots.h"
#include "noise_test_support.h"

namespace bitexact_test {

namespace {

struct Point
{
  double x, y, z;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();
constexpr double kBelowOne = 0.99999999999999989;  // 1 - 2^-53

// The coordinates every case is evaluated at.
const std::vector<Point>& points()
{
  static const std::vector<Point> p = {
      {0.0, 0.0, 0.0},
      {-0.0, -0.0, -0.0},
      {1.0, 1.0, 1.0},
      {-1.0, 2.0, -3.0},
      {0.5, 0.25, 0.75},
      {kBelowOne, -kBelowOne, 1e-300},
      {-1e-300, kDenormal, -kDenormal},
      {3.75, -17.125, 9.5},
      {123.456, -78.9, 0.001},
      {-1023.9999, 1024.0001, 255.5},
      {2147483647.5, 3.0, 1.5},
      {-2147483648.0, 0.5, 0.5},
      {2147483648.0, 1.0, 1.0},
      {1e9 + 0.3, -1e9 - 0.7, 4e8 + 0.1},
      {1e250, 1e250, 1e250},
      {kNaN, 0.5, std::numeric_limits<double>::infinity()},
  };
  return p;
}

using Outputs = std::vector<double>;
using CaseFn = std::function<Outputs(const KVtables*, const Point&)>;

struct Case
{
  const char* name;
  CaseFn run;
};

// Adapters from each shape of noise to a list of outputs.
CaseFn scalar1(double (*f)(const KVtables*, double))
{
  return [f](const KVtables* t, const Point& p) { return Outputs{f(t, p.x)}; };
}
CaseFn scalar2(double (*f)(const KVtables*, double, double))
{
  return [f](const KVtables* t, const Point& p) { return Outputs{f(t, p.x, p.y)}; };
}
CaseFn scalar3(double (*f)(const KVtables*, double, double, double))
{
  return [f](const KVtables* t, const Point& p) { return Outputs{f(t, p.x, p.y, p.z)}; };
}
CaseFn vector2(void (*f)(const KVtables*, double, double, double*, double*, double))
{
  return [f](const KVtables* t, const Point& p) {
    Outputs o(2);
    f(t, p.x, p.y, &o[0], &o[1], 1.75);
    return o;
  };
}
CaseFn vector2to3(void (*f)(const KVtables*, double, double, double*, double*, double*, double))
{
  return [f](const KVtables* t, const Point& p) {
    Outputs o(3);
    f(t, p.x, p.y, &o[0], &o[1], &o[2], 1.75);
    return o;
  };
}
CaseFn vector3(void (*f)(const KVtables*, double, double, double, double*, double*, double*,
                         double))
{
  return [f](const KVtables* t, const Point& p) {
    Outputs o(3);
    f(t, p.x, p.y, p.z, &o[0], &o[1], &o[2], 1.75);
    return o;
  };
}

// A driver record with the defaults of a document, 16 octaves.
fractalsinfos driverRecord(const KVtables* t)
{
  fractalsinfos fi;
  Kovrelin_DefaultFractGlobals(&fi);
  fi.octaves = 16;
  fi.tables = const_cast<KVtables*>(t);
  return fi;
}

const double kNodeParams[6] = {20.0, 30.0, 40.0, 120.0, 110.0, 100.0};

std::vector<Case> lattice()
{
  return {
      {"frandom1D_linear", scalar1(frandom1D_linear)},
      {"frandom1D", scalar1(frandom1D)},
      {"frandom1D_balanced", scalar1(frandom1D_balanced)},
      {"frandom2D", scalar2(frandom2D)},
      {"frandom3D", scalar3(frandom3D)},
      {"ftrirandom2D", scalar2(ftrirandom2D)},
      {"ftrirandom3D", scalar3(ftrirandom3D)},
      {"frandom2DUnit", scalar2(frandom2DUnit)},
      {"frandom2DUnitgrain", scalar2(frandom2DUnitgrain)},
      {"frandom2D_Unitlinear", scalar2(frandom2D_Unitlinear)},
      {"frandom2DVector2D", vector2(frandom2DVector2D)},
      {"frandom2DVector3D", vector2to3(frandom2DVector3D)},
      {"flinrandomVector3D", vector2to3(flinrandomVector3D)},
      {"frandom3DVector3D", vector3(frandom3DVector3D)},
      {"flinrandomVector", vector2(flinrandomVector)},
      {"fPerlinNoise1D", scalar1(fPerlinNoise1D)},
      {"fPerlinNoise2D", scalar2(fPerlinNoise2D)},
      {"fPerlinNoise2D_cubed", scalar2(fPerlinNoise2D_cubed)},
      {"fPerlinLFO", scalar2(fPerlinLFO)},
      {"fPerlinNoise2D_DBL", vector2(fPerlinNoise2D_DBL)},
      {"fPerlinNoise2DVector3D",
       [](const KVtables* t, const Point& p) {
         Outputs o(3);
         fPerlinNoise2DVector3D(t, p.x, p.y, &o[0], &o[1], &o[2]);
         return o;
       }},
      {"fUnitPerlinNoise2D", scalar2(fUnitPerlinNoise2D)},
      {"fRidgedPerlinNoise2D", scalar2(fRidgedPerlinNoise2D)},
      {"fSRidgednoise", scalar2(fSRidgednoise)},
      {"fsparcePerlinNoise2D",
       [](const KVtables* t, const Point& p) {
         return Outputs{fsparcePerlinNoise2D(t, p.x, p.y, 0.1)};
       }},
      {"fPerlinDunes",
       [](const KVtables* t, const Point& p) { return Outputs{fPerlinDunes(t, p.x, p.y, 0.6)}; }},
      {"fPerlinNoise2DVector2D", vector2(fPerlinNoise2DVector2D)},
      {"fUnitPerlinNoise3D", scalar3(fUnitPerlinNoise3D)},
      {"fPerlinNoise3D", scalar3(fPerlinNoise3D)},
      {"fPerlinNoise3DVector3D", vector3(fPerlinNoise3DVector3D)},
      {"fUnitPerlinCracks3D", scalar3(fUnitPerlinCracks3D)},
      {"fUnitPerlinSaw2D", scalar2(fUnitPerlinSaw2D)},
      {"fUnitPerlinSaw3D", scalar3(fUnitPerlinSaw3D)},
      {"frandom2D_Unitlinear2", scalar2(frandom2D_Unitlinear2)},
  };
}

std::vector<Case> cellular()
{
  return {
      {"Jitter_Voron", scalar2(Jitter_Voron)},
      {"Jitter_Circle", scalar2(Jitter_Circle)},
      {"Jitter_SmoothVoronXYA",
       [](const KVtables* t, const Point& p) {
         Outputs o(4);
         o[3] = Jitter_SmoothVoronXYA(t, p.x, p.y, o.data());
         return o;
       }},
      {"Jitter_Cristal",
       [](const KVtables* t, const Point& p) {
         return Outputs{Jitter_Cristal(t, p.x, p.y, 1.5, 0.3)};
       }},
      {"CristalMap",
       [](const KVtables* t, const Point& p) {
         Outputs o(3);
         o[2] = CristalMap(t, p.x, p.y, &o[0], &o[1], 0.2);
         return o;
       }},
      {"Jitter_FacetSpace",
       [](const KVtables* t, const Point& p) {
         Outputs o(2);
         Jitter_FacetSpace(t, p.x, p.y, &o[0], &o[1], 0.7);
         return o;
       }},
      {"ColorBubble",
       [](const KVtables* t, const Point& p) {
         Outputs o(4);
         ColorBubble(t, p.x, p.y, &o[0], &o[1]);
         return o;
       }},
      {"Jitter_Cones",
       [](const KVtables* t, const Point& p) {
         Outputs o{0.0, -2.0, 0.5};
         Jitter_Cones(t, p.x, p.y, &o[0], 4.0);
         Jitter_Cones(t, p.x, p.y, &o[1], 0.0);
         Jitter_Cones(t, p.x, p.y, &o[2], 1.3);
         return o;
       }},
      {"Jitter_Twirl",
       [](const KVtables* t, const Point& p) {
         Outputs o{0.25, -0.5};
         Jitter_Twirl(t, p.x, p.y, &o[0], &o[1], 2.0);
         return o;
       }},
      {"Jitter_VecBubble",
       [](const KVtables* t, const Point& p) {
         Outputs o{0.0, 0.0};
         Jitter_VecBubble(t, p.x, p.y, &o[0], &o[1], 3.0);
         return o;
       }},
      {"Bubble3D",
       [](const KVtables* t, const Point& p) {
         Outputs o(1);
         Bubble3D(t, p.x, p.y, p.z, &o[0]);
         return o;
       }},
  };
}

std::vector<Case> drivers()
{
  return {
      {"fractal1D fPerlinNoise1D",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         return Outputs{fractal1D_procptr(&fi, fPerlinNoise1D, p.x, 1.0, 1e7, 1.0, 0.3, 0.5)};
       }},
      {"fractal2D fPerlinNoise2D 16 octaves",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         return Outputs{fractal2D_procptr(&fi, fPerlinNoise2D, p.x, p.y, 1.0, 1e7, 1.0, 0.3, 0.5)};
       }},
      {"fractal2D fPerlinNoise2D band-limited",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         return Outputs{
             fractal2D_procptr(&fi, fPerlinNoise2D, p.x, p.y, 0.7, 40.0, 1.0, 0.0, 0.55)};
       }},
      {"fractal2D frandom2D",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         return Outputs{fractal2D_procptr(&fi, frandom2D, p.x, p.y, 1.0, 300.0, 1.0, -0.2, 0.5)};
       }},
      {"fractal3D fPerlinNoise3D",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         return Outputs{
             fractal3D_procptr(&fi, fPerlinNoise3D, p.x, p.y, p.z, 1.0, 200.0, 1.0, 0.3, 0.5)};
       }},
      {"fractal2DVector fPerlinNoise2D_DBL",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         Outputs o(2);
         fractal2DVector_procptr(&fi, fPerlinNoise2D_DBL, p.x, p.y, 1.0, 500.0, 1.0, 0.3, 0.5,
                                 &o[0], &o[1]);
         return o;
       }},
      {"turbulence2DVector fPerlinNoise2DVector2D",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         Outputs o(3);
         turbulence2DVector_procptr(&fi, fPerlinNoise2DVector2D, p.x, p.y, 1.0, 500.0, 1.0, 0.3,
                                    0.5, 0.4, o.data());
         return o;
       }},
      {"Multifractal2D fSRidgednoise",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         return Outputs{
             Multifractal2D_procptr(&fi, fSRidgednoise, p.x, p.y, 1.0, 500.0, 1.0, 0.5, 0.6)};
       }},
      {"Multifractal2DVector fPerlinNoise2D_DBL",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         Outputs o(2);
         Multifractal2DVector_procptr(&fi, fPerlinNoise2D_DBL, p.x, p.y, 1.0, 500.0, 1.0, 0.3, 0.5,
                                      0.6, 0.01, &o[0], &o[1]);
         return o;
       }},
      {"Multifractal2Dparam fpnoise_bubblerock2D",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         double v = Multifractal2Dparam_procptr(&fi, fpnoise_bubblerock2D, p.x, p.y, 0.0, 0.5, 1.0,
                                                200.0, 1.0, 0.5);
         return Outputs{v, fi.accumulator, fi.secondOutput};
       }},
      {"Multifractal2Dparam fpnoise_lunarrock2D",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         double v = Multifractal2Dparam_procptr(&fi, fpnoise_lunarrock2D, p.x, p.y, 0.0, 0.5, 1.0,
                                                200.0, 1.0, 0.5);
         return Outputs{v, fi.accumulator, fi.secondOutput};
       }},
      {"MFPV4d fp4futur",
       [](const KVtables* t, const Point& p) {
         fractalsinfos fi = driverRecord(t);
         fi.nodeParams = kNodeParams;
         dvector4d acc{};
         MFPV4d_procptr(&fi, fp4futur, p.x, p.y, 0.25, 0.0, 1.0, 1.0, 60.0, 0.5, &acc);
         return Outputs{acc.x, acc.y, acc.z, acc.w};
       }},
  };
}

std::vector<Case> allCases()
{
  std::vector<Case> all;
  for (auto group : {lattice(), cellular(), drivers()})
    all.insert(all.end(), group.begin(), group.end());
  return all;
}

struct Expected
{
  const char* name;
  std::vector<double> bits;  // every output of every point, point by point
};

const std::vector<Expected>& expectedTable()
{
  static const std::vector<Expected> table = {
#include "bitexact_table.inc"
  };
  return table;
}

Outputs outputsOf(const Case& c, const KVtables* t)
{
  Outputs all;
  for (const Point& p : points()) {
    Outputs o = c.run(t, p);
    all.insert(all.end(), o.begin(), o.end());
  }
  return all;
}

// NaN is printed as the hex double that would be read back as its bits; the
// noises are not expected to give one, but the table must still hold it.
std::string hexOf(double v)
{
  if (std::isnan(v))
    return "std::bit_cast<double>(uint64_t(" + std::to_string(std::bit_cast<uint64_t>(v)) + "u))";
  char text[64];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

void printTable(const KVtables* t)
{
  for (const Case& c : allCases()) {
    std::printf("    {\"%s\",\n     {", c.name);
    Outputs o = outputsOf(c, t);
    for (size_t i = 0; i < o.size(); i++)
      std::printf("%s%s", i ? ", " : "", hexOf(o[i]).c_str());
    std::printf("}},\n");
  }
}

TEST(NoiseBitExact, EveryCaseReproducesTheRecordedBits)
{
  auto t = seededTables(1234);
  if (std::getenv("KV_PRINT_BITEXACT")) {
    printTable(t.get());
    GTEST_SKIP() << "printed the table instead of checking it";
  }
  const std::vector<Case> cases = allCases();
  ASSERT_EQ(cases.size(), expectedTable().size());
  for (size_t k = 0; k < cases.size(); k++) {
    const Expected& e = expectedTable()[k];
    ASSERT_STREQ(cases[k].name, e.name);
    Outputs got = outputsOf(cases[k], t.get());
    ASSERT_EQ(got.size(), e.bits.size()) << e.name;
    const size_t perPoint = got.size() / points().size();
    for (size_t i = 0; i < got.size(); i++) {
      const Point& p = points()[i / perPoint];
      EXPECT_EQ(std::bit_cast<uint64_t>(got[i]), std::bit_cast<uint64_t>(e.bits[i]))
          << e.name << " output " << i % perPoint << " at (" << p.x << ", " << p.y << ", " << p.z
          << "): got " << hexOf(got[i]) << ", recorded " << hexOf(e.bits[i]);
    }
  }
}

// The test points followed by a spread of others over many magnitudes, both
// signs, integers and halves among them: the one-sample and the batch forms
// may run different kernels (the one-sample Perlin paths an AVX2 one where
// the processor has it), which must agree everywhere, not only at the table.
void spreadPoints(std::vector<double>& x, std::vector<double>& y)
{
  for (const Point& p : points()) {
    x.push_back(p.x);
    y.push_back(p.y);
  }
  std::mt19937_64 random(71);
  auto coordinate = [&random](int k) {
    const double unit = double(random() >> 11) * 0x1p-53 * 2.0 - 1.0;  // [-1, 1)
    const double v = std::ldexp(unit, int(random() % 30) - 4);         // |v| < 2^25
    return k % 5 == 0 ? std::round(v) : (k % 5 == 1 ? std::round(v * 2.0) / 2.0 : v);
  };
  for (int k = 0; k < 2000; k++) {
    x.push_back(coordinate(k));
    y.push_back(coordinate(k / 3));
  }
  // Fine rows across a few cells either side of 0, as a render's rows are:
  // most groups of four samples in one cell, some across two, and in the
  // second row y changes within groups.
  for (int k = 0; k < 600; k++) {
    x.push_back(k * 0.0113 - 3.3);
    y.push_back(k < 300 ? -0.37 : (k - 450) * 0.0071);
  }
}

// The batch forms give, sample for sample, the bits of the one-sample forms,
// over a batch holding every spread point (and a short batch of the first
// few).
TEST(NoiseBitExact, BatchFormsMatchTheOneSampleForms)
{
  auto t = seededTables(1234);
  std::vector<double> x, y;
  spreadPoints(x, y);
  for (int n : {int(x.size()), 3}) {
    std::vector<double> out(n);
    struct BatchForm
    {
      const char* name;
      void (*batch)(const KVtables*, const double*, const double*, double*, int);
      double (*single)(const KVtables*, double, double);
    };
    for (const BatchForm& f :
         {BatchForm{"fPerlinNoise2D_batch", fPerlinNoise2D_batch, fPerlinNoise2D},
          BatchForm{"frandom2D_batch", frandom2D_batch, frandom2D}}) {
      f.batch(t.get(), x.data(), y.data(), out.data(), n);
      for (int i = 0; i < n; i++)
        EXPECT_EQ(std::bit_cast<uint64_t>(out[i]),
                  std::bit_cast<uint64_t>(f.single(t.get(), x[i], y[i])))
            << f.name << ", sample " << i;
    }
    // 70 octaves at gain 0.9 pass the blocks in which the batch form
    // gathers its octaves.
    struct Run
    {
      double fmax, gain;
      int16_t octaves;
    };
    for (NoiseBasisProc2D basis : {fPerlinNoise2D, frandom2D, fSRidgednoise}) {
      for (Run r :
           {Run{1e7, 0.55, 16}, Run{40.0, 0.55, 16}, Run{0.1, 0.55, 16}, Run{1e300, 0.9, 70}}) {
        fractalsinfos fi = driverRecord(t.get());
        fi.octaves = r.octaves;
        fractal2D_batch(&fi, basis, x.data(), y.data(), out.data(), n, 0.7, r.fmax, 1.0, 0.3,
                        r.gain);
        for (int i = 0; i < n; i++)
          EXPECT_EQ(std::bit_cast<uint64_t>(out[i]),
                    std::bit_cast<uint64_t>(
                        fractal2D_procptr(&fi, basis, x[i], y[i], 0.7, r.fmax, 1.0, 0.3, r.gain)))
              << "fractal2D_batch, fmax " << r.fmax << ", octaves " << r.octaves << ", sample "
              << i;
      }
    }
  }
}

// Rows of every length from 1 to 19 samples, starting anywhere, give each
// sample the bits of the one-sample forms: the lanes read whole groups where
// the row holds them and fill a short last group with its last sample. The
// rows cross cells within groups left to right and right to left (groups in
// two neighbouring cells take their entries from both), and one crosses
// rows of cells within groups too. The last row holds the edges of the
// lattice: coordinates just inside and outside its range, NaN, zeros of both
// signs and whole numbers, where the cell hashes wrap.
TEST(NoiseBitExact, RowsOfAnyLengthMatchTheOneSampleForms)
{
  auto t = seededTables(1234);
  std::vector<double> x, y;
  for (int row = 0; row < 3; row++)
    for (int k = 0; k < 120; k++) {
      x.push_back(row == 0 ? k * 0.061 - 2.9 : (row == 1 ? 3.1 - k * 0.061 : k * 0.013 + 5.5));
      y.push_back(row == 0 ? 0.37 : (row == 1 ? -1.63 : k * 0.0093 - 0.5));
    }
  const double edges[] = {0.0,          -0.0,          1.0,          -1.0,          255.0,
                          256.0,        511.5,         1023.0,       1024.0,        -1024.5,
                          2147483647.5, -2147483647.5, 2147483648.0, -2147483648.0, 1e300,
                          std::nan(""), 0.9999999999,  -1e-300,      3e9,           -0.5};
  const int edgeCount = int(std::size(edges));
  for (int k = 0; k < 60; k++) {
    x.push_back(edges[k % edgeCount]);
    y.push_back(edges[(k * 7 + 3) % edgeCount]);
  }
  const int total = int(x.size());
  struct RowForm
  {
    const char* name;
    void (*row)(const KVtables*, const double*, const double*, double*, int);
    double (*one)(const KVtables*, double, double);
  };
  struct DriverForm
  {
    const char* name;
    void (*row)(fractalsinfos*, const double*, const double*, double*, int);
    double (*one)(fractalsinfos*, double, double);
  };
  const RowForm rows[] = {{"fPerlinNoise2D", fPerlinNoise2D_batch, fPerlinNoise2D},
                          {"frandom2D", frandom2D_batch, frandom2D},
                          {"fUnitPerlinNoise3D on x = 0", kvnoise::unitPerlin3DSideRow,
                           [](const KVtables* tables, double u, double v) {
                             return fUnitPerlinNoise3D(tables, 0, u, v);
                           }}};
  const DriverForm drivers[] = {
      {"fractal2D fPerlinNoise2D",
       [](fractalsinfos* fi, const double* u, const double* v, double* out, int n) {
         fractal2D_batch(fi, fPerlinNoise2D, u, v, out, n, 0.7, 1e7, 1.0, 0.3, 0.5);
       },
       [](fractalsinfos* fi, double u, double v) {
         return fractal2D_procptr(fi, fPerlinNoise2D, u, v, 0.7, 1e7, 1.0, 0.3, 0.5);
       }},
      {"fractal2D frandom2D",
       [](fractalsinfos* fi, const double* u, const double* v, double* out, int n) {
         fractal2D_batch(fi, frandom2D, u, v, out, n, 0.7, 1e7, 1.0, 0.3, 0.5);
       },
       [](fractalsinfos* fi, double u, double v) {
         return fractal2D_procptr(fi, frandom2D, u, v, 0.7, 1e7, 1.0, 0.3, 0.5);
       }},
      {"Multifractal2D fSRidgednoise",
       [](fractalsinfos* fi, const double* u, const double* v, double* out, int n) {
         Multifractal2D_batch(fi, fSRidgednoise, u, v, out, n, 0.7, 500.0, 1.0, 0.5, 0.6);
       },
       [](fractalsinfos* fi, double u, double v) {
         return Multifractal2D_procptr(fi, fSRidgednoise, u, v, 0.7, 500.0, 1.0, 0.5, 0.6);
       }}};
  fractalsinfos fi = driverRecord(t.get());
  for (int start : {0, 3, 117, 125, 241, 250, 355, 362, total - 19})
    for (int length = 1; length <= 19; length++) {
      double out[19];
      auto expectOneSampleBits = [&](const char* name, auto one) {
        for (int i = 0; i < length; i++)
          ASSERT_EQ(std::bit_cast<uint64_t>(out[i]),
                    std::bit_cast<uint64_t>(one(x[start + i], y[start + i])))
              << name << ", start " << start << ", length " << length << ", sample " << i;
      };
      for (const RowForm& f : rows) {
        f.row(t.get(), &x[start], &y[start], out, length);
        expectOneSampleBits(f.name, [&](double u, double v) { return f.one(t.get(), u, v); });
      }
      for (const DriverForm& d : drivers) {
        d.row(&fi, &x[start], &y[start], out, length);
        expectOneSampleBits(d.name, [&](double u, double v) { return d.one(&fi, u, v); });
      }
    }
}

// The bases the drivers recognise and run in lanes or inlined, called
// through a pointer the drivers do not know: the generic octave loop.
double perlinThroughPointer(const KVtables* t, double x, double y)
{
  return fPerlinNoise2D(t, x, y);
}
double randomThroughPointer(const KVtables* t, double x, double y)
{
  return frandom2D(t, x, y);
}
double sRidgedThroughPointer(const KVtables* t, double x, double y)
{
  return fSRidgednoise(t, x, y);
}
double unitPerlinThroughPointer(const KVtables* t, double x, double y)
{
  return fUnitPerlinNoise2D(t, x, y);
}

// A driver's one-sample and batch forms at a band limit and a gain.
struct DriverForms
{
  const char* name;
  double (*single)(fractalsinfos* fi, NoiseBasisProc2D basis, double x, double y, double fmax,
                   double gain);
  void (*batch)(fractalsinfos* fi, NoiseBasisProc2D basis, const double* x, const double* y,
                double* out, int n, double fmax, double gain);
};

const DriverForms kFractal2D{
    "fractal2D",
    [](fractalsinfos* fi, NoiseBasisProc2D basis, double x, double y, double fmax, double gain) {
      return fractal2D_procptr(fi, basis, x, y, 0.7, fmax, 1.0, 0.3, gain);
    },
    [](fractalsinfos* fi, NoiseBasisProc2D basis, const double* x, const double* y, double* out,
       int n, double fmax,
       double gain) { fractal2D_batch(fi, basis, x, y, out, n, 0.7, fmax, 1.0, 0.3, gain); }};

const DriverForms kMultifractal2D{
    "Multifractal2D",
    [](fractalsinfos* fi, NoiseBasisProc2D basis, double x, double y, double fmax, double gain) {
      return Multifractal2D_procptr(fi, basis, x, y, 0.7, fmax, 1.0, gain, 0.6);
    },
    [](fractalsinfos* fi, NoiseBasisProc2D basis, const double* x, const double* y, double* out,
       int n, double fmax,
       double gain) { Multifractal2D_batch(fi, basis, x, y, out, n, 0.7, fmax, 1.0, gain, 0.6); }};

// The driver's own paths for a basis it recognises give, one sample and
// batch alike, the bits of the generic loop over the same basis: at every
// octave count from 1 to 9 (blocks of four octaves filled in part), at 70
// (past the blocks of octaves gathered at once), inside and beyond the band,
// with and without the amplitude running out first.
void expectGenericBits(const DriverForms& d, NoiseBasisProc2D recognised, NoiseBasisProc2D generic)
{
  auto t = seededTables(1234);
  std::vector<double> x, y;
  spreadPoints(x, y);
  const int n = int(x.size());
  std::vector<double> out(n);
  for (int16_t octaves : {1, 2, 3, 4, 5, 6, 7, 8, 9, 70})
    for (double fmax : {1e300, 9.0})
      for (double gain : {0.9, 0.1}) {
        fractalsinfos fi = driverRecord(t.get());
        fi.octaves = octaves;
        d.batch(&fi, recognised, x.data(), y.data(), out.data(), n, fmax, gain);
        for (int i = 0; i < n; i++) {
          const double want = d.single(&fi, generic, x[i], y[i], fmax, gain);
          const double single = d.single(&fi, recognised, x[i], y[i], fmax, gain);
          ASSERT_EQ(std::bit_cast<uint64_t>(single), std::bit_cast<uint64_t>(want))
              << d.name << " one sample, " << octaves << " octaves, fmax " << fmax << ", gain "
              << gain << ", sample " << i;
          ASSERT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(want))
              << d.name << " batch, " << octaves << " octaves, fmax " << fmax << ", gain " << gain
              << ", sample " << i;
        }
      }
}

TEST(NoiseBitExact, RecognisedBasesMatchTheGenericOctaveLoop)
{
  expectGenericBits(kFractal2D, fPerlinNoise2D, perlinThroughPointer);
  expectGenericBits(kFractal2D, frandom2D, randomThroughPointer);
  expectGenericBits(kMultifractal2D, fSRidgednoise, sRidgedThroughPointer);
  expectGenericBits(kMultifractal2D, fUnitPerlinNoise2D, unitPerlinThroughPointer);
}

// The lunar-rock colours of a batch give, sample for sample, the colour
// driver's bits: with and without the rotation, inside and beyond the band,
// with parameters below, in and above 0..1, and with the amplitude running out
// early.
TEST(NoiseBitExact, LunarRockRowMatchesTheColourDriver)
{
  auto t = seededTables(1234);
  std::vector<double> x, y;
  spreadPoints(x, y);
  const int n = int(x.size());
  std::vector<double> p(n), red(n), green(n), blue(n);
  for (int i = 0; i < n; i++)
    p[i] = double(i % 7) * 0.25 - 0.25;
  double* const rgb[3] = {red.data(), green.data(), blue.data()};
  struct Run
  {
    double fmax, gain;
    bool rotates;
  };
  for (Run r : {Run{1e300, 0.5, true}, Run{3.0, 0.5, true}, Run{40.0, 0.5, false},
                Run{1e300, 1e-4, true}}) {
    fractalsinfos fi = driverRecord(t.get());
    if (!r.rotates)
      fi.rotSin = 0.0;
    rgblunarrockRow(&fi, x.data(), y.data(), p.data(), rgb, n, 0.3, 0.7, r.fmax, 1.0, r.gain);
    for (int i = 0; i < n; i++) {
      double want[3] = {0, 0, 0};
      fractalsinfos one = fi;
      RGBMultifractal2Dparam_procptr(&one, rgblunarrock, x[i], y[i], 0.3, p[i], 0.7, r.fmax, 1.0,
                                     r.gain, want);
      for (int c = 0; c < 3; c++)
        ASSERT_EQ(std::bit_cast<uint64_t>(rgb[c][i]), std::bit_cast<uint64_t>(want[c]))
            << "channel " << c << ", fmax " << r.fmax << ", gain " << r.gain << ", sample " << i;
    }
  }
}

// A lunar-rock row of any length, starting anywhere, gives each sample the
// bits it has in a long row: the row goes through the octaves in groups of
// four samples, several groups at once, and a short last group repeats its
// last sample.
TEST(NoiseBitExact, LunarRockRowOfAnyLengthMatchesTheLongRow)
{
  auto t = seededTables(1234);
  std::vector<double> x, y;
  spreadPoints(x, y);
  const int n = int(x.size());
  std::vector<double> p(n, 0.5), red(n), green(n), blue(n);
  double* const rgb[3] = {red.data(), green.data(), blue.data()};
  const fractalsinfos fi = driverRecord(t.get());
  rgblunarrockRow(&fi, x.data(), y.data(), p.data(), rgb, n, 0.3, 0.7, 1e300, 1.0, 0.5);
  for (int start : {0, 5, n - 40})
    for (int length = 1; length <= 21; length++) {
      double part[3][21];
      double* const partRgb[3] = {part[0], part[1], part[2]};
      rgblunarrockRow(&fi, &x[start], &y[start], &p[start], partRgb, length, 0.3, 0.7, 1e300, 1.0,
                      0.5);
      for (int i = 0; i < length; i++)
        for (int c = 0; c < 3; c++)
          ASSERT_EQ(std::bit_cast<uint64_t>(part[c][i]), std::bit_cast<uint64_t>(rgb[c][start + i]))
              << "start " << start << ", length " << length << ", sample " << i;
    }
}

// The bubbles of a row give, sample for sample, the one-sample bits: the
// spread points and fine rows at two scales, the bound 1 the callers pass
// and bounds that some points do not beat, short rows included.
TEST(NoiseBitExact, ColorBubbleRowMatchesTheOneSampleForm)
{
  auto t = seededTables(1234);
  std::vector<double> x, y;
  spreadPoints(x, y);
  // A steep row: y runs through many cells while x stays in one.
  for (int k = 0; k < 600; k++) {
    x.push_back(0.3 + k * 0.0005);
    y.push_back(-5 + k * 0.0371);
  }
  for (double scale : {1.0, 0.37})
    for (double bound : {1.0, 0.04, -1.0})
      for (int n : {int(x.size()), 7}) {
        std::vector<double> sx(n), sy(n), d(n), red(n), green(n), blue(n);
        for (int i = 0; i < n; i++) {
          sx[i] = x[i] * scale;
          sy[i] = y[i] * scale;
          d[i] = bound < 0 ? double(i % 5) * 0.06 : bound;
        }
        const std::vector<double> start = d;
        double* const rgb[3] = {red.data(), green.data(), blue.data()};
        ColorBubble_batch(t.get(), sx.data(), sy.data(), d.data(), rgb, n);
        for (int i = 0; i < n; i++) {
          double want = start[i], colour[3] = {-1, -1, -1};
          ColorBubble(t.get(), sx[i], sy[i], &want, colour);
          ASSERT_EQ(std::bit_cast<uint64_t>(d[i]), std::bit_cast<uint64_t>(want))
              << "scale " << scale << ", bound " << bound << ", n " << n << ", sample " << i;
          for (int c = 0; c < 3; c++)
            ASSERT_EQ(std::bit_cast<uint64_t>(rgb[c][i]), std::bit_cast<uint64_t>(colour[c]))
                << "channel " << c << ", scale " << scale << ", bound " << bound << ", sample "
                << i;
        }
      }
}

}  // namespace

}  // namespace bitexact_test
