// The old tree format's converter on records made here: a record with more
// than 32 components keeps the part converted before the limit, and the
// input references are written back only on request, over their own bytes.
#include "document/oldformat.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

#include "foundation/bigendian.h"
#include "tests/document/old_record.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/tempfolder.h"

namespace oldformat_test {

namespace {

using Bytes = std::vector<unsigned char>;

Bytes contentsOf(const FileRef& file)
{
  std::ifstream in(file.path(), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(OldFormat, RefusedRecordsKeepWhatWasConverted)
{
  auto world = kvsample::makeWorld();
  Bytes many = oldTreeRecord(9, 4);  // 36 components
  Bytes unknown = oldTreeRecord(2, 2);
  be::put_u16(&unknown[228 + 8 + 56], 99);  // the fourth component's family
  struct Case
  {
    const char* what;
    const Bytes& record;
    int kept;
  } cases[] = {{"36 components", many, 32}, {"family 99", unknown, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(
        arb_oldformatREAD(&world->doc, FileRef{}, true, false, c.record.data(), c.record.size()),
        kOldTreeRefused)
        << c.what;
    EXPECT_EQ(world->doc.tree.count, c.kept) << c.what;
  }
  arb_Clear(&world->doc, true, true);
  gKovrelinWorld = nullptr;
}

TEST(OldFormat, SourcesLinkOnlyToComponentsReadBefore)
{
  // Level 0: components 0 and 1; level 1: components 4 and 5. Component 0
  // names 5 (later), 4 names itself, 5 names 0 and 4 (both earlier). A
  // damaged file made such a cycle, and a derivative component then
  // evaluated itself until the stack ran out.
  auto world = kvsample::makeWorld();
  const Bytes record = oldTreeRecord(2, 2, [](unsigned char* c, int level, int i) {
    const int code = level * 4 + i;
    const int first = code == 0 ? 5 : code == 4 ? 4 : code == 5 ? 0 : -1;
    be::put_i32(c + 36, first);
    be::put_i32(c + 40, code == 5 ? 4 : -1);
  });
  ASSERT_EQ(arb_oldformatREAD(&world->doc, FileRef{}, true, false, record.data(), record.size()),
            kOldTreeRead);
  const smalltree& tree = world->doc.tree;
  ASSERT_EQ(tree.count, 4);
  EXPECT_EQ(tree.funcs[0].sources[0], nullptr);
  EXPECT_EQ(tree.funcs[2].sources[0], nullptr);
  EXPECT_EQ(tree.funcs[3].sources[0], &tree.funcs[0]);
  EXPECT_EQ(tree.funcs[3].sources[1], &tree.funcs[2]);
  arb_Clear(&world->doc, true, true);
  gKovrelinWorld = nullptr;
}

TEST(OldFormat, InputReferencesAreReplacedOnlyWhenAsked)
{
  TempFolder folder;
  const FileRef file = folder.root().child("old.tree");
  Bytes stored = oldTreeRecord(1, 1);
  stored.resize(stored.size() + 100, 0x5A);  // a sub-tree section's beginning
  std::ofstream(file.path(), std::ios::binary)
      .write(reinterpret_cast<const char*>(stored.data()), std::streamsize(stored.size()));

  Bytes changed = stored;
  for (size_t i = 33600; i < kOldTreeRecordSize; ++i)
    changed[i] = uint8_t(i);
  ASSERT_EQ(arb_oldreplaceInputRefs(file, changed.data()), 0);
  const Bytes now = contentsOf(file);
  ASSERT_EQ(now.size(), stored.size());
  for (size_t i = 0; i < now.size(); ++i) {
    const bool reference = i >= 33796 && i < kOldTreeRecordSize;
    ASSERT_EQ(now[i], reference ? changed[i] : stored[i]) << "byte " << i;
  }

  // A file shorter than a record is left alone.
  const FileRef shortFile = folder.root().child("short.tree");
  std::ofstream(shortFile.path(), std::ios::binary) << "short";
  EXPECT_NE(arb_oldreplaceInputRefs(shortFile, changed.data()), 0);
  EXPECT_EQ(contentsOf(shortFile).size(), 5u);
}

}  // namespace

}  // namespace oldformat_test
