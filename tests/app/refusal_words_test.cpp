// Every refusal of a write is said in its own words, wherever the program
// says it (the write-back's alert, the preferences' message): a tree the
// write-back is refused for a reason of the file layer's gets that
// reason's words, never "an input/output error", and no two reasons share
// words.
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "app/services.h"
#include "document/treefile.h"
#include "foundation/appshell.h"
#include "platform/replace.h"
#include "platform/resources.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/fardisk.h"

namespace refusal_words_test {

namespace {

namespace fs = std::filesystem;

struct RefusalWords : testing::Test
{
  void SetUp() override
  {
    kvres::openApplicationStore(std::string(KV_BINARY_DIR) + "/Resources/Kovrelin.rsrc");
    previous = SetAlertSoundProc([](bool) {});
  }
  void TearDown() override
  {
    SetAlertSoundProc(previous);
    kvfs::setWriteFaultForTests(kvfs::WriteFault::none);
    kvres::closeAllStores();
  }
  AlertSoundProc previous = nullptr;
};

const std::string kInputOutput = "the system reported an input/output error";

TEST_F(RefusalWords, EachReasonHasWordsOfItsOwn)
{
  struct Case
  {
    OSErr err;
    const char* words;  // when writing
  };
  const Case cases[] = {
      {kvfs::kOthersLinkErr, "another user's link is on its way"},
      {kvfs::kSharedFolderErr, "other users may rename or remove what its folder holds"},
      {kvfs::kOthersFileErr, "it belongs to another user"},
      {kvfs::kHardLinkedErr, "it has other hard links"},
      {dskFulErr, "the disk is full"},
      {wPrErr, "the disk is read-only"},
      {kvfs::kLinkLoopErr, "its links lead round in a circle"},
      {kvfs::kNoAnswerErr, "the disk did not answer"},
      {fLckdErr, "the file is read-only"},
      {permErr, "the folder is not writable"},
      {fnfErr, "the folder does not exist"},
      {kvfs::kChangedErr, "another program changed it meanwhile; its change is kept"},
      {kvfs::kOthersFolderErr, "the folder belongs to another user"},
      {kvfs::kNamesTakenErr, "other users hold every name its temporary file could take"},
      {kvfs::kHiddenAttributesErr,
       "its disk does not show its attributes and access lists, which a new file would lose"},
      {kvfs::kTakenByOtherUserErr, "another user's file took its name meanwhile"},
      {kvfs::kNameTakenErr, "another item took its name meanwhile"},
      {kvfs::kNoSafeNameErr,
       "its disk can neither refuse to replace a name nor link a file, so a "
       "save landing meanwhile could be lost"},
      {kvfs::kNoOpenFilesErr,
       "the system does not show the program's open files (/proc), and "
       "other users could turn its path elsewhere"},
  };
  std::set<std::string> said;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(App_FileFailureText(c.err, true), c.words);
    EXPECT_TRUE(said.insert(c.words).second) << "said for another reason too";
  }
  // Only what the layer does not name is an input/output error.
  EXPECT_EQ(App_FileFailureText(ioErr, true), kInputOutput);
  EXPECT_EQ(App_FileFailureText(kvfs::kNoAnswerErr, false), "it does not answer");
  EXPECT_EQ(App_FileFailureText(kvfs::kChangedErr, false), "it changed while it was read");
}

// The write-back refused on a real disk: the reason the layer found, said
// in its words.
TEST_F(RefusalWords, AWriteBackRefusedSaysWhy)
{
  const bool root = ::geteuid() == 0;
  struct Case
  {
    const char* name;
    bool needsRoot;  // another user's file or link is made by chown
    // Makes the situation around the tree at "s/t.kovr"; the path the
    // write-back is given.
    std::function<std::string(const TempFolder&, const std::string& tree)> make;
    const char* words;
  };
  const Case cases[] = {
      {"folder others may change", false,
       [](const TempFolder& tmp, const std::string& tree) {
         fs::permissions(tmp.ref("s").path(), fs::perms::all);
         return tree;
       },
       "other users may rename or remove what its folder holds"},
      {"other hard links", false,
       [](const TempFolder& tmp, const std::string& tree) {
         fs::create_hard_link(tree, tmp.ref("s/again.kovr").path());
         return tree;
       },
       "it has other hard links"},
      {"a full disk", false,
       [](const TempFolder&, const std::string& tree) {
         kvfs::setWriteFaultForTests(kvfs::WriteFault::noSpace);
         return tree;
       },
       "the disk is full"},
      {"a link loop on the way", false,
       [](const TempFolder& tmp, const std::string&) {
         fs::create_directory_symlink("loop", tmp.ref("loop").path());
         return tmp.ref("loop/t.kovr").path();
       },
       "its links lead round in a circle"},
      {"another user's file", true,
       [](const TempFolder&, const std::string& tree) {
         EXPECT_EQ(::chown(tree.c_str(), 12345, 12345), 0);
         fs::permissions(tree, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
         return tree;
       },
       "it belongs to another user"},
      {"another user's link on the way", true,
       [](const TempFolder& tmp, const std::string&) {
         fs::create_directory_symlink(tmp.ref("s").path(), tmp.ref("via").path());
         EXPECT_EQ(::lchown(tmp.ref("via").path().c_str(), 12345, 12345), 0);
         return tmp.ref("via/t.kovr").path();
       },
       "another user's link is on its way"},
      {"another user's folder", true,
       [](const TempFolder& tmp, const std::string& tree) {
         EXPECT_EQ(::chown(tmp.ref("s").path().c_str(), 12345, 12345), 0);
         return tree;
       },
       "the folder belongs to another user"},
      {"every temporary name taken", false,
       [](const TempFolder& tmp, const std::string& tree) {
         kvfs::setReplaceSeamForTests({.namedTemporaries = true, .foreseenNames = true});
         for (uint64_t n = 0; n < 100; ++n)
           tmp.write("s/" + kvfs::temporaryNameForTests("t.kovr", n), "another user's");
         return tree;
       },
       "other users hold every name its temporary file could take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root)
      continue;
    TempFolder tmp;
    fs::create_directories(tmp.ref("s").path());
    const std::string tree = tmp.ref("s/t.kovr").path();
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/fixtures/trees/one_component.kovr", tree);
    const std::string given = c.make(tmp, tree);
    auto world = kvsample::makeWorld(1);
    sSoundfunc sound{};
    ASSERT_EQ(arb_READ(&world->doc, FileRef::fromPath(tree), true, true, &sound), kTreeReadOK);
    kvfs::ReadableFile read;
    ASSERT_EQ(kvfs::openToRead(tree, read), 0);
    const OSErr err =
        KV_writeTreeBack(&world->doc, FileRef::fromPath(given), &sound, read.stamp(), nullptr);
    kvfs::setWriteFaultForTests(kvfs::WriteFault::none);
    kvfs::setReplaceSeamForTests({});
    arb_Clear(&world->doc, true, true);
    gKovrelinWorld = nullptr;
    ASSERT_NE(err, 0);
    EXPECT_EQ(App_FileFailureText(err, true), c.words);
  }
}

// A tree on a disk that does not show attributes (a FUSE disk without
// them, as sshfs): its server may keep an access list and attributes that
// a new file would not have, so the write-back leaves the tree, and says
// why; an export there, aimed at that file by the user, writes it.
TEST_F(RefusalWords, AWriteBackOnADiskThatHidesAttributesLeavesTheTree)
{
  TempFolder work;
  FarDisk far(work, 0);
  if (!far.mounted())
    GTEST_SKIP() << far.why();
  const FileRef tree = FileRef::fromPath(far.path() + "/t.kovr");
  fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/fixtures/trees/one_component.kovr", tree.path());
  std::vector<char> names(64);
  if (::listxattr(tree.path().c_str(), names.data(), names.size()) >= 0)
    GTEST_SKIP() << "this far disk shows attributes";
  auto world = kvsample::makeWorld(1);
  sSoundfunc sound{};
  ASSERT_EQ(arb_READ(&world->doc, tree, true, true, &sound), kTreeReadOK);
  kvfs::ReadableFile read;
  ASSERT_EQ(kvfs::openToRead(tree.path(), read), 0);
  const OSErr err = KV_writeTreeBack(&world->doc, tree, &sound, read.stamp(), nullptr);
  arb_Clear(&world->doc, true, true);
  gKovrelinWorld = nullptr;
  EXPECT_EQ(err, kvfs::kHiddenAttributesErr);
  EXPECT_EQ(App_FileFailureText(err, true),
            "its disk does not show its attributes and access lists, which a new file would lose");
  kvfs::ReadableFile after;
  ASSERT_EQ(kvfs::openToRead(tree.path(), after), 0);
  EXPECT_EQ(after.stamp().inode, read.stamp().inode);
  const std::string bytes = "an export";
  EXPECT_EQ(kvfs::replaceFileContents(tree, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(TempFolder::read(tree), bytes);
}

}  // namespace

}  // namespace refusal_words_test
