// The start-up world that the program and the tools share: the palette
// library and the palette keys the program makes, the input flags of browsed
// trees, and the default picture from the resources folder.
#include "document/startworld.h"

#include <cstring>
#include <gtest/gtest.h>

#include "document/engineapi.h"
#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "engine/palettes.h"
#include "engine/treemanage.h"

namespace startworld_test {

namespace {

// Keys past the count are unused and may hold anything.
bool samePalette(const cpalette& a, const cpalette& b)
{
  return a.count == b.count && std::memcmp(a.colors, b.colors, sizeof a.colors[0] * a.count) == 0;
}

TEST(StartWorld, HasTheLibraryKeysAndInputFlagsOfTheProgram)
{
  KVstartupWorld world;
  KovrelinWorld* w = world.get();
  EXPECT_EQ(gKovrelinWorld, w);
  ASSERT_NE(w->paletteLib, nullptr);
  cpalette builtin{};
  for (int i : {0, 2, 5}) {
    define_cpalette(&builtin, i);
    EXPECT_TRUE(samePalette(w->paletteLib->palettes[i], builtin)) << i;
  }
  // The document's palette keys are those of the start-up palette, 1.
  define_cpalette(&builtin, 1);
  EXPECT_GT(world.doc()->tables.gradientKeys.count, 0);
  EXPECT_TRUE(samePalette(world.doc()->tables.gradientKeys, builtin));
  EXPECT_EQ(world.doc()->tree.count, 1);
  EXPECT_EQ(w->askForMissingInputs, 0);
  EXPECT_EQ(w->defaultPictureForEmptySlots, 1);
  // No resources folder: no default picture, the world all the same.
  EXPECT_EQ(world.pictureResult(), fnfErr);
}

TEST(StartWorld, ReadsTheDefaultPictureOfTheResourcesFolder)
{
  ASSERT_EQ(InitMovieToolbox(), 0);
  {
    KVstartupWorld world(FileRef::fromPath(KV_BINARY_DIR "/Resources"));
    EXPECT_EQ(world.pictureResult(), 0);
    EXPECT_NE(gDefaultPictureGW, nullptr);
    Kovrelin_kill(world.doc());
  }
  EXPECT_EQ(gKovrelinWorld, nullptr);  // a world that ends is no longer installed
}

}  // namespace

}  // namespace startworld_test
