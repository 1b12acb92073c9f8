// Damaged files of the sound readers: wave tables, sequences, custom scales
// and filter files cut short, counting past their end, with huge or
// negative sizes or numbers that are not finite. Each is refused with its
// destination as it was, or read soundly. The regression inputs of the
// fuzz targets are read here too.
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "document/envelopes.h"
#include "foundation/bigendian.h"
#include "foundation/doubletables.h"
#include "sound/effects.h"
#include "sound/sequencer.h"
#include "sound/wavetables.h"
#include "tests/platform/tempfolder.h"

namespace damaged_files_test {

namespace {

using Bytes = std::vector<unsigned char>;
constexpr double kInf = std::numeric_limits<double>::infinity();
// Finite itself, so it passes a finiteness check, yet doubling it gives infinity: it tests the
// arithmetic after the check.
constexpr double kMax = std::numeric_limits<double>::max();

// Slurps the whole file in binary mode. A path that does not open yields an empty vector, not an
// error.
Bytes fixture(const std::string& relative)
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/" + relative, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Packs each value as 8 big-endian bytes, with no header or count: {0.5, -0.5} becomes 16 bytes.
// An empty list gives an empty vector.
Bytes doubles(const std::vector<double>& values)
{
  Bytes out(values.size() * 8);
  for (size_t i = 0; i < values.size(); ++i)
    be::put_f64(&out[i * 8], values[i]);
  return out;
}

TEST(DamagedWaveTables, NonFiniteValuesAreRefusedWithTheTableAsItWas)
{
  TempFolder folder;
  // The file type lives in an extended attribute, so without those the reader could not be given
  // the type each case depends on.
  if (!folder.xattrSupported())
    GTEST_SKIP() << "no extended attributes here: file types cannot be kept";
  struct Case
  {
    const char* what;
    OSType type;
    Bytes bytes;
    bool read;
  };
  // Two whole values and three stray bytes, 19 in all. The tail cannot form a third double, and
  // the case expects the read to succeed regardless.
  Bytes ragged = doubles({0.5, -0.5});
  ragged.resize(ragged.size() + 3, 0x40);
  // In the last case the step between the neighbours, kMax - (-kMax), is infinite although both
  // ends are finite, so the filled table shows whether resampling copes with it.
  const Case cases[] = {
      {"a NaN", kWaveTableType, doubles({0.5, std::nan(""), -0.5}), false},
      {"an infinity", kWaveTableType, doubles({-kInf, 0.5}), false},
      {"fuzz: one NaN", kWaveTableType, fixture("fuzz/regressions/doubletable_fuzz/one_nan_entry"),
       false},
      {"fuzz: many non-finite", kEnvelopeFileType,
       fixture("fuzz/regressions/doubletable_fuzz/many_non_finite_entries"), false},
      // 2v - 1 of the largest double is no longer finite.
      {"a 'Qjtb' value that overflows its mapping", kEnvelopeFileType, doubles({0.5, kMax}), false},
      {"shorter than one value", kWaveTableType, Bytes(5, 0x3F), false},
      {"a partial last value", kWaveTableType, ragged, true},
      {"values further apart than the largest double", kWaveTableType, doubles({-kMax, kMax}),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FileRef file = folder.write("table", std::string(c.bytes.begin(), c.bytes.end()));
    // Must come before the read: the same doubles are mapped differently depending on the type.
    ASSERT_EQ(SetFileTypeAndCreator(file, c.type, fourcc("QjMs")), 0);
    // 0.25 is exact in binary, so a refused read can be checked with plain equality, and one
    // overwritten entry among the 1024 shows up.
    std::vector<double> table(1024, 0.25);
    ASSERT_EQ(WaveTable_ReadFile(table.data(), 1024, file), c.read);
    for (double v : table) {
      if (c.read)
        ASSERT_TRUE(std::isfinite(v));
      else
        ASSERT_EQ(v, 0.25);  // refused: the table as it was
    }
  }
}

// Builds a well-formed file image from preset 3. Each case takes a new one, so damage never
// carries over to the next.
std::vector<unsigned char> storedSequence()
{
  SmallSequencer seq;
  HarmonicKeys keys;
  CreateSmallSequencer(&seq, &keys, nullptr);
  SmallSequencerPreset(&seq, 3);
  std::vector<unsigned char> bytes(kSeqFileSize);
  SmallSequencerToBytes(seq, bytes.data());
  return bytes;
}

TEST(DamagedSequences, NonFiniteTemposHugeCountsAndShortFilesAreRefused)
{
  // The offset selects the damage: 12 overwrites the tempo, 8 goes with the count, 0 with neither.
  // A count of -2 means "leave the stored count", which keeps -1 free as a value to test.
  struct Case
  {
    const char* what;
    int offset;
    double tempo;
    int32_t count;
    size_t size;
  };
  // The 256-note case leaves only 480 bytes after kSeqNotesAt. With 0x7FFFFFFF notes, a byte
  // length computed in 32 bits would overflow, so a wrapped product could look small enough to
  // fit.
  const Case cases[] = {
      {"NaN tempo", 12, std::nan(""), -2, kSeqFileSize},
      {"infinite tempo", 12, kInf, -2, kSeqFileSize},
      {"negative infinite tempo", 12, -kInf, -2, kSeqFileSize},
      {"note count past the file", 8, 0, 256, kSeqNotesAt + 12 * 40},
      {"huge note count", 8, 0, 0x7FFFFFFF, kSeqFileSize},
      {"negative note count", 8, 0, -1, kSeqFileSize},
      {"cut before the notes", 0, 0, -2, kSeqNotesAt - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = storedSequence();
    if (c.offset == 12)
      be::put_f64(bytes.data() + 12, c.tempo);
    if (c.count != -2)
      be::put_i32(bytes.data() + 8, c.count);
    SmallSequencer seq;
    HarmonicKeys keys;
    CreateSmallSequencer(&seq, &keys, nullptr);
    const int32_t notes = seq.noteCount;
    const double tempo = seq.tempo;
    // The buffer keeps its full kSeqFileSize bytes; a short file is simulated by the size argument
    // alone.
    EXPECT_FALSE(SmallSequencerFromBytes(&seq, bytes.data(), int64_t(c.size)));
    EXPECT_EQ(seq.noteCount, notes);
    EXPECT_EQ(seq.tempo, tempo);
  }
}

TEST(DamagedScales, ShortFilesAndDegreesPastTheScaleAreRefused)
{
  unsigned char bytes[kCustomScaleFileSize] = {};
  be::put_u16(bytes, 3);
  // Slot 0 is the count, slots 1 to 12 the degrees. Here seven degrees are in use and the last
  // five slots are zero.
  const uint16_t kept[13] = {7, 0, 2, 4, 5, 7, 9, 11};
  struct Case
  {
    const char* what;
    int field;
    uint16_t value;
    int64_t size;
  };
  // Each case sits one step past a limit or far beyond it: 13 degrees for 12 slots, degree 12
  // where 11 is the highest semitone. "Cut short" rewrites the count 3 already there, so only its
  // size is wrong.
  const Case cases[] = {
      {"cut short", 0, 3, kCustomScaleFileSize - 1},
      {"count past the degrees", 0, 13, kCustomScaleFileSize},
      {"count 0xFFFF", 0, 0xFFFF, kCustomScaleFileSize},
      {"degree past the octave", 2, 12, kCustomScaleFileSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned char damaged[kCustomScaleFileSize];
    std::copy(std::begin(bytes), std::end(bytes), damaged);
    // Fields are 16-bit words, so field 2, the second degree, lands at byte 4.
    be::put_u16(damaged + 2 * c.field, c.value);
    uint16_t scale[13];
    std::copy(std::begin(kept), std::end(kept), scale);
    EXPECT_FALSE(CustomScaleFromBytes(damaged, c.size, scale));
    // Compares all 13 slots, so a write to an unused degree is caught as well.
    EXPECT_TRUE(std::equal(std::begin(kept), std::end(kept), scale));
  }
}

TEST(DamagedFilterFiles, ShortAndNonFiniteFilesChangeNothingAndHugeOnesPlayFinite)
{
  filterinfos settings;
  FXruntime rt;
  // Sets mode 3 and gives the runtime its state. The mode is stored in the bytes too, and the loop
  // below never overwrites it, so every round plays mode 3.
  SoundEffects_FilterModeChanged(&settings, &rt, 3);
  unsigned char bytes[kFilterFileSize];
  FilterFileBytes(settings, bytes);
  const filterinfos before = settings;
  EXPECT_FALSE(FilterFromBytes(&settings, bytes, kFilterFileSize - 1));
  EXPECT_EQ(settings.mode, before.mode);
  EXPECT_EQ(settings.p1, before.p1);

  // Every double infinite: refused, the settings as they were. Every double
  // at the largest finite size, times negative: read, then played with
  // every output finite.
  struct Extreme
  {
    double value;
    bool readable;
  };
  const double kLargest = std::numeric_limits<double>::max();
  for (const Extreme& e : {Extreme{kInf, false}, Extreme{-kInf, false}, Extreme{kLargest, true},
                           Extreme{-kLargest, true}}) {
    SCOPED_TRACE(e.value);
    // Seven doubles from byte 16 to byte 71; k = 6 puts the level at 64.
    for (int k = 0; k < 7; ++k)
      be::put_f64(bytes + 16 + 8 * k, e.value);  // p1 .. p5, pan, level
    be::put_i32(bytes + 8, -1);                  // the two times
    be::put_i32(bytes + 12, std::numeric_limits<int32_t>::min());
    // Taken anew each round, since a successful read replaces the settings.
    const filterinfos held = settings;
    ASSERT_EQ(FilterFromBytes(&settings, bytes, kFilterFileSize), e.readable);
    if (!e.readable) {
      EXPECT_EQ(settings.p1, held.p1);
      EXPECT_EQ(settings.level, held.level);
      continue;
    }
    // Kill comes first because the runtime still holds the state of the mode change or of the
    // previous round. Init then sets it up again, and Adjust derives the coefficients from the
    // extreme values before any sample is played.
    SoundEffects_FilterKill(&settings, &rt);
    SoundEffects_FilterInit(&settings, &rt);
    SoundEffects_FilterAdjust(&settings, &rt, true);
    // The entry point adds to its outputs, so they have to start at zero for the finite check to
    // mean anything.
    double in[128], left[128] = {}, right[128] = {};
    for (int i = 0; i < 128; ++i)
      in[i] = std::sin(i * 0.2);
    SoundEffects_addsamplesfilterfloat(&settings, &rt, 0, in, in, left, right, 128);
    for (int i = 0; i < 128; ++i)
      ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
  }
  // Releases what the last round's Init set up.
  SoundEffects_FilterKill(&settings, &rt);
}

}  // namespace

}  // namespace damaged_files_test
