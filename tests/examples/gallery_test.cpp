// The gallery trees as make_examples writes them: each reads back equal to
// what was written (components, links, parameters, keys, view, palette,
// colour function, inputs; written again, the same bytes), and the tree read
// renders the same pixels on one thread and on four, and not one flat
// colour.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/animation.h"
#include "document/engineapi.h"
#include "document/inputslots.h"
#include "document/soundfunc.h"
#include "document/treefile.h"
#include "engine/render.h"
#include "engine/tables.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "examples/example_tree.h"
#include "examples/gallery_trees.h"
#include "imaging/qzbitmaps.h"

namespace {

namespace fs = std::filesystem;

// A world as the program starts one for browsing: fixed tables, keyframe
// animation, the default picture standing in for inputs without a file.
class World
{
public:
  World() : world_(std::make_unique<KovrelinWorld>())
  {
    gKovrelinWorld = world_.get();
    KV_initWorldRecord(world_.get());
    KV_installInputHooks();
    arb_Init(doc());
    SetRndTempTables(doc(), 1);
    Anim_Init(&doc()->animation);
    world_->defaultPictureForEmptySlots = 1;
    Kovrelin_opendefaultpicture(FileRef::fromPath(KV_BINARY_DIR "/Resources"));
  }
  ~World()
  {
    Kovrelin_kill(doc());
    gKovrelinWorld = nullptr;
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  sfuncSystem* doc() { return &world_->doc; }

private:
  std::unique_ptr<KovrelinWorld> world_;
};

// What a reader must give back of a tree, as one list of numbers.
std::vector<double> summary(const sfuncSystem* doc)
{
  std::vector<double> s;
  const smalltree& t = doc->tree;
  s.push_back(t.count);
  for (int i = 0; i < t.count; ++i) {
    const gfunc& g = t.funcs[i];
    s.insert(s.end(), {double(g.family), double(g.funcID), double(g.level), g.A, g.B, g.C});
    for (int k = 0; k < 4; ++k)
      s.push_back(g.sources[k] != nullptr ? g.sources[k]->index : -1);
    for (int key = 0; key < doc->animation.keyCount; ++key)
      s.insert(s.end(), {g.keyframes[key].A, g.keyframes[key].B, g.keyframes[key].C});
  }
  s.insert(s.end(), {double(doc->animation.keyCount), double(doc->animation.mode),
                     double(doc->animation.cameraPath), double(doc->colorFuncIndex), doc->view.xmin,
                     doc->view.xmax, doc->view.ymin, doc->view.ymax, double(doc->fractal.octaves),
                     double(doc->movie.soundTree), double(doc->movie.soundPathStraight),
                     double(doc->compiledCount)});
  for (int key = 0; key < doc->animation.keyCount; ++key) {
    const KVkeyframe& k = doc->animation.keys[key];
    s.insert(s.end(), {k.cameraX, k.cameraY, k.halfSize, double(k.palette.count)});
  }
  const cpalette& p = doc->tables.gradientKeys;
  s.push_back(p.count);
  for (int c = 0; c < p.count && c < 64; ++c)
    s.insert(s.end(),
             {double(p.colors[c].red), double(p.colors[c].green), double(p.colors[c].blue)});
  for (const KVinputSlot& slot : doc->inputs)
    s.push_back(slot.inUse);
  return s;
}

std::string bytesOf(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The document rendered at 96 x 72 on `threads` threads: the pixels' bytes.
std::vector<uint8_t> render(sfuncSystem* doc, int threads)
{
  constexpr int16_t kWidth = 96, kHeight = 72;
  AccessPix access;
  uint8_t* pixels = QZ_AllocateRenderBuffer32(&access, kWidth, kHeight);
  if (pixels == nullptr)
    return {};
  renderjob job;
  SetUpRender(doc, &job, nullptr, nullptr, nullptr, nullptr);
  SetUpRenderAccess(&job, &access);
  findRenderMetrics(&job, 1.0);
  std::vector<uint8_t> out;
  if (KV_MultiProcRenderOn(&job, 0, threads) == 0)
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* row = access.base + int64_t(y) * access.rowBytes;
      out.insert(out.end(), row, row + 4 * kWidth);
    }
  DisposePtr(pixels);
  return out;
}

// The offset of the first byte where the two differ (the shorter one's
// length when one is the start of the other), or -1 when they are equal.
long firstDifference(const std::string& a, const std::string& b)
{
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return ia == a.end() && ib == b.end() ? -1 : long(ia - a.begin());
}

bool allOneColour(const std::vector<uint8_t>& pixels)
{
  for (size_t i = 4; i < pixels.size(); i += 4)
    if (!std::equal(pixels.begin() + 1, pixels.begin() + 4, pixels.begin() + long(i) + 1))
      return false;
  return true;
}

class GalleryTest : public ::testing::TestWithParam<int>
{
protected:
  static void SetUpTestSuite()
  {
    folder_ = fs::path(::testing::TempDir()) / "kv_gallery_test";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    World world;
    ASSERT_TRUE(kvexamples::writeGalleryMovie(world.doc(), folder_));
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  static fs::path folder_;
};

fs::path GalleryTest::folder_;

TEST_P(GalleryTest, ReadsBackAsWrittenAndRendersAlikeOnOneAndFourThreads)
{
  const std::string name = kvexamples::galleryFileName(GetParam());
  std::vector<double> written;
  {
    World world;
    ASSERT_TRUE(kvexamples::buildGalleryTree(world.doc(), GetParam()));
    arb_RecomputeFlags(world.doc(), true);
    ASSERT_TRUE(kvexamples::writeTree(world.doc(), folder_, name));
    written = summary(world.doc());
  }
  World world;
  sfuncSystem* doc = world.doc();
  // Read as the browser reads a tree it previews: with a sound record, which
  // brings the sound path along.
  sSoundfunc sound{};
  ASSERT_EQ(arb_READ(doc, FileRef::fromPath((folder_ / name).string()), true, true, &sound),
            kTreeReadOK);
  EXPECT_EQ(summary(doc), written) << name;
  ASSERT_TRUE(kvexamples::writeTree(doc, folder_, "again " + name));
  EXPECT_EQ(firstDifference(bytesOf(folder_ / ("again " + name)), bytesOf(folder_ / name)), -1)
      << name;

  const std::vector<uint8_t> one = render(doc, 1);
  const std::vector<uint8_t> four = render(doc, 4);
  ASSERT_FALSE(one.empty()) << name;
  EXPECT_TRUE(one == four) << name << ": 1 and 4 threads differ";
  EXPECT_FALSE(allOneColour(one)) << name << " renders one flat colour";
}

INSTANTIATE_TEST_SUITE_P(Gallery, GalleryTest, ::testing::Range(0, kvexamples::galleryCount()),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Tree" + std::to_string(param.param);
                         });

TEST(GalleryNames, AreDistinctAndMoreThanThirty)
{
  std::vector<std::string> names;
  for (int i = 0; i < kvexamples::galleryCount(); ++i)
    names.push_back(kvexamples::galleryFileName(i));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_GE(names.size(), 30u);
}

TEST(ExampleFileNames, KeepTheNameAndCleanOnlyWhatAFileNameCannotHold)
{
  struct Case
  {
    std::string name, expected;
  };
  const std::string longName(70, 'a');
  // An "é" whose second byte would be the 59th: cut before it.
  const std::string accented = std::string(57, 'b') + "\xC3\xA9";
  const Case cases[] = {
      {"15 Ripples", "15 Ripples.kovr"},
      {"3 Max(x,x*A+y) ", "3 Max(x,x*A+y) .kovr"},
      {"4 x/y", "4 x-y.kovr"},
      {std::string("5 a\tb"), "5 a-b.kovr"},
      {"", "_.kovr"},
      {longName, std::string(58, 'a') + ".kovr"},
      {accented, std::string(57, 'b') + ".kovr"},
  };
  for (const Case& c : cases) {
    const std::string made = kvexamples::fileNameFor(c.name, ".kovr");
    EXPECT_EQ(made, c.expected) << c.name;
    EXPECT_LE(made.size(), 63u) << c.name;
  }
}

}  // namespace
