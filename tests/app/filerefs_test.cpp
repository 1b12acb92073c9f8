/*
 * Checks the shell's table of file records in gAppInfos: writing it to an open file and reading it
 * back, its limit, its order as a recent-files list, opening from it, and the search for a moved
 * file. Each test makes real files in a temporary folder, turns them into records with recordOf
 * and compares the table through tableNames or the records themselves. The table, the modifier
 * keys and gIOdata are globals, so the fixture resets the first two around each test, and a test
 * that fills the folder history empties it again.
 */
#include "app/filerefs.h"

#include "foundation/dirlist.h"
#include "foundation/filenames.h"
#include "foundation/iodata.h"
#include "foundation/modifierkeys.h"
#include "tests/app/app_fixture.h"

namespace filerefs_test {

namespace {

// Filled by recordOpen; a test that reads it clears it first, since it outlives the test.
std::vector<std::pair<int32_t, std::string>> gOpened;  // command, record name

// Stands in as gAppInfos.commandHandler, so that a test sees which command an opening sends and
// with which record. A null record is noted as an empty name.
int16_t recordOpen(int32_t command, void* data)
{
  auto* r = static_cast<frefinfos*>(data);
  gOpened.emplace_back(command, r ? pascalText(r->name) : std::string());
  return 0;
}

// The state is set after the conversion, so the caller's value holds whatever the conversion left
// there. State 1 marks a placeholder, 3 a record that can be opened.
frefinfos recordOf(const FileRef& file, uint8_t state = 3)
{
  frefinfos r;
  EXPECT_TRUE(App_FSSpec2frefinfos(file, &r));
  r.state = state;
  return r;
}

// Stops at fileRecordCount, so anything left in later slots does not enter a comparison.
std::vector<std::string> tableNames()
{
  std::vector<std::string> names;
  for (int16_t i = 0; i < gAppInfos.fileRecordCount; ++i)
    names.push_back(pascalText(gAppInfos.fileRecords[i].name));
  return names;
}

struct FileRefsTest : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    App_Initfrefinfos();
    gopt = gshift = 0;
  }
  // Modifiers and table are cleared before the base fixture goes, so that a held option or shift
  // cannot turn a later test's opening into a removal.
  void TearDown() override
  {
    gopt = gshift = 0;
    App_Initfrefinfos();
    AppFixture::TearDown();
  }
  FileRef file(const std::string& name) { return tmp.write(name, "tree"); }
  TempFolder tmp;
};

// The table block keeps names in 63 bytes as it always did; read back, each
// record gets the whole name of the file its bytes stand for (the first in
// name order when two names share the 63 bytes).
TEST_F(FileRefsTest, ATableReadBackFindsTheWholeNames)
{
  // 70 equal bytes exceed the 63 kept, so the differing digit at byte 71 is lost and both names
  // are stored alike. Both records therefore come back as the file ending in 1.
  const std::string shared(70, 's');
  const std::vector<std::string> names = {"short.kovr", std::string(200, 'l') + ".kovr",
                                          shared + "1.kovr", shared + "2.kovr"};
  for (const std::string& n : names)
    ASSERT_TRUE(App_newfrefinfos(recordOf(file(n))));
  const FileRef store = tmp.write("store");
  const int16_t fork = PBfFile_Open(store, fsRdWrPerm);
  ASSERT_NE(fork, 0);
  const int32_t end = App_frefinfosWrite(fork, 0);
  // Emptied so that the records compared below can only come from the file.
  App_Initfrefinfos();
  EXPECT_EQ(App_frefinfosRead(fork, 0), end);
  PBfFile_Close(fork);
  ASSERT_EQ(gAppInfos.fileRecordCount, 4);
  const std::vector<std::string> expected = {names[0], names[1], names[2], names[2]};
  for (int16_t i = 0; i < 4; ++i) {
    const frefinfos& r = gAppInfos.fileRecords[i];
    EXPECT_EQ(pascalText(r.name), names[size_t(i)].substr(0, 63));  // the bytes as stored
    FileRef named;
    ASSERT_TRUE(App_frefinfos2fSRef(r, &named));
    EXPECT_EQ(named, tmp.ref(expected[size_t(i)]));
  }
}

TEST_F(FileRefsTest, ATableReadBackDropsTheFilesThatAreGone)
{
  const FileRef a = file("a.kovr"), b = file("b.kovr"), c = file("c.kovr"), d = file("d.kovr");
  for (const FileRef& f : {a, b, c, d})
    ASSERT_TRUE(App_newfrefinfos(recordOf(f, 1)));
  // Ten bytes precede the block, so the write and the read must both honour their start offset;
  // the same bytes serve below as a place where no block begins.
  const FileRef store = tmp.write("store", "0123456789");
  int16_t fork = PBfFile_Open(store, fsRdWrPerm);
  ASSERT_NE(fork, 0);
  const int32_t end = App_frefinfosWrite(fork, 10);
  ASSERT_GT(end, 10);
  // Removed between write and read: c drops out and d moves up from index 3 to 2.
  std::filesystem::remove(c.path());
  App_Initfrefinfos();
  EXPECT_EQ(App_frefinfosRead(fork, 10), end);
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"a.kovr", "b.kovr", "d.kovr"}));
  // Written with state 1, the record comes back with state 3 because its file was found.
  EXPECT_EQ(gAppInfos.fileRecords[0].state, 3);
  EXPECT_EQ(gAppInfos.fileRecords[2].parent, tmp.root());

  // A damaged block: an empty table and -1.
  EXPECT_EQ(App_frefinfosRead(fork, 0), -1);
  EXPECT_EQ(gAppInfos.fileRecordCount, 0);
  // Only three bytes remain from here to the end of the block.
  EXPECT_EQ(App_frefinfosRead(fork, end - 3), -1);
  PBfFile_Close(fork);
  const FileRef cut = tmp.write("cut", "KVFT\x18");
  fork = PBfFile_Open(cut, fsRdPerm);
  EXPECT_EQ(App_frefinfosRead(fork, 0), -1);
  PBfFile_Close(fork);
}

TEST_F(FileRefsTest, AFullTableRefusesAndRemovalTakesTheFirstPlaceholder)
{
  const FileRef f = file("f.kovr");
  // The same file fills every slot, so adding does not look for duplicates. Record 5 is the only
  // placeholder.
  for (int i = 0; i < kFileRecordCount; ++i)
    ASSERT_TRUE(App_newfrefinfos(recordOf(f, i == 5 ? 1 : 3)));
  EXPECT_FALSE(App_newfrefinfos(recordOf(f)));
  EXPECT_EQ(gAppInfos.fileRecordCount, kFileRecordCount);
  App_removefrefinfos();
  EXPECT_EQ(gAppInfos.fileRecordCount, kFileRecordCount - 1);
  App_removefrefinfos();  // only state 3 left
  EXPECT_EQ(gAppInfos.fileRecordCount, kFileRecordCount - 1);
}

TEST_F(FileRefsTest, RecentFilesReplaceInPlaceOrGoFirst)
{
  const FileRef a = file("a.kovr"), b = file("b.kovr"), c = file("c.kovr");
  App_setupfrefinfos(&gMenu, recordOf(a));
  App_setupfrefinfos(&gMenu, recordOf(b));
  App_setupfrefinfos(&gMenu, recordOf(c));
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"c.kovr", "b.kovr", "a.kovr"}));
  // Same file with another type: the record at index 1 takes the new type and keeps its place.
  frefinfos again = recordOf(b);
  again.type = fourcc("TEXT");
  App_setupfrefinfos(&gMenu, again);
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"c.kovr", "b.kovr", "a.kovr"}));
  EXPECT_EQ(gAppInfos.fileRecords[1].type, fourcc("TEXT"));
  // A full table loses its last record.
  for (int i = 0; i < kFileRecordCount; ++i)
    App_setupfrefinfos(&gMenu, recordOf(file('n' + std::to_string(i))));
  EXPECT_EQ(gAppInfos.fileRecordCount, kFileRecordCount);
  // The 24 new files push out a, b and c: the last added, n23, is first and n0 is last. Index 1 is
  // therefore n22.
  EXPECT_EQ(tableNames().front(), "n23");
  EXPECT_EQ(tableNames().back(), "n0");
  EXPECT_TRUE(App_Getfrefinfos_Name(1));
  EXPECT_EQ(pascalText(gAppInfos.paramString), "n22");
}

TEST_F(FileRefsTest, OpeningSendsOfsrAndOptionRemoves)
{
  gAppInfos.commandHandler = recordOpen;
  gOpened.clear();
  for (const char* n : {"a", "b", "c", "d"})
    App_newfrefinfos(recordOf(file(n)));
  gAppInfos.fileRecords[3].state = 1;
  App_Openfrefinfos(&gMenu, 3);  // a placeholder: nothing
  App_Openfrefinfos(&gMenu, 1);
  ASSERT_EQ(gOpened.size(), 1u);
  EXPECT_EQ(gOpened[0], std::make_pair(int32_t(fourcc("ofsr")), std::string("b")));
  // Opening also leaves the record's type as the first entry of the type list.
  EXPECT_EQ(gIOdata.typeList[0], gAppInfos.fileRecords[1].type);

  gopt = 1;
  App_Openfrefinfos(&gMenu, 1);
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"a", "c", "d"}));
  gshift = 1;
  App_Openfrefinfos(&gMenu, 1);  // removes c, then keeps only the records before index 1
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"a"}));
  // Still the one command from the plain opening: removals send none.
  EXPECT_EQ(gOpened.size(), 1u);
}

TEST_F(FileRefsTest, ResolutionLooksInHistoryFoldersOfTheSameName)
{
  // Two folders named "x" in different places; the file lies in the second.
  const FileRef target = tmp.write("B/x/moved.kovr", "tree");
  const FileRef first = tmp.folder("A/x");

  gAppInfos.directoryHistoryCount = 0;
  App_AddtoDirlist(first);
  App_AddtoDirlist(target.parentRef());
  Str255 name;
  SetPString(name, "moved.kovr");
  // App_resolveFile is given folders and not a name; the name to look for goes through
  // gIOdata.searchName.
  PSTRING_2_HFS(name, gIOdata.searchName);
  gIOdata.typeList[0] = fourcc("qjKv");
  gIOdata.typeCount = 1;
  FileRef found;
  EXPECT_TRUE(App_resolveFile(&found, first, 1, 2));
  EXPECT_EQ(found, target);

  // The file does not exist at this place; on success both the spec itself and out name the one
  // found.
  FileRef spec = first.child("moved.kovr"), out;
  EXPECT_TRUE(App_resolveSFile(&spec, first, &out, 1, 2));
  EXPECT_EQ(spec, target);
  EXPECT_EQ(out, target);
  FileRef missing = first.child("nowhere.kovr");
  EXPECT_FALSE(App_resolveSFile(&missing, first, &out, 1, 2));
  // A file found nowhere is asked for once (here cancelled), whether the
  // history is empty or not.
  for (uint32_t history : {2u, 0u}) {
    gAppInfos.directoryHistoryCount = history;
    // The chooser's run count goes on from earlier runs, so the difference is what is checked.
    const int32_t runs = kvui::script::lastChooser().runs;
    EXPECT_FALSE(App_resolveSFile(&missing, first, &out, 1, 0));
    EXPECT_EQ(kvui::script::lastChooser().runs, runs + 1) << history;
  }
  // The history outlives the test, while its folders belong to this test's temporary folder.
  gAppInfos.directoryHistoryCount = 0;
}

}  // namespace

}  // namespace filerefs_test
