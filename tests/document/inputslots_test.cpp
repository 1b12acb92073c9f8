// Input slots: finding a tree's pictures, the default picture, outside
// buffers, and the picture record the picture members bind.
#include "document/inputslots.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <numbers>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "document/animation.h"
#include "document/engineapi.h"
#include "document/inputmedia.h"
#include "document/qtsetup.h"
#include "document/stillcache.h"
#include "document/treefile.h"
#include "engine/pictinput.h"
#include "foundation/appshell.h"
#include "imaging/offworld.h"
#include "platform/decoder.h"
#include "platform/stillimage.h"
#include "platform/threadstart.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/quicktimeimage.h"

namespace inputslots_test {

namespace {

Offworld makeBuffer(int16_t width, int16_t height)
{
  Offworld world = nullptr;
  const Rect r{0, 0, height, width};
  EXPECT_EQ(CreateOffworld(PackRectTopLeft(r), PackRectBottomRight(r), 32, &world), 0);
  return world;
}

void writePicture(const std::string& path, int32_t width, int32_t height)
{
  std::vector<uint8_t> argb(size_t(width) * height * 4);
  for (size_t i = 0; i < argb.size(); i += 4) {
    argb[i] = 255;
    argb[i + 1] = uint8_t(i);
    argb[i + 2] = 100;
    argb[i + 3] = 200;
  }
  ASSERT_TRUE(
      kvimg::encodeFile(path, kvimg::Format::Png, argb.data(), width * 4, width, height, false));
}

// The head of a PNG whose header announces 65535 x 65535 pixels.
std::string pngBomb()
{
  return std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\xFF\xFF\0\0\xFF\xFF\x08\x02\0\0\0", 29) +
         std::string(16, '\0');
}

std::vector<uint8_t> pixelsOf(const GWorldRec* world)
{
  const PixMap& p = world->pixels;
  return std::vector<uint8_t>(p.baseAddr, p.baseAddr + size_t(p.rowBytes) * p.bounds.bottom);
}

// A movie of 64 x 48 pixels made by ffmpeg: `length` its ffmpeg options of
// length ("-frames:v 1", "-t 2").
void writeMovie(const std::string& path, const std::string& length)
{
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 " + length +
                         " -c:v mjpeg '" + path + "'")
                            .c_str()),
            0);
}

class InputSlotsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    world_ = kvsample::makeWorld();
    doc_ = &world_->doc;
    KV_installInputHooks();
    alerts_ = 0;
    previousAlert_ = SetAlertSoundProc([](bool) { ++alerts_; });
    if (gDefaultPictureGW == nullptr) {
      writePicture(folder_.root().child("DefaultPicture").path(), 20, 10);
      ASSERT_EQ(Kovrelin_opendefaultpicture(folder_.root()), 0);
    }
  }
  void TearDown() override
  {
    SetAlertSoundProc(previousAlert_);
    Kovrelin_kill(doc_);
    gKovrelinWorld = nullptr;
  }

  // A tree of one picture member reading slot `slot`, written beside
  // `picture` (or nothing) and read back as the browser does.
  int16_t readTreeWithInput(int slot, const char* pictureName, int16_t version = kTreeVersion)
  {
    const FileRef file = writeTreeWithInput(slot, pictureName, "tree.kovr", version);
    Kovrelin_kill(doc_);
    return arb_READ(doc_, file, true, true, nullptr, nullptr);
  }

  // Writes that tree as `fileName` and empties the document.
  FileRef writeTreeWithInput(int slot, const char* pictureName, const char* fileName,
                             int16_t version = kTreeVersion)
  {
    Kovrelin_kill(doc_);
    gfunc* g =
        kvsample::addComponent(&doc_->tree, kFamily21, 30, 0, {}, {kSourceMasterX, kSourceMasterY});
    g->auxIndex = int16_t(slot);
    arb_ServiceChanges(doc_, false);
    KVinputSlot& s = doc_->inputs[slot];
    kvsample::setPascal(s.file.name, pictureName);
    s.movieMode = 3;
    frefinfos ref;
    ref.parent = folder_.root();
    kvsample::setPascal(ref.name, fileName);
    EXPECT_EQ(arb_WRITE(doc_, &ref, nullptr), 0);
    const FileRef file = folder_.root().child(fileName);
    if (version != kTreeVersion) {
      std::fstream f(file.path(), std::ios::in | std::ios::out | std::ios::binary);
      const char v[2] = {char(version >> 8), char(version & 0xFF)};
      f.write(v, 2);
    }
    Kovrelin_kill(doc_);
    return file;
  }

  // A clip of 2 s at 25 frames a second into slots 0, 1, ... starting at
  // the movie frames given, one movie frame a frame (mode 2).
  void readClipInto(const std::vector<uint32_t>& starts)
  {
    writeMovie(folder_.root().child("clip.mov").path(), "-t 2");
    for (size_t s = 0; s < starts.size(); ++s) {
      KVinputSlot& slot = doc_->inputs[s];
      slot.inUse = 1;
      slot.movieMode = 2;
      slot.startValue = starts[s];
      kvsample::setPascal(slot.file.name, "clip.mov");
    }
    doc_->inputCount = int16_t(starts.size());
    arb_inputread(doc_, folder_.root().child("tree.kovr"), kTreeVersion);
  }

  static int alerts_;
  AlertSoundProc previousAlert_ = nullptr;
  TempFolder folder_;
  std::unique_ptr<KovrelinWorld> world_;
  sfuncSystem* doc_ = nullptr;
};
int InputSlotsTest::alerts_ = 0;

// A slot that holds its own picture file, drawn at the render size (no
// native size): 768 x 576.
void expectOwnPictureAtRenderSize(const KVinputSlot& s)
{
  EXPECT_EQ(s.sourceKind, kInputOwnFile);
  ASSERT_NE(s.picture, nullptr);
  EXPECT_NE(s.picture, gDefaultPictureGW);
  EXPECT_EQ(s.picture->pixels.bounds.right, 768);
  EXPECT_EQ(s.picture->pixels.bounds.bottom, 576);
}

TEST_F(InputSlotsTest, PicturesAreFoundBesideTheTree)
{
  writePicture(folder_.root().child("beside.png").path(), 30, 20);
  ASSERT_EQ(readTreeWithInput(2, "beside.png"), kTreeReadOK);
  const KVinputSlot& s = doc_->inputs[2];
  expectOwnPictureAtRenderSize(s);
  EXPECT_EQ(s.movieMode, 3);
  EXPECT_EQ(alerts_, 0);
}

TEST_F(InputSlotsTest, MissingAndUnreadableInputsGetTheDefaultPicture)
{
  ASSERT_EQ(readTreeWithInput(1, "missing.png"), kTreeReadOK);
  EXPECT_EQ(doc_->inputs[1].picture, gDefaultPictureGW);
  EXPECT_EQ(doc_->inputs[1].sourceKind, kInputFixedBuffer);
  EXPECT_EQ(alerts_, 0);  // silently

  std::ofstream(folder_.root().child("broken.png").path()) << "not a picture";
  ASSERT_EQ(readTreeWithInput(1, "broken.png"), kTreeReadOK);
  EXPECT_EQ(doc_->inputs[1].picture, gDefaultPictureGW);
  EXPECT_EQ(alerts_, 1);
}

// A QuickTime image input is read like the picture it wraps.
TEST_F(InputSlotsTest, QuickTimeImageInputsAreReadAsPictures)
{
  const std::string png = folder_.root().child("still.png").path();
  writePicture(png, 30, 20);
  ASSERT_TRUE(
      kvtest::writeQuickTimeImage(png, "png ", 30, 20, folder_.root().child("still.qtif").path()));
  ASSERT_EQ(readTreeWithInput(2, "still.png"), kTreeReadOK);
  ASSERT_NE(doc_->inputs[2].picture, nullptr);
  const std::vector<uint8_t> fromPng = pixelsOf(doc_->inputs[2].picture);

  ASSERT_EQ(readTreeWithInput(2, "still.qtif"), kTreeReadOK);
  const KVinputSlot& s = doc_->inputs[2];
  ASSERT_NO_FATAL_FAILURE(expectOwnPictureAtRenderSize(s));
  ASSERT_NE(s.picture, gDefaultPictureGW);
  EXPECT_EQ(pixelsOf(s.picture), fromPng);
  EXPECT_EQ(s.picture->pixels.baseAddr[4 * 10 + 2], 100);  // the picture's green
  EXPECT_EQ(alerts_, 0);
}

// A stand-in for the shell's search: finds the name in one elsewhere folder
// and records how it was asked.
struct ResolverCalls
{
  FileRef elsewhere;
  std::vector<int16_t> asks;
  std::vector<int16_t> modes;
};
ResolverCalls gResolver;

bool FindElsewhere(FileRef* spec, const FileRef&, FileRef* out, int16_t mode, int16_t ask)
{
  gResolver.asks.push_back(ask);
  gResolver.modes.push_back(mode);
  const FileRef there = gResolver.elsewhere.child(spec->name);
  if (!kvfs::isRegularFile(there))
    return false;
  *spec = *out = there;
  return true;
}

// An input that is not beside the tree is looked for through the shell's
// search, which may ask the user only when the world allows it.
TEST_F(InputSlotsTest, MovedInputsAreLookedForThroughTheShell)
{
  gResolver = ResolverCalls{};
  gResolver.elsewhere = folder_.root().child("elsewhere");
  std::filesystem::create_directories(gResolver.elsewhere.path());
  writePicture(gResolver.elsewhere.child("moved.png").path(), 30, 20);
  const KVinputResolveProc previous = KV_SetInputResolver(FindElsewhere);
  for (uint8_t ask : {0, 1}) {
    world_->askForMissingInputs = ask;
    ASSERT_EQ(readTreeWithInput(3, "moved.png"), kTreeReadOK);
    EXPECT_NE(doc_->inputs[3].picture, gDefaultPictureGW);
    EXPECT_EQ(doc_->inputs[3].sourceKind, kInputOwnFile);
    EXPECT_TRUE(KV_inputsNotFound(doc_).empty());
  }
  // Without the world's leave the shell never asks (2); with it, it may (0).
  EXPECT_EQ(gResolver.asks, (std::vector<int16_t>{2, 0}));
  EXPECT_EQ(gResolver.modes, (std::vector<int16_t>{kInputSearchMode, kInputSearchMode}));
  // Found beside the tree: the shell is not asked.
  writePicture(folder_.root().child("beside.png").path(), 30, 20);
  ASSERT_EQ(readTreeWithInput(3, "beside.png"), kTreeReadOK);
  EXPECT_EQ(gResolver.asks.size(), 2u);
  // Found nowhere: the default picture, silently, and the name noted.
  ASSERT_EQ(readTreeWithInput(3, "gone.png"), kTreeReadOK);
  EXPECT_EQ(doc_->inputs[3].picture, gDefaultPictureGW);
  EXPECT_EQ(alerts_, 0);
  EXPECT_EQ(KV_inputsNotFound(doc_), std::vector<std::string>{"gone.png"});
  KV_SetInputResolver(previous);
  world_->askForMissingInputs = 0;
}

// A file the user points at for an input is refused, with its reason, when
// it does not open as a picture or a movie.
TEST_F(InputSlotsTest, InputRefusalSaysWhyAFileCannotFeedASlot)
{
  writePicture(folder_.root().child("good.png").path(), 8, 8);
  std::ofstream(folder_.root().child("notes.txt").path()) << "not a picture";
  // Their first bytes say picture and movie; the rest does not follow.
  std::ofstream(folder_.root().child("broken.png").path()) << "\x89PNG\r\n\x1a\n cut short";
  std::ofstream(folder_.root().child("broken.mov").path()) << std::string(
      "\0\0\0\x14"
      "ftypqt  \0\0\0\0qt  cut short",
      29);
  // A header announcing 65535 x 65535 pixels, refused by the decoder.
  std::ofstream(folder_.root().child("bomb.png").path()) << pngBomb();
  std::filesystem::create_directories(folder_.root().child("folder.png").path());
  std::filesystem::create_directories(folder_.root().child("folder.mov").path());
  ASSERT_EQ(mkfifo(folder_.root().child("pipe.png").path().c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(folder_.root().child("pipe.mp4").path().c_str(), 0600), 0);
  // Text under a movie's name the type table lacks; a WebP picture.
  std::ofstream(folder_.root().child("text.mp4").path()) << "hello\n";
  std::ofstream(folder_.root().child("pic.webp").path())
      << std::string("RIFF\x24\0\0\0WEBPVP8 ", 16) << std::string(32, '\0');
  // The head of a PDF, then zeros to 2 GB, as a sparse file.
  std::ofstream(folder_.root().child("huge.pdf").path()) << "%PDF-1.4\n";
  ASSERT_EQ(truncate(folder_.root().child("huge.pdf").path().c_str(), 2147483647), 0);
  const struct
  {
    const char* name;
    const char* refusal;
  } cases[] = {
      {"good.png", ""},
      {"notes.txt", "it is not a picture or a movie"},
      {"broken.png", "it cannot be read as a picture"},
      {"broken.mov", "it is damaged or cut short"},
      {"folder.png", "it is a folder, not a picture"},
      {"folder.mov", "it is a folder, not a movie"},
      {"nowhere.png", "it is not there"},
      {"pipe.png", "it is a pipe or a device, not a picture"},
      {"pipe.mp4", "it is a pipe or a device, not a movie"},
      {"text.mp4", "it is not a movie"},
      {"pic.webp", "it is a kind of picture this program does not read"},
      {"huge.pdf", "it is too large to use as a picture"},
      {"bomb.png", "it is too large to use as a picture"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KV_inputRefusal(folder_.root().child(c.name)), c.refusal) << c.name;
}

// A picture the decoder refuses is refused for the tree that names it, with
// the decoder's reason, and not decoded again while it stays as it is: with
// no decoder to start, the same reason comes back.
TEST_F(InputSlotsTest, ARefusedPictureIsSaidAndDecodedOnce)
{
  StillCache::shared().clear();
  std::ofstream(folder_.root().child("bomb.png").path()) << pngBomb();
  writePicture(folder_.root().child("good.png").path(), 8, 8);
  ASSERT_EQ(readTreeWithInput(1, "bomb.png"), kTreeReadOK);
  EXPECT_EQ(doc_->inputs[1].picture, gDefaultPictureGW);
  const std::vector<std::string> tooLarge = {"it is too large to use as a picture"};
  EXPECT_EQ(KV_inputRefusals(doc_), tooLarge);

  kvdecode::setProgramForTesting("/nonexistent/kovrelin-decode");
  EXPECT_EQ(KV_inputRefusal(folder_.root().child("bomb.png")), tooLarge[0]);
  ASSERT_EQ(readTreeWithInput(1, "bomb.png"), kTreeReadOK);
  EXPECT_EQ(KV_inputRefusals(doc_), tooLarge);
  kvdecode::setProgramForTesting("");

  ASSERT_EQ(readTreeWithInput(1, "good.png"), kTreeReadOK);
  EXPECT_EQ(KV_inputRefusals(doc_), std::vector<std::string>{});
  expectOwnPictureAtRenderSize(doc_->inputs[1]);
}

// A slot's label is the answer of the one opening that made it, for the
// file as that opening found it: a file changed after its decode ahead,
// between the opening's look at it and its read, or after the read, is
// "changed" (and so read again later), never damaged or unreadable; one
// left alone keeps its own words. The "Where is" answer's check says the
// same.
TEST_F(InputSlotsTest, ALabelIsTheVerdictOfTheOpeningThatMadeIt)
{
  enum class Change
  {
    never,
    afterDecodeAhead,
    afterLook,
    afterRead,
  };
  using Write = void (*)(const std::string& path);
  const Write good = [](const std::string& path) { writePicture(path, 9, 7); };
  const Write bomb = [](const std::string& path) { std::ofstream(path) << pngBomb(); };
  const Write brokenMovie = [](const std::string& path) {
    std::ofstream(path) << std::string(
        "\0\0\0\x14"
        "ftypqt  \0\0\0\0qt  cut short",
        29);
  };
  const Write touch = [](const std::string& path) {
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) + std::chrono::seconds(1));
  };
  const Write grow = [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; };
  const std::string changedPicture = KV_inputChangedText(KVinputKind::Picture);
  const std::string changedMovie = KV_inputChangedText(KVinputKind::Movie);
  const struct
  {
    const char* what;
    const char* name;
    Write write;
    bool inPlace;  // whether decodes in place are allowed
    Change when;
    Write change;
    std::string why;
  } cases[] = {
      {"a picture touched after its decode ahead", "good.png", good, false,
       Change::afterDecodeAhead, touch, changedPicture},
      {"a picture touched between look and read", "good.png", good, false, Change::afterLook, touch,
       changedPicture},
      {"a picture turned into a bomb between look and read", "good.png", good, true,
       Change::afterLook, bomb, changedPicture},
      {"a refused picture mended after its read", "bomb.png", bomb, false, Change::afterRead, good,
       changedPicture},
      {"a refused picture left alone", "bomb.png", bomb, false, Change::never, nullptr,
       "it is too large to use as a picture"},
      {"a damaged movie grown after its read", "broken.mov", brokenMovie, true, Change::afterRead,
       grow, changedMovie},
      {"a damaged movie left alone", "broken.mov", brokenMovie, true, Change::never, nullptr,
       "it is damaged or cut short"},
  };
  for (const auto& c : cases)
    for (const bool byTree : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.what << (byTree ? ", the tree's read" : ", Where is"));
      StillCache::shared().clear();
      const FileRef file = folder_.root().child(c.name);
      c.write(file.path());
      const KVinputKind kind = KV_inputKindOf(file);
      QTprefetchStills({KV_stillRequestOf(KVfileInput{file, kind, false})});
      if (c.when == Change::afterDecodeAhead)
        c.change(file.path());
      KV_setOpeningHookForTests([&, changed = false](KVopeningStep step, const FileRef&) mutable {
        const bool now = (step == KVopeningStep::looked && c.when == Change::afterLook) ||
                         (step == KVopeningStep::read && c.when == Change::afterRead);
        if (now && !changed)
          c.change(file.path());
        changed = changed || now;
      });
      std::string why;
      {
        const QTnoDecodeInPlace away{!c.inPlace};
        if (!byTree)
          why = KV_inputRefusal(file);
        else if (readTreeWithInput(1, c.name) == kTreeReadOK && !KV_inputRefusals(doc_).empty())
          why = KV_inputRefusals(doc_)[0];
      }
      KV_setOpeningHookForTests(nullptr);
      EXPECT_EQ(why, c.why);
      if (byTree) {
        EXPECT_EQ(KV_slotRefusedAsChanged(doc_, 1), c.when != Change::never);
      }
    }
}

// The commands that say which input was refused get its name; a slot that
// opened its file, or refused it, knows the file as it was read, so that a
// file replaced or mended since is seen to have changed; a reload that
// finds the file no longer a picture refuses it and keeps it so.
TEST_F(InputSlotsTest, RefusedInputsAreNamedAndOpenedOnesStamped)
{
  StillCache::shared().clear();
  std::ofstream(folder_.root().child("bomb.png").path()) << pngBomb();
  ASSERT_EQ(readTreeWithInput(1, "bomb.png"), kTreeReadOK);
  const std::vector<KVrefusedInput> refused = KV_refusedInputs(doc_);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].name, "bomb.png");
  EXPECT_EQ(refused[0].why, "it is too large to use as a picture");
  EXPECT_FALSE(KV_slotFileChanged(doc_, 1));
  writePicture(folder_.root().child("bomb.png").path(), 8, 8);  // mended
  EXPECT_TRUE(KV_slotFileChanged(doc_, 1));

  const FileRef good = folder_.root().child("good.png");
  writePicture(good.path(), 8, 8);
  ASSERT_EQ(readTreeWithInput(1, "good.png"), kTreeReadOK);
  EXPECT_FALSE(KV_slotFileChanged(doc_, 1));
  writePicture(good.path(), 9, 9);
  EXPECT_TRUE(KV_slotFileChanged(doc_, 1));
  EXPECT_FALSE(KV_slotFileChanged(doc_, 2));

  std::ofstream(good.path()) << "a line of text";
  Kovrelin_ReloadInput(doc_);
  ASSERT_EQ(KV_refusedInputs(doc_).size(), 1u);
  EXPECT_EQ(KV_refusedInputs(doc_)[0].name, "good.png");
  EXPECT_EQ(doc_->inputs[1].picture, gDefaultPictureGW);
  EXPECT_FALSE(KV_slotFileChanged(doc_, 1));
  writePicture(good.path(), 8, 8);
  EXPECT_TRUE(KV_slotFileChanged(doc_, 1));
}

// A tree's picture and movie files are known without opening them, and
// decoded ahead they serve the tree's read: it needs no decoder then, and
// a movie of one frame is never opened in the program, not even when the
// animation moves it.
TEST_F(InputSlotsTest, InputsAreKnownAndDecodedAhead)
{
  StillCache::shared().clear();
  writePicture(folder_.root().child("ahead.png").path(), 30, 20);
  writeMovie(folder_.root().child("ahead.mov").path(), "-frames:v 1");
  const FileRef elsewhere = writeTreeWithInput(3, "nowhere.png", "elsewhere.kovr");
  EXPECT_TRUE(KV_fileInputsOf(doc_, elsewhere).empty());
  const struct
  {
    const char* input;
    KVinputKind kind;
  } cases[] = {{"ahead.png", KVinputKind::Picture}, {"ahead.mov", KVinputKind::Movie}};
  for (const auto& c : cases) {
    const FileRef tree = writeTreeWithInput(3, c.input, "ahead.kovr");
    const std::vector<KVfileInput> inputs = KV_fileInputsOf(doc_, tree);
    ASSERT_EQ(inputs.size(), 1u) << c.input;
    EXPECT_EQ(inputs[0].file, folder_.root().child(c.input));
    EXPECT_EQ(inputs[0].kind, c.kind);
    EXPECT_FALSE(inputs[0].nativeSize);
    EXPECT_EQ(doc_->inputs[3].picture, nullptr);  // nothing opened

    QTprefetchStills({QTstillRequest{inputs[0].file, 768, 576, c.kind == KVinputKind::Movie}});
    kvdecode::setProgramForTesting("/nonexistent/kovrelin-decode");
    ASSERT_EQ(arb_READ(doc_, tree, true, true, nullptr, nullptr), kTreeReadOK);
    kvdecode::setProgramForTesting("");
    EXPECT_EQ(KV_inputRefusals(doc_), std::vector<std::string>{}) << c.input;
    const KVinputSlot& slot = doc_->inputs[3];
    expectOwnPictureAtRenderSize(slot);
    EXPECT_EQ(slot.movieOpen, c.kind == KVinputKind::Movie);
    UpdateMoviePosition(doc_, 0.5, kAnimUpdateForced);
    EXPECT_FALSE(kvmovie::movieIsOpen(slot.movie.movie));
  }
}

// A page lists its trees a few a batch: a movie many of them name is
// decoded by the first batch that asks for it, and a later batch takes
// that result; it decodes the movie itself only when the earlier batch
// never ran (its page was left).
TEST_F(InputSlotsTest, AStillManyBatchesAskForIsDecodedOnce)
{
  StillCache::shared().clear();
  writeMovie(folder_.root().child("shared.mov").path(), "-frames:v 1");
  const std::string starts = folder_.root().child("starts").path();
  const std::string counting = folder_.root().child("counting-decoder").path();
  std::ofstream(counting) << "#!/bin/sh\necho started >> '" << starts << "'\nexec '"
                          << kvdecode::programPath(true) << "' \"$@\"\n";
  ASSERT_EQ(chmod(counting.c_str(), 0755), 0);
  const std::vector<QTstillRequest> movie = {
      QTstillRequest{folder_.root().child("shared.mov"), 768, 576, true}};
  auto decoderStarts = [&] {
    std::ifstream in(starts);
    return std::count(std::istreambuf_iterator<char>(in), {}, '\n');
  };

  kvdecode::setProgramForTesting(counting);
  {
    QTstillBatch first(movie), second(movie);
    first.decode(nullptr);
    second.decode(nullptr);
    first.keep();
    second.keep();
  }
  EXPECT_EQ(decoderStarts(), 1);
  StillCache::shared().clear();
  {
    QTstillBatch left(movie), second(movie);
    second.decode(nullptr);
    left.keep();
    second.keep();
  }
  kvdecode::setProgramForTesting("");
  EXPECT_EQ(decoderStarts(), 2);
  QTmovieFacts facts;
  std::string why;
  Offworld gw = nullptr;
  ASSERT_EQ(CreateOffworld(PackRectTopLeft(Rect{0, 0, 576, 768}),
                           PackRectBottomRight(Rect{0, 0, 576, 768}), 32, &gw),
            0);
  kvdecode::setProgramForTesting("/nonexistent/kovrelin-decode-movie");
  EXPECT_EQ(QTgetMovieFrameInto(folder_.root().child("shared.mov"), gw, Rect{0, 0, 576, 768},
                                &facts, &why),
            0)
      << why;
  kvdecode::setProgramForTesting("");
  EXPECT_FALSE(facts.tracks.empty());
  KillOffworld(&gw);
}

TEST_F(InputSlotsTest, VersionSeventeenRestoresTheFirstFourSlotsOnly)
{
  writePicture(folder_.root().child("p.png").path(), 8, 8);
  const FileRef treeFile = folder_.root().child("tree.kovr");
  for (int16_t version : {int16_t(17), int16_t(18)}) {
    Kovrelin_kill(doc_);
    for (int s : {3, 5}) {
      doc_->inputs[s].inUse = 1;
      kvsample::setPascal(doc_->inputs[s].file.name, "p.png");
    }
    arb_inputread(doc_, treeFile, version);
    EXPECT_NE(doc_->inputs[3].picture, nullptr) << version;
    // Slot 5 is not one of a version-17 file's slots: left as it was.
    EXPECT_EQ(doc_->inputs[5].picture != nullptr, version == 18);
  }
}

TEST_F(InputSlotsTest, DefaultFedSlotsAreStoredEmpty)
{
  ASSERT_EQ(readTreeWithInput(1, "missing.png"), kTreeReadOK);
  ASSERT_EQ(doc_->inputs[1].sourceKind, kInputFixedBuffer);
  frefinfos ref;
  ref.parent = folder_.root();
  kvsample::setPascal(ref.name, "again.kovr");
  ASSERT_EQ(arb_WRITE(doc_, &ref, nullptr), 0);
  Kovrelin_kill(doc_);
  ASSERT_EQ(arb_READ(doc_, folder_.root().child("again.kovr"), true, true, nullptr, nullptr),
            kTreeReadOK);
  EXPECT_EQ(doc_->inputs[1].file.name[0], 0);
  EXPECT_EQ(doc_->inputs[1].picture, nullptr);  // the default-picture flag is off
  Kovrelin_kill(doc_);
  world_->defaultPictureForEmptySlots = 1;
  ASSERT_EQ(arb_READ(doc_, folder_.root().child("again.kovr"), true, true, nullptr, nullptr),
            kTreeReadOK);
  EXPECT_EQ(doc_->inputs[1].picture, gDefaultPictureGW);
}

// The 956 bytes of a tree file from 18,960: master inputs and the slots'
// references.
std::string inputReferencesOf(const FileRef& file)
{
  std::ifstream in(file.path(), std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  return bytes.size() < 18960 + 956 ? std::string() : bytes.substr(18960, 956);
}

// The browser's thumbnails read one tree after another into one document:
// each read gives the slots of its own file only (never the previous tree's
// picture, nor a default picture where the file names one), a tree written
// back stores exactly what it read, a tree whose input file is missing says
// so (writing it would drop the reference), and a buffer the application
// handed in stays.
TEST_F(InputSlotsTest, ReadingATreeKeepsNoSlotOfThePreviousTree)
{
  world_->defaultPictureForEmptySlots = 1;
  writePicture(folder_.root().child("p.png").path(), 30, 20);
  const FileRef picture = writeTreeWithInput(0, "p.png", "picture.kovr");
  const FileRef standIn = writeTreeWithInput(0, "", "default.kovr");
  const FileRef missing = writeTreeWithInput(0, "gone.png", "missing.kovr");
  Offworld mine = makeBuffer(16, 16);
  Kovrelin_UseXInput(doc_, &doc_->inputs[5], mine, nullptr, false);
  for (const FileRef* file : {&picture, &standIn, &picture, &missing, &picture, &standIn}) {
    SCOPED_TRACE(file->name);
    ASSERT_EQ(arb_READ(doc_, *file, true, true, nullptr, nullptr), kTreeReadOK);
    const KVinputSlot& s = doc_->inputs[0];
    EXPECT_EQ(KV_inputMissing(doc_), file == &missing);
    if (file == &picture) {
      expectOwnPictureAtRenderSize(s);
      EXPECT_EQ(s.movieMode, 3);
    } else {
      EXPECT_EQ(s.picture, gDefaultPictureGW);
      EXPECT_EQ(s.movieMode, 1);  // the default picture's, not the file's
    }
    for (int slot = 1; slot < kInputSlots; slot++)
      EXPECT_EQ(doc_->inputs[slot].picture, slot == 5 ? mine : nullptr) << slot;
    if (file == &missing)
      continue;
    frefinfos ref;
    ref.parent = folder_.root();
    kvsample::setPascal(ref.name, "again.kovr");
    ASSERT_EQ(arb_WRITE(doc_, &ref, nullptr), 0);
    EXPECT_EQ(inputReferencesOf(folder_.root().child("again.kovr")), inputReferencesOf(*file));
  }
  Kovrelin_SetInputMode(doc_, nullptr, false, 0, nullptr);
  KillOffworld(&mine);
}

TEST_F(InputSlotsTest, OutsideBuffersAreNeverFreedHere)
{
  Offworld mine = makeBuffer(16, 16);
  Kovrelin_UseDefaultInput(doc_, &doc_->inputs[0]);
  EXPECT_EQ(Kovrelin_UseXInput(doc_, &doc_->inputs[1], mine, nullptr, true), kInputLiveBuffer);
  doc_->paramsChanged = 0;
  Kovrelin_SetInputMode(doc_, mine, false, 3, nullptr);  // slot 2
  EXPECT_EQ(doc_->paramsChanged, 1);
  EXPECT_EQ(doc_->inputs[0].picture, nullptr);
  EXPECT_EQ(doc_->inputs[1].picture, nullptr);
  EXPECT_EQ(doc_->inputs[2].picture, mine);
  EXPECT_EQ(doc_->inputs[2].sourceKind, kInputFixedBuffer);
  Kovrelin_SetInputMode(doc_, nullptr, false, 0, nullptr);
  EXPECT_EQ(doc_->inputs[2].picture, nullptr);
  EXPECT_NE(gDefaultPictureGW->pixels.baseAddr, nullptr);
  EXPECT_NE(mine->pixels.baseAddr, nullptr);
  KillOffworld(&mine);
}

TEST_F(InputSlotsTest, PictureIntoALargerBufferLandsInItsRenderRectangle)
{
  writePicture(folder_.root().child("small.png").path(), 4, 4);
  KVinputSlot& s = doc_->inputs[0];
  s.picture = makeBuffer(1000, 700);
  // Mark the area outside the render rectangle.
  std::memset(s.picture->pixels.baseAddr, 7, size_t(s.picture->pixels.rowBytes) * 700);
  ASSERT_EQ(arb_opendirectinput(doc_, &s, folder_.root().child("small.png")), 0);
  const uint8_t* p = s.picture->pixels.baseAddr;
  const size_t rowBytes = size_t(s.picture->pixels.rowBytes);
  EXPECT_EQ(p[10 * rowBytes + 4 * 10 + 3], 200);  // inside 768 x 576: the picture
  EXPECT_EQ(p[10 * rowBytes + 4 * 900 + 3], 7);   // right of it: untouched
  EXPECT_EQ(p[650 * rowBytes + 4 * 10 + 3], 7);   // below it: untouched
  EXPECT_EQ(s.movie.box.right, 768);
}

TEST_F(InputSlotsTest, MovieOpensAtTheRenderSizeAndFollowsTheFrames)
{
  KVrenderPrefs prefs;
  Kovrelin_DefaultPrefs(&prefs);
  prefs.outputRect = Rect{0, 0, 72, 96};
  world_->renderPrefs = &prefs;
  // Slot 0 starts at movie frame 10 and slot 1 at 15.
  readClipInto({10, 15});
  const KVinputSlot& first = doc_->inputs[0];
  ASSERT_EQ(first.movieOpen, 1);
  EXPECT_EQ(first.sourceKind, kInputOwnFile);
  EXPECT_EQ(first.picture->pixels.bounds.right, 96);
  EXPECT_EQ(first.picture->pixels.bounds.bottom, 72);
  const std::vector<uint8_t> frame0 = pixelsOf(first.picture);

  // Frame 5 of slot 0 shows movie frame 15, what slot 1 shows at frame 0.
  doc_->animation.frame = 0;
  UpdateMoviePosition(doc_, 0, kAnimUpdateForced);
  const std::vector<uint8_t> frame15 = pixelsOf(doc_->inputs[1].picture);
  doc_->animation.frame = 5;
  UpdateMoviePosition(doc_, 0, kAnimUpdateForced);
  EXPECT_EQ(pixelsOf(first.picture), frame15);
  EXPECT_NE(frame15, frame0);
  world_->renderPrefs = nullptr;
}

// While a play waits (a frame wait is set), a movie's frame is decoded on
// another thread, or here where the system has no thread to spare: the
// same frame lands in the slot.
TEST_F(InputSlotsTest, AMovieFrameDecodedAwayIsTheFrameDecodedHere)
{
  readClipInto({0});
  KVinputSlot& slot = doc_->inputs[0];
  ASSERT_EQ(slot.movieOpen, 1);
  doc_->animation.frame = 20;
  UpdateMoviePosition(doc_, 0, kAnimUpdateForced);
  const std::vector<uint8_t> here = pixelsOf(slot.picture);
  for (int refused : {0, 1}) {
    SCOPED_TRACE(testing::Message() << refused << " starts refused");
    doc_->animation.frame = 0;
    UpdateMoviePosition(doc_, 0, kAnimUpdateForced);
    ASSERT_NE(pixelsOf(slot.picture), here);

    kvsys::refuseThreadStartsForTests(refused);
    const KVmovieFrameWait previous = KV_setMovieFrameWait([] { return false; });
    doc_->animation.frame = 20;
    UpdateMoviePosition(doc_, 0, kAnimUpdateForced);
    KV_setMovieFrameWait(previous);
    kvsys::refuseThreadStartsForTests(0);
    EXPECT_EQ(pixelsOf(slot.picture), here);
  }
}

TEST_F(InputSlotsTest, PictureRecordOfAPictureMember)
{
  gfunc* g =
      kvsample::addComponent(&doc_->tree, kFamily21, 30, 0, {}, {kSourceMasterX, kSourceMasterY});
  g->doc = doc_;
  g->A = 2;
  KVpictureRecord record{};
  for (int16_t word : {int16_t(-3), int16_t(9)}) {
    g->auxIndex = word;
    prepare_pictmovie_input(g, &record);
    EXPECT_EQ(g->auxIndex, word < 0 ? 0 : 7);
    // An empty slot gets the default picture; W and H are its buffer's
    // (the fixture's 20 x 10 one, or the program's own where an earlier
    // test in this process loaded that first).
    ASSERT_EQ(doc_->inputs[g->auxIndex].picture, gDefaultPictureGW);
    const Rect bounds = gDefaultPictureGW->pixels.bounds;
    EXPECT_EQ(record.width, bounds.right - bounds.left);
    EXPECT_EQ(record.height, bounds.bottom - bounds.top);
    EXPECT_DOUBLE_EQ(record.sy, 2 * (bounds.bottom - bounds.top) / (2 * std::numbers::pi));
    EXPECT_EQ(record.live, 0);
    EXPECT_EQ(record.tileX, kNoTiling);
  }
  // A smaller outside buffer is sampled at its own size, and is live.
  Offworld small = makeBuffer(6, 3);
  Kovrelin_UseXInput(doc_, &doc_->inputs[7], small, nullptr, true);
  prepare_pictmovie_input(g, &record);
  EXPECT_EQ(record.width, 6);
  EXPECT_EQ(record.height, 3);
  EXPECT_EQ(record.live, 1);
  Kovrelin_SetInputMode(doc_, nullptr, false, 0, nullptr);
  KillOffworld(&small);
}

}  // namespace

}  // namespace inputslots_test
