#include "foundation/folders.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/iodata.h"
#include "platform/quitwatch.h"
#include "tests/platform/tempfolder.h"

namespace folders_test {

namespace {

bool acceptAll(const FileRef&, const FileInfo&)
{
  return true;
}

// Paths relative to the temporary folder, in the order they were stored.
std::vector<std::string> relative(const TempFolder& tmp, const FileRef* refs, int32_t count)
{
  std::vector<std::string> names;
  size_t prefix = tmp.root().path().size() + 1;
  for (int32_t i = 0; i < count; ++i)
    names.push_back(refs[i].path().substr(prefix));
  return names;
}

// root: a.txt, B.txt, c.jpg, sub/(d.txt, deep/(e.txt)), z.txt
class FolderWalkTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (const char* f : {"a.txt", "B.txt", "c.jpg", "sub/d.txt", "sub/deep/e.txt", "z.txt"})
      tmp.write(f);
  }
  std::vector<std::string> files(int32_t skip, int32_t maximum, int32_t depth,
                                 MatchProcPtr match = acceptAll)
  {
    std::vector<FileRef> out(16);
    int32_t n = IterateFiles_searchproc(tmp.root(), match, out.data(), skip,
                                        std::min<int32_t>(maximum, 16), depth);
    return relative(tmp, out.data(), n);
  }
  TempFolder tmp;
};

using Names = std::vector<std::string>;

TEST_F(FolderWalkTest, FilesInNameOrderWithMaximumSkipAndDepth)
{
  struct Case
  {
    int32_t skip, maximum, depth;
    Names expected;
  };
  const Case cases[] = {
      {0, 16, 0, {"B.txt", "a.txt", "c.jpg", "sub", "z.txt"}},  // depth 0 offers the folder
      {0, 16, 1, {"B.txt", "a.txt", "c.jpg", "sub/d.txt", "sub/deep", "z.txt"}},
      {0, 16, 2, {"B.txt", "a.txt", "c.jpg", "sub/d.txt", "sub/deep/e.txt", "z.txt"}},
      {0, 16, -1, {"B.txt", "a.txt", "c.jpg", "sub/d.txt", "sub/deep/e.txt", "z.txt"}},
      {0, 1, 2, {"B.txt"}},
      {0, 4, 2, {"B.txt", "a.txt", "c.jpg", "sub/d.txt"}},
      // skip counts the items stored before, over the whole walk
      {2, 16, 2, {"c.jpg", "sub/d.txt", "sub/deep/e.txt", "z.txt"}},
      {1, 16, 2, {"a.txt", "c.jpg", "sub/d.txt", "sub/deep/e.txt", "z.txt"}},
      {4, 16, 2, {"sub/deep/e.txt", "z.txt"}},  // ends inside a sub-folder
      {3, 2, 2, {"sub/d.txt", "sub/deep/e.txt"}},
      {6, 16, 2, {}},
      {-1, 2, 0, {"B.txt", "a.txt"}},
      {0, 0, 2, {}},
      {0, -3, 2, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(files(c.skip, c.maximum, c.depth), c.expected)
        << "skip " << c.skip << " max " << c.maximum << " depth " << c.depth;
}

TEST_F(FolderWalkTest, SkipCountsOnlyTheItemsTheMatchAccepts)
{
  // Pictures and a folder between the texts, as exports leave them.
  for (const char* f : {"a.jpg", "b.txt", "b.jpg", "c.txt", "d/x.txt", "e.txt", "f.jpg"})
    tmp.write(f);
  gIOdata.typeList[0] = fourcc("TEXT");
  gIOdata.typeCount = 1;
  struct Case
  {
    int32_t skip, maximum, depth;
    Names expected;
  };
  const Case cases[] = {
      {0, 16, 0, {"B.txt", "a.txt", "b.txt", "c.txt", "e.txt", "z.txt"}},
      {2, 2, 0, {"b.txt", "c.txt"}},
      {4, 16, 0, {"e.txt", "z.txt"}},
      {6, 16, 0, {}},
      {3, 16, 1, {"c.txt", "d/x.txt", "e.txt", "sub/d.txt", "z.txt"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(files(c.skip, c.maximum, c.depth, matchtypeprocptr), c.expected)
        << "skip " << c.skip << " max " << c.maximum << " depth " << c.depth;
}

TEST_F(FolderWalkTest, TypeListChoosesFiles)
{
  std::vector<FileRef> out(8);
  int32_t n = xBuildFileList(tmp.root(), fourcc("TEXT"), out.data(), 8, 2);
  EXPECT_EQ(relative(tmp, out.data(), n),
            (Names{"B.txt", "a.txt", "sub/d.txt", "sub/deep/e.txt", "z.txt"}));
  EXPECT_EQ(gIOdata.typeList[0], fourcc("TEXT"));
  EXPECT_EQ(gIOdata.typeCount, 1);
  // Several matches in one batch, maximum 1.
  EXPECT_EQ(xBuildFileList(tmp.root(), fourcc("TEXT"), out.data(), 1, 2), 1);

  gIOdata.typeList[0] = fourcc("JPEG");
  gIOdata.typeCount = 1;
  EXPECT_TRUE(folderhastypeprocptr(tmp.root()));
  gIOdata.typeList[0] = fourcc("TEXT");
  EXPECT_TRUE(folderhastypeprocptr(tmp.ref("sub")));  // in a direct sub-folder
  tmp.folder("empty/level1/level2");
  tmp.write("empty/level1/level2/far.txt");
  EXPECT_FALSE(folderhastypeprocptr(tmp.ref("empty")));  // two levels down is too far
}

TEST_F(FolderWalkTest, SubFoldersWithDepth)
{
  tmp.folder("sub/other");
  std::vector<FileRef> out(8);
  int32_t n = IterateFolder_searchproc(tmp.root(), acceptAll, out.data(), 8, 0);
  EXPECT_EQ(relative(tmp, out.data(), n), (Names{"sub"}));
  n = IterateFolder_searchproc(tmp.root(), acceptAll, out.data(), 8, 1);
  EXPECT_EQ(relative(tmp, out.data(), n), (Names{"sub", "sub/deep", "sub/other"}));
  n = IterateFolder_searchproc(tmp.root(), acceptAll, out.data(), 2, 1);
  EXPECT_EQ(relative(tmp, out.data(), n), (Names{"sub", "sub/deep"}));

  UTF8_2_HFS("other", gIOdata.searchName);
  n = IterateFolder_searchproc(tmp.root(), matchnameprocptr, out.data(), 1, 5);
  EXPECT_EQ(relative(tmp, out.data(), n), (Names{"sub/other"}));
  EXPECT_EQ(IterateFolder_searchproc(tmp.ref("missing"), acceptAll, out.data(), 8, 1), 0);
}

bool notJpeg(const FileRef& item, const FileInfo&)
{
  return item.name.find(".jpg") == std::string::npos;
}

// One walk lists every item that pages of the walk give, in the same order,
// whatever lies between them and however deep the walk goes.
TEST_F(FolderWalkTest, ListingHoldsWhatThePagesOfTheWalkHold)
{
  for (int32_t depth : {0, 1, 2, -1})
    for (MatchProcPtr match : {acceptAll, notJpeg}) {
      SCOPED_TRACE("depth " + std::to_string(depth));
      Names paged;
      for (int32_t skip = 0;; skip += 2) {
        const Names page = files(skip, 2, depth, match);
        paged.insert(paged.end(), page.begin(), page.end());
        if (page.size() < 2)
          break;
      }
      const std::vector<FileRef> listed = ListFiles_searchproc(tmp.root(), match, depth);
      EXPECT_EQ(relative(tmp, listed.data(), int32_t(listed.size())), paged);
    }
  EXPECT_TRUE(ListFiles_searchproc(tmp.ref("missing"), acceptAll, 0).empty());
}

TEST_F(FolderWalkTest, LinksAreFollowedButNeverInCircles)
{
  std::filesystem::create_directory_symlink(tmp.root().path(), tmp.ref("sub/deep/up").path());
  std::vector<FileRef> out(16);
  int32_t n = IterateFiles_searchproc(tmp.root(), acceptAll, out.data(), 0, 16, -1);
  EXPECT_EQ(relative(tmp, out.data(), n),
            (Names{"B.txt", "a.txt", "c.jpg", "sub/d.txt", "sub/deep/e.txt", "z.txt"}));

  std::filesystem::create_directory_symlink(tmp.ref("sub/deep").path(), tmp.ref("alias").path());
  n = IterateFiles_searchproc(tmp.root(), acceptAll, out.data(), 0, 16, 1);
  EXPECT_EQ(relative(tmp, out.data(), n), (Names{"B.txt", "a.txt", "alias/e.txt", "alias/up",
                                                 "c.jpg", "sub/d.txt", "sub/deep", "z.txt"}));
  // Folder walks do not take a link for a folder.
  n = IterateFolder_searchproc(tmp.root(), acceptAll, out.data(), 16, 0);
  EXPECT_EQ(relative(tmp, out.data(), n), (Names{"sub"}));
}

// A search by name passes over the files of other names, but still enters
// the folders and the links to folders it meets, whatever their names.
TEST_F(FolderWalkTest, ASearchByNameEntersFoldersAndLinksOfOtherNames)
{
  std::filesystem::create_directory_symlink(tmp.ref("sub/deep").path(), tmp.ref("alias").path());
  UTF8_2_HFS("e.txt", gIOdata.searchName);
  const Names expected[] = {{}, {"alias/e.txt"}, {"alias/e.txt", "sub/deep/e.txt"}};
  for (int32_t depth = 0; depth < 3; ++depth)
    EXPECT_EQ(files(0, 16, depth, matchnameprocptr), expected[depth]) << "depth " << depth;
}

// Accepts every item and asks for a quit at the second it is shown, as an
// end signal would in the middle of a walk.
int32_t gShownBeforeQuit = 0;
bool quitAtTheSecond(const FileRef&, const FileInfo&)
{
  if (++gShownBeforeQuit == 2)
    kvquit::noteDisplayLost();
  return true;
}

// A quit ends every walk at the next item, with what it took by then; the
// folders still to walk are not entered.
TEST_F(FolderWalkTest, AQuitEndsTheWalkAtTheNextItem)
{
  tmp.folder("sub/other");
  const struct
  {
    const char* walk;
    std::function<Names()> run;
    Names expected;
  } walks[] = {
      {"ListFiles_searchproc",
       [&] {
         const std::vector<FileRef> listed = ListFiles_searchproc(tmp.root(), quitAtTheSecond, -1);
         return relative(tmp, listed.data(), int32_t(listed.size()));
       },
       {"B.txt", "a.txt"}},
      {"IterateFiles_searchproc",
       [&] { return files(0, 16, -1, quitAtTheSecond); },
       {"B.txt", "a.txt"}},
      {"IterateFolder_searchproc",
       [&] {
         std::vector<FileRef> out(8);
         const int32_t n = IterateFolder_searchproc(tmp.root(), quitAtTheSecond, out.data(), 8, -1);
         return relative(tmp, out.data(), n);
       },
       {"sub", "sub/deep"}},
  };
  for (const auto& w : walks) {
    SCOPED_TRACE(w.walk);
    gShownBeforeQuit = 0;
    EXPECT_EQ(w.run(), w.expected);
    EXPECT_EQ(gShownBeforeQuit, 2) << "an item was looked at after the quit";
    kvquit::resetForTesting();
  }
  // Without a quit the same walk goes to its end.
  gShownBeforeQuit = 10;
  EXPECT_EQ(ListFiles_searchproc(tmp.root(), quitAtTheSecond, -1).size(), 6u);
}

TEST(FolderCreateTest, CreatesOrTakesTheExistingFolder)
{
  TempFolder tmp;
  HFSUniStr255 name;
  UTF8_2_HFS("made", name);
  FileRef out;
  EXPECT_TRUE(xFolder_Create(tmp.root(), name, &out));
  EXPECT_TRUE(kvfs::isFolder(out));
  EXPECT_TRUE(xFolder_Create(tmp.root(), name, &out));
  tmp.write("file");
  UTF8_2_HFS("file", name);
  EXPECT_FALSE(xFolder_Create(tmp.root(), name, &out));
  UTF8_2_HFS("x", name);
  EXPECT_FALSE(xFolder_Create(tmp.ref("missing"), name, &out));
}

}  // namespace

}  // namespace folders_test
