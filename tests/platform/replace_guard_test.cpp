// What a replacement guards against: a file that moved between its read
// and the rename (another program's save) keeps the other program's bytes;
// a link swapped over the temporary file's name is never written through;
// a file the replacement could not keep whole is left as it is; the
// temporary files a process cut short left behind go at the next
// replacement in their folder.
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/replace.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/fardisk.h"

namespace replace_guard_test {

namespace {

namespace fs = std::filesystem;

const std::string kOld = "the tree as it was read";
const std::string kNew = "the tree written back";
const std::string kSaved = "saved by another program meanwhile";
constexpr uid_t kOtherUser = 12345;

struct stat statOf(const FileRef& file)
{
  struct stat st
  {};
  ::lstat(file.path().c_str(), &st);
  return st;
}

kvfs::FileStamp stampNow(const FileRef& file)
{
  kvfs::ReadableFile f;
  return kvfs::openToRead(file.path(), f) == 0 ? f.stamp() : kvfs::FileStamp{};
}

// The seam for the length of a test, cleared at its end.
struct SeamScope
{
  explicit SeamScope(kvfs::ReplaceSeam seam) { kvfs::setReplaceSeamForTests(std::move(seam)); }
  ~SeamScope() { kvfs::setReplaceSeamForTests({}); }
};

// Writes kNew over `file` as the write-back does: only over the bytes read
// (the stamp taken before), only a file kept whole.
OSErr writeBack(const FileRef& file, const kvfs::FileStamp& read,
                kvfs::FileStamp* written = nullptr)
{
  kvfs::FileReplacement r;
  OSErr err = r.begin(file, {.onlyOverRead = true, .read = read, .onlyWhole = true});
  if (err == 0)
    err = r.write(0, kNew.data(), kNew.size());
  if (err == 0)
    err = r.commit();
  if (written)
    *written = r.written();
  return err;
}

TEST(ReplaceGuard, AFileThatMovedBeforeTheRenameKeepsWhatAnotherProgramMadeOfIt)
{
  struct Case
  {
    const char* name;
    void (*meanwhile)(const FileRef& target);
    const char* after;  // null: the file is gone
    bool moved = true;
  };
  const Case cases[] = {
      {"nothing", [](const FileRef&) {}, kNew.c_str(), false},
      {"written in place",
       [](const FileRef& t) {
         std::ofstream(t.path(), std::ios::binary | std::ios::trunc) << kSaved;
       },
       kSaved.c_str()},
      {"replaced by a rename",
       [](const FileRef& t) {
         std::ofstream(t.path() + ".new", std::ios::binary) << kSaved;
         fs::rename(t.path() + ".new", t.path());
       },
       kSaved.c_str()},
      {"touched, the same bytes",
       [](const FileRef& t) {
         const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ::utimensat(AT_FDCWD, t.path().c_str(), times, 0);
       },
       kOld.c_str()},
      {"removed", [](const FileRef& t) { fs::remove(t.path()); }, nullptr},
  };
  // Before the compare, and after it, as the rename is about to be made:
  // a save that lands there is found by a look at the file replaced once
  // it has left its name, and put back; on a disk that exchanges two names
  // and on one that refuses it (FUSE and network disks).
  for (const bool exchanges : {true, false})
    for (const kvfs::ReplaceStep when :
         {kvfs::ReplaceStep::beforeRename, kvfs::ReplaceStep::afterCompare})
      for (const bool named : {false, true})
        for (const Case& c : cases) {
          SCOPED_TRACE(testing::Message()
                       << c.name << (named ? ", named" : ", unnamed")
                       << (when == kvfs::ReplaceStep::afterCompare ? ", after the compare"
                                                                   : ", before the compare")
                       << (exchanges ? "" : ", no exchange"));
          TempFolder tmp;
          const FileRef tree = tmp.write("tree.kovr", kOld);
          const kvfs::FileStamp read = stampNow(tree);
          SeamScope seam({.namedTemporaries = named,
                          .renameFlagsRefused = !exchanges,
                          .hook = [&](kvfs::ReplaceStep step, const FileRef& f) {
                            if (step == when) {
                              EXPECT_EQ(f, tree);
                              c.meanwhile(f);
                            }
                          }});
          kvfs::FileStamp written;
          const OSErr err = writeBack(tree, read, &written);
          EXPECT_EQ(err, c.moved ? kvfs::kChangedErr : 0);
          if (c.after) {
            EXPECT_EQ(TempFolder::read(tree), c.after);
            EXPECT_EQ(namesIn(tmp.root()), std::vector<std::string>{"tree.kovr"});
          } else {
            EXPECT_TRUE(namesIn(tmp.root()).empty());
          }
          // The write is known by the file it made, as the file then stands.
          if (!c.moved) {
            EXPECT_EQ(written, stampNow(tree));
            EXPECT_NE(written.inode, read.inode);
          }
        }
}

// A save that lands just as the new file takes the name, by a program
// that held the file open and writes into it, or by one that saves by a
// rename: kept, and said, on either kind of disk; nothing of the
// replacement's own is left, and the sweep of temporaries could take none
// of it.
TEST(ReplaceGuard, ASaveLandingAsTheNewFileTakesTheNameIsKept)
{
  for (const bool exchanges : {true, false})
    for (const bool byRename : {false, true}) {
      SCOPED_TRACE(testing::Message() << (byRename ? "saved by a rename" : "written in place")
                                      << (exchanges ? "" : ", no exchange"));
      TempFolder tmp;
      const FileRef tree = tmp.write("tree.kovr", kOld);
      const kvfs::FileStamp read = stampNow(tree);
      // The other program opened the file before the write began.
      const int held = ::open(tree.path().c_str(), O_WRONLY);
      ASSERT_GE(held, 0);
      SeamScope seam(
          {.renameFlagsRefused = !exchanges, .hook = [&](kvfs::ReplaceStep step, const FileRef& f) {
             if (step != kvfs::ReplaceStep::renamed)
               return;
             if (byRename) {
               std::ofstream(f.path() + ".new", std::ios::binary) << kSaved;
               fs::rename(f.path() + ".new", f.path());
             } else {
               ASSERT_EQ(::pwrite(held, kSaved.data(), kSaved.size(), 0), ssize_t(kSaved.size()));
             }
           }});
      EXPECT_EQ(writeBack(tree, read), kvfs::kChangedErr);
      ::close(held);
      EXPECT_EQ(TempFolder::read(tree).substr(0, kSaved.size()), kSaved);
      EXPECT_EQ(namesIn(tmp.root()), std::vector<std::string>{"tree.kovr"});
    }
}

// While the user's file is moved aside (a disk without the exchange), an
// item takes its name: the new file never replaces it. The user's own save
// supersedes the file moved aside; another user's file, a link or a folder
// keep the user's file beside them under a name that says so, and the
// write says whose the item at the name is, never "another program's
// save" for another user's file. In the user's own folder and in a sticky
// one every user may make names in (1777), where another user's create
// can take the free name.
TEST(ReplaceGuard, ANameTakenWhileTheFileIsAsideIsNeverReplaced)
{
  struct Case
  {
    const char* name;
    bool needsRoot;
    void (*take)(const FileRef& tree);
    bool (*holds)(const FileRef& tree);
    OSErr said;
  };
  const Case cases[] = {
      {"the user's own save", false,
       [](const FileRef& t) { std::ofstream(t.path(), std::ios::binary) << kSaved; },
       [](const FileRef& t) { return TempFolder::read(t) == kSaved; }, kvfs::kChangedErr},
      {"another user's file", true,
       [](const FileRef& t) {
         std::ofstream(t.path(), std::ios::binary) << kSaved;
         ASSERT_EQ(::chown(t.path().c_str(), kOtherUser, kOtherUser), 0);
       },
       [](const FileRef& t) {
         return TempFolder::read(t) == kSaved && statOf(t).st_uid == kOtherUser;
       },
       kvfs::kTakenByOtherUserErr},
      {"the user's link", false,
       [](const FileRef& t) { fs::create_symlink("elsewhere", t.path()); },
       [](const FileRef& t) { return S_ISLNK(statOf(t).st_mode); }, kvfs::kNameTakenErr},
      {"a folder", false, [](const FileRef& t) { fs::create_directory(t.path()); },
       [](const FileRef& t) { return S_ISDIR(statOf(t).st_mode); }, kvfs::kNameTakenErr},
  };
  const std::string kept = "tree (yours, its name taken).kovr";
  for (const mode_t folderMode : {0700, 01777})
    for (const bool named : {false, true})
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (named ? ", named" : ", unnamed")
                                        << ", folder " << std::oct << folderMode);
        if (c.needsRoot && ::geteuid() != 0)
          continue;
        TempFolder tmp;
        ASSERT_EQ(::chmod(tmp.root().path().c_str(), folderMode), 0);
        const FileRef tree = tmp.write("tree.kovr", kOld);
        const kvfs::FileStamp read = stampNow(tree);
        SeamScope seam({.namedTemporaries = named,
                        .renameFlagsRefused = true,
                        .hook = [&](kvfs::ReplaceStep step, const FileRef&) {
                          if (step == kvfs::ReplaceStep::setAside)
                            c.take(tree);
                        }});
        kvfs::FileReplacement r;
        ASSERT_EQ(r.begin(tree, {.onlyOverRead = true, .read = read, .onlyWhole = true}), 0);
        ASSERT_EQ(r.write(0, kNew.data(), kNew.size()), 0);
        EXPECT_EQ(r.commit(), c.said);
        EXPECT_TRUE(c.holds(tree)) << "the item at the name was replaced";
        if (c.said == kvfs::kChangedErr) {
          EXPECT_EQ(namesIn(tmp.root()), std::vector<std::string>{"tree.kovr"});
        } else {
          EXPECT_EQ(r.keptAs(), kept);
          EXPECT_EQ(TempFolder::read(tmp.ref(kept)), kOld);
          EXPECT_EQ(namesIn(tmp.root()), (std::vector<std::string>{kept, "tree.kovr"}));
        }
      }
}

// On a disk with neither rename flags nor hard links (the far disk refusing
// both), no call could give the new file the name without possibly
// replacing a save landing there: the write over what was read leaves the
// tree as it is and says why, and leaves nothing of its own; a write the
// user aimed at a file (an export) still replaces it.
TEST(ReplaceGuard, ADiskWithoutRenameFlagsOrLinksNeverRenamesOntoTheName)
{
  TempFolder work;
  FarDisk far(work, 0);
  if (!far.mounted())
    GTEST_SKIP() << far.why();
  ASSERT_TRUE(far.control("flags=refuse links=refuse attributes=serve"));
  const FileRef tree = FileRef::fromPath(far.path() + "/tree.kovr");
  std::ofstream(tree.path(), std::ios::binary) << kOld;
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    SeamScope seam({.namedTemporaries = named});
    EXPECT_EQ(writeBack(tree, stampNow(tree)), kvfs::kNoSafeNameErr);
    EXPECT_EQ(TempFolder::read(tree), kOld);
    EXPECT_EQ(namesIn(work.ref("source")), std::vector<std::string>{"tree.kovr"});
  }
  const FileRef picture = FileRef::fromPath(far.path() + "/picture.png");
  EXPECT_EQ(kvfs::replaceFileContents(picture, kNew.data(), kNew.size()), 0);
  EXPECT_EQ(TempFolder::read(picture), kNew);
}

pid_t deadProcess()
{
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// A disk that fails just as the file replaced has left its name (moved
// aside, or exchanged with the new file): the write says the disk's error,
// never another program's save, and the user's file is under its name or
// under the name it was set aside under, which the sweep of temporaries
// never removes. A later run puts the only copy (moved aside, its name
// free) back at its name, and removes the copy an exchange superseded
// (the new file holds the name).
TEST(ReplaceGuard, ADiskFailingAsTheFileIsSetAsideLosesNothing)
{
  for (const bool exchanges : {true, false}) {
    SCOPED_TRACE(exchanges ? "exchanged" : "moved aside");
    TempFolder work;
    FarDisk far(work, 0);
    if (!far.mounted())
      GTEST_SKIP() << far.why();
    const FileRef tree = FileRef::fromPath(far.path() + "/tree.kovr");
    std::ofstream(tree.path(), std::ios::binary) << kOld;
    const kvfs::FileStamp read = stampNow(tree);
    std::string aside;
    {
      SeamScope seam(
          {.renameFlagsRefused = !exchanges, .hook = [&](kvfs::ReplaceStep step, const FileRef& f) {
             if (step == kvfs::ReplaceStep::setAside) {
               aside = f.name;
               ASSERT_TRUE(far.control("mode=fail"));
             }
           }});
      kvfs::FileReplacement r;
      ASSERT_EQ(r.begin(tree, {.onlyOverRead = true, .read = read}), 0);
      ASSERT_EQ(r.write(0, kNew.data(), kNew.size()), 0);
      EXPECT_EQ(r.commit(), ioErr);
      EXPECT_EQ(r.keptAs(), aside);
    }
    ASSERT_TRUE(far.control("mode=serve"));
    const FileRef source = work.ref("source");
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(TempFolder::read(source.child(aside)), kOld);
    for (const std::string& name : namesIn(source)) {
      if (name.ends_with(kvfs::temporaryPlace())) {
        EXPECT_NE(TempFolder::read(source.child(name)), kOld)
            << name << " holds the user's file under a name the sweep removes";
      }
    }
    // A later run's first write in the folder, the maker of the file set
    // aside gone.
    const std::string pid = "-" + std::to_string(::getpid()) + "-";
    const size_t at = aside.find(pid);
    ASSERT_NE(at, std::string::npos);
    const std::string gone = aside.substr(0, at) + "-" + std::to_string(deadProcess()) + "-" +
                             aside.substr(at + pid.size());
    fs::rename(source.child(aside).path(), source.child(gone).path());
    const std::string picture = "a picture";
    ASSERT_EQ(
        kvfs::replaceFileContents(source.child("picture.png"), picture.data(), picture.size()), 0);
    EXPECT_EQ(TempFolder::read(tree), exchanges ? kNew : kOld);
    for (const std::string& name : namesIn(source)) {
      if (name != "tree.kovr") {
        EXPECT_NE(TempFolder::read(source.child(name)), kOld) << name;
      }
    }
  }
}

// From the walk on, no step of a write names its path again: another
// user exchanges the walked folder with a decoy of his (his trees, his
// attributes) just after the walk, and a link of his to the user's private
// file over the new file as soon as it lands. The write-back reads and
// keeps only the user's own bytes and attributes, writes into the folder
// it walked to, and marks only the file it made.
TEST(ReplaceGuard, NoStepAfterTheWalkNamesThePathAgain)
{
  TempFolder tmp;
  const std::string kTail = "the user's own tail";
  const FileRef tree = tmp.write("shared/trees/tree.kovr", kOld + kTail);
  const FileRef decoy = tmp.write("shared/decoy/tree.kovr", kOld + "ATTACKER-TAIL-MARK");
  const FileRef secret = tmp.write("secret", "private bytes");
  ASSERT_EQ(::setxattr(tree.path().c_str(), "user.note", "mine", 4, 0), 0);
  ASSERT_EQ(::setxattr(decoy.path().c_str(), "user.note", "his!", 4, 0), 0);
  const kvfs::FileStamp read = stampNow(tree);
  const std::string folder = tmp.ref("shared/trees").path();
  const std::string other = tmp.ref("shared/decoy").path();
  SeamScope seam({.hook = [&](kvfs::ReplaceStep step, const FileRef& f) {
    if (step == kvfs::ReplaceStep::walked) {
      ASSERT_EQ(::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE), 0);
    } else if (step == kvfs::ReplaceStep::renamed) {
      // The walked folder now stands at the decoy's name.
      fs::create_symlink(secret.path(), other + "/bait");
      fs::rename(other + "/bait", other + "/" + f.name);
    }
  }});
  kvfs::FileReplacement r;
  ASSERT_EQ(r.begin(tree, {.onlyOverRead = true,
                           .read = read,
                           .onlyWhole = true,
                           .codes = {0x50524546, 0x4B767221}}),
            0);
  std::vector<unsigned char> bytes;
  ASSERT_EQ(r.original().readAll(bytes, 1 << 20), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kOld + kTail);
  ASSERT_EQ(r.write(0, bytes.data(), bytes.size()), 0);
  // The link came after the new file landed: the write did land, and says
  // that another item took the name (a link is no save).
  EXPECT_EQ(r.commit(), kvfs::kNameTakenErr);
  EXPECT_EQ(TempFolder::read(secret), "private bytes");
  char value[8] = {};
  EXPECT_LT(::getxattr(secret.path().c_str(), "user.kovrelin.type", value, sizeof value), 0);
  // The decoy, now at the user's folder's name, is as he left it.
  EXPECT_EQ(TempFolder::read(tmp.ref("shared/trees/tree.kovr")), kOld + "ATTACKER-TAIL-MARK");
  // The user's folder, now at the decoy's name, holds the user's bytes
  // under the link: the new file was made there, named as the file.
  EXPECT_EQ(namesIn(FileRef::fromPath(other)), std::vector<std::string>{"tree.kovr"});
}

// The names of temporary files cannot be foreseen: another user who makes
// every name the old pattern gave (the process id and a count from 0) in
// advance holds none of them; a name he does hold is passed over; where
// he holds every name tried, the write says so.
TEST(ReplaceGuard, TemporaryNamesCannotBeForeseenAndTakenNamesArePassedOver)
{
  TempFolder tmp;
  const FileRef picture = tmp.write("shared/picture.png", kOld);
  ASSERT_EQ(::chmod(tmp.ref("shared").path().c_str(), 01777), 0);
  const std::string here = kvfs::temporaryPlace();
  const std::string pid = std::to_string(::getpid());
  for (int n = 0; n < 100; ++n)
    tmp.write("shared/.picture.png.kv" + pid + "-" + std::to_string(n) + "-" + here, "his");
  std::set<std::string> names;
  for (const bool named : {true, false}) {
    SeamScope seam(
        {.namedTemporaries = named, .hook = [&](kvfs::ReplaceStep step, const FileRef& f) {
           if (step == kvfs::ReplaceStep::temporaryNamed)
             names.insert(f.name);
         }});
    for (int k = 0; k < 20; ++k)
      ASSERT_EQ(kvfs::replaceFileContents(picture, kNew.data(), kNew.size()), 0);
  }
  EXPECT_EQ(names.size(), 40u) << "every temporary name new";
  EXPECT_EQ(TempFolder::read(picture), kNew);
  // Names he took in advance, where he could foresee them, are passed over.
  for (uint64_t n = 0; n < 3; ++n)
    tmp.write("shared/" + kvfs::temporaryNameForTests("picture.png", n), "his");
  {
    SeamScope seam({.namedTemporaries = true, .foreseenNames = true});
    EXPECT_EQ(kvfs::replaceFileContents(picture, kOld.data(), kOld.size()), 0);
    EXPECT_EQ(TempFolder::read(picture), kOld);
  }
  for (uint64_t n = 3; n < 100; ++n)
    tmp.write("shared/" + kvfs::temporaryNameForTests("picture.png", n), "his");
  SeamScope seam({.namedTemporaries = true, .foreseenNames = true});
  EXPECT_EQ(kvfs::replaceFileContents(picture, kNew.data(), kNew.size()), kvfs::kNamesTakenErr);
  EXPECT_EQ(TempFolder::read(picture), kOld);
}

// Another user who may rename in the folder puts a link to a private file
// in place of the temporary file's name as soon as it appears: the write
// never reaches the private file, and the tree's name never becomes a link.
TEST(ReplaceGuard, ALinkSwappedOverTheTemporaryNameIsNeverWrittenThrough)
{
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    TempFolder tmp;
    const FileRef folder = tmp.folder("trees");
    const FileRef tree = tmp.write("trees/tree.kovr", kOld);
    const FileRef secret = tmp.write("secret", "private bytes");
    ASSERT_EQ(::chmod(secret.path().c_str(), 0600), 0);
    const struct stat secretBefore = statOf(secret);
    std::string swapped;
    SeamScope seam(
        {.namedTemporaries = named, .hook = [&](kvfs::ReplaceStep step, const FileRef& f) {
           if (step != kvfs::ReplaceStep::temporaryNamed)
             return;
           fs::create_symlink(secret.path(), folder.child("bait").path());
           fs::rename(folder.child("bait").path(), f.path());
           swapped = f.name;
         }});
    kvfs::FileReplacement r;
    OSErr err = r.begin(tree, {.onlyOverRead = true, .read = stampNow(tree), .onlyWhole = true});
    ASSERT_EQ(err, 0);
    // A library writing by path writes through the descriptor.
    std::ofstream(r.temporary().path(), std::ios::binary | std::ios::trunc) << kNew;
    EXPECT_EQ(r.commit(), kvfs::kSharedFolderErr);
    EXPECT_FALSE(swapped.empty());
    EXPECT_EQ(TempFolder::read(secret), "private bytes");
    const struct stat secretAfter = statOf(secret);
    EXPECT_EQ(secretAfter.st_ino, secretBefore.st_ino);
    EXPECT_EQ(secretAfter.st_uid, secretBefore.st_uid);
    EXPECT_EQ(secretAfter.st_mode, secretBefore.st_mode);
    EXPECT_EQ(TempFolder::read(tree), kOld);
    EXPECT_TRUE(S_ISREG(statOf(tree).st_mode));
    // Nothing of the replacement's own is left: only the other user's link.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{swapped, "tree.kovr"}));
  }
}

// A file the write-back could not replace whole is left as it is, with
// its reason; one it can is written.
TEST(ReplaceGuard, OnlyAFileKeptWholeIsReplaced)
{
  const bool root = ::geteuid() == 0;
  struct Case
  {
    const char* name;
    bool needsRoot;
    uint32_t folderMode;
    void (*make)(const FileRef& folder, const FileRef& tree);
    OSErr result;
  };
  const Case cases[] = {
      {"a plain file", false, 0755, [](const FileRef&, const FileRef&) {}, 0},
      {"a file with two more hard links", false, 0755,
       [](const FileRef& folder, const FileRef& tree) {
         fs::create_hard_link(tree.path(), folder.child("again.kovr").path());
         fs::create_hard_link(tree.path(), folder.child("more.kovr").path());
       },
       kvfs::kHardLinkedErr},
      {"another user's 666 file", true, 0755,
       [](const FileRef&, const FileRef& tree) {
         ::chown(tree.path().c_str(), kOtherUser, kOtherUser);
         ::chmod(tree.path().c_str(), 0666);
       },
       kvfs::kOthersFileErr},
      {"a folder every user may write", false, 0777, [](const FileRef&, const FileRef&) {},
       kvfs::kSharedFolderErr},
      {"a folder every user may write, sticky", false, 01777, [](const FileRef&, const FileRef&) {},
       0},
      {"another user's folder", true, 0755,
       [](const FileRef& folder, const FileRef&) {
         ::chown(folder.path().c_str(), kOtherUser, kOtherUser);
       },
       kvfs::kOthersFolderErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root)
      continue;
    TempFolder tmp;
    const FileRef folder = tmp.folder("trees");
    const FileRef tree = tmp.write("trees/tree.kovr", kOld);
    c.make(folder, tree);
    ASSERT_EQ(::chmod(folder.path().c_str(), c.folderMode), 0);
    const struct stat before = statOf(tree);
    EXPECT_EQ(writeBack(tree, stampNow(tree)), c.result);
    const struct stat after = statOf(tree);
    EXPECT_EQ(TempFolder::read(tree), c.result == 0 ? kNew : kOld);
    EXPECT_EQ(after.st_ino != before.st_ino, c.result == 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    for (const std::string& name : namesIn(folder))
      EXPECT_NE(name.front(), '.') << name;
  }
}

// A link another user made is not followed to write, for any writer; the
// user's own link is, and stays a link.
TEST(ReplaceGuard, OnlyTheUsersOwnLinksAreFollowedToWrite)
{
  TempFolder tmp;
  const FileRef real = tmp.write("real.kovr", kOld);
  const FileRef own = tmp.ref("own.kovr");
  fs::create_symlink("real.kovr", own.path());
  EXPECT_EQ(kvfs::replaceFileContents(own, kNew.data(), kNew.size()), 0);
  EXPECT_EQ(TempFolder::read(real), kNew);
  EXPECT_TRUE(S_ISLNK(statOf(own).st_mode));
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root may give a link to another user";
  const FileRef theirs = tmp.ref("theirs.kovr");
  fs::create_symlink("real.kovr", theirs.path());
  ASSERT_EQ(::lchown(theirs.path().c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(kvfs::replaceFileContents(theirs, kOld.data(), kOld.size()), kvfs::kOthersLinkErr);
  EXPECT_EQ(TempFolder::read(real), kNew);
  EXPECT_EQ(kvfs::replaceFailureText(kvfs::kOthersLinkErr),
            "it is reached through another user's link");
}

// Temporary files of the program's pattern whose process is gone are
// removed at the first replacement in their folder, where their name says
// this machine, boot and pid namespace; a living process's, another
// user's, another place's (another machine, boot or pid namespace, where
// the process id names some other process) and every look-alike of the
// user's stay.
TEST(ReplaceGuard, OnlyTemporaryFilesOfAProcessGoneHereAreRemoved)
{
  TempFolder tmp;
  const std::string here = kvfs::temporaryPlace();
  ASSERT_EQ(here.size(), 12u);
  const std::string elsewhere = here == "000000000000" ? "000000000001" : "000000000000";
  const std::string dead = std::to_string(deadProcess());
  const std::string self = std::to_string(::getpid());
  const std::vector<std::string> gone = {".tree.kovr.kv" + dead + "-0-" + here,
                                         ".other.kovr.kv" + dead + "-12-" + here};
  std::vector<std::string> kept = {
      ".tree.kovr.kv" + self + "-7-" + here,  // this process's own, in use
      ".tree.kovr.kv1-0-" + here,             // a living process's
      ".tree.kovr.kv" + dead + "-0-" + elsewhere,
      ".holiday notes.kv" + dead + "-2",  // the user's look-alikes
      ".tree.kovr.kv" + dead + "-0",
      ".tree.kovr.kv" + dead + "-x-" + here,
      "tree.kovr.kv" + dead + "-0-" + here,
      "tree.kovr"};
  for (const std::string& name : gone)
    tmp.write(name, "half a tree");
  for (const std::string& name : kept)
    tmp.write(name, name == "tree.kovr" ? kOld : "another file");
  // One of the pattern with a second name is the user's too.
  const std::string linked = ".linked.kovr.kv" + dead + "-1-" + here;
  tmp.write(linked, "kept by its other name");
  ASSERT_EQ(::link(tmp.ref(linked).path().c_str(), tmp.ref("other name").path().c_str()), 0);
  kept.push_back(linked);
  kept.push_back("other name");
  if (::geteuid() == 0) {
    const FileRef theirs = tmp.write(".theirs.kovr.kv" + dead + "-3-" + here, "theirs");
    ASSERT_EQ(::chown(theirs.path().c_str(), kOtherUser, kOtherUser), 0);
    kept.push_back(theirs.name);
  }
  std::sort(kept.begin(), kept.end());
  ASSERT_EQ(kvfs::replaceFileContents(tmp.ref("tree.kovr"), kNew.data(), kNew.size()), 0);
  EXPECT_EQ(namesIn(tmp.root()), kept);
  EXPECT_EQ(TempFolder::read(tmp.ref("tree.kovr")), kNew);
  EXPECT_TRUE(kvfs::isOwnTemporaryOf("tree.kovr", ".tree.kovr.kv" + self + "-7-" + here));
  EXPECT_FALSE(kvfs::isOwnTemporaryOf("tree.kovr", ".tree.kovr.kv" + dead + "-7-" + here));
  EXPECT_FALSE(kvfs::isOwnTemporaryOf("tree.kovr", ".tree.kovr.kv" + self + "-7-" + elsewhere));
}

// In this process, now: a mount namespace of its own, where /proc is an
// empty folder.
bool hideProc()
{
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0 && ::access("/proc/self/fd", F_OK) != 0;
}

// Whether a process can hide /proc from itself here.
bool procCanBeHidden()
{
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(hideProc() ? 0 : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Where the system shows no /proc (a sandbox or a container without it),
// in a process of its own whose mount namespace hides /proc: a write-back
// over what was read is made where the path is the user's and root's
// alone, its file taken for the one read; a write in a folder where others
// may rename what the path leads through is refused with its reason, the
// file left as it was. Only root may make the namespace.
TEST(ReplaceWithoutProcDeathTest, WritesWhereThePathIsTheUsersAloneOrSaysWhy)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root may hide /proc in a mount namespace";
  if (!procCanBeHidden())
    GTEST_SKIP() << "/proc cannot be hidden here (a chroot whose folder is no mount point)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TempFolder tmp;
        const FileRef tree = tmp.write("tree.kovr", kOld);
        const FileRef shared = tmp.write("shared/picture.png", kOld);
        ::chmod(shared.parent.c_str(), 0777);
        const kvfs::FileStamp read = stampNow(tree);
        if (!hideProc()) {
          std::fprintf(stderr, "/proc could not be hidden\n");
          ::_exit(1);
        }
        const OSErr written = writeBack(tree, read);
        const OSErr inShared = kvfs::replaceFileContents(shared, kNew.data(), kNew.size());
        std::fprintf(stderr, "write-back %d, %s; in a shared folder %d, %s; %zu names\n", written,
                     TempFolder::read(tree).c_str(), inShared, TempFolder::read(shared).c_str(),
                     namesIn(tmp.root()).size() + namesIn(FileRef::fromPath(shared.parent)).size());
        std::error_code ignored;
        fs::remove_all(tmp.root().path(), ignored);
        ::_exit(0);
      },
      testing::ExitedWithCode(0),
      "write-back 0, " + kNew + "; in a shared folder " + std::to_string(kvfs::kNoOpenFilesErr) +
          ", " + kOld + "; 3 names");
}

}  // namespace

}  // namespace replace_guard_test
