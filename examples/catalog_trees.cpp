#include "examples/catalog_trees.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>

#include "components/common/member.h"
#include "document/compiledtrees.h"
#include "engine/catalog.h"
#include "engine/colorfuncs.h"
#include "engine/treemanage.h"
#include "examples/example_tree.h"

namespace kvexamples {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInvTwoPi = 0.15915494309189535;  // 1 / (2 pi)

// ---- What feeds a member's inputs --------------------------------------------

enum class Feed : uint8_t
{
  kMaster,         // the input's default: master x, y, array 3, array 4
  kZRamp,          // (y + pi) / (2 pi): a slow field rising up the view, 0 to 1
  kZEight,         // 8 (y + pi) / (2 pi): a height rising up the view over the
                   // colour scale, 0 to 8
  kPassY,          // the master y passed through f21 " Ax+By+C"
  kLoopPacked,     // the loop's colour and value packed into one link
  kRelief,         // f21 " Fractal noise" as a gentle altitude, 2 x - 20: the
                   // theme filter's relief shading stays within its range
  kWRamp,          // (x + pi) / (2 pi): rising to the right
  kColour,         // on input k (1..3), output k of a colour member
  kPackedA,        // that colour and the w ramp packed into one link (f41 " Pack")
  kPackedB,        // a second colour (concentric hues) and the z ramp, packed
  kRipples,        // f21 " Ripples": a height field
  kLoopWave,       // inside the loop of f11 " Iterations": a value whose shape
                   // changes at each pass (see FeedBuilder::loopValue)
  kLoopColour,     // on input k (1..3), output k of f23 " RGB concentric hues" fed
                   // that value: a colour that changes at each pass
  kPassX,          // the master x passed through f21 " Ax+By+C" (a component's output)
  kSpots3d,        // f31 " 3D Spots": a density field
  kDeformF,        // f22 " Complex Map": the F a Looper iterates
  kDeformG,        // f22 " Scale Offset" at 0.6, 0.8, 0.7: the G a Looper iterates
  kCityCode,       // 41: a city texture's level code where it draws buildings
  kRadial,         // f21 " Radial": the angle about the centre, folded to 0..pi
  kPackedRipples,  // the second colour with f21 " Ripples" as its alpha, packed
  // f21 " Sin x + Sin y" at frequency 2: 0 along a lattice of curves across
  // the view, for members that draw where their input is near 0.
  kSinLattice,
  // A second point and values over the colour scale:
  kSecondPoint,  // on inputs 3 and 4, outputs 1 and 2 of an f22 deformer (see
                 // kSecondPoints): a second point Q moved from the plane
  kWEight,       // 8 (x + pi) / (2 pi): rising to the right over the colour scale, 0 to 8
  kSoftColour,   // on input k (1..3), output k of f23 " RGB soft random hues":
                 // muted blobs of mid tones, which colour operations change
  // Fields of the plane packed:
  kPackedFields,  // f41 " Pack" of ripples (red), then x, y and y again over the
                  // colour scale (green, blue, alpha): a colour that only the
                  // unpacking members show
};

using Feeds = std::array<Feed, 4>;

constexpr Feeds kPlane = {Feed::kMaster, Feed::kMaster, Feed::kMaster, Feed::kMaster};
constexpr Feeds kPlaneZ = {Feed::kMaster, Feed::kMaster, Feed::kZRamp, Feed::kMaster};
constexpr Feeds kPlaneZW = {Feed::kMaster, Feed::kMaster, Feed::kZRamp, Feed::kWRamp};
constexpr Feeds kColourW = {Feed::kColour, Feed::kColour, Feed::kColour, Feed::kWRamp};
constexpr Feeds kPackedPair = {Feed::kPackedA, Feed::kPackedB, Feed::kZRamp, Feed::kWRamp};
constexpr Feeds kRipplesFirst = {Feed::kRipples, Feed::kMaster, Feed::kMaster, Feed::kMaster};
constexpr Feeds kRipplesThird = {Feed::kMaster, Feed::kMaster, Feed::kRipples, Feed::kMaster};
constexpr Feeds kLoop = {Feed::kLoopWave, Feed::kMaster, Feed::kMaster, Feed::kMaster};
constexpr Feeds kLoopColourW = {Feed::kLoopColour, Feed::kLoopColour, Feed::kLoopColour,
                                Feed::kLoopWave};
constexpr Feeds kNormalOfRipples = {Feed::kPassX, Feed::kMaster, Feed::kRipples, Feed::kMaster};
constexpr Feeds kDensityThird = {Feed::kMaster, Feed::kMaster, Feed::kSpots3d, Feed::kMaster};
constexpr Feeds kLooperPair = {Feed::kDeformF, Feed::kMaster, Feed::kDeformG, Feed::kMaster};
constexpr Feeds kLoopColourZ = {Feed::kLoopColour, Feed::kLoopColour, Feed::kLoopWave,
                                Feed::kMaster};
constexpr Feeds kColourHeight = {Feed::kColour, Feed::kColour, Feed::kColour, Feed::kZEight};
constexpr Feeds kLoopPackedPair = {Feed::kLoopPacked, Feed::kPackedB, Feed::kZRamp, Feed::kWRamp};
constexpr Feeds kPlaneHeight = {Feed::kMaster, Feed::kMaster, Feed::kZEight, Feed::kMaster};
constexpr Feeds kColourRelief = {Feed::kColour, Feed::kColour, Feed::kColour, Feed::kRelief};
constexpr Feeds kColourRipples = {Feed::kColour, Feed::kColour, Feed::kColour, Feed::kRipples};
// x, a height, a level code and y: the plan of a city on inputs 1 and 4.
constexpr Feeds kCityPlan = {Feed::kMaster, Feed::kZRamp, Feed::kMaster, Feed::kPassY};
// P the plane, Q a point that changes at each pass of a loop: the loop's
// value as x and the y of the plane moved by " Complex Map" (with w left at
// its default, Q would stay near one point and its passes would add only a
// near-even shade to P's).
constexpr Feeds kPlaneAndLoopPoint = {Feed::kMaster, Feed::kMaster, Feed::kLoopWave,
                                      Feed::kSecondPoint};
// The plane twice: P and Q the same point.
constexpr Feeds kPlaneTwice = {Feed::kMaster, Feed::kMaster, Feed::kPassX, Feed::kPassY};
// x, y, a level code of buildings and y again as the height: fronts of lit
// buildings above the ground.
constexpr Feeds kCityBuildings = {Feed::kMaster, Feed::kMaster, Feed::kCityCode, Feed::kPassY};
// P the plane, Q the plane moved by an f22 deformer: two points unlike each
// other almost everywhere.
constexpr Feeds kPlaneAndMapped = {Feed::kMaster, Feed::kMaster, Feed::kSecondPoint,
                                   Feed::kSecondPoint};
// Two packed colours, then an alpha and a w that rise over the colour scale.
constexpr Feeds kPackedPairEight = {Feed::kPackedA, Feed::kPackedB, Feed::kZEight, Feed::kWEight};
// A colour and, as w, a second packed colour.
constexpr Feeds kColourAndPacked = {Feed::kColour, Feed::kColour, Feed::kColour, Feed::kPackedB};
// The plane (x, y, z) and ripples as w.
constexpr Feeds kPlaneRipplesW = {Feed::kMaster, Feed::kMaster, Feed::kZRamp, Feed::kRipples};
// Two packed colours, the second at the level of ripples.
constexpr Feeds kPackedOverRipples = {Feed::kPackedA, Feed::kPackedRipples, Feed::kZRamp,
                                      Feed::kWRamp};
// x, y, then ramps rising to the right and up over the colour scale.
constexpr Feeds kPlaneWEightZEight = {Feed::kMaster, Feed::kMaster, Feed::kWEight, Feed::kZEight};
// A colour and a w rising over the colour scale.
constexpr Feeds kColourWEight = {Feed::kColour, Feed::kColour, Feed::kColour, Feed::kWEight};
// A colour of mid tones and the w ramp.
constexpr Feeds kSoftColourW = {Feed::kSoftColour, Feed::kSoftColour, Feed::kSoftColour,
                                Feed::kWRamp};

// The feed a family's input connector code asks for: the plane, slow ramps
// for a third and fourth scalar input, colours for colour inputs.
Feeds familyFeeds(int16_t inputCode, int outputs)
{
  switch (inputCode) {
    case kConnThree:
    case kConnThreeOut:
      return kPlaneZ;
    case kConnFourValueFirst:
      return kPlaneZW;
    case kConnFour:  // f41 (one output) reads four scalars, f43 a colour and w
      return outputs == 1 ? kPlaneZW : kColourW;
    case kConnFourF44:
      return kColourW;
    default:
      return kPlane;
  }
}

// The input connector code member (family, id) is bound with: its
// descriptor's, or the family's where the descriptor keeps it.
int16_t inputCodeOf(uint16_t family, int16_t id)
{
  const KVmemberDesc* d = KV_memberDesc(family, id);
  return d != nullptr && d->inputCode >= 0 ? d->inputCode : KV_familyInfo(family)->inputCode;
}

// ---- Members fed their own way --------------------------------------------------

// Packed compositing members: two packed colours, then z and w.
constexpr int16_t kF23Packed[] = {6, 7, 15, 16, 35};
constexpr int16_t kF24Packed[] = {14, 16, 44, 45, 55};
constexpr int16_t kF33Packed[] = {9, 11, 15, 16, 36, 47};
constexpr int16_t kF34Packed[] = {14, 15, 29, 42, 47};
constexpr int16_t kF43Packed[] = {4, 10, 15, 18, 20, 21};
// f33 colour operations: a colour in, a colour out.
constexpr int16_t kF33Colour[] = {7, 37, 50};
// Memory members: inside the loop of " Iterations", fed a value or a colour
// (and a value as w) that changes at each pass.
constexpr int16_t kF11Loop[] = {29, 30, 40, 50, 54};
constexpr int16_t kF33Loop[] = {28, 30, 35, 51};
// The depth sort keeps the colour nearest in z: z is the loop's value.
constexpr int16_t kF33LoopDepth[] = {29};
constexpr int16_t kF43Loop[] = {8, 9, 11, 12, 13};
constexpr int16_t kF44Loop[] = {1, 2, 8, 11, 12, 13};
// Members that read a height field's neighbourhood (bump, gradient, slope,
// derivative).
constexpr int16_t kF11Height[] = {15, 26, 51};
constexpr int16_t kF12Height[] = {8};
constexpr int16_t kF33Normal[] = {23};
constexpr int16_t kF33Elevation[] = {25};
constexpr int16_t kF33Density[] = {26};
// Blends of their first inputs by another: a height field as the weight
// (x and y blended by a ramp would be one more ramp).
constexpr int16_t kF21Blend[] = {44};
constexpr int16_t kF31Blend[] = {8, 21, 40, 41};
// The smooth floor shapes w: ripples rather than a ramp.
constexpr int16_t kF44Floor[] = {6};
// The Loopers: a moved point F on input 1 and G on input 3, iterated (the
// f23 Looper iterates F alone).
constexpr int16_t kF23Looper[] = {44};
constexpr int16_t kF43Loopers[] = {26, 27, 28};
// Textures, mazes and lit windows whose third input is a height that raises
// them (the textures appear above 0 and are whole from 4 on; the mazes'
// walls rise with it; the windows light up level by level).
constexpr int16_t kF34Height[] = {5, 8, 9, 10, 11, 18, 22, 38};
// The theme filter: a colour and an altitude.
constexpr int16_t kF44Relief[] = {17};
// The city textures: a plan on inputs 1 and 4, or buildings by their code.
constexpr int16_t kF44City[] = {16};
constexpr int16_t kF42City[] = {31};
// " Split 4" picks the shortest of Q and four shifts of P: Q = P folds the
// plane.
constexpr int16_t kF42Split[] = {25};
// " Alternate Split " gives P outside loops; inside one it alternates
// between P and Q from pass to pass.
constexpr int16_t kF42Alternate[] = {27};
// Members that take w as an alpha on the colour scale.
constexpr int16_t kF43Alpha[] = {2};
// Packed memory members: inside a loop, fed a packed colour that changes at
// each pass.
constexpr int16_t kF33PackedLoop[] = {53};
// The packed memory blend: a fixed packed colour first, the colour that
// changes at each pass blended onto what the passes before left.
constexpr int16_t kF34PackedLoop[] = {46};
constexpr Feeds kLoopPackedSecond = {Feed::kPackedB, Feed::kLoopPacked, Feed::kZRamp, Feed::kWRamp};
// The unpacking members: a packed colour of fields of the plane to take
// apart (a packed feed colour would come out as that colour's own tree).
constexpr int16_t kF13Unpack[] = {0};
constexpr int16_t kF14Unpack[] = {0};
constexpr Feeds kPackedOnly = {Feed::kPackedFields, Feed::kMaster, Feed::kMaster, Feed::kMaster};
// Values that rise and fall in rings: the indexed gradient colours them (on a ramp it
// would be one more gradient beside the main one).
constexpr int16_t kF13Rings[] = {7};
// The packed maximum: the second colour's alpha rises and falls in rings,
// over the first colour's ramp.
constexpr int16_t kF24PackedRings[] = {15, 35};
// A circular motion read at the angle about the centre: the pattern it
// moves through, laid around the centre.
constexpr int16_t kF12Angle[] = {3};
constexpr Feeds kAngle = {Feed::kRadial, Feed::kMaster, Feed::kMaster, Feed::kMaster};
// f14's main gradient over the soft hues' red: blobs of mid tones coloured by
// it, not a ramp along x as f13's.
constexpr int16_t kF14SoftRed[] = {7};
// f14's hue wheel over the ripples' heights: rings of hues.
constexpr int16_t kF14HueRings[] = {9};
constexpr int16_t kF13Lattice[] = {6};
// A random motion read along y: each row of the plane moved by it.
constexpr int16_t kF12AlongY[] = {4};
constexpr Feeds kAlongY = {Feed::kPassY, Feed::kMaster, Feed::kMaster, Feed::kMaster};
// The neon lines glow where their input is near 0: along a lattice of curves
// across the view rather than one line on black.
constexpr int16_t kF13Neon[] = {9};
// The floor cuts the lattice's hollows and crests into flat plateaus.
constexpr int16_t kF11Lattice[] = {23};
constexpr int16_t kF14Neon[] = {4};
constexpr Feeds kNeonLattice = {Feed::kSinLattice, Feed::kMaster, Feed::kMaster, Feed::kMaster};
// f31 and f34 members whose third input shows best as a field of its own:
// the sine shader's contrast and the packed blue over ripples; the ridged
// noise roughening up the view and the shapes coloured along their colour
// cycle by a height that rises over half of it.
constexpr int16_t kF31OverRipples[] = {3, 6, 27, 32};
constexpr int16_t kF31RisingZ[] = {1, 16, 37};
constexpr int16_t kF34CycleZ[] = {0, 1, 2, 3, 4, 39};
// f34 layers chosen by level: a layer at the level of ripples.
constexpr int16_t kF34RippledLayer[] = {13, 16, 48};
// An alpha composition whose third layer's level rises over the colour
// scale.
constexpr int16_t kF34AlphaEight[] = {17};
// f42 members that mix P and Q (sums, blends, choices): Q a moved plane.
constexpr int16_t kF42Mixed[] = {0, 5, 13, 16, 23, 26, 30};
// f43 packed layers whose alpha and w read the colour scale; colours
// multiplied or blended by a second colour; points moved by ripples.
constexpr int16_t kF43AlphaEight[] = {14, 16, 17, 19, 23};
constexpr int16_t kF43ByColour[] = {1, 3};
constexpr int16_t kF43PointByW[] = {5, 6};
// The depth-sorted blend: the second colour's depth rises and falls in
// rings, so that the first is seen through it ring by ring.
constexpr int16_t kF43RippledDepth[] = {22};
constexpr Feeds kPackedPairRippledZ = {Feed::kPackedA, Feed::kPackedB, Feed::kRipples,
                                       Feed::kWRamp};
// The product of all four inputs with ripples as w: rings in a saddle.
constexpr int16_t kF41RippledW[] = {5};
// Points displaced by a height: ripples.
constexpr int16_t kF32RippledZ[] = {11};
// A plane in perspective raised by ripples.
constexpr int16_t kF33RippledZ[] = {13};
// z kept within a ring: a height over the colour scale, which the sines
// stripe inside the ring and leave flat outside it.
constexpr int16_t kF33Height[] = {32};
// f41 " Pack": its four channels from the plane and two ramps over the
// colour scale (fed a colour, it would only pass it on).
constexpr int16_t kF41Channels[] = {0};
// f44 members whose alpha reads the colour scale: an alpha rising to the
// right, ripples as the alpha a member rescales.
constexpr int16_t kF44AlphaEight[] = {3, 14};
constexpr int16_t kF44RippledAlpha[] = {7};
// f33 colour operations that leave saturated hues as they are.
constexpr int16_t kF33MidTones[] = {6, 34, 38, 39, 44};
// The Bezier gradient over the ripples' heights, not along x as the main
// gradients; the gamma of f13 on a value rising up the view over the colour
// scale; the alpha shade darkening the linear hues down the view; the colour
// shift moving the soft hues' mid tones.
constexpr int16_t kF23OverRipples[] = {43};
constexpr int16_t kF13RisingY[] = {5};
constexpr Feeds kRisingY = {Feed::kZEight, Feed::kMaster, Feed::kMaster, Feed::kMaster};
constexpr int16_t kF44RippledAlphaShade[] = {5};
constexpr int16_t kF44MidTones[] = {10};
// The gradient of the largest of x, y and z: the plane and the z ramp.
constexpr int16_t kF33Largest[] = {49};
// f33 packed layers whose alpha and third layer read the colour scale.
constexpr int16_t kF33AlphaEight[] = {10, 33};
// Compiled trees of one-input families read a field of the plane rather
// than x alone; the f43 and f44 chains take ripples as w.
constexpr int16_t kCompiledTree[] = {kCompiledTreeId};

struct MemberFeeds
{
  uint16_t family;
  std::span<const int16_t> ids;
  Feeds feeds;
};

constexpr MemberFeeds kMemberFeeds[] = {
    {kFamily23, kF23Packed, kPackedPair},
    {kFamily24, kF24Packed, kPackedPair},
    {kFamily33, kF33Packed, kPackedPair},
    {kFamily34, kF34Packed, kPackedPair},
    {kFamily43, kF43Packed, kPackedPair},
    {kFamily33, kF33Colour, kColourW},
    {kFamily11, kF11Loop, kLoop},
    {kFamily33, kF33Loop, kLoopColourW},
    {kFamily33, kF33LoopDepth, kLoopColourZ},
    {kFamily43, kF43Loop, kLoopColourW},
    {kFamily44, kF44Loop, kLoopColourW},
    {kFamily23, kF23Looper, kLooperPair},
    {kFamily43, kF43Loopers, kLooperPair},
    {kFamily34, kF34Height, kPlaneHeight},
    {kFamily43, kF43Alpha, kColourHeight},
    {kFamily33, kF33PackedLoop, kLoopPackedPair},
    {kFamily34, kF34PackedLoop, kLoopPackedSecond},
    {kFamily44, kF44Relief, kColourRelief},
    {kFamily44, kF44City, kCityPlan},
    {kFamily42, kF42City, kCityBuildings},
    {kFamily42, kF42Split, kPlaneTwice},
    {kFamily42, kF42Alternate, kPlaneAndLoopPoint},
    {kFamily11, kF11Height, kRipplesFirst},
    {kFamily21, kF21Blend, kRipplesFirst},
    {kFamily31, kF31Blend, kRipplesThird},
    {kFamily44, kF44Floor, kColourRipples},
    {kFamily12, kF12Height, kRipplesFirst},
    {kFamily33, kF33Normal, kNormalOfRipples},
    {kFamily33, kF33Elevation, kRipplesThird},
    {kFamily33, kF33Density, kDensityThird},
    {kFamily13, kF13Unpack, kPackedOnly},
    {kFamily14, kF14Unpack, kPackedOnly},
    {kFamily11, kF11Lattice, kNeonLattice},
    {kFamily13, kF13Rings, kRipplesFirst},
    {kFamily24, kF24PackedRings, kPackedOverRipples},
    {kFamily12, kF12Angle, kAngle},
    {kFamily12, kF12AlongY, kAlongY},
    {kFamily13, kF13Neon, kNeonLattice},
    {kFamily14, kF14Neon, kNeonLattice},
    {kFamily14, kF14SoftRed, kSoftColourW},
    {kFamily14, kF14HueRings, kRipplesFirst},
    {kFamily13, kF13Lattice, kNeonLattice},
    {kFamily31, kF31OverRipples, kRipplesThird},
    {kFamily31, kF31RisingZ, kPlaneHeight},
    {kFamily34, kF34CycleZ, kPlaneHeight},
    {kFamily34, kF34RippledLayer, kPackedOverRipples},
    {kFamily34, kF34AlphaEight, kPackedPairEight},
    {kFamily42, kF42Mixed, kPlaneAndMapped},
    {kFamily43, kF43AlphaEight, kPackedPairEight},
    {kFamily43, kF43ByColour, kColourAndPacked},
    {kFamily43, kF43PointByW, kPlaneRipplesW},
    {kFamily43, kF43RippledDepth, kPackedPairRippledZ},
    {kFamily41, kF41RippledW, kPlaneRipplesW},
    {kFamily32, kF32RippledZ, kRipplesThird},
    {kFamily33, kF33RippledZ, kRipplesThird},
    {kFamily33, kF33Height, kPlaneHeight},
    {kFamily33, kF33MidTones, kSoftColourW},
    {kFamily23, kF23OverRipples, kRipplesFirst},
    {kFamily13, kF13RisingY, kRisingY},
    {kFamily44, kF44RippledAlphaShade, kColourHeight},
    {kFamily44, kF44MidTones, kSoftColourW},
    {kFamily41, kF41Channels, kPlaneWEightZEight},
    {kFamily44, kF44AlphaEight, kColourWEight},
    {kFamily44, kF44RippledAlpha, kColourRipples},
    {kFamily33, kF33Largest, kPlaneZ},
    {kFamily33, kF33AlphaEight, kPackedPairEight},
    {kFamily11, kCompiledTree, kNeonLattice},
    {kFamily12, kCompiledTree, kRipplesFirst},
    {kFamily13, kCompiledTree, kAngle},
    {kFamily14, kCompiledTree, kNeonLattice},
    {kFamily43, kCompiledTree, kColourRipples},
    {kFamily44, kCompiledTree, kSoftColourW},
};

// The f22 deformer that moves Q for the f42 members that mix P and Q, chosen
// so that each mix shows: " Complex Map" (the default), " Twirl", " x+Asin
// y, y+Asin x", " Sin x, sin y", " Waves" and " Ring Space".
struct SecondPoint
{
  int16_t id;
  int16_t deformer;
};
constexpr int16_t kDefaultSecondPoint = 10;  // f22 " Complex Map"
constexpr SecondPoint kSecondPoints[] = {{5, 6}, {13, 4}, {16, 1}, {26, 5}, {30, 23}};

int16_t secondPointDeformer(uint16_t family, int16_t id)
{
  if (family == kFamily42)
    for (const SecondPoint& p : kSecondPoints)
      if (p.id == id)
        return p.deformer;
  return kDefaultSecondPoint;
}

const MemberFeeds* memberFeedsOf(uint16_t family, int16_t id)
{
  for (const MemberFeeds& m : kMemberFeeds)
    if (m.family == family && std::find(m.ids.begin(), m.ids.end(), id) != m.ids.end())
      return &m;
  return nullptr;
}

// One member named by family and id.
struct MemberRef
{
  uint16_t family;
  int16_t id;
};

bool listed(std::span<const MemberRef> members, uint16_t family, int16_t id)
{
  return std::any_of(members.begin(), members.end(),
                     [&](const MemberRef& m) { return m.family == family && m.id == id; });
}

// Members whose value comes from a picture: the default picture stands in
// when the tree is read, but not while it is made, so their range is the
// component scale (8 is full intensity) rather than measured.
constexpr MemberRef kPictureMembers[] = {{kFamily21, 30}, {kFamily21, 31}, {kFamily21, 34}};

// ---- Members shown their own way ---------------------------------------------------

// How a member's picture is made from its outputs.
enum class Show : uint8_t
{
  kByOutputs,   // a value through a palette, a moved point (two outputs) through
                // f21 " Hexagons", three or more outputs as a colour
  kPoint,       // outputs 1 and 2 are a moved point: through " Hexagons"
  kPointSum,    // a loop's moved point through " Hexagons", summed over the
                // loop's steps by f11 " Memory Add" (for a Looper, whose last
                // point alone is G iterated to a near constant, and members
                // that change from pass to pass)
  kSolidPoint,  // outputs 1 to 3 are a point in space (where a ray meets a
                // surface): through f33 " 3D Sines", which stripes the surface
  kFirst,       // output 1 is a level (not a point): through a palette
  kFourth,      // output 4 is the value the member changes (an altitude or an
                // alpha): through a palette
  kOnScale,     // the value through the palette as it is on the colour scale
                // (0 to 8), not spread over its range: for a member that
                // moves its input by a constant
  kPointAdded,  // outputs 1 and 2 added to x and y: the plane moved by them,
                // through " Hexagons"
  // Two more ways:
  kRingsPoint,   // outputs 1 and 2 are a moved point: through f21 " Distance",
                 // rings of the palette about the origin that show where the
                 // plane went (for members that move it as a whole)
  kOnLight,      // a value through the palette from its light end down, for
                 // members whose picture is mostly their lowest value (scattered
                 // spots): the ground is light rather than dark
  kAlphaShaded,  // outputs 1 to 4 are a colour and its alpha: through f44 " RGB
                 // * alpha", which darkens the colour where the alpha is low
  kGraph,        // a value of x drawn as its graph: the value less y (y scaled
                 // to the value's range, with a margin above and below), so
                 // that the palette's bands follow the curve (for members whose
                 // profile across x alone reads as a plain ramp or wave)
};

// Parameters the example sets where the defaults hide what the member does
// (an identity, a zero amplitude); kKeep leaves one at its default.
constexpr double kKeep = std::numeric_limits<double>::quiet_NaN();

struct Params
{
  bool set = false;
  double a = kKeep, b = kKeep, c = kKeep;
};

constexpr Params params(double a, double b = kKeep, double c = kKeep)
{
  return {true, a, b, c};
}

// The example's parameters over the member's defaults.
void applyParams(gfunc* g, const Params& p)
{
  auto chosen = [](double value, double kept) { return std::isnan(value) ? kept : value; };
  setParams(g, chosen(p.a, g->A), chosen(p.b, g->B), chosen(p.c, g->C));
}

// The view of the example: -pi..pi unless set.
constexpr KVviewRect kUsualView = {0, 0, 0, 0};
constexpr KVviewRect square(double half)
{
  return {-half, half, -half, half};
}
// x and y on the colour scale, 0 to 8 (8 is full intensity), for the
// members that turn a value on that scale into a colour.
constexpr KVviewRect kColourScaleView = {0, 8, 0, 8};

// One member's example settings, chosen from what the member does.
struct MemberExample
{
  uint16_t family;
  int16_t id;
  Params params = {};
  Show show = Show::kByOutputs;
  KVviewRect view = kUsualView;
};

constexpr Show kPoint = Show::kPoint;
constexpr Show kPointSum = Show::kPointSum;
constexpr Show kSolid = Show::kSolidPoint;
constexpr Show kFirst = Show::kFirst;
constexpr Show kFourth = Show::kFourth;
constexpr Show kOutputs = Show::kByOutputs;
constexpr Show kOnScale = Show::kOnScale;
constexpr Show kPointAdded = Show::kPointAdded;
constexpr Show kRings = Show::kRingsPoint;
constexpr Show kOnLight = Show::kOnLight;
constexpr Show kShaded = Show::kAlphaShaded;
constexpr Show kGraph = Show::kGraph;

constexpr MemberExample kMemberExamples[] = {
    // f11: a plateau between -1 and 1 (Size 1) on a value from -pi to pi;
    // A/x away from its pole; wide grains dipping from a light ground; many
    // levels to the view.
    {kFamily11, 2, params(3)},
    {kFamily11, 11, {}, kOutputs, {1, 5, -2, 2}},
    // sin(Bx)/sin(x) is 0 at x = 0 by definition: no column falls there.
    {kFamily11, 33, params(1, 4), kGraph, {-3.03, 3.27, -kPi, kPi}},
    {kFamily11, 34, params(2, 1, 1)},
    {kFamily11, 36, params(3, 1, -2)},
    // Members whose profile across x reads as one more ramp, wave or bump,
    // drawn as their graphs: the line and the falling line, the power sine
    // squared off (power 0.3), the logarithm's bend, the peak of
    // A/(xx+A-1), the contrast's clipped S, the semitones' stairs and the
    // peak and side lobes of sin(6x)/sin(x).
    {kFamily11, 53, params(12, 0, 1), kGraph},
    {kFamily11, 0, params(0.5, 1), kGraph},
    {kFamily11, 3, params(1), kGraph},
    {kFamily11, 7, params(2, 1, 0.3), kGraph},
    {kFamily11, 13, {}, kGraph},
    {kFamily11, 14, {}, kGraph},
    {kFamily11, 42, {}, kGraph},
    {kFamily11, 57, params(4, 1, 4)},
    // The absolute value's sharp V as its graph.
    {kFamily11, 6, {}, kGraph},
    // The cubic clip's S from 0 up to 3 over x from -1.5 to 1.5; the smooth
    // floor's rounded bends (smoothness 1) between a floor at -1 and a roof
    // at 1.5; x squared's parabola right of 0; the square root mode of the
    // math utils; the split's halves moved 1.5 apart: through the sine
    // colour function (below), whose rings space out as the slope falls.
    {kFamily11, 17, params(3, 0.5)},
    {kFamily11, 49, params(-1, 1.5, 1)},
    {kFamily11, 48, params(1, 2)},
    {kFamily11, 55, params(1)},
    {kFamily11, 39, params(1.5, 0, 0.3)},
    // Sin x three times round the view, finer than the memories' waves.
    {kFamily11, 1, params(3)},
    // The fractal sum with its gain doubled at each pass: the last passes'
    // positive lobes outweigh the rest.
    {kFamily11, 54, params(2, 1)},
    // x + A is its input moved by a constant, which a palette spread over
    // the value's range would hide: x over the colour scale, as it is.
    {kFamily11, 20, params(2), kOnScale, kColourScaleView},
    // The power slope's whole S from 0 to 8 across the view; steps a little
    // random, six to the view; the linear random's straight segments at a
    // higher frequency than the smooth random's.
    {kFamily11, 21, params(3, 0, 4)},
    // The lattice's hollows filled to a floor of -0.6 and its crests cut at a
    // roof of 0.8; A 2, where the exponential stays low over the left half
    // and shoots up at the right; x jittered by noise at three times the
    // default amount and half again its frequency, drawn as its graph.
    {kFamily11, 23, params(-0.6, 0.8)},
    {kFamily11, 19, params(2)},
    {kFamily11, 25, params(3, 1.5), kGraph},
    {kFamily11, 45, params(1, 0.25, 1)},
    {kFamily11, 47, params(4, 2)},
    // The smooth absolute value rounded over its widest span, |x| < 1.
    {kFamily11, 24, params(2)},
    // f12: a circle of radius 1.5 read at the angle about the centre, twice
    // round; each row of the plane moved along a slow random path; log and
    // exp where x is above 0.
    {kFamily12, 3, params(1.5, 2, 2)},
    {kFamily12, 4, params(1, 0.8), kPointAdded},
    {kFamily12, 6, params(0.5), kOutputs, {0.1, 4, -1.46, 1.46}},
    // A motion up the view at 0.6 times x: the plane sheared by it; the
    // cubic clip's smooth step (over x from -1.25 to 1.25) as its graph.
    {kFamily12, 2, params(kPi / 2, 0.6), kPointAdded},
    {kFamily12, 7, params(0.4, 0.5), kGraph},
    // f13, f14: a value on the colour scale to a colour.
    {kFamily13, 1, params(6, 3.5, 1)},
    {kFamily13, 5, params(0.3, 1, 3)},
    // The main gradient of f13 over a lattice of sines (-2 to 2), scaled
    // and offset to run through it.
    {kFamily13, 6, params(2, 0.5)},
    // The gradient of library palette 5 over the ripples' heights (0 to about
    // 3), scaled to run through most of it.
    {kFamily13, 7, params(2.5, 0, 5)},
    {kFamily13, 8, {}, kOutputs, kColourScaleView},
    {kFamily14, 1, params(2, 5, 6)},
    {kFamily14, 8, {}, kOutputs, kColourScaleView},
    // A cyan neon; every cell with its vertical, about nine to the view; the
    // unpacked colour shaded by its alpha, the fourth channel f13's Unpack
    // has not.
    {kFamily14, 4, params(0, 3, 8), kOutputs, square(1.6)},
    {kFamily14, 11, params(1, 0.5, 0.7)},
    {kFamily14, 0, {}, kShaded},
    // f21: the radial mode of the math utilities (mode 0 is a ramp); the
    // mirrored picture tiles over a wider view than the plain picture.
    {kFamily21, 31, {}, kOutputs, square(3 * kPi)},
    // Mode 13, x y blended into x where x rises from 0 to 8: hyperbolas on
    // the left, bands of x on the right, on the colour scale through the sine
    // colour function, which rings their levels.
    {kFamily21, 61, params(13), kOnScale, square(6)},
    // The squared distance off centre, where its bands narrow outwards; the
    // lunar rocks' crater rims at a frequency they read at; two volcanoes
    // close up, their cones and craters on the colour scale (the spread
    // over the whole view's range would clip them).
    {kFamily21, 45, {}, kOutputs, {-1.5, 4.8, -2.2, 2.5}},
    {kFamily21, 54, params(1, 0, 3)},
    {kFamily21, 60, params(8, 0.3, 8), kOnScale, {2.02, 2.62, -1.83, -1.38}},
    // Rocks less sparse; the shapes' cluster of cubes rather than a cone
    // (the lozenge's look).
    {kFamily21, 49, params(1, 0.5)},
    {kFamily21, 62, params(25)},
    // f22 deformers whose defaults are the identity, and tilings whose
    // defaults tile the hexagons with themselves.
    {kFamily22, 2, params(0.6, 0.8, 0.7)},
    {kFamily22, 3, params(0.7, 0, 0)},
    {kFamily22, 33, params(3, 0, 1)},
    {kFamily22, 37, params(1.8, 0.6, 0)},
    {kFamily22, 44, params(1, 0.8, 0.5)},
    {kFamily22, 55, params(1, 0.6)},
    // The mirror circle (radius 4 B) inside the view; spots large enough to
    // push the hexagons; facets large enough to show their turn.
    {kFamily22, 28, params(1, 0.5)},
    {kFamily22, 43, params(1.5, 0, 4), kOutputs, square(1.5)},
    {kFamily22, 46, params(kKeep, kKeep, 1)},
    // Crystals about two thirds of a unit across, which break the hexagons
    // into flat facets (at the default frequency 4 they only pixelate them).
    {kFamily22, 41, params(1, 1.5)},
    // The star's ring at radius 2 (at the default 8 it lies outside the
    // view), shown by the rings it bends; the outside mirrored into a disk
    // of radius 1.5; six inversion disks around the centre; four mirrors off
    // the origin; one mirror turned and moved off the hexagons' symmetry.
    {kFamily22, 11, params(2, 1, 1), kRings},
    {kFamily22, 36, params(1.5)},
    {kFamily22, 56, params(6, 0.5, 0)},
    {kFamily22, 21, params(1.3, 0.8, 0.6)},
    {kFamily22, 54, params(kPi / 5, 0.9, 0.4)},
    // f23: gradients over the colour scale, points in space.
    // The picture input seen a little inside its edges: the relief shading
    // of the direct colour function compares each pixel with one a step up
    // and right, which on the picture's own edge lies in the next tile.
    {kFamily23, 0, {}, kOutputs, square(3)},
    // Red, green and blue each rising along its own direction; the main
    // gradient tilted.
    {kFamily23, 3, params(0.5, -1.2, -2.5), kOutputs, kColourScaleView},
    {kFamily23, 5, params(1, 0.5), kOutputs, kColourScaleView},
    {kFamily23, 9, params(2, 0.7), kSolid},
    {kFamily23, 11, {}, kSolid},
    {kFamily23, 12, {}, kSolid},
    {kFamily23, 13, {}, kSolid},
    {kFamily23, 14, params(0.6, 0.5, 0), kSolid},
    {kFamily23, 17, {}, kSolid},
    {kFamily23, 22, params(1.2), kSolid},
    {kFamily23, 23, params(0.6, 0.5, 0), kSolid},
    {kFamily23, 24, params(0.4, 0.3, 4), kSolid},
    {kFamily23, 25, params(0.6, 0.5, 0), kSolid},
    {kFamily23, 26, {}, kOutputs, kColourScaleView},
    {kFamily23, 31, {}, kOutputs, kColourScaleView},
    {kFamily23, 32, params(3, 2, 0), kSolid},
    // The box seen from inside (its z offset puts the eye at its centre),
    // flat and wide on a wide view: its far wall, floor, ceiling and side
    // walls in perspective (from outside, the eye above its centre sees
    // only its front face, a square).
    {kFamily23, 33, params(2, 4, 16), kSolid, {-16, 16, -12, 12}},
    {kFamily23, 34, params(0.5, 1, 1)},
    {kFamily23, 42, params(1, 0.5, 5), kOutputs, kColourScaleView},
    {kFamily23, 44, params(3), kPointSum},
    {kFamily23, 45, params(1, 0.5, 9), kOutputs, kColourScaleView},
    // The mirrored picture: a corner of the picture in the middle of the
    // view, 480 of its pixels across (Size pi/4000 on a view 16000 wide), so
    // that it shows mirrored four ways. Direct colours are shaded by the
    // red channel's slope over a step of the view's width times 5e-6: on so
    // wide a view the mirror's whole-number blend steps leave that slope
    // faint, where on the usual view they streak the picture.
    {kFamily23, 1, params(kPi / 4000), kOutputs, {-13333, 2667, -2000, 10000}},
    // Points at height 0, where the sines of z are brightest (the
    // axonometric plane's z varies).
    {kFamily23, 10, params(0.8), kSolid, {-1, 3, -1.5, 1.5}},
    // Grass where the slope (x) is below 0, turning to rock up to 0.25.
    {kFamily23, 40, {}, kOutputs, {-0.5, 0.3, -0.3, 0.3}},
    // Large crisp leaves in yellower greens; the lunar rock at a low
    // frequency on a wide view, where the relief shading stays gentle.
    {kFamily23, 41, params(2, 0.3, 0.35)},
    {kFamily23, 38, params(1, 0, 0.2), kOutputs, {-10, 10, -7.5, 7.5}},
    // f24: packed blends with narrow feathers and raised alphas (the packed
    // alphas are ramps from 0 to 1); the Escher disk's point, through the
    // pattern it tiles.
    {kFamily24, 16, params(0.05, 0.5, 0.2)},
    {kFamily24, 33, {}, kPoint},
    // The first layer's feather wide, so that its ramp shows faintly over
    // the red background and the second layer's rings over both.
    {kFamily24, 35, params(1.5, 1, 0.5)},
    {kFamily24, 45, params(0.8, 0, 3)},
    // The half plane turned a third of the way round and moved off the centre.
    {kFamily24, 43, params(kPi / 3, 0.5)},
    {kFamily34, 0, params(3)},
    {kFamily34, 14, params(-0.8, 0.5)},
    // Sparse spots larger and fewer; the quantizer's mask sharper and its
    // cells finer than the tiled spot's.
    {kFamily24, 2, params(3, 0.3, 2)},
    {kFamily24, 3, params(1, 0.1, 2)},
    // The packed maximum with a narrow feather; bright stars close up; the
    // gasket's circles by their height (its x, y and z are coordinates
    // within each circle, dark as colours), within the band it fills.
    {kFamily24, 15, params(0, 0, 0.02)},
    {kFamily24, 37, params(2, 0.5, 0.5), kOutputs, {-1, 1, -0.75, 0.75}},
    {kFamily24, 34, params(1.6, 0, 0), kFourth, {-2, 2, -1.5, 1.5}},
    // Brighter, larger LEDs of the second panel; the flat shapes large, each
    // in its own hue, the line a short bevelled bar and the neon line close
    // up; sticks and tilted disks at a frequency where they read, the disks
    // brighter.
    {kFamily24, 8, params(2, 1, 1.5)},
    {kFamily24, 21, params(3, 2.2, 0.39)},
    {kFamily24, 22, params(4, 2.2, 0.35)},
    {kFamily24, 23, params(kPi / 5, 0.4, 0.6), kOutputs, square(1.1)},
    {kFamily24, 24, params(kPi / 3, 1.2, 0.47), kOutputs, square(1.1)},
    {kFamily24, 36, params(1, 1, 0.25)},
    {kFamily24, 38, params(3, 0.5, 0.6)},
    // The ridged noise's own colour is a slate grey darker than its relief
    // shows at thumbnail size: its altitude through the palette, where the
    // ridges read as light crests.
    {kFamily24, 10, {}, kFourth},
    // f25: the inversions and twirls move the point; " Test Lab"'s colour
    // outputs are one colour on the view, the point it moves is not (the
    // plane scaled by A / 8: a few whole hexagons at A 4). The disk lab's
    // algorithm 14 fills a disk with circles; the Perlin displacement's
    // colours are its vector, bright at amplitude 3.
    {kFamily25, 0, params(3), kPoint},
    {kFamily25, 5, {}, kPoint},
    {kFamily25, 9, params(2), kPoint},
    // Five mirrors turned and nearer the centre; the test lab's disk moved
    // off the centre; mirror tiles twice as many as the tiles.
    {kFamily25, 17, params(0.3, 1.2, 5), kPoint},
    {kFamily25, 18, params(6, 0.7, -0.4), kPoint},
    {kFamily25, 6, params(2, 2, 1)},
    {kFamily25, 29, params(3, 0, 2), kPoint},
    {kFamily25, 1, params(14)},
    {kFamily25, 10, params(3)},
    {kFamily25, 2, {}, kFourth},
    {kFamily25, 24, params(0.65)},
    {kFamily25, 26, params(1.5), kPoint},
    // f32 point maps by z whose defaults leave the plane as it is.
    {kFamily32, 0, params(1, 0.5, 3)},
    {kFamily32, 1, params(2, -1.5, 1)},
    {kFamily32, 3, params(3, 0, 0.5)},
    {kFamily32, 13, params(1.2, -1)},
    {kFamily32, 26, params(1.5, 0.8, 0)},
    // f32: the default choice (a building generator) writes nothing with
    // the flag word 0; a city patchwork draws blocks of windows, shown on
    // the palette's light end (its unlit ground would be mostly dark).
    {kFamily32, 42, params(22, 1, 1), kOnLight},
    // f32: a sine warp, a perspective and random waves strong enough to
    // bend the hexagons; facets of a few hexagons each; a wipe whose edge
    // and band lie inside the view.
    {kFamily32, 12, params(0.8)},
    {kFamily32, 17, params(1, 1, 0)},
    {kFamily32, 19, params(0.125, 3, 1)},
    {kFamily32, 20, params(1.8, -0.8)},
    {kFamily32, 36, params(3, 3, 2)},
    // f33: point operations, points in space.
    {kFamily33, 0, params(1.6, 0.7, 1), kPoint},
    {kFamily33, 1, params(1.5, -1, 0), kRings},
    {kFamily33, 2, params(0.5, 0.8, 0.3), kSolid},
    {kFamily33, 3, {}, kPoint},
    {kFamily33, 4, {}, kPoint},
    // Gamma leaves saturated hues as they are: x and y over the colour
    // scale show its curves, red raised steeply and green held low.
    {kFamily33, 5, params(0.2, 4, 1), kOutputs, kColourScaleView},
    {kFamily33, 8, {}, kSolid},
    {kFamily33, 12, params(0.8, 0.4, 4), kSolid},
    // The plane banked and sloped, raised by ripples.
    {kFamily33, 13, params(0.3, -2, 0.4), kSolid},
    {kFamily33, 14, params(0.5, -0.4, 1), kSolid},
    {kFamily33, 24, {}, kPoint},
    // z kept in a ring from 0.6 to 1.4 off the centre and 0 elsewhere,
    // close up; the packed product
    // and sum raised apart from the crossfade; the Perlin displacement
    // through the sines it bends; colorize toning mid tones red, quantize in
    // coarse steps.
    {kFamily33, 32, params(1.4, 0.3), kSolid, square(1.6)},
    {kFamily33, 36, params(1, 1, 0.2)},
    {kFamily33, 16, {}, kOutputs, square(1.8)},
    {kFamily33, 9, {}, kOutputs, square(1.8)},
    {kFamily24, 14, {}, kOutputs, {-0.6, 5.2, -2.2, 2.2}},
    {kFamily34, 7, {}, kOutputs, square(1.5)},
    {kFamily34, 15, params(0.7, 0.3), kOutputs, square(1.8)},
    {kFamily21, 41, {}, kOutputs, {-1, 5, -2.25, 2.25}},
    {kFamily21, 6, params(2)},
    {kFamily11, 9, {}, kGraph},
    {kFamily11, 51, {}, kOutputs, {-1, 5, -2.25, 2.25}},
    {kFamily31, 3, {}, kOutputs, {-1, 5, -2.25, 2.25}},
    {kFamily24, 42, {}, kOutputs, square(1.5)},
    {kFamily24, 51, {}, kOutputs, square(1.2)},
    // Ax+By+Cz+w falling a little towards the top, unlike the gradients.
    {kFamily41, 1, params(1, -0.6)},
    {kFamily34, 13, {}, kOutputs, square(1.8)},
    {kFamily44, 8, {}, kOutputs, {-kPi, 3 * kPi, -kPi, kPi}},
    // The Bezier gradient's input range that of the ripples' heights.
    {kFamily23, 43, params(3)},
    {kFamily41, 0, {}, kOutputs, {-3, 8, -3, 5.25}},
    {kFamily33, 15, {}, kOutputs, {-0.6, 5.2, -2.2, 2.2}},
    {kFamily33, 48, params(2, 4, 1), kSolid},
    {kFamily33, 34, params(1, 0.6, -0.4)},
    {kFamily33, 39, params(0.4, 0, 1)},
    // A whole layer added, unlike the crossfade (9) at the same defaults.
    {kFamily33, 33, params(1, 1, 1)},
    {kFamily33, 40, params(-0.4, 0.9, 0.5), kSolid},
    {kFamily33, 41, params(0.5, 0.4, 0), kSolid},
    {kFamily33, 42, {}, kPoint},
    // The random mix reads its noise at C / 128 and scales it by about 1/100:
    // it mixes at a high frequency with the amount near 2.
    {kFamily33, 47, params(1.5, 0, 128)},
    {kFamily33, 50, params(0.2, 1.5)},
    // f33: a contrast, a dither and a gradient of the largest input strong
    // enough to show.
    {kFamily33, 38, params(0.8)},
    {kFamily33, 44, params(4)},
    {kFamily33, 49, params(0.3, 0.5, 1)},
    // f33: the depth sort's second layer raised; techno noise and normals
    // at full strength; spots large enough to read; the running difference
    // of a loop's colours through the palette by its red channel.
    {kFamily33, 11, params(2), kOutputs, square(1.6)},
    {kFamily33, 19, params(8, 0, 1)},
    // Colour spots larger than the star field's points, at full chroma and
    // a frequency that sets two or three dozen of them on the view (at
    // twice it they shrink to the star field's points).
    {kFamily33, 20, params(1, 0, 1.6)},
    {kFamily33, 23, params(4, 1), kOutputs, {-1.6, 1.6, -1.2, 1.2}},
    {kFamily33, 51, {}, kFirst},
    {kFamily33, 35, {}, kFirst},
    // The depth-sorted memory over the middle half period of x, where it
    // parts from the maximum's and the minimum's whole periods.
    {kFamily33, 29, {}, kOutputs, {-kPi / 2, kPi / 2, -kPi, kPi}},
    // f31, f34, f41: the random mixes as f33 47; f34 packed layers as f24's.
    {kFamily31, 42, params(1.5, 0, 128)},
    // f31: sine stripes over a wider view; the magnet set from w = 0 around
    // its escape bulb; spots large enough to read; the packed x, y and z
    // over the colour scale; a ridged noise of finer ridges; the silex
    // noise rougher than the lunar rocks; clouds whose puffs show.
    {kFamily31, 6, {}, kOutputs, square(3 * kPi)},
    {kFamily31, 14, params(0, 0), kOutputs, {0.4, 3.6, -1.2, 1.2}},
    {kFamily31, 25, params(4, 0, 1.5), kOnLight},
    {kFamily31, 27, {}, kOutputs, kColourScaleView},
    {kFamily31, 37, params(1, 0, 6)},
    {kFamily31, 51, params(4, 1, 2)},
    // The smooth minimum of x, y and z (the maximum is its neighbour's); the
    // multifractal at twice the frequency and gain of the fractal noise;
    // lunar rocks larger than the silex noise; a random perspective without
    // its level, deepened; facets in perspective up a height.
    {kFamily31, 12, params(1, 0, 2)},
    {kFamily31, 0, params(-1, 0.5, 4)},
    {kFamily31, 35, params(2, 5, 4)},
    {kFamily31, 45, params(0.5, 0, 2)},
    // The noise in perspective, finer and fading towards the horizon up the
    // view (a height rising over the colour scale).
    {kFamily31, 16, params(0.12, 0, 1)},
    {kFamily31, 1, params(0.2, 0.5)},
    // z ripples strong and frequent; the plane displaced by ripples.
    {kFamily32, 18, params(4, 0.8, 0)},
    {kFamily32, 11, params(1, 1, 0.4)},
    // Bushes up a height; rocks larger.
    {kFamily34, 33, params(6, 0.7, 3)},
    // The memory blend: each pass's colour over the fixed one where the
    // height has risen past the offset.
    {kFamily34, 46, params(0.3, -0.3)},
    // The complex cube rather than the square.
    {kFamily42, 29, params(3)},
    {kFamily31, 54, params(2, 1, 1.5)},
    // f34: shapes drawn large, lights brighter, stars many to the view.
    {kFamily34, 2, params(0.5, 2), kOutputs, {-2.4, 2.4, -1.8, 1.8}},
    {kFamily34, 3, params(0.5, 1), kOutputs, {-1, 1, -0.75, 0.75}},
    {kFamily34, 6, params(2, 0.5, 2)},
    {kFamily34, 21, params(2, 1)},
    {kFamily34, 22, {}, kOutputs, {-kPi, kPi, -kPi / 2, 3 * kPi / 2}},
    {kFamily34, 32, params(4, 0, 4)},
    // f34: lines many to the view; the O maze's stripes larger than the L
    // maze's bars; a wider dot; curved strokes; a crossfade mostly of its
    // first layer.
    {kFamily34, 4, params(1, 0.5, 4), kOutputs, {-kPi / 2, kPi / 2, -3 * kPi / 8, 3 * kPi / 8}},
    {kFamily34, 5, {}, kOutputs, {-kPi, kPi, -1, 2 * kPi - 1}},
    {kFamily34, 18, params(1, 0.2, 1)},
    {kFamily34, 23, params(2, 0.5, 0.3)},
    {kFamily34, 39, params(4, 6, 0.5)},
    {kFamily34, 17, params(0.05, 1, 0.5)},
    {kFamily34, 42, params(1, 0), kOutputs, square(1.8)},
    {kFamily34, 47, params(1.5, 0, 128)},
    {kFamily41, 4, params(1.5, 0, 128)},
    // The determinant over the quarter of the plane where x and y are above
    // 0: its hyperbolas, unlike the saddle of a product about the centre.
    {kFamily41, 8, {}, kOutputs, {0, 2 * kPi, 0, 1.5 * kPi}},
    // f42: the boxes of the Mondrian displacement, read at z and w (0 to 1),
    // many to the view; a folded split; the alternating split summed over a
    // loop's passes; a Moebius map off the identity; a city lattice coarse
    // enough for the windows to show at thumbnail size, its fronts above the
    // ground on the palette's light end; a split disk wide enough to hold
    // whole hexagons.
    {kFamily42, 24, params(0.8, 0, 16)},
    {kFamily42, 25, params(2, 2)},
    {kFamily42, 27, {}, kPointSum},
    {kFamily42, 28, params(0.5, 0.5, 2)},
    {kFamily42, 30, params(2)},
    {kFamily42, 31, params(2, 2, 0.25), kOnLight, {-kPi, kPi, -0.5, 2 * kPi - 0.5}},
    // f43: a mix that w (0 to 1) shows in, a sharp alpha threshold and a
    // multiplied layer (unlike their neighbours at the same defaults), the
    // Loopers' point through the pattern it deforms; the depth sort's
    // nearer layer bluer; products, blends and layers set apart from each
    // other; points moved by ripples through the hexagons.
    {kFamily43, 0, params(0.5, 8)},
    {kFamily43, 4, params(3), kOutputs, {-0.5, 5.5, -3.5, 1}},
    {kFamily43, 1, params(1, 0.25)},
    {kFamily43, 21, params(0.4, 0.8, 1)},
    // The largest w of a loop over half a period of x, where it differs
    // from the smallest (over a whole period the two are mirror images).
    {kFamily43, 13, {}, kOutputs, {0, kPi, -kPi, kPi}},
    {kFamily43, 3, params(0.7)},
    {kFamily43, 12, {}, kOutputs, {-kPi / 2, 3 * kPi / 2, -kPi, kPi}},
    {kFamily43, 14, params(0.25, 0.1, 1)},
    {kFamily43, 16, params(0.5, 0.5, 0.25)},
    {kFamily43, 17, params(0.3, 0.5, 0.3)},
    {kFamily43, 19, params(1, 0.3, 0.5)},
    {kFamily43, 23, params(0.8, 0.2, 1)},
    {kFamily43, 5, params(2, -2, 1), kPoint},
    {kFamily43, 6, params(0.5), kPoint},
    {kFamily43, 7, params(3, 2, 1)},
    {kFamily43, 15, params(0.05, 0.02, 1)},
    {kFamily43, 20, params(0.5, 0, 1), kOutputs, {-5.2, 0.6, -2.2, 2.2}},
    {kFamily43, 22, params(0.6)},
    {kFamily43, 26, params(2), kPoint},
    {kFamily43, 27, params(2), kPoint},
    {kFamily43, 28, params(2, 1, -1), kPointSum},
    // f44 colour operations whose defaults are the identity, and the
    // members that change the altitude.
    {kFamily44, 0, params(1.6, 0.5, 0.2)},
    {kFamily44, 5, params(0.8, 4)},
    {kFamily44, 6, params(-0.5, 1.2, 0.4), kFourth, square(1.5)},
    {kFamily44, 7, params(1.2, 1, 2), kShaded},
    {kFamily44, 9, params(-4, 3, 2)},
    {kFamily44, 10, params(3, 1, 1)},
    {kFamily44, 15, params(3, 1, 0)},
    {kFamily44, 16, params(4, 0.6, 0.2)},
    // f44: the running difference of a loop's w through the palette; an
    // alpha gradient over the palette's width; the alpha a member rescales
    // shown as shading.
    {kFamily44, 13, {}, kFourth, {-kPi / 2, 3 * kPi / 2, -kPi, kPi}},
    {kFamily44, 14, params(0.7, 1, 0)},
};

const MemberExample* memberExampleOf(uint16_t family, int16_t id)
{
  for (const MemberExample& m : kMemberExamples)
    if (m.family == family && m.id == id)
      return &m;
  return nullptr;
}

// The colouring of a member's picture: examplePalette(id) and the usual
// colour function unless named here, where they would make the member look
// like a neighbour drawn the same way, or hide its shapes.
constexpr int16_t kUsualColorFunc = -1;

struct MemberColouring
{
  uint16_t family;
  int16_t id;
  int palette;  // an index of examplePalette
  int16_t colorFunc = kUsualColorFunc;
};

constexpr MemberColouring kMemberColourings[] = {
    {kFamily11, 45, 4, 0},  // not the variable steps' palette; risers ringed
    {kFamily11, 47, 0},     // nor the random's or the periodic random's
    {kFamily21, 45, 4},     // not the distance's
    // Grey moonscape; the sine map of colour function 0 rings the rims.
    {kFamily21, 54, 5, 0},
    // Green ground to snowy craters: colour function 1 starts an eighth up
    // the palette, off its near-black first key.
    {kFamily21, 60, 2, 1},
    {kFamily22, 46, 1},  // not the facet space's
    {kFamily25, 5, 4},   // not the disk inversion's
    {kFamily25, 18, 2},  // not the outer disk mirror's
    {kFamily11, 24, 4},  // not the absolute value's
    // Stars on a night blue, cones and a star on plum: colour function 1
    // starts an eighth up the palette, off its near-black first key.
    {kFamily21, 29, 0, 1},
    {kFamily21, 18, 3, 1},
    {kFamily22, 41, 4},  // not the grey of the hexagons it breaks up
    {kFamily11, 23, 4},  // coral crests on a teal floor
    {kFamily11, 19, 3},  // not the smooth floor's nor the power's
    {kFamily24, 10, 5},  // grey ridges
    // Rocks on a blue ground, not the eroded fractal's greens: colour
    // function 1 starts off the palette's near-black first key.
    {kFamily21, 49, 0, 1},
    {kFamily25, 26, 1},     // not the Moebius inversions'
    {kFamily21, 62, 3, 1},  // not the lozenge's, off the near-black key
    {kFamily25, 24, 3},     // the balls of each ring in their own colour
    {kFamily21, 61, 2, 0},  // the sine colour function rings the levels
    {kFamily31, 45, 5, 0},  // grey rocks, their crater rims ringed
    // Levels ringed by the sine colour function: the spacing of the rings
    // shows the curve of a value that only rises across x.
    {kFamily11, 17, 17, 0},
    {kFamily11, 49, 49, 0},
    {kFamily11, 48, 48, 0},
    {kFamily11, 55, 55, 0},
    {kFamily11, 39, 39, 0},
    {kFamily11, 54, 54, 0},
};

MemberColouring colouringOf(uint16_t family, int16_t id)
{
  for (const MemberColouring& m : kMemberColourings)
    if (m.family == family && m.id == id)
      return m;
  return {family, id, id};
}

// The sub-tree a compiled-tree member owns: a short chain, a feed, a member
// of the family and a member that changes what it gives, so that the owner
// shows a picture no single member's tree shows. Each step reads the step
// before on the inputs that step has outputs for, and the owner's inlets on
// the others (the first step reads the inlets alone); the last step is of
// the owner's shape (its inputs and outputs).
struct ChainStep
{
  uint16_t family = 0;  // 0: no step
  int16_t id = 0;
  Params params = {};
};

struct SubtreeChain
{
  uint16_t family;
  std::array<ChainStep, 3> steps;
};

const SubtreeChain kSubtreeChains[] = {
    {kFamily11, {{{kFamily11, 4}, {kFamily11, 1}, {kFamily11, 6}}}},
    {kFamily12, {{{kFamily11, 46}, {kFamily12, 3}, {kFamily22, 6}}}},
    {kFamily13, {{{kFamily11, 46}, {kFamily13, 4}, {kFamily33, 38, params(0.8)}}}},
    {kFamily14, {{{kFamily11, 46}, {kFamily14, 9}, {kFamily44, 5, params(0.8, 4)}}}},
    {kFamily21, {{{kFamily21, 25}, {kFamily21, 15}}}},
    {kFamily22, {{{kFamily22, 11}, {kFamily22, 6}}}},
    {kFamily23, {{{kFamily22, 6}, {kFamily23, 20}, {kFamily33, 38, params(0.8)}}}},
    {kFamily24, {{{kFamily22, 6}, {kFamily24, 17}, {kFamily44, 5, params(0.8, 4)}}}},
    {kFamily25, {{{kFamily25, 9, params(2)}, {kFamily25, 24, params(0.65)}}}},
    {kFamily31, {{{kFamily31, 4}, {kFamily31, 44}}}},
    {kFamily32, {{{kFamily32, 37}, {kFamily32, 5}}}},
    {kFamily33, {{{kFamily33, 2, params(0.5, 0.8, 0.3)}, {kFamily33, 27}, {kFamily33, 7}}}},
    {kFamily34, {{{kFamily33, 2, params(0.5, 0.8, 0.3)}, {kFamily34, 27}}}},
    {kFamily41, {{{kFamily41, 1}, {kFamily41, 6}}}},
    {kFamily42, {{{kFamily42, 28, params(0.5, 0.5, 2)}, {kFamily42, 17}}}},
    {kFamily43, {{{kFamily43, 7, params(3, 2, 1)}, {kFamily43, 25}}}},
    {kFamily44, {{{kFamily44, 10, params(3, 1, 1.8)}, {kFamily44, 4}}}},
};

const SubtreeChain* subtreeChainOf(uint16_t family)
{
  for (const SubtreeChain& c : kSubtreeChains)
    if (c.family == family)
      return &c;
  return nullptr;
}

// ---- The feed components, made on demand ------------------------------------------

// Adds the components a member's feeds need, each once, and gives the link
// of every input.
class FeedBuilder
{
public:
  FeedBuilder(smalltree& tree, int16_t secondPoint) : tree_(tree), secondPoint_(secondPoint) {}

  Link linkFor(Feed f, int input)
  {
    switch (f) {
      case Feed::kMaster:
        return kDefaultInput;
      case Feed::kZRamp:
        return {once(zRamp_, [&] { return ramp(0, kInvTwoPi); }), 1};
      case Feed::kZEight:
        return {once(zEight_, [&] { return ramp(0, 8 * kInvTwoPi, 4); }), 1};
      case Feed::kLoopPacked:
        return {once(loopPacked_, [&] { return pack(loopColour(), {loopValue(), 1}); }), 1};
      case Feed::kPassY:
        return {once(passY_, [&] { return ramp(0, 1, 0); }), 1};
      case Feed::kRelief:
        return {once(relief_, [&] { return relief(); }), 1};
      case Feed::kWRamp:
        return {once(wRamp_, [&] { return ramp(kInvTwoPi, 0); }), 1};
      case Feed::kColour:
        return {colourA(), int16_t(std::min(input, 2) + 1)};
      case Feed::kPackedA:
        return {once(packedA_, [&] { return pack(colourA(), linkFor(Feed::kWRamp, 3)); }), 1};
      case Feed::kPackedB:
        return {once(packedB_, [&] { return pack(colourB(), linkFor(Feed::kZRamp, 2)); }), 1};
      case Feed::kRipples:
        return {once(ripples_, [&] { return add(kFamily21, kRipplesId, {}); }), 1};
      case Feed::kLoopWave:
        return {loopValue(), 1};
      case Feed::kLoopColour:
        return {loopColour(), int16_t(std::min(input, 2) + 1)};
      case Feed::kPassX:
        return {once(passX_, [&] { return ramp(1, 0, 0); }), 1};
      case Feed::kSpots3d:
        return {once(spots_, [&] { return add(kFamily31, kSpots3dId, {}); }), 1};
      case Feed::kDeformF:
        return {once(deformF_, [&] { return add(kFamily22, kComplexMapId, {}); }), 1};
      case Feed::kDeformG:
        return {once(deformG_, [&] { return scaleOffset(); }), 1};
      case Feed::kCityCode:
        return {once(cityCode_, [&] { return ramp(0, 0, kCityBuildingsCode); }), 1};
      case Feed::kRadial:
        return {once(radial_, [&] { return add(kFamily21, kRadialId, {}); }), 1};
      case Feed::kPackedRipples:
        return {once(packedRipples_, [&] { return pack(colourB(), linkFor(Feed::kRipples, 3)); }),
                1};
      case Feed::kSinLattice:
        return {once(sinLattice_, [&] { return sinLattice(); }), 1};
      case Feed::kSecondPoint:
        return {once(secondPointSlot_, [&] { return add(kFamily22, secondPoint_, {}); }),
                int16_t(input % 2 + 1)};
      case Feed::kSoftColour:
        return {once(softColour_, [&] { return add(kFamily23, kSoftHues, {}); }),
                int16_t(std::min(input, 2) + 1)};
      case Feed::kWEight:
        return {once(wEight_, [&] { return ramp(8 * kInvTwoPi, 0, 4); }), 1};
      case Feed::kPackedFields:
        return {once(packedFields_, [&] { return packFields(); }), 1};
    }
    return kDefaultInput;
  }

private:
  static constexpr int16_t kAffineId = 0;         // f21 " Ax+By+C"
  static constexpr int16_t kXPlusSinYId = 6;      // f21 " x + A Sin y "
  static constexpr int16_t kAxPlusBId = 0;        // f11 " Ax+B"
  static constexpr int16_t kSinXSinYId = 5;       // f21 " Sin x * Sin y"
  static constexpr int16_t kSinXPlusSinYId = 16;  // f21 " Sin x + Sin y"
  static constexpr int16_t kFractalNoiseId = 12;  // f21 " Fractal noise"
  static constexpr int16_t kRipplesId = 15;       // f21 " Ripples"
  static constexpr int16_t kConcentricHues = 18;  // f23
  static constexpr int16_t kLinearHues = 19;      // f23
  static constexpr int16_t kSoftHues = 21;        // f23 " RGB soft random hues"
  static constexpr int16_t kSpots3dId = 25;       // f31 " 3D Spots"
  static constexpr int16_t kLoopHeadId = 28;      // f11 " Iterations"
  static constexpr int16_t kPackId = 0;           // f41 " Pack"
  static constexpr int16_t kScaleOffsetId = 2;    // f22 " Scale Offset"
  static constexpr int16_t kComplexMapId = 10;    // f22 " Complex Map"
  static constexpr int16_t kRadialId = 7;         // f21 " Radial"
  static constexpr double kCityBuildingsCode = 41;

  template <class Make>
  int once(int& slot, Make make)
  {
    if (slot < 0)
      slot = make();
    return slot;
  }

  int add(uint16_t family, int16_t id, std::initializer_list<Link> inputs)
  {
    gfunc* g = addMember(tree_, family, id, inputs);
    return g != nullptr ? g->index : -1;
  }

  // f21 " Ax+By+C" as a x + b y + c.
  int ramp(double a, double b, double c = 0.5)
  {
    const int slot = add(kFamily21, kAffineId, {});
    if (slot >= 0)
      setParams(&tree_.funcs[slot], a, b, c);
    return slot;
  }

  // f22 " Scale Offset" shrinking, shifting and turning the plane (its
  // defaults are the identity, which a Looper would iterate to no effect).
  int scaleOffset()
  {
    const int slot = add(kFamily22, kScaleOffsetId, {});
    if (slot >= 0)
      setParams(&tree_.funcs[slot], 0.6, 0.8, 0.7);
    return slot;
  }

  // f21 " Sin x + Sin y" at frequency 2 (its phases kept): about three
  // curves of 0 across the view each way.
  int sinLattice()
  {
    const int slot = add(kFamily21, kSinXPlusSinYId, {});
    if (slot >= 0)
      setParams(&tree_.funcs[slot], 2, tree_.funcs[slot].B, tree_.funcs[slot].C);
    return slot;
  }

  // f21 " Fractal noise" through f11 " Ax+B" (2 x - 20).
  int relief()
  {
    const int noise = add(kFamily21, kFractalNoiseId, {});
    const int raised = add(kFamily11, kAxPlusBId, {{noise, 1}});
    if (raised >= 0)
      setParams(&tree_.funcs[raised], 2, -20, tree_.funcs[raised].C);
    return raised;
  }

  // Ripples, then the x and y ramps and the y ramp again over the colour
  // scale, packed.
  int packFields()
  {
    return add(kFamily41, kPackId,
               {linkFor(Feed::kRipples, 0), linkFor(Feed::kWEight, 1), linkFor(Feed::kZEight, 2),
                linkFor(Feed::kZEight, 3)});
  }

  int colourA()
  {
    return once(colourA_, [&] { return add(kFamily23, kLinearHues, {}); });
  }
  int colourB()
  {
    return once(colourB_, [&] { return add(kFamily23, kConcentricHues, {}); });
  }

  // The three outputs of a colour member and a fourth channel, packed.
  int pack(int colour, Link fourth)
  {
    return add(kFamily41, kPackId, {{colour, 1}, {colour, 2}, {colour, 3}, fourth});
  }

  // " Iterations" (A 0.5, B 3) feeding " x + A Sin y " with the master y,
  // into " Sin x * Sin y" with the master x: sin(i/2 + sin y) sin x at pass
  // i, a value whose shape changes from pass to pass (a value that only
  // rose would make the memories' pictures alike).
  int loopValue()
  {
    return once(loopValue_, [&] {
      const int loop = add(kFamily11, kLoopHeadId, {});
      if (loop >= 0)
        setParams(&tree_.funcs[loop], 0.5, 3, tree_.funcs[loop].C);
      const int wave = add(kFamily21, kXPlusSinYId, {{loop, 1}});
      return add(kFamily21, kSinXSinYId, {{wave, 1}, linkFor(Feed::kPassX, 1)});
    });
  }

  int loopColour()
  {
    return once(loopColour_, [&] { return add(kFamily23, kConcentricHues, {{loopValue(), 1}}); });
  }

  smalltree& tree_;
  int16_t secondPoint_;
  int secondPointSlot_ = -1;
  int zRamp_ = -1, wRamp_ = -1, colourA_ = -1, colourB_ = -1, packedA_ = -1, packedB_ = -1;
  int ripples_ = -1, loopValue_ = -1, loopColour_ = -1, passX_ = -1, spots_ = -1;
  int deformF_ = -1, deformG_ = -1, zEight_ = -1, passY_ = -1, relief_ = -1, loopPacked_ = -1;
  int cityCode_ = -1;
  int radial_ = -1, packedRipples_ = -1;
  int sinLattice_ = -1, wEight_ = -1, softColour_ = -1;
  int packedFields_ = -1;
};

// ---- How the result is shown ------------------------------------------------------

int outputsOf(uint16_t family)
{
  return smalltree_familyOutputs(family);
}

bool isPacked(const gfunc* g)
{
  return g->outputCode == kConnPacked2 || g->outputCode == kConnPacked3;
}

constexpr int16_t kColorFuncLinear = 12;
constexpr int16_t kColorFuncDirectRGB = 15;

// A moved point (two outputs) is shown through f21 " Hexagons", which it
// deforms, or f21 " Distance", whose rings it moves; a point in space
// through f33 " 3D Sines"; a colour and its alpha through f44 " RGB * alpha".
constexpr int16_t kHexagonsId = 35;
// x + B y (A 1, B 1, C 0): a point added to the plane.
constexpr int16_t kAffineId = 0;
constexpr int16_t kSines3dId = 17;
constexpr int16_t kDistanceId = 3;
constexpr int16_t kRgbTimesAlphaId = 3;  // f44 " RGB * alpha"
// The loop head, f11 " Iterations", is shown by what its loop gives: its
// value (A 0.5, over 8 passes) into f21 " x + A Sin y " into f11 " Memory
// Add".
constexpr int16_t kIterationsId = 28;
constexpr int16_t kXPlusSinYId = 6;
constexpr int16_t kMemoryAddId = 30;
// The share of a graph's range left free above and below its curve.
constexpr double kGraphMargin = 0.15;

// The component whose outputs the picture shows: the member, or what it
// feeds.
gfunc* shownComponent(sfuncSystem* doc, gfunc* member, Show show)
{
  smalltree& tree = doc->tree;
  const int slot = member->index;
  if (show == Show::kGraph) {
    double low = 0, high = 8;
    if (!valueRange(doc, member, 1, &low, &high) || !(high - low > 1e-9))
      return member;
    const double margin = kGraphMargin * (high - low);
    const double k = (high - low + 2 * margin) / (doc->view.ymax - doc->view.ymin);
    gfunc* graph = addMember(tree, kFamily21, kAffineId, {{slot, 1}, kDefaultInput});
    if (graph != nullptr)
      setParams(graph, 1, -k, doc->view.ymin * k - low + margin);
    return graph;
  }
  if (member->family == kFamily11 && member->funcID == kIterationsId) {
    setParams(member, 0.5, 8, member->C);
    gfunc* wave = addMember(tree, kFamily21, kXPlusSinYId, {{slot, 1}});
    return wave != nullptr ? addMember(tree, kFamily11, kMemoryAddId, {{wave->index, 1}}) : nullptr;
  }
  if (show == Show::kSolidPoint)
    return addMember(tree, kFamily33, kSines3dId, {{slot, 1}, {slot, 2}, {slot, 3}});
  if (show == Show::kPointAdded) {
    gfunc* x = addMember(tree, kFamily21, kAffineId, {kDefaultInput, {slot, 1}});
    gfunc* y = addMember(tree, kFamily21, kAffineId, {{slot, 2}, kDefaultInput});
    if (x == nullptr || y == nullptr)
      return nullptr;
    setParams(x, 1, 1, 0);
    setParams(y, 1, 1, 0);
    return addMember(tree, kFamily21, kHexagonsId, {{x->index, 1}, {y->index, 1}});
  }
  if (show == Show::kAlphaShaded)
    return addMember(tree, kFamily44, kRgbTimesAlphaId,
                     {{slot, 1}, {slot, 2}, {slot, 3}, {slot, 4}});
  if (show == Show::kRingsPoint)
    return addMember(tree, kFamily21, kDistanceId, {{slot, 1}, {slot, 2}});
  if (show == Show::kPointSum) {
    gfunc* hexagons = addMember(tree, kFamily21, kHexagonsId, {{slot, 1}, {slot, 2}});
    return hexagons != nullptr ? addMember(tree, kFamily11, kMemoryAddId, {{hexagons->index, 1}})
                               : nullptr;
  }
  if (show == Show::kPoint ||
      (show == Show::kByOutputs && smalltree_familyOutputs(member->family) == 2))
    return addMember(tree, kFamily21, kHexagonsId, {{slot, 1}, {slot, 2}});
  return member;
}

// The value range [low, high] of output `shown` (outlet 0: the component's
// value output, read on output 1) spread over the colour function's 0..8 by
// f11 " Ax+B" appended as the root, high to low when `reversed`. A value
// that does not change on the view is noted.
void spreadOverPalette(sfuncSystem* doc, Link shown, uint16_t family, int16_t id,
                       const std::string& name, bool reversed)
{
  gfunc* g = &doc->tree.funcs[shown.slot];
  double low = 0, high = 8;
  if (!listed(kPictureMembers, family, id) && !valueRange(doc, g, shown.outlet, &low, &high)) {
    std::fprintf(stderr, "make_examples: catalog %s %d \"%s\": no value on the view\n",
                 KV_familyInfo(family)->name, int(id), name.c_str());
    low = 0;
    high = 8;
  }
  double scale = 1, offset = 4 - low;
  if (high - low > 1e-9 * std::max(1.0, std::fabs(low))) {
    scale = 8 / (high - low);
    offset = -low * scale;
  } else {
    std::fprintf(stderr, "make_examples: catalog %s %d \"%s\": one value (%g) on the view\n",
                 KV_familyInfo(family)->name, int(id), name.c_str(), low);
  }
  if (reversed) {
    scale = -scale;
    offset = 8 - offset;
  }
  gfunc* spread =
      addMember(doc->tree, kFamily11, 0, {{shown.slot, int16_t(std::max<int>(shown.outlet, 1))}});
  if (spread != nullptr)
    setParams(spread, scale, offset, spread->C);
}

// Gives a compiled-tree member its sub-tree: its family's chain, named by
// the members it holds.
bool giveSubtree(sfuncSystem* doc, gfunc* owner)
{
  const SubtreeChain* chain = subtreeChainOf(owner->family);
  smalltree* sub = chain != nullptr ? smalltree_Allocate(doc, owner) : nullptr;
  if (sub == nullptr)
    return false;
  smalltree_newCT(doc, owner, sub);
  sub->count = 0;
  sub->rootLevel = 0;
  std::string name;
  int before = -1;
  for (const ChainStep& step : chain->steps) {
    if (step.family == 0)
      break;
    std::array<Link, 4> inputs;
    const int outputs = before >= 0 ? smalltree_familyOutputs(sub->funcs[before].family) : 0;
    for (int k = 0; k < outputs && k < 4; ++k)
      inputs[size_t(k)] = {before, int16_t(k + 1)};
    gfunc* g = addMember(*sub, step.family, step.id, {inputs[0], inputs[1], inputs[2], inputs[3]});
    if (g == nullptr)
      return false;
    for (int k = 0; k < smalltree_familyInputs(step.family); ++k)
      if (g->sources[k] == nullptr)
        g->inlets[k].source = int16_t(kSourceSubtreeInlet1 + k);
    if (step.params.set)
      applyParams(g, step.params);
    name += (name.empty() ? "" : ", ") + memberName(step.family, step.id);
    before = g->index;
  }
  sub->name[0] = uint8_t(std::min<size_t>(name.size(), sizeof sub->name - 1));
  std::copy_n(name.begin(), sub->name[0], sub->name + 1);
  return true;
}

}  // namespace

bool buildCatalogTree(sfuncSystem* doc, uint16_t family, int16_t id, CatalogPlace* place)
{
  const KVfamilyInfo* info = KV_familyInfo(family);
  if (info == nullptr || !KV_catalogMember(family, id).real)
    return false;
  smalltree& tree = doc->tree;
  tree.count = 0;
  tree.rootLevel = 0;

  // The feeds go in front of the member: what its descriptor's input
  // connector code (or the family's) asks for, unless the member is fed its
  // own way.
  std::string name = memberName(family, id);
  if (name.empty())
    name = id == kCompiledTreeId ? "Compiled tree" : "Member";
  const MemberFeeds* own = memberFeedsOf(family, id);
  const Feeds feeds =
      own != nullptr ? own->feeds : familyFeeds(inputCodeOf(family, id), outputsOf(family));

  const MemberExample* example = memberExampleOf(family, id);
  const Show show = example != nullptr ? example->show : Show::kByOutputs;
  if (example != nullptr && example->view.xmax > example->view.xmin)
    doc->view = example->view;
  FeedBuilder builder(tree, secondPointDeformer(family, id));
  std::array<Link, 4> links;
  const int inputs = smalltree_familyInputs(family);
  for (int k = 0; k < inputs; ++k)
    links[size_t(k)] = builder.linkFor(feeds[size_t(k)], k);
  gfunc* member = addMember(tree, family, id, {links[0], links[1], links[2], links[3]});
  if (member == nullptr || (id == kCompiledTreeId && !giveSubtree(doc, member)))
    return false;
  if (example != nullptr && example->params.set)
    applyParams(member, example->params);

  gfunc* shown = shownComponent(doc, member, show);
  if (shown == nullptr)
    return false;

  const bool asValue = show == Show::kFirst || show == Show::kFourth;
  const bool direct = !asValue && (smalltree_familyOutputs(shown->family) >= 3 || isPacked(shown));
  const MemberColouring colouring = colouringOf(family, id);
  doc->tables.gradientKeys = examplePalette(colouring.palette);
  if (!direct && show != Show::kOnScale)
    spreadOverPalette(doc,
                      {shown->index, int16_t(show == Show::kFourth  ? 4
                                             : show == Show::kFirst ? 1
                                                                    : 0)},
                      family, id, name, show == Show::kOnLight);
  arb_ServiceChanges(doc, false);
  const int16_t usual = direct ? kColorFuncDirectRGB : kColorFuncLinear;
  arb_setColorfunc(doc, colouring.colorFunc != kUsualColorFunc ? colouring.colorFunc : usual, true);

  place->folder = info->name;
  place->fileName = fileNameFor(std::to_string(id) + " " + name, ".kovr");
  return true;
}

}  // namespace kvexamples
