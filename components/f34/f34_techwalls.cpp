/*
 * Samples procedural building and wall textures in three dimensions, chosen by A from two fixed
 * lists. At message 8 a prepare function looks up the list entry and stores its cell function,
 * sharpness, scale and colour cycle in the private area; the compute then passes these to one
 * shared sampling routine. What is stored outlives a choice: an A outside the list keeps the
 * earlier cell function, so the result can depend on which entries were selected before. The label
 * functions use the same lookup, so the name shown and the stored texture follow one rule.
 */
#include "components/f34/f34_techwalls.h"

#include <algorithm>

#include "celltextures/building_shapes.h"
#include "celltextures/buildings.h"
#include "celltextures/city_techset.h"
#include "celltextures/city_walls.h"
#include "components/f34/f34_pvt.h"
#include "foundation/checked.h"
#include "noise/mazecolor.h"

namespace {

// ---- Tech noise choices --------------------------------------------------------------

// How a tech choice builds its colour cycle: Get16ColorCycle or Get8ColorCycle
// with the arguments after the position, or a city patchwork cycle (8 colours
// overwritten by three groups of four procedural colours).
enum class TechCycle
{
  Hue16,
  Hue8,
  PatchworkA,
  PatchworkB,
  PatchworkC,
};

// args is read according to cycle: Hue16 takes all four numbers, Hue8 the first three, and the
// patchwork kinds none. The sharpness is not stored here because it follows from whether the index
// is even or odd.
struct TechChoice
{
  std::string_view label;
  CellTexture3DProc cell;
  TechCycle cycle;
  double args[4];
  double scale;  // k2 = scale * C
};

constexpr double kTechSharp = 6.0;  // k1 of the even (sharp) choices
constexpr double kTechSoft = 1.5;   // k1 of the odd (soft) choices

// The position in the list is the value of A, and the even entry of each pair is the sharp one.
// Inserting a single row would shift the meaning of every later A and swap sharp and soft; new
// pairs belong at the end.
constexpr TechChoice kTech[kF34techChoices] = {
    {" Random Cube Grid Sharp # ", LABTXT3D_A, TechCycle::Hue16, {0.065, 0.02, 0.01, 0.005}, 2},
    {" Random Cube Grid Soft # ", LABTXT3D_A, TechCycle::Hue16, {0.065, 0.02, 0.01, 0.005}, 2},
    {" Cube Edge Grid Sharp # ", LABTXT3D_CubeGrid, TechCycle::Hue8, {0.0625, 192, 0.5}, 2},
    {" Cube Edge Grid Soft # ", LABTXT3D_CubeGrid, TechCycle::Hue8, {0.0625, 128, 0.5}, 2},
    {" Building A Sharp # ", LABTXT3D_BuildA, TechCycle::Hue8, {0.032, 200, 0.5}, 4},
    {" Building A Soft # ", LABTXT3D_BuildA, TechCycle::Hue8, {0.032, 200, 0.5}, 4},
    {" Building B Sharp # ", LABTXT3D_BuildB, TechCycle::Hue8, {0.015, 128, 0.5}, 4},
    {" Building B Soft # ", LABTXT3D_BuildB, TechCycle::Hue8, {0.015, 128, 0.5}, 4},
    {" Building C Sharp # ", LABTXT3D_BuildV1, TechCycle::Hue8, {0.0625, 128, 0.5}, 4},
    {" Building C Soft # ", LABTXT3D_BuildV1, TechCycle::Hue8, {0.0625, 128, 0.5}, 4},
    {" Techno Maze Sharp # ", LABTXT3D_TA, TechCycle::Hue8, {0.04, 255, 0.5}, 2},
    {" Techno Maze Soft # ", LABTXT3D_TA, TechCycle::Hue8, {0.25, 200, 0.5}, 2},
    {" H Grid Sharp # ", LABTXT3D_TB, TechCycle::Hue8, {0.1, 65, 0.35}, 2},
    {" H Grid Soft # ", LABTXT3D_TB, TechCycle::Hue8, {0.25, 128, 0.1}, 2},
    {" Computer room Sharp # ", LABTXT3D_TC, TechCycle::Hue8, {0.125, 128, 0.25}, 2},
    {" Computer room Soft # ", LABTXT3D_TC, TechCycle::Hue8, {0.25, 255, 0.5}, 2},
    {" City blocks Sharp # ", LABTXT3D_City, TechCycle::Hue16, {0.0625, 0.25, 0.5, 0.75}, 2},
    {" City blocks Soft # ", LABTXT3D_City, TechCycle::Hue16, {0.0625, 0.25, 0.5, 0.75}, 2},
    {" Mayan Pyramid Sharp # ", LABTXT3D_Mayan, TechCycle::Hue16, {0.0625, 0.25, 0.5, 0.75}, 2},
    {" Mayan Pyramid Soft # ", LABTXT3D_Mayan, TechCycle::Hue16, {0.0625, 0.25, 0.5, 0.75}, 2},
    {" Signs A Sharp # ", LABTXT3D_ASigns, TechCycle::Hue8, {0.125, 192, 0.5}, 2},
    {" Signs A Soft # ", LABTXT3D_ASigns, TechCycle::Hue8, {0.08, 192, 0.5}, 2},
    {" Signs B Sharp # ", LABTXT3D_BSigns, TechCycle::Hue8, {0.125, 192, 0.5}, 2},
    {" Signs B Soft # ", LABTXT3D_BSigns, TechCycle::Hue8, {0.08, 192, 0.5}, 2},
    {" City Patchwork A Sharp # ", LABTXT3D_Patchwork_City1, TechCycle::PatchworkA, {}, 64},
    {" City Patchwork A Soft # ", LABTXT3D_Patchwork_City1, TechCycle::PatchworkA, {}, 64},
    {" City Patchwork B Sharp # ", LABTXT3D_Patchwork_City2, TechCycle::PatchworkB, {}, 64},
    {" City Patchwork B Soft # ", LABTXT3D_Patchwork_City2, TechCycle::PatchworkB, {}, 64},
    {" City Patchwork C Sharp # ", LABTXT3D_Patchwork_City3, TechCycle::PatchworkC, {}, 64},
    {" City Patchwork C Soft # ", LABTXT3D_Patchwork_City3, TechCycle::PatchworkC, {}, 64},
};

// One group of four procedural colours of a patchwork cycle; the values that
// follow the cycle position B are base + perB * B.
struct ProcGroup
{
  // Lightness comes before saturation in the rows below, each followed by its change per B.
  double phasePerB;
  double startHue;
  double lightness, lightnessPerB;
  double saturation, saturationPerB;
  double hueStep, lightnessStep, saturationStep;
};

struct PatchworkCycle
{
  double step;          // of the Get8ColorCycle under the groups
  ProcGroup groups[3];  // entries 4-7, 8-11, 12-15
};

// For B = 0.5 the first group gets lightness 50 - 30 * 0.5 = 35 and saturation 10 + 30 * 0.5 = 25,
// and the second gets lightness 32 + 188 * 0.5 = 126 with a fixed saturation of 170.
constexpr PatchworkCycle kPatchworkA{0.08,
                                     {{1, 60, 50, -30, 10, 30, 20, 55, 0},
                                      {1, 180, 32, 188, 170, 0, 20, 0, 0},
                                      {1, 0, 200, -125, 65, 0, 10, -25, 5}}};
constexpr PatchworkCycle kPatchworkB{0.06,
                                     {{1, 60, 80, -40, 15, 15, 20, 40, 0},
                                      {2, 148, 64, 176, 90, 0, 10, 0, 0},
                                      {2, 28, 180, -96, 30, 0, 10, -20, 4}}};
constexpr PatchworkCycle kPatchworkC{0.06,
                                     {{1, 60, 80, -40, 15, 15, 20, 36, 0},
                                      {2, 148, 64, 176, 90, 0, 10, 0, 0},
                                      {2, 28, 180, -96, 30, 0, 10, -20, 4}}};

void buildPatchwork(floatcolor cycle[16], const PatchworkCycle& p, double b)
{
  // This has to run before the groups, which replace entries 4 to 15; only entries 0 to 3 of it
  // remain in the result.
  Get8ColorCycle(cycle, b, p.step, 192, 0.5);
  for (int k = 0; k < 3; ++k) {
    const ProcGroup& q = p.groups[k];
    // k = 0 writes from entry 4 and k = 2 from entry 12, which fills the 16 entries exactly.
    Get4ProcColorCycle(cycle + 4 * (k + 1), q.phasePerB * b, q.startHue,
                       q.lightness + q.lightnessPerB * b, q.saturation + q.saturationPerB * b,
                       q.hueStep, q.lightnessStep, q.saturationStep);
  }
}

void buildTechCycle(floatcolor cycle[16], const TechChoice& c, double b)
{
  // There is no default: a new kind of cycle without a case here would leave the previous colours
  // in place.
  switch (c.cycle) {
    case TechCycle::Hue16:
      return Get16ColorCycle(cycle, b, c.args[0], c.args[1], c.args[2], c.args[3]);
    case TechCycle::Hue8:
      return Get8ColorCycle(cycle, b, c.args[0], c.args[1], c.args[2]);
    case TechCycle::PatchworkA:
      return buildPatchwork(cycle, kPatchworkA, b);
    case TechCycle::PatchworkB:
      return buildPatchwork(cycle, kPatchworkB, b);
    case TechCycle::PatchworkC:
      return buildPatchwork(cycle, kPatchworkC, b);
  }
}

// ---- Wall choices --------------------------------------------------------------------

// The arguments of Get16ColorsShade after the hue position (bytes, as the
// wall cells' shade takes them).
struct WallShade
{
  double hueStep;
  uint8_t saturation, lightness, lightStep;
};

// When shaded is false the shade values are never read, which is why such a row can leave them
// empty.
struct WallChoice
{
  std::string_view label;
  CellTexture3DProc cell;
  bool shaded;  // false: the choice keeps the cycle it finds
  WallShade shade;
  double sharpness;  // k1
  double scale;      // k2 = scale * C
};

// As in the other list, the position is the value of A, so the order is part of what a stored
// parameter means. The first row is the one without a shade of its own.
constexpr WallChoice kWalls[kF34wallChoices] = {
    {" Square plates # ", LABTXT3D_StonesA, false, {}, 1.0, 8},
    {" Old Stones # ", LABTXT3D_StonesB, true, {0.06, 12, 130, 32}, 1.0, 8},
    {" Stone Wall C # ", LABTXT3D_StonesC, true, {0.03, 25, 120, 20}, 1.0, 8},
    {" Stone Wall D # ", LABTXT3D_StonesD, true, {0.05, 12, 160, 16}, 1.0, 8},
    {" Brick Wall A # ", LABTXT3D_bricksA, true, {0.02, 75, 128, 16}, 1.0, 8},
    {" Brick Wall B # ", LABTXT3D_bricksB, true, {0.02, 92, 84, 4}, 1.0, 16},
    {" Concrete Plates A # ", LABWALL_ConcreteA, true, {0.02, 20, 100, 24}, 1.0, 8},
    {" Concrete Plates B # ", LABWALL_ConcreteB, true, {0.02, 20, 100, 24}, 1.0, 8},
    {" Concrete Plates C  # ", LABWALL_ConcreteLines, true, {0.02, 20, 100, 24}, 1.0, 8},
    {" Plates & Windows # ", LABTXT3D_PlatesNWindow, true, {0.08, 20, 170, 10}, 2.0, 8},
    {" Stucco & Windows # ", LABTXT3D_WhiteNWindow, true, {0.04, 16, 128, 24}, 1.0, 8},
    {" Stones & Windows # ", LABTXT3D_StonesNWindow, true, {0.04, 16, 128, 24}, 1.0, 8},
    {" Ceramics A # ", LABTXT3D_CeramicsA, true, {0.04, 50, 100, 30}, 1.5, 8},
    {" Concrete Mix A # ", LABTXT3D_MotifB, true, {0.04, 20, 128, 24}, 1.5, 8},
    {" Concrete Mix B # ", LABTXT3D_MotifC, true, {0.04, 25, 128, 24}, 1.5, 8},
    {" Concrete Mix C # ", LABWALL_ConcreteMix, true, {0.04, 30, 128, 24}, 1.0, 8},
};

// trunc(A) when it names an entry of a list of `count`, else -1 (NaN,
// negative, too large).
int choiceOf(double a, int count)
{
  // The range is tested on the double, before the conversion, because converting NaN or a value
  // too large for int is undefined. With 16 entries 15.9 gives 15 and 16 gives -1, and -0.5 gives
  // -1 where plain truncation would give 0.
  return a >= 0 && a < count ? int(a) : -1;
}

F34cellTexture& texture(gfunc* g)
{
  return privateArea<F34cellTexture>(g);
}

// Where the texture is sampled and which code every corner starts from.
struct Placement
{
  // The offset is added after scaling, so it stays the same in texture space for any frequency.
  double offset;
  int16_t startCode;
};

// Tech noises sample at k2·p - 0.4375 from code 0. Walls sample at k2·p from
// code 1: the detail setting is on from start-up and nothing points the
// fractal record at a detail value (a missing one reads as on).
constexpr Placement kTechPlacement{-0.4375, 0};
constexpr Placement kWallPlacement{0.0, 1};

void sampleTexture(gfunc* g, const Placement& at)
{
  const F34cellTexture& tx = privateArea<F34cellTexture>(g);
  const int n = KV_batchLength();
  // A masked source is answered first, with no value, even if no texture has been chosen.
  if (f34_sourceMasked(g))
    return f34_fill(g, n, kF34noValue);
  // Only a valid A stores a cell function, so a null one means there is nothing to call; the batch
  // is then filled with zeros.
  if (tx.cell == nullptr)
    return f34_fill(g, n, kF34zero);
  const F34batch b = f34_batch(g);
  // The altitude pass hands over a null cycle in place of the colours, so the cell code is told
  // that none are wanted.
  const floatcolor* cycle = f34_altitudeOnly(g) ? nullptr : tx.cycle;
  const KVtables* t = f34_tables(g);
  // B does double duty: prepare uses it as the position in the colour cycle, and here it is read
  // afresh as the starting value of every sample.
  const double k = tx.scale, level = g->B;
  f34_eachSample(g, b, kF34noValue, [&](double x, double y, double z, int) {
    // The sample carries values both ways: red brings in the sharpness and value the level, and
    // the same fields bring back colour and height. It must be set up anew for each point, or one
    // point's colour would become the next one's sharpness.
    CellColorSample s;
    s.code = at.startCode;
    s.red = tx.sharpness;
    s.value = level;
    // With the tech offset, k = 2 and x = 1 give 2 - 0.4375 = 1.5625; the same offset is used on
    // all three axes.
    fmazeCityTexture(t, tx.cell, cycle, &s, k * x + at.offset, k * y + at.offset,
                     k * z + at.offset);
    return F34out{s.red / 32, s.green / 32, s.blue / 32, 4 * s.value};
  });
}

}  // namespace

void f34_procTechNoises_prepare(gfunc* g)
{
  F34cellTexture& tx = texture(g);
  const int v = choiceOf(g->A, kF34techChoices);
  // This is set before the range check, so even an A outside the list chooses between sharp and
  // soft. A = 7.9 counts as 7 and gives 1.5; a negative odd value has remainder -1 and is soft
  // too.
  tx.sharpness = kvnum::sat_i32(g->A) % 2 == 0 ? kTechSharp : kTechSoft;
  // This scale holds only for an A outside the list; a valid entry replaces it below.
  tx.scale = 2 * g->C;
  if (v < 0) {
    // The cell function an earlier choice stored stays.
    Get8ColorCycle(tx.cycle, g->B, 0.25, 255, 0.5);
    return;
  }
  const TechChoice& c = kTech[v];
  tx.cell = c.cell;
  // The scale is fixed at message 8, so a new C has no effect until prepare runs again.
  tx.scale = c.scale * g->C;
  buildTechCycle(tx.cycle, c, g->B);
}

void f34_procWalls_prepare(gfunc* g)
{
  F34cellTexture& tx = texture(g);
  const int v = choiceOf(g->A, kF34wallChoices);
  // Sharpness and scale are reset first, so an invalid A uses these defaults with whatever texture
  // was stored before.
  tx.sharpness = 1.0;
  tx.scale = 8 * g->C;
  if (v < 0)
    return;  // the cell function and cycle an earlier choice left stay
  const WallChoice& w = kWalls[v];
  tx.cell = w.cell;
  tx.sharpness = w.sharpness;
  tx.scale = w.scale * g->C;
  // For such an entry a change of B does not recolour the wall, though it still changes the level
  // passed in while sampling.
  if (!w.shaded)
    return;  // the cycle an earlier choice built stays
  Get16ColorsShade(tx.cycle, g->B, w.shade.hueStep, w.shade.saturation, w.shade.lightness,
                   w.shade.lightStep);
}

std::string_view f34_procTechNoises_label(const gfunc* g, int param)
{
  // Only the first parameter has a changing name; the others come from the descriptor, so param
  // must be a valid index into its list.
  if (param != 0)
    return kF34_procTechNoises.params[param].label;
  const int v = choiceOf(g->A, kF34techChoices);
  // A = 5.2 gives entry 5, \" Building A Soft # \", and an A outside the list gives an empty name.
  // The view points to a string literal, so it stays valid after the call.
  return v < 0 ? std::string_view{} : kTech[v].label;
}

std::string_view f34_procWalls_label(const gfunc* g, int param)
{
  if (param != 0)
    return kF34_procWalls.params[param].label;
  const int v = choiceOf(g->A, kF34wallChoices);
  // The same rule as for the tech list: A = 3.7 names entry 3, \" Stone Wall D # \".
  return v < 0 ? std::string_view{} : kWalls[v].label;
}

void f34_procTechNoises(gfunc* g)
{
  // A is not looked at here; the texture is the one prepare stored, so a new A needs message 8
  // before it shows.
  sampleTexture(g, kTechPlacement);
}

void f34_procWalls(gfunc* g)
{
  // The walls share the sampling code and differ from the tech noises only in offset and starting
  // code.
  sampleTexture(g, kWallPlacement);
}

int16_t f34_procTechNoises_handler(gfunc* g, int16_t msg, double* a, double* b, double* c)
{
  // The descriptor tells the common handler which member is meant, so this one must name the tech
  // descriptor and the next one the wall descriptor.
  return KV_memberHandler(kF34_procTechNoises, g, msg, a, b, c);
}

int16_t f34_procWalls_handler(gfunc* g, int16_t msg, double* a, double* b, double* c)
{
  return KV_memberHandler(kF34_procWalls, g, msg, a, b, c);
}
