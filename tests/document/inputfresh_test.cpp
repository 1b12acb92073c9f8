// Inputs read again before a play or a render: a slot's file replaced since
// the tree was read is read as it is now, or refused with why; one that did
// not change is left as it is.
#include "document/inputfresh.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "document/inputmedia.h"
#include "document/inputslots.h"
#include "foundation/appshell.h"
#include "imaging/offworld.h"
#include "platform/stillimage.h"
#include "tests/document/input_tree.h"
#include "tests/platform/tempfolder.h"

namespace inputfresh_test {

namespace {

std::vector<uint8_t> pixelsOf(const GWorldRec* world)
{
  const PixMap& p = world->pixels;
  return std::vector<uint8_t>(p.baseAddr, p.baseAddr + size_t(p.rowBytes) * p.bounds.bottom);
}

// The first frame of a movie as a slot of its own opens it.
std::vector<uint8_t> firstFrameOf(const FileRef& movie)
{
  KVinputSlot probe{};
  KV_initSlotMedia(&probe);
  int16_t width, height;
  KV_inputRenderSize(&width, &height);
  EXPECT_EQ(KV_openSlotMovie(&probe, movie, Rect{0, 0, height, width}), 0);
  std::vector<uint8_t> pixels = probe.picture ? pixelsOf(probe.picture) : std::vector<uint8_t>{};
  KV_closeSlotMovie(&probe);
  KV_freeSlotBuffer(&probe);
  return pixels;
}

class InputFreshTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    world_ = kvsample::makeWorld();
    doc_ = &world_->doc;
    KV_installInputHooks();
    previousAlert_ = SetAlertSoundProc([](bool) {});
    if (gDefaultPictureGW == nullptr) {
      const uint8_t grey[4 * 4] = {255, 128, 128, 128, 255, 128, 128, 128,
                                   255, 128, 128, 128, 255, 128, 128, 128};
      ASSERT_TRUE(kvimg::encodeFile(folder_.root().child("DefaultPicture").path(),
                                    kvimg::Format::Png, grey, 8, 2, 2, false));
      ASSERT_EQ(Kovrelin_opendefaultpicture(folder_.root()), 0);
    }
    movie_ = folder_.root().child("clip.mov");
    readTreeWithMovie();
  }
  // A tree naming clip.mov, a movie of a test picture, read.
  void readTreeWithMovie()
  {
    kvinputtree::writeMovie(movie_.path(), "testsrc=size=64x48");
    const FileRef tree = kvinputtree::writeTreeNaming(doc_, folder_.root(), "t.kovr", {"clip.mov"});
    ASSERT_EQ(arb_READ(doc_, tree, true, true, nullptr, nullptr), kTreeReadOK);
    ASSERT_EQ(doc_->inputs[0].movieOpen, 1);
    first_ = pixelsOf(doc_->inputs[0].picture);
  }
  void TearDown() override
  {
    SetAlertSoundProc(previousAlert_);
    Kovrelin_kill(doc_);
    gKovrelinWorld = nullptr;
  }

  AlertSoundProc previousAlert_ = nullptr;
  TempFolder folder_;
  std::unique_ptr<KovrelinWorld> world_;
  sfuncSystem* doc_ = nullptr;
  FileRef movie_;
  std::vector<uint8_t> first_;  // the slot's frame as the tree was read
};

// An input file left alone is not read again: the slot keeps its frame and
// its movie, and nothing is refused.
TEST_F(InputFreshTest, AnUnchangedInputIsLeftAsItIs)
{
  const KVinputSlot before = doc_->inputs[0];
  EXPECT_FALSE(KV_inputsChangedSinceRead(doc_));
  EXPECT_EQ(KV_readChangedInputsAgain(doc_), 0);
  EXPECT_EQ(doc_->inputs[0].picture, before.picture);
  EXPECT_EQ(doc_->inputs[0].movie.movie, before.movie.movie);
  EXPECT_TRUE(KV_refusedInputs(doc_).empty());
}

// A movie replaced by another (another picture, another size) is read
// anew: the slot shows the new movie's first frame, stamped as it is now,
// so that a second look reads nothing.
TEST_F(InputFreshTest, AMovieReplacedByAnotherShowsTheNewFirstFrame)
{
  kvinputtree::writeMovie(movie_.path(), "color=c=red:size=32x24");
  const std::vector<uint8_t> replaced = firstFrameOf(movie_);
  ASSERT_TRUE(replaced != first_);

  EXPECT_TRUE(KV_inputsChangedSinceRead(doc_));
  EXPECT_EQ(KV_readChangedInputsAgain(doc_), 1);
  const KVinputSlot& slot = doc_->inputs[0];
  EXPECT_EQ(slot.movieOpen, 1);
  ASSERT_NE(slot.picture, nullptr);
  ASSERT_NE(slot.picture, gDefaultPictureGW);
  EXPECT_TRUE(pixelsOf(slot.picture) == replaced);
  EXPECT_EQ(slot.movie.movie != nullptr ? slot.movie.width : 0, 32);
  EXPECT_TRUE(KV_refusedInputs(doc_).empty());
  EXPECT_FALSE(KV_inputsChangedSinceRead(doc_));
  EXPECT_EQ(KV_readChangedInputsAgain(doc_), 0);
}

// A movie that can no longer be used, however it went: the slot gets the
// default picture and the input is refused with why, for a play or a
// render to say; it is read no more.
TEST_F(InputFreshTest, AnInputThatCanNoLongerBeUsedIsRefusedWithWhy)
{
  const std::string path = movie_.path();
  struct Case
  {
    const char* what;
    void (*replace)(const std::string& path);
    const char* why;
  } cases[] = {
      {"a text", [](const std::string& p) { std::ofstream(p) << "a line of text\n"; },
       "it is not a movie"},
      {"cut short",
       [](const std::string& p) {
         std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
       },
       "it is damaged or cut short"},
      {"removed", [](const std::string& p) { std::filesystem::remove(p); }, "it is not there"},
      {"a pipe",
       [](const std::string& p) {
         std::filesystem::remove(p);
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
       },
       nullptr},
      {"a link to a text",
       [](const std::string& p) {
         std::filesystem::remove(p);
         std::ofstream(p + ".txt") << "a line of text\n";
         std::filesystem::create_symlink(p + ".txt", p);
       },
       "it is not a movie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    readTreeWithMovie();
    c.replace(path);
    EXPECT_TRUE(KV_inputsChangedSinceRead(doc_));
    EXPECT_EQ(KV_readChangedInputsAgain(doc_), 1);
    EXPECT_EQ(doc_->inputs[0].picture, gDefaultPictureGW);
    EXPECT_EQ(doc_->inputs[0].movieOpen, 0);
    const std::vector<KVrefusedInput> refused = KV_refusedInputs(doc_);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].name, "clip.mov");
    if (c.why)
      EXPECT_EQ(refused[0].why, c.why);
    else
      EXPECT_FALSE(refused[0].why.empty());
    EXPECT_FALSE(KV_inputsChangedSinceRead(doc_));
    EXPECT_EQ(KV_readChangedInputsAgain(doc_), 0);
    EXPECT_EQ(KV_refusedInputs(doc_).size(), 1u);
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".txt");
  }
}

}  // namespace

}  // namespace inputfresh_test
