/*
 * Checks the palette and palette library files byte by byte and by round trip in a temporary
 * folder. A patterned library supplies known colours; it is written by the code under test and
 * then read back, or laid out by hand as file bytes so that odd counts and cut-off lengths can be
 * fed to the reader. The failure cases share one rule: a read that fails leaves the caller's data
 * unchanged.
 */
#include "engine/palettefiles.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/bigendian.h"
#include "tests/engine/patterned_palettes.h"
#include "tests/platform/tempfolder.h"

namespace palettefiles_test {

namespace {

// The patterned library with its header fields set too.
cpalettelib patternedLibrary()
{
  cpalettelib lib = patternedPalettes();
  // Non-zero header values let the tests see the write reset these two fields to 0.
  lib.highestUsed = 17;
  lib.reserved = 5;
  return lib;
}

// Compares every slot, including those past the count, because the file stores them all.
bool samePalette(const cpalette& a, const cpalette& b)
{
  if (a.count != b.count)
    return false;
  for (int i = 0; i < kPaletteSlots; ++i)
    if (!(a.colors[i] == b.colors[i]))
      return false;
  return true;
}

// File bytes of a library whose slot counts are given; colours from the pattern.
std::string libraryFileWithCounts(const std::vector<uint32_t>& counts)
{
  cpalettelib lib = patternedLibrary();
  std::string bytes(kPaletteLibFileBytes, '\0');
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  for (int k = 0; k < kPaletteLibSize; ++k) {
    // A slot is 260 bytes: a 4-byte count and 64 colours of 4 bytes, so slot 2 starts at byte 520.
    // Slots without a given count get 0, and the 8 trailer bytes keep the zeros of the string.
    be::put_u32(p + k * 260, k < int(counts.size()) ? counts[k] : 0);
    for (int i = 0; i < kPaletteSlots; ++i)
      std::memcpy(p + k * 260 + 4 + i * 4, &lib.palettes[k].colors[i], 4);
  }
  return bytes;
}

TEST(PaletteLibraryFileTest, WriteThenReadRestoresEverySlot)
{
  TempFolder tmp;
  FileRef file = tmp.ref("Palettes");
  cpalettelib lib = patternedLibrary();
  ASSERT_TRUE(write_cpalettelib(&lib, file));
  // The write clears the header fields in the caller's library too, not just in the file.
  EXPECT_EQ(lib.highestUsed, 0);
  EXPECT_EQ(lib.reserved, 0);

  std::string bytes = TempFolder::read(file);
  ASSERT_EQ(bytes.size(), size_t(kPaletteLibFileBytes));
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  EXPECT_EQ(be::get_u32(p + 260), 7u);  // slot 1's count, big-endian
  EXPECT_EQ(p[4], 255);                 // slot 0 colour 0: flag first
  // The trailer follows 64 slots of 260 bytes, at 16640.
  EXPECT_EQ(be::get_u32(p + 16640), 0u);
  EXPECT_EQ(be::get_u32(p + 16644), 0u);

  cpalettelib back{};
  ASSERT_TRUE(read_cpalettelib(&back, file));
  cpalettelib expected = patternedLibrary();
  for (int k = 0; k < kPaletteLibSize; ++k)
    EXPECT_TRUE(samePalette(back.palettes[k], expected.palettes[k])) << "slot " << k;
  // The reader sets 1 here although the file holds 0.
  EXPECT_EQ(back.highestUsed, 1);
  EXPECT_EQ(back.reserved, 0);

  // Writing over a longer file leaves exactly the library.
  tmp.write("Long", std::string(20000, 'x'));
  // Without truncation, 3352 of the 20000 old bytes would remain behind the 16648 new ones.
  ASSERT_TRUE(write_cpalettelib(&lib, tmp.ref("Long")));
  EXPECT_EQ(TempFolder::read(tmp.ref("Long")), bytes);
}

TEST(PaletteLibraryFileTest, StoredCountsAreUnsignedAndHeldTo63)
{
  TempFolder tmp;
  // Read as signed, 0x80000000 would be negative and slip past a check for the upper limit only;
  // 64 is the first count above it.
  const std::vector<uint32_t> stored = {200, 0x80000000u, 0xFFFFFFFFu, 64, 63, 0, 1};
  const int32_t expected[] = {63, 63, 63, 63, 63, 0, 1};
  FileRef file = tmp.write("lib", libraryFileWithCounts(stored));
  cpalettelib lib{};
  ASSERT_TRUE(read_cpalettelib(&lib, file));
  for (size_t k = 0; k < stored.size(); ++k)
    EXPECT_EQ(lib.palettes[k].count, expected[k]) << k;

  for (size_t k = 0; k < stored.size(); ++k) {
    // The first slot of a library file has the layout of a single palette file, so its prefix
    // serves as one.
    std::string single = libraryFileWithCounts({stored[k]}).substr(0, kPaletteFileBytes);
    cpalette palette;
    ASSERT_TRUE(read_cpalette(&palette, tmp.write("single", single)));
    EXPECT_EQ(palette.count, expected[k]) << k;
  }
}

TEST(PaletteLibraryFileTest, DamagedFilesLeaveTheLibraryAsItWas)
{
  TempFolder tmp;
  const std::string whole = libraryFileWithCounts({5, 6, 7});
  struct Case
  {
    const char* name;
    size_t bytes;
    bool readable;
  };
  // The slots are required and the trailer is optional: 16639 bytes fail, 16640 are enough.
  const Case cases[] = {
      {"empty", 0, false},
      {"hundred", 100, false},
      {"one slot short", 16640 - 1, false},
      {"slots without trailer", 16640, true},
      {"whole", 16648, true},
  };
  for (const Case& c : cases) {
    cpalettelib lib = patternedLibrary();
    FileRef file = tmp.write("lib", whole.substr(0, c.bytes));
    EXPECT_EQ(read_cpalettelib(&lib, file), c.readable) << c.name;
    if (c.readable) {
      EXPECT_EQ(lib.palettes[2].count, 7) << c.name;
    } else {
      cpalettelib untouched = patternedLibrary();
      // Comparing the whole struct also catches a changed header field, so the reader must not
      // store anything before it knows the file is long enough.
      EXPECT_EQ(std::memcmp(&lib, &untouched, sizeof lib), 0) << c.name;
    }
  }
  cpalettelib lib = patternedLibrary();
  EXPECT_FALSE(read_cpalettelib(&lib, tmp.ref("missing")));
  // A folder cannot be read as a library, and the write below fails because its parent folder does
  // not exist.
  EXPECT_FALSE(read_cpalettelib(&lib, tmp.root()));
  EXPECT_FALSE(write_cpalettelib(&lib, tmp.ref("missing/Palettes")));
}

TEST(PaletteFileTest, SinglePaletteRoundTripAndShortFiles)
{
  TempFolder tmp;
  cpalette palette = patternedLibrary().palettes[9];
  FileRef file = tmp.ref("gradient");
  ASSERT_TRUE(write_cpalette(&palette, file));
  EXPECT_EQ(TempFolder::read(file).size(), size_t(kPaletteFileBytes));
  cpalette back;
  ASSERT_TRUE(read_cpalette(&back, file));
  EXPECT_TRUE(samePalette(back, palette));

  cpalette kept = palette;
  // One byte short of the 260 a palette needs.
  EXPECT_FALSE(read_cpalette(&kept, tmp.write("short", std::string(259, '\0'))));
  EXPECT_TRUE(samePalette(kept, palette));
  EXPECT_FALSE(read_cpalette(&kept, tmp.ref("missing")));
  EXPECT_TRUE(samePalette(kept, palette));
}

TEST(PaletteLibraryDeathTest, FailedWriteIsReportedAsFailure)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder tmp;
  // The statement runs in a child process, so the size limit does not reach the other tests. The
  // exit code is inverted: 0 means the write returned false, as it must when 1000 bytes cannot
  // hold 16648.
  EXPECT_EXIT(
      {
        LimitFileSizeForThisProcess(1000);
        cpalettelib lib = patternedLibrary();
        std::exit(write_cpalettelib(&lib, tmp.ref("Palettes")) ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DefaultPaletteLibraryTest, ReadFromResourcesWhenPresent)
{
  TempFolder tmp;
  cpalettelib lib;
  init_cpalettelib(&lib);
  cpalettelib builtIn = lib;
  FileRef ref;
  EXPECT_FALSE(load_default_cpalettelib(&lib, tmp.root(), &ref));
  // The path is reported even when no file is there.
  EXPECT_EQ(ref, tmp.ref("Palettes"));
  EXPECT_EQ(std::memcmp(&lib, &builtIn, sizeof lib), 0);
  EXPECT_FALSE(load_default_cpalettelib(&lib, FileRef{}, &ref));

  tmp.write("Palettes", libraryFileWithCounts({3}));
  ASSERT_TRUE(load_default_cpalettelib(&lib, tmp.root(), &ref));
  EXPECT_EQ(lib.palettes[0].count, 3);
  // The built-in slot 1 is not empty, so a 0 here shows that the file replaced the library instead
  // of merging into it.
  EXPECT_EQ(lib.palettes[1].count, 0);
}

}  // namespace

}  // namespace palettefiles_test
