/*
 * Colours a batch of samples: a value from the output component is mapped to a position on the
 * document palette, and the resulting colour may be averaged, shaded or lit before it is stored as
 * a pixel. arb_setColorfunc picks one of these functions by index and sets the flags that go with
 * it. The bound functions mostly share one path, from a value map through Palette to eachSample,
 * and differ in the map, the source of a second value and the lighting. Lit colours are summed in
 * 32-bit channels and clamped to bytes at the end. The global shade and depth cue rework pixels
 * that are already coloured, so they must run after a colour function.
 */
#include "engine/colorfuncs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/gfunc.h"
#include "engine/palettes.h"
#include "engine/pixelrows.h"
#include "engine/world.h"
#include "foundation/checked.h"
#include "foundation/colormath.h"
#include "noise/tables.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Red, green and blue while light is added, before they are brought back to bytes.
struct Rgb
{
  // Signed and wider than a byte, so a sum may pass 255 or fall below 0 between steps; opaque()
  // clamps it.
  int32_t r, g, b;
};

Rgb channels(const normalcolor& c)
{
  return {c.red, c.green, c.blue};
}

uint8_t toByte(int32_t v)
{
  return uint8_t(std::clamp(v, 0, 255));
}
uint8_t toByte(double v)
{
  return kvnum::sat_u8(v);
}

normalcolor opaque(const Rgb& c)
{
  return normalcolor{255, toByte(c.r), toByte(c.g), toByte(c.b)};
}

// ---- The maps from a value to a gradient position ----

inline double logMap(double v)
{
  // The added constant keeps the logarithm finite at 0. The sign of v is lost: 1 and -1 both give
  // about 0.25, while 0 gives about -0.076, just below the start of the gradient.
  return 0.2490234375 * std::log(2 * (std::fabs(v) + 0.367879));
}
double linearMap(double v)
{
  // Values from about -1 to 7 cover positions 0 to 1; 0 lands at about 0.124.
  return 0.125 * v + 0.1240234375;
}
double sineMap(double v)
{
  // The sine's range of -1..1 becomes 0..0.98, so the position stays short of 1.
  return (TableSin(v) + 1) * 0.49;
}
double linzMap(double v)
{
  // Values 0 to 8 cover positions 0 to 1, with no offset, unlike linearMap.
  return 0.125 * v;
}
double tableCos(double r)
{
  // Cosine from the sine table: -sin(r - pi/2) equals cos(r), so r = 0 gives 1.
  return -TableSin(r - kPi / 2);
}

// fmod(u, 4) to the bit: u / 4, its truncation q and 4q are exact, and so is
// u - 4q, the remainder, which a double holds exactly; the sign of u goes to a
// zero remainder as fmod gives it. Infinities and NaN give NaN.
inline double remainderOf4(double u)
{
  return std::copysign(u - 4 * std::trunc(u * 0.25), u);
}

// A wave over 0..2 with period 4, its upper half bent upwards. Never NaN.
inline double wave(double u)
{
  double m = remainderOf4(u);
  // The remainder keeps the sign of u, so negative values are shifted into 0..4: u = -1 becomes 3.
  if (m < 0)
    m += 4;
  if (!(m >= 0))
    m = 0;  // NaN and infinities
  // Folds the period at 2, so the wave rises and falls symmetrically: m = 3 gives 1, as m = 1
  // does.
  double f = (m <= 2) ? m : 4 - m;
  // The bend meets the straight part at 1 and still ends at 2, so there is no jump: 1.5 becomes
  // 1.25. The result stays within 0..2, which scaleByWave relies on.
  if (f > 1)
    f = (f - 1) * (f - 1) + 1;
  return f;
}

// CScale(&c, f) for a factor of wave(), 0 <= f <= 2: each product lies in
// 0..510, so all that is left of CScale's clamp is the cap at 255.
void scaleByWave(normalcolor& c, double f)
{
  // The cap comes before the narrowing to a byte, which would otherwise wrap: 200 * 2 = 400 gives
  // 255, not 144.
  auto scaled = [f](uint8_t v) { return uint8_t(std::min(int32_t(v * f), 255)); };
  c.red = scaled(c.red);
  c.green = scaled(c.green);
  c.blue = scaled(c.blue);
}

bool twoOutputs(const gfunc* g)
{
  return g && KV_familyOutputs(g->family) == 2;
}

const double* renderInput(const sfuncSystem* doc, int slot)
{
  return doc->renderInputs[slot];
}

// The document palette, read once per batch: the colours written while a
// batch is coloured could alias it, so it is not read again per sample.
class Palette
{
public:
  explicit Palette(const sfuncSystem* doc)
      : colors_(doc->tables.gradientKeys.colors),
        count_(std::clamp(doc->tables.gradientKeys.count, 0, kPaletteSlots))
  {}

  // The colour at t, opaque.
  normalcolor at(double t) const { return colorgradient(colors_, count_, t); }

private:
  // Points into the document and is not a copy, so a Palette must not outlive the document it was
  // built from. Only the count is copied, clamped so that it cannot exceed the array.
  const normalcolor* colors_;
  int32_t count_;
};

normalcolor average(const normalcolor& a, const normalcolor& b)
{
  // The sums are formed as int, so they cannot overflow a byte; the shift rounds down, so 10 and
  // 13 give 11.
  return normalcolor{255, uint8_t((a.red + b.red) >> 1), uint8_t((a.green + b.green) >> 1),
                     uint8_t((a.blue + b.blue) >> 1)};
}

using ValueMap = double (*)(double);

// The palette colour of `first`, averaged with that of `second` when there is one.
inline normalcolor mapped(const Palette& palette, ValueMap map, double first, const double* second,
                          int i)
{
  // Each value is looked up on its own and the colours are averaged, not the values, so the result
  // may be a colour that is not on the gradient. `first` is the sample itself, while `second` is
  // an array indexed here.
  normalcolor c = palette.at(map(first));
  return second ? average(c, palette.at(map(second[i]))) : c;
}

// O1 of a two-output family, else null.
const double* secondOfFamily(const gfunc* g)
{
  return twoOutputs(g) ? g->outputs[1] : nullptr;
}

// Adds C * w to each channel when the weight is positive.
void lightAdd(Rgb& c, const normalcolor& light, double w)
{
  // Written as a negated test so that a NaN weight is skipped along with zero and negative ones.
  if (!(w > 0))
    return;
  c.r = kvnum::sat_i32(c.r + light.red * w);
  c.g = kvnum::sat_i32(c.g + light.green * w);
  c.b = kvnum::sat_i32(c.b + light.blue * w);
}

const normalcolor& C1(const sfuncSystem* doc)
{
  return doc->defaultColors[0];
}
const normalcolor& C2(const sfuncSystem* doc)
{
  return doc->defaultColors[1];
}
const normalcolor& C3(const sfuncSystem* doc)
{
  return doc->defaultColors[2];
}

template <class PerSample>
void eachSample(normalcolor* colors, PerSample f)
{
  // The length belongs to the calling thread's batch; `colors` and each array that f reads must
  // hold at least that many samples.
  const int32_t n = KV_batchLength();
  for (int32_t i = 0; i < n; ++i)
    colors[i] = f(i);
}

// The plain palette functions: map O0 (and a second array when given).
void paletteFunction(gfunc* out, sfuncSystem* doc, normalcolor* colors, ValueMap map,
                     const double* second)
{
  const Palette palette(doc);
  const double* o0 = out->outputs[0];
  eachSample(colors, [&](int i) { return mapped(palette, map, o0[i], second, i); });
}

// Two arrays of values read as a pair (the second may be absent).
struct Pair
{
  const double* a = nullptr;
  const double* b = nullptr;
  // sqrt(a^2 + b^2) with both arrays, else |a| * 0.5.
  double radiusOrHalf(int i) const
  {
    // With both arrays 3 and 4 give 5; with one, -3 gives 1.5. `a` must not be null here, so
    // callers test it first.
    return b ? std::sqrt(a[i] * a[i] + b[i] * b[i]) : std::fabs(a[i]) * 0.5;
  }
};

// O0 of g, and O1 when g has two outputs.
Pair pairOf(const gfunc* g)
{
  if (!g)
    return {};
  // Callers tell the cases apart by the pointers: a null `a` means there is no component, a null
  // `b` that it does not have two outputs.
  return {g->outputs[0], twoOutputs(g) ? g->outputs[1] : nullptr};
}

// Pair B of proclogB and proclogC: S1's O0, else the pair of S0's first source.
Pair secondPair(const gfunc* out)
{
  // A connected S1 supplies O0 alone, even if its family has two outputs, so the pair formulas
  // apply only to the fallback.
  if (out->sources[1])
    return {out->sources[1]->outputs[0], nullptr};
  return pairOf(out->sources[0] ? out->sources[0]->sources[0] : nullptr);
}

// Light weights of the multi-light functions.
double lightWeight(double l)
{
  // A light value of -1 gives weight 0 and 7 gives weight 1; anything below -1 turns negative and
  // lightAdd ignores it.
  return (l + 1) * 0.125;
}

}  // namespace

void cfunc_Color_Clut1(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  paletteFunction(out, doc, colors, sineMap, secondOfFamily(out));
}

void cfunc_Color_Clut2(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  // The second value comes from the gathered render inputs, where null means absent, and not from
  // the component itself as in cfunc_Color_Clut1.
  paletteFunction(out, doc, colors, linearMap, renderInput(doc, kRenderInputSecondOutput));
}

void cfunc_Color_ClutlogA(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  paletteFunction(out, doc, colors, logMap, renderInput(doc, kRenderInputSecondOutput));
}

void cfunc_Color_linz(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  paletteFunction(out, doc, colors, linzMap, secondOfFamily(out));
}

void cfunc_Color_ClutlogB(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  const Palette palette(doc);
  // A negative value takes the opposite hue of its palette colour.
  auto signedColor = [&palette](double v) {
    // logMap drops the sign, so v and -v share a palette colour; the hue turn is what keeps them
    // apart.
    normalcolor c = palette.at(logMap(v));
    return (v < 0) ? HueRotate180(c.red, c.green, c.blue) : c;
  };
  const double* o0 = out->outputs[0];
  const double* second = renderInput(doc, kRenderInputSecondOutput);
  eachSample(colors, [&](int i) {
    normalcolor c = signedColor(o0[i]);
    return second ? average(c, signedColor(second[i])) : c;
  });
}

void cfunc_Color_proclog(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  const Palette palette(doc);
  const double* firstInput = renderInput(doc, kRenderInputFirstInput);
  const double* shading = renderInput(doc, kRenderInputLight1);
  const gfunc* s0 = out->sources[0];
  // For a one-output component, the first output of its first source's own first source replaces
  // light 1 as the shading array. If that chain is broken, light 1 is used, and if that is null
  // too the palette colour is left unshaded.
  if (KV_familyOutputs(out->family) == 1 && s0 && s0->sources[0])
    shading = s0->sources[0]->outputs[0];
  const double* o0 = out->outputs[0];
  eachSample(colors, [&](int i) {
    normalcolor c = mapped(palette, logMap, o0[i], firstInput, i);
    // The shading repeats every 4 / 0.6, about 6.67: a value of 0 gives black, 5/3 leaves the
    // colour as it is and 10/3 doubles it.
    if (shading)
      scaleByWave(c, wave(0.6 * shading[i]));
    return c;
  });
}

void cfunc_Color_proclogB(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  const Palette palette(doc);
  const Pair a = pairOf(out->sources[0]);
  const Pair b = secondPair(out);
  // Without both pairs nothing is written, so `colors` keeps whatever it held before the call.
  if (!a.a || !b.a)
    return;
  const double* o0 = out->outputs[0];
  const double* o1 = secondOfFamily(out);
  const normalcolor c2 = C2(doc);
  eachSample(colors, [&](int i) {
    const Rgb base = channels(mapped(palette, logMap, o0[i], o1, i));
    // A full pair gives (1 - cos r) / 2, within 0..1; a single array gives |b| / 2, which has no
    // upper bound, hence the cap on the next line. At most half of C2 is added.
    double t = b.b ? (1 - tableCos(b.radiusOrHalf(i))) / 2 : b.radiusOrHalf(i);
    double k = 0.5 * std::min(t, 1.0);
    // Brightness factor: 0..2 from a full pair, |a| / 2 from a single array. Base 100, C2 channel
    // 200, t = 1 and m = 1 give (100 + 100) * 1 = 200; larger results are capped by toByte.
    double m = a.b ? 1 - tableCos(a.radiusOrHalf(i)) : a.radiusOrHalf(i);
    auto channel = [&](int32_t v, uint8_t light) {
      int32_t add = kvnum::sat_i32(light * k);
      return toByte(double(kvnum::sat_i32((double(v) + add) * m)));
    };
    return normalcolor{255, channel(base.r, c2.red), channel(base.g, c2.green),
                       channel(base.b, c2.blue)};
  });
}

void cfunc_Color_proclogC(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  const Palette palette(doc);
  const gfunc* s0 = out->sources[0];
  if (!s0)
    return;
  // The second palette value is the component's own O1 if it has two outputs, else O1 of its first
  // source, else that source's O0.
  const double* u =
      twoOutputs(out) ? out->outputs[1] : (twoOutputs(s0) ? s0->outputs[1] : s0->outputs[0]);
  const Pair a = pairOf(s0);
  const Pair b = secondPair(out);
  const cpalette& pal = doc->tables.gradientKeys;
  const normalcolor black{255, 0, 0, 0}, white{255, 255, 255, 255};
  // An empty palette would give index -1; the clamp makes it read slot 0 instead.
  const normalcolor last = pal.colors[std::clamp(pal.count - 1, 0, kPaletteSlots - 1)];
  const double* o0 = out->outputs[0];
  eachSample(colors, [&](int i) {
    // The sine is shifted by a quarter turn, so u = 0 maps to the start of the gradient and u = pi
    // to 0.98.
    normalcolor base =
        average(palette.at(logMap(o0[i])), palette.at((TableSin(u[i] - kPi / 2) + 1) * 0.49));
    if (!b.a)
      return base;
    // Unlike radiusOrHalf, this halves the radius of a full pair too: 3 and 4 give 2.5.
    double w = a.b ? std::sqrt(a.a[i] * a.a[i] + a.b[i] * a.b[i]) * 0.5 : std::fabs(a.a[i]) * 0.5;
    double along = b.b ? (b.a[i] + b.b[i]) * 0.5 : b.a[i];
    // wave() returns 0..2, halved to a ramp position in 0..1: `along` at 0, 2, 4 and 6 gives 0,
    // 0.5, 1 and 0.5.
    double t = wave(along * 0.5) * 0.5;
    normalcolor ramp = black;
    ColorInterpol(&black, &last, &white, &ramp, t);
    return ColorLERP(&ramp, &base, w);
  });
}

void cfunc_Color_proclogD(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  const Palette palette(doc);
  const double* firstInput = renderInput(doc, kRenderInputFirstInput);
  const double* l1 = renderInput(doc, kRenderInputLight1);
  const double* l2 = renderInput(doc, kRenderInputLight2);
  const normalcolor c2 = C2(doc), c3 = C3(doc);
  const double* o0 = out->outputs[0];
  auto weight = [](double l) {
    // The weight falls linearly from its peak at l = 0 to zero at |l| = pi, and NaN gives zero.
    // The division by 255 offsets the product of two bytes: l = 0, light 255 and base 200 give
    // 200.
    double a = std::fabs(l / kPi);
    return (a < 1) ? (1 - a) / 255 : 0.0;
  };
  eachSample(colors, [&](int i) {
    normalcolor c = mapped(palette, logMap, o0[i], firstInput, i);
    // Both light arrays are needed; with one missing the palette colour is returned unlit.
    if (!l1 || !l2)
      return c;
    double w1 = weight(l1[i]), w2 = weight(l2[i]);
    auto channel = [&](uint8_t base, uint8_t a, uint8_t b) {
      return toByte(double(kvnum::sat_i32((a * w1 + b * w2) * base)));
    };
    return normalcolor{255, channel(c.red, c2.red, c3.red), channel(c.green, c2.green, c3.green),
                       channel(c.blue, c2.blue, c3.blue)};
  });
}

void cfunc_Color_proclogE(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  const Palette palette(doc);
  const double* second = renderInput(doc, kRenderInputSecondOutput);
  const double* l1 = renderInput(doc, kRenderInputLight1);
  const double* l2 = renderInput(doc, kRenderInputLight2);
  const normalcolor c2 = C2(doc), c3 = C3(doc);
  auto lit = [](const normalcolor& c) { return c.red || c.green || c.blue; };
  // With C2 and C3 both black the additions would change nothing, so the lighting is skipped for
  // the whole batch.
  const bool lights = l1 && l2 && (lit(c2) || lit(c3));
  const double* o0 = out->outputs[0];
  eachSample(colors, [&](int i) {
    normalcolor base = mapped(palette, linearMap, o0[i], second, i);
    if (!lights)
      return base;
    Rgb c = channels(base);
    lightAdd(c, c2, lightWeight(l1[i]));
    lightAdd(c, c3, lightWeight(l2[i]));
    return opaque(c);
  });
}

void cfunc_Color_proclogF(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  const Palette palette(doc);
  const double* second = renderInput(doc, kRenderInputSecondOutput);
  const double* sx = renderInput(doc, kRenderInputSurfaceX);
  const double* sy = renderInput(doc, kRenderInputSurfaceY);
  const normalcolor c3 = C3(doc);
  const double* o0 = out->outputs[0];
  eachSample(colors, [&](int i) {
    normalcolor base = mapped(palette, linearMap, o0[i], second, i);
    if (!sx)
      return base;
    // The surface normal of a paraboloid over the point, lit from one side.
    double x = sx[i], y = sy ? sy[i] : 0.0;
    // At the origin the vector is (0, 0, 2 pi), which normalises to (0, 0, 1). z reaches 0 at a
    // radius of about 15.75 and is negative beyond it.
    double z = 6.283185307179586 - 0.02533029591 * (x * x + y * y);
    double len = std::sqrt(x * x + y * y + z * z);
    // Caps the factor at 1e6, so a vanishing length cannot cause a division by zero.
    double inv = (len < 1e-6) ? 1e6 : 1 / len;
    double nx = x * inv, ny = y * inv, nz = z * inv;
    // The division by 255 offsets the product of two bytes in diffuse(). With a normal of (0, 0,
    // 1), light 255 and base 200, d1 contributes 60 and d2 contributes 120. Either may be
    // negative; nothing is clamped until opaque(), after the highlights are added.
    double d1 = (0.2 * ny - nx + 0.3 * nz) / 255;
    double d2 = (0.3 * ny + nx + 0.6 * nz) / 255;
    auto diffuse = [&](uint8_t light, uint8_t b) {
      double p = double(light) * b;
      return kvnum::sat_i32(kvnum::sat_i32(d1 * p) + p * d2);
    };
    Rgb c{diffuse(c3.red, base.red), diffuse(c3.green, base.green), diffuse(c3.blue, base.blue)};
    double s = 0.4368 * nx + 0.1312 * ny + 0.70128 * nz;
    // The even powers below would turn a negative s positive and light the side facing away.
    if (s > 0) {
      auto highlight = [](double v) { return std::min(kvnum::sat_i32(v * 255), 255); };
      // Higher powers fall off faster, so red has the narrowest highlight and blue the widest: s =
      // 0.5 adds about 1 to red, 4 to green and 32 to blue.
      c.r += highlight(std::pow(s, 8));
      c.g += highlight(std::pow(s, 6));
      c.b += highlight(std::pow(s, 3));
    }
    return opaque(c);
  });
}

void cfunc_Color_multiproG(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  const Palette palette(doc);
  const double* second = renderInput(doc, kRenderInputSecondOutput);
  const double* l1 = renderInput(doc, kRenderInputLight1);
  const double* l2 = renderInput(doc, kRenderInputLight2);
  const double* l3 = renderInput(doc, kRenderInputLight3);
  // A light value of 4 pi gives weight 1, and the weight is capped at 2. A missing array gives 0,
  // which lightAdd skips, so each light is optional on its own.
  auto weight = [](const double* l, int i) { return l ? std::min(l[i] / (4 * kPi), 2.0) : 0.0; };
  const double* o0 = out->outputs[0];
  eachSample(colors, [&](int i) {
    Rgb c = channels(mapped(palette, linearMap, o0[i], second, i));
    lightAdd(c, C1(doc), weight(l1, i));
    lightAdd(c, C2(doc), weight(l2, i));
    lightAdd(c, C3(doc), weight(l3, i));
    return opaque(c);
  });
}

void cfunc_Color_multiprocH(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  const Palette palette(doc);
  const double* firstInput = renderInput(doc, kRenderInputFirstInput);
  // The first input replaces O0 here instead of being averaged with it, so there is a single
  // palette lookup.
  const double* values = firstInput ? firstInput : out->outputs[0];
  const double* lights[3] = {renderInput(doc, kRenderInputLight1),
                             renderInput(doc, kRenderInputLight2),
                             renderInput(doc, kRenderInputLight3)};
  eachSample(colors, [&](int i) {
    Rgb c = channels(palette.at(linearMap(values[i])));
    // Light k + 1 is paired with default colour C(k + 1), and each missing light is skipped on its
    // own.
    for (int k = 0; k < 3; ++k)
      if (lights[k])
        lightAdd(c, doc->defaultColors[k], lightWeight(lights[k][i]));
    return opaque(c);
  });
}

void cfunc_Color_multiprocHDF(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  const Palette palette(doc);
  const double* firstInput = renderInput(doc, kRenderInputFirstInput);
  const double* l1 = renderInput(doc, kRenderInputLight1);
  const double* l2 = renderInput(doc, kRenderInputLight2);
  const double* o0 = out->outputs[0];
  eachSample(colors, [&](int i) {
    Rgb c = channels(mapped(palette, linearMap, o0[i], firstInput, i));
    // Lights 1 and 2 use C2 and C3; C1 is not used here, but it is the fog colour of the depth
    // cue, which this function's table row turns on.
    if (l1)
      lightAdd(c, C2(doc), lightWeight(l1[i]));
    if (l2)
      lightAdd(c, C3(doc), lightWeight(l2[i]));
    return opaque(c);
  });
}

void cfunc_Color_DirectRGB(gfunc* out, sfuncSystem* doc, normalcolor* colors)
{
  // Families 13 and 14 take red, green and blue from outputs[2] to outputs[4], other families from
  // outputs[0] to outputs[2]. Alpha is taken from outputs[3] only when the family has exactly four
  // outputs.
  const int first = (out->family == 13 || out->family == 14) ? 2 : 0;
  const bool alpha = KV_familyOutputs(out->family) == 4;
  KV_directRGBRow(out->outputs[first], out->outputs[first + 1], out->outputs[first + 2],
                  alpha ? out->outputs[3] : nullptr, C1(doc), colors, KV_batchLength());
}

void cfunc_Color_Geographic(const double* values, normalcolor* colors)
{
  const normalcolor* table = gKovrelinWorld ? gKovrelinWorld->defaultColors : kDefaultTerrainColors;
  eachSample(colors, [&](int i) {
    // Value 0 is altitude 400, the water line. The table is spread over altitudes 0 to 4600, that
    // is, values from about -13.9 to 146.1; anything outside takes the colour of the nearer end.
    double h = 28.75 * values[i] + 400;
    double t = h / 4600;
    if (h < 0) {
      t = 0;
      h = 0;
    } else if (h > 4600) {
      t = 1;
      h = 4600;
    }
    normalcolor c = colorgradient(table, kDefaultColorCount, t);
    if (h < 400)
      c.red = 0;  // water
    return c;
  });
}

namespace {

normalcolor grey(int32_t level)
{
  // Only the last member, the blue one, carries the level; the flag stays 0, unlike the 255 of the
  // palette functions.
  return normalcolor{0, 0, 0, toByte(level)};
}

int32_t sineLevel(double v)
{
  // Gives 0 at v = 0 and 254 at v = pi, so the level fits a byte before toByte clamps it.
  return kvnum::sat_i32((TableSin(v - kPi / 2) + 1) * 127);
}

}  // namespace

void cfunc_BW_Sine(gfunc* out, sfuncSystem*, normalcolor* colors)
{
  const double* o0 = out->outputs[0];
  const double* o1 = secondOfFamily(out);
  eachSample(colors, [&](int i) {
    int32_t level = sineLevel(o0[i]);
    if (o1)
      level = (level + sineLevel(o1[i])) >> 1;
    return grey(level);
  });
}

void cfunc_BW_logarithmic(gfunc* out, sfuncSystem*, normalcolor* colors)
{
  const double* o0 = out->outputs[0];
  eachSample(colors, [&](int i) {
    // Near 0 the logarithm is negative (about -20 after scaling at 0) and toByte turns it into
    // black; 10 gives about 194, and white is reached at about 26.5.
    return grey(kvnum::sat_i32(std::log(2 * (std::fabs(o0[i]) + 0.367879)) * 64));
  });
}

void cfunc_BW_Clip(gfunc* out, sfuncSystem*, normalcolor* colors)
{
  const double* o0 = out->outputs[0];
  // Values of 0 or less are black, 4 gives 128, and from 8 up the level stays at 255.
  eachSample(colors, [&](int i) { return grey(kvnum::sat_i32(o0[i] * 32)); });
}

void cfunc_ColorGlobalShade(sfuncSystem* doc, normalcolor* colors)
{
  const double* shade = renderInput(doc, kRenderInputShade);
  if (!shade)
    return;
  const int32_t n = KV_batchLength();
  for (int32_t i = 0; i < n; ++i) {
    // Values at or above gINFINITY, and NaN, mark samples without shading; the negated comparison
    // catches both.
    if (!(shade[i] < gINFINITY))
      continue;
    double f = (shade[i] + 1) * 0.25;
    if (f <= 0) {
      colors[i] = normalcolor{255, 0, 0, 0};
      continue;
    }
    f = std::min(f, 2.0);
    // Only the colour channels are scaled; the first byte keeps its value. A shade of 1 halves the
    // colour, 3 leaves it as it is and 7 doubles it.
    colors[i].red = toByte(colors[i].red * f);
    colors[i].green = toByte(colors[i].green * f);
    colors[i].blue = toByte(colors[i].blue * f);
  }
}

namespace {

// Start distance and fall-off rate of the depth cue for an amount d.
struct DepthCue
{
  double offset, rate;
};

DepthCue depthCueFor(double d)
{
  // Three separate cases, not a continuous scale. Below 1 the amount sets the rate, so 0 gives
  // rate 0 and no fading; exactly 1 starts later, at pi; larger amounts share one setting that
  // starts at 0 and fades fastest.
  if (d < 1)
    return {kPi / 2, 0.125 * d};
  if (d == 1)
    return {kPi, 0.125};
  return {0, 0.25};
}

// The distance of sample i of the surface, less the start distance.
double surfaceDistance(const double* sx, const double* sy, int i, const DepthCue& cue)
{
  // Without a y array, x is itself the distance, so a negative x lies before the start and is not
  // faded.
  double r = sy ? std::sqrt(sx[i] * sx[i] + sy[i] * sy[i]) : sx[i];
  return r - cue.offset;
}

}  // namespace

void cfunc_ColordepthCue(sfuncSystem* doc, normalcolor* colors, double d)
{
  const double* sx = renderInput(doc, kRenderInputSurfaceX);
  const double* sy = renderInput(doc, kRenderInputSurfaceY);
  if (!sx)
    return;
  const DepthCue cue = depthCueFor(d);
  const normalcolor fog = C1(doc);
  const int32_t n = KV_batchLength();
  for (int32_t i = 0; i < n; ++i) {
    double r = surfaceDistance(sx, sy, i, cue);
    // Points before the start distance are kept; there the exponential would exceed 1. At r = 0 it
    // equals 1, so the fade begins without a step. With rate 0.25 a distance of 4 leaves about 37%
    // of the pixel colour.
    if (r > 0)
      colors[i] = ColorLERP(&fog, &colors[i], std::exp(-cue.rate * r));
  }
}

void ColorVec_DepthCue(sfuncSystem* doc, double color[3], double d)
{
  const double* sx = renderInput(doc, kRenderInputSurfaceX);
  const double* sy = renderInput(doc, kRenderInputSurfaceY);
  if (!sx)
    return;
  const DepthCue cue = depthCueFor(d);
  double r = surfaceDistance(sx, sy, 0, cue);
  // A NaN distance also leaves the colour unchanged.
  if (!(r > 0))
    return;
  double k = std::exp(-cue.rate * r);
  const normalcolor fog = C1(doc);
  const double fogChannels[3] = {double(fog.red), double(fog.green), double(fog.blue)};
  // Blends in doubles, with no rounding to bytes: colour 200, fog 100 and k = 0.5 give 150.
  for (int ch = 0; ch < 3; ++ch)
    color[ch] = fogChannels[ch] + (color[ch] - fogChannels[ch]) * k;
}

void clut_mutate(cpalette* palette, double p)
{
  // A zero, negative or NaN strength leaves the palette untouched.
  if (p > 0)
    rndmize_cpalette(palette, p);
}

namespace {

// The function of each index, with the flags it sets (-1: unchanged).
struct ColorFuncEntry
{
  // In the two flags below, -1 leaves the document's setting alone, whereas 0 would clear it.
  KVColorFuncProc func;
  int16_t depthCue;
  int8_t globalShade;
};

// A row's position is its function index, which is also stored in the document, so moving a row
// changes what stored indices mean. When kColorFuncCount grows, add a row too: a missing one would
// compile and bind a null function.
constexpr ColorFuncEntry kColorFuncs[kColorFuncCount] = {
    {cfunc_Color_Clut1, -1, -1},     {cfunc_Color_Clut2, -1, -1},
    {cfunc_Color_ClutlogA, -1, -1},  {cfunc_Color_proclog, -1, -1},
    {cfunc_Color_proclogB, -1, -1},  {cfunc_Color_proclogC, -1, -1},
    {cfunc_Color_proclogD, 1, -1},   {cfunc_Color_proclogE, 2, -1},
    {cfunc_Color_proclogF, -1, -1},  {cfunc_Color_multiproG, -1, -1},
    {cfunc_Color_multiprocH, -1, 1}, {cfunc_Color_multiprocHDF, 2, 1},
    {cfunc_Color_linz, -1, -1},      {cfunc_Color_ClutlogB, -1, -1},
    {cfunc_Color_linz, -1, -1},      {cfunc_Color_DirectRGB, -1, -1},
};

// Must be a valid row of kColorFuncs, because it is used without a further check.
constexpr int16_t kFallbackColorFunc = 12;

}  // namespace

void arb_setColorfunc(sfuncSystem* doc, int16_t index, bool reset)
{
  // The reset must come before the row's flags are applied, or it would wipe them. Without reset,
  // going from index 6 to index 0 keeps a depth cue of 1, since row 0 leaves it unchanged.
  if (reset) {
    doc->depthCue = 0;
    doc->globalShade = 0;
  }
  // Replaced before it is stored, so the document holds a valid index and the table lookup stays
  // in range: 20 or -3 becomes 12.
  if (index < 0 || index >= kColorFuncCount)
    index = kFallbackColorFunc;
  doc->colorFuncIndex = index;
  const ColorFuncEntry& e = kColorFuncs[index];
  doc->colorFunc = e.func;
  if (e.depthCue >= 0)
    doc->depthCue = e.depthCue;
  if (e.globalShade >= 0)
    doc->globalShade = uint8_t(e.globalShade);
}
