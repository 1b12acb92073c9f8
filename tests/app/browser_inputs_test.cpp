// What the browser shows and asks for trees it cannot show as they are: the
// label of a tree file the reader refuses, and the "Where is" question for an
// input file that a tree names but that is nowhere to be found, on the
// scripted backend (its chooser counts the dialogs).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/inputsearch.h"
#include "app/maindoc.h"
#include "app/menus.h"
#include "app/treereasons.h"
#include "document/engineapi.h"
#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "document/stillcache.h"
#include "document/treefile.h"
#include "foundation/dirlist.h"
#include "platform/decoder.h"
#include "platform/filewatch.h"
#include "platform/menubar.h"
#include "platform/movie.h"
#include "platform/quitwatch.h"
#include "platform/stillimage.h"
#include "tests/app/app_fixture.h"
#include "tests/document/sample_tree.h"
#include "tests/document/stand_in_decoder.h"
#include "tests/support/loadtime.h"

namespace browser_inputs_test {

namespace {

std::string fixtureTree()
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/one_component.kovr",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string movieFixture()
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/fuzz/movie/two_frames_jpeg.mov",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Why the still cache refused the picture as it is now; empty when it did
// not.
std::string keptRefusal(const FileRef& file)
{
  return StillCache::shared().refusal(KV_fileStampNow(file), false);
}

void writePicture(const std::string& path)
{
  std::vector<uint8_t> argb(16 * 12 * 4, 0xC8);
  ASSERT_TRUE(kvimg::encodeFile(path, kvimg::Format::Png, argb.data(), 16 * 4, 16, 12, false));
}

struct BrowserInputsTest : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    world = kvsample::makeWorld();
    KV_installInputHooks();
    if (gDefaultPictureGW == nullptr) {
      const FileRef resources = FileRef::fromPath(std::string(KV_BINARY_DIR) + "/Resources");
      ASSERT_EQ(Kovrelin_opendefaultpicture(resources), 0);
    }
    previousResolver = KV_SetInputResolver(App_resolveInput);
    App_ForgetInputAnswers();
    gAppInfos.directoryHistoryCount = 0;
    previousSound = SetAlertSoundProc([](bool) {});
    DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
    browser = static_cast<IB_MainDoc*>(gCurDoc);
    ASSERT_NE(browser, nullptr);
  }
  void TearDown() override
  {
    AppFixture::TearDown();
    KV_SetInputResolver(previousResolver);
    SetAlertSoundProc(previousSound);
    App_ForgetInputAnswers();
    gAppInfos.directoryHistoryCount = 0;
    endTestWorld(world.get());
  }
  int16_t command(int32_t c) { return IB_MainDoc_Command(browser, c, nullptr); }
  // Writes a tree of one picture member that reads slot 0 from `picture`.
  void writeTreeWithPicture(const std::string& relative, const char* picture)
  {
    sfuncSystem* doc = &world->doc;
    Kovrelin_kill(doc);
    gfunc* g =
        kvsample::addComponent(&doc->tree, kFamily21, 30, 0, {}, {kSourceMasterX, kSourceMasterY});
    g->auxIndex = 0;
    arb_ServiceChanges(doc, false);
    kvsample::setPascal(doc->inputs[0].file.name, picture);
    const FileRef file = tmp.ref(relative);
    std::filesystem::create_directories(file.parent);
    frefinfos ref;
    ref.parent = file.parentRef();
    kvsample::setPascal(ref.name, file.name.c_str());
    ASSERT_EQ(arb_WRITE(doc, &ref, nullptr), 0);
    Kovrelin_kill(doc);
  }
  int32_t dialogs() const { return kvui::script::lastChooser().runs; }

  TempFolder tmp;
  std::unique_ptr<KovrelinWorld> world;
  IB_MainDoc* browser = nullptr;
  KVinputResolveProc previousResolver = nullptr;
  AlertSoundProc previousSound = nullptr;
};

// Pixels of the thumbnail as the window shows it.
std::vector<uint8_t> thumbnailPixels(IB_MainDoc* browser, int16_t k)
{
  kvui::Surface shown = kvui::script::shownPixels(browser->window);
  const Rect box = browser->thumbnailBoxes[k];
  std::vector<uint8_t> pixels;
  for (int y = box.top; y < box.bottom && y < shown.height; ++y)
    pixels.insert(pixels.end(), shown.pixels + y * shown.rowBytes + box.left * 4,
                  shown.pixels + y * shown.rowBytes + box.right * 4);
  return pixels;
}

// Whether the pixels show a label's grey box: an eighth of them its grey.
bool labelBoxShown(const std::vector<uint8_t>& pixels)
{
  size_t grey = 0;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    grey += pixels[i] == 85 && pixels[i + 1] == 85 && pixels[i + 2] == 85;
  return grey > pixels.size() / 8;
}

// Each file the reader refuses is labelled with why: "Format too old" only
// for a version older than the program reads. Run as root, a file of mode
// 000 is readable and shown.
TEST_F(BrowserInputsTest, ARefusedTreeIsLabelledWithWhy)
{
  const std::string tree = fixtureTree();
  ASSERT_GT(tree.size(), 29000u);
  const auto withVersion = [&](int version) {
    std::string bytes = tree;
    bytes[0] = char(version >> 8);
    bytes[1] = char(version & 0xFF);
    return bytes;
  };
  const std::string folder = tmp.folder("labels/s").path();
  tmp.write("labels/s/mode000.kovr", tree);
  ::chmod((folder + "/mode000.kovr").c_str(), 0);
  const bool rootReads = std::ifstream(folder + "/mode000.kovr").good();
  ::mkfifo((folder + "/fifo.kovr").c_str(), 0644);
  std::filesystem::create_symlink(folder + "/gone", folder + "/dangling.kovr");
  std::filesystem::create_symlink(folder + "/loop.kovr", folder + "/loop.kovr");
  std::filesystem::create_symlink("/dev/zero", folder + "/zero.kovr");
  const struct
  {
    const char* name;
    std::string bytes;  // written unless the file was made above
    int16_t result;
    const char* label;  // nullptr: shown
  } cases[] = {
      {"v10.kovr", withVersion(10), kTreeReadUnsupported, "Format too old"},
      {"v14.kovr", withVersion(14), kTreeReadUnsupported, "Format too old"},
      {"v20.kovr", tree, kTreeReadOK, nullptr},
      {"v99.kovr", withVersion(99), kTreeReadUnsupported, "Newer format"},
      {"cut2.kovr", tree.substr(0, 2), kTreeReadDamaged, "Damaged"},
      {"cut5000.kovr", tree.substr(0, 5000), kTreeReadDamaged, "Damaged"},
      {"cut29000.kovr", tree.substr(0, 29000), kTreeReadDamaged, "Damaged"},
      {"cut1.kovr", tree.substr(0, 1), kTreeReadDamaged, "Damaged"},
      {"text.kovr", "not a tree, only words\n", kTreeReadUnsupported, "Not a tree file"},
      {"png.kovr", "\x89PNG\r\n\x1a\n", kTreeReadUnsupported, "Not a tree file"},
      {"empty.kovr", "", kTreeReadDamaged, "Empty file"},
      {"fifo.kovr", "", kTreeReadCannotOpen, "Cannot be read"},
      {"dangling.kovr", "", kTreeReadCannotOpen, "Cannot be read"},
      {"loop.kovr", "", kTreeReadCannotOpen, "Cannot be read"},
      {"zero.kovr", "", kTreeReadCannotOpen, "Cannot be read"},
      {"folder.kovr", "", kTreeReadCannotOpen, "Cannot be read"},
      {"mode000.kovr", "", rootReads ? kTreeReadOK : kTreeReadCannotOpen,
       rootReads ? nullptr : "Cannot be read"},
  };
  tmp.folder("labels/s/folder.kovr");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRef file = tmp.ref(std::string("labels/s/") + c.name);
    if (!std::filesystem::exists(std::filesystem::symlink_status(file.path())))
      tmp.write(std::string("labels/s/") + c.name, c.bytes);
    KVfileProblem problem;
    EXPECT_EQ(arb_READ(&world->doc, file, true, true, nullptr, &problem), c.result);
    if (c.label)
      EXPECT_STREQ(Browser_RefusalLabel(problem.refusal), c.label);
    else
      EXPECT_EQ(problem.refusal, KVtreeRefusal::none);
  }

  // The alert's reason says more, in the label's words.
  KVfileProblem problem;
  arb_READ(&world->doc, tmp.ref("labels/s/v10.kovr"), true, true, nullptr, &problem);
  EXPECT_EQ(Browser_RefusalReason(problem, 10),
            "its format is too old (version 10; this program reads versions 15 to 20)");
  arb_READ(&world->doc, tmp.ref("labels/s/cut5000.kovr"), true, true, nullptr, &problem);
  EXPECT_EQ(Browser_RefusalReason(problem, 20),
            "the file is damaged (file shorter than its record, at byte 29256)");
  arb_READ(&world->doc, tmp.ref("labels/s/fifo.kovr"), true, true, nullptr, &problem);
  EXPECT_EQ(Browser_RefusalReason(problem, 0),
            "the file cannot be read (it is a pipe or a device, not a file)");
  // A tree whose opening would wait (another holder's lease) is refused at
  // once, and says why.
  const FileRef leased = tmp.write("leased/leased.kovr", tree);
  {
    HeldLease lease(leased);
    if (lease.held()) {
      EXPECT_EQ(arb_READ(&world->doc, leased, true, true, nullptr, &problem), kTreeReadCannotOpen);
      EXPECT_EQ(Browser_RefusalReason(problem, 0), "the file cannot be read (it does not answer)");
    }
  }

  // A disk that answers with an error says so: the file is not gone.
  problem = KVfileProblem{};
  problem.refusal = KVtreeRefusal::cannotRead;
  problem.openError = ioErr;
  EXPECT_EQ(Browser_RefusalReason(problem, 0),
            "the file cannot be read (the system reported an input/output error)");

  // The damaged and the too-old file look different, each in its grey box.
  browser->ShowFolder(tmp.ref("labels"));
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  int16_t cut = -1, old = -1;
  for (int16_t k = 0; k < browser->filesOnPage; ++k) {
    if (browser->pageFiles[k].name == "cut5000.kovr")
      cut = k;
    if (browser->pageFiles[k].name == "v10.kovr")
      old = k;
  }
  ASSERT_GE(cut, 0);
  ASSERT_GE(old, 0);
  const std::vector<uint8_t> damaged = thumbnailPixels(browser, cut);
  const std::vector<uint8_t> tooOld = thumbnailPixels(browser, old);
  ASSERT_EQ(damaged.size(), tooOld.size());
  EXPECT_NE(damaged, tooOld);
  for (const std::vector<uint8_t>* pixels : {&damaged, &tooOld}) {
    size_t grey = 0;
    for (size_t i = 0; i + 3 < pixels->size(); i += 4)
      grey += (*pixels)[i] == 85 && (*pixels)[i + 1] == 85 && (*pixels)[i + 2] == 85;
    EXPECT_GT(grey, pixels->size() / 8);
  }
}

// A tree whose picture input costs too much to decode, or cannot be read
// (here a PNG cut short), is labelled with why in a grey box, as a refused
// tree is; one whose input is fine is drawn with it.
TEST_F(BrowserInputsTest, AnInputTooCostlyOrDamagedLabelsItsThumbnail)
{
  StillCache::shared().clear();
  // A PNG whose header announces 65535 x 65535 pixels.
  tmp.write(
      "costly/s/bomb.png",
      std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\xFF\xFF\0\0\xFF\xFF\x08\x02\0\0\0", 29) +
          std::string(16, '\0'));
  tmp.write("costly/s/broken.png", "\x89PNG\r\n\x1A\n cut short");
  writePicture(tmp.ref("costly/s/good.png").path());
  // Movies: a real one, one cut short before its index, a line of text and
  // a picture named as movies.
  const std::string movie = movieFixture();
  tmp.write("costly/s/good.mov", movie);
  tmp.write("costly/s/cut.mov", movie.substr(0, 200));
  tmp.write("costly/s/text.mov", "a line of text\n");
  writePicture(tmp.ref("costly/s/picture.mov").path());
  const struct
  {
    const char* tree;
    const char* input;
    bool greyBox;  // labelled: drawn as a grey box with its label
  } trees[] = {
      {"a_bomb.kovr", "bomb.png", true},        {"b_broken.kovr", "broken.png", true},
      {"c_good.kovr", "good.png", false},       {"d_good.kovr", "good.mov", false},
      {"e_cut.kovr", "cut.mov", true},          {"f_text.kovr", "text.mov", true},
      {"g_picture.kovr", "picture.mov", false},
  };
  for (const auto& t : trees)
    writeTreeWithPicture(std::string("costly/s/") + t.tree, t.input);
  browser->ShowFolder(tmp.ref("costly"));
  ASSERT_EQ(browser->filesOnPage, 7);
  browser->redrawNeeded = 1;
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  for (int16_t k = 0; k < 7; ++k) {
    SCOPED_TRACE(browser->pageFiles[k].name);
    const std::vector<uint8_t> pixels = thumbnailPixels(browser, k);
    size_t grey = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
      grey += pixels[i] == 85 && pixels[i + 1] == 85 && pixels[i + 2] == 85;
    EXPECT_EQ(grey > pixels.size() / 8, trees[k].greyBox);
  }
  // The labels say the decoder's, the movie reader's and the file layer's
  // reasons in a word or two; a missing file labels nothing.
  const struct
  {
    std::string reason;
    const char* label;
  } labels[] = {
      {kvdecode::reasonText(kvdecode::Outcome::tooLarge), "Picture too large"},
      {kvdecode::reasonText(kvdecode::Outcome::tooSlow), "Picture too slow"},
      {kvdecode::reasonText(kvdecode::Outcome::tooMuchMemory), "Picture too costly"},
      {kvdecode::reasonText(kvdecode::Outcome::unreadable), "Picture damaged"},
      {kvmovie::kBeingWrittenText, "Movie being written"},
      {kvdecode::reasonText(kvdecode::Outcome::decoderStopped), "Picture not decoded"},
      {kvdecode::reasonText(kvdecode::Outcome::changed), "Picture changed"},
      {kvdecode::reasonText(kvdecode::Outcome::tooLarge, true), "Movie too large"},
      {kvdecode::reasonText(kvdecode::Outcome::tooSlow, true), "Movie too slow"},
      {kvdecode::reasonText(kvdecode::Outcome::unreadable, true), "Movie damaged"},
      {kvdecode::reasonText(kvdecode::Outcome::notAMovie, true), "Not a movie"},
      {kvdecode::reasonText(kvdecode::Outcome::noDecoder, true), "Movie not decoded"},
      {kvdecode::reasonText(kvdecode::Outcome::notAPicture), "Not a picture"},
      {"it is not a picture or a movie", "Not a picture"},
      {"it is a pipe or a device, not a picture", "Pipe or device"},
      {"it is a pipe or a device, not a movie", "Pipe or device"},
      {kvdecode::reasonText(kvdecode::Outcome::kindNotRead), "Movie kind not read"},
      {kvdecode::reasonText(kvdecode::Outcome::kindNotRead, true), "Movie kind not read"},
      {kvdecode::reasonText(kvdecode::Outcome::pictureKindNotRead), "Picture kind not read"},
      {kvdecode::reasonText(kvdecode::Outcome::pictureKindNotRead, true), "Picture kind not read"},
      {"it is a folder, not a picture", "A folder"},
      {"it is a folder, not a movie", "A folder"},
      {"it is a tree file, not a picture or a movie", "A tree file"},
      {"it cannot be read (permission denied)", "Cannot be read"},
      {"it cannot be read (file-system error -36)", "Cannot be read"},
      {"it cannot be read as a movie", nullptr},
      {"it is not there", nullptr},
  };
  for (const auto& l : labels) {
    const char* label = Browser_InputRefusalLabel(l.reason);
    EXPECT_EQ(label == nullptr, l.label == nullptr) << l.reason;
    if (label != nullptr && l.label != nullptr) {
      EXPECT_STREQ(label, l.label);
    }
  }
}

// Three frames of ffmpeg's test pattern in the codec and container
// `options` name.
void writeFfmpegMovie(const std::string& path, const std::string& options)
{
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 3 " +
                         options + " '" + path + "'")
                            .c_str()),
            0);
}

// Sets a file's modification time `age` before now.
void makeOlder(const std::string& path, std::chrono::seconds age)
{
  const auto then = std::chrono::system_clock::now() - age;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(then.time_since_epoch());
  const timespec times[2] = {{time_t(seconds.count()), 0}, {time_t(seconds.count()), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Every input that is there but cannot be used labels its tree with what
// the file truly is, whether its tree is read by itself (the decoders
// called as the read goes) or after its page decoded its inputs ahead; a
// file asked for as a picture and, through a hard link, as a movie gets
// each its own answer.
TEST_F(BrowserInputsTest, AnInputThereButUnusableIsLabelledTrueToItsFile)
{
  const std::string folder = tmp.folder("inputs/s").path();
  const auto in = [&](const std::string& name) { return folder + "/" + name; };
  tmp.write("inputs/s/text.png", "a line of text\n");
  tmp.write("inputs/s/empty.png", "");
  tmp.write("inputs/s/page.png", "<!DOCTYPE html>\n<html><body>a page</body></html>\n");
  tmp.write("inputs/s/words.jpg", "a line of text\n");
  tmp.write("inputs/s/text.mov", "a line of text\n");
  tmp.write("inputs/s/tx.pdf", "a line of text\n");
  std::filesystem::create_hard_link(in("tx.pdf"), in("tx.mov"));
  const bool procVersion = std::filesystem::exists("/proc/version");
  if (procVersion) {
    std::filesystem::create_symlink("/proc/version", in("version.png"));
    std::filesystem::create_symlink("/proc/version", in("version.jpg"));
  }
  std::filesystem::create_symlink("loop.png", in("loop.png"));
  ASSERT_EQ(::mkfifo(in("pipe.jpg").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(in("pipe.mov").c_str(), 0600), 0);
  writeFfmpegMovie(in("clip.mkv"), "-c:v mjpeg -f matroska");
  std::filesystem::copy_file(in("clip.mkv"), in("mkv.mov"));
  std::filesystem::copy_file(in("clip.mkv"), in("mkv.jpg"));
  writeFfmpegMovie(in("clip.ogv"), "-c:v libtheora -f ogg");
  writeFfmpegMovie(in("clip.ts"), "-c:v mpeg2video -f mpegts");
  const std::string movie = movieFixture();
  tmp.write("inputs/s/cut.mov", movie.substr(0, 200));
  // A recording whose index is not written yet: its header, its media data
  // left open, the first bytes of a frame; and one left so an hour ago.
  const std::string recording =
      movie.substr(0, 28) + std::string("\0\0\0\0mdat", 8) + movie.substr(36, 300);
  tmp.write("inputs/s/rec.mov", recording);
  tmp.write("inputs/s/stopped.mov", recording);
  makeOlder(in("stopped.mov"), std::chrono::hours(1));
  // Text under movie names the design's type table does not hold, and
  // under one it does whose demuxer takes any bytes; letters that could
  // pass for a transport stream's sync bytes; pictures of kinds not read;
  // folders and a pipe under movie names; a recording dated ahead.
  for (const char* name : {"text.m4v", "text.mp4", "text.ts", "text.m2ts", "text.mkv", "text.webm"})
    tmp.write(std::string("inputs/s/") + name, "hello\n");
  tmp.write("inputs/s/empty.mp4", "");
  tmp.write("inputs/s/gs.png", std::string(4096, 'G'));
  std::string lines;
  while (lines.size() < 4096)
    lines += std::string(187, 'G') + "\n";
  tmp.write("inputs/s/glines.png", lines);
  const std::string webp = std::string("RIFF\x24\0\0\0WEBPVP8 ", 16) + std::string(32, '\0');
  tmp.write("inputs/s/pic.webp", webp);
  tmp.write("inputs/s/webp.jpg", webp);
  tmp.write("inputs/s/pic.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>\n");
  // A tree under a picture's and a movie's name.
  tmp.write("inputs/s/tree.png", fixtureTree());
  tmp.write("inputs/s/tree.mov", fixtureTree());
  tmp.folder("inputs/s/dir.mov");
  tmp.folder("inputs/s/dir.mp4");
  tmp.folder("inputs/s/dir.png");
  ASSERT_EQ(::mkfifo(in("pipe.mp4").c_str(), 0600), 0);
  tmp.write("inputs/s/future.mov", recording);
  makeOlder(in("future.mov"), -std::chrono::hours(24));
  tmp.write("inputs/s/locked.png", "\x89PNG\r\n\x1A\n");
  ::chmod(in("locked.png").c_str(), 0);
  const bool rootReads = std::ifstream(in("locked.png")).good();
  const struct
  {
    const char* input;
    const char* label;  // nullptr: drawn with its input
    bool present = true;
  } cases[] = {
      {"text.png", "Not a picture"},
      {"empty.png", "Not a picture"},
      {"page.png", "Not a picture"},
      {"words.jpg", "Not a picture"},
      {"version.png", "Not a picture", procVersion},
      {"version.jpg", "Not a picture", procVersion},
      {"pipe.jpg", "Pipe or device"},
      {"loop.png", "Cannot be read"},
      {"pipe.mov", "Pipe or device"},
      {"text.mov", "Not a movie"},
      {"tx.pdf", "Not a picture"},
      {"tx.mov", "Not a movie"},
      {"clip.mkv", "Movie kind not read"},
      {"mkv.mov", "Movie kind not read"},
      {"mkv.jpg", "Movie kind not read"},
      {"clip.ogv", "Movie kind not read"},
      {"clip.ts", nullptr},
      {"cut.mov", "Movie damaged"},
      {"rec.mov", "Movie being written"},
      {"stopped.mov", "Movie damaged"},
      {"locked.png", "Cannot be read", !rootReads},
      {"text.m4v", "Not a movie"},
      {"text.mp4", "Not a movie"},
      {"text.ts", "Not a movie"},
      {"text.m2ts", "Not a movie"},
      {"text.mkv", "Not a movie"},
      {"text.webm", "Not a movie"},
      {"empty.mp4", "Not a movie"},
      {"pipe.mp4", "Pipe or device"},
      {"gs.png", "Not a picture"},
      {"glines.png", "Not a picture"},
      {"pic.webp", "Picture kind not read"},
      {"webp.jpg", "Picture kind not read"},
      {"pic.svg", "Picture kind not read"},
      {"dir.mov", "A folder"},
      {"dir.mp4", "A folder"},
      {"dir.png", "A folder"},
      {"tree.png", "A tree file"},
      {"tree.mov", "A tree file"},
      {"future.mov", "Movie damaged"},
  };
  const auto labelOfRead = [&](const FileRef& tree) -> const char* {
    EXPECT_EQ(arb_READ(&world->doc, tree, true, true, nullptr, nullptr), kTreeReadOK);
    for (const std::string& why : KV_inputRefusals(&world->doc))
      if (const char* label = Browser_InputRefusalLabel(why))
        return label;
    return nullptr;
  };
  for (bool ahead : {false, true}) {
    StillCache::shared().clear();
    for (const auto& c : cases) {
      if (!c.present)
        continue;
      SCOPED_TRACE(std::string(c.input) + (ahead ? ", decoded ahead" : ", read by itself"));
      const std::string tree = std::string("inputs/s/") + c.input + ".kovr";
      writeTreeWithPicture(tree, c.input);
      // The recording was written just now, however long the cases before
      // took: a decode ends well within the quiet time of a recording.
      if (std::string(c.input) == "rec.mov")
        makeOlder(in(c.input), std::chrono::seconds(0));
      if (ahead) {
        std::vector<QTstillRequest> stills;
        for (const KVfileInput& input : KV_fileInputsOf(&world->doc, tmp.ref(tree)))
          stills.push_back(KV_stillRequestOf(input));
        QTprefetchStills(stills);
      }
      const char* label = labelOfRead(tmp.ref(tree));
      EXPECT_STREQ(label != nullptr ? label : "(drawn)", c.label != nullptr ? c.label : "(drawn)");
      if (c.label == nullptr) {
        EXPECT_EQ(world->doc.inputs[0].movieOpen, 1);
      }
    }
  }
}

// A picture refused for a fault of the moment (its decoder killed from
// outside) is tried again when its page is shown again, and drawn; one
// refused for what it is (its header past the bound) stays refused.
TEST_F(BrowserInputsTest, APassingRefusalIsTriedAgainWhenThePageIsShownAgain)
{
  StillCache::shared().clear();
  tmp.write(
      "pics/s/bomb.png",
      std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\xFF\xFF\0\0\xFF\xFF\x08\x02\0\0\0", 29) +
          std::string(16, '\0'));
  writePicture(tmp.ref("pics/s/good.png").path());
  writeTreeWithPicture("pics/s/a_good.kovr", "good.png");
  writeTreeWithPicture("pics/s/b_bomb.kovr", "bomb.png");
  tmp.write("other/t/plain.kovr", fixtureTree());
  const std::string killed = tmp.write("killed.sh", "#!/bin/sh\nkill -s KILL $$\n").path();
  ASSERT_EQ(::chmod(killed.c_str(), 0755), 0);
  const auto show = [&](const char* folder) {
    browser->ShowFolder(tmp.ref(folder));
    browser->redrawNeeded = 1;
    browser->Draw();
    ASSERT_TRUE(browser->FinishDrawingForTests());
  };
  const auto shownWithItsPicture = [&](int16_t k) {
    IB_MainDoc_Command(browser, 51 + k, nullptr);
    EXPECT_TRUE(browser->FinishDrawingForTests());
    return browser->previewValid == 1 && browser->PreviewDocument().inputs[0].picture != nullptr &&
           browser->PreviewDocument().inputs[0].picture != gDefaultPictureGW;
  };

  kvdecode::setProgramForTesting(killed);
  show("pics");
  kvdecode::setProgramForTesting("");
  ASSERT_EQ(browser->filesOnPage, 2);
  EXPECT_FALSE(shownWithItsPicture(0));  // the default picture in its place
  EXPECT_EQ(keptRefusal(tmp.ref("pics/s/good.png")),
            kvdecode::reasonText(kvdecode::Outcome::decoderStopped));
  show("other");
  show("pics");
  EXPECT_TRUE(shownWithItsPicture(0));
  EXPECT_EQ(keptRefusal(tmp.ref("pics/s/good.png")), "");
  EXPECT_FALSE(shownWithItsPicture(1));
  EXPECT_EQ(keptRefusal(tmp.ref("pics/s/bomb.png")),
            kvdecode::reasonText(kvdecode::Outcome::tooLarge));
}

// A file the search finds by name elsewhere stands for the tree's input
// only when it holds the kind the name asks for; otherwise the name is
// missing, and so asked for.
TEST_F(BrowserInputsTest, TheSearchTakesOnlyAFileOfTheKindItsNameAsksFor)
{
  tmp.write("elsewhere/clip.mov", "a line of text\n");
  tmp.write("elsewhere/real.mov", movieFixture());
  writePicture(tmp.ref("elsewhere/picture.mov").path());
  writePicture(tmp.ref("elsewhere/photo.jpg").path());
  tmp.write("elsewhere/frames.gif", movieFixture());
  App_AddtoDirlist(tmp.ref("elsewhere"));
  const FileRef tree = tmp.write("top/s/tree.kovr", fixtureTree());
  const struct
  {
    const char* name;
    bool found;
  } cases[] = {
      {"clip.mov", false}, {"real.mov", true},    {"picture.mov", false},
      {"photo.jpg", true}, {"frames.gif", false},
  };
  for (const auto& c : cases) {
    Str255 name;
    kvsample::setPascal(name, c.name);
    FileRef found;
    EXPECT_EQ(KV_locateInputFile(tree, name, &found), c.found) << c.name;
  }
}

// Three trees of one folder name a picture found nowhere. Thumbnails never
// ask; the preview asks once, after the drawing, and a cancel holds while
// the folder stays shown; back in the folder after another one it asks
// once more. A chosen
// file that is not a picture is refused with its reason and asked for
// again; a usable one stands for the name in every tree from then on.
TEST_F(BrowserInputsTest, AMissingInputIsAskedForOnceWhileItsFolderIsShown)
{
  const char* missing = "kv-picture-nowhere.png";
  for (const char* name : {"a.kovr", "b.kovr", "c.kovr"})
    writeTreeWithPicture(std::string("top/s/") + name, missing);
  tmp.write("top/t/plain.kovr", fixtureTree());
  const std::string notes = tmp.write("elsewhere/notes.txt", "words").path();
  writePicture(tmp.ref("elsewhere/stand-in.png").path());
  const std::string picture = tmp.ref("elsewhere/stand-in.png").path();
  browser->ShowFolder(tmp.ref("top"));
  ASSERT_EQ(browser->filesOnPage, 3);

  // Drawn as the user sees it: the trees read and the pictures drawn.
  const auto redraw = [&] {
    browser->redrawNeeded = 1;
    browser->Draw();
    ASSERT_TRUE(browser->FinishDrawingForTests());
  };
  const auto select = [&](std::vector<int16_t> files) {
    return [&, files] {
      for (int16_t k : files)
        command(51 + k);
    };
  };
  const auto pageFlip = [&] {
    command(94);
    redraw();
  };
  const auto elsewhereAndBack = [&] {
    command(95 + 1);
    redraw();
    command(95);
    redraw();
  };
  const struct
  {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> answers;  // chosen paths, in turn; a cancel after them
    int32_t dialogs;
    size_t alerts;
    bool shown;  // the preview shows the picture chosen
  } steps[] = {
      {"the thumbnails and the first tree's preview drawn", redraw, {}, 1, 0, false},
      {"another tree naming the same picture", select({1}), {}, 0, 0, false},
      {"reselection after the cancel", select({0}), {}, 0, 0, false},
      {"a page flip", pageFlip, {}, 0, 0, false},
      {"another folder, and back", elsewhereAndBack, {}, 1, 0, false},
      {"two refused choices", elsewhereAndBack, {notes, notes}, 2, 2, false},
      {"still cancelled", select({2}), {}, 0, 0, false},
      {"a refused choice, then a picture", elsewhereAndBack, {notes, picture}, 2, 1, true},
      {"the other trees", select({1, 2}), {}, 0, 0, true},
      {"another folder, and back", elsewhereAndBack, {}, 0, 0, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    for (const std::string& path : s.answers) {
      kvui::script::ChooserAnswer answer;
      answer.paths = {path};
      kvui::script::chooserAnswer(answer);
    }
    gAlertTexts.clear();
    const int32_t before = dialogs();
    s.act();
    // Never inside a drawing or a command: the question comes once it is
    // over, and a file chosen is shown at the next drawing.
    EXPECT_EQ(dialogs(), before);
    ASSERT_TRUE(browser->FinishDrawingForTests());
    EXPECT_EQ(dialogs(), before);
    kvui::runApplicationLoop();
    if (browser->redrawNeeded) {
      browser->Draw();
      ASSERT_TRUE(browser->FinishDrawingForTests());
    }
    EXPECT_EQ(dialogs() - before, s.dialogs);
    ASSERT_EQ(gAlertTexts.size(), s.alerts);
    for (const std::string& text : gAlertTexts)
      EXPECT_EQ(text, "\xE2\x80\x9Cnotes.txt\xE2\x80\x9D cannot be used for \xE2\x80\x9C" +
                          std::string(missing) + "\xE2\x80\x9D: it is not a picture or a movie.");
    const KVinputSlot& slot = browser->PreviewDocument().inputs[0];
    if (browser->previewValid) {
      EXPECT_EQ(slot.picture != gDefaultPictureGW, s.shown);
    }
    if (s.dialogs > 0) {
      // The question, over the browser's window.
      const kvui::ChooserRequest& asked = kvui::script::lastChooser().request;
      EXPECT_EQ(asked.title, "Where is " + std::string(missing) + "?");
      EXPECT_EQ(asked.parent, browser->window);
    }
  }
  // The folder of the chosen picture is searched for other files now.
  ASSERT_GE(gAppInfos.directoryHistoryCount, 1u);
  EXPECT_EQ(gAppInfos.directoryHistory[gAppInfos.directoryHistoryCount - 1], tmp.ref("elsewhere"));
}

// A question for a missing input goes away by itself once the file arrives
// where it was looked for, beside the tree or in a folder files were found
// in, and is still: it is answered with that file, nobody choosing, and the
// preview, once read again, shows it.
TEST_F(BrowserInputsTest, AQuestionIsAnsweredByItsFilesArrival)
{
  LoadClock clock;
  kvwatch::setTimesForTests(std::chrono::milliseconds(100), std::chrono::milliseconds(200));
  const char* missing = "kv-arriving.png";
  const struct
  {
    const char* what;
    const char* tree;
    const char* arrival;
  } cases[] = {
      {"beside the tree", "beside/s/a.kovr", "beside/s"},
      {"in a folder files were found in", "searched/s/a.kovr", "found-before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    App_ForgetInputAnswers();
    gAppInfos.directoryHistoryCount = 0;
    writeTreeWithPicture(c.tree, missing);
    const FileRef arrival = tmp.ref(c.arrival);
    std::filesystem::create_directories(arrival.path());
    App_AddtoDirlist(arrival);
    const FileRef top = tmp.ref(c.tree).parentRef().parentRef();
    // Nobody answers: the chooser stays up for 120 s, then is cancelled (a
    // net for a question that waits for its end, however busy the machine).
    kvui::script::ChooserAnswer nobody;
    nobody.cancel = true;
    nobody.upMs = 120000;
    kvui::script::chooserAnswer(nobody);
    gAlertTexts.clear();
    const int32_t before = dialogs();
    browser->ShowFolder(top);
    ASSERT_EQ(browser->filesOnPage, 1);
    browser->redrawNeeded = 1;
    browser->Draw();
    ASSERT_TRUE(browser->FinishDrawingForTests());
    // Written once the question is up, in two steps as a copy writes.
    const std::string path = arrival.child(missing).path();
    const double asked = clock.now();
    std::thread copy([path] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      writePicture(path + ".part");
      std::filesystem::rename(path + ".part", path);
    });
    kvui::runApplicationLoop();
    copy.join();
    if (browser->redrawNeeded) {
      browser->Draw();
      ASSERT_TRUE(browser->FinishDrawingForTests());
    }
    EXPECT_EQ(dialogs() - before, 1);
    // Answered by the arrival before the chooser's end, within 20 s of the
    // time this process could run.
    EXPECT_TRUE(kvui::script::lastChooser().answeredByCode) << "the question waited for its end";
    EXPECT_LT(clock.now() - asked, 20.0) << "the arrival was seen late";
    EXPECT_EQ(gAlertTexts, std::vector<std::string>{});
    if (browser->previewValid) {
      EXPECT_NE(browser->PreviewDocument().inputs[0].picture, gDefaultPictureGW);
    }
  }
  kvwatch::setTimesForTests(kvwatch::kQuiet, kvwatch::kSlowLook);
}

// A question for a missing picture is answered only by the file whole and
// still. A copy writes its first half where the name is looked for, and the
// rest later: once the half was checked and left alone, while the half is
// read, or between its look and its read. The half never answers the
// question and nothing is said of it; the whole file answers it, nobody
// choosing, the question asked once. A choice of the user's that moves
// under its check is not refused either: it is taken as it holds still.
TEST_F(BrowserInputsTest, OnlyAWholeStillFileAnswersTheQuestion)
{
  kvwatch::setTimesForTests(std::chrono::milliseconds(100), std::chrono::milliseconds(200));
  const std::string picture = tmp.ref("whole.png").path();
  writePicture(picture);
  const std::string whole = TempFolder::read(FileRef::fromPath(picture));
  const std::string half = whole.substr(0, whole.size() / 2);
  // When the rest of the file is written.
  enum class Rest
  {
    halfChecked,  // once the half's check has answered, the question still up
    atLook,       // as the half's opening has taken its stamp
    atRead,       // as the half's read has answered
  };
  const struct
  {
    const char* what;
    Rest rest;
    bool chosenByUser;
  } cases[] = {
      {"the rest written once the half was checked", Rest::halfChecked, false},
      {"the rest written between the half's look and its read", Rest::atLook, false},
      {"the rest written while the half is read", Rest::atRead, false},
      {"the user's choice of the half, the rest written while it is read", Rest::atRead, true},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    App_ForgetInputAnswers();
    const std::string name = "copied" + std::to_string(++round) + ".png";
    const FileRef folder = tmp.folder("copies" + std::to_string(round));
    const std::string path = folder.child(name).path();
    auto restWritten = std::make_shared<std::atomic<bool>>(false);
    const auto writeRest = [path, whole, half, restWritten] {
      if (restWritten->exchange(true))
        return;
      std::ofstream(path, std::ios::binary | std::ios::app) << whole.substr(half.size());
    };
    const auto isHalf = [path, half] {
      std::error_code ec;
      return std::filesystem::file_size(path, ec) == half.size();
    };
    KV_setOpeningHookForTests([&c, path, isHalf, writeRest](KVopeningStep step, const FileRef& f) {
      if (f.path() != path || !isHalf())
        return;
      if ((c.rest == Rest::atLook && step == KVopeningStep::looked) ||
          (c.rest == Rest::atRead && step == KVopeningStep::read))
        writeRest();
    });
    // The stamps each check of an arrived file answered for.
    std::vector<std::pair<int64_t, bool>> checked;
    App_setArrivalJudgedHookForTests(
        [&](const std::string& at, const kvfs::FileStamp& stamp, bool answers) {
          if (at != path)
            return;
          checked.emplace_back(stamp.size, answers);
          if (c.rest == Rest::halfChecked && stamp.size == int64_t(half.size()))
            writeRest();
        });
    const auto writeHalf = [path, half] { std::ofstream(path, std::ios::binary) << half; };
    if (c.chosenByUser) {
      writeHalf();
      kvui::script::ChooserAnswer answer;
      answer.paths = {path};
      kvui::script::chooserAnswer(answer);
    }
    if (!c.chosenByUser) {
      // Nobody answers: the chooser stays up for 30 s, then is cancelled.
      kvui::script::ChooserAnswer nobody;
      nobody.cancel = true;
      nobody.upMs = 30000;
      kvui::script::chooserAnswer(nobody);
    }
    gAlertTexts.clear();
    const int32_t before = dialogs();
    bool chose = false;
    kvui::postTask([&] { chose = App_AskForInputs(folder, {name}); });
    // Run while the question is up.
    if (!c.chosenByUser)
      kvui::postTask(writeHalf);
    kvui::runApplicationLoop();
    KV_setOpeningHookForTests(nullptr);
    App_setArrivalJudgedHookForTests(nullptr);

    EXPECT_TRUE(chose);
    EXPECT_TRUE(restWritten->load()) << "the half was never opened";
    EXPECT_EQ(gAlertTexts, std::vector<std::string>{});
    EXPECT_EQ(dialogs() - before, 1);
    EXPECT_EQ(kvui::script::lastChooser().answeredByCode, !c.chosenByUser);
    for (const auto& [size, answers] : checked)
      EXPECT_EQ(answers, size == int64_t(whole.size())) << "a check of " << size << " bytes";
    if (c.rest == Rest::halfChecked) {
      EXPECT_NE(std::find(checked.begin(), checked.end(), std::pair{int64_t(half.size()), false}),
                checked.end())
          << "the half was not checked";
    }
    FileRef spec = folder.child(name), found;
    ASSERT_TRUE(App_resolveInput(&spec, tmp.ref("elsewhere"), &found, kInputSearchMode, 2));
    EXPECT_EQ(found.path(), path);
  }
  kvwatch::setTimesForTests(kvwatch::kQuiet, kvwatch::kSlowLook);
}

// The file chosen for "Where is" is opened away from the main thread: while
// its opening waits on the disk, the window is answered (code posted to it
// runs), and the file is taken once the opening ends.
TEST_F(BrowserInputsTest, TheChosenFileIsOpenedWhileTheWindowAnswers)
{
  const std::string picture = tmp.ref("elsewhere/chosen.png").path();
  std::filesystem::create_directories(tmp.ref("elsewhere").path());
  writePicture(picture);
  // The opening of the chosen file stops once it has looked at the file,
  // as on a disk that does not answer, until the window's code lets it go.
  struct Gate
  {
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;
    std::thread::id opener;
  };
  auto gate = std::make_shared<Gate>();
  KV_setOpeningHookForTests([gate](KVopeningStep step, const FileRef&) {
    if (step != KVopeningStep::looked)
      return;
    std::unique_lock<std::mutex> hold(gate->lock);
    gate->opener = std::this_thread::get_id();
    gate->reached = true;
    gate->changed.notify_all();
    gate->changed.wait_for(hold, std::chrono::seconds(10), [&] { return gate->open; });
  });
  kvui::script::ChooserAnswer answer;
  answer.paths = {picture};
  kvui::script::chooserAnswer(answer);
  bool chose = false;
  bool reachedWhileAnswering = false;
  kvui::postTask([&] { chose = App_AskForInputs(tmp.ref("elsewhere"), {"gone.png"}); });
  // Run by the window's answering while the opening waits.
  kvui::postTask([&] {
    std::unique_lock<std::mutex> hold(gate->lock);
    reachedWhileAnswering =
        gate->changed.wait_for(hold, std::chrono::seconds(10), [&] { return gate->reached; });
    gate->open = true;
    gate->changed.notify_all();
  });
  kvui::runApplicationLoop();
  KV_setOpeningHookForTests(nullptr);
  EXPECT_TRUE(reachedWhileAnswering) << "the window was not answered while the file was opened";
  EXPECT_NE(gate->opener, std::this_thread::get_id());
  EXPECT_TRUE(chose);
  EXPECT_EQ(gAlertTexts, std::vector<std::string>{});
}

// A quit taken while the file chosen for "Where is" decodes ends the decode
// at once (its decoder killed): no alert, no second question, none for the
// other name, nothing else held meanwhile runs, and the program ends. The
// quit comes as a user's or the desktop's: the Quit menu item (as Ctrl+Q
// chooses it), the Quit command of the window, the window's close request,
// an end signal (noted as it comes, the session's end told later as Quit).
TEST_F(BrowserInputsTest, AQuitDuringTheChosenFilesDecodeEndsItAndAsksNothingMore)
{
  using Clock = std::chrono::steady_clock;
  TempFolder decoders;
  kvdecode::setProgramForTesting(kvstandin::writeDecoder(decoders, "exec sleep 600"));
  const std::string picture = tmp.ref("elsewhere/stand-in.png").path();
  std::filesystem::create_directories(tmp.ref("elsewhere").path());
  writePicture(picture);
  const auto quitItem = [] {
    kvmenu::chooseItem(kAppMenuResourceID, kvmenu::itemCount(kAppMenuResourceID));
  };
  const struct
  {
    const char* what;
    std::function<void(kvui::WindowRef)> quit;  // taken while the decode runs
  } quits[] = {
      {"the Quit menu item", [&](kvui::WindowRef) { kvui::postTask(quitItem); }},
      {"the Quit command",
       [](kvui::WindowRef w) { kvui::script::windowEvent(w, kvui::commandEvt, fourcc("quit")); }},
      {"the close request",
       [](kvui::WindowRef w) { kvui::script::windowEvent(w, kvui::windowClose); }},
      {"an end signal",
       [](kvui::WindowRef) {
         kvui::postTask([] {
           kvquit::noteDisplayLost();
           kvui::postTask([] { DoGeneralCommand(int32_t(fourcc("quit")), nullptr); });
         });
       }},
  };
  LoadClock clock;
  for (const auto& q : quits) {
    SCOPED_TRACE(q.what);
    kvquit::start();
    kvquit::resetForTesting();
    App_ForgetInputAnswers();
    if (!gCurDoc)
      DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
    kvui::WindowRef window = static_cast<IB_MainDoc*>(gCurDoc)->window;
    // An answer for the question the quit must spare.
    for (int k = 0; k < 2; ++k) {
      kvui::script::ChooserAnswer answer;
      answer.paths = {picture};
      kvui::script::chooserAnswer(answer);
    }
    gAlertTexts.clear();
    const int32_t before = dialogs();
    const size_t decodersBefore = kvstandin::decodersStarted(decoders).size();
    bool chose = true;
    double quitTaken = 0, answered = 0;
    kvui::postTask([&] {
      chose = App_AskForInputs(tmp.ref("elsewhere"), {"gone.png", "also-gone.png"});
      answered = clock.now();
    });
    // Run by the wait as it answers the window: the quit comes once the
    // decoder runs.
    kvui::postTask([&] {
      const Clock::time_point bound = Clock::now() + std::chrono::seconds(30);
      while (kvstandin::decodersStarted(decoders).size() == decodersBefore && Clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      quitTaken = clock.now();
      q.quit(window);
      // Held beside the quit: left undone.
      kvui::postTask([] { DoGeneralCommand(int32_t(fourcc("new ")), nullptr); });
    });
    EXPECT_TRUE(kvui::runApplicationLoop()) << "the quit did not end the loop";
    EXPECT_FALSE(chose);
    // Within 5 s of the time this process and its decoder could run.
    EXPECT_LT(answered - quitTaken, 5.0) << "the decode was waited for";
    EXPECT_EQ(dialogs() - before, 1);
    EXPECT_EQ(gAlertTexts, std::vector<std::string>{});
    for (Edoc* doc : gDocRegistry)
      EXPECT_EQ(doc, nullptr) << "a browser still open";
    const std::vector<int> started = kvstandin::decodersStarted(decoders);
    EXPECT_GT(started.size(), decodersBefore) << "the chosen file was not decoded";
    for (int pid : started)
      EXPECT_FALSE(kvstandin::running(pid)) << "a decoder outlived the quit";
  }
  kvdecode::setProgramForTesting("");
  kvquit::resetForTesting();
}

// A folder beside the tree under the input's name is there: its tree is
// labelled "A folder", whatever the name says, in its thumbnail and its
// preview, and nobody is asked where the input is.
TEST_F(BrowserInputsTest, AFolderNamedAsAnInputIsLabelledNotAskedFor)
{
  writeTreeWithPicture("dirs/s/a.kovr", "dir.mov");
  tmp.folder("dirs/s/dir.mov");
  Str255 name;
  kvsample::setPascal(name, "dir.mov");
  FileRef found;
  ASSERT_TRUE(KV_locateInputFile(tmp.ref("dirs/s/a.kovr"), name, &found));
  EXPECT_EQ(found, tmp.ref("dirs/s/dir.mov"));
  const int32_t before = dialogs();
  browser->ShowFolder(tmp.ref("dirs"));
  ASSERT_EQ(browser->filesOnPage, 1);
  browser->redrawNeeded = 1;
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  kvui::runApplicationLoop();
  EXPECT_EQ(dialogs(), before);
  ASSERT_TRUE(browser->previewValid);
  EXPECT_EQ(KV_inputsNotFound(&browser->PreviewDocument()), std::vector<std::string>{});
  const std::vector<KVrefusedInput> refused = KV_refusedInputs(&browser->PreviewDocument());
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].name, "dir.mov");
  EXPECT_STREQ(Browser_InputRefusalLabel(refused[0].why), "A folder");
  EXPECT_TRUE(labelBoxShown(thumbnailPixels(browser, 0)));
}

}  // namespace

}  // namespace browser_inputs_test
