/*
 * Drives the file dialogs from script: a test queues a chooser answer, calls the dialog function,
 * which takes that answer and returns, then inspects what was asked and what was stored. Requests
 * are read back through lastChooser(), results mostly through the globals gIOdata and gAppInfos.
 * Since the dialog call runs to its end at once, its answer must be queued before it. The globals
 * outlive a test, so the fixture resets some of them and a test that changes others puts them back
 * itself. Files live in a temporary folder owned by the fixture.
 */
#include <gtest/gtest.h>
#include <string>

#include "../platform/tempfolder.h"
#include "foundation/appshell.h"
#include "foundation/dirlist.h"
#include "imaging/cursorkeys.h"
#include "platform/ui.h"
#include "ui/filedialogs.h"

namespace dialog_files_test {

namespace {

// Byte 0 of a Pascal string is its length and the characters start at byte 1, so "\3pic" gives
// "pic" and no terminator is looked for.
std::string text(ConstStringPtr p)
{
  return std::string(p + 1, p + 1 + p[0]);
}

// The length has to fit the single byte in front, so s may hold at most 255 characters, and out
// must have room for one byte more than s. No terminator is written.
void setPascal(StringPtr out, const std::string& s)
{
  out[0] = uint8_t(s.size());
  memcpy(out + 1, s.data(), s.size());
}

kvui::script::ChooserAnswer choose(std::vector<std::string> paths)
{
  kvui::script::ChooserAnswer a;
  a.paths = std::move(paths);
  return a;
}

kvui::script::ChooserAnswer cancel()
{
  kvui::script::ChooserAnswer a;
  a.cancel = true;
  return a;
}

// Folder and name stay separate in the answer, so the code under test has to join them into the
// saved file's reference.
kvui::script::ChooserAnswer saveAs(const FileRef& folder, const std::string& name)
{
  kvui::script::ChooserAnswer a;
  a.folder = folder.path();
  a.name = name;
  return a;
}

// Gives each test a running scripted backend, a fresh temporary folder and known starting values
// in the globals that the tests count or compare.
class DialogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    kvui::startScripted();
    // A test that needs other file types overwrites typeList after this call, as the setup passes
    // TEXT.
    SetUpNavUserDatas(&gIOdata, 0, fourcc("KOVR"), fourcc("TEXT"));
    // The history tests expect exact counts and slots, which hold only when the list starts out
    // with no entries.
    gAppInfos.directoryHistoryCount = 0;
    gCursorID = 0;
  }
  void TearDown() override { kvui::stop(); }
  TempFolder tmp;
};

// The agreed area keeps the proposal's top left corner and grows only where it is too small. A
// proposal from (10, 20) to (30, 40) is 20 by 20, so bottom becomes 10 + 64 = 74 and right 20 +
// 256 = 276.
TEST_F(DialogTest, CustomAreaIsNegotiatedToAtLeast256By64)
{
  gIOdata.previewHook = GenericPreviewHookProc;
  struct Case
  {
    // Coordinates run top, left, bottom, right, so {0, 0, 64, 256} is 64 high and 256 wide.
    kvui::Rect proposal, agreed;
  } cases[] = {
      {{}, {0, 0, 64, 256}},                     // first call only
      {{10, 20, 30, 40}, {10, 20, 74, 276}},     // narrower and lower: raised
      {{10, 20, 200, 500}, {10, 20, 200, 500}},  // larger: kept
  };
  for (const Case& c : cases) {
    kvui::script::ChooserAnswer a;
    // Cancelling is enough here, because the area is settled while the dialog is up, before the
    // answer ends it.
    a.cancel = true;
    a.proposal = c.proposal;
    kvui::script::chooserAnswer(a);
    EXPECT_EQ(NOpenFile(0), 0);
    EXPECT_TRUE(kvui::script::lastChooser().customRect == c.agreed);
    EXPECT_EQ(gIOdata.customRight, c.agreed.right);
  }
  Rect area{10, 20, 74, 276};
  // Both buttons are 32 wide and 24 high, starting 12 below the area's top. With the right edge at
  // 276 this one spans 240 to 272, leaving 4 at the edge, and the favourites button ends at 236,
  // another 4 to its left.
  EXPECT_EQ(xnav_RecentButton(area), (Rect{22, 240, 46, 272}));
  EXPECT_EQ(xnav_FavouritesButton(area), (Rect{22, 204, 46, 236}));
}

// The same limit is checked twice: by calling xnav_BuildSpecList directly and by letting the
// chooser's selection reach it during NOpenFile.
TEST_F(DialogTest, SelectionKeepsAtMost24AndSkipsFoldersWhenBrowsing)
{
  std::vector<std::string> paths;
  for (int i = 0; i < 30; ++i)
    paths.push_back(tmp.write('f' + std::to_string(100 + i)).path());
  xnav_BuildSpecList(paths, &gIOdata);
  // Of the 30 paths, indices 0 to 23 are kept, and resultRef is left on the last one kept,
  // paths[23].
  EXPECT_EQ(gIOdata.selectionCount, 24);
  EXPECT_EQ(gIOdata.resultRef.path(), paths[23]);

  std::string folder = tmp.folder("sub").path();
  gIOdata.browseFolders = 1;
  // While folders are being browsed, a folder in the selection is not counted, so one file plus
  // one folder gives 1. The same pair gives 2 once browseFolders is off.
  xnav_BuildSpecList({paths[0], folder}, &gIOdata);
  EXPECT_EQ(gIOdata.selectionCount, 1);
  EXPECT_EQ(gIOdata.resultRef.path(), paths[0]);
  gIOdata.browseFolders = 0;
  xnav_BuildSpecList({paths[0], folder}, &gIOdata);
  EXPECT_EQ(gIOdata.selectionCount, 2);

  // Fed by the chooser's selection message; the open result is the first.
  kvui::script::chooserAnswer(choose(paths));
  EXPECT_EQ(NOpenFile(0), 1);
  EXPECT_EQ(gIOdata.selectionCount, 24);
  // After a completed open resultRef is the first path, unlike the direct call above, which leaves
  // it on the last.
  EXPECT_EQ(gIOdata.resultRef.path(), paths[0]);
}

TEST_F(DialogTest, OpenDialogAsksWithPromptAndStartsAtTheDefault)
{
  FileRef file = tmp.write("pic.tif", "x");
  setPascal(gIOdata.prompt, "Open Image ");
  setPascal(gAppInfos.applicationName, "Kovrelin");
  // Without an item name only the starting folder is set; the later call passes a name as well, so
  // that there is something to select.
  xSetDefaultLoc(tmp.root(), nullptr, 0);
  kvui::script::chooserAnswer(choose({file.path()}));
  FileRef chosen;
  // The result goes both to the caller's reference and to gIOdata, which is why null can be passed
  // further down.
  ASSERT_EQ(xMASTER_FILE_GET(&chosen), 1);
  const auto& asked = kvui::script::lastChooser();
  EXPECT_EQ(asked.request.kind, kvui::ChooserKind::open);
  EXPECT_EQ(asked.request.title, "Open Image ");
  EXPECT_EQ(asked.request.clientName, "Kovrelin");
  EXPECT_EQ(asked.shownFolder, tmp.root().path());
  EXPECT_EQ(chosen, file);
  EXPECT_EQ(HFS_2_UTF8(gIOdata.resultName), "pic.tif");
  // The first entry of the type list ends up as the type of the file that was opened.
  EXPECT_EQ(gIOdata.typeList[0], xFile_getType(file));

  // Select-default: the item's folder shown, the item selected.
  xSetDefaultLoc(tmp.root(), reinterpret_cast<const unsigned char*>("\7pic.tif"), 0);
  gIOdata.selectDefault = 1;
  kvui::script::chooserAnswer(choose({file.path()}));
  xMASTER_FILE_GET(nullptr);
  EXPECT_EQ(kvui::script::lastChooser().selectedItem, file.path());
}

// Each dialog leaves kCursorAfterDialog in gCursorID, even when cancelled, and gLastCursorID holds
// the cursor that was set just before the present one.
TEST_F(DialogTest, CursorChangesAfterEveryFileDialog)
{
  DChangeCursor(kvui::kCursorBusy);
  kvui::script::chooserAnswer(cancel());
  EXPECT_EQ(xMASTER_FILE_GET(nullptr), 0);
  // The cast compares the low 16 bits as unsigned: 57759 and -7777 share the same pattern, since
  // 57759 - 65536 = -7777.
  EXPECT_EQ(uint16_t(gCursorID), 57759);
  EXPECT_EQ(gLastCursorID, 0);  // the open dialog set the arrow first
  DChangeCursor(0);
  EXPECT_EQ(gCursorID, 0);
  EXPECT_EQ(gLastCursorID, kCursorAfterDialog);
  kvui::script::chooserAnswer(cancel());
  // The octal escape ends before the letter, so the bytes are a length of 1 followed by 'a'.
  xMASTER_FILE_PUT(reinterpret_cast<const unsigned char*>("\1a"));
  EXPECT_EQ(gCursorID, kCursorAfterDialog);
}

// Choosing a folder that holds an E4MP document opens that document, which takes the folder's
// name: Map/data becomes Map/Map.
TEST_F(DialogTest, FolderStandsForItsE4MPDocument)
{
  // The test has to give its files a type, which needs extended attributes on the temporary
  // folder's volume.
  if (!tmp.xattrSupported())
    GTEST_SKIP() << "no extended attributes here";
  FileRef folder = tmp.folder("Map");
  FileRef inside = tmp.write("Map/data", "m");
  ASSERT_EQ(kvfs::setTypeAndCreator(inside, fourcc("E4MP"), 0), 0);
  gIOdata.typeList[0] = fourcc("E4MP");
  kvui::script::chooserAnswer(choose({folder.path()}));
  ASSERT_EQ(xMASTER_FILE_GET(nullptr), 1);
  EXPECT_EQ(gIOdata.resultRef, folder.child("Map"));
  EXPECT_TRUE(kvfs::exists(folder.child("Map")));
  // The open also changes gIOdata so that the next dialog browses folders with this one selected.
  EXPECT_EQ(gIOdata.selectDefault, 1);
  EXPECT_EQ(gIOdata.browseFolders, 1);
  EXPECT_EQ(gIOdata.typeList[0], fourcc("fold"));

  // An item already named like the folder is never replaced.
  FileRef other = tmp.folder("Other");
  FileRef second = tmp.write("Other/a", "1");
  FileRef existing = tmp.write("Other/Other", "keep");
  ASSERT_EQ(kvfs::setTypeAndCreator(second, fourcc("E4MP"), 0), 0);
  // The first open left the type list on "fold" and folder browsing on, so the data must be set up
  // again before the second case.
  SetUpNavUserDatas(&gIOdata, 0, 0, fourcc("E4MP"));
  kvui::script::chooserAnswer(choose({other.path()}));
  ASSERT_EQ(xMASTER_FILE_GET(nullptr), 1);
  // Other/Other is taken, so the document keeps its own name and is returned as Other/a.
  EXPECT_EQ(gIOdata.resultRef, second);
  EXPECT_EQ(TempFolder::read(existing), "keep");
}

// NChooseFolder returns an error code, so 0 means a folder was chosen, whereas 0 from NOpenFile
// means that nothing was.
TEST_F(DialogTest, ChooseFolderCancelIsReportedAndLeavesTheResult)
{
  // Starting from a known folder makes it visible that a cancel does not overwrite the result.
  gIOdata.resultRef = tmp.root();
  kvui::script::chooserAnswer(cancel());
  EXPECT_EQ(NChooseFolder(), userCanceledErr);
  EXPECT_EQ(gIOdata.resultRef, tmp.root());
  FileRef sub = tmp.folder("sub");
  kvui::script::chooserAnswer(choose({sub.path()}));
  EXPECT_EQ(NChooseFolder(), 0);
  EXPECT_EQ(gIOdata.resultRef, sub);
  // A cancelled folder search finds nothing.
  HFSUniStr255 name;
  UTF8_2_HFS("missing", name);
  FileRef out;
  kvui::script::chooserAnswer(cancel());
  // The search reports 0 for nothing found, while xFolder_Locate below passes the cancel on as an
  // error code.
  EXPECT_EQ(xFolder_SearchByName(tmp.root(), &out, &name, 3, true), 0);
  kvui::script::chooserAnswer(cancel());
  EXPECT_EQ(xFolder_Locate(tmp.root(), &out, name, true), userCanceledErr);
}

// The target lies four folders below the start, so modes 1 to 3 stop short of it and modes 4 and 5
// reach it; mode 7 does not find it.
TEST_F(DialogTest, LocateSearchesToTheModesDepth)
{
  FileRef target = tmp.write("a/b/c/d/target.tif", "x");
  FileRef start = tmp.root();
  // The name and types to look for are passed through gIOdata, not as arguments.
  UTF8_2_HFS("target.tif", gIOdata.searchName);
  gIOdata.typeList[0] = xFile_getType(target);
  gIOdata.typeCount = 1;
  // The run count is taken before the searches, so an unchanged count afterwards proves that none
  // of them opened a dialog.
  int runs = kvui::script::lastChooser().runs;
  struct Case
  {
    int16_t mode;
    bool found;
  } cases[] = {{1, false}, {2, false}, {3, false}, {4, true}, {5, true}, {7, false}};
  for (const Case& c : cases) {
    // A fresh reference for each case keeps an earlier hit from passing as a new one.
    FileRef ref;
    EXPECT_EQ(xFile_Locate(&ref, start, c.mode, 2), c.found ? 1 : 0) << c.mode;
    if (c.found) {
      EXPECT_EQ(ref, target);
    }
  }
  EXPECT_EQ(kvui::script::lastChooser().runs, runs);  // ask 2: no dialog

  FileRef ref;
  // Answers queue up and each dialog takes one, so two cancels serve the two calls that follow.
  kvui::script::chooserAnswer(cancel());
  kvui::script::chooserAnswer(cancel());
  EXPECT_EQ(xFile_Locate(&ref, start, 1, 1), 0);
  EXPECT_EQ(xFile_Locate(&ref, start, 1, 1), 0);
  // The two cancelled dialogs account for the whole count; the searches above that failed without
  // asking leave no trace in it. A successful locate sets it back to 0.
  EXPECT_EQ(gIOdata.locateFailures, 2);
  EXPECT_EQ(kvui::script::lastChooser().request.title, "Where is target.tif?");
  kvui::script::chooserAnswer(choose({target.path()}));
  EXPECT_EQ(xFile_Locate(&ref, start, 1, 1), 1);
  EXPECT_EQ(ref, target);
  EXPECT_EQ(gIOdata.locateFailures, 0);
}

// The file is two folders down and mode 2 reaches it without a dialog. The record's parent then
// moves from the starting folder to x/y, and that folder enters the history.
TEST_F(DialogTest, EFileLocateRemembersTheFolderItFoundTheFileIn)
{
  FileRef target = tmp.write("x/y/doc.tif", "x");
  gIOdata.typeList[0] = xFile_getType(target);
  frefinfos record;
  setPascal(record.name, "doc.tif");
  record.parent = tmp.root();
  EXPECT_EQ(EFile_Locate(record, 2, 2), 1);
  EXPECT_EQ(record.parent, target.parentRef());
  EXPECT_EQ(gAppInfos.directoryHistoryCount, 1u);
  EXPECT_EQ(gAppInfos.directoryHistory[0], target.parentRef());
}

// Name, prompt and type are worked out before the chooser answers, so a cancelled save is enough
// to check them for each kind.
TEST_F(DialogTest, GraphicSaveNamesAndPrompts)
{
  struct Case
  {
    // Four characters and the terminator; "PDF " needs its trailing space to make a full code.
    const char kind[5];
    const char* name;
    const char* prompt;
  } cases[] = {
      {"PICT", "pic.pct", "Save Picture as..."},     {"MooV", "pic.mov", "Save Movie as..."},
      {"PDF ", "pic.pdf", "Save PDF as..."},         {"TIFF", "pic.tif", "Save Tiff Picture as..."},
      {"PNGf", "pic.png", "Save PNG Picture as..."}, {"qjKv", "pic", "Save Kovrelin system as..."},
  };
  for (const Case& c : cases) {
    frefinfos record;
    record.parent = tmp.root();
    setPascal(record.name, "pic");
    kvui::script::chooserAnswer(cancel());
    EXPECT_EQ(xGRAPHIC_FILE_PUT(record, fourcc(c.kind), nullptr), 0);
    EXPECT_EQ(kvui::script::lastChooser().request.saveName, c.name) << c.kind;
    EXPECT_EQ(kvui::script::lastChooser().request.title, c.prompt);
    EXPECT_EQ(record.type, fourcc(c.kind));
  }
  frefinfos record;
  record.parent = tmp.root();
  setPascal(record.name, "old");
  kvui::script::chooserAnswer(saveAs(tmp.root(), "set"));
  // A list is saved into a folder of its own: the answer "set" creates the folder "set#", and the
  // record then points inside it with the name "set". The old name is dropped.
  ASSERT_EQ(xGRAPHIC_FILE_PUT(record, fourcc("list"), nullptr), 1);
  EXPECT_EQ(kvui::script::lastChooser().request.title, "Save list into...");
  EXPECT_TRUE(kvfs::isFolder(tmp.ref("set#")));
  EXPECT_EQ(record.parent, tmp.ref("set#"));
  EXPECT_EQ(text(record.name), "set");
}

// The reference works in both directions: its name is proposed in the dialog, and on success it
// becomes the file that was created.
TEST_F(DialogTest, MasterFilePutCreatesAnEmptyTypedFile)
{
  gIOdata.typeList[0] = fourcc("TEXT");
  gAppInfos.creator = fourcc("KOVR");
  FileRef chosen = tmp.ref("proposed");
  kvui::script::chooserAnswer(saveAs(tmp.root(), "made"));
  ASSERT_EQ(MASTER_FILE_PUT(&chosen, false), 1);
  EXPECT_EQ(chosen, tmp.ref("made"));
  EXPECT_EQ(kvui::script::lastChooser().request.saveName, "proposed");
  EXPECT_EQ(TempFolder::read(chosen), "");
  if (tmp.xattrSupported()) {
    // Starting from 0 means a read that fills in nothing fails the comparisons below.
    uint32_t type = 0, creator = 0;
    kvfs::readTypeAndCreator(chosen.path(), type, creator);
    EXPECT_EQ(type, fourcc("TEXT"));
    EXPECT_EQ(creator, fourcc("KOVR"));
  }
  kvui::script::chooserAnswer(cancel());
  EXPECT_EQ(MASTER_FILE_PUT(&chosen, true), 0);
}

// The name passes through three stages: "proposed" goes in, the user types "typed", and the hook
// changes it to "edited", which is what the record receives.
TEST_F(DialogTest, SaveClickLetsTheHookEditTheName)
{
  // Static, so that the lambda can reach it without a capture.
  static std::string seen;
  gIOdata.previewHook = [](OSType, FileRef* file, Point, Point, bool click) -> int32_t {
    // Calls without a click or without a file are ignored, so only the click scripted below
    // changes the name.
    if (click && file) {
      seen = file->name;
      file->name = "edited";
    }
    return 0;
  };
  kvui::script::ChooserAnswer a = saveAs(tmp.root(), "typed");
  a.click = {30, 10};
  kvui::script::chooserAnswer(a);
  frefinfos record;
  setPascal(record.name, "proposed");
  ASSERT_EQ(xEFILE_PUT(record), 1);
  EXPECT_EQ(seen, "typed");
  EXPECT_EQ(text(record.name), "edited");
  EXPECT_EQ(record.parent, tmp.root());
}

// Folders are compared by identity, not name: p/same and q/same are two entries, and adding the
// first again adds none.
TEST_F(DialogTest, DirectoryHistoryByIdentity)
{
  FileRef one = tmp.folder("p/same"), two = tmp.folder("q/same");
  App_AddtoDirlist(one);
  App_AddtoDirlist(two);
  App_AddtoDirlist(one);
  EXPECT_EQ(gAppInfos.directoryHistoryCount, 2u);
  // Thirty more folders bring the count from 2 to 32, where it stops.
  for (int i = 2; i < 32; ++i)
    App_AddtoDirlist(tmp.folder('h' + std::to_string(i)));
  FileRef last = tmp.folder("h33");
  App_AddtoDirlist(last);
  EXPECT_EQ(gAppInfos.directoryHistoryCount, 32u);
  EXPECT_EQ(gAppInfos.directoryHistory[0], last);
  // Entries do not shift when the list is full: the newest folder takes slot 0 and the second
  // folder is still in slot 1.
  EXPECT_EQ(gAppInfos.directoryHistory[1], two);
}

// The result is the chosen row counted from 1, so scripting choice 2 returns 2 for the record at
// index 1.
TEST_F(DialogTest, RecentFilesPopUpListsTheRecords)
{
  gAppInfos.fileRecordCount = 2;
  setPascal(gAppInfos.fileRecords[0].name, "first");
  setPascal(gAppInfos.fileRecords[1].name, "");
  kvui::script::menuChoice(2);
  EXPECT_EQ(App_frefinfosPopUp(Point{10, 10}), 2);
  const auto& menu = kvui::script::lastMenu();
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].text, "first");
  EXPECT_EQ(menu[1].text, " ");
  // The fixture does not reset this count, so the test must do so itself.
  gAppInfos.fileRecordCount = 0;
}

}  // namespace

namespace {

TEST_F(DialogTest, CustomAreaShowsTheFavouritesAndRecentButtons)
{
  FileRef resources = FileRef::fromPath(std::string(KV_BINARY_DIR) + "/Resources");
  if (!kvfs::exists(resources.child("rim12302.png")))
    GTEST_SKIP() << "the UI images are not built";
  // The resources folder is global and not restored by the fixture, so it is put back once the
  // dialog has drawn.
  FileRef saved = gAppInfos.resourcesFolder;
  gAppInfos.resourcesFolder = resources;
  gIOdata.previewHook = GenericPreviewHookProc;
  kvui::script::ChooserAnswer a;
  a.cancel = true;
  kvui::script::chooserAnswer(a);
  EXPECT_EQ(NOpenFile(0), 0);
  gAppInfos.resourcesFolder = saved;

  const kvui::script::ChooserRecord& record = kvui::script::lastChooser();
  const kvui::Rect c = record.customRect;
  Rect area{int16_t(c.top), int16_t(c.left), int16_t(c.bottom), int16_t(c.right)};
  const int32_t width = c.right - c.left;
  // The lambda below indexes the pixels without a bounds check, so a wrong size has to end the
  // test here.
  ASSERT_EQ(record.customPixels.size(), size_t(width) * size_t(c.bottom - c.top) * 4);
  // Returns the four bytes, blue first and alpha last, of the pixel dx, dy inside r. Rows are
  // packed without padding: in an area 256 wide, row 26 and column 200 start at (26 * 256 + 200) *
  // 4 = 27424.
  auto pixel = [&](const Rect& r, int dx, int dy) {
    size_t at =
        (size_t(r.top - area.top + dy) * size_t(width) + size_t(r.left - area.left + dx)) * 4;
    return std::vector<uint8_t>(record.customPixels.begin() + long(at),
                                record.customPixels.begin() + long(at) + 4);
  };
  // Opaque faces; the folder blue (B > R) in the favourites button, white
  // inside the recent button's clock; nothing drawn left of the buttons.
  std::vector<uint8_t> folder = pixel(xnav_FavouritesButton(area), 16, 14);
  EXPECT_EQ(folder[3], 255);
  EXPECT_GT(folder[0], folder[2] + 60);
  std::vector<uint8_t> clock = pixel(xnav_RecentButton(area), 13, 14);
  EXPECT_EQ(clock, (std::vector<uint8_t>{255, 255, 255, 255}));
  // An alpha of 0 shows that this corner of the area was left undrawn.
  EXPECT_EQ(pixel(area, 4, 4)[3], 0);
}

}  // namespace

}  // namespace dialog_files_test
