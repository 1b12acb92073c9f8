/*
 * Gets a document's component tree ready for evaluation: it connects inputs to the arrays they
 * read, marks loops, hands position offsets along the connections and picks the arrays the
 * renderer reads. KV_prepare_evaluation leads the way: a changed tree goes through preparetree and
 * search_RenderingInputs, and a change of tree or parameters then goes through
 * prepareParams4render. Components are walked in slot order, so what one reads from a source is
 * current only if that source stands in an earlier slot. Compiled sub-trees are joined to their
 * owner by the prepareCTin functions and prepareCTout.
 */
#include "engine/prepare.h"

#include <algorithm>
#include <span>

#include "engine/colorfuncs.h"
#include "engine/randomize.h"
#include "engine/treemanage.h"
#include "engine/world.h"

namespace {

constexpr int kMaxOutlets = 8;
// Calls of the loop marking per loop. A tree of 32 components in evaluation
// order never comes near it; it only bounds the walk of a tree with very many
// paths between its components.
constexpr int kLoopMarkingBudget = 1 << 20;

int countOf(const smalltree* tree)
{
  // A negative count acts as an empty tree, and an oversized one stops at kMaxComponents.
  return std::clamp<int>(tree->count, 0, kMaxComponents);
}

bool hasTwoOutputs(const gfunc* g)
{
  return KV_familyOutputs(g->family) == 2;
}

bool isFourOutputs(const gfunc* g)
{
  return g != nullptr && KV_familyOutputs(g->family) == 4;
}

bool isMember(const gfunc* g, uint16_t family, int16_t id)
{
  return g->family == family && g->funcID == id;
}

smalltree* subtreeWithComponents(const gfunc* g)
{
  smalltree* sub = arb_subtreeOf(g);
  return sub != nullptr && sub->count >= 1 ? sub : nullptr;
}

// ---- Loops ----------------------------------------------------------------

struct LoopMarking
{
  smalltree* tree;
  // 0 when the loop's number has no bit of its own.
  uint16_t bit;
  // Shared by the whole recursion and counted down once per call.
  int budget;
};

// Walks the sons of g depth first. Returns 1 when a path reaches a memory component, -1 when g has
// no sons, and 0 when no path gets there or the walk is cut off. A son whose walk gives less than
// 1 loses the loop's bit again, and a second walk clears it from the components behind that son,
// so dead ends drop out of the loop.
int16_t propagate(LoopMarking& m, gfunc* g, int depth, bool set)
{
  if (depth > kMaxComponents || --m.budget < 0)
    return 0;
  gfunc* sons[kMaxSons];
  const int16_t n = arb_findSons(m.tree, g, sons);
  if (n == 0)
    return -1;
  int16_t reached = 0;
  for (int i = 0; i < n; ++i) {
    gfunc* son = sons[i];
    son->loopMask = uint16_t(set ? son->loopMask | m.bit : son->loopMask & ~m.bit);
    // Bit 0 is set even while the loop's bit is being cleared: it marks what lies behind a loop
    // starter, and prepare_evallist sorts by it.
    son->loopMask |= 1;
    if (KV_isLoopEnd(son)) {
      propagate(m, son, depth + 1, false);  // the loop stops after the memory component
      reached = 1;
    } else if (propagate(m, son, depth + 1, set) < 1) {
      son->loopMask = uint16_t(son->loopMask & ~m.bit);
      propagate(m, son, depth + 1, false);
    } else {
      reached = 1;
    }
  }
  return reached;
}

uint16_t loopBit(int16_t loop)
{
  // Loops count from 1 because bit 0 has its own meaning; loop 3 gives 0x0008. From loop 16 on
  // there is no bit, and the walk leaves bit 0 alone as its mark.
  return loop >= 1 && loop < 16 ? uint16_t(1u << loop) : 0;
}

// ---- Inputs ---------------------------------------------------------------

void setDefaultSources(gfunc* g)
{
  int16_t defaults[4] = {kSourceMasterX, kSourceMasterY, kSourceMaster3, kSourceMaster3 + 1};
  // With this code the second pair reads x and y again, so four unset inputs become x, y, x, y.
  if (g->inputCode == kConnFourValueFirst) {
    defaults[2] = kSourceMasterX;
    defaults[3] = kSourceMasterY;
  }
  for (int k = 0; k < 4; ++k)
    if (g->inlets[k].source == kSourceUnset)
      g->inlets[k].source = defaults[k];
}

// Lets an input read a packed sub-tree outlet (2 or 3 channels) straight from the sub-tree's array
// instead of the owner's output. In other cases the link made by preparerfunc stays.
void linkCompiledTreeOutlet(gfunc* g, int k)
{
  const bool treated = k < 2 || (k == 2 && g->family >= 8) || (k == 3 && g->family >= 9);
  gfunc* src = g->sources[k];
  if (!treated || src == nullptr)
    return;
  smalltree* sub = arb_subtreeOf(src);
  // Sources count from 1 and outlets from 0, so source 1 is outlet 0.
  const int outlet = g->inlets[k].source - 1;
  if (sub == nullptr || outlet < 0 || outlet >= kMaxOutlets)
    return;
  const int32_t ch = sub->outletChannels[outlet];
  if ((ch == 2 || ch == 3) && sub->outletData[outlet] != nullptr) {
    g->inlets[k].data = sub->outletData[outlet];
    g->inlets[k].channels = int16_t(ch);
  }
}

bool readsOutput(const gfunc* g, int k)
{
  return g->sources[k] != nullptr && g->inlets[k].source >= kSourceOutput1 &&
         g->inlets[k].source <= kSourceOutput1 + 4;
}

// ---- Parameter preparation ------------------------------------------------

bool isOffsetMember(const gfunc* g)
{
  return isMember(g, kFamily22, 2) || isMember(g, kFamily33, 1);
}

bool isSliceOffsetMember(const gfunc* g)
{
  return isMember(g, kFamily33, 25) || isMember(g, kFamily33, 26);
}

// Takes the offset of the first source, or the start point without one; an offset member on input
// 2, read through its first output, takes precedence. Slice members mix their sources: with
// offsets (1,2,3), (4,5,6) and (7,8,9), the second not from an offset member, the result is
// (1,5,9).
void inheritOffset(gfunc* g, const dvector3d& start)
{
  dvector3d p = start;
  if (g->sources[0] != nullptr)
    p = g->sources[0]->posOffset;
  if (g->sources[1] != nullptr && g->inlets[1].source == kSourceOutput1 &&
      isOffsetMember(g->sources[1]))
    p = g->sources[1]->posOffset;
  if (isSliceOffsetMember(g)) {
    if (g->sources[1] != nullptr)
      p.y = g->sources[1]->posOffset.y;
    if (g->sources[2] != nullptr)
      p.z = g->sources[2]->posOffset.z;
  }
  g->posOffset = p;
}

void becomeViewDepth(sfuncSystem* doc, gfunc* g, double depth)
{
  // The first candidate in slot order wins, and only at levels 0 and 1. prepareParams resets the
  // pair beforehand; inside sub-trees doc is null and nothing is recorded.
  if (doc != nullptr && doc->viewDepthFunc == nullptr && g->level < 2) {
    doc->viewDepthFunc = g;
    doc->viewDepth = depth;
  }
}

void addOwnOffset(sfuncSystem* doc, gfunc* g)
{
  dvector3d& p = g->posOffset;
  if (isMember(g, kFamily11, 20) && g->sources[0] != nullptr) {
    // The number of the source output being read picks the axis that A moves.
    switch (g->inlets[0].source) {
      case 1:
        p.x += g->A;
        break;
      case 2:
        p.y += g->A;
        break;
      case 3:
        p.z += g->A;
        break;
      default:
        break;
    }
  } else if (isMember(g, kFamily33, 1)) {
    p.x += g->A;
    p.y += g->B;
    p.z += g->C;
    becomeViewDepth(doc, g, g->C);
  } else if (isMember(g, kFamily22, 2)) {
    // This member's x and y shifts are B and C, not A and B as in the case above.
    p.x += g->B;
    p.y += g->C;
    becomeViewDepth(doc, g, 0.0);
  }
}

void clearOutputs(gfunc* g)
{
  // Only the current batch length is cleared; samples beyond it keep their old values.
  const int n = KV_batchLength();
  for (auto& out : g->outputs)
    std::fill(out, out + n, 0.0);
}

// Gives each component its offset and then lets its handler precompute, so the handler can rely on
// posOffset. The depth limit ends the recursion through nested sub-trees.
void prepareParams(smalltree* tree, sfuncSystem* doc, const dvector3d& start, int depth)
{
  if (depth > kMaxSubtreeDepth)
    return;
  if (doc != nullptr) {
    doc->viewDepth = 0;
    doc->viewDepthFunc = nullptr;
  }
  for (int i = 0; i < countOf(tree); ++i) {
    gfunc* g = &tree->funcs[i];
    inheritOffset(g, start);
    if (g->funcID != kCompiledTreeId)
      addOwnOffset(doc, g);
    else if (smalltree* sub = arb_subtreeOf(g); sub != nullptr && !isSliceOffsetMember(g))
      prepareParams(sub, nullptr, g->posOffset, depth + 1);
    g->maskedBatch = 0;
    if (g->handler != nullptr)
      g->handler(g, kMsgPrecompute, nullptr, nullptr, nullptr);
    if (g->evalFlag)
      clearOutputs(g);
  }
}

// ---- Rendering inputs -----------------------------------------------------

enum : int
{
  // Indices into doc->renderInputs. The three lights must stay adjacent, because findLights
  // addresses them as kLight1 + k.
  kShade = 0,
  kSecond = 1,
  kFirstInput = 2,
  kSurfaceX = 3,
  kSurfaceY = 4,
  kLight1 = 5,
  kLight2 = 6,
  kLight3 = 7,
};

bool isOneInputFamily(const gfunc* g)
{
  return KV_familyInputs(g->family) == 1;
}

// Fills the first-input entry that findSurface may read later, and provisional lights that
// findLights replaces for the colour functions it serves. A one-input start has too few inputs for
// two lights, so they are taken one component further back.
void findFirstInputs(sfuncSystem* doc, gfunc* start)
{
  double** in = doc->renderInputs;
  in[kLight1] = start->inlets[0].data;
  in[kLight2] = start->inlets[1].data;
  if (hasTwoOutputs(start)) {
    in[kSecond] = start->outputs[1];
    in[kFirstInput] = start->outputs[1];
    return;
  }
  in[kFirstInput] = start->inlets[0].data;
  gfunc* src = start->sources[0];
  if (isOneInputFamily(start) && src != nullptr) {
    in[kLight1] = src->inlets[0].data;
    in[kLight2] = src->inlets[1].data;
    if (in[kLight2] == nullptr && src->sources[0] != nullptr)
      in[kLight2] = src->sources[0]->inlets[0].data;
  }
}

void findLights(sfuncSystem* doc, gfunc* start)
{
  double** in = doc->renderInputs;
  gfunc* c = start;
  // Steps back over at most three kFamily11 components to reach the one whose inputs serve as
  // lights.
  for (int i = 0; i < 3 && c->family == kFamily11 && c->sources[0] != nullptr; ++i)
    c = c->sources[0];
  for (int k = 0; k < 3; ++k)
    in[kLight1 + k] = c->sources[k] != nullptr ? c->inlets[k].data : nullptr;
  gfunc* src1 = c->sources[0];
  gfunc* src2 = c->sources[1];
  if (in[kLight1] == nullptr)
    in[kLight1] = c->outputs[0];
  if (in[kLight2] == nullptr) {
    if (src1 != nullptr)
      in[kLight2] = src1->inlets[0].data;
    else
      in[kLight2] = KV_familyOutputs(c->family) == 1 ? c->outputs[0] : c->outputs[1];
  }
  if (in[kLight3] == nullptr && src1 != nullptr && src1->sources[1] != nullptr)
    in[kLight3] = src1->inlets[1].data;
  if (in[kLight3] == nullptr && src2 != nullptr && src2->sources[0] != nullptr)
    in[kLight3] = src2->inlets[0].data;
  // Last resort, reached when neither source of c has the wanted connected input.
  if (in[kLight3] == nullptr)
    in[kLight3] =
        start->sources[0] != nullptr ? start->sources[0]->inlets[0].data : start->inlets[0].data;
}

// Takes the two-output component nearest the end of the tree but below the root level. Without one
// it falls back to the first-input entry, so findFirstInputs must have run.
void findSurface(sfuncSystem* doc, gfunc* start)
{
  double** in = doc->renderInputs;
  smalltree& tree = doc->tree;
  for (int i = countOf(&tree) - 1; i >= 0; --i) {
    gfunc* g = &tree.funcs[i];
    if (g->level < tree.rootLevel && hasTwoOutputs(g)) {
      in[kSurfaceX] = g->outputs[0];
      in[kSurfaceY] = g->outputs[1];
      return;
    }
  }
  in[kSurfaceX] = start->outputs[0];
  in[kSurfaceY] = in[kFirstInput];
}

bool surfaceFromThirdOutput(const gfunc* g)
{
  return g->family == kFamily23 || g->family == kFamily33 || isMember(g, kFamily32, 8) ||
         isMember(g, kFamily32, 12);
}

void findSelectedSurface(sfuncSystem* doc)
{
  smalltree& tree = doc->tree;
  if (tree.selection1 < 0)
    return;
  gfunc* g = arb_findID(&tree, tree.selection1, nullptr);
  if (g == nullptr) {
    // Stored as -1, which reads as no selection, so a component that has gone is not looked up
    // again.
    tree.selection1 = int8_t(255);
    return;
  }
  // If the selected component holds a sub-tree with a selection of its own, the inner component is
  // shown instead.
  if (smalltree* sub = subtreeWithComponents(g); sub != nullptr && sub->selection1 >= 0)
    if (gfunc* inner = arb_findID(sub, sub->selection1, nullptr))
      g = inner;
  double** in = doc->renderInputs;
  in[kSurfaceX] = surfaceFromThirdOutput(g) ? g->outputs[2] : g->outputs[0];
  in[kSurfaceY] = hasTwoOutputs(g) ? g->outputs[1] : nullptr;
}

bool valueIsFourth(const gfunc* g)
{
  return g->outputCode == kConnFour || g->outputCode == kConnFourValueFourth;
}

void findShade(sfuncSystem* doc, gfunc* start)
{
  double** in = doc->renderInputs;
  in[kShade] = valueIsFourth(start) ? start->outputs[3] : start->outputs[0];
  smalltree& tree = doc->tree;
  if (tree.selection2 < 0)
    return;
  gfunc* g = arb_findID(&tree, tree.selection2, nullptr);
  if (g == nullptr) {
    tree.selection2 = int8_t(255);
    return;
  }
  // On the start component both four-value codes put the value in output 4; on another selected
  // component only kConnFour does.
  const bool fourth = g == start ? valueIsFourth(g) : g->outputCode == kConnFour;
  in[kShade] = fourth ? g->outputs[3] : g->outputs[0];
}

// ---- Compiled sub-trees ---------------------------------------------------

void readOwnerOutputs(inletinfos* in, const gfunc* owner, int ownerInputs)
{
  // A count of 0 stands for one value shared by the row, but a fed-back output is read sample by
  // sample.
  if (in->channels == 0)
    in->channels = 1;
  // Inputs are matched by array address: a sub-tree input that reads the owner's input 2 now reads
  // the owner's output 2. If two owner inputs share an array, the lower number wins.
  for (int j = 0; j < ownerInputs; ++j)
    if (in->data == owner->inlets[j].data) {
      in->data = const_cast<double*>(owner->outputs[j]);
      return;
    }
}

// Prepares the components of a sub-tree against the owner's inlets, which must already be linked
// because their arrays and channel counts are copied. With feedback, inputs that would read the
// owner's first ownerInputs inputs read its outputs instead.
void prepareCTin(sfuncSystem* doc, smalltree* sub, gfunc* owner, uint8_t feedback, int ownerInputs)
{
  if (sub == nullptr || owner == nullptr)
    return;
  prepareloops(sub, false);
  for (int i = 0; i < countOf(sub); ++i) {
    gfunc* c = &sub->funcs[i];
    preparemasterinputs(doc, c);
    for (inletinfos& in : c->inlets)
      in.channels = 1;
    c->mainTree = 0;
    preparerfunc(c);
    for (int k = 0; k < KV_familyInputs(c->family); ++k) {
      inletinfos& in = c->inlets[k];
      if (in.source < kSourceSubtreeInlet1 || in.source > kSourceSubtreeInlet1 + 3)
        continue;
      connecttoctin(&in, owner->inlets);
      if (feedback)
        readOwnerOutputs(&in, owner, ownerInputs);
    }
    c->doc = doc;
    c->owner = sub;
    if (c->handler != nullptr)
      c->handler(c, kMsgPrepare, nullptr, nullptr, nullptr);
  }
  sub->inletFeedback = feedback;
}

// The root run: from the last slot down while the levels are equal.
int rootRunStart(const smalltree* tree)
{
  // Levels 0, 0, 1, 2, 2 give slot 3. An empty tree gives -1, so callers test the count first.
  int s = countOf(tree) - 1;
  while (s > 0 && tree->funcs[s].level == tree->funcs[s - 1].level)
    --s;
  return s;
}

void addOutlet(smalltree* sub, int& n, double* data, int32_t channels)
{
  // Outlets past the eighth are dropped and the count stays at eight.
  if (n >= kMaxOutlets)
    return;
  sub->outletData[n] = data;
  sub->outletChannels[n] = channels;
  ++n;
}

// Names the owner's output layout when the root run has two components, from the total and the
// outputs of the second: 5 is 3 + 2, 4 is 2 + 2 or 1 + 3, and 3 is 1 + 2. With -1 the owner keeps
// its code.
int16_t ownerCodeForOutlets(int outlets, int lastOutputs)
{
  if (lastOutputs == 2 && outlets == 5)
    return kConnFive;
  if (lastOutputs == 2 && outlets == 4)
    return kConnFourValueFirst;
  if (lastOutputs == 3 && outlets == 4)
    return kConnFour;
  if (lastOutputs == 2 && outlets == 3)
    return kConnThree;
  return -1;
}

// The family with `inputs` inputs and `outputs` outputs; 0 when there is none.
uint16_t familyWith(int inputs, int outputs)
{
  for (uint16_t code = 1; code <= kLastFamilyCode; ++code)
    if (KV_familyInputs(code) == inputs && KV_familyOutputs(code) == outputs)
      return code;
  return 0;
}

// Lists g after the components it depends on, so the list can be worked through from the front.
// Loop starters are neither listed nor entered, which cuts the walk where a loop closes.
void addDependencies(gfunc* g, gfunc** list, int16_t* count, int depth)
{
  if (g == nullptr || depth > kMaxComponents || KV_isLoopStarter(g, true))
    return;
  if (std::find(list, list + *count, g) != list + *count)
    return;
  const int inputs = KV_familyInputs(g->family);
  gfunc* previous = nullptr;
  for (int k = 0; k < inputs; ++k) {
    gfunc* s = g->sources[k];
    // Neighbouring inputs often share one source; skipping the repeat saves a second walk.
    const bool repeat = (k == 1 || k == 2) && s == previous;
    if (s != nullptr && !repeat)
      addDependencies(s, list, count, depth + 1);
    previous = s;
  }
  // Looked up again, because the walk through the sources may have come back to g and listed it
  // already.
  if (*count < kMaxComponents && std::find(list, list + *count, g) == list + *count)
    list[(*count)++] = g;
}

// The first level of a sub-tree: the run of slots that share slot 0's level.
int firstLevelEnd(const smalltree* sub)
{
  const int n = countOf(sub);
  int end = n > 0 ? 1 : 0;
  while (end < n && sub->funcs[end].level == sub->funcs[0].level)
    ++end;
  return end;
}

// Keeps inputs 1 and 2 of the components a Looper redirects.
void saveFirstInputs(std::span<const gfunc> redirected, KVsavedInputs* saved)
{
  saved->count = int16_t(redirected.size());
  for (size_t i = 0; i < redirected.size(); ++i)
    std::copy_n(redirected[i].inlets, 2, saved->inlets[i]);
}

// Points an input at a fed-back array, read sample by sample.
void redirect(inletinfos& inlet, double* data)
{
  inlet.data = data;
  inlet.channels = kConnOne;
}

}  // namespace

// ---- Entry point ----------------------------------------------------------

int16_t KV_prepare_evaluation(sfuncSystem* doc, bool rowMode)
{
  doc->fractal.tables = &doc->tables;
  // Read before treeChanged is cleared, since a changed tree needs the parameter pass as well.
  const bool anyChange = doc->treeChanged || doc->paramsChanged;
  if (doc->treeChanged) {
    preparetree(doc, rowMode);
    doc->tree.version = kTreeVersion;
    gfunc* out = doc->outputFunc;
    gfunc* start = out;
    // For this family the rendering inputs are sought from the component on input 4, not from the
    // output component itself.
    if (out != nullptr && out->family == kFamily43 && out->sources[3] != nullptr)
      start = out->sources[3];
    search_RenderingInputs(doc, start);
    doc->treeChanged = 0;
  }
  const bool fourOutputs = isFourOutputs(doc->outputFunc);
  if (anyChange) {
    prepareParams4render(&doc->tree, doc, 0, 0, 0);
    doc->paramsChanged = 0;
  }
  if (!fourOutputs) {
    doc->rgbaOutput = 0;
    return 0;
  }
  // Four outputs count as direct colour except with the geographic colour function.
  doc->rgbaOutput = doc->colorFuncIndex != kColorFuncGeographic ? 1 : 0;
  return doc->rgbaOutput;
}

void preparetree(sfuncSystem* doc, bool rowMode)
{
  smalltree& tree = doc->tree;
  tree.iterationPtr = &tree.iteration;
  prepareloops(&tree, true);
  for (int i = 0; i < countOf(&tree); ++i) {
    gfunc* g = &tree.funcs[i];
    preparemasterinputs(doc, g);
    g->mainTree = 1;
    g->doc = doc;
    g->owner = &tree;
    if (g->level == 0) {
      // In row mode the master y is the same for the whole row, so 0 channels marks it as a single
      // value.
      const bool rowConstant = rowMode && g->inlets[1].data == doc->master[1];
      g->inlets[1].channels = rowConstant ? 0 : 1;
    } else {
      preparerfunc(g);
    }
    // Called once inputs, document and owner are in place, so the handler may use them.
    if (g->handler != nullptr)
      g->handler(g, kMsgPrepare, nullptr, nullptr, nullptr);
  }
  prepareMasterOut(doc);
}

// ---- Loops ----------------------------------------------------------------

bool KV_isLoopStarter(const gfunc* g, bool withIterations)
{
  // This member starts a loop in the main tree but not in a sub-tree, where prepareCTin passes
  // false.
  if (!withIterations && isMember(g, kFamily11, 28))
    return false;
  return KV_isLoopStarterMember(g->family, g->funcID);
}

bool KV_isLoopEnd(const gfunc* g)
{
  return KV_isMemoryMember(g->family, g->funcID);
}

void prepareloops(smalltree* tree, bool withIterations)
{
  tree->loopFlag = 0;
  // Cleared for the whole tree first, because the walk from one starter marks components in other
  // slots.
  for (int i = 0; i < countOf(tree); ++i)
    tree->funcs[i].loopMask = 0;
  int16_t loop = 0;
  for (int i = 0; i < countOf(tree); ++i) {
    gfunc* g = &tree->funcs[i];
    if (!KV_isLoopStarter(g, withIterations))
      continue;
    ++loop;
    g->loopMask |= 1;
    g->loopIndex = loop;
    propagateloopflag(tree, g, int16_t(g->level + 1), loop, true);
    tree->loopFlag = 1;
  }
}

int16_t propagateloopflag(smalltree* tree, gfunc* g, int16_t, int16_t loop, bool set)
{
  LoopMarking m{tree, loopBit(loop), kLoopMarkingBudget};
  return propagate(m, g, 0, set);
}

// Lists the components outside loops first and then those whose mask is just 1, both in slot
// order. Components that carry a loop's own bit are left out: masks 0, 1, 3, 1 list slots 0, 1 and
// 3.
void prepare_evallist(smalltree* tree, sfuncEvalLists* list)
{
  tree->iteration = 0;
  tree->iterationStep = 0;
  tree->iterationPtr = &tree->iteration;
  list->count = 0;
  for (int i = 0; i < countOf(tree); ++i) {
    gfunc* g = &tree->funcs[i];
    if (g->loopMask == 0)
      list->funcs[list->count++] = g;
    else
      tree->loopFlag = 1;
  }
  if (!tree->loopFlag)
    return;
  for (int i = 0; i < countOf(tree); ++i)
    if (tree->funcs[i].loopMask == 1)
      list->funcs[list->count++] = &tree->funcs[i];
}

// ---- Inputs ---------------------------------------------------------------

double* setMasterinputptr(sfuncSystem* doc, int16_t code, int16_t* channels)
{
  // The world's alternate-input byte is set by the input-mode command on the
  // main thread, never while a tree is prepared.
  const bool alternate = gKovrelinWorld != nullptr && gKovrelinWorld->alternateInput != 0;
  // In this mode codes 10 and 11 become per-sample x and y instead of the single values they give
  // below.
  if (doc->inputMode == 3 && alternate && (code == 10 || code == 11)) {
    *channels = 1;
    return doc->master[code - 10];
  }
  switch (code) {
    case kSourceMasterY:
      *channels = 1;
      return doc->master[1];
    case kSourceMaster3:
      *channels = 1;
      return doc->master[2];
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      *channels = 0;
      // Codes 9 to 13 read master arrays 3 to 7 as single values.
      return doc->master[code - 6];
    default:
      *channels = 1;
      // Unknown codes also land here, so an inlet gets the master x array rather than keeping an
      // old pointer.
      return doc->master[0];
  }
}

// Must run before preparerfunc: it points every inlet at a master array, and preparerfunc then
// replaces those fed by a component.
void preparemasterinputs(sfuncSystem* doc, gfunc* g)
{
  setDefaultSources(g);
  for (inletinfos& in : g->inlets)
    in.data = setMasterinputptr(doc, in.source, &in.channels);
}

void preparerfunc(gfunc* g)
{
  const int inputs = KV_familyInputs(g->family);
  for (int k = 0; k < inputs; ++k) {
    gfunc* src = g->sources[k];
    inletinfos& in = g->inlets[k];
    if (src == nullptr || in.source < kSourceOutput1 || in.source > kSourceOutput1 + 4)
      continue;
    // With one output to read, another source number left from an earlier connection is set back
    // to output 1.
    if (inputs == 1 && KV_familyOutputs(src->family) == 1)
      in.source = kSourceOutput1;
    in.data = src->outputs[in.source - 1];
  }
  // Comes after the links, because it may replace them with a sub-tree's packed array.
  SetPackinsflag(g);
}

// Tells whether an output, numbered from 1, has one value for all samples. A kFamily11 component
// with a uniform input counts as uniform whatever its output code says.
bool isfatheroutCte(const gfunc* g, int16_t output)
{
  const int outputs = KV_familyOutputs(g->family);
  if (g->family == kFamily11 && g->inlets[0].channels == 0)
    return true;
  if (outputs == 1 && g->outputCode == kConnUniform)
    return true;
  if (outputs == 2 && output == 2 && g->outputCode == kConnTwoUniformSecond &&
      g->inlets[1].channels == 0)
    return true;
  return outputs == 3 && output == 3 && g->outputCode == kConnThreeUniformThird;
}

void SetPackinsflag(gfunc* g)
{
  const int inputs = KV_familyInputs(g->family);
  for (int k = 0; k < inputs; ++k) {
    if (!readsOutput(g, k))
      continue;
    const gfunc* src = g->sources[k];
    int16_t ch = 1;
    // The packed codes double as channel counts.
    if (src->outputCode == kConnPacked2 || src->outputCode == kConnPacked3)
      ch = src->outputCode;
    else if (isfatheroutCte(src, g->inlets[k].source))
      ch = 0;
    // This member passes packing through, so its input's count overrides what its output code
    // says.
    if (isMember(src, kFamily11, 0) && src->inlets[0].channels >= 2)
      ch = src->inlets[0].channels;
    g->inlets[k].channels = ch;
  }
  // Published as its own code so that components in later slots see the packing.
  if (isMember(g, kFamily11, 0) && g->inlets[0].channels >= 2)
    g->outputCode = g->inlets[0].channels;
  // A second pass, since a sub-tree outlet overrides the channel count set above.
  for (int k = 0; k < inputs; ++k)
    if (readsOutput(g, k))
      linkCompiledTreeOutlet(g, k);
}

void prepareDeffunc(sfuncSystem* doc, gfunc* g)
{
  preparemasterinputs(doc, g);
  for (inletinfos& in : g->inlets)
    in.channels = 1;
  g->mainTree = 0;
  preparerfunc(g);
}

void prepareMasterOut(sfuncSystem* doc)
{
  smalltree& tree = doc->tree;
  prepareCTout(&tree, nullptr);
  const gfunc* out = doc->outputFunc;
  // Without an output component the first one of the root run sets the output count.
  if (out == nullptr && countOf(&tree) > 0)
    out = &tree.funcs[rootRunStart(&tree)];
  tree.outputCount = out != nullptr ? int16_t(KV_familyOutputs(out->family)) : 0;
}

void prepareParams4render(smalltree* tree, sfuncSystem* doc, double x, double y, double z)
{
  prepareParams(tree, doc, dvector3d{x, y, z}, 0);
}

// The order matters: findSurface reads the first-input entry, and the selected surface and shade
// then override the defaults. Without a start component the entries stay null.
void search_RenderingInputs(sfuncSystem* doc, gfunc* start)
{
  for (double*& in : doc->renderInputs)
    in = nullptr;
  if (start == nullptr)
    return;
  findFirstInputs(doc, start);
  const int16_t cf = doc->colorFuncIndex;
  if (cf == 9 || cf == 10 || cf == 11)
    findLights(doc, start);
  findSurface(doc, start);
  findSelectedSurface(doc);
  findShade(doc, start);
}

// ---- Compiled sub-trees ---------------------------------------------------

void prepareCTin1(sfuncSystem* doc, smalltree* sub, gfunc* owner, uint8_t feedback)
{
  // The last argument is how many of the owner's inputs can be switched to its outputs under
  // feedback.
  prepareCTin(doc, sub, owner, feedback, 1);
}

void prepareCTin2(sfuncSystem* doc, smalltree* sub, gfunc* owner, uint8_t feedback)
{
  prepareCTin(doc, sub, owner, feedback, 2);
}

void prepareCTin3(sfuncSystem* doc, smalltree* sub, gfunc* owner, uint8_t feedback)
{
  prepareCTin(doc, sub, owner, feedback, 3);
}

void prepareCTin4(sfuncSystem* doc, smalltree* sub, gfunc* owner, uint8_t feedback)
{
  prepareCTin(doc, sub, owner, feedback, 4);
}

void connecttoctin(inletinfos* inlet, const inletinfos* ownerInlets)
{
  const int k = inlet->source - kSourceSubtreeInlet1;
  // An inlet that does not name one of the owner's four inputs is left as it is.
  if (k < 0 || k > 3)
    return;
  inlet->data = ownerInlets[k].data;
  inlet->channels = ownerInlets[k].channels;
}

int16_t prepareCTout(smalltree* sub, gfunc* owner)
{
  int n = 0;
  const int count = countOf(sub);
  const int start = count > 0 ? rootRunStart(sub) : 0;
  for (int i = start; i < count; ++i) {
    gfunc* c = &sub->funcs[i];
    const int outputs = KV_familyOutputs(c->family);
    if (outputs == 1)
      addOutlet(sub, n, c->outputs[0], c->outputCode);
    else
      for (int m = 0; m < outputs; ++m)
        addOutlet(sub, n, c->outputs[m], 1);
  }
  sub->outletCount = int16_t(n);
  if (owner == nullptr || n == 0)
    return int16_t(n);

  const int ownerOutputs = std::min(KV_familyOutputs(owner->family), kMaxOutlets);
  // An owner with more outputs than outlets repeats the last one: with 2 outlets and 4 outputs,
  // entries 2 and 3 copy entry 1. outletCount still says 2.
  for (int j = n; j < ownerOutputs; ++j) {
    sub->outletData[j] = sub->outletData[n - 1];
    sub->outletChannels[j] = sub->outletChannels[n - 1];
  }
  if (count - start == 2) {
    const int16_t code = ownerCodeForOutlets(n, KV_familyOutputs(sub->funcs[count - 1].family));
    if (code >= 0)
      owner->outputCode = code;
  }
  return int16_t(n);
}

// Changes the owner's family to match its sub-tree's outlets and returns 1 if it did. The input
// count is kept: a two-input owner with 3 outlets moves to the family with two inputs and three
// outputs, if there is one.
int16_t arb_FixCTholdertype(smalltree*, gfunc* owner, smalltree* sub, uint32_t)
{
  const int outlets = prepareCTout(sub, owner);
  if (outlets <= 0 || outlets >= 6 || outlets == KV_familyOutputs(owner->family))
    return 0;
  const uint16_t family = familyWith(KV_familyInputs(owner->family), outlets);
  if (family == 0)
    return 0;
  owner->family = family;
  return 1;
}

void GETOUTLETS(gfunc* g, int16_t output, double** out)
{
  // On a null component or a number outside 1 to 5, *out keeps its value.
  if (g != nullptr && output >= 1 && output <= 5)
    *out = g->outputs[output - 1];
}

void AddDependancyList(gfunc* g, gfunc** list, int16_t* count)
{
  addDependencies(g, list, count, 0);
}

void Set2inNewInputsTo(gfunc* g, double* x, double* y, KVsavedInputs* saved, int16_t state)
{
  smalltree* sub = arb_subtreeOf(g);
  // Saved before the redirection below, which overwrites data and channels.
  if (saved != nullptr)
    saveFirstInputs(
        sub != nullptr ? std::span(sub->funcs, size_t(firstLevelEnd(sub))) : std::span(g, 1),
        saved);
  if (sub == nullptr) {
    redirect(g->inlets[0], x);
    redirect(g->inlets[1], y);
    return;
  }
  for (int i = 0; i < firstLevelEnd(sub); ++i) {
    gfunc* c = &sub->funcs[i];
    inletinfos& first = c->inlets[0];
    // In a one-input component both names mean the same inlet, so it can take either x or y.
    inletinfos& second = c->inlets[isOneInputFamily(c) ? 0 : 1];
    if (first.source == kSourceMasterX || first.source == kSourceSubtreeInlet1)
      redirect(first, x);
    if (second.source == kSourceMasterY || second.source == kSourceSubtreeInlet1 + 1)
      redirect(second, y);
  }
  // A sub-tree without feedback stays at 0; Restore2inInputs turns a 2 set here back into 1.
  if (sub->inletFeedback != 0)
    sub->inletFeedback = state;
}

// Undoes Set2inNewInputsTo for the same component. Inputs are matched by slot position, so the
// sub-tree's slots must not be rearranged between the two calls.
void Restore2inInputs(gfunc* g, const KVsavedInputs* saved)
{
  if (saved == nullptr)
    return;
  smalltree* sub = arb_subtreeOf(g);
  gfunc* first = sub != nullptr ? sub->funcs : g;
  for (int i = 0; i < saved->count; ++i)
    std::copy_n(saved->inlets[i], 2, first[i].inlets);
  if (sub != nullptr && sub->inletFeedback == 2)
    sub->inletFeedback = 1;
}
