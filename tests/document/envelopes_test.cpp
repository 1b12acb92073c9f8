// Envelope lookups, the curve-function table record and envelope files.
#include "document/envelopes.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "foundation/bigendian.h"
#include "foundation/fileio.h"
#include "tests/platform/tempfolder.h"

namespace envelopes_test {

namespace {

// The i % 3 term makes the steps uneven, so reading a wrong neighbour shows up in the result: the
// table starts 0, 0.011, 0.022, 0.003.
std::vector<double> ramp()
{
  std::vector<double> t(kEnvelopeLength);
  for (int i = 0; i < kEnvelopeLength; ++i)
    t[size_t(i)] = i * 0.001 + (i % 3) * 0.01;
  return t;
}

TEST(Envelopes, LookupsInterpolateAndStopAtTheEnds)
{
  // Worked values: position 510.5 lies midway between 0.510 and 0.521, giving 0.5155, and 0.25
  // gives a quarter of 0.011. Positions outside the table take the nearest end, but infinity and
  // NaN both take the first entry, while the huge finite 1e250 takes the last.
  const std::vector<double> t = ramp();
  struct Case
  {
    double position;
    double want;
  } cases[] = {
      {510.5, (t[510] + t[511]) / 2},
      {600, t[511]},
      {511, t[511]},
      {0.25, t[0] + 0.25 * (t[1] - t[0])},
      {-3, t[0]},
      {std::numeric_limits<double>::quiet_NaN(), t[0]},
      {std::numeric_limits<double>::infinity(), t[0]},
      {1e250, t[511]},
  };
  for (const Case& c : cases) {
    // No entry of the ramp is -1, so a lookup that writes nothing is caught.
    double v = -1;
    EVT_GetEnvelopeValue(t.data(), &v, c.position);
    EXPECT_DOUBLE_EQ(v, c.want) << c.position;
  }
  double v = 0;
  EVT_GetEnvelopeValueWrap(t.data(), &v, 511.5);
  EXPECT_DOUBLE_EQ(v, (t[511] + t[0]) / 2);
  EVT_GetEnvelopeValueWrap(t.data(), &v, -0.5);  // floor modulo: between 511 and 0
  EXPECT_DOUBLE_EQ(v, (t[511] + t[0]) / 2);
  // 1027 modulo 512 is 3, so whole turns drop out.
  EVT_GetEnvelopeValueWrap(t.data(), &v, 1024 + 3);
  EXPECT_DOUBLE_EQ(v, t[3]);
  // The size of the value picks the entry, 0.25 x 1024 = 256, and its sign is carried over to the
  // result: -0.266.
  GetEnvelopeLookUp(t.data(), 1024, &v, -0.25f);
  EXPECT_DOUBLE_EQ(v, -t[256]);
  // Position 1 of 2 falls at 1/2 x 511 = 255.5. The return value is the lower entry, 255, and the
  // output lies halfway to entry 256.
  EXPECT_EQ(GetEnvelopeValue(t.data(), &v, 1, 2), 255);
  EXPECT_DOUBLE_EQ(v, t[255] + 0.5 * (t[256] - t[255]));
  // A length of 0 must give the first entry instead of dividing by it.
  GetEnvelopeValue(t.data(), &v, 3, 0);
  EXPECT_DOUBLE_EQ(v, t[0]);
}

TEST(Envelopes, TableRecordDefaults)
{
  // Room for four tables of 512 values, one after another. The -1 marks entries that the set-up
  // has not written.
  std::vector<double> area(2048, -1);
  CFtable record{};
  Init_CFtable(area.data(), &record);
  EXPECT_EQ(record.tables[1], area.data() + 512);
  EXPECT_EQ(record.tables[3], area.data() + 1536);
  EXPECT_EQ(record.settings[2], 2);
  EXPECT_EQ(record.maxPosition, 511.0);
  EXPECT_EQ(record.descriptors[2].color.red, 239);
  EXPECT_EQ(record.descriptors[3].color.blue, 255);
  EXPECT_EQ(record.descriptors[0].count, 512);
  for (double v : area)
    EXPECT_NE(v, -1);  // every table filled
  double a, b, c, d;
  EVT_GetAllMonoEnvelopes(&record, &a, &b, &c, &d, 100);
  double a2, b2;
  EVT_GetEnvelopeABValues(&record, &a2, &b2, 100);
  EXPECT_EQ(a, a2);
  EXPECT_EQ(b, b2);
  EVT_GetAllMonoEnvelopes(&record, nullptr, nullptr, nullptr, nullptr, 100);  // no outputs
}

class EnvelopeFiles : public ::testing::Test
{
protected:
  // The stream closes when the function returns, so the whole file is on disk before the caller
  // reads it. An empty list still creates a file, of zero bytes.
  FileRef writeTable(const std::string& name, const std::vector<double>& values)
  {
    const FileRef ref = folder_.root().child(name);
    std::ofstream out(ref.path(), std::ios::binary);
    for (double v : values) {
      unsigned char bytes[8];
      be::put_f64(bytes, v);
      out.write(reinterpret_cast<const char*>(bytes), 8);
    }
    return ref;
  }

  TempFolder folder_;
  std::vector<double> envelope_ = std::vector<double>(512, 0.75);
  // Only entry 1 has a table; entry 0 stays null for the refusal test. The pointer is taken from
  // envelope_, which must therefore be declared first and never be resized.
  double* tables_[4] = {nullptr, envelope_.data(), nullptr, nullptr};
};

TEST_F(EnvelopeFiles, ShortEnvelopeIsResampledAndFitted)
{
  std::vector<double> values(256);
  // Fitting maps v to (v - 2) / 255, so the lowest value, 2, becomes 0 and the highest, 257,
  // becomes 1.
  for (int i = 0; i < 256; ++i)
    values[size_t(i)] = 2.0 + i;  // 2..257: fitted to 0..1
  const FileRef file = writeTable("short.enve", values);
  ASSERT_EQ(read_Envelope(512, tables_, 1, file), 1);
  EXPECT_DOUBLE_EQ(envelope_[0], 0);
  EXPECT_DOUBLE_EQ(envelope_[511], 1);
  EXPECT_GT(envelope_[300], envelope_[200]);
  EXPECT_EQ(gTablesspec.name, "short.enve");
}

TEST_F(EnvelopeFiles, FullEnvelopeIsClampedAndWaveMapped)
{
  // With all 512 values present, outliers are clamped and the rest stay as they are. Fitting the
  // range -2..7 instead would have turned 0.5 into about 0.28.
  std::vector<double> values(512, 0.5);
  values[3] = 7;
  values[4] = -2;
  ASSERT_EQ(read_Envelope(512, tables_, 1, writeTable("full.enve", values)), 1);
  EXPECT_EQ(envelope_[3], 1);
  EXPECT_EQ(envelope_[4], 0);
  EXPECT_EQ(envelope_[5], 0.5);

  std::vector<double> wave(512, -1.0);
  wave[10] = 1.0;
  const FileRef typed = writeTable("typed", wave);
  SetFileTypeAndCreator(typed, kWaveTableType, kEnvelopeCreator);
  if (xFile_getType(typed) == kWaveTableType) {  // file systems without attributes skip this
    ASSERT_EQ(read_Envelope(512, tables_, 1, typed), 1);
    EXPECT_DOUBLE_EQ(envelope_[0], 0.0);
    EXPECT_DOUBLE_EQ(envelope_[10], 1.0);
  }
}

TEST_F(EnvelopeFiles, UnreadableFilesLeaveTheEnvelope)
{
  const FileRef empty = writeTable("empty.enve", {});
  EXPECT_EQ(read_Envelope(512, tables_, 1, empty), 0);
  EXPECT_EQ(read_Envelope(512, tables_, 1, folder_.root().child("missing.enve")), 0);
  EXPECT_EQ(read_Envelope(512, tables_, 0, writeTable("x.enve", {1, 2})), 0);  // no table
  // The picture name is what sets this file apart: its content is plain finite doubles.
  EXPECT_EQ(read_Envelope(512, tables_, 1, writeTable("picture.jpg", {1, 2})), 0);
  for (double v : envelope_)
    EXPECT_EQ(v, 0.75);
}

TEST_F(EnvelopeFiles, WriteThenRead)
{
  // A full table already within 0..1 is neither resampled nor changed by clamping, so the copy can
  // be compared exactly.
  for (int i = 0; i < 512; ++i)
    envelope_[size_t(i)] = i / 511.0;
  const FileRef file = folder_.root().child("out.enve");
  // The two calls report success differently: writing returns 0, reading returns 1.
  ASSERT_EQ(write_Envelope(512, tables_, 1, file), 0);
  std::vector<double> copy(512, 0);
  double* tables[4] = {copy.data(), nullptr, nullptr, nullptr};
  ASSERT_EQ(read_Envelope(512, tables, 0, file), 1);
  EXPECT_EQ(copy, envelope_);
  // Set after the read, because reading a file stores that file's name here. The default name
  // drops the extension, and a name without one stays whole.
  gTablesspec.name = "curve.enve";
  EXPECT_EQ(write_EnvelopeDefaultName(), "curve");
  gTablesspec.name = "abc";
  EXPECT_EQ(write_EnvelopeDefaultName(), "abc");
}

}  // namespace

}  // namespace envelopes_test
