// The page drawing of browser windows on the scripted backend: a page left
// at once draws nothing of itself on the next, a box at work shows as
// waiting, each window keeps its own preview tree whatever another window
// selects, the preview of a file that is no tree is labelled as its
// thumbnail, a box refused for a movie still being written is drawn again
// once it is written, one whose picture keeps changing once it is left
// alone, a write-back writes each tree once, a preview of a tree that
// could not be read is drawn once it reads, boxes refused for their
// mode are drawn once it lets them be read, and a page is drawn whole
// without worker threads.
#include "app/pagedrawing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "app/browserreader.h"
#include "app/maindoc.h"
#include "document/engineapi.h"
#include "document/inputslots.h"
#include "document/stillcache.h"
#include "document/treefile.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/mempool.h"
#include "platform/decoder.h"
#include "platform/filewatch.h"
#include "platform/movie.h"
#include "platform/sanitizers.h"
#include "platform/stillimage.h"
#include "platform/threadstart.h"
#include "tests/app/app_fixture.h"
#include "tests/document/input_tree.h"
#include "tests/platform/tempfolder.h"

namespace pagedrawing_test {

namespace {

// Holds the browser's reader busy until released (or the end of the
// scope): what a test hands it meanwhile waits, so that the test can set
// the scene before the reads begin. The hold is under way before the
// constructor returns: an urgent task (a preview's) handed to the reader
// goes before those still waiting, and would go before a hold not yet
// begun. The reader hands the tasks waiting behind one that runs longer
// than its stuck time to a new thread: that time is raised meanwhile, so
// that a test thread held up on a busy machine does not find the reads
// begun before it set the scene.
class ReaderHeldBusy
{
public:
  // Holds the reader of the disk the folder is on, which the folder's
  // pages are read on.
  explicit ReaderHeldBusy(const FileRef& folder)
      : stuckAfter_(Browser_SetStuckAfter(std::chrono::hours(1)))
  {
    Browser_ReadOn(Browser_DiskOfPlace(folder), [state = state_] {
      std::unique_lock<std::mutex> hold(state->lock);
      state->holding = true;
      state->wake.notify_all();
      state->wake.wait(hold, [&] { return state->released; });
    });
    std::unique_lock<std::mutex> hold(state_->lock);
    state_->wake.wait(hold, [&] { return state_->holding; });
  }
  ~ReaderHeldBusy() { release(); }
  void release()
  {
    {
      const std::lock_guard<std::mutex> hold(state_->lock);
      if (state_->released)
        return;
      state_->released = true;
    }
    state_->wake.notify_all();
    Browser_SetStuckAfter(stuckAfter_);
  }

private:
  struct State
  {
    std::mutex lock;
    std::condition_variable wake;
    bool holding = false;
    bool released = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  const std::chrono::milliseconds stuckAfter_;
};

using std::chrono::milliseconds;

// Three fixture trees that draw different pictures.
constexpr const char* kTrees[] = {"one_component.kovr", "blend_with_keys.kovr",
                                  "compiled_subtree.kovr"};

std::string fixtureTree(const char* name)
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The members of a tree, in order: which tree a document holds.
std::vector<std::pair<uint16_t, int16_t>> membersOf(const sfuncSystem& doc)
{
  std::vector<std::pair<uint16_t, int16_t>> members;
  for (int k = 0; k < doc.tree.count; ++k)
    members.emplace_back(doc.tree.funcs[k].family, doc.tree.funcs[k].funcID);
  return members;
}

std::vector<std::pair<uint16_t, int16_t>> membersOf(const FileRef& file)
{
  sfuncSystem doc{};
  arb_Init(&doc);
  EXPECT_EQ(arb_READ(&doc, file, true, true, nullptr), kTreeReadOK) << file.path();
  auto members = membersOf(doc);
  Kovrelin_kill(&doc);
  arb_Clear(&doc, true, true);
  return members;
}

std::vector<uint8_t> pixelsOf(const AccessPix& pix)
{
  if (pix.base == nullptr)
    return {};
  return std::vector<uint8_t>(pix.base, pix.base + size_t(pix.rowBytes) * size_t(pix.height));
}

// The pixels of a box as a window shows them.
std::vector<uint8_t> shownBox(IB_MainDoc* window, const Rect& box)
{
  kvui::Surface shown = kvui::script::shownPixels(window->window);
  std::vector<uint8_t> pixels;
  for (int y = box.top; y < box.bottom && y < shown.height; ++y)
    pixels.insert(pixels.end(), shown.pixels + y * shown.rowBytes + box.left * 4,
                  shown.pixels + y * shown.rowBytes + box.right * 4);
  return pixels;
}

struct PageDrawingTest : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    world = startTestWorld();
    previousSound = SetAlertSoundProc([](bool) {});
  }
  void TearDown() override
  {
    AppFixture::TearDown();
    SetAlertSoundProc(previousSound);
    endTestWorld(world.get());
  }
  // Trees t0.kovr, t1.kovr... in `folder`, tree k a copy of kTrees[kinds[k]].
  std::vector<FileRef> trees(const std::string& folder, const std::vector<int>& kinds)
  {
    std::vector<FileRef> files;
    for (size_t k = 0; k < kinds.size(); ++k)
      files.push_back(
          tmp.write(folder + "/t" + std::to_string(k) + ".kovr", fixtureTree(kTrees[kinds[k]])));
    return files;
  }
  IB_MainDoc* newBrowser()
  {
    DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
    return static_cast<IB_MainDoc*>(gCurDoc);
  }
  // The preview's document as a window holds it: the one its last read
  // handed over.
  struct PreviewDocument
  {
    PreviewDocument() { Kovrelin_SoundinfosInit(&sound); }
    PageDrawing::Document doc = PageDrawing::NewDocument();
    sSoundfunc sound{};
  };

  TempFolder tmp;
  std::unique_ptr<KovrelinWorld> world;
  AlertSoundProc previousSound = nullptr;
};

// What a drawing of its own made of `files` in `boxes`, box by box.
std::vector<std::vector<uint8_t>> drawnAlone(const std::vector<FileRef>& files,
                                             const std::vector<Rect>& boxes)
{
  PageDrawing drawing(PageDrawing::Window{});
  drawing.StartPage(files.data(), boxes.data(), int(files.size()), false);
  EXPECT_TRUE(drawing.WaitUntilDone(milliseconds(60000)));
  std::vector<std::vector<uint8_t>> drawn;
  for (size_t k = 0; k < files.size(); ++k)
    drawn.push_back(pixelsOf(drawing.Shown(int(k))->pixels));
  return drawn;
}

// A page whose renders are under way when the next page starts: none of
// them is told or kept, and the new page's boxes hold their own trees'
// pictures, each told once. A page drawn whole and left: the next page's
// boxes wait, empty, until their own trees are drawn.
TEST_F(PageDrawingTest, APageLeftAtOnceDrawsNothingOfItselfOnTheNext)
{
  const std::vector<FileRef> left = trees("left", {0, 0, 0, 0, 0, 0});
  const std::vector<FileRef> next = trees("next", {1, 2});
  std::vector<Rect> boxes;
  for (int16_t k = 0; k < 6; ++k)
    boxes.push_back(Rect{int16_t(10), int16_t(10 + 70 * k), int16_t(58), int16_t(74 + 70 * k)});
  const std::vector<std::vector<uint8_t>> leftAlone = drawnAlone(left, boxes);
  const std::vector<std::vector<uint8_t>> nextAlone = drawnAlone(next, boxes);
  ASSERT_FALSE(nextAlone[0].empty());
  ASSERT_TRUE(leftAlone[0] != nextAlone[0]);
  ASSERT_TRUE(leftAlone[1] != nextAlone[1]);

  std::vector<int> told;
  PageDrawing::Window window;
  window.boxDone = [&](int box) { told.push_back(box); };
  PageDrawing drawing(window);
  drawing.StartPage(left.data(), boxes.data(), int(left.size()), false);
  // The main loop's share: the left page's trees read and handed to the
  // render worker.
  kvui::pump();
  EXPECT_TRUE(drawing.Busy());
  // What the left page told while it was the page shown is its own; from
  // the switch on, only the next page's boxes are told.
  told.clear();
  drawing.StartPage(next.data(), boxes.data(), int(next.size()), false);
  for (int k = 0; k < 2; ++k) {
    const PageDrawing::Box* box = drawing.Shown(k);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->done);
    EXPECT_EQ(box->pixels.base, nullptr);
    EXPECT_EQ(box->label, nullptr);
  }
  ASSERT_TRUE(drawing.WaitUntilDone(milliseconds(60000)));
  // The left page's renders, queued before the next page's, came back
  // before them: all of them have been dropped by now.
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<int>{0, 1}));
  EXPECT_EQ(drawing.Shown(2), nullptr);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(drawing.Shown(k)->done);
    EXPECT_TRUE(pixelsOf(drawing.Shown(k)->pixels) == nextAlone[size_t(k)]);
  }

  told.clear();
  drawing.StartPage(left.data(), boxes.data(), int(left.size()), false);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const PageDrawing::Box* box = drawing.Shown(k);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->done);
    EXPECT_EQ(box->pixels.base, nullptr);
  }
  ASSERT_TRUE(drawing.WaitUntilDone(milliseconds(60000)));
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  for (int k = 0; k < 6; ++k)
    EXPECT_TRUE(pixelsOf(drawing.Shown(k)->pixels) == leftAlone[size_t(k)]) << k;
}

// A window whose page changes shows the new page's boxes empty, as boxes
// without a tree are, until each is drawn: never the picture the box
// showed on the page before, nor the preview before.
TEST_F(PageDrawingTest, ABoxAtWorkShowsAsWaitingNeverAnotherTreesPicture)
{
  trees("a", {0, 0, 0});
  trees("b", {1, 2, 1});
  IB_MainDoc* browser = newBrowser();
  ASSERT_NE(browser, nullptr);
  browser->ShowFolder(tmp.root());
  ASSERT_EQ(browser->filesOnPage, 3);
  const Rect* boxes = browser->thumbnailBoxes;
  ASSERT_EQ(RectWidth(boxes[0]), RectWidth(boxes[5]));
  ASSERT_EQ(RectHeight(boxes[0]), RectHeight(boxes[5]));
  browser->redrawNeeded = 1;
  browser->Draw();
  const std::vector<uint8_t> empty = shownBox(browser, boxes[5]);
  const std::vector<uint8_t> emptyPreview = shownBox(browser, browser->previewBox);
  // Nothing is done before the main loop runs.
  for (int16_t k = 0; k < 3; ++k)
    EXPECT_TRUE(shownBox(browser, boxes[k]) == empty) << k;
  ASSERT_TRUE(browser->FinishDrawingForTests());
  const std::vector<uint8_t> before = shownBox(browser, boxes[0]);
  const std::vector<uint8_t> previewBefore = shownBox(browser, browser->previewBox);
  ASSERT_TRUE(before != empty);
  ASSERT_TRUE(previewBefore != emptyPreview);

  IB_MainDoc_Command(browser, 96, nullptr);  // subfolder "b"
  ASSERT_EQ(browser->filesOnPage, 3);
  browser->Draw();
  for (int16_t k = 0; k < 3; ++k)
    EXPECT_TRUE(shownBox(browser, boxes[k]) == empty) << k;
  EXPECT_TRUE(shownBox(browser, browser->previewBox) == emptyPreview);

  ASSERT_TRUE(browser->FinishDrawingForTests());
  for (int16_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t> drawn = shownBox(browser, boxes[k]);
    EXPECT_TRUE(drawn != empty);
    EXPECT_TRUE(drawn != before);
  }
  EXPECT_TRUE(shownBox(browser, boxes[0]) == shownBox(browser, boxes[2]));
  EXPECT_TRUE(shownBox(browser, boxes[5]) == empty);
  EXPECT_TRUE(shownBox(browser, browser->previewBox) != previewBefore);
  EXPECT_TRUE(shownBox(browser, browser->previewBox) != emptyPreview);
}

// Two windows, each showing a folder of its own: whatever one selects, in
// whichever order the reads end, the other's preview document holds the
// other's selected tree, and the program's own document holds none of them.
TEST_F(PageDrawingTest, EachWindowsPreviewHoldsItsOwnTree)
{
  const std::vector<FileRef> aFiles = trees("a/s", {0, 1});
  const std::vector<FileRef> bFiles = trees("b/s", {2, 0});
  ASSERT_NE(membersOf(aFiles[0]), membersOf(aFiles[1]));
  ASSERT_NE(membersOf(aFiles[1]), membersOf(bFiles[0]));
  ASSERT_NE(membersOf(aFiles[0]), membersOf(bFiles[0]));
  IB_MainDoc* a = newBrowser();
  IB_MainDoc* b = newBrowser();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  a->ShowFolder(tmp.ref("a"));
  b->ShowFolder(tmp.ref("b"));
  a->Draw();
  b->Draw();
  ASSERT_TRUE(a->FinishDrawingForTests());
  ASSERT_TRUE(b->FinishDrawingForTests());

  const auto holds = [&](IB_MainDoc* window, const FileRef& file) {
    SCOPED_TRACE(file.path());
    EXPECT_EQ(window->previewValid, 1);
    EXPECT_EQ(window->pageFiles[window->selectedFile], file);
    EXPECT_EQ(membersOf(window->PreviewDocument()), membersOf(file));
  };
  holds(a, aFiles[0]);
  holds(b, bFiles[0]);

  // B selects another tree; A's stays.
  IB_MainDoc_Command(b, 52, nullptr);
  ASSERT_TRUE(b->FinishDrawingForTests());
  holds(a, aFiles[0]);
  holds(b, bFiles[1]);

  // Both select while the other's read is under way, each order.
  IB_MainDoc_Command(a, 52, nullptr);
  IB_MainDoc_Command(b, 51, nullptr);
  ASSERT_TRUE(a->FinishDrawingForTests());
  ASSERT_TRUE(b->FinishDrawingForTests());
  holds(a, aFiles[1]);
  holds(b, bFiles[0]);
  IB_MainDoc_Command(b, 52, nullptr);
  IB_MainDoc_Command(a, 51, nullptr);
  ASSERT_TRUE(b->FinishDrawingForTests());
  ASSERT_TRUE(a->FinishDrawingForTests());
  holds(a, aFiles[0]);
  holds(b, bFiles[1]);

  // A third window changes nothing of the first two.
  IB_MainDoc* c = newBrowser();
  ASSERT_NE(c, nullptr);
  c->ShowFolder(tmp.ref("a"));
  IB_MainDoc_Command(c, 52, nullptr);
  ASSERT_TRUE(c->FinishDrawingForTests());
  holds(c, aFiles[1]);
  holds(a, aFiles[0]);
  holds(b, bFiles[1]);
  EXPECT_EQ(world->doc.tree.count, 0);
}

// The preview of a file the reader refuses carries the label its thumbnail
// carries, never an empty box, and the window is told why its tree cannot
// be read (its Play and Render say so).
TEST_F(PageDrawingTest, APreviewOfAFileThatIsNoTreeIsLabelledAsItsThumbnail)
{
  const struct
  {
    const char* name;
    std::string bytes;
    const char* label;
  } cases[] = {
      {"empty.kovr", "", "Empty file"},
      {"junk.kovr", std::string(30000, 'Z'), "Not a tree file"},
      {"cut.kovr", fixtureTree(kTrees[0]).substr(0, 2000), nullptr},
  };
  const Rect box{10, 10, 58, 74};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRef file = tmp.write(std::string("labels/") + c.name, c.bytes);
    int reads = 0;
    bool readOk = true;
    std::string failure;
    PageDrawing::Window window;
    window.previewRead = [&](bool ok, const std::string& why, PageDrawing::Document,
                             const sSoundfunc&) {
      ++reads;
      readOk = ok;
      failure = why;
    };
    PageDrawing drawing(window);
    PreviewDocument preview;
    drawing.StartPage(&file, &box, 1, false);
    drawing.StartPreview(file, box, preview.sound);
    ASSERT_TRUE(drawing.WaitUntilDone(milliseconds(60000)));
    const PageDrawing::Box* shown = drawing.Shown(PageDrawing::kPreview);
    ASSERT_TRUE(shown->done);
    EXPECT_EQ(shown->pixels.base, nullptr);
    ASSERT_NE(shown->label, nullptr);
    ASSERT_NE(drawing.Shown(0)->label, nullptr);
    EXPECT_STREQ(shown->label, drawing.Shown(0)->label);
    if (c.label) {
      EXPECT_STREQ(shown->label, c.label);
    }
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(readOk);
    EXPECT_FALSE(failure.empty());
  }
}

// A tree whose movie another program is still writing is labelled "Movie
// being written", in its thumbnail and its preview; once the movie is
// written (its file changed) both are drawn again by themselves, with the
// movie, and the preview document holds it for Play.
TEST_F(PageDrawingTest, ABoxRefusedForAMovieBeingWrittenIsDrawnAgainOnceItIsWritten)
{
  KV_installInputHooks();
  if (gDefaultPictureGW == nullptr) {
    ASSERT_EQ(
        Kovrelin_opendefaultpicture(FileRef::fromPath(std::string(KV_BINARY_DIR) + "/Resources")),
        0);
  }
  const FileRef folder = tmp.folder("rec");
  const FileRef tree = kvinputtree::writeTreeNaming(&world->doc, folder, "rec.kovr", {"rec.mov"});
  const FileRef movie = folder.child("rec.mov");
  kvinputtree::writeMovie(movie.path(), "testsrc=size=64x48");

  int reads = 0;
  PreviewDocument preview;
  PageDrawing::Window window;
  window.previewRead = [&](bool, const std::string&, PageDrawing::Document doc, const sSoundfunc&) {
    ++reads;
    preview.doc = std::move(doc);
  };
  PageDrawing drawing(window);
  const Rect box{10, 10, 58, 74};
  ReaderHeldBusy held(folder);
  drawing.StartPage(&tree, &box, 1, false);
  drawing.StartPreview(tree, box, preview.sound);
  // The movie's decoder found it changing as it read it, before the boxes
  // asked: a refusal of the moment, kept until it is tried again.
  kvfs::ReadableFile opened;
  ASSERT_EQ(kvfs::openToRead(movie.path(), opened), 0);
  int16_t width, height;
  KV_inputRenderSize(&width, &height);
  StillCache::shared().settle(StillCache::Key{opened.stamp(), width, height, true}, {}, false,
                              kvmovie::kBeingWrittenText, false);
  held.release();
  ASSERT_TRUE(drawing.WaitUntilDone(milliseconds(60000)));
  for (int b : {0, int(PageDrawing::kPreview)}) {
    ASSERT_NE(drawing.Shown(b)->label, nullptr) << b;
    EXPECT_STREQ(drawing.Shown(b)->label, "Movie being written") << b;
  }
  EXPECT_EQ(preview.doc->inputs[0].picture, gDefaultPictureGW);

  // The recording ends: its file is written a last time (here its date).
  const int64_t later = opened.stamp().modifiedNs + 1000000000;
  const timespec times[2] = {{time_t(later / 1000000000), long(later % 1000000000)},
                             {time_t(later / 1000000000), long(later % 1000000000)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, movie.path().c_str(), times, 0), 0);
  const auto drawn = [&] {
    return drawing.Shown(0)->pixels.base != nullptr &&
           drawing.Shown(PageDrawing::kPreview)->pixels.base != nullptr;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!drawn() && std::chrono::steady_clock::now() < end) {
    kvui::waitForThreadPost(20);
    kvui::pump();
  }
  ASSERT_TRUE(drawn()) << "the boxes were not drawn again";
  EXPECT_EQ(drawing.Shown(0)->label, nullptr);
  EXPECT_EQ(drawing.Shown(PageDrawing::kPreview)->label, nullptr);
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(preview.doc->inputs[0].movieOpen, 1);
  EXPECT_TRUE(KV_refusedInputs(preview.doc.get()).empty());
}

// A picture touched again and again while its page is drawn: its box is
// never decoded on the main thread, says "Picture changed" while it waits,
// starts no decoder while its file keeps changing, and is drawn by itself,
// with no new page, once the file is left alone.
TEST_F(PageDrawingTest, ABoxWhosePictureKeepsChangingIsDrawnOnceTheFileIsLeftAlone)
{
  KV_installInputHooks();
  if (gDefaultPictureGW == nullptr) {
    ASSERT_EQ(
        Kovrelin_opendefaultpicture(FileRef::fromPath(std::string(KV_BINARY_DIR) + "/Resources")),
        0);
  }
  StillCache::shared().clear();
  const FileRef folder = tmp.folder("touched");
  const FileRef tree = kvinputtree::writeTreeNaming(&world->doc, folder, "p.kovr", {"p.png"});
  const FileRef picture = folder.child("p.png");
  std::vector<uint8_t> argb(32 * 32 * 4, 120);
  ASSERT_TRUE(
      kvimg::encodeFile(picture.path(), kvimg::Format::Png, argb.data(), 32 * 4, 32, 32, false));
  const std::string starts = tmp.folder("decoders").child("starts").path();
  const std::string counting = tmp.folder("decoders").child("counting").path();
  std::ofstream(counting) << "#!/bin/sh\necho started >> '" << starts << "'\nexec '"
                          << kvdecode::programPath() << "' \"$@\"\n";
  ASSERT_EQ(chmod(counting.c_str(), 0755), 0);
  const auto decoderStarts = [&] {
    std::ifstream in(starts);
    return std::count(std::istreambuf_iterator<char>(in), {}, '\n');
  };
  kvdecode::setProgramForTesting(counting);

  std::vector<std::string> labels;
  PageDrawing::Window window;
  PageDrawing* shown = nullptr;
  window.boxDone = [&](int b) {
    if (const char* label = shown->Shown(b)->label)
      labels.emplace_back(label);
  };
  PageDrawing drawing(window);
  shown = &drawing;
  const Rect box{10, 10, 58, 74};
  std::atomic<bool> touching{true};
  std::thread toucher([&] {
    while (touching.load()) {
      ::utimensat(AT_FDCWD, picture.path().c_str(), nullptr, 0);
      std::this_thread::sleep_for(milliseconds(50));
    }
  });
  drawing.StartPage(&tree, &box, 1, false);
  const auto pumpFor = [](milliseconds time, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (!done() && std::chrono::steady_clock::now() < end) {
      kvui::waitForThreadPost(20);
      kvui::pump();
    }
  };
  pumpFor(milliseconds(5000), [] { return false; });
  touching.store(false);
  toucher.join();
  const long whileTouched = decoderStarts();
  pumpFor(milliseconds(30000), [&] { return drawing.Shown(0)->pixels.base != nullptr; });
  kvdecode::setProgramForTesting("");
  ASSERT_NE(drawing.Shown(0)->pixels.base, nullptr) << "the box was not drawn by itself";
  EXPECT_EQ(drawing.Shown(0)->label, nullptr);
  for (const std::string& label : labels)
    EXPECT_EQ(label, "Picture changed");
  EXPECT_LE(whileTouched, 2) << "decoders started for a file that kept changing";
}

// A box follows the files it was drawn or refused from: a picture written
// over in place, replaced by a rename, or made where text stood, is drawn
// anew by itself once the file is still, whatever the box showed; with the
// desktop's file monitors and with the slow look where none can be had.
TEST_F(PageDrawingTest, ABoxFollowsItsFilesWhateverItShowed)
{
  KV_installInputHooks();
  if (gDefaultPictureGW == nullptr) {
    ASSERT_EQ(
        Kovrelin_opendefaultpicture(FileRef::fromPath(std::string(KV_BINARY_DIR) + "/Resources")),
        0);
  }
  kvwatch::setTimesForTests(milliseconds(200), milliseconds(250));
  const auto writePng = [](const std::string& path, uint8_t level) {
    std::vector<uint8_t> argb(32 * 32 * 4, level);
    return kvimg::encodeFile(path, kvimg::Format::Png, argb.data(), 32 * 4, 32, 32, false);
  };
  const auto firstPixel = [](const PageDrawing::Box* box) {
    return box->pixels.base != nullptr ? *reinterpret_cast<const uint32_t*>(box->pixels.base) : 0u;
  };
  struct Case
  {
    const char* name;
    bool refusedFirst;  // text where the picture should be: "Not a picture"
    bool byRename;
  };
  const Case cases[] = {
      {"written over", false, false},
      {"renamed over", false, true},
      {"text made a picture", true, false},
  };
  // Under ThreadSanitizer the watch follows files by the slow look alone
  // (GLib's locks are out of its sight).
#if defined(KV_THREAD_SANITIZER)
  const std::vector<bool> withMonitors{false};
#else
  const std::vector<bool> withMonitors{true, false};
#endif
  for (bool monitors : withMonitors) {
    kvwatch::setMonitorsForTests(monitors);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (monitors ? ", monitors" : ", slow look"));
      StillCache::shared().clear();
      const FileRef folder = tmp.folder(std::string("follow/") + c.name + (monitors ? "m" : "s"));
      const FileRef tree = kvinputtree::writeTreeNaming(&world->doc, folder, "p.kovr", {"p.png"});
      const std::string picture = folder.child("p.png").path();
      if (c.refusedFirst) {
        std::ofstream(picture) << "not a picture at all, only words\n";
      } else {
        ASSERT_TRUE(writePng(picture, 40));
      }
      PageDrawing drawing(PageDrawing::Window{});
      const Rect box{10, 10, 58, 74};
      drawing.StartPage(&tree, &box, 1, false);
      ASSERT_TRUE(drawing.WaitUntilDone(milliseconds(60000)));
      const uint32_t before = firstPixel(drawing.Shown(0));
      EXPECT_EQ(before == 0, c.refusedFirst);

      const std::string written = c.byRename ? picture + ".new" : picture;
      ASSERT_TRUE(writePng(written, 220));
      if (c.byRename) {
        ASSERT_EQ(std::rename(written.c_str(), picture.c_str()), 0);
      }
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (firstPixel(drawing.Shown(0)) == before && std::chrono::steady_clock::now() < end) {
        kvui::waitForThreadPost(20);
        kvui::pump();
      }
      EXPECT_NE(firstPixel(drawing.Shown(0)), before) << "the box was not drawn anew";
      EXPECT_EQ(drawing.Shown(0)->label, nullptr);
    }
  }
  kvwatch::setMonitorsForTests(withMonitors.front());
  kvwatch::setTimesForTests(kvwatch::kQuiet, kvwatch::kSlowLook);
}

// Runs the main loop's share of the work until `done` or the time is up.
bool pumpUntil(milliseconds time, const std::function<bool()>& done)
{
  const auto end = std::chrono::steady_clock::now() + time;
  while (!done() && std::chrono::steady_clock::now() < end) {
    kvui::waitForThreadPost(20);
    kvui::pump();
  }
  return done();
}

// A page drawn with write-back (option held) writes each of its trees
// once: the boxes and the preview that follow the trees take the
// program's own write for no change, so that no tree is written again
// however long the page shows, and the preview is not read again. A
// change another program makes afterwards is drawn, and that read writes
// nothing: the file keeps the other program's bytes.
TEST_F(PageDrawingTest, AWriteBackWritesEachTreeOnce)
{
  kvwatch::setTimesForTests(milliseconds(200), milliseconds(250));
  const std::vector<FileRef> files = trees("written", {0, 1, 2});
  std::vector<Rect> boxes;
  for (int16_t k = 0; k < 3; ++k)
    boxes.push_back(Rect{10, int16_t(10 + 70 * k), 58, int16_t(74 + 70 * k)});
  int written = 0;
  int previewReads = 0;
  PageDrawing::Window window;
  window.written = [&] { ++written; };
  window.previewRead = [&](bool, const std::string&, PageDrawing::Document, const sSoundfunc&) {
    ++previewReads;
  };
  PageDrawing drawing(window);
  PreviewDocument preview;
  drawing.StartPreview(files[0], Rect{10, 300, 106, 372}, preview.sound);
  drawing.StartPage(files.data(), boxes.data(), 3, true);
  ASSERT_TRUE(drawing.WaitUntilDone(milliseconds(60000)));
  ASSERT_EQ(written, 3);
  std::vector<kvfs::FileStamp> stamps;
  for (const FileRef& file : files)
    stamps.push_back(KV_fileStampNow(file));

  // Many times the quiet time: a box that took its own write for a change
  // would have read, and written, its tree again by now.
  pumpUntil(milliseconds(2500), [] { return false; });
  for (size_t k = 0; k < files.size(); ++k)
    EXPECT_TRUE(KV_fileStampNow(files[k]) == stamps[k]) << "tree " << k << " written again";
  EXPECT_EQ(written, 3);
  EXPECT_EQ(previewReads, 1);

  // Another program writes tree 1 over with tree 2's bytes: its box is
  // drawn anew as box 2 shows, and nothing is written back.
  const std::vector<uint8_t> third = pixelsOf(drawing.Shown(2)->pixels);
  ASSERT_FALSE(third.empty());
  ASSERT_TRUE(pixelsOf(drawing.Shown(1)->pixels) != third);
  const std::string theirs = fixtureTree(kTrees[2]);
  const FileRef replacement = tmp.write("written/t1.new", theirs);
  ASSERT_EQ(std::rename(replacement.path().c_str(), files[1].path().c_str()), 0);
  EXPECT_TRUE(pumpUntil(milliseconds(30000), [&] {
    return pixelsOf(drawing.Shown(1)->pixels) == third;
  })) << "the box was not drawn anew";
  std::ifstream in(files[1].path(), std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == theirs)
      << "a box read again by itself wrote its tree back";
  EXPECT_EQ(written, 3);
  kvwatch::setTimesForTests(kvwatch::kQuiet, kvwatch::kSlowLook);
}

// A tree that cannot be read (a disk giving EIO, or gone; here a pipe in
// its place, or its folder moved away) is labelled "Cannot be read" in its
// thumbnail and in its preview, and the window told so. Once the tree reads
// again, both are drawn by themselves and the window is handed the tree.
TEST_F(PageDrawingTest, APreviewOfATreeThatCannotBeReadIsDrawnOnceItReadsAgain)
{
  kvwatch::setTimesForTests(milliseconds(200), milliseconds(250));
  const struct
  {
    const char* name;
    bool folderGone;  // else a pipe stands in the tree's place
  } cases[] = {{"pipe", false}, {"gone", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRef folder = tmp.folder(std::string("unread/") + c.name);
    const std::string away = folder.path() + ".away";
    const FileRef tree = folder.child("t.kovr");
    if (c.folderGone) {
      tmp.write(std::string("unread/") + c.name + "/t.kovr", fixtureTree(kTrees[1]));
      ASSERT_EQ(std::rename(folder.path().c_str(), away.c_str()), 0);
    } else {
      tmp.pipe(std::string("unread/") + c.name + "/t.kovr");
    }
    std::vector<bool> reads;
    PageDrawing::Window window;
    window.previewRead = [&](bool ok, const std::string&, PageDrawing::Document,
                             const sSoundfunc&) { reads.push_back(ok); };
    PageDrawing drawing(window);
    PreviewDocument preview;
    const Rect box{10, 10, 58, 74};
    drawing.StartPage(&tree, &box, 1, false);
    drawing.StartPreview(tree, Rect{10, 300, 106, 372}, preview.sound);
    ASSERT_TRUE(drawing.WaitUntilDone(milliseconds(60000)));
    for (int b : {0, int(PageDrawing::kPreview)}) {
      ASSERT_NE(drawing.Shown(b)->label, nullptr) << b;
      EXPECT_STREQ(drawing.Shown(b)->label, "Cannot be read") << b;
    }
    EXPECT_EQ(reads, std::vector<bool>{false});

    if (c.folderGone) {
      ASSERT_EQ(std::rename(away.c_str(), folder.path().c_str()), 0);
    } else {
      tmp.write(std::string("unread/") + c.name + "/t.new", fixtureTree(kTrees[1]));
      ASSERT_EQ(std::rename(folder.child("t.new").path().c_str(), tree.path().c_str()), 0);
    }
    const auto drawn = [&] {
      return drawing.Shown(0)->pixels.base != nullptr &&
             drawing.Shown(PageDrawing::kPreview)->pixels.base != nullptr;
    };
    EXPECT_TRUE(pumpUntil(milliseconds(30000), drawn)) << "the boxes were not drawn again";
    EXPECT_EQ(drawing.Shown(PageDrawing::kPreview)->label, nullptr);
    EXPECT_EQ(reads, (std::vector<bool>{false, true}));
  }
  kvwatch::setTimesForTests(kvwatch::kQuiet, kvwatch::kSlowLook);
}

// A tree whose picture is not beside it but where the shell's search finds
// it (its history of folders), never asking: the page decodes that file
// ahead with the others, and draws the box with it, not "Picture changed".
TEST_F(PageDrawingTest, AnInputFoundElsewhereByTheSearchIsDecodedAheadAndDrawn)
{
  KV_installInputHooks();
  StillCache::shared().clear();
  const FileRef tree =
      kvinputtree::writeTreeNaming(&world->doc, tmp.folder("trees"), "p.kovr", {"far.png"});
  static FileRef gFar;
  gFar = tmp.folder("elsewhere").child("far.png");
  std::vector<uint8_t> argb(32 * 32 * 4, 120);
  ASSERT_TRUE(
      kvimg::encodeFile(gFar.path(), kvimg::Format::Png, argb.data(), 32 * 4, 32, 32, false));
  const KVinputResolveProc before =
      KV_SetInputResolver([](FileRef*, const FileRef&, FileRef* out, int16_t, int16_t) {
        *out = gFar;
        return true;
      });
  PageDrawing drawing(PageDrawing::Window{});
  const Rect box{10, 10, 58, 74};
  drawing.StartPage(&tree, &box, 1, false);
  const bool done = drawing.WaitUntilDone(milliseconds(60000));
  KV_SetInputResolver(before);
  ASSERT_TRUE(done);
  EXPECT_EQ(drawing.Shown(0)->label, nullptr);
  EXPECT_NE(drawing.Shown(0)->pixels.base, nullptr);
}

// A tree file and a tree's movie that their modes refuse are labelled
// "Cannot be read", in their thumbnails and the movie tree's preview; once
// a chmod lets them be read (the mode alone changed, nothing written),
// each is drawn by itself, as a fresh page draws it. In a process of its
// own, held to files' modes as an ordinary user is from before its first
// thread starts.
TEST_F(PageDrawingTest, BoxesRefusedForTheirModeAreDrawnOnceItLetsThemBeRead)
{
  const auto refusedThenDrawn = [this] {
    const HeldToModes held;
    KV_installInputHooks();
    kvwatch::setTimesForTests(milliseconds(200), milliseconds(250));
    const FileRef folder = tmp.folder("modes");
    const FileRef tree = tmp.write("modes/t.kovr", fixtureTree(kTrees[1]));
    const FileRef movieTree =
        kvinputtree::writeTreeNaming(&world->doc, folder, "m.kovr", {"m.mov"});
    const std::string movie = folder.child("m.mov").path();
    kvinputtree::writeMovie(movie, "testsrc=size=64x48");
    const std::vector<FileRef> files{tree, movieTree};
    const std::vector<Rect> boxes{Rect{10, 10, 58, 74}, Rect{10, 80, 58, 144}};
    const std::vector<std::vector<uint8_t>> fresh = drawnAlone(files, boxes);
    ::chmod(tree.path().c_str(), 0);
    ::chmod(movie.c_str(), 0);
    PageDrawing drawing(PageDrawing::Window{});
    PreviewDocument preview;
    drawing.StartPage(files.data(), boxes.data(), 2, false);
    drawing.StartPreview(movieTree, Rect{10, 300, 106, 372}, preview.sound);
    drawing.WaitUntilDone(milliseconds(60000));
    const auto refused = [&](int b) {
      const char* label = drawing.Shown(b)->label;
      return label != nullptr && std::string(label) == "Cannot be read";
    };
    const bool allRefused = refused(0) && refused(1) && refused(PageDrawing::kPreview);
    ::chmod(tree.path().c_str(), 0644);
    ::chmod(movie.c_str(), 0644);
    const bool drawn = pumpUntil(milliseconds(30000), [&] {
      return drawing.Shown(0)->pixels.base && drawing.Shown(1)->pixels.base &&
             drawing.Shown(PageDrawing::kPreview)->pixels.base;
    });
    const bool asFresh = pixelsOf(drawing.Shown(0)->pixels) == fresh[0] &&
                         pixelsOf(drawing.Shown(1)->pixels) == fresh[1];
    std::fprintf(stderr, "refused %s, drawn again %s, %s a fresh page\n",
                 allRefused ? "all" : "not all", drawn ? "all" : "not all",
                 asFresh ? "as" : "unlike");
    // What the fixture made goes, and the process ends without its
    // leak check: the test's world is not ended here.
    std::filesystem::remove_all(tmp.root().path());
    std::filesystem::remove_all(config.root().path());
    std::_Exit(allRefused && drawn && asFresh ? 0 : 1);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(refusedThenDrawn(), ::testing::ExitedWithCode(0),
              "refused all, drawn again all, as a fresh page");
}

// Where the system has no thread to spare, the workers' decodes and renders
// run on the main thread as their turn comes: every box is drawn, as the
// workers' threads draw it. In a process of its own, whose workers have not
// started their threads yet.
TEST_F(PageDrawingTest, APageIsDrawnWholeWithoutWorkerThreads)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        KV_installInputHooks();
        const bool opened = gDefaultPictureGW != nullptr ||
                            Kovrelin_opendefaultpicture(
                                FileRef::fromPath(std::string(KV_BINARY_DIR) + "/Resources")) == 0;
        std::vector<FileRef> files = trees("plain", {0, 1, 2});
        const FileRef folder = tmp.folder("movie");
        files.push_back(kvinputtree::writeTreeNaming(&world->doc, folder, "m.kovr", {"m.mov"}));
        kvinputtree::writeMovie(folder.child("m.mov").path(), "testsrc=size=64x48");
        std::vector<Rect> boxes;
        for (int16_t k = 0; k < int16_t(files.size()); ++k)
          boxes.push_back(Rect{10, int16_t(10 + 70 * k), 58, int16_t(74 + 70 * k)});
        kvsys::refuseThreadStartsForTests(std::numeric_limits<int>::max());
        const std::vector<std::vector<uint8_t>> inPlace = drawnAlone(files, boxes);
        kvsys::refuseThreadStartsForTests(0);
        const std::vector<std::vector<uint8_t>> away = drawnAlone(files, boxes);
        const bool whole = std::none_of(inPlace.begin(), inPlace.end(),
                                        [](const auto& box) { return box.empty(); });
        std::fprintf(stderr, "picture %s, boxes %s, %s\n", opened ? "opened" : "missing",
                     whole ? "drawn" : "not drawn", inPlace == away ? "alike" : "unlike");
        // What the fixture made goes, and the process ends without its
        // leak check: the test's world is not ended here.
        std::filesystem::remove_all(tmp.root().path());
        std::filesystem::remove_all(config.root().path());
        std::_Exit(opened && whole && inPlace == away ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "picture opened, boxes drawn, alike");
}

}  // namespace

}  // namespace pagedrawing_test
