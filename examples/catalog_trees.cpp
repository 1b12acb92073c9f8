#include "examples/catalog_trees.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>

#include "components/common/member.h"
#include "document/compiledtrees.h"
#include "engine/catalog.h"
#include "engine/colorfuncs.h"
#include "engine/treemanage.h"
#include "examples/example_tree.h"

namespace kvexamples {

namespace {

constexpr double kInvTwoPi = 0.15915494309189535;  // 1 / (2 pi)

// ---- What feeds a member's inputs --------------------------------------------

enum class Feed : uint8_t
{
  kMaster,    // the input's default: master x, y, array 3, array 4
  kZRamp,     // (y + pi) / (2 pi): a slow field rising up the view, 0 to 1
  kWRamp,     // (x + pi) / (2 pi): rising to the right
  kColour,    // on input k (1..3), output k of a colour member
  kPackedA,   // that colour and the w ramp packed into one link (f41 " Pack")
  kPackedB,   // a second colour (concentric hues) and the z ramp, packed
  kRipples,   // f21 " Ripples": a height field
  kLoopWave,  // inside the loop of f11 " Iterations": x + A sin y, raised at each pass
  kPassX,     // the master x passed through f21 " Ax+By+C" (a component's output)
  kSpots3d,   // f31 " 3D Spots": a density field
  kDeformF,   // f22 " Complex Map": the F a Looper iterates
  kDeformG,   // f22 " Scale Offset": the G a Looper iterates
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
constexpr Feeds kNormalOfRipples = {Feed::kPassX, Feed::kMaster, Feed::kRipples, Feed::kMaster};
constexpr Feeds kDensityThird = {Feed::kMaster, Feed::kMaster, Feed::kSpots3d, Feed::kMaster};
constexpr Feeds kLooperPair = {Feed::kDeformF, Feed::kMaster, Feed::kDeformG, Feed::kMaster};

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
constexpr int16_t kF23Packed[] = {6, 15, 16, 35};
constexpr int16_t kF24Packed[] = {14, 15, 16, 35, 44, 45, 55};
constexpr int16_t kF33Packed[] = {9, 10, 15, 16, 33, 36, 47, 53};
constexpr int16_t kF34Packed[] = {13, 14, 15, 16, 17, 29, 42, 46, 47, 48};
constexpr int16_t kF43Packed[] = {10, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
// f33 colour operations: a colour in, a colour out.
constexpr int16_t kF33Colour[] = {5, 6, 7, 34, 37, 38, 39, 44, 49, 50};
// Memory members: inside the loop of " Iterations".
constexpr int16_t kF11Loop[] = {29, 30, 40, 50, 54};
// Members that read a height field's neighbourhood (bump, gradient, slope,
// derivative).
constexpr int16_t kF11Height[] = {15, 26, 51};
constexpr int16_t kF12Height[] = {8};
constexpr int16_t kF33Normal[] = {23};
constexpr int16_t kF33Elevation[] = {25};
constexpr int16_t kF33Density[] = {26};
// The Loopers: a moved point F on input 1 and G on input 3, iterated.
constexpr int16_t kF43Loopers[] = {26, 27, 28};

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
    {kFamily11, kF11Height, kRipplesFirst},
    {kFamily12, kF12Height, kRipplesFirst},
    {kFamily33, kF33Normal, kNormalOfRipples},
    {kFamily33, kF33Elevation, kRipplesThird},
    {kFamily33, kF33Density, kDensityThird},
};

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

// Members whose outputs are a moved point rather than a colour (the f33
// point operations), or whose colour outputs are one colour on the view
// while the point they move is not (f25 " Test Lab"): shown, like a
// two-output member, through the pattern their point (outputs 1 and 2)
// deforms.
constexpr MemberRef kPointShownMembers[] = {
    {kFamily33, 0}, {kFamily33, 1},  {kFamily33, 2},  {kFamily33, 3},
    {kFamily33, 4}, {kFamily33, 24}, {kFamily33, 42}, {kFamily25, 18},
};

// Members whose texture is on a lattice too coarse for the usual view: a
// wider square view around 0, by its half-size.
struct MemberView
{
  uint16_t family;
  int16_t id;
  double half;
};
constexpr MemberView kMemberViews[] = {{kFamily32, 42, 64}, {kFamily42, 31, 16}};

double viewHalfOf(uint16_t family, int16_t id)
{
  for (const MemberView& v : kMemberViews)
    if (v.family == family && v.id == id)
      return v.half;
  return 0;
}

// The member a compiled-tree member's sub-tree holds, one per family: a
// member that shows the family well on its own.
struct SubtreeMember
{
  uint16_t family;
  int16_t id;
};
constexpr SubtreeMember kSubtreeMembers[] = {
    {kFamily11, 1},  {kFamily21, 15}, {kFamily22, 6},  {kFamily31, 23}, {kFamily32, 5},
    {kFamily42, 17}, {kFamily23, 19}, {kFamily33, 18}, {kFamily43, 0},  {kFamily24, 4},
    {kFamily34, 7},  {kFamily44, 0},  {kFamily25, 8},  {kFamily41, 4},  {kFamily12, 3},
    {kFamily13, 2},  {kFamily14, 5},
};

int16_t subtreeMemberOf(uint16_t family)
{
  for (const SubtreeMember& s : kSubtreeMembers)
    if (s.family == family)
      return s.id;
  return 0;
}

// ---- The feed components, made on demand ------------------------------------------

// Adds the components a member's feeds need, each once, and gives the link
// of every input.
class FeedBuilder
{
public:
  explicit FeedBuilder(smalltree& tree) : tree_(tree) {}

  Link linkFor(Feed f, int input)
  {
    switch (f) {
      case Feed::kMaster:
        return kDefaultInput;
      case Feed::kZRamp:
        return {once(zRamp_, [&] { return ramp(0, kInvTwoPi); }), 1};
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
        return {loopWave(), 1};
      case Feed::kPassX:
        return {once(passX_, [&] { return passX(); }), 1};
      case Feed::kSpots3d:
        return {once(spots_, [&] { return add(kFamily31, kSpots3dId, {}); }), 1};
      case Feed::kDeformF:
        return {once(deformF_, [&] { return add(kFamily22, kComplexMapId, {}); }), 1};
      case Feed::kDeformG:
        return {once(deformG_, [&] { return add(kFamily22, kScaleOffsetId, {}); }), 1};
    }
    return kDefaultInput;
  }

private:
  static constexpr int16_t kAffineId = 0;         // f21 " Ax+By+C"
  static constexpr int16_t kXPlusSinYId = 6;      // f21 " x + A Sin y "
  static constexpr int16_t kRipplesId = 15;       // f21 " Ripples"
  static constexpr int16_t kConcentricHues = 18;  // f23
  static constexpr int16_t kLinearHues = 19;      // f23
  static constexpr int16_t kSpots3dId = 25;       // f31 " 3D Spots"
  static constexpr int16_t kLoopHeadId = 28;      // f11 " Iterations"
  static constexpr int16_t kPackId = 0;           // f41 " Pack"
  static constexpr int16_t kScaleOffsetId = 2;    // f22 " Scale Offset"
  static constexpr int16_t kComplexMapId = 10;    // f22 " Complex Map"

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

  // f21 " Ax+By+C" as a x + b y + 1/2.
  int ramp(double a, double b)
  {
    const int slot = add(kFamily21, kAffineId, {});
    if (slot >= 0)
      setParams(&tree_.funcs[slot], a, b, 0.5);
    return slot;
  }

  int passX()
  {
    const int slot = add(kFamily21, kAffineId, {});
    if (slot >= 0)
      setParams(&tree_.funcs[slot], 1, 0, 0);
    return slot;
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

  // " Iterations" (A 0.5, B 3) feeding " x + A Sin y " with the master y.
  int loopWave()
  {
    return once(loopWave_, [&] {
      const int loop = add(kFamily11, kLoopHeadId, {});
      if (loop >= 0)
        setParams(&tree_.funcs[loop], 0.5, 3, tree_.funcs[loop].C);
      return add(kFamily21, kXPlusSinYId, {{loop, 1}});
    });
  }

  smalltree& tree_;
  int zRamp_ = -1, wRamp_ = -1, colourA_ = -1, colourB_ = -1, packedA_ = -1, packedB_ = -1;
  int ripples_ = -1, loopWave_ = -1, passX_ = -1, spots_ = -1, deformF_ = -1, deformG_ = -1;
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
// deforms.
constexpr int16_t kHexagonsId = 35;
// The loop head, f11 " Iterations", is shown by what its loop gives: its
// value into f21 " x + A Sin y " into f11 " Memory Add".
constexpr int16_t kIterationsId = 28;
constexpr int16_t kXPlusSinYId = 6;
constexpr int16_t kMemoryAddId = 30;

// The component whose outputs the picture shows: the member, or what it
// feeds.
gfunc* shownComponent(smalltree& tree, gfunc* member)
{
  const int slot = member->index;
  if (member->family == kFamily11 && member->funcID == kIterationsId) {
    setParams(member, 0.5, 3, member->C);
    gfunc* wave = addMember(tree, kFamily21, kXPlusSinYId, {{slot, 1}});
    return wave != nullptr ? addMember(tree, kFamily11, kMemoryAddId, {{wave->index, 1}}) : nullptr;
  }
  if (smalltree_familyOutputs(member->family) == 2 ||
      listed(kPointShownMembers, member->family, member->funcID))
    return addMember(tree, kFamily21, kHexagonsId, {{slot, 1}, {slot, 2}});
  return member;
}

// The value range [low, high] spread over the colour function's 0..8 by
// f11 " Ax+B" appended as the root. A value that does not change on the
// view is noted.
void spreadOverPalette(sfuncSystem* doc, gfunc* shown, uint16_t family, int16_t id,
                       const std::string& name)
{
  double low = 0, high = 8;
  if (!listed(kPictureMembers, family, id) && !valueRange(doc, shown, &low, &high)) {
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
  gfunc* spread = addMember(doc->tree, kFamily11, 0, {{shown->index, 1}});
  if (spread != nullptr)
    setParams(spread, scale, offset, spread->C);
}

// Gives a compiled-tree member its sub-tree: one member of the family, read
// through the owner's inlets.
bool giveSubtree(sfuncSystem* doc, gfunc* owner)
{
  smalltree* sub = smalltree_Allocate(doc, owner);
  if (sub == nullptr)
    return false;
  smalltree_newCT(doc, owner, sub);
  gfunc* g = &sub->funcs[0];
  setFunc(g, int16_t(owner->family), subtreeMemberOf(owner->family), kBindDefaults);
  for (int k = 0; k < 4; ++k) {
    g->inlets[k].source = int16_t(kSourceSubtreeInlet1 + k);
    g->sources[k] = nullptr;
  }
  const std::string name = memberName(owner->family, g->funcID);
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

  if (const double half = viewHalfOf(family, id); half > 0)
    doc->view = {-half, half, -half, half};
  FeedBuilder builder(tree);
  std::array<Link, 4> links;
  const int inputs = smalltree_familyInputs(family);
  for (int k = 0; k < inputs; ++k)
    links[size_t(k)] = builder.linkFor(feeds[size_t(k)], k);
  gfunc* member = addMember(tree, family, id, {links[0], links[1], links[2], links[3]});
  if (member == nullptr || (id == kCompiledTreeId && !giveSubtree(doc, member)))
    return false;

  gfunc* shown = shownComponent(tree, member);
  if (shown == nullptr)
    return false;

  const bool direct = smalltree_familyOutputs(shown->family) >= 3 || isPacked(shown);
  doc->tables.gradientKeys = examplePalette(id);
  if (!direct)
    spreadOverPalette(doc, shown, family, id, name);
  arb_ServiceChanges(doc, false);
  arb_setColorfunc(doc, direct ? kColorFuncDirectRGB : kColorFuncLinear, true);

  place->folder = info->name;
  place->fileName = fileNameFor(std::to_string(id) + " " + name, ".kovr");
  return true;
}

}  // namespace kvexamples
