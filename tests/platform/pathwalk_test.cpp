// The walk of a path part by part: a write is led by no link another user
// made, wherever on the way it stands, nor by a link exchanged between two
// looks; the walk of a path's links ends on the disk they lead to, one
// disk at a time.
#include "platform/pathwalk.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/disks.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "tests/platform/tempfolder.h"

namespace pathwalk_test {

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 12345;
constexpr uid_t kUser = 23456;
const std::string kPrecious = "the user's own file, never to be written by this";
const std::string kExport = "an export";

// The seam for the length of a test, cleared at its end.
struct WalkSeamScope
{
  explicit WalkSeamScope(std::function<void(const std::string&, const std::string&)> hook)
  {
    kvfs::setWalkSeamForTests(std::move(hook));
  }
  ~WalkSeamScope() { kvfs::setWalkSeamForTests({}); }
};

void link(const std::string& target, const FileRef& at, uid_t owner)
{
  fs::create_symlink(target, at.path());
  ASSERT_EQ(::lchown(at.path().c_str(), owner, owner), 0);
}

// Runs `body` in a child process as `user` (the test runs as root), and
// returns its exit status: a write's checks depend on who writes.
int asUser(uid_t user, const std::function<int()>& body)
{
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
      ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// A user's export to a path in the user's own shared (777) folder, where
// another user renamed a folder on the way and put a link of theirs in its
// place: refused, whoever the link leads to; a link this user or root made
// there is followed. As root and as a user.
TEST(PathWalk, AWriteFollowsOnlyLinksOfItsUserOrRootAnywhereOnTheWay)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to make links of other users";
  struct Case
  {
    const char* name;
    uid_t writer;
    uid_t linkOwner;
    OSErr expected;
  };
  const Case cases[] = {
      {"root, another user's link", 0, kOtherUser, kvfs::kOthersLinkErr},
      {"root, its own link", 0, 0, 0},
      {"a user, another user's link", kUser, kOtherUser, kvfs::kOthersLinkErr},
      {"a user, its own link", kUser, kUser, 0},
      {"a user, root's link", kUser, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder tmp;
    ASSERT_EQ(::chmod(tmp.root().path().c_str(), 0755), 0);
    const FileRef home = tmp.folder("home");
    const FileRef precious = tmp.write("home/proj/renders/pic.png", kPrecious);
    const FileRef shared = tmp.folder("home/shared");
    ASSERT_EQ(::chmod(shared.path().c_str(), 0777), 0);
    for (const char* mine : {"home", "home/proj", "home/proj/renders", "home/proj/renders/pic.png"})
      ASSERT_EQ(::chown(tmp.ref(mine).path().c_str(), c.writer, c.writer), 0);
    ASSERT_EQ(::chown(shared.path().c_str(), c.writer, c.writer), 0);
    link(home.child("proj").path(), shared.child("proj"), c.linkOwner);
    const FileRef target = FileRef::fromPath(shared.path() + "/proj/renders/pic.png");
    const int status = asUser(c.writer, [&] {
      const OSErr err = kvfs::replaceFileContents(target, kExport.data(), kExport.size());
      return err == c.expected ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(TempFolder::read(precious), c.expected == 0 ? kExport : kPrecious);
  }
}

// Another user exchanges the user's own link with a link of theirs to the
// user's precious file (RENAME_EXCHANGE) at every step of the walk: the
// walk reads a link's owner and target through one descriptor, so that it
// follows either the user's link or refuses theirs, and the precious file
// never changes.
TEST(PathWalk, ALinkExchangedBetweenTwoLooksIsNeverFollowed)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to make links of other users";
  TempFolder tmp;
  const FileRef precious = tmp.write("precious.txt", kPrecious);
  const FileRef out = tmp.write("renders/out.png", "");
  const FileRef mine = tmp.ref("mine");
  const FileRef theirs = tmp.ref("theirs");
  link(out.path(), mine, ::geteuid());
  link(precious.path(), theirs, kOtherUser);
  int exchanges = 0;
  int refused = 0;
  // Each step of each walk is a moment the exchange lands on.
  for (int at = 0; at < 12; ++at) {
    int step = 0;
    WalkSeamScope seam([&](const std::string&, const std::string&) {
      if (step++ == at && ::renameat2(AT_FDCWD, mine.path().c_str(), AT_FDCWD,
                                      theirs.path().c_str(), RENAME_EXCHANGE) == 0)
        ++exchanges;
    });
    const OSErr err = kvfs::replaceFileContents(mine, kExport.data(), kExport.size());
    EXPECT_TRUE(err == 0 || err == kvfs::kOthersLinkErr) << err;
    refused += err == kvfs::kOthersLinkErr;
    EXPECT_EQ(TempFolder::read(precious), kPrecious);
  }
  EXPECT_GT(exchanges, 0);
  EXPECT_GT(refused, 0);
}

TEST(PathWalk, AWriteWalksLinksToTheFolderAndNameTheyEndAt)
{
  TempFolder tmp;
  const FileRef real = tmp.write("a/b/real.kovr", "old");
  fs::create_symlink("a/b", tmp.ref("ab").path());
  fs::create_symlink("../ab/real.kovr", tmp.folder("c").child("to-real").path());
  fs::create_symlink("loop2", tmp.ref("loop1").path());
  fs::create_symlink("loop1", tmp.ref("loop2").path());
  struct Case
  {
    const char* path;
    OSErr expected;
    const char* folder;  // relative to the temporary folder
    const char* name;
  };
  const Case cases[] = {
      {"ab/real.kovr", 0, "a/b", "real.kovr"},
      {"c/to-real", 0, "a/b", "real.kovr"},
      {"c/../ab/./new.kovr", 0, "a/b", "new.kovr"},
      {"a/missing/new.kovr", dirNFErr, nullptr, nullptr},
      {"a/b/real.kovr/inside", dirNFErr, nullptr, nullptr},
      {"loop1", kvfs::kLinkLoopErr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    kvfs::WalkedTarget walked;
    EXPECT_EQ(kvfs::walkToWrite(tmp.root().path() + "/" + c.path, walked), c.expected);
    if (c.expected != 0)
      continue;
    EXPECT_EQ(walked.file, (FileRef{tmp.ref(c.folder).path(), c.name}));
    struct stat byWalk, byName;
    ASSERT_EQ(::fstat(walked.folder.get(), &byWalk), 0);
    ASSERT_EQ(::stat(tmp.ref(c.folder).path().c_str(), &byName), 0);
    EXPECT_EQ(byWalk.st_ino, byName.st_ino);
  }
  EXPECT_EQ(kvfs::replaceFileContents(tmp.ref("c/to-real"), "new", 3), 0);
  EXPECT_EQ(TempFolder::read(real), "new");
  EXPECT_TRUE(fs::is_symlink(tmp.ref("c/to-real").path()));
}

// A path's links are walked one disk at a time: a link on one disk to a
// link that leads onto another ends the walk on the other, and each step
// reads only the disk it lies on.
TEST(PathWalk, ALinkWalkEndsOnTheDiskItsLinksLeadTo)
{
  TempFolder tmp;
  const std::string local = kvfs::diskOfPath(tmp.root().path());
  const std::string proc = kvfs::diskOfPath("/proc/sys");
  ASSERT_FALSE(local.empty());
  ASSERT_NE(local, proc);
  fs::create_symlink("/proc/sys", tmp.ref("to-proc").path());
  fs::create_symlink("to-proc", tmp.ref("to-link").path());
  fs::create_symlink("sub/../file", tmp.ref("relative").path());
  tmp.write("file", "x");
  tmp.folder("sub");
  struct Case
  {
    std::string path;
    std::string walked;
    std::string disk;
  };
  const Case cases[] = {
      {tmp.ref("to-link").path() + "/kernel", "/proc/sys/kernel", proc},
      {tmp.ref("to-proc").path(), "/proc/sys", proc},
      {tmp.ref("relative").path(), tmp.ref("file").path(), local},
      {tmp.ref("missing/deeper").path(), tmp.ref("missing/deeper").path(), local},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    kvfs::LinkWalk walk(c.path);
    std::vector<std::string> disks;
    while (!walk.done()) {
      disks.push_back(walk.nextDisk());
      walk.step();
    }
    EXPECT_EQ(walk.path(), c.walked);
    EXPECT_EQ(walk.disk(), c.disk);
    // Its steps read the local disk first and the other one last.
    ASSERT_FALSE(disks.empty());
    EXPECT_EQ(disks.back(), c.disk);
    EXPECT_EQ(kvfs::walkedPath(c.path), c.walked);
  }
}

// The write-back's file keeps its ACL (another user granted read and
// write), every extended attribute and its mode.
TEST(PathWalk, AReplacedFileKeepsItsAclAndAttributes)
{
  TempFolder tmp;
  const FileRef file = tmp.write("shared.kovr", "old");
  ASSERT_EQ(::chmod(file.path().c_str(), 0640), 0);
  // A POSIX access ACL as the kernel stores it: a version, then tag,
  // permissions and id of each entry, little-endian.
  const auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
    std::string e(8, '\0');
    e[0] = char(tag & 0xff), e[1] = char(tag >> 8), e[2] = char(perm & 0xff);
    for (int k = 0; k < 4; ++k)
      e[4 + k] = char((id >> (8 * k)) & 0xff);
    return e;
  };
  const uint32_t none = 0xffffffff;
  const std::string acl = std::string("\x02\0\0\0", 4) + entry(0x01, 6, none) +
                          entry(0x02, 6, kOtherUser) + entry(0x04, 4, none) + entry(0x10, 6, none) +
                          entry(0x20, 0, none);
  if (::setxattr(file.path().c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
  ASSERT_EQ(::setxattr(file.path().c_str(), "user.note", "kept", 4, 0), 0);
  struct stat before;
  ASSERT_EQ(::stat(file.path().c_str(), &before), 0);
  ASSERT_EQ(kvfs::replaceFileContents(file, "new", 3), 0);
  EXPECT_EQ(TempFolder::read(file), "new");
  std::string read(acl.size() + 16, '\0');
  const ssize_t n =
      ::getxattr(file.path().c_str(), "system.posix_acl_access", read.data(), read.size());
  ASSERT_GT(n, 0);
  read.resize(size_t(n));
  EXPECT_EQ(read, acl);
  char note[8] = {};
  EXPECT_EQ(::getxattr(file.path().c_str(), "user.note", note, sizeof note), 4);
  EXPECT_STREQ(note, "kept");
  struct stat after;
  ASSERT_EQ(::stat(file.path().c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

}  // namespace

}  // namespace pathwalk_test
