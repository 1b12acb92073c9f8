// A tree written back over its file keeps every byte the document does not
// hold: the inlet codes past a member's inputs, the records' unused word,
// the records past the count and the trailer's unused bytes, in the main
// tree and in its compiled sub-trees, come back as the file had them, and
// the file byte for byte; an older file comes back in the current format
// and, written back again, stays so.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "document/treefile.h"
#include "engine/protocol.h"
#include "foundation/appshell.h"
#include "foundation/bigendian.h"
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

}  // namespace

}  // namespace treefile_writeback_test
