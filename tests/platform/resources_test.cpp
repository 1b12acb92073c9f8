/*
 * Tests how kvres turns a store of resources into bytes and back, in its own file form and in the
 * resource fork layout, and how open stores are searched, changed and closed. Tests of the two
 * layouts build bytes from sampleStore() or by hand, parse them, and compare the result or
 * overwrite chosen bytes and expect a refusal with a reason. The other tests put store files in
 * the fixture's temporary folder and go through the open stores, including string lists and
 * cursors. Open stores are reached through free functions and outlive a test's body, so the
 * fixture closes them after each test.
 */
#include "platform/resources.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "tests/platform/tempfolder.h"

namespace resources_test {

namespace {

using kvres::Resource;
using kvres::Store;

constexpr uint32_t kTypeTest = 0x54455354;  // 'TEST'

// Three resources picked for their edges: a plain one, one with a negative id and neither name nor
// data, and a second type that reuses id 128, which is allowed because a resource is known by type
// and id together. Tests below rely on this order and on the count of three.
Store sampleStore()
{
  Store s;
  s.put({kTypeTest, 128, "first", {1, 2, 3}});
  s.put({kTypeTest, -5, "", {}});
  s.put({kResStringList, 128, "alerts", kvres::makeStringList({"one", "", "three"})});
  return s;
}

// Overwrites four bytes in place, highest first, and never grows the vector, so at + 4 must not
// pass its end. For 1000 (0x000003E8) the shifts 24, 16, 8 and 0 give 00 00 03 E8.
void putBE32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b[at + i] = uint8_t(v >> (24 - 8 * i));
}

uint32_t getBE32(const std::vector<uint8_t>& b, size_t at)
{
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
         b[at + 3];
}

// Compares by position, so a change of order fails as well as a change of content. The size check
// comes first because a failed ASSERT returns from this helper, which keeps the loop from indexing
// past the end of b; the calling test still carries on.
void expectSameResources(const Store& a, const Store& b)
{
  ASSERT_EQ(a.all().size(), b.all().size());
  for (size_t i = 0; i < a.all().size(); ++i) {
    EXPECT_EQ(a.all()[i].type, b.all()[i].type) << i;
    EXPECT_EQ(a.all()[i].id, b.all()[i].id) << i;
    EXPECT_EQ(a.all()[i].name, b.all()[i].name) << i;
    EXPECT_EQ(a.all()[i].data, b.all()[i].data) << i;
  }
}

class ResourcesTest : public ::testing::Test
{
protected:
  // Runs before the temp member is destroyed, so no store is still open on a file in the folder
  // when the folder object goes.
  void TearDown() override { kvres::closeAllStores(); }
  TempFolder temp;
};

TEST_F(ResourcesTest, StoreRoundTripsThroughItsFileForm)
{
  Store s = sampleStore();
  std::vector<uint8_t> bytes = kvres::serialiseStore(s);
  Store back;
  std::string reason;
  ASSERT_TRUE(kvres::parseStore(bytes.data(), bytes.size(), &back, &reason)) << reason;
  expectSameResources(back, s);
  // Header: magic, version, count, length.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KVRS");
  // The count is a big-endian number in bytes 8 to 11, so a small count shows in the last byte
  // alone.
  EXPECT_EQ(bytes[11], 3);
  // Reads only the low 16 bits of the length in bytes 12 to 15, which is enough while the sample
  // stays under 65536 bytes.
  EXPECT_EQ(size_t(bytes[14]) * 256 + bytes[15], bytes.size());
}

TEST_F(ResourcesTest, DamagedFilesAreRejectedWithAReason)
{
  const std::vector<uint8_t> good = kvres::serialiseStore(sampleStore());
  // The first entry follows the 16-byte header. Entries are 20 bytes long: type at 0, id at 4,
  // name length at 6, name offset at 8, data offset at 12 and data length at 16.
  constexpr size_t kEntry0 = 16;
  struct Case
  {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
    const char* reasonPart;
  };
  // Each row breaks one field of a good file. A data offset equal to the file size fails because
  // the first resource has three bytes, which would end at size + 3. The data length 0xFFFFFFF0
  // tests the sum: added to an offset in 32 bits it wraps to the offset less 16, which would look
  // as if it were inside the file.
  const Case cases[] = {
      {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "magic"},
      {"count past the end", [](std::vector<uint8_t>& b) { putBE32(b, 8, 1000); }, "count"},
      {"huge count", [](std::vector<uint8_t>& b) { putBE32(b, 8, 0xFFFFFFFF); }, "count"},
      {"truncated", [](std::vector<uint8_t>& b) { b.pop_back(); }, "length"},
      {"data offset past the end",
       [](std::vector<uint8_t>& b) { putBE32(b, kEntry0 + 12, uint32_t(b.size())); }, "data"},
      {"data length past the end",
       [](std::vector<uint8_t>& b) { putBE32(b, kEntry0 + 16, 0xFFFFFFF0); }, "data"},
      {"name offset inside the table", [](std::vector<uint8_t>& b) { putBE32(b, kEntry0 + 8, 0); },
       "name"},
      {"over-long name",
       [](std::vector<uint8_t>& b) {
         // Bytes 1 and 0 make a name length of 256, one more than a single length byte can count.
         b[kEntry0 + 6] = 1;
         b[kEntry0 + 7] = 0;
       },
       "name of 256"},
      {"same type and id twice",
       [](std::vector<uint8_t>& b) {
         // The second entry's id goes from -5 to 128. Both entries have the type 'TEST', so they
         // now collide.
         b[kEntry0 + 20 + 4] = 0;
         b[kEntry0 + 20 + 5] = 128;
       },
       "twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each damage is applied to a fresh copy, so a refusal can come only from its own row.
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    // Filled beforehand, so that a parser which cleared or partly filled its output before failing
    // would be caught by the count below.
    Store out = sampleStore();
    std::string reason;
    EXPECT_FALSE(kvres::parseStore(bad.data(), bad.size(), &out, &reason));
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    EXPECT_EQ(out.all().size(), 3u);  // untouched
  }
}

TEST_F(ResourcesTest, StringListsGiveEmptyTextsOutsideTheList)
{
  std::string path = temp.ref("app.rsrc").path();
  ASSERT_TRUE(kvres::writeStoreFile(path, sampleStore(), nullptr));
  ASSERT_TRUE(kvres::openApplicationStore(path));
  EXPECT_EQ(kvres::indString(128, 1), "one");
  EXPECT_EQ(kvres::indString(128, 2), "");
  EXPECT_EQ(kvres::indString(128, 3), "three");
  // Indexes start at 1, so 0 lies outside the list just as 4 does. The second string is itself
  // empty, so an empty answer does not tell a caller whether the index was valid; CountIndStrings
  // does.
  EXPECT_EQ(kvres::indString(128, 0), "");
  EXPECT_EQ(kvres::indString(128, 4), "");
  EXPECT_EQ(kvres::indString(999, 1), "");
  EXPECT_EQ(CountIndStrings(128), 3);
  // A Pascal string: p[0] is the length and the text follows without a closing zero. The old
  // contents make sure the call really sets the length, also to 0 for an index outside the list.
  unsigned char p[256] = {9, 'x'};
  GetIndString(p, 128, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), "three");
  GetIndString(p, 128, 7);
  EXPECT_EQ(p[0], 0);

  // A count larger than the strings held: the list is damaged, no strings.
  bool ok = true;
  std::vector<uint8_t> data = kvres::makeStringList({"a"});
  // The list starts with a two-byte count, so this claims two strings where the data holds one.
  data[1] = 2;
  EXPECT_TRUE(kvres::parseStringList(data, &ok).empty());
  EXPECT_FALSE(ok);
}

TEST_F(ResourcesTest, ChainSearchesFromTheCurrentStoreDown)
{
  std::string appPath = temp.ref("app.rsrc").path();
  ASSERT_TRUE(kvres::writeStoreFile(appPath, sampleStore(), nullptr));
  ASSERT_TRUE(kvres::openApplicationStore(appPath));

  FileRef doc = temp.write("picture.kovr", "tree");
  FileRef companion = kvres::companionOf(doc);
  EXPECT_EQ(companion.name, "picture.kovr.rsrc");
  OSErr err = 0;
  // With both flags false a missing file is an error, and the reference returned is 0.
  EXPECT_EQ(kvres::openStore(companion.path(), false, false, &err), 0);
  EXPECT_EQ(err, fnfErr);
  // A new store left empty is never written.
  int16_t ref = kvres::openStore(companion.path(), true, true, &err);
  // The application's store has reference 1, so a document's store must get a higher one.
  ASSERT_GT(ref, 1);
  EXPECT_EQ(kvres::closeStore(ref), 0);
  EXPECT_FALSE(kvfs::exists(companion));
  ref = kvres::openStore(companion.path(), true, true, &err);
  ASSERT_GT(ref, 1);
  EXPECT_EQ(kvres::currentStore(), ref);
  EXPECT_EQ(kvres::putResource(ref, {kTypeTest, 128, "doc", {9}}), 0);

  Resource r;
  ASSERT_TRUE(kvres::getResource(kTypeTest, 128, &r));
  EXPECT_EQ(r.name, "doc");  // the document's store hides the application's
  EXPECT_TRUE(kvres::getResource(kTypeTest, -5, &r));  // found below it
  EXPECT_FALSE(kvres::getResourceInStore(ref, kTypeTest, -5, &r));
  // The application's store cannot be changed through putResource.
  EXPECT_EQ(kvres::putResource(1, {kTypeTest, 1, "", {}}), wrPermErr);

  // Making a lower store current takes those above it out of the search without closing them.
  ASSERT_EQ(kvres::useStore(1), 0);
  ASSERT_TRUE(kvres::getResource(kTypeTest, 128, &r));
  EXPECT_EQ(r.name, "first");  // the application's store is the bottom
  EXPECT_EQ(kvres::useStore(ref), 0);

  // Closing writes the changes; the store opened before becomes current.
  EXPECT_EQ(kvres::closeStore(ref), 0);
  EXPECT_EQ(kvres::currentStore(), 1);
  EXPECT_EQ(kvres::closeStore(ref), resFNotFound);
  Store back;
  ASSERT_TRUE(kvres::readStoreFile(companion.path(), &back, nullptr));
  ASSERT_NE(back.find(kTypeTest, 128), nullptr);
  EXPECT_EQ(back.find(kTypeTest, 128)->data, std::vector<uint8_t>{9});
}

TEST_F(ResourcesTest, DamagedStoreFileIsNotOpenedAndNotChanged)
{
  // The length is passed because the text contains a zero byte, at which a plain C string would
  // end.
  const std::string damaged("KVRS\x00\x01 garbage", 15);
  FileRef file = temp.write("bad.rsrc", damaged);
  OSErr err = 0;
  // Opened with the same flags that create a missing store above, so a damaged file must not be
  // mistaken for a new one and replaced.
  EXPECT_EQ(kvres::openStore(file.path(), true, true, &err), 0);
  EXPECT_EQ(err, mapReadErr);
  EXPECT_EQ(TempFolder::read(file), damaged);
  std::string reason;
  Store s;
  EXPECT_FALSE(kvres::readStoreFile(file.path(), &s, &reason));
  EXPECT_NE(reason.find("bad.rsrc"), std::string::npos);
}

TEST_F(ResourcesTest, StoreRoundTripsThroughTheResourceForkLayout)
{
  const Store s = sampleStore();
  std::vector<uint8_t> bytes;
  std::string reason;
  ASSERT_TRUE(kvres::serialiseResourceFork(s, &bytes, &reason)) << reason;
  Store back;
  ASSERT_TRUE(kvres::parseResourceFork(bytes.data(), bytes.size(), &back, &reason)) << reason;
  expectSameResources(back, s);
  // Data at 256, the map after it up to the end, the header copied there;
  // two types in the type list at 28 from the map.
  const uint32_t map = getBE32(bytes, 4);
  EXPECT_EQ(getBE32(bytes, 0), 256u);
  EXPECT_EQ(getBE32(bytes, 8), map - 256);
  EXPECT_EQ(getBE32(bytes, 12), bytes.size() - map);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 16, bytes.begin() + map));
  EXPECT_EQ(bytes[map + 25], 28);
  EXPECT_EQ(bytes[map + 29], 1);
  // The last name's length byte saying more than the map holds (as
  // libsndfile writes its names): the name is cut at the map's end.
  std::vector<uint8_t> longName = bytes;
  // The name list ends with a length byte of 6 and the six letters of "alerts", so the length byte
  // is seventh from the end. Claiming 200 leaves six bytes to read, which is still the whole name.
  longName[longName.size() - 7] = 200;
  ASSERT_TRUE(kvres::parseResourceFork(longName.data(), longName.size(), &back, &reason)) << reason;
  EXPECT_EQ(back.all()[2].name, "alerts");
  // A store file in that layout reads back; an empty store too.
  const std::string path = temp.ref("._fork").path();
  ASSERT_TRUE(kvres::writeStoreFile(path, s, nullptr, kvres::StoreLayout::resourceFork));
  ASSERT_TRUE(kvres::readStoreFile(path, &back, nullptr, kvres::StoreLayout::resourceFork));
  EXPECT_EQ(back.all().size(), 3u);
  ASSERT_TRUE(kvres::serialiseResourceFork(Store(), &bytes, &reason));
  ASSERT_TRUE(kvres::parseResourceFork(bytes.data(), bytes.size(), &back, &reason)) << reason;
  EXPECT_TRUE(back.all().empty());
}

TEST_F(ResourcesTest, DamagedResourceForksAreRejectedWithAReason)
{
  std::vector<uint8_t> good;
  ASSERT_TRUE(kvres::serialiseResourceFork(sampleStore(), &good, nullptr));
  // The map, its type list and the first two references.
  const size_t map = getBE32(good, 4), types = map + 28, ref0 = types + 2 + 2 * 8, ref1 = ref0 + 12;
  struct Case
  {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    const char* reasonPart;
  };
  // Offsets in the rows follow the fork's fields: a type entry keeps its reference list's offset
  // at 6, a reference keeps its name offset at 2 and a three-byte data offset at 5. Byte 256 is
  // the first resource's own length. The last row turns id -5 into 128, the id before it.
  const Case cases[] = {
      {"data area past the end", 8, {0xFF, 0xFF, 0xFF, 0}, "data area"},
      {"map past the end", 4, {0xFF, 0xFF, 0, 0}, "map"},
      {"type list outside the map", map + 24, {0xFF, 0xF0}, "type or name list"},
      {"type count past the map", types, {0x0F, 0xFF}, "type list"},
      {"reference list past the map", types + 2 + 6, {0xFF, 0xF0}, "references"},
      {"name outside the map", ref0 + 2, {0xFF, 0xF0}, "name"},
      {"data offset past the data area", ref0 + 5, {0xFF, 0xFF, 0xFF}, "data"},
      {"data length past the data area", 256, {0x7F, 0xFF, 0xFF, 0xFF}, "data"},
      {"same type and id twice", ref1, {0, 128}, "twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
    Store out = sampleStore();
    std::string reason;
    EXPECT_FALSE(kvres::parseResourceFork(bad.data(), bad.size(), &out, &reason));
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    EXPECT_EQ(out.all().size(), 3u);  // untouched
  }
  // Cut anywhere, the fork is refused.
  for (size_t length : {0, 10, 16, 256, 300}) {
    Store out;
    EXPECT_FALSE(kvres::parseResourceFork(good.data(), length, &out, nullptr)) << length;
  }
}

// A fork made by hand from its type list: each entry a type and the ids of
// its references, each resource's data one byte, its id's low byte.
struct TypeEntry
{
  uint32_t type;
  std::vector<int16_t> ids;
};
// Builds the bytes directly, since a store written by serialiseResourceFork could not be told to
// list a type twice. Both the list and each entry's ids must be non-empty, because counts are
// stored less one. Data starts right after the 16-byte header here, not at 256.
std::vector<uint8_t> forkListing(const std::vector<TypeEntry>& entries)
{
  std::vector<uint8_t> b(16, 0);
  auto put16 = [&b](uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  };
  auto put32 = [&](uint32_t v) {
    put16(uint16_t(v >> 16));
    put16(uint16_t(v));
  };
  std::vector<uint32_t> dataOffsets;
  for (const TypeEntry& e : entries)
    for (int16_t id : e.ids) {
      // Offsets count from the start of the data area at 16. Each resource takes a four-byte
      // length and one byte, so they run 0, 5, 10 and so on.
      dataOffsets.push_back(uint32_t(b.size() - 16));
      put32(1);
      b.push_back(uint8_t(id));
    }
  const size_t map = b.size();
  // The map's first 24 bytes stay zero, including the place where the header's copy would be.
  b.resize(map + 24, 0);
  size_t references = 0;
  for (const TypeEntry& e : entries)
    references += e.ids.size();
  // Reference lists are located from the start of the type list, not of the map. With three
  // entries the first is at 2 + 24 = 26; if that entry has two ids, the next is at 26 + 24 = 50.
  const size_t typeList = 2 + 8 * entries.size();
  put16(28);
  put16(uint16_t(28 + typeList + 12 * references));  // the name list, empty
  put16(uint16_t(entries.size() - 1));
  size_t list = typeList;
  for (const TypeEntry& e : entries) {
    put32(e.type);
    put16(uint16_t(e.ids.size() - 1));
    put16(uint16_t(list));
    list += 12 * e.ids.size();
  }
  size_t next = 0;
  for (const TypeEntry& e : entries)
    for (int16_t id : e.ids) {
      put16(uint16_t(id));
      // 0xFFFF marks a resource without a name.
      put16(0xFFFF);
      // One attribute byte and a three-byte offset written as a single number; the attributes are
      // zero as long as the offset stays below 2^24. References are visited in the same order as
      // the data was written, so next picks the matching offset.
      put32(dataOffsets[next++]);
      put32(0);
    }
  // The header is filled last, once the position of the map and the total size are known.
  putBE32(b, 0, 16);
  putBE32(b, 4, uint32_t(map));
  putBE32(b, 8, uint32_t(map - 16));
  putBE32(b, 12, uint32_t(b.size() - map));
  return b;
}

TEST_F(ResourcesTest, ATypeListedTwiceInAForkIsReadAsOneType)
{
  // 'TEST' listed before and after 'STR#': one type, the first entry's
  // resources first; writing that and reading it again keeps the order.
  const std::vector<uint8_t> fork =
      forkListing({{kTypeTest, {3, 1}}, {kResStringList, {5}}, {kTypeTest, {-2}}});
  Store read;
  std::string reason;
  ASSERT_TRUE(kvres::parseResourceFork(fork.data(), fork.size(), &read, &reason)) << reason;
  // The third entry's -2 moves ahead of the 'STR#' resource to join its type. Its data byte is
  // 0xFE, the low byte of -2, which shows that the data moved with its id.
  const std::vector<std::pair<uint32_t, int16_t>> expected = {
      {kTypeTest, 3}, {kTypeTest, 1}, {kTypeTest, -2}, {kResStringList, 5}};
  ASSERT_EQ(read.all().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(read.all()[i].type, expected[i].first) << i;
    EXPECT_EQ(read.all()[i].id, expected[i].second) << i;
    EXPECT_EQ(read.all()[i].data, std::vector<uint8_t>{uint8_t(expected[i].second)}) << i;
  }
  // That fork, and one a fuzz run found (types 0x00082900, 0, 0x29 and 0
  // again), written and read back give the same store.
  const std::string found = TempFolder::read(FileRef::fromPath(
      KV_SOURCE_DIR "/tests/fixtures/fuzz/regressions/resstore_fuzz/fork_type_listed_twice"));
  for (const std::vector<uint8_t>& bytes :
       {fork, std::vector<uint8_t>(found.begin(), found.end())}) {
    Store first, again;
    std::vector<uint8_t> written;
    ASSERT_TRUE(kvres::parseResourceFork(bytes.data(), bytes.size(), &first, &reason)) << reason;
    ASSERT_TRUE(kvres::serialiseResourceFork(first, &written, &reason)) << reason;
    ASSERT_TRUE(kvres::parseResourceFork(written.data(), written.size(), &again, &reason))
        << reason;
    expectSameResources(again, first);
  }
  // One id in both entries of the type is one resource given twice.
  Store again;
  // A different type stands between the two entries, so the duplicate must be found across the
  // whole list and not only among neighbours.
  const std::vector<uint8_t> twice = forkListing({{kTypeTest, {3}}, {0, {9}}, {kTypeTest, {3}}});
  EXPECT_FALSE(kvres::parseResourceFork(twice.data(), twice.size(), &again, &reason));
  EXPECT_EQ(reason, "'TEST' 3 given twice");
}

TEST_F(ResourcesTest, WritesReplaceTheFileAndLeaveNoTemporary)
{
  std::string path = temp.ref("out.rsrc").path();
  ASSERT_TRUE(kvres::writeStoreFile(path, sampleStore(), nullptr));
  Store one;
  one.put({kTypeTest, 1, "", {7}});
  ASSERT_TRUE(kvres::writeStoreFile(path, one, nullptr));
  Store back;
  ASSERT_TRUE(kvres::readStoreFile(path, &back, nullptr));
  // One resource, not four: the second write replaces the old contents and does not merge with
  // them.
  EXPECT_EQ(back.all().size(), 1u);
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(temp.root().path()))
    files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  // A folder that cannot be written: the write fails and says why.
  std::string reason;
  EXPECT_FALSE(kvres::writeStoreFile(temp.ref("missing/out.rsrc").path(), one, &reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace

namespace {

TEST_F(ResourcesTest, CursorsComeFromTheStore)
{
  std::string path = temp.ref("app.rsrc").path();
  Store s;
  // The resource's data is the name of a cursor shape as plain text, not an image.
  s.put({kResCursor, 136, "colourpick", {'c', 'r', 'o', 's', 's', 'h', 'a', 'i', 'r'}});
  ASSERT_TRUE(kvres::writeStoreFile(path, s, nullptr));
  kvui::startScripted();
  EXPECT_FALSE(kvui::setCursor(136));  // no store: only the built-in shapes
  EXPECT_TRUE(kvui::setCursor(kvui::kCursorBusy));
  ASSERT_TRUE(kvres::openApplicationStore(path));
  EXPECT_TRUE(kvui::setCursor(136));
  EXPECT_EQ(kvui::currentCursor(), 136);
  // 135 is neither in the store nor built in, so an open store does not make other ids succeed.
  EXPECT_FALSE(kvui::setCursor(135));
  kvui::stop();
}

}  // namespace

}  // namespace resources_test
