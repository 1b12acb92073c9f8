// The subfolders of a browsed folder looked at when they are used: a click
// on a button, the group of buttons that "More folders…" turns to. An entry
// that changed since the listing is refused with its own reason, and the
// rest of the page stays; a subfolder the user may not read is offered and
// says why when clicked, and so does one its disk answers with an error
// for; names are shown on one line.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "app/browserlisting.h"
#include "app/maindoc.h"
#include "document/startworld.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/dirlist.h"
#include "platform/filewatch.h"
#include "platform/quitwatch.h"
#include "tests/app/app_fixture.h"
#include "tests/support/await.h"
#include "ui/uiset.h"

namespace browser_entries_test {

namespace {

namespace fs = std::filesystem;

const std::string kPermissionDenied = "This folder cannot be read: permission denied.";

std::string quoted(const std::string& name)
{
  return "\xE2\x80\x9C" + name + "\xE2\x80\x9D";
}

// The ways an entry listed as a subfolder may have changed by the time it
// is used; `change` makes the change to the entry at `item`, whose folder
// holds `other`, a folder of its own.
struct Change
{
  const char* what;
  std::function<void(const std::string& item, const std::string& other)> change;
  const char* reason;  // empty: entered
};

void replaceWith(const std::string& item, const std::function<void()>& make)
{
  fs::remove_all(item);
  make();
}

const Change kChanges[] = {
    {"a folder", [](const std::string&, const std::string&) {}, ""},
    {"a link to a folder beside it",
     [](const std::string& item, const std::string& other) {
       replaceWith(item, [&] { fs::create_directory_symlink(other, item); });
     },
     ""},
    {"a pipe",
     [](const std::string& item, const std::string&) {
       replaceWith(item, [&] { ::mkfifo(item.c_str(), 0600); });
     },
     "it is no longer a folder"},
    {"a file",
     [](const std::string& item, const std::string&) {
       replaceWith(item, [&] { std::ofstream(item) << "x"; });
     },
     "it is no longer a folder"},
    {"a link up",
     [](const std::string& item, const std::string&) {
       replaceWith(item, [&] { fs::create_directory_symlink("..", item); });
     },
     "it leads out of this folder"},
    {"a link two folders up",
     [](const std::string& item, const std::string&) {
       replaceWith(item, [&] { fs::create_directory_symlink("../..", item); });
     },
     "it leads out of this folder"},
    {"a link to its own folder",
     [](const std::string& item, const std::string&) {
       replaceWith(item, [&] { fs::create_directory_symlink(".", item); });
     },
     "it leads back into its own folder"},
    {"a link to itself",
     [](const std::string& item, const std::string&) {
       replaceWith(item, [&] { fs::create_symlink(fs::path(item).filename(), item); });
     },
     "it is a link that leads round in a loop"},
    {"a link to nowhere",
     [](const std::string& item, const std::string&) {
       replaceWith(item, [&] { fs::create_symlink("nowhere", item); });
     },
     "it is no longer there"},
    {"removed", [](const std::string& item, const std::string&) { fs::remove_all(item); },
     "it is no longer there"},
};

struct BrowserEntriesTest : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    world = startTestWorld();
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/one_component.kovr",
                     std::ios::binary);
    tree.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(tree.empty());
    DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
    browser = static_cast<IB_MainDoc*>(gCurDoc);
    ASSERT_NE(browser, nullptr);
    // An ordinary user reaches the folders made here.
    ::chmod(tmp.root().path().c_str(), 0755);
  }
  void TearDown() override
  {
    AppFixture::TearDown();
    endTestWorld(world.get());
  }
  FileRef treeIn(const std::string& folder) { return tmp.write(folder + "/t.kovr", tree); }
  int16_t command(int32_t c) { return IB_MainDoc_Command(browser, c, nullptr); }
  std::string button(int16_t k)
  {
    return pascalText(browser->set->Getuitem(int16_t(kItemFirstSubfolder + k))->name);
  }
  std::vector<std::string> buttons()
  {
    std::vector<std::string> names;
    for (int16_t k = 0; k < browser->subfolderCount; ++k)
      names.push_back(button(k));
    return names;
  }
  std::string selectedName() { return button(browser->selectedSubfolder); }

  TempFolder tmp;
  std::unique_ptr<KovrelinWorld> world;
  IB_MainDoc* browser = nullptr;
  std::string tree;
};

// Each change of an entry, looked at when it is used, gives the entry
// itself or the reason; the listing takes the same entries.
TEST_F(BrowserEntriesTest, AnEntryAtUseIsEnteredOrRefusedWithItsReason)
{
  treeIn("other");
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    const FileRef top = tmp.ref(std::string("top ") + c.what);
    treeIn(top.name + "/s");
    tmp.folder(top.name + "/s/inner");
    c.change(top.child("s").path(), tmp.ref("other").path());
    const BrowserSubfolderUse use = Browser_SubfolderUse(top, "s");
    EXPECT_EQ(Browser_SubfolderRefusal(use), c.reason);
    EXPECT_EQ(use == BrowserSubfolderUse::enter, std::string(c.reason).empty());
    EXPECT_EQ(Browser_ListSubfolders(top), std::string(c.reason).empty()
                                               ? std::vector<std::string>{"s"}
                                               : std::vector<std::string>{});
  }
  // One the user may not read is entered, and listed: it may hold trees.
  // As an ordinary user, since root reads folders of mode 000.
  treeIn("closed top/a");
  treeIn("closed top/b");
  treeIn("closed top/c");
  const FileRef top = tmp.ref("closed top");
  ASSERT_EQ(::chmod(top.child("b").path().c_str(), 0), 0);
  EXPECT_TRUE(RunAsOrdinaryUser([&] {
    return kvfs::canListFolder(top.child("b")) != 0 &&
           Browser_SubfolderUse(top, "b") == BrowserSubfolderUse::enter &&
           Browser_ListSubfolders(top) == std::vector<std::string>{"a", "b", "c"};
  }));
  ::chmod(top.child("b").path().c_str(), 0755);
}

// A folder of 100 subfolders with a tree each; "More folders…" pressed
// three times, then the first subfolder of the next (last) group changed,
// then "More folders…" again: the group shows the other subfolders, the
// next one selected with its tree, whatever the change, and never the
// folder above.
TEST_F(BrowserEntriesTest, AChangedSubfolderNeverBlanksTheGroupTheLastButtonTurnsTo)
{
  auto name = [](int k) {
    char text[16];
    std::snprintf(text, sizeof text, "d%05d", k);
    return std::string(text);
  };
  const FileRef first = treeIn("outer/many/" + name(0));
  for (int k = 1; k < 100; ++k) {
    tmp.folder("outer/many/" + name(k));
    fs::create_hard_link(first.path(), tmp.ref("outer/many/" + name(k) + "/t.kovr").path());
  }
  treeIn("outer/grandparent's");
  const FileRef many = tmp.ref("outer/many");
  const std::string changed = many.child(name(84)).path();
  for (const Change& c : kChanges) {
    if (std::string(c.reason).empty())
      continue;
    SCOPED_TRACE(c.what);
    browser->ShowFolder(many);
    for (int press = 0; press < 3; ++press)
      command(116);
    ASSERT_EQ(button(0), name(63));
    c.change(changed, tmp.ref("outer/grandparent's").path());
    gAlertTexts.clear();
    command(116);
    EXPECT_EQ(browser->shownFolder.path(), many.path());
    // The last group: d00085 ... d00099.
    ASSERT_EQ(browser->subfolderCount, 15);
    for (int16_t k = 0; k < 15; ++k)
      EXPECT_EQ(button(k), name(85 + k));
    EXPECT_EQ(button(21), kMoreFoldersName);
    EXPECT_EQ(selectedName(), name(85));
    EXPECT_EQ(browser->filesOnPage, 1);
    EXPECT_EQ(browser->pageFiles[0].path(), many.child(name(85)).child("t.kovr").path());
    EXPECT_EQ(browser->emptyPageText, "");
    EXPECT_TRUE(gAlertTexts.empty());
    fs::remove_all(changed);
    fs::create_directory(changed);
    fs::create_hard_link(first.path(), changed + "/t.kovr");
  }

  // The whole last group gone: "More folders…" turns to the first group,
  // and what was dropped stays dropped (84 left, in four groups).
  browser->ShowFolder(many);
  for (int press = 0; press < 3; ++press)
    command(116);
  for (int k = 84; k < 100; ++k)
    fs::remove_all(many.child(name(k)).path());
  command(116);
  EXPECT_EQ(button(0), name(0));
  EXPECT_EQ(selectedName(), name(0));
  EXPECT_EQ(browser->subfolderCount, 21);
  EXPECT_EQ(browser->filesOnPage, 1);
  for (int press = 0; press < 3; ++press)
    command(116);
  EXPECT_EQ(button(0), name(63));
  EXPECT_EQ(button(20), name(83));
  EXPECT_EQ(button(21), kMoreFoldersName);
  command(116);
  EXPECT_EQ(button(0), name(0));
}

// A click on the button of a subfolder that changed since the listing:
// the alert says why, its button goes, the other buttons and the page
// stay. The selected one refused moves the selection to the next.
TEST_F(BrowserEntriesTest, AClickedSubfolderThatChangedIsRefusedWithItsReason)
{
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    const std::string top = std::string("top ") + c.what;
    for (const char* folder : {"/a", "/b", "/c", "/d"})
      treeIn(top + folder);
    treeIn(top + "/b/inner");
    browser->ShowFolder(tmp.ref(top));
    c.change(tmp.ref(top + "/c").path(), tmp.ref(top + "/b").path());
    gAlertTexts.clear();
    command(95 + 2);
    if (std::string(c.reason).empty()) {
      EXPECT_TRUE(gAlertTexts.empty());
      EXPECT_EQ(selectedName(), "c");
      continue;
    }
    EXPECT_EQ(gAlertTexts,
              std::vector<std::string>{quoted("c") + " cannot be opened: " + c.reason + "."});
    EXPECT_EQ(browser->shownFolder.path(), tmp.ref(top).path());
    EXPECT_EQ(buttons(), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(selectedName(), "a");
    EXPECT_EQ(browser->filesOnPage, 1);
    EXPECT_EQ(browser->pageFiles[0].path(), tmp.ref(top + "/a/t.kovr").path());

    // The selected one changed and clicked again: the next one selected.
    c.change(tmp.ref(top + "/a").path(), tmp.ref(top + "/b").path());
    gAlertTexts.clear();
    command(95);
    EXPECT_EQ(gAlertTexts,
              std::vector<std::string>{quoted("a") + " cannot be opened: " + c.reason + "."});
    EXPECT_EQ(buttons(), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(selectedName(), "b");
    EXPECT_EQ(browser->pageFiles[0].path(), tmp.ref(top + "/b/t.kovr").path());
    EXPECT_EQ(browser->emptyPageText, "");
  }
}

// As a user who cannot read one of three subfolders: three buttons; the
// page of the unreadable one, selected, says so, and clicked it is entered
// and says why; the parent folder then shows the three again.
TEST_F(BrowserEntriesTest, AnUnreadableSubfolderHasItsButtonAndSaysWhyWhenClicked)
{
  for (const char* folder : {"top/a", "top/b", "top/c"})
    treeIn(folder);
  const FileRef top = tmp.ref("top");
  ASSERT_EQ(::chmod(top.child("a").path().c_str(), 0), 0);
  const bool held = RunAsOrdinaryUser([&] {
    browser->ShowFolder(top);
    const bool offered =
        buttons() == std::vector<std::string>{"a", "b", "c"} && selectedName() == "a" &&
        browser->filesOnPage == 0 &&
        browser->emptyPageText == quoted("a") + " cannot be read: permission denied.";
    command(95);
    const bool said = browser->shownFolder == top.child("a") && browser->subfolderCount == 0 &&
                      browser->emptyPageText == kPermissionDenied && gAlertTexts.empty();
    command(92);
    command(96);
    const bool back = browser->shownFolder == top && browser->subfolderCount == 3 &&
                      browser->filesOnPage == 1 &&
                      browser->pageFiles[0] == top.child("b").child("t.kovr");
    return offered && said && back;
  });
  ::chmod(top.child("a").path().c_str(), 0755);
  EXPECT_TRUE(held);
}

// A link to a folder that its disk refuses to show with an error (here a
// folder on the way the user may not search; a far disk answering EIO is
// checked in browser_far_error_check) is there: clicked, the alert says
// the error, never that it is gone, and its button stays with the page.
// As an ordinary user, since root searches folders of mode 000.
TEST_F(BrowserEntriesTest, ALinkItsDiskAnswersWithAnErrorForIsSaidAndKept)
{
  for (const char* folder : {"top/a", "top/b", "locked/inside"})
    treeIn(folder);
  const FileRef top = tmp.ref("top");
  fs::create_directory_symlink(tmp.ref("locked/inside").path(), top.child("c").path());
  browser->ShowFolder(top);
  ASSERT_EQ(buttons(), (std::vector<std::string>{"a", "b", "c"}));
  const FileRef locked = tmp.ref("locked");
  ASSERT_EQ(::chmod(locked.path().c_str(), 0700), 0);
  const bool held = RunAsOrdinaryUser([&] {
    gAlertTexts.clear();
    command(95 + 2);
    const bool said = gAlertTexts == std::vector<std::string>{
                                         quoted("c") + " cannot be opened: permission denied."};
    const bool kept = buttons() == std::vector<std::string>{"a", "b", "c"} &&
                      selectedName() == "a" && browser->shownFolder == top &&
                      browser->filesOnPage == 1;
    std::fprintf(stderr, "alert: %s\n", gAlertTexts.empty() ? "none" : gAlertTexts[0].c_str());
    return said && kept;
  });
  ::chmod(locked.path().c_str(), 0755);
  EXPECT_TRUE(held);
  EXPECT_EQ(Browser_SubfolderRefusal(BrowserSubfolderUse::unreadable, EIO),
            "the system reported an input/output error");
  EXPECT_EQ(Browser_SubfolderRefusal(BrowserSubfolderUse::unreadable, ETIMEDOUT),
            "it does not answer");
  EXPECT_EQ(Browser_SubfolderRefusal(BrowserSubfolderUse::unreadable, ENOTCONN),
            "its disk is no longer connected");
}

// Names with line ends, control characters and bytes that are not UTF-8
// are shown on one line, alike in the buttons, the name line and the
// texts that quote them.
// A quit that comes while a folder is listed ends every listing at once:
// the folder asked for is the one shown (and so the one the preferences
// keep), with no buttons and no trees; without the quit the same folder,
// which holds trees itself, is shown from the folder above, selected.
TEST_F(BrowserEntriesTest, AQuitEndsTheListingsWithTheFolderAskedForShown)
{
  const FileRef top = tmp.ref("top");
  treeIn("top");
  treeIn("top/a");
  treeIn("top/b/inner");
  kvquit::noteDisplayLost();
  browser->ShowTreeFolder(top);
  EXPECT_EQ(browser->shownFolder, top);
  EXPECT_EQ(browser->subfolderCount, 0);
  EXPECT_EQ(browser->filesOnPage, 0);
  BrowserListing listing;
  listing.List(top);
  EXPECT_EQ(listing.Count(), 0);
  EXPECT_FALSE(Browser_HoldsOwnTrees(top) || Browser_HoldsTreesBelow(top));
  kvquit::resetForTesting();

  EXPECT_EQ(Browser_ListSubfolders(top), (std::vector<std::string>{"a", "b"}));
  browser->ShowTreeFolder(top);
  EXPECT_EQ(browser->shownFolder, tmp.root());
  EXPECT_EQ(selectedName(), "top");
}

TEST_F(BrowserEntriesTest, NamesAreShownOnOneLine)
{
  const std::string lineEnd = "\xE2\x86\xB5";
  const std::string mark = "\xEF\xBF\xBD";
  tmp.write(
      "top/two\nlines/t\x1B"
      "a\nb.kovr",
      tree);
  tmp.write("top/two\nlines/u.kovr", tree);
  treeIn("top/caf\xE9");
  treeIn("top/a\rdeep/inner");
  browser->ShowFolder(tmp.ref("top"));
  EXPECT_EQ(buttons(), (std::vector<std::string>{"a" + lineEnd + "deep", "caf" + mark,
                                                 "two" + lineEnd + "lines"}));
  EXPECT_EQ(browser->emptyPageText, "The trees of " + quoted("a" + lineEnd + "deep") +
                                        " are in its subfolders: click " +
                                        quoted("a" + lineEnd + "deep") + " to see them.");
  command(97);
  const std::string fileName = "t" + mark + "a" + lineEnd + "b.kovr";
  EXPECT_EQ(pascalText(browser->set->Getuitem(kItemFileName)->name), fileName);
  // The thumbnail selected again, after the tree beside it: the name line
  // and the message string.
  command(52);
  command(51);
  EXPECT_EQ(pascalText(browser->set->Getuitem(kItemFileName)->name), fileName);
  EXPECT_EQ(pascalText(gAppInfos.paramString), fileName);
  // The recent files' pop-up alike.
  gAppInfos.fileRecordCount = 1;
  SetPString(gAppInfos.fileRecords[0].name,
             "t\x1B"
             "a\nb.kovr");
  App_frefinfosPopUp(Point{10, 10});
  gAppInfos.fileRecordCount = 0;
  ASSERT_EQ(kvui::script::lastMenu().size(), 1u);
  EXPECT_EQ(kvui::script::lastMenu()[0].text, fileName);
  fs::remove_all(tmp.ref("top/caf\xE9").path());
  gAlertTexts.clear();
  command(96);
  EXPECT_EQ(gAlertTexts, std::vector<std::string>{quoted("caf" + mark) +
                                                  " cannot be opened: it is no longer there."});
}

// The folder and all it holds given to the user `owner`.
void giveTo(const FileRef& folder, uid_t owner)
{
  ::lchown(folder.path().c_str(), owner, owner);
  for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
    ::lchown(entry.path().c_str(), owner, owner);
}

// A page that says a folder cannot be read, for its mode, is read again by
// itself once a chmod lets the folder be read (its mode alone changed,
// nothing written into it): the selected subfolder's page, and the page
// of the folder entered. In a process of its own that runs, every thread
// of it, as an ordinary user (nobody, who then owns the test's folders)
// when the test runs as root, who reads every folder.
TEST_F(BrowserEntriesTest, APageRefusedForAFoldersModeIsReadAgainOnceItLetsItselfBeRead)
{
  const auto refusedThenRead = [this] {
    for (const char* folder : {"top/a/sub", "top/b"})
      treeIn(folder);
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      giveTo(tmp.root(), kNobody);
      giveTo(config.root(), kNobody);
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        std::_Exit(2);
    }
    kvwatch::setTimesForTests(std::chrono::milliseconds(200), std::chrono::milliseconds(250));
    const FileRef top = tmp.ref("top");
    const std::string a = top.child("a").path();
    const auto readAgain = [&](const std::function<bool()>& shown) {
      ::chmod(a.c_str(), 0755);
      return awaitTrue([&] {
        kvui::pump();
        return shown();
      });
    };
    ::chmod(a.c_str(), 0);
    browser->ShowFolder(top);
    const bool subfolderRefused =
        selectedName() == "a" &&
        browser->emptyPageText == quoted("a") + " cannot be read: permission denied.";
    const bool subfolderRead = readAgain([&] {
      return browser->emptyPageText == "The trees of " + quoted("a") +
                                           " are in its subfolders: click " + quoted("a") +
                                           " to see them.";
    });
    ::chmod(a.c_str(), 0);
    browser->ShowFolder(top.child("a"));
    const bool folderRefused = browser->emptyPageText == kPermissionDenied;
    const bool folderRead = readAgain(
        [&] { return buttons() == std::vector<std::string>{"sub"} && browser->filesOnPage == 1; });
    std::fprintf(stderr, "subfolder %s then %s; folder %s then %s\n",
                 subfolderRefused ? "refused" : "not refused", subfolderRead ? "read" : "not read",
                 folderRefused ? "refused" : "not refused", folderRead ? "read" : "not read");
    // What the fixture made goes, and the process ends without its leak
    // check: the test's world is not ended here.
    fs::remove_all(tmp.root().path());
    fs::remove_all(config.root().path());
    std::_Exit(subfolderRefused && subfolderRead && folderRefused && folderRead ? 0 : 1);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(refusedThenRead(), ::testing::ExitedWithCode(0),
              "subfolder refused then read; folder refused then read");
}

}  // namespace

}  // namespace browser_entries_test
