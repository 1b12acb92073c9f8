// The write-back happens only when the user asks for it, and only over
// what was read: a folder button clicked with Alt held writes its page's
// trees back; a resize, a redraw, a hand-over or a page drawn while an
// Alt state is left over from a key let go elsewhere writes nothing; the
// focus leaving the window forgets the keys held; a tree the write-back
// cannot keep whole is left and said; a tree another program saves while
// it is written back keeps the other program's bytes and its box shows
// them.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/maindoc.h"
#include "app/pagedrawing.h"
#include "document/inputslots.h"
#include "document/treefile.h"
#include "foundation/modifierkeys.h"
#include "platform/filewatch.h"
#include "platform/replace.h"
#include "tests/app/app_fixture.h"

namespace writeback_asked_test {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string fixtureTree(const char* name)
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool pumpUntil(milliseconds time, const std::function<bool()>& done)
{
  const auto end = std::chrono::steady_clock::now() + time;
  while (!done() && std::chrono::steady_clock::now() < end) {
    kvui::waitForThreadPost(20);
    kvui::pump();
  }
  return done();
}

struct WriteBackAskedTest : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    world = startTestWorld();
    previousSound = SetAlertSoundProc([](bool) {});
  }
  void TearDown() override
  {
    gopt = 0;
    kvfs::setReplaceSeamForTests({});
    AppFixture::TearDown();
    SetAlertSoundProc(previousSound);
    endTestWorld(world.get());
  }
  // Trees t0.kovr... in the folder "s", each a copy of `fixture`.
  std::vector<FileRef> trees(int count, const char* fixture = "one_component.kovr")
  {
    std::vector<FileRef> files;
    for (int k = 0; k < count; ++k)
      files.push_back(tmp.write("s/t" + std::to_string(k) + ".kovr", fixtureTree(fixture)));
    return files;
  }
  static std::vector<kvfs::FileStamp> stampsOf(const std::vector<FileRef>& files)
  {
    std::vector<kvfs::FileStamp> stamps;
    for (const FileRef& file : files)
      stamps.push_back(KV_fileStampNow(file));
    return stamps;
  }
  IB_MainDoc* newBrowser()
  {
    DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
    return static_cast<IB_MainDoc*>(gCurDoc);
  }
  // A click on the first folder button, Alt held or not: the event's own
  // state, stored as every click stores it.
  void clickFolderButton(IB_MainDoc* browser, bool alt)
  {
    gopt = alt ? 1 : 0;
    IB_MainDoc_Command(browser, 95, nullptr);
    gopt = 0;
  }

  TempFolder tmp;
  std::unique_ptr<KovrelinWorld> world;
  AlertSoundProc previousSound = nullptr;
};

TEST_F(WriteBackAskedTest, OnlyAFolderButtonClickedWithAltWritesItsPageBack)
{
  const std::vector<FileRef> files = trees(3);
  IB_MainDoc* browser = newBrowser();
  ASSERT_NE(browser, nullptr);
  browser->ShowFolder(tmp.root());
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  const std::vector<kvfs::FileStamp> before = stampsOf(files);

  // Alt as a key let go in another window leaves it (Alt+Tab): every
  // drawing that follows, whatever asked for it, reads and writes nothing.
  const struct
  {
    const char* name;
    std::function<void()> act;
  } drawings[] = {
      {"a resize", [&] { kvui::script::resize(browser->window, 900, 700); }},
      {"the window's size told again",
       [&] { IB_MainDoc_Command(browser, int32_t(fourcc("wsiz")), nullptr); }},
      {"a hand-over of the folder shown", [&] { browser->ShowFolder(tmp.root()); }},
      {"a click on the folder button without Alt", [&] { clickFolderButton(browser, false); }},
  };
  for (const auto& d : drawings) {
    SCOPED_TRACE(d.name);
    gopt = 1;
    d.act();
    gopt = 1;
    kvui::pump();
    browser->redrawNeeded = 1;
    browser->Draw();
    ASSERT_TRUE(browser->FinishDrawingForTests());
    gopt = 0;
    EXPECT_EQ(stampsOf(files), before);
  }

  // The click with Alt held: each tree written once, a new file in its
  // place that still reads, whatever the keys are by the time it is drawn.
  clickFolderButton(browser, true);
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  const std::vector<kvfs::FileStamp> written = stampsOf(files);
  for (size_t k = 0; k < files.size(); ++k) {
    EXPECT_NE(written[k].inode, before[k].inode) << files[k].name;
    sfuncSystem doc{};
    arb_Init(&doc);
    EXPECT_EQ(arb_READ(&doc, files[k], true, true, nullptr), kTreeReadOK) << files[k].name;
    arb_Clear(&doc, true, true);
  }
  // Asked once: the next drawing writes nothing.
  kvui::script::resize(browser->window, 800, 600);
  kvui::pump();
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  EXPECT_EQ(stampsOf(files), written);
}

TEST_F(WriteBackAskedTest, TheKeysHeldAreForgottenWhenTheWindowLosesTheFocus)
{
  IB_MainDoc* first = newBrowser();
  IB_MainDoc* second = newBrowser();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  kvui::selectWindow(first->window);
  kvui::script::modifiers(kvui::optionKey | kvui::shiftKey);
  kvui::pump();
  ASSERT_EQ(gopt, 1);
  ASSERT_TRUE(kvui::isKeyDown(kvui::kKeyOption));
  // Alt+Tab: the focus goes to another window while Alt is down, and the
  // key is let go there.
  kvui::selectWindow(second->window);
  kvui::pump();
  EXPECT_EQ(gopt, 0);
  EXPECT_EQ(gshift, 0);
  EXPECT_EQ(kvui::currentModifiers(), 0);
  EXPECT_FALSE(kvui::isKeyDown(kvui::kKeyOption));
}

// A tree with other hard links and one of another user's are left as they
// are, and one alert says why; the others are written back.
TEST_F(WriteBackAskedTest, TreesTheWriteBackCannotKeepWholeAreLeftAndSaid)
{
  const std::vector<FileRef> files = trees(3);
  fs::create_hard_link(files[0].path(), tmp.ref("s/t0 again.kovr").path());
  fs::create_hard_link(files[0].path(), tmp.ref("s/t0 more.kovr").path());
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(files[1].path().c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(files[1].path().c_str(), 0666), 0);
  }
  IB_MainDoc* browser = newBrowser();
  ASSERT_NE(browser, nullptr);
  browser->ShowFolder(tmp.root());
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  const std::vector<kvfs::FileStamp> before = stampsOf(files);
  gAlertTexts.clear();
  clickFolderButton(browser, true);
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  kvui::runApplicationLoop();  // the alert waits for the loop's top
  const std::vector<kvfs::FileStamp> after = stampsOf(files);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1] == before[1], root);
  EXPECT_NE(after[2].inode, before[2].inode);
  struct stat linked;
  ASSERT_EQ(::stat(tmp.ref("s/t0 more.kovr").path().c_str(), &linked), 0);
  EXPECT_EQ(linked.st_ino, before[0].inode);
  EXPECT_EQ(linked.st_nlink, 3u);
  const std::string why =
      root ? "4 of the 5 trees were not updated: it has other hard links (3), it belongs to "
             "another user (1)."
           : "3 of the 5 trees were not updated: it has other hard links.";
  EXPECT_EQ(gAlertTexts, std::vector<std::string>{why});
}

// Another program saves a tree between its read and its write-back's
// rename: the tree keeps the other program's bytes, that is said naming
// the tree, and its box shows what the other program saved.
TEST_F(WriteBackAskedTest, ATreeSavedWhileItIsWrittenBackKeepsTheOtherProgramsBytes)
{
  kvwatch::setTimesForTests(milliseconds(200), milliseconds(250));
  const std::vector<FileRef> files = trees(2);
  const std::string theirs = fixtureTree("blend_with_keys.kovr");
  kvfs::setReplaceSeamForTests({.hook = [&](kvfs::ReplaceStep step, const FileRef& file) {
    if (step != kvfs::ReplaceStep::beforeRename || file.name != "t1.kovr")
      return;
    std::ofstream(file.path() + ".saving", std::ios::binary) << theirs;
    fs::rename(file.path() + ".saving", file.path());
  }});
  std::vector<Rect> boxes = {Rect{10, 10, 58, 74}, Rect{10, 80, 58, 144}};
  int written = 0;
  std::vector<std::string> notWritten;
  PageDrawing::Window window;
  window.written = [&] { ++written; };
  window.notWritten = [&](int, const std::string& why) { notWritten.push_back(why); };
  PageDrawing drawing(window);
  drawing.StartPage(files.data(), boxes.data(), 2, true);
  ASSERT_TRUE(drawing.WaitUntilDone(milliseconds(60000)));
  kvfs::setReplaceSeamForTests({});
  EXPECT_EQ(written, 1);
  EXPECT_EQ(notWritten,
            std::vector<std::string>{"\xE2\x80\x9Ct1.kovr\xE2\x80\x9D: another "
                                     "program changed it meanwhile; its change is kept"});
  std::ifstream in(files[1].path(), std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == theirs);

  // The box follows the file: drawn anew as a drawing of the saved tree
  // draws it.
  PageDrawing alone(PageDrawing::Window{});
  alone.StartPage(&files[1], &boxes[1], 1, false);
  ASSERT_TRUE(alone.WaitUntilDone(milliseconds(60000)));
  const AccessPix& expected = alone.Shown(0)->pixels;
  ASSERT_NE(expected.base, nullptr);
  auto same = [&] {
    const AccessPix& shown = drawing.Shown(1)->pixels;
    return shown.base != nullptr && shown.rowBytes == expected.rowBytes &&
           std::equal(shown.base, shown.base + size_t(shown.rowBytes) * size_t(shown.height),
                      expected.base);
  };
  EXPECT_TRUE(pumpUntil(milliseconds(30000), same)) << "the box was not drawn anew";
  EXPECT_EQ(written, 1);
  kvwatch::setTimesForTests(kvwatch::kQuiet, kvwatch::kSlowLook);
}

}  // namespace

}  // namespace writeback_asked_test
