// Tree management: initialisation, copies (every pointer of a copy inside the
// copy), walks, renumbering and selections, output component and colour
// function choice, input counting, parameter undo and reset.
#include "engine/treemanage.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "engine/catalog.h"
#include "engine/colorfuncs.h"
#include "engine/palettes.h"
#include "engine/prepare.h"
#include "testfamily.h"

namespace treemanage_test {

namespace {

// main: 0 add, 1 mul(0), 2 sub-tree owner (f21 127, embedded 0), 3 add(1, 2)
// sub-tree 0: 0 add, 1 split(0)
struct TreeWithSubtree
{
  // Declared before doc because members are destroyed in reverse order: the world exists before
  // the document is made and outlives it.
  TestWorld world;
  std::unique_ptr<sfuncSystem> doc = makeTestDocument();

  // Adds components in slot order, so each source slot named here already exists. Servicing comes
  // last, once the sub-tree is attached and every slot is filled.
  TreeWithSubtree()
  {
    smalltree& t = doc->tree;
    addTestComponent(&t, TestMember::kAdd, 0);
    addTestComponent(&t, TestMember::kMul, 1, {0, 0});
    gfunc* owner = addTestComponent(&t, TestMember::kSubtree21, 1, {0});
    smalltree* sub = arb_NewSubTree();
    addTestComponent(sub, TestMember::kAdd, 0);
    addTestComponent(sub, TestMember::kSplit, 1, {0, 0});
    // The owner refers to its sub-tree twice, by auxIndex 0 into the document's embedded table and
    // by the direct link. Both must name the same tree; the copy test checks that the copied link
    // equals the copied embedded[0].
    owner->auxIndex = 0;
    owner->link = sub;
    doc->embedded[0] = sub;
    addTestComponent(&t, TestMember::kAdd, 2, {1, 2});
    arb_ServiceChanges(doc.get(), false);
  }
  // A destructor body runs before the members go, so doc and its embedded sub-tree are still alive
  // when arb_Clear walks them.
  ~TreeWithSubtree() { arb_Clear(doc.get(), true, true); }
};

// Whether p is null or lies inside the copy: its record or one of its sub-trees.
bool insideCopy(const void* p, const sfuncSystem* copy)
{
  // Null passes, since unused sources, links and inputs hold it. A check through this function
  // therefore proves nothing about whether a pointer was filled in.
  if (p == nullptr)
    return true;
  // Compares addresses as integers, because ordering pointers into different objects has no
  // defined result. Testing q >= b first keeps q - b from wrapping. The range is half open: with
  // base 1000 and size 16, 1015 is inside and 1016 is not.
  auto inside = [p](const void* base, size_t size) {
    const auto q = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base);
    return q >= b && q - b < size;
  };
  if (inside(copy, kDocumentCopySize))
    return true;
  for (const smalltree* sub : copy->embedded)
    if (sub != nullptr && inside(sub, sizeof(smalltree)))
      return true;
  return false;
}

// Checks one tree only. A link is tested for where it points but not followed, so the caller has
// to pass each embedded sub-tree itself.
void expectTreeInsideCopy(const smalltree* tree, const sfuncSystem* copy)
{
  EXPECT_TRUE(insideCopy(tree->iterationPtr, copy));
  for (double* outlet : tree->outletData)
    EXPECT_TRUE(insideCopy(outlet, copy));
  for (const gfunc& g : tree->funcs) {
    // The pointer difference is the slot number, which a failure message then shows.
    SCOPED_TRACE(&g - tree->funcs);
    for (const gfunc* s : g.sources)
      EXPECT_TRUE(insideCopy(s, copy));
    for (const inletinfos& in : g.inlets)
      EXPECT_TRUE(insideCopy(in.data, copy));
    EXPECT_TRUE(insideCopy(g.doc, copy));
    EXPECT_TRUE(insideCopy(g.owner, copy));
    EXPECT_TRUE(insideCopy(g.link, copy));
    // Auxiliary memory is a separate heap block outside the record. If the copy kept the pointer,
    // two components would claim one block and it could be freed twice.
    EXPECT_EQ(g.auxMemory, nullptr);
  }
}

void expectEveryPointerInsideCopy(const sfuncSystem* copy)
{
  EXPECT_TRUE(insideCopy(copy->outputFunc, copy));
  EXPECT_TRUE(insideCopy(copy->viewDepthFunc, copy));
  for (double* in : copy->renderInputs)
    EXPECT_TRUE(insideCopy(in, copy));
  // Compared exactly, not by range: the pointer has to be the copy's own tables, and any other
  // address within the copy would be just as wrong.
  EXPECT_EQ(copy->fractal.tables, &copy->tables);
  EXPECT_TRUE(insideCopy(copy->fractal.nodeParams, copy));
  expectTreeInsideCopy(&copy->tree, copy);
  for (const smalltree* sub : copy->embedded)
    if (sub != nullptr)
      expectTreeInsideCopy(sub, copy);
}

TEST(ArbInit, GivesTheDocumentItsDefaults)
{
  TestWorld world;
  auto doc = std::make_unique<sfuncSystem>();
  // A value other than the default, so that finding 16 below shows arb_Init overwrites what was
  // there.
  doc->fractal.octaves = 4;
  arb_Init(doc.get());
  constexpr double pi = std::numbers::pi;
  EXPECT_EQ(doc->view.xmin, -pi);
  EXPECT_EQ(doc->view.ymax, pi);
  EXPECT_EQ(doc->tree.version, 20);
  EXPECT_EQ(doc->animPeriod, 300);
  EXPECT_EQ(doc->zoom, 1.0);
  EXPECT_EQ(doc->paletteNumber, 0);
  EXPECT_EQ(doc->tree.selection1, -1);
  EXPECT_EQ(doc->indexPair[1], -1);
  EXPECT_EQ(doc->fractal.octaves, 16);
  EXPECT_EQ(doc->fractal.tables, &doc->tables);
  EXPECT_EQ(doc->treeChanged, 1);
  EXPECT_EQ(doc->tree.count, 0);
  // Built-in palette 1: black, blue, white.
  cpalette builtin{};
  define_cpalette(&builtin, 1);
  EXPECT_TRUE(EqualPalette(&doc->tables.gradientKeys, &builtin));
  EXPECT_EQ(doc->tables.gradientKeys.count, 3);
  // The three colours C1, C2, C3 the colour functions read.
  EXPECT_EQ(doc->defaultColors[0], (normalcolor{255, 128, 128, 255}));
  EXPECT_EQ(doc->defaultColors[1], (normalcolor{255, 128, 64, 0}));
  EXPECT_EQ(doc->defaultColors[2], (normalcolor{255, 0, 255, 0}));
  EXPECT_EQ(doc->defaultColors[3], (normalcolor{0, 0, 0, 0}));
}

TEST(ArbPresetinit, MakesAOneComponentServicedTree)
{
  TestWorld world;
  auto doc = makeTestDocument();
  // No separate arb_ServiceChanges call follows: the preset has to leave the index, the output
  // component and the selection in place by itself.
  arb_presetinit(doc.get(), kFamily21, 0);
  EXPECT_EQ(doc->tree.count, 1);
  EXPECT_EQ(doc->tree.funcs[0].family, kFamily21);
  EXPECT_EQ(doc->tree.funcs[0].funcID, 0);
  EXPECT_EQ(doc->tree.funcs[0].index, 0);
  EXPECT_EQ(doc->outputFunc, &doc->tree.funcs[0]);
  EXPECT_EQ(doc->tree.selected, 0);
  EXPECT_EQ(doc->treeChanged, 1);
}

TEST(ArbCopy, EveryPointerOfThePreparedCopyPointsIntoTheCopy)
{
  TreeWithSubtree t;
  // Preparing first fills pointers in the original. As insideCopy accepts null, copying an
  // unprepared document would test much less.
  KV_prepare_evaluation(t.doc.get(), true);
  // Gives slot 1 a block of its own, so that the null check on auxMemory has something to catch.
  arb_AllocAuxMemory(&t.doc->tree.funcs[1], 64);

  auto copy = std::make_unique<sfuncSystem>();
  ASSERT_TRUE(arb_Copy(t.doc.get(), copy.get()));
  EXPECT_EQ(copy->treeChanged, 1);
  EXPECT_NE(copy->embedded[0], nullptr);
  EXPECT_NE(copy->embedded[0], t.doc->embedded[0]);
  EXPECT_EQ(copy->tree.funcs[2].link, copy->embedded[0]);
  EXPECT_EQ(copy->embedded[0]->count, 2);
  expectEveryPointerInsideCopy(copy.get());

  // Puts the test pair back before the copy is prepared. The second round of checks then covers
  // pointers that preparation itself sets, which must not lead back to the original either.
  rebindTestMembers(&copy->tree);
  rebindTestMembers(copy->embedded[0]);
  KV_prepare_evaluation(copy.get(), true);
  expectEveryPointerInsideCopy(copy.get());
  // Slot 3 was added with sources {1, 2}, so its second input must read slot 2 of the copy, not
  // slot 2 of the original.
  EXPECT_EQ(copy->tree.funcs[3].sources[1], &copy->tree.funcs[2]);

  // Freed by hand because slot 1 is f21 2, which is not among the members the auxiliary memory
  // test shows being freed. Setting the pointer to null keeps the fixture's arb_Clear from meeting
  // a dangling address.
  std::free(t.doc->tree.funcs[1].auxMemory);
  t.doc->tree.funcs[1].auxMemory = nullptr;
  arb_Clear(copy.get(), true, true);
}

TEST(ArbCopy, CopyEvaluatesLikeTheOriginal)
{
  TreeWithSubtree t;
  auto copy = std::make_unique<sfuncSystem>();
  ASSERT_TRUE(arb_Copy(t.doc.get(), copy.get()));
  rebindTestMembers(&copy->tree);
  KV_prepare_evaluation(t.doc.get(), false);
  KV_prepare_evaluation(copy.get(), false);
  const double x[4] = {1, 2, 3, 4}, y[4] = {-1, 0.5, 2, 8};
  evaluateTestTree(t.doc.get(), x, y, 4);
  evaluateTestTree(copy.get(), x, y, 4);
  // Compares the first output of each main-tree slot, which includes the sub-tree owner in slot 2.
  // Exact equality is right here, since both trees do the same arithmetic on the same x and y.
  for (int s = 0; s < t.doc->tree.count; ++s)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(copy->tree.funcs[s].outputs[0][i], t.doc->tree.funcs[s].outputs[0][i]);
  arb_Clear(copy.get(), true, true);
}

struct Visit
{
  // Holds the components in the order visited. The walk passes its untyped argument through to
  // record, which casts it back to a Visit, so only a Visit may be given as that argument.
  std::vector<const gfunc*> order;
  static void record(smalltree*, gfunc* g, void* arg)
  {
    static_cast<Visit*>(arg)->order.push_back(g);
  }
};

TEST(ArbTraverse, DescendsDepthFirstRightAfterEachOwner)
{
  TestWorld world;
  auto doc = makeTestDocument();
  smalltree& t = doc->tree;
  // main: A, S(127), B; S's sub-tree: C, T(127), D; T's sub-tree: E
  gfunc* a = addTestComponent(&t, TestMember::kAdd, 0);
  gfunc* s = addTestComponent(&t, TestMember::kSubtree21, 1, {0});
  gfunc* b = addTestComponent(&t, TestMember::kAdd, 2, {1});
  smalltree* subS = arb_NewSubTree();
  gfunc* c = addTestComponent(subS, TestMember::kAdd, 0);
  gfunc* tt = addTestComponent(subS, TestMember::kSubtree21, 1, {0});
  gfunc* d = addTestComponent(subS, TestMember::kAdd, 2, {1});
  smalltree* subT = arb_NewSubTree();
  gfunc* e = addTestComponent(subT, TestMember::kAdd, 0);
  s->link = subS;
  tt->link = subT;
  // Both sub-trees go into the document's own table, though T is nested inside S: the table is
  // flat, and the nesting exists only in the links.
  doc->embedded[0] = subS;
  doc->embedded[1] = subT;

  Visit all, subOnly, unlocked, st;
  arb_TraverseAll(&t, Visit::record, &all);
  // Visits the components of S's sub-tree but neither the main tree nor T's sub-tree, giving C, T,
  // D without E.
  arb_TraverseSubTreeOnly(&t, Visit::record, &subOnly);
  arb_TraverseST(&t, Visit::record, &st);
  // Set after the first three walks so that only the unlocked walk sees it. A locked owner is
  // still visited itself, but its sub-tree is skipped, and with it everything nested deeper.
  s->lockFlags = kLockAll;
  arb_TraverseAllUnlocked(&t, Visit::record, &unlocked);
  EXPECT_EQ(all.order, (std::vector<const gfunc*>{a, s, c, tt, e, d, b}));
  EXPECT_EQ(subOnly.order, (std::vector<const gfunc*>{c, tt, d}));
  EXPECT_EQ(st.order, (std::vector<const gfunc*>{a, s, b}));
  EXPECT_EQ(unlocked.order, (std::vector<const gfunc*>{a, s, b}));
  arb_Clear(doc.get(), true, true);
  EXPECT_EQ(doc->embedded[0], nullptr);
}

TEST(ArbServiceChanges, OutputComponentIsTheFirstOfTheLastLevelRun)
{
  struct Case
  {
    std::vector<uint8_t> levels;
    int output;
  };
  // The run is counted back from the last slot. In {0, 1, 2, 2, 2} the closing run of level 2
  // starts at slot 2. In {0, 1, 0} it is slot 2 alone, because the level 1 component cuts it off
  // from slot 0.
  const Case cases[] = {
      {{0, 1, 2, 2, 2}, 2}, {{0, 0, 0}, 0}, {{0, 1, 0}, 2}, {{0, 1, 1, 2}, 3}, {{0}, 0},
  };
  TestWorld world;
  for (const Case& c : cases) {
    auto doc = makeTestDocument();
    for (uint8_t level : c.levels)
      addTestComponent(&doc->tree, TestMember::kAdd, level);
    arb_ServiceChanges(doc.get(), false);
    EXPECT_EQ(doc->outputFunc, &doc->tree.funcs[c.output]) << c.levels.size();
    EXPECT_EQ(doc->tree.outputIndex, c.output);
  }
}

TEST(ArbServiceChanges, ResetsTheColourFunctionTo12WhenItDoesNotSuitTheOutput)
{
  struct Case
  {
    TestMember output;
    int16_t outputCode;  // -1 keeps the member's
    int16_t index;
    int16_t expected;
  };
  // Whether an index suits depends on the kind of output. Index 13 is kept for kSplit but reset
  // for kColor3 and for kAdd with code 3; 11 is kept for kColor3. Index 15 falls back to 12 for
  // kFour, kAdd and kSplit alike.
  const Case cases[] = {
      {TestMember::kColor3, -1, 13, 12}, {TestMember::kColor3, -1, 11, 11},
      {TestMember::kFour, -1, 15, 12},   {TestMember::kFour, -1, 5, 5},
      {TestMember::kAdd, 3, 13, 12},     {TestMember::kAdd, 2, 11, 11},
      {TestMember::kAdd, -1, 14, 14},    {TestMember::kAdd, -1, 15, 12},
      {TestMember::kSplit, -1, 15, 12},  {TestMember::kSplit, -1, 13, 13},
  };
  TestWorld world;
  for (const Case& c : cases) {
    auto doc = makeTestDocument();
    gfunc* g = addTestComponent(&doc->tree, c.output, 0);
    // Overwrites the code that binding set, so one plain member can stand for other kinds of
    // output.
    if (c.outputCode >= 0)
      g->outputCode = c.outputCode;
    // Chosen before servicing, as the check under test belongs to arb_ServiceChanges, which
    // settles the output component the index has to suit.
    arb_setColorfunc(doc.get(), c.index, false);
    arb_ServiceChanges(doc.get(), false);
    EXPECT_EQ(doc->colorFuncIndex, c.expected) << c.index;
  }
}

TEST(ArbSetFuncID, RenumbersAndMovesSelectionsWithTheirComponents)
{
  TestWorld world;
  auto doc = makeTestDocument();
  smalltree& t = doc->tree;
  for (int i = 0; i < 3; ++i)
    addTestComponent(&t, TestMember::kAdd, 0);
  // Deliberately unlike the slot numbers. Selections hold indexes, not slots: 9 means slot 1 and 4
  // means slot 2, so after renumbering they must read 1 and 2 to stay on the same components.
  t.funcs[0].index = 7;
  t.funcs[1].index = 9;
  t.funcs[2].index = 4;
  t.selection1 = 9;
  t.selection2 = 4;
  arb_SetFuncID(&t, true);
  EXPECT_EQ(t.funcs[2].index, 2);
  EXPECT_EQ(t.selection1, 1);
  EXPECT_EQ(t.selection2, 2);

  t.selection1 = 1;
  // Servicing a tree whose indexes already equal its slots must leave the selection where it is.
  arb_ServiceChanges(doc.get(), false);
  EXPECT_EQ(t.selection1, 1);
}

TEST(ArbSearch, FindsByIndexAndByPlace)
{
  TestWorld world;
  auto doc = makeTestDocument();
  smalltree& t = doc->tree;
  for (uint8_t level : {0, 0, 1})
    addTestComponent(&t, TestMember::kAdd, level);
  // Slots 0 and 1 share index 5 on purpose: arb_findID has to return the later one, slot 1.
  t.funcs[0].index = 5;
  t.funcs[1].index = 5;
  t.funcs[2].index = 8;
  t.funcs[0].displayIndex = 0;
  t.funcs[1].displayIndex = 1;
  t.funcs[2].displayIndex = 0;

  int16_t slot = -1;
  EXPECT_EQ(arb_findID(&t, 5, &slot), &t.funcs[1]);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(arb_findID(&t, 6, nullptr), nullptr);
  arb_selectbyID(&t, 8);
  EXPECT_EQ(t.selected, 2);
  // An index that no component carries, such as 42 or -1, leaves the earlier selection alone
  // instead of clearing it.
  arb_selectbyID(&t, 42);
  EXPECT_EQ(t.selected, 2);
  arb_selectbyID(&t, -1);
  EXPECT_EQ(t.selected, 2);

  // The arguments after the count are displayIndex and then level, so (1, 0) is slot 1 and (0, 1)
  // is slot 2. A result of 0 is ambiguous, since it stands for slot 0 as well as for no match; a
  // caller must check the slot itself.
  EXPECT_EQ(findbyxy(&t, 3, 1, 0), 1);
  EXPECT_EQ(findbyxy(&t, 3, 0, 1), 2);
  EXPECT_EQ(findbyxy(&t, 3, 0, 0), 0);  // a match in slot 0
  EXPECT_EQ(findbyxy(&t, 3, 3, 3), 0);  // no match
  EXPECT_EQ(findbyxy(&t, 0, 1, 0), 0);
}

TEST(ArbBalancedisplayIndex, CentresEachLevelOnZero)
{
  TestWorld world;
  auto doc = makeTestDocument();
  smalltree& t = doc->tree;
  for (uint8_t level : {0, 0, 0, 1})
    addTestComponent(&t, TestMember::kAdd, level);
  for (int i = 0; i < 3; ++i)
    t.funcs[i].displayIndex = int8_t(i);
  t.funcs[3].displayIndex = 0;
  // Within a level of n components, the one of rank i gets 2 * i - (n - 1). Three on level 0
  // become -2, 0 and 2, and the single one on level 1 gets 0.
  arb_BalancedisplayIndex(&t);
  EXPECT_EQ(t.funcs[0].displayIndex, -2);
  EXPECT_EQ(t.funcs[1].displayIndex, 0);
  EXPECT_EQ(t.funcs[2].displayIndex, 2);
  EXPECT_EQ(t.funcs[3].displayIndex, 0);

  // Set by hand to the last component's level, because this test never calls arb_ServiceChanges.
  t.rootLevel = 1;
  // For slot 0 the formulas give h = -2 * 21 + 82 = 40 and v = 0 + 16 + 137 = 153. Slot 3, one
  // level further, gets v = 42 + 16 + 137 = 195.
  arb_computelocations(&t, Rect{0, 0, 400, 200});
  // h = d * 21 + 100 - 18; v = level * 42 + 16 + max(8, 200 - 42 - 21)
  EXPECT_EQ(t.funcs[0].editorH, -42 + 82);
  EXPECT_EQ(t.funcs[0].editorV, 16 + 137);
  EXPECT_EQ(t.funcs[3].editorV, 42 + 16 + 137);
}

TEST(ArbRecomputeFlags, CountsInputComponentsAndCompiledTrees)
{
  TreeWithSubtree t;
  gfunc* picture = &t.doc->tree.funcs[0];
  // Rebinds slot 0 to a member that counts as a picture input; its auxIndex then names the entry
  // of inputs it reads. The same is done below to a component of the sub-tree.
  setFunc(picture, kFamily21, 30, kBindDefaults);
  picture->auxIndex = 6;
  gfunc* inner = &t.doc->embedded[0]->funcs[0];
  setFunc(inner, kFamily24, 42, kBindDefaults);
  inner->auxIndex = 2;
  t.doc->inputs[5].inUse = 1;  // no reader any more

  // With false only the main tree is counted, so input 2, read inside the sub-tree, stays
  // unmarked. With true the sub-tree adds its reader and the count goes from 1 to 2. Marks are
  // rebuilt on each call, which is how the stale one on input 5 disappears.
  arb_RecomputeFlags(t.doc.get(), false);
  EXPECT_EQ(t.doc->inputCount, 1);
  EXPECT_EQ(t.doc->compiledCount, 1);
  EXPECT_EQ(t.doc->inputs[6].inUse, 1);
  EXPECT_EQ(t.doc->inputs[5].inUse, 0);
  EXPECT_EQ(t.doc->inputs[2].inUse, 0);
  arb_RecomputeFlags(t.doc.get(), true);
  EXPECT_EQ(t.doc->inputCount, 2);
  EXPECT_EQ(t.doc->inputs[2].inUse, 1);

  picture->auxIndex = 300;  // out of range: counted, no slot marked
  arb_RecomputeFlags(t.doc.get(), false);
  EXPECT_EQ(t.doc->inputCount, 1);
}

TEST(ArbUndo, RestoresParametersMembersPaletteAndColourFunction)
{
  TreeWithSubtree t;
  auto record = std::make_unique<KVundoRecord>();
  smalltree& tree = t.doc->tree;
  tree.funcs[0].A = 3.5;
  t.doc->embedded[0]->funcs[1].A = -2;
  arb_setColorfunc(t.doc.get(), 4, false);
  arb_SavetoUndoCTree(t.doc.get(), record.get(), true);
  // One entry per component: four in the main tree and two in the sub-tree. The palette and colour
  // function are saved too but add no entry.
  EXPECT_EQ(record->count, 6);
  const cpalette saved = t.doc->tables.gradientKeys;

  tree.funcs[0].A = 0;
  tree.funcs[1].lockFlags = 5;
  // Turns slot 1 into a different member, so the restore has to bring back the key (id 2) as well
  // as the parameters.
  setFunc(&tree.funcs[1], kFamily21, 2 + 3, kBindDefaults);
  t.doc->embedded[0]->funcs[1].A = 9;
  t.doc->tables.gradientKeys.count = 1;
  arb_setColorfunc(t.doc.get(), 7, false);

  arb_RestorefromUndoCTree(t.doc.get(), record.get(), true);
  // The restore can bind slot 1 anew from the catalog, so the test pair is put back on the tree.
  rebindTestMembers(&tree);
  // Entries carry over by position, one per component visited. Reading all 6 shows that restoring
  // walks as many components as saving did; a tree changed in between would shift the entries.
  EXPECT_EQ(record->readPos, 6);
  EXPECT_EQ(tree.funcs[0].A, 3.5);
  EXPECT_EQ(tree.funcs[1].funcID, 2);
  EXPECT_EQ(tree.funcs[1].lockFlags, 0);
  EXPECT_EQ(tree.funcs[1].B, 1.0);
  EXPECT_EQ(t.doc->embedded[0]->funcs[1].A, -2);
  EXPECT_TRUE(EqualPalette(&t.doc->tables.gradientKeys, &saved));
  EXPECT_EQ(t.doc->colorFuncIndex, 4);
}

TEST(ArbUndo, IgnoresEntriesBeyondTheRecord)
{
  TestWorld world;
  auto doc = makeTestDocument();
  addTestComponent(&doc->tree, TestMember::kAdd, 0);
  auto record = std::make_unique<KVundoRecord>();
  // A full record: the component must be dropped without writing past the last entry, and the
  // count must not grow.
  record->count = kUndoEntries;
  arb_TP_setundo(&doc->tree, &doc->tree.funcs[0], record.get());
  EXPECT_EQ(record->count, kUndoEntries);
  record->count = 0;
  record->readPos = 0;
  doc->tree.funcs[0].A = 1.25;
  // With no entry stored the component keeps its 1.25, yet readPos still advances, so position
  // goes on matching the component's place in the walk.
  arb_TP_getundo(&doc->tree, &doc->tree.funcs[0], record.get());
  EXPECT_EQ(doc->tree.funcs[0].A, 1.25);
  EXPECT_EQ(record->readPos, 1);
}

TEST(ArbCurParams, CopiesTriplesOfComponentsWithParameters)
{
  TestWorld world;
  auto doc = makeTestDocument();
  addTestComponent(&doc->tree, TestMember::kAdd, 0);
  addTestComponent(&doc->tree, TestMember::kMemory, 0);  // no parameter: skipped
  addTestComponent(&doc->tree, TestMember::kMul, 1, {0, 0});
  KVparamTriple triples[2] = {};
  // The cursor holds the array, the position and the count. Reading out does not look at the
  // count: with 0 here, two triples are still written, so the array must be large enough for the
  // tree.
  KVparamCursor get{triples, 0, 0};
  arb_TraverseST(&doc->tree, arb_TP_getcurparams, &get);
  EXPECT_EQ(get.position, 2);
  EXPECT_EQ(triples[1].B, 1.0);

  triples[0].A = 7;
  triples[1].A = 8;
  // Writing back does obey the count. With 1, slot 0 takes A = 7, while slot 2, at position 1
  // because the memory member is skipped, keeps its default 0.5 instead of 8.
  KVparamCursor set{triples, 0, 1};
  arb_TraverseST(&doc->tree, arb_TP_setcurparams, &set);
  EXPECT_EQ(doc->tree.funcs[0].A, 7);
  EXPECT_EQ(doc->tree.funcs[2].A, 0.5);  // position 1 is beyond the count
  // A null array only counts, which gives a caller the size to allocate before a second walk.
  KVparamCursor count{nullptr, 0, 0};
  arb_TraverseST(&doc->tree, arb_TP_getcurparams, &count);
  EXPECT_EQ(count.position, 2);
}

TEST(ParamReset, RestoresEveryParameterButTheChosenOne)
{
  struct Case
  {
    int16_t which;
    KVparamTriple expected;
  };
  // The number picks the parameter to restore, counted from 0: 1 puts B back to 0.5 and leaves A
  // and C at 9. -1 restores all three and 3 restores none.
  const Case cases[] = {
      {1, {9, 0.5, 9}},
      {0, {0.5, 9, 9}},
      {-1, {0.5, 0.5, 0.5}},
      {3, {9, 9, 9}},
  };
  TestWorld world;
  for (const Case& c : cases) {
    gfunc g{};
    bindTestMember(&g, TestMember::kScale);
    g.A = g.B = g.C = 9;
    ParamReset(&g, c.which);
    EXPECT_EQ(g.A, c.expected.A) << c.which;
    EXPECT_EQ(g.B, c.expected.B) << c.which;
    EXPECT_EQ(g.C, c.expected.C) << c.which;
    // Message 8 arrives once in every case, even for 3, where no parameter changes.
    EXPECT_EQ(privateArea<TestPrivate>(&g).precomputed, 1);
  }
}

TEST(ArbAuxMemory, FreedForTheMembersThatOwnIt)
{
  // Family 25 counts as an owner here with funcID 0, family 21 with id 34. The third, family 21
  // with id 0, is the one whose block must be left alone.
  gfunc f25{}, blurred{}, other{};
  f25.family = kFamily25;
  blurred.family = kFamily21;
  blurred.funcID = 34;
  other.family = kFamily21;
  for (gfunc* g : {&f25, &blurred, &other})
    arb_AllocAuxMemory(g, 32);
  // Called directly with a null tree, outside any walk: the decision rests on the component's key
  // alone.
  for (gfunc* g : {&f25, &blurred, &other})
    arb_TP_deletegfuncauxmem(nullptr, g);
  EXPECT_EQ(f25.auxMemory, nullptr);
  EXPECT_EQ(blurred.auxMemory, nullptr);
  ASSERT_NE(other.auxMemory, nullptr);
  // The call above left this block in place, so the test has to release it.
  std::free(other.auxMemory);
}

}  // namespace

}  // namespace treemanage_test
