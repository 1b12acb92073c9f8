// A tree written back over its file keeps every byte the document does not
// hold: the inlet codes past a member's inputs, the records' unused word,
// the records past the count and the trailer's unused bytes, in the main
// tree and in its compiled sub-trees, come back as the file had them, and
// the file byte for byte, the bytes after its last section and its access
// list too; an older file comes back in the current format and, written
// back again, stays so.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/xattr.h>
#include <vector>

#include "document/treefile.h"
#include "engine/protocol.h"
#include "foundation/appshell.h"
#include "foundation/bigendian.h"
#include "platform/replace.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/tempfolder.h"

namespace treefile_writeback_test {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes readAll(const FileRef& file)
{
  std::ifstream in(file.path(), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const FileRef& file, const Bytes& bytes)
{
  std::ofstream(file.path(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

kvfs::FileStamp stampNow(const FileRef& file)
{
  kvfs::ReadableFile f;
  return kvfs::openToRead(file.path(), f) == 0 ? f.stamp() : kvfs::FileStamp{};
}

// The tree read as the browser reads it and written back over its file.
OSErr readAndWriteBack(const FileRef& file)
{
  auto world = kvsample::makeWorld(1);
  sSoundfunc sound{};
  const kvfs::FileStamp read = stampNow(file);
  OSErr err = paramErr;
  if (arb_READ(&world->doc, file, true, true, &sound) == kTreeReadOK)
    err = KV_writeTreeBack(&world->doc, file, &sound, read, nullptr);
  arb_Clear(&world->doc, true, true);
  gKovrelinWorld = nullptr;
  return err;
}

// Fills what a section's readers never look at with bytes of its own: the
// inlet codes past each member's inputs (with codes the reader accepts),
// each record's unused word, a record past the count and the trailer's
// unused bytes.
void markUnheldBytes(unsigned char* section)
{
  const int count = be::get_u16(section + 2);
  for (int i = 0; i < count; ++i) {
    unsigned char* rec = section + kComponentRecordsOffset + size_t(i) * kComponentRecordSize;
    for (int k = KV_familyInputs(be::get_u16(rec + kRecFamily)); k < 4; ++k)
      be::put_u16(rec + kRecInletCodes + 2 * size_t(k), uint16_t(7 + k));
    be::put_u32(rec + 52, 0xDEADBEEF);
  }
  if (count < kMaxComponents)
    section[kComponentRecordsOffset + size_t(count) * kComponentRecordSize + 40] = 0x5A;
  for (size_t at :
       {kSectionSelection2Offset + 2, kSectionMagicOffset + 4, kSectionRootSlotOffset + 2})
    section[at] = 0xA5;
}

struct TreeWriteBack : testing::Test
{
  void SetUp() override
  {
    previous = SetAlertSoundProc([](bool) {});
  }
  void TearDown() override { SetAlertSoundProc(previous); }
  FileRef copyOfFixture(const char* name)
  {
    const fs::path from = fs::path(KV_SOURCE_DIR) / "tests/fixtures/trees" / name;
    const FileRef to = tmp.ref(name);
    fs::copy_file(from, to.path());
    return to;
  }
  TempFolder tmp;
  AlertSoundProc previous = nullptr;
};

TEST_F(TreeWriteBack, EveryByteTheDocumentDoesNotHoldIsKept)
{
  for (const char* name : {"one_component.kovr", "blend_with_keys.kovr", "compiled_subtree.kovr"}) {
    SCOPED_TRACE(name);
    // Written back once first: a fixture without sound settings gets them
    // then (the current format carries them).
    const FileRef file = copyOfFixture(name);
    ASSERT_EQ(readAndWriteBack(file), 0);
    Bytes marked = readAll(file);
    ASSERT_GE(marked.size(), kTreeRecordSize);
    for (size_t at = 0; at < marked.size(); at += at == 0 ? kTreeRecordSize : kComponentSectionSize)
      markUnheldBytes(marked.data() + at);
    writeAll(file, marked);
    ASSERT_EQ(readAndWriteBack(file), 0);
    const Bytes written = readAll(file);
    ASSERT_EQ(written.size(), marked.size());
    for (size_t at = 0; at < written.size(); ++at)
      ASSERT_EQ(written[at], marked[at]) << "byte " << at;
  }
}

TEST_F(TreeWriteBack, AnOlderFileComesBackInTheCurrentFormatAndStaysSo)
{
  const FileRef file = copyOfFixture("version17_inputs.kovr");
  ASSERT_EQ(readAndWriteBack(file), 0);
  const Bytes once = readAll(file);
  ASSERT_EQ(once.size(), kTreeRecordSize);
  EXPECT_EQ(be::get_i16(once.data()), kTreeVersion);
  ASSERT_EQ(readAndWriteBack(file), 0);
  EXPECT_EQ(readAll(file), once);
}

// Bytes after the last section the reader reads are no part of the tree,
// but the file's: a write-back keeps them after the sections it writes,
// whatever came before them (a record alone, compiled sub-trees, an older
// file's narrower record).
TEST_F(TreeWriteBack, TheBytesAfterTheLastSectionAreKept)
{
  Bytes trailing(1000);
  for (size_t i = 0; i < trailing.size(); ++i)
    trailing[i] = static_cast<unsigned char>(i * 7 + 3);
  for (const char* name :
       {"one_component.kovr", "compiled_subtree.kovr", "version17_inputs.kovr"}) {
    SCOPED_TRACE(name);
    const FileRef plain = copyOfFixture(name);
    ASSERT_EQ(readAndWriteBack(plain), 0);
    const Bytes expected = [&] {
      Bytes b = readAll(plain);
      b.insert(b.end(), trailing.begin(), trailing.end());
      return b;
    }();
    fs::remove(plain.path());
    const FileRef file = copyOfFixture(name);
    Bytes withTail = readAll(file);
    withTail.insert(withTail.end(), trailing.begin(), trailing.end());
    writeAll(file, withTail);
    ASSERT_EQ(readAndWriteBack(file), 0);
    EXPECT_EQ(readAll(file), expected);
    fs::remove(file.path());
  }
}

// Another user who may rename in the folder that holds the user's trees
// folder exchanges it with a decoy of his once the write-back has walked
// to it: the write-back reads the tree it walked to through the
// descriptor it found it by, so that no byte of his decoy (its tail)
// reaches the user's tree, and his decoy stays as he made it.
TEST_F(TreeWriteBack, AFolderExchangedAfterTheWalkLendsNoByteOfItsOwn)
{
  const std::string mark = "ATTACKER-TAIL-MARK";
  const FileRef file = copyOfFixture("one_component.kovr");
  ASSERT_EQ(readAndWriteBack(file), 0);
  const Bytes own = readAll(file);
  fs::create_directories(tmp.ref("shared/trees").path());
  fs::create_directories(tmp.ref("shared/decoy").path());
  const FileRef tree = tmp.ref("shared/trees/t.kovr");
  const FileRef decoy = tmp.ref("shared/decoy/t.kovr");
  writeAll(tree, own);
  Bytes his = own;
  his.insert(his.end(), mark.begin(), mark.end());
  writeAll(decoy, his);
  const std::string trees = tmp.ref("shared/trees").path();
  const std::string decoyFolder = tmp.ref("shared/decoy").path();
  kvfs::setReplaceSeamForTests(
      {.namedTemporaries = true, .hook = [&](kvfs::ReplaceStep step, const FileRef&) {
         if (step == kvfs::ReplaceStep::temporaryNamed)
           ::renameat2(AT_FDCWD, trees.c_str(), AT_FDCWD, decoyFolder.c_str(), RENAME_EXCHANGE);
       }});
  const OSErr err = readAndWriteBack(tree);
  kvfs::setReplaceSeamForTests({});
  EXPECT_EQ(err, 0);
  // The user's folder now stands at the decoy's name, and his at the
  // user's: neither tree holds a byte of the other's.
  EXPECT_EQ(readAll(FileRef::fromPath(decoyFolder + "/t.kovr")), own);
  EXPECT_EQ(readAll(FileRef::fromPath(trees + "/t.kovr")), his);
}

// A POSIX ACL on the tree (a user's own read right) stays through the
// write-back. Where the file system keeps none, there is nothing to keep.
TEST_F(TreeWriteBack, AnAccessListIsKept)
{
  const FileRef file = copyOfFixture("one_component.kovr");
  // The list as the system stores it: version 2, then tag, rights and id
  // of each entry, little-endian (owner rw, user 12345 r, group r, mask r,
  // others none).
  Bytes acl = {2, 0, 0, 0};
  auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
    for (int shift = 0; shift < 16; shift += 8)
      acl.push_back(static_cast<unsigned char>(tag >> shift));
    for (int shift = 0; shift < 16; shift += 8)
      acl.push_back(static_cast<unsigned char>(perm >> shift));
    for (int shift = 0; shift < 32; shift += 8)
      acl.push_back(static_cast<unsigned char>(id >> shift));
  };
  entry(0x01, 6, 0xFFFFFFFF);
  entry(0x02, 4, 12345);
  entry(0x04, 4, 0xFFFFFFFF);
  entry(0x10, 4, 0xFFFFFFFF);
  entry(0x20, 0, 0xFFFFFFFF);
  if (::setxattr(file.path().c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "no POSIX ACL on this file system: " << std::strerror(errno);
  ASSERT_EQ(readAndWriteBack(file), 0);
  Bytes kept(256);
  const ssize_t n =
      ::getxattr(file.path().c_str(), "system.posix_acl_access", kept.data(), kept.size());
  ASSERT_GT(n, 0) << std::strerror(errno);
  kept.resize(size_t(n));
  EXPECT_EQ(kept, acl);
}

}  // namespace

}  // namespace treefile_writeback_test
