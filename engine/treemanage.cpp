/*
 * Keeps a document's component tree consistent while it is walked, reset, edited, copied or
 * undone. Components live in a slot array; one with a compiled sub-tree reaches it through its
 * link, while the document's embedded table owns the block. Edits are followed by
 * arb_ServiceChanges, which renumbers, recounts and picks the output component before testing the
 * colour function against it. arb_Copy duplicates raw bytes, rebuilds the trees through the
 * section form, and then redirects the pointers that still lead into the source. Undo and
 * parameter cursors match components by walk position alone, so saving and restoring must visit
 * them in the same order.
 */
#include "engine/treemanage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <numbers>
#include <vector>

#include "components/f21/f21_pictures.h"
#include "engine/catalog.h"
#include "engine/colorfuncs.h"
#include "engine/palettes.h"
#include "engine/treesection.h"
#include "engine/world.h"
#include "noise/drivers.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int16_t kPresetIndex = 76;  // index of the component of a preset tree
// A document made from nothing gets built-in palette 1 (black, blue, white).
constexpr int16_t kNewDocumentPalette = 1;
constexpr int16_t kServiceColorFunc = 12;

bool isCompiledTree(const gfunc* g)
{
  return g->funcID == kCompiledTreeId;
}

// ---- Walks ----------------------------------------------------------------

void traverseAll(smalltree* tree, KVtraverseProc proc, void* arg, int depth)
{
  // The tree first passed in has depth 0. Without this bound a sub-tree that links back to itself
  // would recurse until the stack ran out.
  if (depth > kMaxSubtreeDepth)
    return;
  const int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  for (int i = 0; i < count; ++i) {
    gfunc* g = &tree->funcs[i];
    proc(tree, g, arg);
    // The link is read after proc has run, so a procedure that rebinds the component also decides
    // whether and where the walk descends.
    smalltree* sub = arb_subtreeOf(g);
    if (sub != nullptr && sub->count >= 1)
      traverseAll(sub, proc, arg, depth + 1);
  }
}

// ---- Initialisation -------------------------------------------------------

void seedRandomFromClock()
{
  const std::time_t now = std::time(nullptr);
  // The remainder lies in 0 to 7374 for a normal clock, and a remainder of 0 is replaced by the
  // clock value itself: 14750 % 7375 is 0, so the seed becomes 14750. Two calls within the same
  // second give the same sequence.
  unsigned seed = unsigned(now % 7375);
  if (seed == 0)
    seed = uint32_t(now);
  srandom(seed);
}

void setDefaultView(sfuncSystem* doc)
{
  doc->view = KVviewRect{-kPi, kPi, -kPi, kPi};
}

// -1 can never equal an index given by arb_SetFuncID, since those start at 0, so it stands for
// "nothing selected".
void clearSelections(sfuncSystem* doc)
{
  doc->tree.selection1 = -1;
  doc->tree.selection2 = -1;
  doc->indexPair[0] = -1;
  doc->indexPair[1] = -1;
}

void setDefaultColors(sfuncSystem* doc)
{
  // C1, C2 and C3 of the colour functions (and the colours of lights 1 to
  // 3), opaque; the remaining slots are all zero bytes.
  static constexpr normalcolor kDefaults[7] = {
      {255, 128, 128, 255}, {255, 128, 64, 0}, {255, 0, 255, 0}, {0, 0, 0, 0},
      {0, 0, 0, 0},         {0, 0, 0, 0},      {0, 0, 0, 0},
  };
  std::memcpy(doc->defaultColors, kDefaults, sizeof kDefaults);
}

// The document's eight picture and movie inputs: no picture, no movie, flags
// cleared.
void clearInputSlots(sfuncSystem* doc)
{
  for (KVinputSlot& slot : doc->inputs)
    slot = KVinputSlot{};
}

void resetFractalSettings(sfuncSystem* doc)
{
  // Raises a low octave count but keeps a higher one going into the defaults call: 8 becomes 16,
  // 20 stays 20.
  doc->fractal.octaves = std::max<int16_t>(doc->fractal.octaves, 16);
  doc->fractal.tables = &doc->tables;
  Kovrelin_DefaultFractGlobals(&doc->fractal);
}

// The embedded table owns the blocks and the components only borrow them through their links. Both
// sides are therefore cleared together; a link left behind would lead the next walk into freed
// memory.
void freeEmbeddedTrees(sfuncSystem* doc)
{
  for (smalltree*& sub : doc->embedded) {
    arb_DisposeSubTree(sub);
    sub = nullptr;
  }
  const int count = std::clamp<int>(doc->tree.count, 0, kMaxComponents);
  for (int i = 0; i < count; ++i) {
    gfunc* g = &doc->tree.funcs[i];
    if (isCompiledTree(g)) {
      g->auxIndex = 0;
      g->link = nullptr;
    }
  }
}

// ---- Copy -----------------------------------------------------------------

// One block of the source whose pointers must be moved into the copy.
struct Relocation
{
  const unsigned char* from;
  size_t size;
  unsigned char* to;  // null: pointers into this block become null
};

// Translates addresses inside the source blocks to the matching addresses in the copy. Blocks are
// searched in the order they were added, so an earlier entry overrides a later one for the same
// memory.
class Relocator
{
public:
  void add(const void* from, size_t size, void* to)
  {
    blocks_.push_back(
        {static_cast<const unsigned char*>(from), size, static_cast<unsigned char*>(to)});
  }

  // Moves a pointer that lies in a source block to the same place in the
  // copy; other pointers (shared pictures, pixel destinations) stay.
  template <class T>
  void move(T*& p) const
  {
    // Compared as integers because ordering pointers into unrelated blocks has no defined result
    // in C++.
    const auto q = reinterpret_cast<uintptr_t>(p);
    if (q == 0)
      return;
    for (const Relocation& b : blocks_) {
      const auto from = reinterpret_cast<uintptr_t>(b.from);
      // Testing q >= from first keeps the unsigned subtraction from wrapping. With a block at 1000
      // of size 200 copied to 5000, 1048 becomes 5048, while 1200 is just outside and stays as it
      // is.
      if (q >= from && q - from < b.size) {
        p = b.to == nullptr ? nullptr : reinterpret_cast<T*>(b.to + (q - from));
        return;
      }
    }
  }

private:
  std::vector<Relocation> blocks_;
};

// Redirects what one component points to. A link that copyEmbeddedTrees has already set leads to a
// new block, which lies in no source block, so it passes through unchanged. The document and owner
// are known here and are assigned outright.
void relocateComponent(const Relocator& r, gfunc* g, sfuncSystem* copy, smalltree* owner)
{
  for (gfunc*& s : g->sources)
    r.move(s);
  for (inletinfos& in : g->inlets)
    r.move(in.data);
  r.move(g->link);
  g->doc = copy;
  g->owner = owner;
  g->auxMemory = nullptr;  // the source keeps its blocks
}

void relocateTree(const Relocator& r, smalltree* tree, sfuncSystem* copy)
{
  // Runs over the whole slot array rather than the first `count` slots, so unused slots do not
  // keep pointers into the source either.
  for (gfunc& g : tree->funcs)
    relocateComponent(r, &g, copy, tree);
  for (double*& outlet : tree->outletData)
    r.move(outlet);
  tree->iterationPtr = &tree->iteration;
}

// Expects the copy's trees to be rebuilt and the relocator to hold all its blocks already, because
// each pointer is translated once, here. The fractal table pointer is set directly to the copy's
// own tables.
void relocateDocument(const Relocator& r, sfuncSystem* copy)
{
  r.move(copy->outputFunc);
  for (double*& in : copy->renderInputs)
    r.move(in);
  r.move(copy->viewDepthFunc);
  copy->fractal.nodeParams = nullptr;
  copy->fractal.tables = &copy->tables;
  relocateTree(r, &copy->tree, copy);
  for (smalltree* sub : copy->embedded)
    if (sub != nullptr)
      relocateTree(r, sub, copy);
}

// Every sub-tree reachable from the source, so that pointers into one that
// the copy does not carry can be cleared.
void collectSubtrees(smalltree* tree, std::vector<smalltree*>& out, int depth)
{
  if (depth > kMaxSubtreeDepth)
    return;
  const int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  for (int i = 0; i < count; ++i) {
    smalltree* sub = arb_subtreeOf(&tree->funcs[i]);
    // A sub-tree is recorded before its own components are visited, so shared sub-trees are listed
    // once and a cycle ends at the first repeat.
    if (sub != nullptr && std::find(out.begin(), out.end(), sub) == out.end()) {
      out.push_back(sub);
      collectSubtrees(sub, out, depth + 1);
    }
  }
}

// Makes the copy by writing the tree into `section` and rebuilding a new tree from it. The buffer
// is overwritten on each call, so whatever it held before must already have been used. Type code,
// version and name are then taken straight from the source tree. Returns null when no tree can be
// allocated, and the caller then stores that null as the link.
smalltree* copySubtree(smalltree* from, unsigned char* section)
{
  smalltree* to = arb_NewSubTree();
  if (to == nullptr)
    return nullptr;
  arb_2_farb(from, section, from->kind);
  arb_rebuild(section, to);
  to->typeCode = from->typeCode;
  to->version = from->version;
  std::memcpy(to->name, from->name, sizeof to->name);
  return to;
}

// Sub-trees directly under the copy's id-127 components, one per table entry.
void copyEmbeddedTrees(const sfuncSystem* source, sfuncSystem* copy, unsigned char* section,
                       Relocator& r)
{
  // Dropped without freeing: a pointer brought over by the byte copy still belongs to the source.
  for (smalltree*& sub : copy->embedded)
    sub = nullptr;
  for (int i = 0; i < copy->tree.count; ++i) {
    gfunc* g = &copy->tree.funcs[i];
    if (!isCompiledTree(g) || g->auxIndex < 0 || g->auxIndex >= kEmbeddedTrees)
      continue;
    smalltree* from = source->embedded[g->auxIndex];
    if (from == nullptr)
      continue;
    smalltree*& to = copy->embedded[g->auxIndex];
    // Components that share a table entry also share one copy. If two of them have auxIndex 2, the
    // first creates the tree and registers it with the relocator, and the second just links to it.
    if (to == nullptr) {
      to = copySubtree(from, section);
      if (to != nullptr)
        r.add(from, sizeof(smalltree), to);
    }
    g->link = to;
  }
}

// ---- Bookkeeping ----------------------------------------------------------

void countInputs(sfuncSystem* doc, smalltree* tree)
{
  // Adds to the totals without resetting them, so that arb_RecomputeFlags can call it for the main
  // tree and then for sub-trees.
  const int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  for (int i = 0; i < count; ++i) {
    const gfunc* g = &tree->funcs[i];
    if (!arb_isInputMember(g))
      continue;
    ++doc->inputCount;
    // The component has been counted even when its auxIndex names no slot. Two inputs that both
    // use slot 3 raise the count by 2 but mark one slot.
    if (g->auxIndex >= 0 && g->auxIndex < kInputSlots)
      doc->inputs[g->auxIndex].inUse = 1;
  }
}

// Whether colour function `index` can colour the output component `out`.
bool colorFuncSuits(const gfunc* out, int16_t index)
{
  // Components with three or more outputs, or with a packed output code, accept indices up to 11;
  // the rest accept up to 14. Index 13 thus passes for a plain single output and fails for a
  // packed one.
  const int outputs = KV_familyOutputs(out->family);
  if (outputs >= 3)
    return index <= 11;
  if (out->outputCode == kConnPacked2 || out->outputCode == kConnPacked3)
    return index <= 11;
  return index < 15;
}

// ---- Undo -----------------------------------------------------------------

void walkForUndo(smalltree* tree, KVtraverseProc proc, KVundoRecord* record, bool deep)
{
  // A record must be restored with the same `deep` value it was saved with, since the entries say
  // nothing about which component they came from.
  if (deep)
    arb_TraverseAll(tree, proc, record);
  else
    arb_TraverseST(tree, proc, record);
}

}  // namespace

// ---- Walks ----------------------------------------------------------------

smalltree* arb_subtreeOf(const gfunc* g)
{
  // The link is untyped, and the id test is what justifies the cast.
  return isCompiledTree(g) ? static_cast<smalltree*>(g->link) : nullptr;
}

void arb_TraverseST(smalltree* tree, KVtraverseProc proc, void* arg)
{
  // The count is read once before the loop, so a procedure that changes tree->count does not alter
  // how many slots this walk visits.
  const int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  for (int i = 0; i < count; ++i)
    proc(tree, &tree->funcs[i], arg);
}

void arb_TraverseAll(smalltree* tree, KVtraverseProc proc, void* arg)
{
  traverseAll(tree, proc, arg, 0);
}

void arb_TraverseSubTreeOnly(smalltree* tree, KVtraverseProc proc, void* arg)
{
  const int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  // A sub-tree linked from two components is walked twice, once for each link.
  for (int i = 0; i < count; ++i)
    if (smalltree* sub = arb_subtreeOf(&tree->funcs[i]))
      arb_TraverseST(sub, proc, arg);
}

void arb_TraverseAllUnlocked(smalltree* tree, KVtraverseProc proc, void* arg)
{
  const int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  for (int i = 0; i < count; ++i) {
    gfunc* g = &tree->funcs[i];
    proc(tree, g, arg);
    smalltree* sub = arb_subtreeOf(g);
    // Locks are looked at on this level alone; further down, traverseAll enters sub-trees whatever
    // their locks. It starts at depth 1 because this loop has already covered depth 0.
    if (sub != nullptr && sub->count >= 1 && g->lockFlags < kLockAll)
      traverseAll(sub, proc, arg, 1);
  }
}

// ---- Memory ---------------------------------------------------------------

smalltree* arb_NewSubTree()
{
  smalltree* tree = new (std::nothrow) smalltree();
  // This points into the block itself, so a tree copied byte by byte must have it set again, as
  // relocateTree does.
  if (tree != nullptr)
    tree->iterationPtr = &tree->iteration;
  return tree;
}

void arb_DisposeSubTree(smalltree* tree)
{
  // Deleting null does nothing, which lets freeEmbeddedTrees pass unused table entries.
  delete tree;
}

void* arb_AllocAuxMemory(gfunc* g, size_t bytes)
{
  // The old block is gone even if the new allocation fails, and auxMemory is then null. A request
  // for 0 bytes asks for 1, because calloc may return null for an empty block and that would look
  // like a failure.
  std::free(g->auxMemory);
  g->auxMemory = std::calloc(1, bytes == 0 ? 1 : bytes);
  return g->auxMemory;
}

void arb_TP_deletegfuncauxmem(smalltree*, gfunc* g, void*)
{
  // Tested before the family, so a compiled sub-tree component is left alone whatever its family
  // field holds.
  if (g->funcID >= kCompiledTreeId)
    return;
  if (g->family == kFamily25) {
    std::free(g->auxMemory);
    // Clearing the pointer makes a second call on the same component harmless, as free accepts
    // null.
    g->auxMemory = nullptr;
  } else if (g->family == kFamily21 && g->funcID == 34) {
    std::free(g->auxMemory);
    g->auxMemory = nullptr;
    // The blurred sums may be shared with other components: let go of this
    // component's hold rather than freeing them.
    f21_blurredmovie_release(g);
  }
}

// ---- Initialisation and reset ---------------------------------------------

void arb_Init(sfuncSystem* doc)
{
  seedRandomFromClock();
  doc->fractal.tables = &doc->tables;
  doc->fractal.octaves = 16;
  Kovrelin_DefaultFractGlobals(&doc->fractal);
  doc->clearedWord = 0;
  doc->treeChanged = 1;
  setDefaultView(doc);
  clearSelections(doc);
  doc->tree.version = kTreeVersion;
  doc->animPeriod = 300;
  doc->zoom = 1.0;
  define_cpalette(&doc->tables.gradientKeys, kNewDocumentPalette);
  setDefaultColors(doc);
  doc->paletteNumber = 0;
  doc->depthCue = 0;
  doc->colorFuncIndex = 0;
  doc->compiledCount = 0;
  doc->tree.selected = 0;
  std::memset(doc->tree.name, 0, sizeof doc->tree.name);
  doc->tree.outputIndex = 0;
  doc->tree.rootChanged = 0;
  doc->inputMode = 0;
  std::fill(std::begin(doc->masterDoubles), std::end(doc->masterDoubles), 0.0);
  clearInputSlots(doc);
  doc->tree.iterationPtr = &doc->tree.iteration;
  // With `free` false, pointers found in the slots are overwritten and not released, so the
  // document may start as memory that owns nothing. One that already owns blocks has to be
  // released with arb_Clear(doc, true, true) beforehand, or they leak.
  arb_Clear(doc, false, false);
}

void arb_presetinit(sfuncSystem* doc, int16_t family, int16_t id)
{
  arb_setColorfunc(doc, doc->colorFuncIndex, true);
  clearSelections(doc);
  smalltree& tree = doc->tree;
  tree.rootLevel = 0;
  tree.count = 1;
  gfunc* g = &tree.funcs[0];
  g->index = kPresetIndex;
  g->level = 0;
  g->displayIndex = 0;
  // The connections are emptied before setFunc binds the member, so nothing from an earlier tree
  // in slot 0 remains attached.
  for (int k = 0; k < 4; ++k) {
    g->sources[k] = nullptr;
    g->inlets[k].source = kSourceUnset;
  }
  setFunc(g, family, id, kBindDefaults);
  setDefaultView(doc);
  // Renumbering gives slot 0 the index 0, so the preset index set above is in place only while
  // setFunc runs.
  arb_ServiceChanges(doc, false);
  tree.selected = 0;
  doc->outputFunc = g;
}

void arb_ClearAuxMemory(sfuncSystem* doc, bool deep)
{
  // Must come before the embedded trees are freed, because the deep walk enters those trees to
  // reach their components.
  if (deep)
    arb_TraverseAll(&doc->tree, arb_TP_deletegfuncauxmem, nullptr);
  freeEmbeddedTrees(doc);
}

void arb_Clear(sfuncSystem* doc, bool free, bool deep)
{
  // Has to happen before the count is set to 0 and the pointers are cleared, since the freeing
  // walks depend on both.
  if (free)
    arb_ClearAuxMemory(doc, deep);
  smalltree& tree = doc->tree;
  tree.count = 0;
  tree.rootLevel = 0;
  tree.rootChanged = 0;
  // Goes past the old count as well, so a slot taken into use later starts without a stale link,
  // memory block or lock.
  for (gfunc& g : tree.funcs) {
    g.family = 0;
    g.link = nullptr;
    g.auxMemory = nullptr;
    g.lockFlags = 0;
  }
  resetFractalSettings(doc);
}

// ---- Copy -----------------------------------------------------------------

bool arb_Copy(sfuncSystem* source, sfuncSystem* destination)
{
  std::vector<unsigned char> section;
  try {
    // The buffer is obtained before the destination is touched, so a failure here leaves it
    // unchanged apart from its tables pointer.
    section.assign(kComponentSectionSize, 0);
  } catch (const std::bad_alloc&) {
    destination->fractal.tables = &destination->tables;
    return false;
  }

  // Done first so that the byte copy and the section are both taken from a tree whose indices
  // equal its slots. The source's selections are not adjusted to the new numbers.
  arb_SetFuncID(&source->tree, false);
  // Overwrites the destination without freeing anything, so it must not own sub-trees or auxiliary
  // blocks at this point. Until relocateDocument has run, pointers in the copied part still lead
  // into the source and must not be followed as the copy's own.
  std::memcpy(static_cast<void*>(destination), source, kDocumentCopySize);
  arb_2_farb(&source->tree, section.data(), source->tree.kind);
  arb_rebuild(section.data(), &destination->tree);

  Relocator relocator;
  relocator.add(source, kDocumentCopySize, destination);
  copyEmbeddedTrees(source, destination, section.data(), relocator);
  // A source sub-tree with a copy is now listed twice, first with its new address and then with
  // null, and the first entry is used. One without a copy has only the null entry, so pointers
  // into it become null.
  std::vector<smalltree*> reachable;
  collectSubtrees(&source->tree, reachable, 0);
  for (smalltree* sub : reachable)
    relocator.add(sub, sizeof(smalltree), nullptr);  // after the copied ones: first match wins
  relocateDocument(relocator, destination);

  destination->treeChanged = 1;
  destination->fractal.tables = &destination->tables;
  return true;
}

// ---- Indices, selection and search ----------------------------------------

void arb_SetFuncID(smalltree* tree, bool keepSelections)
{
  bool moved1 = false, moved2 = false;
  const int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  for (int i = 0; i < count; ++i) {
    gfunc& g = tree->funcs[i];
    const int16_t old = g.index;
    g.index = int16_t(i);
    if (!keepSelections)
      continue;
    // The flag stops a selection from being moved again by its own new value. With old indices {5,
    // 0} and selection1 = 5, slot 0 changes it to 0; slot 1, whose old index is 0, would then
    // match and wrongly move it to 1.
    if (!moved1 && tree->selection1 == old) {
      tree->selection1 = int8_t(i);
      moved1 = true;
    }
    if (!moved2 && tree->selection2 == old) {
      tree->selection2 = int8_t(i);
      moved2 = true;
    }
  }
}

void arb_selectbyID(smalltree* tree, int16_t index)
{
  if (index < 0) {
    // For an empty tree this stores -1.
    tree->selected = int16_t(tree->count - 1);
    return;
  }
  int16_t slot = 0;
  if (arb_findID(tree, index, &slot) != nullptr)
    tree->selected = slot;
}

gfunc* arb_findID(smalltree* tree, int16_t index, int16_t* slot)
{
  // Indices can repeat until the tree is renumbered, and the highest slot then wins: searching {4,
  // 7, 4} for 4 gives slot 2. `slot` is not written when nothing matches.
  for (int i = std::clamp<int>(tree->count, 0, kMaxComponents) - 1; i >= 0; --i)
    if (tree->funcs[i].index == index) {
      if (slot != nullptr)
        *slot = int16_t(i);
      return &tree->funcs[i];
    }
  return nullptr;
}

int16_t findbyxy(const smalltree* tree, int16_t count, int8_t displayIndex, uint8_t level)
{
  const int n = std::clamp<int>(count, 0, kMaxComponents);
  for (int i = 0; i < n; ++i)
    if (tree->funcs[i].displayIndex == displayIndex && tree->funcs[i].level == level)
      return int16_t(i);
  // Slot 0 and "not found" look the same here; a caller that needs to tell them apart must compare
  // slot 0 itself.
  return 0;
}

void arb_BalancedisplayIndex(smalltree* tree)
{
  int perLevel[256] = {};
  const int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  for (int i = 0; i < count; ++i)
    ++perLevel[tree->funcs[i].level];
  for (int i = 0; i < count; ++i) {
    gfunc& g = tree->funcs[i];
    // Expects the display indices of a level with n components to run from 0 to n-1. Three
    // components 0, 1, 2 become -2, 0, 2, and two become -1, 1. A second call without renumbering
    // would spread them further: -2 would turn into -6.
    g.displayIndex = int8_t(2 * g.displayIndex - perLevel[g.level] + 1);
  }
}

void arb_computelocations(smalltree* tree, const Rect& r)
{
  const int root = tree->rootLevel;
  // Deeper trees get tighter rows: 42 up to root level 4, 38 at level 5 and 35 beyond.
  const int rowHeight = root <= 4 ? 42 : (root == 5 ? 38 : 35);
  const int centreH = (r.left + r.right) / 2;
  const int centreV = (r.top + r.bottom) / 2;
  // Centres the tree vertically but starts no higher than 8 below the rectangle's top. For a
  // rectangle from 0 to 400 and root level 3 this is 200 - 42 - 63 = 95, which puts level 0 at 111
  // and level 3 at 237. Balanced neighbours, 2 display indices apart, end up 42 apart across.
  const int top = std::max(r.top + 8, centreV - 42 - 21 * root);
  const int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  for (int i = 0; i < count; ++i) {
    gfunc& g = tree->funcs[i];
    g.editorH = int16_t(g.displayIndex * 21 + centreH - 18);
    g.editorV = int16_t(g.level * rowHeight + 16 + top);
  }
}

// ---- Bookkeeping ----------------------------------------------------------

bool arb_isInputMember(const gfunc* g)
{
  switch (g->family) {
    case kFamily21:
      return g->funcID == 30 || g->funcID == 31 || g->funcID == 34;
    case kFamily23:
      return g->funcID == 0 || g->funcID == 1 || g->funcID == 34;
    case kFamily24:
      return g->funcID == 42;
    default:
      return false;
  }
}

void arb_RecomputeFlags(sfuncSystem* doc, bool lookInside)
{
  doc->inputCount = 0;
  doc->compiledCount = 0;
  // All eight slots: a slot whose last reader was removed must not stay in use.
  for (KVinputSlot& slot : doc->inputs)
    slot.inUse = 0;
  countInputs(doc, &doc->tree);
  const int count = std::clamp<int>(doc->tree.count, 0, kMaxComponents);
  for (int i = 0; i < count; ++i) {
    gfunc* g = &doc->tree.funcs[i];
    if (!isCompiledTree(g))
      continue;
    ++doc->compiledCount;
    smalltree* sub = arb_subtreeOf(g);
    // Without lookInside, a slot read solely from within a sub-tree ends up marked as not in use,
    // because all the marks were cleared above.
    if (lookInside && sub != nullptr)
      countInputs(doc, sub);
  }
}

gfunc* arb_findOutputFunc(smalltree* tree, int16_t* slot)
{
  const int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  if (count == 0)
    return nullptr;
  int s = count - 1;
  // Steps back to the start of the last run of equal levels. For levels {0, 1, 1, 2, 2} it begins
  // at slot 4 and stops at slot 3. Earlier runs are ignored even if they have the same level.
  while (s > 0 && tree->funcs[s].level == tree->funcs[s - 1].level)
    --s;
  if (slot != nullptr)
    *slot = int16_t(s);
  return &tree->funcs[s];
}

void arb_ServiceChanges(sfuncSystem* doc, bool keepSelections)
{
  // Renumbering comes first because the output's index, stored below as outputIndex, must already
  // be its slot number.
  arb_SetFuncID(&doc->tree, keepSelections);
  doc->treeChanged = 1;
  arb_RecomputeFlags(doc, true);
  int16_t slot = 0;
  gfunc* out = arb_findOutputFunc(&doc->tree, &slot);
  doc->outputFunc = out;
  doc->tree.outputIndex = out != nullptr ? uint8_t(out->index) : 0;
  // An empty tree has no output to test against, so the colour function is kept.
  if (out != nullptr && !colorFuncSuits(out, doc->colorFuncIndex))
    arb_setColorfunc(doc, kServiceColorFunc, false);
}

void arb_ChangeFuncID(smalltree* tree, gfunc* g, int16_t family, int16_t id, int16_t mode)
{
  // Must precede setFunc: the family and id still stored in the component decide which memory is
  // released, and rebinding replaces them.
  arb_TP_deletegfuncauxmem(tree, g);
  setFunc(g, family, id, mode);
  if (gKovrelinWorld == nullptr)
    return;
  sfuncSystem* world = &gKovrelinWorld->doc;
  // Any other tree, such as a sub-tree, is not renumbered or recounted here; the world's document
  // is just flagged. Without a world, the rebinding above is all that happens.
  if (tree == &world->tree)
    arb_ServiceChanges(world, false);
  else
    world->treeChanged = 1;
}

// ---- Parameter undo -------------------------------------------------------

void arb_TP_setundo(smalltree*, gfunc* g, void* record)
{
  auto* rec = static_cast<KVundoRecord*>(record);
  // Once the record is full, further components are passed over, so a later restore leaves them as
  // they are.
  if (rec->count < 0 || rec->count >= kUndoEntries)
    return;
  rec->entries[rec->count++] =
      KVundoEntry{g->funcID, uint8_t(g->lockFlags), g->paramCount, g->A, g->B, g->C};
}

void arb_TP_getundo(smalltree*, gfunc* g, void* record)
{
  auto* rec = static_cast<KVundoRecord*>(record);
  if (rec->readPos >= 0 && rec->readPos < rec->count && rec->readPos < kUndoEntries) {
    const KVundoEntry& e = rec->entries[rec->readPos];
    // Rebinding comes before the values are written, so the saved A, B, C and lock flags have the
    // last word. The entry holds no family, so the id is bound within the component's present one.
    if (e.funcID != g->funcID)
      setFunc(g, int16_t(g->family), e.funcID, kBindKeepKeyframes);
    g->A = e.A;
    g->B = e.B;
    g->C = e.C;
    g->lockFlags = e.lockFlags;
  }
  // Advances even when there was no entry to restore, which keeps the position in step with the
  // walk.
  ++rec->readPos;
}

void arb_SavetoUndoTree(smalltree* tree, KVundoRecord* record, bool deep)
{
  record->count = 0;
  walkForUndo(tree, arb_TP_setundo, record, deep);
}

void arb_RestorefromUndoTree(smalltree* tree, KVundoRecord* record, bool deep)
{
  // Rewinds the reading position and leaves the entries alone, so the same record can be restored
  // more than once.
  record->readPos = 0;
  walkForUndo(tree, arb_TP_getundo, record, deep);
}

void arb_SavetoUndoCTree(sfuncSystem* doc, KVundoRecord* record, bool deep)
{
  arb_SavetoUndoTree(&doc->tree, record, deep);
  record->palette = doc->tables.gradientKeys;
  record->colorFuncIndex = doc->colorFuncIndex;
}

// Needs a record filled by arb_SavetoUndoCTree, because arb_SavetoUndoTree does not write the
// palette or colour-function index.
void arb_RestorefromUndoCTree(sfuncSystem* doc, KVundoRecord* record, bool deep)
{
  arb_RestorefromUndoTree(&doc->tree, record, deep);
  doc->tables.gradientKeys = record->palette;
  arb_setColorfunc(doc, record->colorFuncIndex, false);
}

void arb_TP_setcurparams(smalltree*, gfunc* g, void* cursor)
{
  auto* c = static_cast<KVparamCursor*>(cursor);
  // Components without parameters take no place in the array: for parameter counts {2, 0, 1}, slot
  // 0 uses triple 0 and slot 2 uses triple 1.
  if (g->paramCount < 1)
    return;
  if (c->triples != nullptr && c->position >= 0 && c->position < c->count) {
    const KVparamTriple& t = c->triples[c->position];
    g->A = t.A;
    g->B = t.B;
    g->C = t.C;
  }
  // Counts this component even if nothing was copied, so a walk from position 0 with null triples
  // ends with the number of components that have parameters.
  ++c->position;
}

void arb_TP_getcurparams(smalltree*, gfunc* g, void* cursor)
{
  auto* c = static_cast<KVparamCursor*>(cursor);
  if (g->paramCount < 1)
    return;
  // The limit is the fixed maximum and not the cursor's count, so the array needs room for 512
  // triples, or at least one for each component with parameters.
  if (c->triples != nullptr && c->position >= 0 && c->position <= kCurParamsMaxPosition)
    c->triples[c->position] = KVparamTriple{g->A, g->B, g->C};
  ++c->position;
}

void arb_TP_compatibilityproc(smalltree* tree, gfunc* g, void* doc)
{
  g->owner = tree;
  if (doc != nullptr)
    g->doc = static_cast<sfuncSystem*>(doc);
  if (g->handler != nullptr)
    g->handler(g, kMsgConvertOld, nullptr, nullptr, nullptr);
}

void ParamReset(gfunc* g, int16_t which)
{
  if (g->handler == nullptr)
    return;
  // The defaults message may change all three values, so they are saved first and the unwanted
  // changes undone. With `which` = 1, A and C return to their old values and B keeps its default.
  const double kept[3] = {g->A, g->B, g->C};
  g->handler(g, kMsgDefaults, nullptr, nullptr, nullptr);
  if (which >= 0)
    for (int i = 0; i < 3; ++i)
      if (i != which)
        KV_param(g, i) = kept[i];
  // Sent last so that the handler precomputes from the final mix of kept and default values.
  g->handler(g, kMsgPrecompute, nullptr, nullptr, nullptr);
}
