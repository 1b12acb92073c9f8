#include "examples/gallery_trees.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "document/animation.h"
#include "document/compiledtrees.h"
#include "engine/catalog.h"
#include "engine/colorfuncs.h"
#include "engine/treemanage.h"
#include "examples/example_tree.h"

namespace kvexamples {

namespace {

constexpr double kPi = 3.141592653589793;

// One component: member (family, id) fed by `inputs`, at its defaults or at
// A, B, C when `set`.
struct Part
{
  uint16_t family;
  int16_t id;
  std::initializer_list<Link> inputs = {};
  bool set = false;
  double a = 0, b = 0, c = 0;
};

// A parameter change of one key: A, B, C of the component in `slot`.
struct KeyChange
{
  int slot;
  double a, b, c;
};

// One keyframe: its changes from the parameters before it, and its camera
// (centre and half-size; a half-size of 0 keeps the view) and palette
// (-1 keeps it).
struct Key
{
  std::initializer_list<KeyChange> changes = {};
  double x = 0, y = 0, half = 0;
  int palette = -1;
};

enum class Input : uint8_t
{
  kNone,
  kDefaultPicture,  // slot 0 without a file: the default picture stands in
  kMovie,           // slot 0 holds kGalleryMovieName beside the tree
};

enum class Sound : uint8_t
{
  kNone,
  kCircle,    // heard along the circle path
  kStraight,  // heard along a sweep in x
};

struct GalleryTree
{
  const char* name;
  std::initializer_list<Part> parts;
  int16_t colorFunction = 0;
  int palette = 0;
  std::initializer_list<Key> keys = {};
  bool cameraPath = false;
  std::initializer_list<Part> subtree = {};  // of the first compiled-tree component
  Input input = Input::kNone;
  Sound sound = Sound::kNone;
  int16_t octaves = 0;  // 0 keeps the document's
  double half = 0;      // half-size of a square view around 0; 0 keeps -pi..pi
  // The keys played once from the first to the last (a motion that must not
  // run back), rather than looping.
  bool clamped = false;
};

constexpr int16_t kClut1 = 0;  // a sine of the value into the palette: any range shows
constexpr int16_t kGeographic = kColorFuncGeographic;
constexpr int16_t kDirectRGB = 15;
constexpr int16_t kLinear = 12;  // the value 0 to 8 across the palette

// f21 " Ax+By+C" as a ramp a x + b y + c.
constexpr Part ramp(double a, double b, double c)
{
  return {kFamily21, 0, {}, true, a, b, c};
}

// The first tree is the one the gallery's movie shows (gallery_movie.cpp):
// f21 " Ripples" and " Hexagons" mixed by " Interpolate", whose mix goes
// from 0.1 to 0.9 and back (two looping keys: there and back again, with no
// still stretch).
const GalleryTree kGallery[] = {
    {.name = "Ripples cross-fading into hexagons",
     .parts = {{kFamily21, 15}, {kFamily21, 35}, {kFamily21, 44, {{0}, {1}}, true, 0.1}},
     .colorFunction = kGeographic,
     .keys = {{{{2, 0.1, 0, 0}}}, {{{2, 0.9, 0, 0}}}}},
    {.name = "Twirled fractal noise",
     .parts = {{kFamily22, 6}, {kFamily21, 12, {{0, 1}, {0, 2}}}},
     .colorFunction = kClut1},
    // The noise at a low amplitude: the waves steepen it, and the relief
    // shading of a steeper one clips to black.
    {.name = "Waves bending a fractal noise",
     .parts = {{kFamily22, 5}, {kFamily21, 12, {{0, 1}, {0, 2}}, true, 0.3, 0, 2}},
     .colorFunction = kGeographic},
    {.name = "Sine warp of a ridged fractal",
     .parts = {{kFamily22, 7}, {kFamily21, 47, {{0, 1}, {0, 2}}}},
     .colorFunction = kClut1,
     .palette = 1},
    {.name = "Complex map of Perlin noise",
     .parts = {{kFamily22, 10}, {kFamily21, 25, {{0, 1}, {0, 2}}}},
     .colorFunction = kClut1,
     .palette = 3},
    {.name = "Hexagonal mirrors of a lines noise",
     .parts = {{kFamily22, 8}, {kFamily21, 27, {{0, 1}, {0, 2}}}},
     .colorFunction = kClut1,
     .palette = 4},
    {.name = "Voronoi cells", .parts = {{kFamily21, 46}}, .colorFunction = kClut1, .palette = 2},
    // A wide view: many crystals, smaller than the member's own tree shows.
    {.name = "Crystal noise cells",
     .parts = {{kFamily21, 39}},
     .colorFunction = kClut1,
     .palette = 3,
     .half = 6},
    // Smaller blocks than the member's own (Frequency 3 for 4).
    {.name = "Mondrian blocks",
     .parts = {{kFamily24, 4, {}, true, 1, 0.5, 3}},
     .colorFunction = kDirectRGB},
    // Larger blocks than the member's own tree (Frequency 2.5 for 4).
    {.name = "City blocks",
     .parts = {{kFamily24, 6, {}, true, 1, 0.3, 2.5}},
     .colorFunction = kDirectRGB},
    // The heights of a city plan (plan 6, Amplitude 2, Frequency 4) read by
    // " Ax+B" as they are and spread through the fire palette: lit blocks
    // and towers between dark streets, a city at night seen from above.
    {.name = "City noises",
     .parts = {{kFamily24, 58, {}, true, 6, 2, 4}, {kFamily11, 0, {{0, 4}}, true, 1, 0}},
     .colorFunction = kClut1,
     .palette = 1},
    // A finer maze than the member's own tree (Frequency 3 for 2).
    {.name = "Hexagonal maze",
     .parts = {{kFamily24, 7, {}, true, 1, 0.25, 3}},
     .colorFunction = kDirectRGB},
    // The gasket's folded point coloured by concentric hues: every disk a
    // glowing sphere, the gasket's finer disks between them, over 48
    // inversion passes.
    {.name = "Apollonian gasket",
     .parts = {{kFamily25, 7}, {kFamily23, 18, {{0, 1}, {0, 2}}}},
     .colorFunction = kDirectRGB,
     .octaves = 48,
     .half = 2.2},
    // Recursion 8: the group's limit set fills the disk, and ripples of the
    // folded point draw each tile.
    {.name = "Kleinian tiling",
     .parts = {{kFamily25, 23, {}, true, 1, 0, 8}, {kFamily21, 15, {{0, 1}, {0, 2}}}},
     .colorFunction = kClut1,
     .octaves = 32,
     .half = 1.5},
    // Five disks around the centre, where the member's own tree has three.
    {.name = "Escher tiling",
     .parts = {{kFamily25, 27, {}, true, 5, -kPi, 0}},
     .colorFunction = kDirectRGB},
    // An inversion radius of 3 brings the whole view's hexagons inside the
    // disk; their values (0.35 to 2) spread over the palette by " Ax+B".
    {.name = "Hexagons through a disk inversion",
     .parts = {{kFamily25, 9, {}, true, 3, 0, 0},
               {kFamily21, 35, {{0, 1}, {0, 2}}},
               {kFamily11, 0, {{1}}, true, 4.9, -1.7}},
     .colorFunction = kLinear,
     .palette = 1},
    // A Z distortion of 0.4 and the Julia set of c = -0.75 + 0.15 i: other
    // shapes than the members' own trees show.
    {.name = "Mandelbrot set",
     .parts = {{kFamily31, 15, {}, true, 1, 0.4, 2}},
     .colorFunction = kClut1,
     .palette = 1},
    {.name = "Julia set",
     .parts = {{kFamily31, 10, {}, true, -0.75, 0.15, 0}},
     .colorFunction = kClut1,
     .palette = 3},
    {.name = "Moebius map of ripples",
     .parts = {{kFamily22, 58}, {kFamily21, 15, {{0, 1}, {0, 2}}, true, 5, 1, kPi}},
     .colorFunction = kClut1,
     .palette = 4},
    {.name = "Complex exponential of sines",
     .parts = {{kFamily42, 21}, {kFamily21, 5, {{0, 1}, {0, 2}}}},
     .colorFunction = kClut1},
    // The packed trees: two f23 colour fields (slots 0 and 1) packed by f41
    // " Pack" (slots 4 and 5) with a fourth channel each (slots 2 and 3),
    // then composited.
    // " Color Pyramids" and " RGB concentric hues" cross-faded half and
    // half: the pyramids' facets lit by the hues' glow.
    {.name = "Packed cross-fade of pyramids and hues",
     .parts = {{kFamily23, 28},
               {kFamily23, 18},
               ramp(0, 0, 1),
               ramp(0, 0, 1),
               {kFamily41, 0, {{0, 1}, {0, 2}, {0, 3}, {2, 1}}},
               {kFamily41, 0, {{1, 1}, {1, 2}, {1, 3}, {3, 1}}},
               {kFamily23, 6, {{4}, {5}}, true, 0.5}},
     .colorFunction = kDirectRGB},
    // " Color Bubbles" and " Lunar rocks" at the levels of hexagons and of
    // ripples:
    // wherever a ripple rises above its hexagon the rocks show, as rings
    // laid over the cells; a narrow feather keeps their edges sharp.
    {.name = "Packed maximum of bubbles and rock rings",
     .parts = {{kFamily23, 27},
               {kFamily23, 38},
               {kFamily21, 35},
               {kFamily21, 15},
               {kFamily41, 0, {{0, 1}, {0, 2}, {0, 3}, {2, 1}}},
               {kFamily41, 0, {{1, 1}, {1, 2}, {1, 3}, {3, 1}}},
               {kFamily24, 15, {{4}, {5}}, true, 0, 0, 0.1}},
     .colorFunction = kDirectRGB},
    // The dunes theme (4) over a sandy colour, which its terrain colours
    // show on (colour ramps would show through them), on a gentle relief
    // whose slopes the shading leaves lit at every size.
    {.name = "Theme filter over a fractal landscape",
     .parts = {ramp(1.0 / 16, 0, 0),
               ramp(0, 1.0 / 16, 0),
               {kFamily21, 12, {{0}, {1}}},
               {kFamily11, 0, {{2}}, true, 20, 30},
               ramp(0, 0, 5.5),
               ramp(0, 0, 4.5),
               ramp(0, 0, 3),
               {kFamily44, 17, {{4}, {5}, {6}, {3}}, true, 4, 0.3, 2}},
     .colorFunction = kDirectRGB,
     // A wide view, as the theme's detail is made for; the relief's noise
     // is read at the slow ramps so that it stays a landscape at that size.
     .half = 64},
    {.name = "Ridged fractal of 64 octaves",
     .parts = {{kFamily21, 47}},
     .colorFunction = kGeographic,
     .octaves = 64},
    {.name = "Multifractal of 128 octaves",
     .parts = {{kFamily21, 43}},
     .colorFunction = kClut1,
     .palette = 2,
     .octaves = 128},
    {.name = "Eroded fractal relief of 32 octaves",
     .parts = {{kFamily21, 50}},
     .colorFunction = kGeographic,
     .octaves = 32},
    {.name = "Ripples running outwards",
     .parts = {{kFamily21, 15}},
     .colorFunction = kClut1,
     .palette = 4,
     // Phase 6 first: the rings already on their way, unlike the still
     // ripples of the sound tree.
     .keys = {{{{0, 1, 6, kPi}}}, {{{0, 1, 32, kPi}}}},
     .clamped = true},
    // The twirl never unwinds to nothing on the frames a user sees first
    // (the start, the middle and the end of the loop).
    {.name = "Twirl winding up a fractal noise",
     .parts = {{kFamily22, 6}, {kFamily21, 12, {{0, 1}, {0, 2}}}},
     .colorFunction = kClut1,
     .palette = 3,
     .keys = {{{{0, 0.25, 3, 0}}}, {{{0, 0.25, 6, 0}}}, {{{0, 0.25, 4.5, 0}}}}},
    // Larger cells than "Voronoi cells" shows, so that the two differ in
    // more than their colours.
    {.name = "Voronoi cells changing palettes",
     .parts = {{kFamily21, 46}},
     .colorFunction = kClut1,
     .keys = {{.palette = 0}, {.palette = 1}, {.palette = 3}, {.palette = 4}},
     .half = 2},
    {.name = "Camera path into a fractal noise",
     .parts = {{kFamily21, 12}},
     .colorFunction = kGeographic,
     // The path starts on a view of its own, away from the sound tree's.
     .keys = {{.x = -0.6, .y = 0.3, .half = 2.4},
              {.x = 1, .y = 0.5, .half = 0.8},
              {.x = 1.3, .y = 0.7, .half = 0.2}},
     .cameraPath = true},
    {.name = "Compiled sub-tree of twirled ripples",
     .parts = {{kFamily21, kCompiledTreeId}},
     .colorFunction = kClut1,
     .palette = 4,
     .subtree = {{kFamily22, 6}, {kFamily21, 15, {{0, 1}, {0, 2}}}}},
    // A view a little inside -pi..pi: on -pi..pi the mirrors carry the
    // view's left edge onto the picture's edge, and the relief shading of
    // the direct colours, which compares each pixel with a point a small
    // step off it, reads the next repeat of the picture there and darkens
    // the whole column.
    {.name = "Default picture in mirrors",
     .parts = {{kFamily22, 21}, {kFamily23, 0, {{0, 1}, {0, 2}}}},
     .colorFunction = kDirectRGB,
     .input = Input::kDefaultPicture,
     .half = 3},
    {.name = "Movie of ripples, twirled",
     .parts = {{kFamily22, 6}, {kFamily23, 0, {{0, 1}, {0, 2}}}},
     .colorFunction = kDirectRGB,
     .input = Input::kMovie},
    {.name = "Sound of ripples on a circle",
     .parts = {{kFamily21, 15}},
     .colorFunction = kClut1,
     .palette = 4,
     .sound = Sound::kCircle},
    {.name = "Sound of a fractal noise sweep",
     .parts = {{kFamily21, 12}},
     .colorFunction = kGeographic,
     .sound = Sound::kStraight},
    {.name = "Sound of sines on a circle",
     .parts = {{kFamily21, 5}},
     .colorFunction = kClut1,
     .palette = 3,
     .sound = Sound::kCircle},
};

bool allBuilt(const GalleryTree& t)
{
  auto built = [](const Part& p) { return KV_catalogMember(p.family, p.id).real; };
  return std::all_of(t.parts.begin(), t.parts.end(), built) &&
         std::all_of(t.subtree.begin(), t.subtree.end(), built);
}

// Appends the parts to the tree; level-0 parts of a sub-tree read the
// owner's inlets on every input they are not linked on.
bool addParts(smalltree& tree, std::initializer_list<Part> parts, bool subtree)
{
  for (const Part& p : parts) {
    gfunc* g = addMember(tree, p.family, p.id, p.inputs);
    if (g == nullptr)
      return false;
    if (p.set)
      setParams(g, p.a, p.b, p.c);
    if (subtree && g->level == 0)
      for (int k = 0; k < smalltree_familyInputs(p.family); ++k)
        if (g->sources[k] == nullptr)
          g->inlets[k].source = int16_t(kSourceSubtreeInlet1 + k);
  }
  return true;
}

bool giveSubtree(sfuncSystem* doc, const GalleryTree& t, const std::string& name)
{
  gfunc* owner = nullptr;
  for (int s = 0; s < doc->tree.count && owner == nullptr; ++s)
    if (doc->tree.funcs[s].funcID == kCompiledTreeId)
      owner = &doc->tree.funcs[s];
  smalltree* sub = owner != nullptr ? smalltree_Allocate(doc, owner) : nullptr;
  if (sub == nullptr)
    return false;
  smalltree_newCT(doc, owner, sub);
  sub->count = 0;
  sub->rootLevel = 0;
  if (!addParts(*sub, t.subtree, true))
    return false;
  sub->name[0] = uint8_t(std::min<size_t>(name.size(), sizeof sub->name - 1));
  std::copy_n(name.begin(), sub->name[0], sub->name + 1);
  return true;
}

void setView(sfuncSystem* doc, double x, double y, double half)
{
  doc->view = {x - half, x + half, y - half, y + half};
}

// Writes the keys: each one's changes applied to the parameters before it.
void addKeys(sfuncSystem* doc, const GalleryTree& t)
{
  for (const Key& key : t.keys) {
    for (const KeyChange& c : key.changes) {
      gfunc* g = &doc->tree.funcs[c.slot];
      g->A = c.a;
      g->B = c.b;
      g->C = c.c;
    }
    if (key.half > 0)
      setView(doc, key.x, key.y, key.half);
    if (key.palette >= 0)
      doc->tables.gradientKeys = examplePalette(key.palette);
    Anim_Add_KeyFrame(doc);
  }
  doc->animation.mode = t.clamped ? kAnimKeysClamped : kAnimKeysLooping;
  doc->animation.cameraPath = t.cameraPath ? 1 : 0;
  // The picture the browser shows first is key 0's.
  if (t.keys.size() > 0)
    Anim_selectKey(doc, 0, kAnimUpdateStill);
}

void setInput(sfuncSystem* doc, Input input)
{
  KVinputSlot& slot = doc->inputs[0];
  slot.sourceKind = kInputOwnFile;
  slot.file.name[0] = 0;
  if (input == Input::kMovie) {
    // The movie plays at the document's frame rate, looping, rather than
    // stretched over the animation (24 frames over 600 would each be held
    // for 25).
    slot.movieMode = 1;
    const std::string name = kGalleryMovieName;
    slot.file.name[0] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), slot.file.name + 1);
  }
}

}  // namespace

const char* const kGalleryMovieName = "Ripples movie.mov";

int galleryCount()
{
  return int(std::size(kGallery));
}

std::string galleryFileName(int index)
{
  return fileNameFor(kGallery[index].name, ".kovr");
}

bool buildGalleryTree(sfuncSystem* doc, int index)
{
  const GalleryTree& t = kGallery[index];
  if (!allBuilt(t)) {
    std::fprintf(stderr, "make_examples: \"%s\" uses a member that is not built\n", t.name);
    return false;
  }
  smalltree& tree = doc->tree;
  tree.count = 0;
  tree.rootLevel = 0;
  if (!addParts(tree, t.parts, false))
    return false;
  if (t.subtree.size() > 0 && !giveSubtree(doc, t, t.name))
    return false;
  if (t.half > 0)
    setView(doc, 0, 0, t.half);
  if (t.octaves > 0)
    doc->fractal.octaves = t.octaves;
  if (t.input != Input::kNone)
    setInput(doc, t.input);
  doc->tables.gradientKeys = examplePalette(t.palette);
  arb_ServiceChanges(doc, false);
  arb_setColorfunc(doc, t.colorFunction, true);
  doc->movie.soundTree = t.sound != Sound::kNone ? 1 : 0;
  doc->movie.soundPathStraight = t.sound == Sound::kStraight ? 1 : 0;
  addKeys(doc, t);
  return true;
}

}  // namespace kvexamples
