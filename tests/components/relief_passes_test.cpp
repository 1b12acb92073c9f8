// Relief passes over packed compositing and the theme filter: the pass that
// wants the altitude only runs the components whose outputs reach it,
// through the blocks the packer, the packed members and the theme filter say
// they read, and the picture keeps every bit of the one where every
// component runs.
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "components/f24/f24_packed.h"
#include "components/f41/f41_mixes.h"
#include "components/f44/themes.h"
#include "engine/colorfuncs.h"
#include "tests/components/f11_tree_fixture.h"

namespace relief_passes_test {

namespace {

// The runs of each colour (by its A) and of the levels.
std::atomic<int> gColourRuns[2];
std::atomic<int> gLevelRuns{0};

// Three outputs: a colour that changes with x and y.
void colourLeaf(gfunc* g)
{
  ++gColourRuns[g->A != 0];
  const double* x = g->doc->master[0];
  const double* y = g->doc->master[1];
  for (int i = 0; i < KV_batchLength(); ++i) {
    g->outputs[0][i] = 4 + 3 * std::sin(5 * x[i] + g->A);
    g->outputs[1][i] = 4 + 3 * std::cos(7 * y[i]);
    g->outputs[2][i] = 4 + x[i] * y[i];
  }
}

// One output: a level with slopes in x, that the relief shades.
void levelLeaf(gfunc* g)
{
  ++gLevelRuns;
  const double* x = g->doc->master[0];
  const double* y = g->doc->master[1];
  for (int i = 0; i < KV_batchLength(); ++i)
    g->outputs[0][i] = g->A * std::sin(9 * x[i]) + y[i];
}

// The packer and the alpha maximum under computes the catalog does not
// know: the engine then takes every block of their inputs as read.
void packAsAnyMember(gfunc* g)
{
  f41_Pack(g);
}
void maximumAsAnyMember(gfunc* g)
{
  f24_packedmax(g);
}
void grayRocksAsAnyMember(gfunc* g)
{
  ThemeFilterRocks(g);
}

class ReliefPassesTest : public KVsmallTreeTest
{
protected:
  // Two colours, each packed with a level as its alpha, under the alpha
  // maximum (the output component, slot 6), shaded as relief; with
  // `postColour` a post component beside it reads the first colour.
  void buildTree(bool postColour = false)
  {
    gfunc* colours[2] = {add(kFamily23, 0, 0), add(kFamily23, 0, 0)};
    gfunc* levels[2] = {add(kFamily21, 0, 0), add(kFamily21, 0, 0)};
    for (int k = 0; k < 2; ++k) {
      gfunc* pack = add(kFamily41, 0, 1, {k, k, k, 2 + k});
      for (int c = 1; c < 3; ++c)
        pack->inlets[c].source = int16_t(kSourceOutput1 + c);
    }
    add(kFamily24, 15, 2, {4, 5}, 0, 0, 0.1);
    if (postColour)
      add(kFamily21, 0, 2, {0});
    prepareTree();
    arb_setColorfunc(doc_, 15, true);
    for (int k = 0; k < 2; ++k) {
      colours[k]->compute = colourLeaf;
      colours[k]->A = k;
      levels[k]->compute = levelLeaf;
      levels[k]->A = 0.5 + k;
    }
  }

  struct Run
  {
    std::vector<uint8_t> picture;
    int colourRuns[2], levelRuns;
  };

  Run renderCounting()
  {
    gColourRuns[0] = gColourRuns[1] = 0;
    gLevelRuns = 0;
    Run r;
    r.picture = render(1);
    r.colourRuns[0] = gColourRuns[0];
    r.colourRuns[1] = gColourRuns[1];
    r.levelRuns = gLevelRuns;
    return r;
  }

  // Batches of the picture, from the runs of a component that runs in
  // both passes of every batch.
  static int batches(const Run& r) { return r.levelRuns / 4; }
};

TEST_F(ReliefPassesTest, TheAltitudePassRunsOnlyWhatTheAltitudeReadsAndKeepsEveryBit)
{
  buildTree();
  const Run known = renderCounting();
  for (int s = 4; s < 6; ++s)
    slot(s)->compute = packAsAnyMember;
  slot(6)->compute = maximumAsAnyMember;
  const Run unknown = renderCounting();

  EXPECT_TRUE(known.picture == unknown.picture);
  // Every component runs in both passes of a batch when nothing says less;
  // the colours are not in the altitude, so they run once a batch.
  ASSERT_GT(batches(known), 0);
  EXPECT_EQ(known.levelRuns, unknown.levelRuns);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(known.colourRuns[k], batches(known));
    EXPECT_EQ(unknown.colourRuns[k], 2 * batches(known));
  }
}

TEST_F(ReliefPassesTest, UnderTheGlobalShadeWhatThePostComponentsReadRunsInEveryPass)
{
  // The post components run after the second pass and read what it left.
  buildTree(true);
  ASSERT_EQ(doc_->outputFunc, slot(6));
  doc_->globalShade = 1;
  const Run shaded = renderCounting();
  ASSERT_GT(batches(shaded), 0);
  EXPECT_EQ(shaded.colourRuns[0], 2 * batches(shaded));
  EXPECT_EQ(shaded.colourRuns[1], batches(shaded));
}

TEST_F(ReliefPassesTest, TheAltitudePassOfAThemeFilterLeavesItsColourInputsOut)
{
  // Gray Rocks over a colour and a level: message 8 installs the theme's own
  // compute function, which the engine still knows as the theme filter.
  gfunc* colour = add(kFamily23, 0, 0);
  gfunc* level = add(kFamily21, 0, 0);
  gfunc* theme = add(kFamily44, 17, 1, {0, 0, 0, 1}, 0, 0.5, 1);
  for (int c = 1; c < 3; ++c)
    theme->inlets[c].source = int16_t(kSourceOutput1 + c);
  prepareTree();
  ASSERT_EQ(theme->compute, ThemeFilterRocks);
  arb_setColorfunc(doc_, 15, true);
  colour->compute = colourLeaf;
  colour->A = 0;
  level->compute = levelLeaf;
  level->A = 40;
  const Run known = renderCounting();
  theme->compute = grayRocksAsAnyMember;
  const Run unknown = renderCounting();

  EXPECT_TRUE(known.picture == unknown.picture);
  // The level runs in both passes of every batch, the colour in the first
  // alone when the theme filter says what it reads.
  ASSERT_GT(known.levelRuns, 0);
  EXPECT_EQ(known.levelRuns, unknown.levelRuns);
  EXPECT_EQ(2 * known.colourRuns[0], known.levelRuns);
  EXPECT_EQ(unknown.colourRuns[0], known.levelRuns);
}

}  // namespace

}  // namespace relief_passes_test
