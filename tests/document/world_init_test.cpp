/*
 * Exercises the initialisation of a world: its palettes, document, default settings and file
 * references, and a small rendering made from the result. A test first makes sure that the shared
 * memory pool exists, since the palette library is carved from it, and then creates a WorldCase,
 * which owns a world and publishes it in gKovrelinWorld. Kovrelin_worldinit fills that world,
 * taking the palettes from a file in the resources folder when it holds a good one and otherwise
 * keeping the built-in set. Temporary folders stand in for the resources, so a test decides which
 * of the two happens.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "document/engineapi.h"
#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "engine/palettefiles.h"
#include "engine/palettes.h"
#include "engine/treemanage.h"
#include "foundation/mempool.h"
#include "imaging/qzbitmaps.h"
#include "noise/drivers.h"
#include "tests/platform/tempfolder.h"

namespace world_init_test {

namespace {

// The world initialisation carves its palette library from the pool.
void ensurePool()
{
  // The pool is global and outlives the tests, so it is set up by the first one that needs it and
  // used again by the rest.
  if (gMemPool.base == nullptr)
    finit(&gMemPool, kMemPoolFloorSize);
}

struct WorldCase
{
  std::unique_ptr<KovrelinWorld> world = std::make_unique<KovrelinWorld>();
  WorldCase() { gKovrelinWorld = world.get(); }
  ~WorldCase()
  {
    // The document is cleared while the world is still published and alive. The pointer is reset
    // next, and the world itself is freed after this body, when its member is destroyed.
    arb_Clear(&world->doc, true, true);
    gKovrelinWorld = nullptr;
  }
};

bool samePalette(const cpalette& a, const cpalette& b)
{
  // Compares the whole colour array, not just the first count entries, so leftovers behind the
  // used colours count as a difference.
  return a.count == b.count && std::memcmp(a.colors, b.colors, sizeof a.colors) == 0;
}

TEST(WorldInit, WithoutALibraryFileTheBuiltInPalettesStay)
{
  ensurePool();
  // An empty folder, so there is no palette file to find.
  TempFolder resources;
  WorldCase w;
  Kovrelin_worldinit(w.world.get(), nullptr, resources.root());

  KovrelinWorld& world = *w.world;
  ASSERT_NE(world.paletteLib, nullptr);
  cpalette builtin{};
  for (int i : {0, 1, 2, 3, 4, 5, 9}) {  // the built-in palettes without random colours
    define_cpalette(&builtin, i);
    EXPECT_TRUE(samePalette(world.paletteLib->palettes[i], builtin)) << i;
  }
  // The document: one f21 Ax+By+C component and filled tables.
  EXPECT_EQ(world.doc.tree.count, 1);
  EXPECT_EQ(world.doc.tree.funcs[0].family, kFamily21);
  EXPECT_EQ(world.doc.tree.funcs[0].funcID, 0);
  // Entry 1024 must repeat entry 0, so the table joins up at its end.
  EXPECT_EQ(world.doc.tables.perm[1024], world.doc.tables.perm[0]);
  EXPECT_EQ(world.batchLength, 16);
  EXPECT_EQ(world.defaultColorCount, 48);
  const normalcolor first{255, 0, 0, 60}, last{255, 200, 20, 255};
  EXPECT_EQ(std::memcmp(&world.defaultColors[0], &first, 4), 0);
  EXPECT_EQ(std::memcmp(&world.defaultColors[47], &last, 4), 0);
  EXPECT_EQ(world.askForMissingInputs, 0);
  EXPECT_EQ(world.defaultPictureForEmptySlots, 0);
  EXPECT_EQ(world.doc.animation.mode, 1);
  EXPECT_EQ(world.doc.animation.length, 600);
  // The references read back.
  EXPECT_EQ(std::string(world.palettesFile), resources.root().child("Palettes").path());
  EXPECT_NE(std::string(world.presetsFolder).find("/Structures Presets"), std::string::npos);
}

TEST(WorldInit, StartUpInOrderRendersTheOneComponentTree)
{
  ensurePool();
  KVrenderPrefs prefs;
  Kovrelin_DefaultPrefs(&prefs);
  ASSERT_EQ(InitMovieToolbox(), 0);
  WorldCase w;
  Kovrelin_worldinit(w.world.get(), &prefs);
  // Reads from the build directory, so the resources must have been put there before the tests
  // run.
  ASSERT_EQ(Kovrelin_opendefaultpicture(FileRef::fromPath(KV_BINARY_DIR "/Resources")), 0);
  ASSERT_NE(gDefaultPictureGW, nullptr);
  int16_t width = 0, height = 0;
  KV_inputRenderSize(&width, &height);
  EXPECT_EQ(width, 768);
  EXPECT_EQ(height, 576);

  // Ax+By+C over the default view: a gradient, left to right.
  renderjob job;
  AccessPix buffer{};
  // Allocates the 48 x 32 buffer and stores its address in buffer; the test has to release it with
  // DisposePtr.
  Kovrelin_SetUpQuartzRender(nullptr, &job, &w.world->doc, nullptr, 48, 32, &buffer);
  ASSERT_NE(buffer.base, nullptr);
  Kovrelin_RenderToContext(&job, &w.world->doc, 0);
  EXPECT_EQ(job.result, 0);
  const uint8_t* row = buffer.base + size_t(buffer.rowBytes) * 16;
  // Compares the first and last pixel, four bytes apiece, of row 16, the middle of the 32 rows. An
  // evenly filled picture would fail.
  EXPECT_NE(std::memcmp(row, row + 4 * 47, 4), 0);
  DisposePtr(buffer.base);
}

TEST(WorldInit, FractalDefaultsLeaveTheOctaveCount)
{
  fractalsinfos f{};
  // A marker that the defaults must not touch, while other fields are filled in.
  f.octaves = 77;
  Kovrelin_DefaultFractGlobals(&f);
  EXPECT_EQ(f.octaves, 77);
  EXPECT_EQ(f.lacunarity, 2.0943951024);
}

TEST(WorldInit, SoundDefaults)
{
  sSoundfunc sound;
  // Fills the record with a non-zero pattern first, so a field that the initialisation skips shows
  // up below instead of passing as zero.
  std::memset(&sound, 0x5A, sizeof sound);
  Kovrelin_SoundinfosInit(&sound);
  EXPECT_EQ(sound.tag, 2);
  EXPECT_EQ(sound.transposition, 12);
  EXPECT_EQ(sound.setting1, 0.25);
  EXPECT_EQ(sound.setting2, 120.0);
  EXPECT_EQ(sound.table[575], 0.0);
  EXPECT_EQ(sound.name[0], 0);
  EXPECT_EQ(sound.name2[0], 0);
}

TEST(WorldInit, ReadsTheLibraryFileOfTheResourcesFolder)
{
  ensurePool();
  TempFolder resources;
  auto stored = std::make_unique<cpalettelib>();
  init_cpalettelib(stored.get());
  // Slot 0 is given another palette than its built-in one, or the test would pass without the file
  // being read. The check compares with the stored copy because palette 7 is not among those
  // without random colours, so defining it again could differ.
  define_cpalette(&stored->palettes[0], 7);  // a recognisable slot 0
  ASSERT_TRUE(write_cpalettelib(stored.get(), resources.ref("Palettes")));

  WorldCase w;
  Kovrelin_worldinit(w.world.get(), nullptr, resources.root());
  EXPECT_TRUE(samePalette(w.world->paletteLib->palettes[0], stored->palettes[0]));
}

TEST(WorldInit, ADamagedLibraryFileLeavesTheBuiltInPalettes)
{
  ensurePool();
  TempFolder resources;
  resources.write("Palettes", "too short");
  WorldCase w;
  Kovrelin_worldinit(w.world.get(), nullptr, resources.root());
  cpalette builtin{};
  define_cpalette(&builtin, 0);
  // A refused file must not have overwritten slot 0 with part of its contents.
  EXPECT_TRUE(samePalette(w.world->paletteLib->palettes[0], builtin));
}

}  // namespace

}  // namespace world_init_test
