#include "platform/files.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <glib.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/quitwatch.h"
#include "platform/replace.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/loadtime.h"

namespace files_test {

namespace {

constexpr uint32_t code(const char (&s)[5])
{
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

class FilesTest : public ::testing::Test
{
protected:
  FileRef makeFile(const std::string& name, const std::string& bytes = "")
  {
    return tmp.write(name, bytes);
  }

  TempFolder tmp;
  const FileRef& root = tmp.root();
};

TEST(FileRefTest, PathsSplitIntoFolderAndName)
{
  struct Case
  {
    const char* path;
    const char* parent;
    const char* name;
  };
  const Case cases[] = {
      {"/a/b", "/a", "b"},  {"/a/b/", "/a", "b"}, {"/a/./c/../b", "/a", "b"},
      {"/top", "/", "top"}, {"/", "/", ""},       {"/x/y z.kovr", "/x", "y z.kovr"},
  };
  for (const Case& c : cases) {
    FileRef ref = FileRef::fromPath(c.path);
    EXPECT_EQ(ref.parent, c.parent) << c.path;
    EXPECT_EQ(ref.name, c.name) << c.path;
    EXPECT_EQ(FileRef::fromPath(ref.serialise()), ref) << c.path;
  }
  EXPECT_TRUE(FileRef::fromPath("").empty());
  EXPECT_EQ(FileRef::fromPath("/a").child("b").path(), "/a/b");
  EXPECT_EQ(FileRef::fromPath("/").child("b").path(), "/b");
  EXPECT_EQ(FileRef::fromPath("/a/b/c").parentRef().path(), "/a/b");
}

TEST(FileTypeTest, ExtensionTableIsCaseSensitiveOnLastFourCharacters)
{
  struct Case
  {
    const char* name;
    uint32_t type;
  };
  const Case cases[] = {
      {"picture.JPG", code("JPEG")},
      {"picture.jpg", code("JPEG")},
      {"picture.jpeg", 0},
      {"picture.Jpg", 0},
      {"shot.pct", code("PICT")},
      {"shotPICT", code("PICT")},
      {".pct", 0},
      {"a.tif", code("TIFF")},
      {"a.TIFF", code("TIFF")},
      {"a.tiff", 0},
      {"a.png", 0},
      {"song.AIF", code("AIFF")},
      {"songaiff", code("AIFF")},
      {"clip.mov", code("MooV")},
      {"clip.AVI", code("VfW ")},
      {"tree.kovr", code("qjKv")},
      {"treekovr", code("qjKv")},
      {"tree.elev", code("qjKv")},
      {"kovr", 0},
      {"tree.KOVR", 0},
      {"notes.scl", code("TEXT")},
      {"noextension", 0},
      {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kvfs::typeFromName(c.name), c.type) << c.name;
}

// The listing's information says what the typing by bytes needs: a regular
// file (links followed) and its length.
TEST_F(FilesTest, InfoTellsRegularFilesAndTheirSizeLinksFollowed)
{
  const FileRef file = makeFile("data", std::string(20000, 'x'));
  std::filesystem::create_symlink(file.path(), root.child("link").path());
  std::filesystem::create_symlink(root.child("gone").path(), root.child("dangling").path());
  ASSERT_EQ(mkfifo(root.child("pipe").path().c_str(), 0600), 0);
  kvfs::createFolder(root.child("folder"));
  struct Case
  {
    const char* name;
    bool isFile;
    int64_t size;
    bool read;
  };
  const Case cases[] = {
      {"data", true, 20000, true}, {"link", true, 20000, true}, {"dangling", false, 0, false},
      {"pipe", false, 0, false},   {"folder", false, 0, false},
  };
  for (const Case& c : cases) {
    FileInfo info;
    ASSERT_EQ(kvfs::getInfo(root.child(c.name), info), 0) << c.name;
    EXPECT_EQ(info.targetIsFile, c.isFile) << c.name;
    EXPECT_EQ(info.size, c.size) << c.name;
    EXPECT_EQ(kvfs::mayTypeFromContents(info), c.read) << c.name;
  }
  for (const FolderEntry& entry : kvfs::listFolder(root)) {
    FileInfo info;
    kvfs::getInfo(root.child(entry.name), info);
    EXPECT_EQ(entry.info.targetIsFile, info.targetIsFile) << entry.name;
    EXPECT_EQ(entry.info.size, info.size) << entry.name;
  }
}

// The bytes at 14,220 type a file: the tree code in a tree's length, the
// same code in one section's length a compiled tree by its ".cpNM" name;
// a file too short is not read.
TEST_F(FilesTest, ContentsGiveTheTreeCodeAtByte14220)
{
  auto contents = [](size_t size, const char* at14220) {
    std::string bytes(size, '\0');
    bytes.replace(14220, 4, at14220, 4);
    return bytes;
  };
  struct Case
  {
    const char* name;
    std::string bytes;
    uint32_t type;
  };
  const Case cases[] = {
      {"noext", contents(29256, "qjKv"), code("qjKv")},
      {"T.KOVR", contents(14224, "qjKv"), code("qjKv")},
      {"other", contents(29256, "qjKV"), 0},
      {"sub.cp11", contents(14264, "qjKv"), code("st11")},
      {"sub.Cp44", contents(14264, "qjKv"), code("st44")},
      {"sub.cp45", contents(14264, "qjKv"), 0},
      {"sub.cp05", contents(14264, "qjKv"), 0},
      {".cp12", contents(14264, "qjKv"), 0},
      {"sub", contents(14264, "qjKv"), 0},
      {"short", std::string(14223, 'q'), 0},
  };
  for (const Case& c : cases) {
    const FileRef file = makeFile(c.name, c.bytes);
    FileInfo info;
    ASSERT_EQ(kvfs::getInfo(file, info), 0);
    EXPECT_EQ(kvfs::typeFromContents(file, info), c.type) << c.name;
  }
  for (uint32_t type : {code("qjKv"), code("st11"), code("st25"), code("st44")})
    EXPECT_TRUE(kvfs::isContentsType(type));
  for (uint32_t type : {code("st15"), code("st45"), code("st10"), code("st51"), code("TEXT")})
    EXPECT_FALSE(kvfs::isContentsType(type));
}

TEST_F(FilesTest, TypeAndCreatorAreKeptInExtendedAttributes)
{
  FileRef file = makeFile("data.bin", "x");
  FileInfo info;
  ASSERT_EQ(kvfs::getInfo(file, info), 0);
  EXPECT_EQ(info.fileType, 0u);
  // Also succeeds where the file system keeps no attributes.
  ASSERT_EQ(kvfs::setTypeAndCreator(file, code("ecpl"), code("Qjpr")), 0);
  if (!tmp.xattrSupported())
    GTEST_SKIP() << "no user extended attributes here";
  ASSERT_EQ(kvfs::getInfo(file, info), 0);
  EXPECT_EQ(info.fileType, code("ecpl"));
  EXPECT_EQ(info.creator, code("Qjpr"));
  EXPECT_EQ(kvfs::setTypeAndCreator(root.child("missing"), 1, 2), fnfErr);
}

TEST_F(FilesTest, ListingIsSortedByteWiseAndReportsKinds)
{
  for (const char* name : {"b", "B", "a", "\xC3\xA9t\xC3\xA9", "Z", "_"})
    makeFile(name);
  ASSERT_EQ(kvfs::createFolder(root.child("m")), 0);
  EXPECT_EQ(kvfs::createFolder(root.child("m")), dupFNErr);
  std::filesystem::create_directory_symlink(root.child("m").path(), root.child("link").path());

  OSErr err = 1;
  std::vector<FolderEntry> entries = kvfs::listFolder(root, &err);
  EXPECT_EQ(err, 0);
  std::vector<std::string> names;
  for (const FolderEntry& e : entries)
    names.push_back(e.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"B", "Z", "_", "a", "b", "link", "m", "\xC3\xA9t\xC3\xA9"}));
  const FolderEntry& link = entries[5];
  EXPECT_TRUE(link.info.isLink);
  EXPECT_FALSE(link.info.isFolder);
  EXPECT_TRUE(link.info.targetIsFolder);
  EXPECT_TRUE(entries[6].info.isFolder);

  // The names alone, in the same order, with the kinds the listing gives.
  ASSERT_EQ(::mkfifo(root.child("pipe").path().c_str(), 0600), 0);
  names.push_back("pipe");
  std::sort(names.begin(), names.end());
  err = 1;
  const std::vector<kvfs::ListedName> listed = kvfs::listFolderNames(root, &err);
  EXPECT_EQ(err, 0);
  std::vector<std::string> listedNames;
  for (const kvfs::ListedName& e : listed) {
    listedNames.push_back(e.name);
    if (e.kind == kvfs::ListedKind::kUnknown)
      continue;  // a file system that does not say
    using enum kvfs::ListedKind;
    const kvfs::ListedKind expected = e.name == "m"      ? kFolder
                                      : e.name == "link" ? kLink
                                      : e.name == "pipe" ? kOther
                                                         : kFile;
    EXPECT_EQ(e.kind, expected) << e.name;
  }
  EXPECT_EQ(listedNames, names);

  kvfs::listFolder(root.child("nothere"), &err);
  EXPECT_EQ(err, fnfErr);
  err = 0;
  EXPECT_TRUE(kvfs::listFolderNames(root.child("nothere"), &err).empty());
  EXPECT_EQ(err, fnfErr);
}

// A listing asked for once a quit is under way reads no item: however many
// the folder holds, the program's end waits for none of them.
TEST_F(FilesTest, AQuitEndsAListingBeforeItsNextItem)
{
  for (const char* name : {"a", "b", "c"})
    makeFile(name);
  kvquit::noteDisplayLost();
  OSErr err = 0;
  EXPECT_TRUE(kvfs::listFolder(root, &err).empty());
  EXPECT_EQ(err, kvfs::kQuitErr);
  kvquit::resetForTesting();
  EXPECT_EQ(kvfs::listFolder(root, &err).size(), 3u);
  EXPECT_EQ(err, 0);
}

TEST_F(FilesTest, ForksReadWriteAndRespectPermissions)
{
  FileRef file = makeFile("f", "hello");
  int16_t reader = kvfs::openFork(file, fsRdPerm);
  ASSERT_GT(reader, 0);
  char buf[8] = {};
  size_t actual = 0;
  EXPECT_EQ(kvfs::readFork(reader, 1, 8, buf, actual), eofErr);
  EXPECT_EQ(actual, 4u);
  EXPECT_EQ(std::string(buf, 4), "ello");
  EXPECT_EQ(kvfs::writeFork(reader, 0, 1, "x"), wrPermErr);
  EXPECT_EQ(kvfs::setForkSize(reader, 0), wrPermErr);
  EXPECT_EQ(kvfs::closeFork(reader), 0);
  EXPECT_EQ(kvfs::closeFork(reader), rfNumErr);
  EXPECT_EQ(kvfs::readFork(reader, 0, 1, buf, actual), rfNumErr);

  int16_t writer = kvfs::openFork(file, fsRdWrPerm);
  ASSERT_GT(writer, 0);
  EXPECT_EQ(kvfs::writeFork(writer, 7, 2, "ab"), 0);
  int64_t size = 0;
  EXPECT_EQ(kvfs::forkSize(writer, size), 0);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(kvfs::setForkSize(writer, 3), 0);
  EXPECT_EQ(kvfs::forkSize(writer, size), 0);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(kvfs::closeFork(writer), 0);
}

TEST_F(FilesTest, OnlyRegularFilesOpen)
{
  OSErr err = 0;
  EXPECT_EQ(kvfs::openFork(root, fsRdPerm, &err), 0);
  EXPECT_EQ(err, notAFileErr);
  EXPECT_EQ(kvfs::openFork(root.child("missing"), fsRdPerm, &err), 0);
  EXPECT_EQ(err, fnfErr);
  // A pipe with no writer would block a plain open for ever.
  FileRef pipe = root.child("pipe");
  ASSERT_EQ(mkfifo(pipe.path().c_str(), 0600), 0);
  EXPECT_EQ(kvfs::openFork(pipe, fsRdPerm, &err), 0);
  EXPECT_EQ(err, kvfs::kSpecialFileErr);
  EXPECT_EQ(kvfs::openFork(FileRef{}, fsRdPerm, &err), 0);
}

// Every reader opens a user's file through openToRead: what is not a regular
// file is refused at once with its reason, and nothing ever waits on it.
TEST_F(FilesTest, OpenToReadKeepsOnlyRegularFiles)
{
  const FileRef file = makeFile("picture.png", "12345");
  const FileRef folder = tmp.folder("folder");
  const FileRef pipe = root.child("pipe");
  ASSERT_EQ(mkfifo(pipe.path().c_str(), 0600), 0);
  const FileRef socketFile = root.child("socket");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketFile.path().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const FileRef dangling = root.child("dangling");
  ASSERT_EQ(::symlink(root.child("gone").path().c_str(), dangling.path().c_str()), 0);
  const FileRef locked = makeFile("locked", "x");
  ASSERT_EQ(::chmod(locked.path().c_str(), 0), 0);
  // The superuser reads a file of mode 000 all the same.
  const OSErr lockedResult = ::geteuid() == 0 ? 0 : permErr;

  struct Case
  {
    std::string path;
    OSErr expected;
  };
  const Case cases[] = {
      {file.path(), 0},
      {folder.path(), notAFileErr},
      {pipe.path(), kvfs::kSpecialFileErr},
      {socketFile.path(), kvfs::kSpecialFileErr},
      {"/dev/zero", kvfs::kSpecialFileErr},
      {dangling.path(), fnfErr},
      {locked.path(), lockedResult},
      {"", fnfErr},
  };
  for (const Case& c : cases) {
    kvfs::ReadableFile opened;
    EXPECT_EQ(kvfs::openToRead(c.path, opened), c.expected) << c.path;
    EXPECT_EQ(opened.isOpen(), c.expected == 0) << c.path;
    EXPECT_FALSE(kvfs::readFailureText(c.expected).empty());
  }
  ::close(sock);

  kvfs::ReadableFile opened;
  ASSERT_EQ(kvfs::openToRead(file.path(), opened), 0);
  EXPECT_EQ(opened.size(), 5);
  char bytes[8] = {};
  EXPECT_EQ(opened.readAt(1, bytes, sizeof bytes), 4);
  EXPECT_STREQ(bytes, "2345");
  // Reads never wait, even once the file is known to be regular.
  EXPECT_NE(::fcntl(opened.fd(), F_GETFL) & O_NONBLOCK, 0);
  kvfs::ReadableFile again;
  ASSERT_EQ(kvfs::openToRead(file.path(), again), 0);
  EXPECT_EQ(again.stamp(), opened.stamp());
  EXPECT_EQ(kvfs::readFailureText(kvfs::kSpecialFileErr), "it is a pipe or a device, not a file");
}

// A file that another program changes after the opening is never read half
// old, half new, by either way of reading: each read stops at the size the
// file had when opened and, when the file has grown, shrunk or been written
// since, is refused with the reason.
TEST_F(FilesTest, FilesChangedSinceTheOpeningAreRefused)
{
  struct Case
  {
    const char* what;
    std::function<void(const std::string& path)> change;
    OSErr expected;
  };
  const Case cases[] = {
      {"left alone", [](const std::string&) {}, 0},
      {"grown",
       [](const std::string& path) {
         std::ofstream(path, std::ios::binary | std::ios::app) << "and more";
       },
       kvfs::kChangedErr},
      {"shrunk", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 2), 0); },
       kvfs::kChangedErr},
      {"rewritten in place",
       [](const std::string& path) {
         std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << "HELLO";
         const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
       },
       kvfs::kChangedErr},
      // Its bytes swapped for others of the same size, its modification time
      // then set back as it was (touch -r): the status change time tells.
      {"rewritten in place and dated back",
       [](const std::string& path) {
         struct stat before;
         ASSERT_EQ(::stat(path.c_str(), &before), 0);
         // Past the file system's clock step, so that the write is dated anew.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << "HELLO";
         const timespec back[2] = {{0, UTIME_OMIT}, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), back, 0), 0);
       },
       kvfs::kChangedErr},
      // Dates past what nanoseconds since the epoch can count.
      {"dated in the year 2300",
       [](const std::string& path) {
         const timespec far[2] = {{0, UTIME_OMIT}, {10413792000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), far, 0), 0);
       },
       kvfs::kChangedErr},
      {"dated in the year 1500",
       [](const std::string& path) {
         const timespec far[2] = {{0, UTIME_OMIT}, {-14831769600, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), far, 0), 0);
       },
       kvfs::kChangedErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FileRef file = makeFile(std::string(c.what) + ".kovr", "hello");
    kvfs::ReadableFile opened;
    ASSERT_EQ(kvfs::openToRead(file.path(), opened), 0);
    OSErr forkErr = 0;
    const int16_t fork = kvfs::openFork(file, fsRdPerm, &forkErr);
    ASSERT_EQ(forkErr, 0);
    c.change(file.path());
    kvfs::ReadableFile again;
    ASSERT_EQ(kvfs::openToRead(file.path(), again), 0);
    EXPECT_EQ(again.stamp() == opened.stamp(), c.expected == 0);

    char bytes[64] = {};
    OSErr err = 0;
    const int64_t got = opened.readAt(0, bytes, sizeof bytes, &err);
    EXPECT_EQ(got, c.expected == 0 ? 5 : -1);
    EXPECT_EQ(err, c.expected);
    std::vector<unsigned char> whole;
    EXPECT_EQ(opened.readAll(whole, 1000), c.expected);

    size_t actual = 0;
    char forkBytes[64] = {};
    EXPECT_EQ(kvfs::readFork(fork, 0, sizeof forkBytes, forkBytes, actual),
              c.expected == 0 ? eofErr : c.expected);
    // Nothing past the size at the opening is ever read.
    EXPECT_EQ(std::string(bytes).find("more"), std::string::npos);
    EXPECT_EQ(std::string(forkBytes).find("more"), std::string::npos);
    EXPECT_LE(actual, 5u);
    int64_t size = 0;
    EXPECT_EQ(kvfs::forkSize(fork, size), 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(kvfs::closeFork(fork), 0);
  }
  EXPECT_EQ(kvfs::readFailureText(kvfs::kChangedErr), "it changed while it was read");

  // A fork's own writes are no change: its reads follow them.
  const FileRef written = makeFile("written", "abc");
  const int16_t writer = kvfs::openFork(written, fsRdWrPerm);
  ASSERT_GT(writer, 0);
  ASSERT_EQ(kvfs::writeFork(writer, 3, 3, "def"), 0);
  char bytes[8] = {};
  size_t actual = 0;
  EXPECT_EQ(kvfs::readFork(writer, 0, 6, bytes, actual), 0);
  EXPECT_STREQ(bytes, "abcdef");
  EXPECT_EQ(kvfs::closeFork(writer), 0);
}

// A regular file whose opening or read would wait is refused at once with
// its reason: one under another holder's lease (whose opening would
// otherwise wait for the lease to be given up), and the kernel's log, a
// file of size 0 whose reads wait for the next message.
TEST_F(FilesTest, FilesThatWouldWaitAreRefusedAtOnce)
{
  const FileRef leased = makeFile("leased.png", "hello");
  {
    HeldLease lease(leased);
    if (!lease.held())
      GTEST_SKIP() << "no leases on this file system";
    // At once: within a second of the time this process could run, where
    // a wait for the lease would take the kernel's 45 s.
    LoadClock clock;
    const double start = clock.now();
    kvfs::ReadableFile opened;
    EXPECT_EQ(kvfs::openToRead(leased.path(), opened), kvfs::kNoAnswerErr);
    OSErr err = 0;
    EXPECT_EQ(kvfs::openFork(leased, fsRdPerm, &err), 0);
    EXPECT_EQ(err, kvfs::kNoAnswerErr);
    EXPECT_LT(clock.now() - start, 1.0);
  }
  EXPECT_EQ(kvfs::readFailureText(kvfs::kNoAnswerErr), "it does not answer");

  kvfs::ReadableFile log;
  if (kvfs::openToRead("/proc/kmsg", log) == 0) {
    EXPECT_EQ(log.size(), 0);
    char bytes[16];
    EXPECT_EQ(log.readAt(0, bytes, sizeof bytes), 0);
  }
}

// Failures name their real cause: what stands in a file's place, a name or
// a path longer than the system allows.
TEST_F(FilesTest, FailuresNameTheirCause)
{
  const FileRef folder = tmp.folder("folder");
  const FileRef pipe = root.child("pipe");
  ASSERT_EQ(mkfifo(pipe.path().c_str(), 0600), 0);
  const FileRef longName = root.child(std::string(300, 'n'));
  std::string deep = root.path();
  while (deep.size() < 4986)
    deep += "/" + std::string(200, 'd');
  const FileRef longPath = FileRef::fromPath(deep);
  const char kBytes[] = "x";
  OSErr err = 0;
  kvfs::openFork(longName, fsRdPerm, &err);
  EXPECT_EQ(err, bdNamErr);
  EXPECT_EQ(kvfs::reachItem(longPath), bdNamErr);
  EXPECT_EQ(kvfs::replaceFileContents(folder, kBytes, 1), notAFileErr);
  EXPECT_EQ(kvfs::replaceFileContents(pipe, kBytes, 1), kvfs::kSpecialFileErr);
  EXPECT_EQ(kvfs::replaceFileContents(longPath, kBytes, 1), bdNamErr);
  EXPECT_EQ(kvfs::replaceFailureText(bdNamErr), "the name or its path is too long");
  EXPECT_EQ(kvfs::replaceFailureText(notAFileErr), "it is a folder, not a file");
  EXPECT_EQ(kvfs::replaceFailureText(kvfs::kSpecialFileErr),
            "it is a pipe or a device, not a file");
}

// A rename never replaces an item of the new name, of any kind.
TEST_F(FilesTest, RenameKeepsAnItemOfTheNewName)
{
  const FileRef file = makeFile("a", "first");
  makeFile("b", "second");
  tmp.folder("c");
  EXPECT_EQ(kvfs::renameItem(file, "b"), dupFNErr);
  EXPECT_EQ(kvfs::renameItem(file, "c"), dupFNErr);
  EXPECT_EQ(TempFolder::read(root.child("b")), "second");
  EXPECT_EQ(kvfs::renameItem(file, "d"), 0);
  EXPECT_EQ(TempFolder::read(root.child("d")), "first");
  EXPECT_FALSE(kvfs::exists(file));
}

TEST_F(FilesTest, CreateFileNeverTouchesAnExistingOne)
{
  bool created = false;
  FileRef file = root.child("new");
  EXPECT_EQ(kvfs::createFile(file, created), 0);
  EXPECT_TRUE(created);
  makeFile("old", "keep");
  EXPECT_EQ(kvfs::createFile(root.child("old"), created), 0);
  EXPECT_FALSE(created);
  EXPECT_EQ(std::filesystem::file_size(root.child("old").path()), 4u);
  EXPECT_EQ(kvfs::createFile(root.child("no/such"), created), fnfErr);
}

// A file written in place (a palette, a filter, a table the program
// saves) is opened through its walked folder: made with its codes where it
// is missing, kept (bytes and codes) where it is there, through the user's
// own link to it, never through another user's link on the way.
TEST_F(FilesTest, AForkToWriteInPlaceGoesOnlyWhereTheWalkLeads)
{
  bool created = false;
  OSErr err = 0;
  int16_t fork = kvfs::openForkToWrite(root.child("made"), {code("TEXT"), code("Qjpr")}, &created);
  ASSERT_NE(fork, 0);
  EXPECT_TRUE(created);
  EXPECT_EQ(kvfs::closeFork(fork), 0);
  uint32_t type = 0, creator = 0;
  kvfs::readTypeAndCreator(root.child("made").path(), type, creator);
  EXPECT_EQ(type, code("TEXT"));
  EXPECT_EQ(creator, code("Qjpr"));
  makeFile("real", "keep");
  std::filesystem::create_symlink("real", root.child("mine").path());
  fork = kvfs::openForkToWrite(root.child("mine"), {code("PNGf"), 0}, &created);
  ASSERT_NE(fork, 0);
  EXPECT_FALSE(created);
  EXPECT_EQ(kvfs::writeFork(fork, 0, 2, "KE"), 0);
  EXPECT_EQ(kvfs::closeFork(fork), 0);
  EXPECT_EQ(TempFolder::read(root.child("real")), "KEep");
  kvfs::readTypeAndCreator(root.child("real").path(), type, creator);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(kvfs::openForkToWrite(root.child("no/such"), {}, nullptr, &err), 0);
  EXPECT_EQ(err, dirNFErr);
  if (::geteuid() != 0)
    return;
  std::filesystem::create_symlink(root.path(), root.child("via").path());
  ASSERT_EQ(::lchown(root.child("via").path().c_str(), 12345, 12345), 0);
  EXPECT_EQ(kvfs::openForkToWrite(root.child("via").child("real"), {}, nullptr, &err), 0);
  EXPECT_EQ(err, kvfs::kOthersLinkErr);
  EXPECT_EQ(TempFolder::read(root.child("real")), "KEep");
}

// Where other users may make names in the folder (a sticky folder every
// user may write to among them), a file written in place is only the
// user's own with no other name: a pipe at the name, another user's file,
// or his hard link to the user's notes is refused with its reason and left
// as it was; the user's own file is written.
TEST_F(FilesTest, AForkToWriteInASharedFolderIsOnlyTheUsersOwnFile)
{
  ASSERT_EQ(::chmod(root.path().c_str(), 01777), 0);
  const FileRef notes = makeFile("notes", "the user's notes");
  const FileRef table = root.child("table");
  struct Case
  {
    const char* what;
    bool needsRoot;
    std::function<void()> make;
    OSErr said;
  };
  const Case cases[] = {
      {"a pipe", false, [&] { ASSERT_EQ(::mkfifo(table.path().c_str(), 0600), 0); },
       kvfs::kSpecialFileErr},
      {"another user's file", true,
       [&] {
         makeFile("table", "his table");
         ASSERT_EQ(::chown(table.path().c_str(), 12345, 12345), 0);
       },
       kvfs::kOthersFileErr},
      {"a hard link to the user's notes", false,
       [&] { std::filesystem::create_hard_link(notes.path(), table.path()); },
       kvfs::kHardLinkedErr},
      {"the user's own file", false, [&] { makeFile("table", "my table"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0)
      continue;
    std::filesystem::remove(table.path());
    c.make();
    OSErr err = 0;
    const int16_t fork = kvfs::openForkToWrite(table, {}, nullptr, &err);
    EXPECT_EQ(err, c.said);
    EXPECT_EQ(fork != 0, c.said == 0);
    if (fork != 0) {
      EXPECT_EQ(kvfs::writeFork(fork, 0, 2, "MY"), 0);
      EXPECT_EQ(kvfs::closeFork(fork), 0);
    }
    EXPECT_EQ(TempFolder::read(notes), "the user's notes");
    if (c.said == 0) {
      EXPECT_EQ(TempFolder::read(table), "MY table");  // written in place
    }
  }
}

// The text as a regular expression that matches it alone.
std::string literally(const std::string& text)
{
  std::string out;
  for (char c : text) {
    if (std::strchr("\\^$.|?*+()[]{}", c))
      out += '\\';
    out += c;
  }
  return out;
}

// The configuration folder from the environment, each case in a process of
// its own: GLib reads the home folder once per process. The child prints
// what it found and whether GLib's own configuration folder agrees.
TEST(ConfigFolderDeathTest, FollowsTheDesktopRulesAsGLibDoes)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const std::string databaseHome = user->pw_dir;
  struct Case
  {
    const char* name;
    const char* config;  // XDG_CONFIG_HOME, null: unset
    const char* home;    // HOME, null: unset
    std::string folder;  // the configuration folder, or "" for none
    std::string why;     // said when there is none
    bool glibAgrees;     // GLib's own rule gives the same folder
  };
  const Case cases[] = {
      {"HOME unset: the password database's home", nullptr, nullptr,
       FileRef::fromPath(databaseHome).child(".config").path(), "", true},
      {"HOME set", nullptr, "/somewhere/home", "/somewhere/home/.config", "", true},
      {"XDG_CONFIG_HOME set", "/somewhere/config", "/somewhere/home", "/somewhere/config", "",
       true},
      {"XDG_CONFIG_HOME empty", "", "/somewhere/home", "/somewhere/home/.config", "", true},
      {"XDG_CONFIG_HOME relative: ignored", "relative/config", "/somewhere/home",
       "/somewhere/home/.config", "", false},
      {"HOME relative", nullptr, "relative/home", "",
       "the home folder \"relative/home\" is not an absolute path", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = "config=\\[" + literally(c.folder) + "\\] why=\\[" +
                                 literally(c.why) + "\\]" + (c.glibAgrees ? " glib=agrees" : "");
    EXPECT_EXIT(
        {
          auto set = [](const char* name, const char* value) {
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
          };
          set("XDG_CONFIG_HOME", c.config);
          set("HOME", c.home);
          std::string why;
          const std::string found = kvfs::userConfigFolder(&why).path();
          const bool agrees = !found.empty() && found == g_get_user_config_dir();
          std::fprintf(stderr, "config=[%s] why=[%s]%s\n", found.c_str(), why.c_str(),
                       agrees ? " glib=agrees" : "");
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), expected);
  }
}

// Where the preferences go in a configuration folder, or why nowhere; nothing
// is made by asking. The cases that need a folder this process may not
// write run as an ordinary user when the test runs as root.
TEST_F(FilesTest, PreferencesFolderIsOneThatCanBeWrittenOrSaysWhy)
{
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  const std::string base = root.path();
  struct Case
  {
    const char* name;
    std::function<FileRef()> prepare;  // makes the folders, gives the configuration folder
    bool ordinaryUser;
    std::string folder;  // relative to the test folder; "" for none
    std::string why;
  };
  auto folderOfMode = [&](const std::string& relative, mode_t mode) {
    const FileRef f = tmp.folder(relative);
    ::chmod(f.path().c_str(), mode);
    return f;
  };
  const Case cases[] = {
      {"the home folder missing", [&] { return tmp.ref("gone/.config"); }, false, "",
       base + "/gone does not exist"},
      {"the home folder read-only", [&] { return folderOfMode("ro", 0555).child(".config"); }, true,
       "", base + "/ro cannot be written: permission denied"},
      {"a home without .config", [&] { return tmp.folder("home").child(".config"); }, false,
       "home/.config/kovrelin", ""},
      {"a configuration folder given", [&] { return tmp.folder("config"); }, false,
       "config/kovrelin", ""},
      {"the configuration folder a file", [&] { return tmp.write("file"); }, false, "",
       base + "/file is not a folder"},
      {"its kovrelin a file",
       [&] {
         tmp.write("c2/kovrelin");
         return tmp.ref("c2");
       },
       false, "", base + "/c2/kovrelin is not a folder"},
      {"its kovrelin read-only",
       [&] {
         folderOfMode("c3/kovrelin", 0555);
         return tmp.ref("c3");
       },
       true, "", base + "/c3/kovrelin cannot be written: permission denied"},
      {"its kovrelin present", [&] { return tmp.folder("c4/kovrelin").parentRef(); }, false,
       "c4/kovrelin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRef config = c.prepare();
    const bool existed = kvfs::exists(config);
    auto check = [&] {
      std::string why;
      const FileRef folder = kvfs::preferencesFolderIn(config, &why);
      const bool ok =
          folder.path() == (c.folder.empty() ? "" : tmp.ref(c.folder).path()) && why == c.why;
      if (!ok)
        std::fprintf(stderr, "gave [%s], why [%s]\n", folder.path().c_str(), why.c_str());
      return ok;
    };
    EXPECT_TRUE(c.ordinaryUser ? RunAsOrdinaryUser(check) : check());
    EXPECT_EQ(kvfs::exists(config), existed);
  }
}

TEST(AppFoldersTest, ExecutableFolderHoldsThisTest)
{
  FileRef folder = kvfs::executableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(kvfs::isRegularFile(folder.child("test_platform")));
}

}  // namespace

}  // namespace files_test
