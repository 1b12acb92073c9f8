// Inputs read again before a play or a render: a slot's file replaced,
// or refused and mended, since it was read is read as it is now, or refused
// with why; one that did not change is left as it is. The decoders run side
// by side, away from the caller, whose wait may stop them.
#include "document/inputfresh.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "document/inputmedia.h"
#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "document/stillcache.h"
#include "foundation/appshell.h"
#include "imaging/offworld.h"
#include "platform/decoder.h"
#include "platform/processors.h"
#include "platform/stillimage.h"
#include "tests/document/input_tree.h"
#include "tests/document/stand_in_decoder.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/await.h"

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
  EXPECT_EQ(KV_readChangedInputsAgain(doc_).slots, 0);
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
  EXPECT_EQ(KV_readChangedInputsAgain(doc_).slots, 1);
  const KVinputSlot& slot = doc_->inputs[0];
  EXPECT_EQ(slot.movieOpen, 1);
  ASSERT_NE(slot.picture, nullptr);
  ASSERT_NE(slot.picture, gDefaultPictureGW);
  EXPECT_TRUE(pixelsOf(slot.picture) == replaced);
  EXPECT_EQ(slot.movie.movie != nullptr ? slot.movie.width : 0, 32);
  EXPECT_TRUE(KV_refusedInputs(doc_).empty());
  EXPECT_FALSE(KV_inputsChangedSinceRead(doc_));
  EXPECT_EQ(KV_readChangedInputsAgain(doc_).slots, 0);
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
    EXPECT_EQ(KV_readChangedInputsAgain(doc_).slots, 1);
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
    EXPECT_EQ(KV_readChangedInputsAgain(doc_).slots, 0);
    EXPECT_EQ(KV_refusedInputs(doc_).size(), 1u);
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".txt");
  }
}

// A tree naming t.mp4 for a movie: refused at the tree's read, or opened
// and refused since, the slot is read again once its file changes. Still
// bad, it keeps one refusal, true to the file as it is now; mended (written
// over in place or renamed over), it opens as the tree asked (the tree's
// options, not the default picture's) and its refusal goes.
TEST_F(InputFreshTest, ARefusedInputIsReadAgainOnceItsFileChanges)
{
  const FileRef input = folder_.root().child("t.mp4");
  const std::string path = input.path(), good = movie_.path();
  const auto copyOver = [](const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  };
  const struct
  {
    const char* what;
    bool refusedAtRead;
    std::function<void()> spoil, mend;
  } cases[] = {
      {"a text, the movie copied over it", true, [&] { std::ofstream(path) << "hello\n"; },
       [&] { copyOver(good, path); }},
      {"a text, the movie renamed over it", true, [&] { std::ofstream(path) << "hello\n"; },
       [&] {
         copyOver(good, path + ".part");
         std::filesystem::rename(path + ".part", path);
       }},
      {"the movie cut to 0 bytes, put back", false, [&] { std::filesystem::resize_file(path, 0); },
       [&] { copyOver(good, path); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    copyOver(good, path);
    if (c.refusedAtRead)
      c.spoil();
    const FileRef tree = kvinputtree::writeTreeNaming(doc_, folder_.root(), "t.kovr", {"t.mp4"});
    ASSERT_EQ(arb_READ(doc_, tree, true, true, nullptr, nullptr), kTreeReadOK);
    if (!c.refusedAtRead) {
      ASSERT_EQ(doc_->inputs[0].movieOpen, 1);
      c.spoil();
      EXPECT_EQ(KV_readChangedInputsAgain(doc_).slots, 1);
    }
    const KVinputSlot& slot = doc_->inputs[0];
    EXPECT_EQ(slot.picture, gDefaultPictureGW);
    const std::string bad = KV_inputRefusal(input);
    ASSERT_EQ(KV_refusedInputs(doc_).size(), 1u);
    EXPECT_EQ(KV_refusedInputs(doc_)[0].why, bad);
    EXPECT_FALSE(KV_inputsChangedSinceRead(doc_));
    EXPECT_EQ(KV_readChangedInputsAgain(doc_).slots, 0);

    // Bad in another way: the refusal replaced, not added to.
    copyOver(good, path);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    EXPECT_TRUE(KV_inputsChangedSinceRead(doc_));
    EXPECT_EQ(KV_readChangedInputsAgain(doc_).slots, 1);
    const std::vector<KVrefusedInput> refused = KV_refusedInputs(doc_);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].name, "t.mp4");
    EXPECT_EQ(refused[0].why, KV_inputRefusal(input));
    EXPECT_NE(refused[0].why, bad);

    c.mend();
    EXPECT_TRUE(KV_inputsChangedSinceRead(doc_));
    EXPECT_EQ(KV_readChangedInputsAgain(doc_).slots, 1);
    EXPECT_TRUE(KV_refusedInputs(doc_).empty());
    EXPECT_FALSE(KV_inputMissing(doc_));
    EXPECT_EQ(slot.movieOpen, 1);
    ASSERT_NE(slot.picture, gDefaultPictureGW);
    EXPECT_TRUE(pixelsOf(slot.picture) == first_);
    EXPECT_EQ(slot.movieMode, 3);  // the tree's, not the default picture's
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot.file.name + 1), slot.file.name[0]),
              "t.mp4");
    EXPECT_FALSE(KV_inputsChangedSinceRead(doc_));
  }
}

// An input found nowhere stands in without a word, as the user chose it:
// it is not looked for again, even once a file of its name appears.
TEST_F(InputFreshTest, AnInputFoundNowhereIsNotReadAgain)
{
  const FileRef tree = kvinputtree::writeTreeNaming(doc_, folder_.root(), "t.kovr", {"later.mov"});
  ASSERT_EQ(arb_READ(doc_, tree, true, true, nullptr, nullptr), kTreeReadOK);
  std::filesystem::copy_file(movie_.path(), folder_.root().child("later.mov").path());
  EXPECT_FALSE(KV_inputsChangedSinceRead(doc_));
  EXPECT_EQ(KV_readChangedInputsAgain(doc_).slots, 0);
  EXPECT_EQ(doc_->inputs[0].picture, gDefaultPictureGW);
  EXPECT_TRUE(KV_refusedInputs(doc_).empty());
  EXPECT_EQ(KV_inputsNotFound(doc_), std::vector<std::string>{"later.mov"});
}

// A stop asked while a changed input is decoded: the decoder is ended at
// once, the slot keeps what it showed and the document stays usable; the
// file is still seen changed, and the next read reads it. The wait is
// called on the thread that reads.
TEST_F(InputFreshTest, AStopDuringTheReadEndsTheDecodersAndLeavesTheSlots)
{
  kvinputtree::writeMovie(movie_.path(), "color=c=red:size=32x24");
  const std::vector<uint8_t> replaced = firstFrameOf(movie_);
  kvinputtree::writeMovie(movie_.path(), "color=c=blue:size=32x24");
  TempFolder decoders;
  kvdecode::setProgramForTesting(kvstandin::writeDecoder(decoders, "exec sleep 600"));
  const KVinputSlot before = doc_->inputs[0];
  const std::thread::id reader = std::this_thread::get_id();
  bool elsewhere = false;
  const auto net = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const KVinputsReadAgain read = KV_readChangedInputsAgain(doc_, [&] {
    elsewhere = elsewhere || std::this_thread::get_id() != reader;
    return !kvstandin::decodersStarted(decoders).empty() || std::chrono::steady_clock::now() > net;
  });
  kvdecode::setProgramForTesting("");
  EXPECT_TRUE(read.stopped);
  EXPECT_EQ(read.slots, 0);
  EXPECT_FALSE(elsewhere);
  const std::vector<int> started = kvstandin::decodersStarted(decoders);
  ASSERT_FALSE(started.empty());
  for (int pid : started)
    EXPECT_FALSE(kvstandin::running(pid)) << "a decoder outlived the stop";
  const KVinputSlot& slot = doc_->inputs[0];
  EXPECT_EQ(slot.picture, before.picture);
  EXPECT_EQ(slot.movie.movie, before.movie.movie);
  EXPECT_TRUE(pixelsOf(slot.picture) == first_);
  EXPECT_TRUE(KV_refusedInputs(doc_).empty());
  EXPECT_TRUE(KV_inputsChangedSinceRead(doc_));

  EXPECT_FALSE(KV_readChangedInputsAgain(doc_, [] { return false; }).stopped);
  EXPECT_TRUE(pixelsOf(slot.picture) != first_);
  EXPECT_TRUE(pixelsOf(slot.picture) != replaced);
  EXPECT_EQ(slot.movieOpen, 1);
  EXPECT_FALSE(KV_inputsChangedSinceRead(doc_));
}

// A stop asked while the read waits on a disk (here its opening of the
// file held, as a disk that hangs holds it) returns at once: the slot is
// left as it was, and what the read makes once the disk answers is
// dropped, never put into the document; the next read takes the file.
TEST_F(InputFreshTest, AStopWhileTheDiskHangsReturnsAtOnceAndLeavesTheSlot)
{
  using Clock = std::chrono::steady_clock;
  kvinputtree::writeMovie(movie_.path(), "color=c=blue:size=32x24");
  struct Disk
  {
    std::atomic<bool> hangs{true};
    std::atomic<bool> reached{false};
    std::atomic<int> steps{0};
  };
  auto disk = std::make_shared<Disk>();
  KV_setOpeningHookForTests([disk](KVopeningStep step, const FileRef&) {
    const auto net = Clock::now() + std::chrono::seconds(30);
    disk->reached = true;
    while (step == KVopeningStep::looked && disk->hangs && Clock::now() < net)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ++disk->steps;
  });
  const KVinputSlot before = doc_->inputs[0];
  Clock::time_point stopAsked{};
  const KVinputsReadAgain read = KV_readChangedInputsAgain(doc_, [&] {
    if (disk->reached && stopAsked == Clock::time_point{})
      stopAsked = Clock::now();
    return disk->reached.load();
  });
  const auto returned = Clock::now();
  EXPECT_TRUE(read.stopped);
  EXPECT_EQ(read.slots, 0);
  EXPECT_LT(returned - stopAsked, std::chrono::seconds(1));
  const auto leftAsItWas = [&] {
    const KVinputSlot& slot = doc_->inputs[0];
    EXPECT_EQ(slot.picture, before.picture);
    EXPECT_EQ(slot.movie.movie, before.movie.movie);
    EXPECT_TRUE(pixelsOf(slot.picture) == first_);
    EXPECT_TRUE(KV_refusedInputs(doc_).empty());
  };
  leftAsItWas();

  disk->hangs = false;
  const auto net = Clock::now() + std::chrono::seconds(30);
  while (disk->steps < 2 && Clock::now() < net)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(disk->steps, 2) << "the held opening never ended";
  leftAsItWas();
  EXPECT_TRUE(KV_inputsChangedSinceRead(doc_));

  const KVinputsReadAgain again = KV_readChangedInputsAgain(doc_);
  KV_setOpeningHookForTests(nullptr);
  EXPECT_EQ(again.slots, 1);
  EXPECT_TRUE(pixelsOf(doc_->inputs[0].picture) != first_);
  EXPECT_FALSE(KV_inputsChangedSinceRead(doc_));
}

// Several changed inputs are decoded side by side: each stand-in decoder
// goes on only once another has started beside it (one decoded after the
// other would wait alone until its deadline).
TEST_F(InputFreshTest, ChangedInputsAreDecodedSideBySide)
{
  if (kvsys::usableProcessors() < 2)
    GTEST_SKIP() << "one processor: the decoders run one at a time";
  const auto picture = [&](const char* name, int32_t side) {
    std::vector<uint8_t> argb(size_t(side) * side * 4, 200);
    ASSERT_TRUE(kvimg::encodeFile(folder_.root().child(name).path(), kvimg::Format::Png,
                                  argb.data(), side * 4, side, side, false));
  };
  picture("a.png", 8);
  picture("b.png", 8);
  const FileRef tree =
      kvinputtree::writeTreeNaming(doc_, folder_.root(), "two.kovr", {"a.png", "b.png"});
  ASSERT_EQ(arb_READ(doc_, tree, true, true, nullptr, nullptr), kTreeReadOK);
  ASSERT_TRUE(KV_refusedInputs(doc_).empty());
  picture("a.png", 9);
  picture("b.png", 10);
  TempFolder decoders;
  const std::string list = decoders.root().child("decoders").path();
  kvdecode::setProgramForTesting(kvstandin::writeDecoder(
      decoders, "n=0\nwhile [ $(wc -l < '" + list + "') -lt 2 ] && [ $n -lt 3000 ]; do\n" +
                    "  sleep 0.01; n=$((n + 1))\ndone\n[ $n -lt 3000 ] && echo $$ >> '" + list +
                    ".together'"));
  const KVinputsReadAgain read = KV_readChangedInputsAgain(doc_, [] { return false; });
  kvdecode::setProgramForTesting("");
  EXPECT_FALSE(read.stopped);
  EXPECT_EQ(read.slots, 2);
  EXPECT_EQ(kvstandin::decodersStarted(decoders).size(), 2u);
  std::ifstream together(list + ".together");
  int pid = 0, seen = 0;
  while (together >> pid)
    ++seen;
  EXPECT_EQ(seen, 2) << "the decoders ran one after the other";
}

// Writes a small grey PNG of `side` pixels a side.
void writePicture(const FileRef& file, int32_t side, uint8_t grey)
{
  std::vector<uint8_t> argb(size_t(side) * side * 4, grey);
  ASSERT_TRUE(
      kvimg::encodeFile(file.path(), kvimg::Format::Png, argb.data(), side * 4, side, side, false));
}

// Where no decode may run in place, a slot opens only what was decoded
// ahead: a picture or a movie's first frame the still cache does not know
// is refused as changed, no decoder started; decoded ahead, it opens.
TEST_F(InputFreshTest, WithoutDecodesInPlaceASlotOpensOnlyWhatWasDecodedAhead)
{
  const struct
  {
    const char* name;
    KVinputKind kind;
  } cases[] = {{"fresh.png", KVinputKind::Picture}, {"fresh.mov", KVinputKind::Movie}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StillCache::shared().clear();
    const FileRef input = folder_.root().child(c.name);
    if (c.kind == KVinputKind::Movie)
      kvinputtree::writeMovie(input.path(), "testsrc=size=64x48");
    else
      writePicture(input, 16, 90);
    const FileRef tree = kvinputtree::writeTreeNaming(doc_, folder_.root(), "f.kovr", {c.name});
    TempFolder decoders;
    kvdecode::setProgramForTesting(kvstandin::writeDecoder(decoders, "exit 1"));
    {
      const QTnoDecodeInPlace away;
      ASSERT_EQ(arb_READ(doc_, tree, true, true, nullptr, nullptr), kTreeReadOK);
    }
    kvdecode::setProgramForTesting("");
    EXPECT_TRUE(kvstandin::decodersStarted(decoders).empty());
    EXPECT_EQ(doc_->inputs[0].picture, gDefaultPictureGW);
    EXPECT_EQ(KV_inputRefusals(doc_), std::vector<std::string>{KV_inputChangedText(c.kind)});
    EXPECT_TRUE(KV_inputsChangedSinceRead(doc_));

    QTprefetchStills({KV_stillRequestOf(KVfileInput{input, c.kind, false})});
    {
      const QTnoDecodeInPlace away;
      ASSERT_EQ(arb_READ(doc_, tree, true, true, nullptr, nullptr), kTreeReadOK);
    }
    EXPECT_TRUE(KV_refusedInputs(doc_).empty());
    EXPECT_NE(doc_->inputs[0].picture, gDefaultPictureGW);
  }
}

// A picture that changes again each time its decoder starts: the read
// goes on in rounds, each decoded away from the reading thread, and opens
// the picture once a round finds it as it was decoded; one that changes
// at every round is refused as changed after the last round, the default
// picture standing in, and no decoder runs beyond the rounds.
TEST_F(InputFreshTest, AnInputChangedAtEveryDecodeIsReadInRoundsThenRefusedAsChanged)
{
  const FileRef input = folder_.root().child("moving.png");
  const std::string real = kvdecode::programPath();
  const struct
  {
    int touchedStarts;  // the decoder starts that change the file
    bool opens;
    int decoders;
  } cases[] = {{1, true, 2}, {2, true, 3}, {99, false, kInputReadRounds}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.touchedStarts);
    writePicture(input, 8, 40);
    const FileRef tree =
        kvinputtree::writeTreeNaming(doc_, folder_.root(), "m.kovr", {"moving.png"});
    ASSERT_EQ(arb_READ(doc_, tree, true, true, nullptr, nullptr), kTreeReadOK);
    ASSERT_TRUE(KV_refusedInputs(doc_).empty());
    writePicture(input, 12, 200);
    TempFolder decoders;
    kvdecode::setProgramForTesting(kvstandin::writeDecoder(
        decoders, "[ $(wc -l < '" + decoders.root().child("decoders").path() + "') -le " +
                      std::to_string(c.touchedStarts) + " ] && touch '" + input.path() +
                      "'\nexec '" + real + "' \"$@\""));
    const KVinputsReadAgain read = KV_readChangedInputsAgain(doc_, [] { return false; });
    kvdecode::setProgramForTesting("");
    EXPECT_FALSE(read.stopped);
    EXPECT_EQ(read.slots, 1);
    EXPECT_EQ(int(kvstandin::decodersStarted(decoders).size()), c.decoders);
    if (c.opens) {
      EXPECT_TRUE(KV_refusedInputs(doc_).empty());
      ASSERT_NE(doc_->inputs[0].picture, gDefaultPictureGW);
    } else {
      EXPECT_EQ(doc_->inputs[0].picture, gDefaultPictureGW);
      EXPECT_EQ(KV_inputRefusals(doc_),
                std::vector<std::string>{KV_inputChangedText(KVinputKind::Picture)});
      EXPECT_TRUE(KV_inputsChangedSinceRead(doc_)) << "the next look reads it again";
    }
  }
}

// The settings' reload decodes every slot's still on a worker, the files
// looked at there too, while the wait answers: a stop returns with every
// slot as it was, the decoders ended, and the wait called on this thread
// alone; a reload without a stop shows the file as it is now.
TEST_F(InputFreshTest, TheReloadDecodesAwayAndAStopLeavesTheSlots)
{
  kvinputtree::writeMovie(movie_.path(), "color=c=blue:size=32x24");
  TempFolder decoders;
  kvdecode::setProgramForTesting(kvstandin::writeDecoder(decoders, "exec sleep 600"));
  const KVinputSlot before = doc_->inputs[0];
  const std::thread::id reader = std::this_thread::get_id();
  bool elsewhere = false;
  const auto net = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  KV_reloadInputsAnswering(doc_, [&] {
    elsewhere = elsewhere || std::this_thread::get_id() != reader;
    return !kvstandin::decodersStarted(decoders).empty() || std::chrono::steady_clock::now() > net;
  });
  kvdecode::setProgramForTesting("");
  EXPECT_FALSE(elsewhere);
  const std::vector<int> started = kvstandin::decodersStarted(decoders);
  ASSERT_FALSE(started.empty());
  for (int pid : started)
    EXPECT_TRUE(awaitTrue([pid] { return !kvstandin::running(pid); }))
        << "a decoder outlived the stop";
  const KVinputSlot& slot = doc_->inputs[0];
  EXPECT_EQ(slot.picture, before.picture);
  EXPECT_EQ(slot.movie.movie, before.movie.movie);
  EXPECT_TRUE(pixelsOf(slot.picture) == first_);

  KV_reloadInputsAnswering(doc_, [] { return false; });
  EXPECT_EQ(slot.movieOpen, 1);
  EXPECT_TRUE(pixelsOf(slot.picture) != first_);
  EXPECT_TRUE(KV_refusedInputs(doc_).empty());
}

// The reload opens its files on a worker: here the opening of the slot's
// file is held in a read of a pipe, a real blocking call, as a disk that
// does not answer holds it, and the caller's thread goes on calling the
// wait meanwhile. A stop then returns at once and leaves the slot as it
// was, the held opening ending by itself once the pipe is written; a
// release written from the wait itself lets the reload end with the file
// as it is now. An opening made on the caller's thread is noted, never
// held (it would hold the test for good).
TEST_F(InputFreshTest, TheReloadOpensItsFilesAwayFromTheCaller)
{
  using Clock = std::chrono::steady_clock;
  struct Disk
  {
    Disk() { EXPECT_EQ(pipe(held), 0); }
    ~Disk()
    {
      close(held[0]);
      close(held[1]);
    }
    void release() { EXPECT_EQ(write(held[1], "x", 1), 1); }
    int held[2] = {-1, -1};
    std::atomic<bool> reached{false};
    std::atomic<bool> onCaller{false};
    std::atomic<bool> released{false};
  };
  struct Case
  {
    const char* name;
    const char* movie;  // what the file holds now
    bool stop;          // the wait stops once the opening is held
  };
  const Case cases[] = {
      {"stopped while the opening is held", "color=c=blue:size=32x24", true},
      {"released from the wait", "color=c=red:size=32x24", false},
  };
  const std::thread::id caller = std::this_thread::get_id();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvinputtree::writeMovie(movie_.path(), c.movie);
    auto disk = std::make_shared<Disk>();
    KV_setOpeningHookForTests(
        [disk, caller, movie = movie_](KVopeningStep step, const FileRef& file) {
          if (step != KVopeningStep::looked || !(file == movie))
            return;
          if (std::this_thread::get_id() == caller) {
            disk->onCaller = true;
            return;
          }
          disk->reached = true;
          char byte = 0;
          EXPECT_EQ(read(disk->held[0], &byte, 1), 1);
          disk->released = true;
        });
    const KVinputSlot before = doc_->inputs[0];
    const auto net = Clock::now() + std::chrono::seconds(60);
    Clock::time_point stopAsked{};
    bool writtenFromTheWait = false;
    KV_reloadInputsAnswering(doc_, [&] {
      if (!disk->reached || Clock::now() > net)
        return Clock::now() > net;
      if (c.stop) {
        if (stopAsked == Clock::time_point{})
          stopAsked = Clock::now();
        return true;
      }
      if (!std::exchange(writtenFromTheWait, true))
        disk->release();
      return false;
    });
    const auto returned = Clock::now();
    EXPECT_FALSE(disk->onCaller.load());
    ASSERT_TRUE(disk->reached.load()) << "the opening was never held away from the caller";
    const KVinputSlot& slot = doc_->inputs[0];
    if (c.stop) {
      EXPECT_LT(returned - stopAsked, std::chrono::seconds(1));
      EXPECT_FALSE(disk->released.load());
      EXPECT_EQ(slot.picture, before.picture);
      EXPECT_EQ(slot.movie.movie, before.movie.movie);
      EXPECT_TRUE(pixelsOf(slot.picture) == first_);
      disk->release();
    } else {
      EXPECT_TRUE(disk->released.load());
      EXPECT_EQ(slot.movieOpen, 1);
      EXPECT_TRUE(pixelsOf(slot.picture) != first_);
    }
    EXPECT_TRUE(KV_refusedInputs(doc_).empty());
    EXPECT_TRUE(awaitTrue([&disk] { return disk->released.load(); }))
        << "the held opening never ended";
    KV_setOpeningHookForTests(nullptr);
  }
}

// Why a chosen file cannot feed a slot, asked while a wait answers: the
// file is looked at and opened on a worker (here its opening held, as a
// disk that hangs holds it), and a stop returns at once with the decoder's
// "not decoded" reason; the held opening ends by itself once the disk
// answers. Without a wait, the answer is the file's.
TEST_F(InputFreshTest, AFileCheckWaitingOnTheDiskStopsAtOnce)
{
  using Clock = std::chrono::steady_clock;
  kvinputtree::writeMovie(movie_.path(), "color=c=blue:size=32x24");
  struct Disk
  {
    std::atomic<bool> hangs{true};
    std::atomic<bool> reached{false};
    std::atomic<bool> onCaller{false};
    std::atomic<bool> released{false};
  };
  auto disk = std::make_shared<Disk>();
  const std::thread::id caller = std::this_thread::get_id();
  KV_setOpeningHookForTests([disk, caller](KVopeningStep step, const FileRef&) {
    if (step != KVopeningStep::looked)
      return;
    if (std::this_thread::get_id() == caller) {
      disk->onCaller = true;  // held here, it would hold the test
      return;
    }
    const auto net = Clock::now() + std::chrono::seconds(60);
    disk->reached = true;
    while (disk->hangs && Clock::now() < net)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    disk->released = true;
  });
  Clock::time_point stopAsked{};
  const std::string why = KV_inputRefusalAnswering(movie_, [&] {
    if (disk->reached && stopAsked == Clock::time_point{})
      stopAsked = Clock::now();
    return disk->reached.load();
  });
  const auto returned = Clock::now();
  EXPECT_FALSE(disk->onCaller.load());
  ASSERT_TRUE(disk->reached.load());
  EXPECT_LT(returned - stopAsked, std::chrono::seconds(1));
  EXPECT_EQ(why, kvdecode::reasonText(kvdecode::Outcome::decoderStopped, true));
  EXPECT_FALSE(disk->released.load());

  disk->hangs = false;
  EXPECT_TRUE(awaitTrue([&disk] { return disk->released.load(); }))
      << "the held opening never ended";
  KV_setOpeningHookForTests(nullptr);
  EXPECT_EQ(KV_inputRefusalAnswering(movie_, {}), "");
  const FileRef text = folder_.root().child("notes.txt");
  std::ofstream(text.path()) << "not a picture";
  EXPECT_EQ(KV_inputRefusalAnswering(text, [] { return false; }), KV_inputRefusal(text));
}

}  // namespace

}  // namespace inputfresh_test
