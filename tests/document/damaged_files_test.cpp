// Damaged files of the document's readers: envelopes, picture and movie
// inputs, old tree records and compiled sub-trees. Each is cut short, given
// a count past its end, a huge or negative size, or numbers that are not
// finite, and must be refused with its destination as it was, or read
// soundly. The regression inputs of the fuzz targets are read here too.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "document/compiledtrees.h"
#include "document/envelopes.h"
#include "document/inputmedia.h"
#include "document/oldformat.h"
#include "document/treefile.h"
#include "engine/render.h"
#include "foundation/bigendian.h"
#include "foundation/handles.h"
#include "imaging/offworld.h"
#include "imaging/qzbitmaps.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/tempfolder.h"

namespace damaged_files_test {

namespace {

using Bytes = std::vector<unsigned char>;
constexpr double kInf = std::numeric_limits<double>::infinity();
// The span from -kMax to kMax overflows to infinity, so a reader that scales by highest minus
// lowest meets a non-finite range although each value is finite.
constexpr double kMax = std::numeric_limits<double>::max();

std::string fixturePath(const std::string& relative)
{
  return std::string(KV_SOURCE_DIR) + "/tests/fixtures/" + relative;
}

Bytes fixture(const std::string& relative)
{
  // A file that can't be opened gives an empty vector rather than an error, so tests check the
  // size before they index into the bytes.
  std::ifstream in(fixturePath(relative), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

FileRef writeFile(const TempFolder& folder, const std::string& name, const Bytes& bytes)
{
  return folder.write(name, std::string(bytes.begin(), bytes.end()));
}

// Lays the values out as an envelope file holds them, eight big-endian bytes each: three values
// make 24 bytes.
Bytes doubles(const std::vector<double>& values)
{
  Bytes out(values.size() * 8);
  for (size_t i = 0; i < values.size(); ++i)
    be::put_f64(&out[i * 8], values[i]);
  return out;
}

// ---- Envelopes --------------------------------------------------------------

TEST(DamagedEnvelopes, NonFiniteValuesAreRefusedAndHugeOnesFitted)
{
  TempFolder folder;
  std::vector<double> envelope(512, 0.75);
  // Only entry 0 has a table, and the reads below pass index 0 to fill it.
  double* tables[4] = {envelope.data(), nullptr, nullptr, nullptr};
  struct Case
  {
    const char* what;
    Bytes bytes;
    int16_t result;
  };
  Bytes ragged = doubles({0.25, 0.5, 0.75});
  // 24 bytes grow to 29: three whole values and a tail of five bytes that can't make a fourth. The
  // read must still succeed.
  ragged.resize(ragged.size() + 5, 0x7F);
  const Case cases[] = {
      {"empty", {}, 0},
      {"shorter than one value", Bytes(7, 0x3F), 0},
      {"a NaN among values", doubles({0.1, std::nan(""), 0.3}), 0},
      {"an infinity", doubles({0.1, kInf}), 0},
      {"fuzz: one NaN", fixture("fuzz/regressions/doubletable_fuzz/one_nan_entry"), 0},
      {"fuzz: many non-finite",
       fixture("fuzz/regressions/doubletable_fuzz/many_non_finite_entries"), 0},
      {"a partial last value", ragged, 1},
      {"values further apart than the largest double", doubles({-kMax, kMax, 0.0, -kMax}), 1},
      {"more values than the envelope", doubles(std::vector<double>(700, 2.0)), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case that is read overwrites the envelope, so each case starts again from 0.75. Otherwise
    // a later refusal would be compared with the values of an earlier case.
    std::fill(envelope.begin(), envelope.end(), 0.75);
    ASSERT_EQ(read_Envelope(512, tables, 0, writeFile(folder, "damaged.enve", c.bytes)), c.result);
    for (double v : envelope) {
      if (c.result == 0)
        ASSERT_EQ(v, 0.75);  // refused: the envelope as it was
      else
        ASSERT_TRUE(v >= 0.0 && v <= 1.0) << v;
    }
  }
}

// ---- Picture and movie inputs ----------------------------------------------

// The buffer of a slot at the render size, filled with one colour.
struct SlotWithBuffer
{
  // The rectangle is top, left, bottom, right: 24 rows of 32 pixels, 32 bits deep. Both open calls
  // below are given the same rectangle.
  SlotWithBuffer()
  {
    KV_initSlotMedia(&slot);
    const Rect r{0, 0, 24, 32};
    EXPECT_EQ(CreateOffworld(PackRectTopLeft(r), PackRectBottomRight(r), 32, &slot.picture), 0);
    fill();
  }
  // Runs after refused inputs as well as opened ones. The picture test never opens a movie, so
  // closing must accept a slot that has none.
  ~SlotWithBuffer()
  {
    KV_closeSlotMovie(&slot);
    KV_freeSlotBuffer(&slot);
  }
  // Fills whole rows by rowBytes, with whatever padding they carry, so that untouched() also
  // notices a write beyond the visible pixels.
  void fill()
  {
    const PixMap& pm = slot.picture->pixels;
    std::memset(pm.baseAddr, 0x5A, size_t(pm.rowBytes) * (pm.bounds.bottom - pm.bounds.top));
  }
  bool untouched() const
  {
    const PixMap& pm = slot.picture->pixels;
    const size_t n = size_t(pm.rowBytes) * (pm.bounds.bottom - pm.bounds.top);
    // 0x5A is below 0x80, so the comparison holds whether the buffer's bytes are signed or
    // unsigned.
    for (size_t i = 0; i < n; ++i)
      if (pm.baseAddr[i] != 0x5A)
        return false;
    return true;
  }
  KVinputSlot slot{};
};

// The PNG seed with its width set (the chunk's check word made to fit, so
// that the decoder reads the size rather than stopping at the check).
Bytes pngOfWidth(uint32_t width)
{
  Bytes png = fixture("fuzz/picture/small.png");
  be::put_u32(&png[16], width);
  // CRC-32 of the IHDR chunk type and data (bytes 12 .. 28).
  uint32_t crc = 0xFFFFFFFF;
  // Covers 17 bytes, four of chunk type and 13 of data. The width at byte 16 lies among them, so
  // it has to be set before the sum is taken. In the inner loop the mask is all ones when the low
  // bit is set and zero otherwise, which applies the polynomial without a branch.
  for (size_t i = 12; i < 29; ++i) {
    crc ^= png[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  be::put_u32(&png[29], ~crc);
  return png;
}

TEST(DamagedPictureInputs, RefusedPicturesLeaveTheSlotBufferAsItWas)
{
  TempFolder folder;
  Bytes png = fixture("fuzz/picture/small.png");
  // The cases below write up to byte 32 of this file and cut it at byte 33, so a missing or tiny
  // fixture has to stop the test here.
  ASSERT_GT(png.size(), 40u);
  Bytes pict = fixture("fuzz/picture/small.pict");
  Bytes hugePict = pict;
  be::put_i16(&hugePict[6], 32767);  // picture frame bottom
  be::put_i16(&hugePict[8], 32767);  // and right
  struct Case
  {
    const char* what;
    Bytes bytes;
  };
  // Byte 33 is where the first chunk ends: 8 of signature, then 4 of length, 4 of type, 13 of data
  // and 4 of check word. The second case therefore has a complete header and no image data.
  const Case cases[] = {
      {"PNG cut in its data", Bytes(png.begin(), png.begin() + long(png.size() / 2))},
      {"PNG header only", Bytes(png.begin(), png.begin() + 33)},
      {"PNG 2^31-1 pixels wide", pngOfWidth(0x7FFFFFFF)},
      {"PNG 40000 pixels wide", pngOfWidth(40000)},
      {"PNG of width 0", pngOfWidth(0)},
      {"PICT cut short", Bytes(pict.begin(), pict.begin() + 20)},
      {"PICT of a huge frame", hugePict},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlotWithBuffer s;
    const FileRef file = writeFile(folder, "picture", c.bytes);
    const int16_t status = KV_openSlotPicture(&s.slot, file, Rect{0, 0, 24, 32});
    // A damaged picture may be refused or still be read. Only a refusal promises that no byte of
    // the buffer has changed.
    if (status != 0) {
      EXPECT_TRUE(s.untouched());
    }
    // At its own size the slot has no picture after a refusal.
    KVinputSlot native{};
    KV_initSlotMedia(&native);
    native.nativeSize = 1;
    if (KV_openSlotPicture(&native, file, Rect{0, 0, 24, 32}) != 0) {
      EXPECT_EQ(native.picture, nullptr);
    }
    // Called after either result, so it must accept a slot whose picture is null.
    KV_freeSlotBuffer(&native);
  }
}

// The offset of the first atom of the type in the bytes, or 0.
size_t atomAt(const Bytes& movie, const char* type)
{
  for (size_t i = 4; i + 4 <= movie.size(); ++i)
    if (std::memcmp(&movie[i], type, 4) == 0)
      return i - 4;
  return 0;
}

TEST(DamagedMovieInputs, DamagedMoviesAreRefusedOrShownWithinTheBuffer)
{
  TempFolder folder;
  const Bytes movie = fixture("fuzz/movie/two_frames_jpeg.mov");
  ASSERT_GT(movie.size(), 200u);
  struct Case
  {
    const char* what;
    const char* atom;
    size_t field;  // bytes from the atom's start
    uint32_t value;
  };
  // Offsets include the eight bytes of size and type and fit version 0 headers with 32-bit times:
  // in mdhd, 8 + 4 of version and flags + 4 + 4 of dates puts the time scale at 20. The track
  // width is 16.16 fixed point, so 0x7FFF0000 is 32767 pixels.
  const Case cases[] = {
      {"sample count past the file", "stsz", 16, 0x7FFFFFFF},
      {"chunk offset past the file", "stco", 16, 0x7FFFFFF0},
      {"time scale 0", "mdhd", 20, 0},
      {"duration 2^32-1", "mdhd", 24, 0xFFFFFFFF},
      {"time-to-sample count past the file", "stts", 12, 0x7FFFFFFF},
      {"huge track width", "tkhd", 84, 0x7FFF0000},
      {"negative atom size", "trak", 0, 0x80000000},
  };
  // Either outcome is accepted, but each has its rules: a refusal leaves no movie in the slot, and
  // an opened movie has a usable clock. A failed ASSERT in here leaves only the lambda, so the
  // remaining cases still run.
  auto open = [&](const Bytes& bytes) {
    SlotWithBuffer s;
    const int16_t status =
        KV_openSlotMovie(&s.slot, writeFile(folder, "movie.mov", bytes), Rect{0, 0, 24, 32});
    if (status != 0) {
      EXPECT_EQ(s.slot.movieOpen, 0);
      EXPECT_EQ(s.slot.movie.movie, nullptr);
      return;
    }
    int32_t scale = 0, duration = 0, rate = 0;
    ASSERT_TRUE(KV_slotMovieClock(&s.slot, &scale, &duration, &rate));
    EXPECT_GT(scale, 0);
    EXPECT_GE(duration, 0);
    // Showing the middle frame makes the reader follow the damaged tables, which opening alone
    // need not do. The buffer must keep its width of 32 even when the track claims 32767.
    KV_showSlotMovieFrame(&s.slot, duration / 2);
    EXPECT_EQ(s.slot.picture->pixels.bounds.right, 32);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t at = atomAt(movie, c.atom);
    ASSERT_NE(at, 0u);
    // A fresh copy for each case keeps one damage from hiding another.
    Bytes damaged = movie;
    be::put_u32(&damaged[at + c.field], c.value);
    open(damaged);
  }
  // The size check above keeps the cuts sensible: with more than 200 bytes, a third is past byte
  // 16 and the subtraction of 9 can't wrap round.
  for (size_t cut : {size_t(16), movie.size() / 3, movie.size() - 9}) {
    SCOPED_TRACE(cut);
    open(Bytes(movie.begin(), movie.begin() + long(cut)));
  }
}

// ---- Old tree records and compiled sub-trees ---------------------------------

struct TreeDamage : testing::Test
{
  void SetUp() override { world = kvsample::makeWorld(); }
  // The document is cleared while its world still exists. The world is freed with the fixture's
  // members after this, so the global pointer is reset first and no later test finds it dangling.
  void TearDown() override
  {
    arb_Clear(&world->doc, true, true);
    gKovrelinWorld = nullptr;
  }
  std::unique_ptr<KovrelinWorld> world;
  TempFolder folder;
};

TEST_F(TreeDamage, OldRecordsCutShortOrCountingPastTheirEndAreRefused)
{
  const Bytes record = fixture("fuzz/oldtree/old_3_levels");
  // The untouched record has exactly the expected size, so one byte less is the smallest possible
  // cut.
  ASSERT_EQ(record.size(), kOldTreeRecordSize);
  Bytes pastEnd = record;
  be::put_u32(&pastEnd[4], 0x7FFFFFFF);  // components of level 0
  sfuncSystem* doc = &world->doc;
  // The record is passed from memory with an empty file reference, and the size argument is what
  // tells the reader where it ends.
  for (const Bytes& bad : {Bytes(record.begin(), record.end() - 1), pastEnd}) {
    EXPECT_EQ(arb_oldformatREAD(doc, FileRef{}, true, false, bad.data(), bad.size()),
              kOldTreeRefused);
  }
}

TEST_F(TreeDamage, OldRecordsWithNonFiniteParametersConvertAndRender)
{
  // Parameters are taken as the tree-file reader takes them; the evaluators
  // must then render the tree without a fault.
  Bytes record = fixture("fuzz/oldtree/old_2_levels");
  // Confirms that the first component starts at byte 8 before its parameters are overwritten. They
  // lie 12, 20 and 28 bytes into it, at record bytes 20, 28 and 36.
  ASSERT_EQ(be::get_u16(&record[8]), kFamily21);
  be::put_f64(&record[8 + 12], std::nan(""));
  be::put_f64(&record[8 + 20], kInf);
  be::put_f64(&record[8 + 28], -kInf);
  sfuncSystem* doc = &world->doc;
  ASSERT_EQ(arb_oldformatREAD(doc, FileRef{}, true, false, record.data(), record.size()),
            kOldTreeRead);
  EXPECT_EQ(doc->tree.count, 2);
  AccessPix access;
  uint8_t* pixels = QZ_AllocateRenderBuffer32(&access, 8, 6);
  ASSERT_NE(pixels, nullptr);
  renderjob job;
  // No window is given: the job draws only into the 8 x 6 buffer attached next. The pixels aren't
  // compared; the render only has to finish with result 0.
  SetUpRender(doc, &job, nullptr, nullptr, nullptr, nullptr);
  SetUpRenderAccess(&job, &access);
  findRenderMetrics(&job, 1.0);
  EXPECT_EQ(KV_MultiProcRenderOn(&job, 0, 1), 0);
  DisposePtr(pixels);
}

TEST_F(TreeDamage, CompiledTreesCutShortOrCountingPastTheirEndAreRefused)
{
  const Bytes file = fixture("fuzz/subtree/Twirl.cp21");
  ASSERT_EQ(file.size(), kComponentSectionSize);
  Bytes work(kComponentSectionSize);
  struct Case
  {
    const char* what;
    Bytes bytes;
  };
  Bytes version = file;
  // The version is a signed 16-bit number at the start of the file, so -1 is stored as FF FF.
  be::put_i16(&version[0], -1);
  const Case cases[] = {
      {"cut short", Bytes(file.begin(), file.end() - 1)},
      {"empty", {}},
      {"negative version", version},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tree = std::make_unique<smalltree>();
    EXPECT_EQ(smalltree_load(tree.get(), writeFile(folder, "t.cp21", c.bytes), 0, work.data()), 0);
  }
  auto tree = std::make_unique<smalltree>();
  // The whole file loads through the same path and work area, which shows that the refusals above
  // come from the damage and not from the fixture.
  ASSERT_EQ(smalltree_load(tree.get(), writeFile(folder, "t.cp21", file), 0, work.data()), 1);
  EXPECT_GE(tree->count, 1);
  EXPECT_LE(tree->count, kMaxComponents);
}

}  // namespace

}  // namespace damaged_files_test
