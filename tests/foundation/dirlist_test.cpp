#include "foundation/dirlist.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "foundation/appshell.h"
#include "tests/platform/tempfolder.h"

namespace dirlist_test {

namespace {

class DirlistTest : public ::testing::Test
{
protected:
  void SetUp() override { gAppInfos.directoryHistoryCount = 0; }
  void TearDown() override { gAppInfos.directoryHistoryCount = 0; }
  TempFolder tmp;
};

// The history keeps what it was given, by path; what it reads back names
// each folder on disk once, by the first path that reached it, also when
// the folder is gone (then by path).
TEST_F(DirlistTest, AFolderReachedByTwoPathsIsReadBackOnce)
{
  const FileRef real = tmp.folder("real");
  const FileRef other = tmp.folder("other");
  std::filesystem::create_directory_symlink(real.path(), tmp.ref("link").path());
  const FileRef link = tmp.ref("link");
  const FileRef gone = tmp.ref("gone");
  for (const FileRef& folder : {real, other, link, gone, real, gone})
    App_AddtoDirlist(folder);
  EXPECT_EQ(gAppInfos.directoryHistoryCount, 4u);  // by path: the link is kept too
  EXPECT_EQ(App_DirlistNow(), (std::vector<FileRef>{real, other, gone}));

  // The history is read again as the disk is now: the link, made another
  // folder, is one of its own.
  std::filesystem::remove(link.path());
  tmp.folder("link");
  EXPECT_EQ(App_DirlistNow(), (std::vector<FileRef>{real, other, link, gone}));
}

}  // namespace

}  // namespace dirlist_test
