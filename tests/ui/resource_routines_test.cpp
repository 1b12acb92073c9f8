/*
 * Exercises the resource store helpers and the file reference helpers against real files in a
 * temporary folder. The fixture writes a small document and opens its companion store, and the
 * tests save, look up, load and remove resources through the reference that gives. Alert sounds
 * are routed to a counter, so a test can tell a failure that rings from one that is merely
 * returned. The file reference test at the end needs no store and runs without the fixture.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "../platform/tempfolder.h"
#include "foundation/appshell.h"
#include "foundation/filerefs.h"
#include "foundation/resfiles.h"

namespace resource_routines_test {

namespace {

constexpr OSType kPrefs = fourcc("Pref");

int gAlerts = 0;
void countAlert(bool)
{
  ++gAlerts;
}

class ResourceRoutines : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The counter is a global shared by the tests, so it restarts here, and the hook goes in
    // before the store is opened so that alerts from the opening count too.
    gAlerts = 0;
    previousSound_ = SetAlertSoundProc(countAlert);
    document_ = tmp.write("doc.kovr", "tree");
    ref_ = Use_resfile(document_, &previous_);
  }
  void TearDown() override
  {
    SetAlertSoundProc(previousSound_);
    // Closes whatever a test left open, so no store reference carries over into the next test.
    kvres::closeAllStores();
  }
  TempFolder tmp;
  FileRef document_;
  int16_t ref_ = 0, previous_ = 0;
  AlertSoundProc previousSound_ = nullptr;
};

TEST_F(ResourceRoutines, FreeIdsAndNames)
{
  ASSERT_GT(ref_, 0);
  EXPECT_EQ(FindNextFreeID(ref_, kPrefs, 128, 200), 128);  // empty: the start is free
  const unsigned char name[] =
      "\x05"
      "first";
  ASSERT_EQ(SaveNamedIDResData(ref_, kPrefs, 128, name, "a", 1), 0);
  ASSERT_EQ(SaveIDResData(ref_, kPrefs, 130, "b", 1), 0);
  // 128 and 130 are taken, so the search stops at the gap, 129. Once that is filled too, the next
  // free ID is 131.
  EXPECT_EQ(FindNextFreeID(ref_, kPrefs, 128, 200), 129);
  ASSERT_EQ(SaveIDResData(ref_, kPrefs, 129, "c", 1), 0);
  EXPECT_EQ(FindNextFreeID(ref_, kPrefs, 128, 200), 131);
  // The limit is exclusive: 131 is free, but with 131 as the limit the search ends at 130 and
  // gives 0.
  EXPECT_EQ(FindNextFreeID(ref_, kPrefs, 128, 131), 0);  // the limit comes first
  EXPECT_EQ(NameToResID(ref_, kPrefs, name), 128);
  EXPECT_EQ(NameToResID(ref_, kPrefs,
                        reinterpret_cast<const unsigned char*>("\x03"
                                                               "abc")),
            0);
  EXPECT_EQ(FindtypedResource(kPrefs), 128);
  EXPECT_EQ(FindtypedResource(fourcc("none")), -1);
}

TEST_F(ResourceRoutines, DataIsCopiedUpToTheMaximumAndSavedWhole)
{
  ASSERT_EQ(SaveIDResData(ref_, kPrefs, 128, "abcd", 4), 0);
  char buffer[8] = "-------";
  // Two of the four stored bytes are copied and no terminator is added, so the dashes from the
  // third byte on must survive.
  EXPECT_EQ(LoadIDResData(ref_, kPrefs, 128, buffer, 2), 0);
  EXPECT_EQ(std::string(buffer), "ab-----");
  EXPECT_EQ(LoadIDResData(ref_, kPrefs, 127, buffer, 8), -1);

  // Longer data over an existing resource is kept whole, and its name stays.
  const unsigned char name[] =
      "\x04"
      "kept";
  ASSERT_EQ(SaveNamedIDResData(ref_, kPrefs, 140, name, "xy", 2), 0);
  ASSERT_EQ(SaveIDResData(ref_, kPrefs, 140, "0123456", 7), 0);
  unsigned char back[256] = {};
  char data[8] = {};
  // Asking for 8 bytes of a 7-byte resource succeeds, and the zeroed last byte of data ends the
  // string compared below.
  EXPECT_EQ(LoadIDNamedResData(ref_, kPrefs, 140, back, data, 8), 0);
  EXPECT_EQ(std::string(data), "0123456");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back + 1), back[0]), "kept");

  // The store on disk holds the change once written.
  kvres::Store disk;
  // Reads the file into a separate store, so the check doesn't depend on what the open one holds
  // in memory.
  ASSERT_TRUE(kvres::readStoreFile(kvres::companionOf(document_).path(), &disk, nullptr));
  ASSERT_NE(disk.find(kPrefs, 140), nullptr);
  EXPECT_EQ(disk.find(kPrefs, 140)->data.size(), 7u);

  Handle h = nullptr;
  ASSERT_EQ(LoadIDResHandle(kPrefs, 140, &h), 0);
  EXPECT_EQ(GetHandleSize(h), 7);
  DisposeHandle(h);
  // h still has the disposed handle's value here, so the null expected next shows that a failed
  // load clears it.
  EXPECT_EQ(LoadIDResHandle(kPrefs, 1, &h), -1);
  EXPECT_EQ(h, nullptr);
  // The two failed loads above returned -1 without an alert sound.
  EXPECT_EQ(gAlerts, 0);
}

TEST_F(ResourceRoutines, ReplaceRemoveAndCloseRestoreTheCurrentStore)
{
  const unsigned char name[] =
      "\x03"
      "new";
  ASSERT_EQ(SaveIDResPtr(ref_, kPrefs, 5, name, "12", 2), 0);
  Handle h = NewHandle(3);
  memcpy(*h, "xyz", 3);
  EXPECT_EQ(SaveIDResHandle(ref_, kPrefs, 5, name, h), 0);
  // A null handle is refused and the earlier "xyz" stays, as the load by name below shows.
  EXPECT_EQ(SaveIDResHandle(ref_, kPrefs, 5, name, nullptr), -1);
  DisposeHandle(h);
  char data[4] = {};
  EXPECT_EQ(LoadResData(ref_, kPrefs, name, data, 3), 0);
  EXPECT_EQ(std::string(data), "xyz");
  EXPECT_EQ(RemovePreviousResId(ref_, kPrefs, 5), 0);
  EXPECT_EQ(LoadResData(ref_, kPrefs, name, data, 3), -1);
  EXPECT_EQ(RemovePreviousResId(ref_, kPrefs, 5), 0);  // nothing left to remove

  Close_resfile(ref_, previous_);
  EXPECT_EQ(kvres::currentStore(), previous_);
  EXPECT_EQ(kvres::storePath(ref_), "");

  // A read-only store refuses changes and the failure gives the alert sound.
  int16_t before = 0;
  int16_t ro = Use_resfile(document_, &before, fsRdPerm);
  ASSERT_GT(ro, 0);
  EXPECT_EQ(SaveIDResData(ro, kPrefs, 1, "a", 1), wrPermErr);
  EXPECT_EQ(gAlerts, 1);
  Close_resfile(ro, before);

  // A missing document: two alert sounds and no reference.
  EXPECT_LE(Use_resfile(tmp.ref("missing.kovr"), &before), 0);
  // One alert from the refused save plus two from this failed opening.
  EXPECT_EQ(gAlerts, 3);
}

TEST(FileSpecs, EqualityRebuildFolderAndFreeSpace)
{
  TempFolder tmp;
  FileRef folder = tmp.folder("a/b");
  // The path a/b/.. followed by b leads to the same folder as a/b, but the two compare unequal
  // until the reference is rebuilt.
  FileRef viaDots = FileRef{tmp.ref("a").path() + "/b/..", "b"};
  EXPECT_FALSE(myequalspec(viaDots, folder));
  EXPECT_EQ(rebuild_spec(&viaDots), 0);
  // The expected side is made canonical as well, because the temporary folder's own path may run
  // through a symbolic link.
  EXPECT_TRUE(
      myequalspec(viaDots, FileRef::fromPath(std::filesystem::canonical(folder.path()).string())));
  FileRef missing = tmp.ref("nothing");
  EXPECT_EQ(rebuild_spec(&missing), fnfErr);
  // A failed rebuild leaves the reference as it was.
  EXPECT_EQ(missing, tmp.ref("nothing"));

  FileRef inside = folder;
  EXPECT_TRUE(openfolderspec(&inside));
  // On success the reference is changed to point inside the folder, so its parent becomes the
  // folder's own path.
  EXPECT_EQ(inside.parent, folder.path());
  FileRef file = tmp.write("a/f.txt", "x");
  EXPECT_FALSE(openfolderspec(&file));

  EXPECT_GT(GetDiskFreeSpace(folder), 0);
  EXPECT_EQ(GetDiskFreeSpace(tmp.ref("nothing/there")), -1);
}

}  // namespace

}  // namespace resource_routines_test
