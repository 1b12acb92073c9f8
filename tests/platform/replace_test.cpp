// Replacing a user's file: mode, owner, links and contents after a
// replacement of every kind of file, the failures the file layer's seam
// makes (the old file untouched, no temporary file left, the reason
// returned), and folders an ordinary user may not write or read.
#include "platform/replace.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "platform/files.h"
#include "tests/platform/tempfolder.h"

namespace replace_test {

namespace {

namespace fs = std::filesystem;

const std::string kOld = "the old contents of the file";
const std::string kNew = "new";

uint32_t modeOf(const FileRef& file)
{
  struct stat st;
  return ::stat(file.path().c_str(), &st) == 0 ? uint32_t(st.st_mode & 07777) : 0;
}

bool isLink(const std::string& path)
{
  return fs::is_symlink(fs::symlink_status(path));
}

struct FaultScope
{
  explicit FaultScope(kvfs::WriteFault fault) { kvfs::setWriteFaultForTests(fault); }
  ~FaultScope() { kvfs::setWriteFaultForTests(kvfs::WriteFault::none); }
};

TEST(ReplaceFile, EveryKindOfFileKeepsItsModeAndLinks)
{
  enum class Kind
  {
    plain,
    link,
    linkToLink,
    missing,
  };
  struct Case
  {
    const char* name;
    Kind kind;
    uint32_t mode;  // of the file (the links' target)
    OSErr result;
    uint32_t modeAfter;
    const std::string& contentsAfter;
  };
  const Case cases[] = {
      {"private 600", Kind::plain, 0600, 0, 0600, kNew},
      {"group 640", Kind::plain, 0640, 0, 0640, kNew},
      {"set-group-id 2664", Kind::plain, 02664, 0, 02664, kNew},
      {"read-only 444", Kind::plain, 0444, fLckdErr, 0444, kOld},
      {"owner read-only 464", Kind::plain, 0464, fLckdErr, 0464, kOld},
      {"link to a 640 file", Kind::link, 0640, 0, 0640, kNew},
      {"link to a link to a 600 file", Kind::linkToLink, 0600, 0, 0600, kNew},
      {"link to a 444 file", Kind::link, 0444, fLckdErr, 0444, kOld},
      {"new file", Kind::missing, 0, 0, 0666 & ~0022u, kNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder tmp;
    const FileRef real = tmp.ref("store/real.kovr");
    FileRef target = real;
    tmp.folder("store");
    if (c.kind != Kind::missing) {
      tmp.write("store/real.kovr", kOld);
      ASSERT_EQ(::chmod(real.path().c_str(), c.mode), 0);
      ASSERT_EQ(::setxattr(real.path().c_str(), "user.kovrelin.type", "qjKv", 4, 0) == 0,
                tmp.xattrSupported());
    }
    if (c.kind == Kind::link || c.kind == Kind::linkToLink) {
      tmp.folder("trees");
      fs::create_symlink("../store/real.kovr", tmp.ref("trees/linked.kovr").path());
      target = tmp.ref("trees/linked.kovr");
    }
    if (c.kind == Kind::linkToLink) {
      fs::create_symlink("linked.kovr", tmp.ref("trees/again.kovr").path());
      target = tmp.ref("trees/again.kovr");
    }
    const mode_t mask = ::umask(0022);
    EXPECT_EQ(kvfs::replaceFileContents(target, kNew.data(), kNew.size()), c.result);
    ::umask(mask);
    EXPECT_EQ(TempFolder::read(real), c.contentsAfter);
    EXPECT_EQ(modeOf(real), c.modeAfter);
    EXPECT_EQ(isLink(target.path()), c.kind == Kind::link || c.kind == Kind::linkToLink);
    if (c.kind == Kind::linkToLink) {
      EXPECT_TRUE(isLink(tmp.ref("trees/linked.kovr").path()));
    }
    if (c.kind != Kind::missing && tmp.xattrSupported()) {
      uint32_t type = 0, creator = 0;
      kvfs::readTypeAndCreator(real.path(), type, creator);
      EXPECT_EQ(type, kvfs::typeFromName("real.kovr"));
    }
    EXPECT_EQ(namesIn(real.parentRef()), std::vector<std::string>{"real.kovr"});
  }
}

TEST(ReplaceFile, OwnerAndGroupAreKeptWhereTheProcessMaySetThem)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root may give a file to another user";
  TempFolder tmp;
  const FileRef file = tmp.write("theirs.kovr", kOld);
  ASSERT_EQ(::chown(file.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(file.path().c_str(), 0640), 0);
  ASSERT_EQ(kvfs::replaceFileContents(file, kNew.data(), kNew.size()), 0);
  struct stat st;
  ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(TempFolder::read(file), kNew);
}

// Each fault of the seam, met by a writer of a whole buffer, by one that
// writes through a fork of the temporary file, and by one that writes the
// temporary file by its name (a library) and only commits through the
// layer.
TEST(ReplaceFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
  using kvfs::WriteFault;
  enum class Writer
  {
    buffer,
    fork,
    byName,
  };
  struct Case
  {
    WriteFault fault;
    Writer writer;
    OSErr reason;
  };
  const Case cases[] = {
      {WriteFault::noSpace, Writer::buffer, dskFulErr},
      {WriteFault::noSpace, Writer::fork, dskFulErr},
      {WriteFault::noSpace, Writer::byName, dskFulErr},
      {WriteFault::permissionDenied, Writer::buffer, permErr},
      {WriteFault::permissionDenied, Writer::fork, permErr},
      {WriteFault::permissionDenied, Writer::byName, permErr},
      {WriteFault::shortWrite, Writer::buffer, kvfs::kShortWriteErr},
      {WriteFault::shortWrite, Writer::fork, kvfs::kShortWriteErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fault " << int(c.fault) << ", writer " << int(c.writer));
    TempFolder tmp;
    const FileRef file = tmp.write("tree.kovr", kOld);
    ASSERT_EQ(::chmod(file.path().c_str(), 0600), 0);
    OSErr err = 0;
    {
      FaultScope fault(c.fault);
      kvfs::FileReplacement r;
      err = r.begin(file);
      if (err == 0 && c.writer == Writer::buffer) {
        err = r.write(0, kNew.data(), kNew.size());
      } else if (err == 0 && c.writer == Writer::fork) {
        int16_t fork = kvfs::openFork(r.temporary(), fsWrPerm);
        ASSERT_NE(fork, 0);
        err = kvfs::writeFork(fork, 0, kNew.size(), kNew.data());
        kvfs::closeFork(fork);
      } else if (err == 0) {
        std::ofstream(r.temporary().path(), std::ios::binary | std::ios::trunc) << kNew;
      }
      if (err == 0)
        err = r.commit();
    }
    EXPECT_EQ(err, c.reason);
    EXPECT_EQ(TempFolder::read(file), kOld);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(namesIn(tmp.root()), std::vector<std::string>{"tree.kovr"});
  }
}

// A temporary file is named in the folder only where the file system
// cannot make an unnamed one (the seam's named temporaries).
TEST(ReplaceFile, AReplacementLeftUncommittedRemovesItsTemporaryFile)
{
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    kvfs::setReplaceSeamForTests({.namedTemporaries = named, .hook = {}});
    TempFolder tmp;
    const FileRef file = tmp.write("tree.kovr", kOld);
    {
      kvfs::FileReplacement r;
      ASSERT_EQ(r.begin(file), 0);
      EXPECT_EQ(r.finalTarget(), file);
      EXPECT_EQ(r.write(0, kNew.data(), kNew.size()), 0);
      EXPECT_EQ(namesIn(tmp.root()).size(), named ? 2u : 1u);
    }
    kvfs::setReplaceSeamForTests({});
    EXPECT_EQ(TempFolder::read(file), kOld);
    EXPECT_EQ(namesIn(tmp.root()), std::vector<std::string>{"tree.kovr"});
  }
}

TEST(ReplaceFile, AnOrdinaryUserIsRefusedWhatTheFolderOrFileDoesNotAllow)
{
  TempFolder tmp;
  ASSERT_EQ(::chmod(tmp.root().path().c_str(), 0755), 0);
  const FileRef locked = tmp.folder("locked");
  const FileRef inLocked = tmp.write("locked/tree.kovr", kOld);
  ASSERT_EQ(::chmod(inLocked.path().c_str(), 0666), 0);
  ASSERT_EQ(::chmod(locked.path().c_str(), 0555), 0);
  const FileRef others = tmp.write("others.kovr", kOld);
  ASSERT_EQ(::chmod(others.path().c_str(), 0644), 0);
  const FileRef closed = tmp.folder("closed");
  tmp.write("closed/inside.kovr", kOld);
  ASSERT_EQ(::chmod(closed.path().c_str(), 0), 0);
  // Another user's file, when there is another user to own it.
  const bool othersFile = ::geteuid() == 0;
  EXPECT_TRUE(RunAsOrdinaryUser([&] {
    bool ok = true;
    // The folder refuses the temporary file: the file stays as it was.
    ok = ok && kvfs::replaceFileContents(inLocked, kNew.data(), kNew.size()) == permErr;
    ok = ok && TempFolder::read(inLocked) == kOld;
    // Another user's file that this user may not write: replacing it would
    // take it from its owner.
    ok = ok &&
         (!othersFile || kvfs::replaceFileContents(others, kNew.data(), kNew.size()) == wrPermErr);
    // A folder of mode 000 and a path inside it: permission denied, not
    // "does not exist".
    ok = ok && kvfs::canListFolder(closed) == permErr;
    ok = ok && kvfs::reachItem(closed.child("inside.kovr")) == permErr;
    ok = ok && kvfs::reachItem(tmp.ref("nothing")) == fnfErr;
    ok = ok && kvfs::canListFolder(tmp.root()) == 0;
    return ok;
  }));
  ::chmod(locked.path().c_str(), 0755);
  ::chmod(closed.path().c_str(), 0755);
  EXPECT_EQ(TempFolder::read(others), kOld);
  EXPECT_EQ(namesIn(locked), std::vector<std::string>{"tree.kovr"});
}

}  // namespace

}  // namespace replace_test
