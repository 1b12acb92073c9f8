// A listed folder held open: what follows its listing (whether it can be
// read, its page's trees read ahead, a box's read) goes through the
// folder's descriptor, and the descriptor is held no longer than the
// listing wants it and the reads started from it run, so that a disk the
// folder lies on can be unmounted while the browser shows it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "app/browserfolder.h"
#include "app/browserlisting.h"
#include "app/browserreader.h"
#include "document/treefile.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/cut_short_write.h"

namespace browser_open_folder_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string sampleTree()
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/one_component.kovr",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::vector<std::string> kTrees = {"a.kovr", "b.kovr", "c.kovr"};

class BrowserOpenFolderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    tree = sampleTree();
    ASSERT_FALSE(tree.empty());
  }
  // A folder of the three trees at `relative`.
  FileRef treesAt(const std::string& relative) const
  {
    for (const std::string& name : kTrees)
      tmp.write(relative + "/" + name, tree);
    return tmp.ref(relative);
  }
  // The descriptor of the folder as its newest listing holds it open; null
  // once no one holds it.
  static std::shared_ptr<const kvfs::UniqueFd> heldOpen(const FileRef& folder)
  {
    const std::shared_ptr<const BrowserOpenFolder> open = Browser_ListedFolder(folder.path());
    return open ? open->Descriptor() : nullptr;
  }

  TempFolder tmp;
  std::string tree;
};

// A listing holds its folder open until it lets it go, then while the
// reads it started run: the trees read ahead are those a read by path
// gives, and then the folder is no longer open.
TEST_F(BrowserOpenFolderTest, AFolderIsHeldOpenUntilLetGoAndItsReadsEnd)
{
  const FileRef folder = treesAt("trees");
  for (const bool readAhead : {false, true}) {
    SCOPED_TRACE(readAhead ? "read ahead" : "nothing read");
    BrowserListing listing;
    listing.List(folder);
    ASSERT_EQ(listing.Count(), 3);
    const std::shared_ptr<const BrowserOpenFolder> open = Browser_ListedFolder(folder.path());
    ASSERT_NE(open, nullptr);
    EXPECT_NE(open->Descriptor(), nullptr);
    EXPECT_EQ(open->files, std::set<std::string>(kTrees.begin(), kTrees.end()));
    if (readAhead)
      listing.ReadAhead(0, kBrowserFolderPage);
    listing.LetGo();
    ASSERT_TRUE(Browser_ReaderIdle(20s));
    EXPECT_EQ(heldOpen(folder), nullptr);
    const auto ahead = Browser_TakeReadAhead(*open, false);
    ASSERT_EQ(ahead.size(), readAhead ? 3u : 0u);
    for (const auto& [name, read] : ahead) {
      const std::shared_ptr<const KVtreeFileBytes> bytes = read->Bytes();
      ASSERT_NE(bytes, nullptr);
      const KVtreeFileBytes byPath = KV_readTreeFileBytes(folder.child(name));
      EXPECT_TRUE(bytes->opened);
      EXPECT_EQ(bytes->file, folder.child(name));
      EXPECT_EQ(bytes->stamp, byPath.stamp);
      EXPECT_EQ(bytes->bytes, byPath.bytes);
    }
  }
}

// A disk the listed folder lies on can be unmounted once the listing let
// it go and its reads ended, while the listing lives on.
TEST_F(BrowserOpenFolderTest, TheDiskOfAListedFolderCanBeUnmounted)
{
  const std::string point = tmp.folder("disk").path();
  if (::geteuid() != 0 || ::mount("kvtest", point.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "no disk may be mounted here";
  const FileRef folder = treesAt("disk/trees");
  BrowserListing listing;
  listing.List(folder);
  ASSERT_EQ(listing.Count(), 3);
  listing.ReadAhead(0, kBrowserFolderPage);
  listing.LetGo();
  ASSERT_TRUE(Browser_ReaderIdle(20s));
  const bool unmounted = ::umount2(point.c_str(), 0) == 0;
  if (!unmounted)
    ::umount2(point.c_str(), MNT_DETACH);
  EXPECT_TRUE(unmounted) << "the disk was still busy";
}

// The trees read ahead serve the page drawn first and the preview drawn
// first, each once: a later page or preview reads anew.
TEST_F(BrowserOpenFolderTest, TreesReadAheadServeTheFirstPageAndPreviewOnce)
{
  const FileRef folder = treesAt("trees");
  BrowserListing listing;
  listing.List(folder);
  listing.ReadAhead(1, 1);
  listing.ReadAhead(0, kBrowserFolderPage);  // once a listing: no more
  listing.LetGo();
  ASSERT_TRUE(Browser_ReaderIdle(20s));
  const std::shared_ptr<const BrowserOpenFolder> open = Browser_ListedFolder(folder.path());
  ASSERT_NE(open, nullptr);
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "the preview" : "the page");
    const auto first = Browser_TakeReadAhead(*open, preview);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.begin()->first, kTrees[1]);
    EXPECT_TRUE(Browser_TakeReadAhead(*open, preview).empty());
  }
}

// A tree read ahead that the page and the preview take before its read has
// run is read all the same, for both.
TEST_F(BrowserOpenFolderTest, TreesTakenBeforeTheirReadsRunAreRead)
{
  const FileRef folder = treesAt("trees");
  const std::chrono::milliseconds stuckBefore = Browser_SetStuckAfter(1h);
  BrowserListing listing;
  listing.List(folder);
  const std::shared_ptr<const BrowserOpenFolder> open = Browser_ListedFolder(folder.path());
  ASSERT_NE(open, nullptr);
  // The disk's readers beside held until the reads are taken.
  auto release = std::make_shared<std::promise<void>>();
  const std::shared_future<void> released = release->get_future().share();
  for (int k = 0; k < 4; ++k)
    Browser_ReadAsideOn(open->Disk(), [released] { released.wait(); });
  listing.ReadAhead(0, kBrowserFolderPage);
  listing.LetGo();
  const auto page = Browser_TakeReadAhead(*open, false);
  const auto preview = Browser_TakeReadAhead(*open, true);
  release->set_value();
  ASSERT_TRUE(Browser_ReaderIdle(20s));
  Browser_SetStuckAfter(stuckBefore);
  ASSERT_EQ(page.size(), 3u);
  ASSERT_EQ(preview.size(), 3u);
  for (const auto& [name, read] : page) {
    SCOPED_TRACE(name);
    ASSERT_NE(read->Bytes(), nullptr);
    EXPECT_TRUE(read->Bytes()->opened);
    EXPECT_EQ(read->Bytes()->bytes, KV_readTreeFileBytes(folder.child(name)).bytes);
    EXPECT_EQ(preview.at(name), read);
  }
}

// Whether a listed folder can be read is asked of its descriptor, and
// answered as its path answers it, whatever its permissions.
TEST_F(BrowserOpenFolderTest, WhetherAListedFolderCanBeReadIsAnsweredAsByItsPath)
{
  const FileRef folder = treesAt("trees");
  for (const mode_t mode : {0755, 0700, 0600, 0500, 0300, 0000}) {
    SCOPED_TRACE(std::to_string(mode));
    ASSERT_EQ(::chmod(folder.path().c_str(), mode), 0);
    BrowserListing listing;
    listing.List(folder);
    EXPECT_EQ(listing.CanList(), kvfs::canListFolder(folder));
  }
  ::chmod(folder.path().c_str(), 0755);
}

// A box's tree read through the listed folder is the listed one, wherever
// the folder has gone since; by its path it is not found.
TEST_F(BrowserOpenFolderTest, ATreeIsReadFromTheFolderListed)
{
  const FileRef folder = treesAt("trees");
  BrowserListing listing;
  listing.List(folder);
  const std::shared_ptr<const BrowserOpenFolder> open = Browser_ListedFolder(folder.path());
  ASSERT_NE(open, nullptr);
  fs::rename(folder.path(), tmp.ref("moved").path());
  const KVtreeFileBytes read = Browser_ReadTreeIn(*open, open->Descriptor(), kTrees[0]);
  EXPECT_TRUE(read.opened);
  EXPECT_EQ(read.file, folder.child(kTrees[0]));
  EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), tree.substr(0, read.bytes.size()));
  EXPECT_FALSE(KV_readTreeFileBytes(folder.child(kTrees[0])).opened);
  listing.LetGo();
  EXPECT_FALSE(Browser_ReadTreeIn(*open, open->Descriptor(), kTrees[0]).opened);
}

// A file's stored type decides whether it is a tree, whatever its name
// says, and a file without one is taken by its name: a file that carries
// no attribute at all, one that carries only another program's, one whose
// stored type says it is text, one without an extension whose stored type
// says it is a tree.
TEST_F(BrowserOpenFolderTest, StoredTypesDecideWhichFilesOfAListingAreTrees)
{
  const FileRef folder = tmp.ref("typed");
  tmp.write("typed/plain.kovr", tree);
  tmp.write("typed/noted.kovr", tree);
  tmp.write("typed/text.kovr", "notes");
  tmp.write("typed/untyped", "a tree without its name's extension");
  const std::string noted = folder.child("noted.kovr").path();
  if (::setxattr(noted.c_str(), "user.note", "kept", 4, 0) != 0)
    GTEST_SKIP() << "this disk keeps no extended attributes";
  ASSERT_EQ(kvfs::setTypeAndCreator(folder.child("text.kovr"), fourcc("TEXT"), 0), 0);
  ASSERT_EQ(kvfs::setTypeAndCreator(folder.child("untyped"), kTreeFileType, 0), 0);
  std::vector<std::string> names;
  for (const FileRef& listed : Browser_ListTrees(folder))
    names.push_back(listed.name);
  EXPECT_EQ(names, (std::vector<std::string>{"noted.kovr", "plain.kovr", "untyped"}));
}

// A write-back cut short once it had set the tree aside (the program
// ended there) leaves the user's only copy under a name of the write's:
// the next run's listing of the folder puts it back and shows it, and
// shows nothing of the write.
TEST_F(BrowserOpenFolderTest, AListingPutsBackATreeAWriteCutShortLeftAside)
{
  const FileRef folder = treesAt("cut");
  const FileRef cut = folder.child(kTrees[1]);
  ASSERT_TRUE(kvtest::cutShortWriteAt(cut, kvfs::ReplaceStep::setAside, false, "written back"))
      << "the write was not set aside";
  ASSERT_FALSE(fs::exists(cut.path()));
  std::vector<std::string> names;
  for (const FileRef& listed : Browser_ListTrees(folder))
    names.push_back(listed.name);
  EXPECT_EQ(names, kTrees);
  EXPECT_EQ(TempFolder::read(cut), tree);
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().filename().string().find(".kv"), std::string::npos) << entry.path();
}

}  // namespace

}  // namespace browser_open_folder_test
