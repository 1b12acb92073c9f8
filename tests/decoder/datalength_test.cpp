// A picture whose file ends before its pixels' data does, or whose data
// hold fewer pixels than its header announces, is refused as unreadable
// before the libraries fill the missing pixels in: the program's own BMP,
// PNG, JPEG and TIFF files and PNG, GIF, BMP and JPEG files made here,
// whole, cut short and short of pixels, JPEG files libjpeg makes here in
// several ways, whole and with a scan cut and an end marker put after the
// cut, and the 70-byte BMP that claims 8000 x 8000 pixels.
#include "decoder/datalength.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <string>
#include <vector>

#include "decoder/answer.h"
#include "platform/files.h"
#include "platform/stillimage.h"
#include "tests/platform/shortpictures.h"
#include "tests/platform/tempfolder.h"

namespace datalength_test {

namespace {

using namespace std::string_literals;
using kvdecoder::DataLength;
using shortpictures::le16;
using shortpictures::le32;

// A picture of 40 x 30 pixels in one of the program's own formats.
using Encoder = bool (*)(const kvimg::Rows&, std::vector<uint8_t>*, std::string*);
std::string encoded(Encoder encode)
{
  std::vector<uint8_t> pixels(40 * 30 * 4);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = uint8_t(i * 7);
  const kvimg::Rows rows{pixels.data(), 40 * 4, 40, 30, 32, false};
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(encode(rows, &bytes, nullptr));
  return std::string(bytes.begin(), bytes.end());
}

// A GIF of 4 x 4 pixels: an extension, one frame whose data is two
// sub-blocks, then the trailer when asked.
std::string Gif(bool trailer)
{
  std::string gif =
      "GIF89a" + le16(4) + le16(4) + std::string("\x80\x00\x00", 3) + std::string(6, '\0');
  gif += std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
  gif += '\x2C' + le16(0) + le16(0) + le16(4) + le16(4) + std::string(1, '\0');
  gif += std::string("\x02\x03\x84\x8F\x00\x02\x01\x00\x00", 9);
  return trailer ? gif + "\x3B" : gif;
}

// A BMP header (54 bytes) for width x height pixels of `bits` bits with
// the compression given, then `data`.
std::string Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                const std::string& data)
{
  return "BM" + le32(uint32_t(54 + data.size())) + le32(0) + le32(54) + le32(40) +
         le32(uint32_t(width)) + le32(uint32_t(height)) + le16(1) + le16(bits) + le32(compression) +
         std::string(20, '\0') + data;
}

std::string cut(const std::string& bytes, size_t less)
{
  return bytes.substr(0, bytes.size() - less);
}

struct DataLengthTest : ::testing::Test
{
  DataLength lengthOf(const std::string& bytes)
  {
    const FileRef file = tmp.write("picture", bytes);
    kvfs::ReadableFile opened;
    EXPECT_EQ(kvfs::openToRead(file.path(), opened), 0);
    return kvdecoder::dataLength(opened);
  }
  TempFolder tmp;
};

TEST_F(DataLengthTest, WholeFilesAndFilesCutShort)
{
  const std::string bmp = encoded(kvimg::encodeBmp);
  const std::string png = encoded(kvimg::encodePng);
  const std::string gif = Gif(true);
  // Rows of 3 bytes padded to 4: 4 x 2 pixels of 24 bits take 24 bytes.
  const std::string rows(24, '\x55');
  const struct
  {
    const char* what;
    std::string bytes;
    DataLength expected;
  } cases[] = {
      {"BMP", bmp, DataLength::whole},
      {"BMP, its last byte gone", cut(bmp, 1), DataLength::cutShort},
      {"BMP, half of it", bmp.substr(0, bmp.size() / 2), DataLength::cutShort},
      {"BMP, its header only", bmp.substr(0, 54), DataLength::cutShort},
      {"BMP of 70 bytes claiming 8000 x 8000", Bmp(8000, 8000, 24, 0, std::string(16, '\0')),
       DataLength::cutShort},
      {"BMP of padded rows", Bmp(3, 2, 24, 0, rows), DataLength::whole},
      {"BMP of padded rows, from the top", Bmp(3, -2, 24, 0, rows), DataLength::whole},
      {"BMP of padded rows, the padding of the last one gone", Bmp(3, 2, 24, 0, cut(rows, 1)),
       DataLength::cutShort},
      {"BMP of run lengths, 8 rows of 8000", Bmp(8000, 8000, 8, 1, std::string(16, '\0')),
       DataLength::cutShort},
      {"PNG", png, DataLength::whole},
      {"PNG with bytes after its end", png + "trailing", DataLength::whole},
      {"PNG, its last byte gone", cut(png, 1), DataLength::cutShort},
      {"PNG without its IEND chunk", cut(png, 12), DataLength::cutShort},
      {"PNG, half of it", png.substr(0, png.size() / 2), DataLength::cutShort},
      {"GIF", gif, DataLength::whole},
      {"GIF without its trailer", Gif(false), DataLength::whole},
      {"GIF cut inside its frame", cut(Gif(false), 3), DataLength::cutShort},
      {"GIF cut before its frame", gif.substr(0, 28), DataLength::cutShort},
      {"JPEG", encoded(kvimg::encodeJpeg), DataLength::whole},
      {"no picture", "words, not a picture", DataLength::unknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lengthOf(c.bytes), c.expected) << c.what;
}

// Data whose every block is whole but that hold fewer pixels than the
// header announces: a PNG's rows (of every pass when interlaced), the
// first frame of a GIF (a later one is never drawn), the rows of a
// run-length BMP (whose end of the bitmap may leave the rest blank).
TEST_F(DataLengthTest, DataShortOfPixels)
{
  using namespace shortpictures;
  constexpr uint32_t kAll = UINT32_MAX;
  uint32_t interlacedRows = 0;  // of 30 x 20, all passes
  for (const Pass& pass : adam7(30, 20))
    interlacedRows += pass.rows;
  const struct
  {
    const char* what;
    std::string bytes;
    DataLength expected;
  } cases[] = {
      {"PNG", png(100, 200, kAll), DataLength::whole},
      {"PNG of one row", png(100, 1, kAll), DataLength::whole},
      {"PNG, 100 rows of 200", png(100, 200, 100), DataLength::shortOfPixels},
      {"PNG, 1 row of 200", png(100, 200, 1), DataLength::shortOfPixels},
      {"PNG, 64 rows of 8192", png(8, 8192, 64), DataLength::shortOfPixels},
      {"PNG, no row", png(100, 200, 0), DataLength::shortOfPixels},
      {"PNG, interlaced", png(30, 20, kAll, true), DataLength::whole},
      {"PNG, interlaced, its last row gone", png(30, 20, interlacedRows - 1, true),
       DataLength::shortOfPixels},
      {"PNG, interlaced, one row of 20", png(30, 20, 1, true), DataLength::shortOfPixels},
      {"GIF", gif(40, 30, {1200}), DataLength::whole},
      {"GIF, 600 pixels of 1200", gif(40, 30, {600}), DataLength::shortOfPixels},
      {"GIF, 1199 pixels of 1200", gif(40, 30, {1199}), DataLength::shortOfPixels},
      {"GIF of two frames, the second short", gif(40, 30, {1200, 600}), DataLength::whole},
      {"GIF, cut inside its frame", gif(40, 30, {1200}).substr(0, 1000), DataLength::cutShort},
      {"BMP of run lengths", rleBmp(20, 10, 10, true), DataLength::whole},
      {"BMP of run lengths, no end of the bitmap", rleBmp(20, 10, 10, false), DataLength::whole},
      {"BMP of run lengths, ended after 4 rows of 10", rleBmp(20, 10, 4, true), DataLength::whole},
      {"BMP of run lengths, cut after 4 rows of 10", rleBmp(20, 10, 4, false),
       DataLength::cutShort},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lengthOf(c.bytes), c.expected) << c.what;
}

// A JPEG is whole up to its end marker, as libjpeg reads it: segments by
// their lengths (an EXIF thumbnail holds an end marker of its own), the
// coded data of each scan to the next marker (past stuffed bytes and
// restart markers), fill bytes before a marker.
TEST_F(DataLengthTest, JpegUpToItsEndMarker)
{
  const std::string thumbnail = "Exif\0\0\xFF\xD8\xFF\xD9"s;
  const std::string frame = "\xFF\xC2\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00"s;
  const std::string scan = "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00"s;
  const std::string start = "\xFF\xD8\xFF\xE1"s + char(0) + char(2 + thumbnail.size()) + thumbnail +
                            frame + scan + "\x12\xFF\x00\x34\xFF\xD0\x56"s + scan + "\x78"s;
  const std::string jpeg = start + "\xFF\xFF\xD9"s;
  const std::string own = encoded(kvimg::encodeJpeg);
  const struct
  {
    const char* what;
    std::string bytes;
    DataLength expected;
  } cases[] = {
      {"two scans", jpeg, DataLength::whole},
      {"two scans, bytes after the end", jpeg + "more", DataLength::whole},
      {"two scans, no end marker", start, DataLength::cutShort},
      {"two scans, the end marker's last byte gone", cut(jpeg, 1), DataLength::cutShort},
      {"cut in the thumbnail, after its end marker", start.substr(0, 14), DataLength::cutShort},
      {"cut in the first scan", start.substr(0, start.size() - 12), DataLength::cutShort},
      {"the program's own", own, DataLength::whole},
      {"the program's own, bytes after the end", own + std::string(100, '\0'), DataLength::whole},
      {"the program's own, no end marker", cut(own, 2), DataLength::cutShort},
      {"the program's own, half of it", own.substr(0, own.size() / 2), DataLength::cutShort},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lengthOf(c.bytes), c.expected) << c.what;
}

// How libjpeg is asked to make a JPEG.
struct JpegKind
{
  const char* what;
  J_COLOR_SPACE space;           // of the samples given: RGB, grey or CMYK
  int hSample = 2, vSample = 2;  // the first component's, for RGB
  bool progressive = false;
  int restartRows = 0;  // rows of blocks between restart markers
};

// A JPEG of 99 x 61 pixels (no whole number of blocks either way) of a
// pattern that leaves every block coefficients to code.
std::string libjpegEncoded(const JpegKind& kind)
{
  constexpr int kWidth = 99, kHeight = 61;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &data, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.in_color_space = kind.space;
  info.input_components = kind.space == JCS_RGB ? 3 : kind.space == JCS_CMYK ? 4 : 1;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  info.comp_info[0].h_samp_factor = kind.hSample;
  info.comp_info[0].v_samp_factor = kind.vSample;
  info.restart_in_rows = kind.restartRows;
  if (kind.progressive)
    jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(size_t(kWidth * info.input_components));
  for (int y = 0; y < kHeight; ++y) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = JSAMPLE((i * i / 7 + size_t(y) * 13 + (i ^ size_t(y)) * 5) & 0xFF);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::free(data);
  return bytes;
}

// A JPEG's first `keep` bytes, then an end marker.
std::string cutAndEnded(const std::string& jpeg, size_t keep)
{
  return jpeg.substr(0, keep) + "\xFF\xD9"s;
}

// Where the coded data of the scan whose header is at `header` start.
size_t scanDataAt(const std::string& jpeg, size_t header)
{
  return header + 2 + (size_t(uint8_t(jpeg[header + 2])) << 8 | uint8_t(jpeg[header + 3]));
}

bool isRestart(char marker)
{
  return uint8_t(marker) >= 0xD0 && uint8_t(marker) <= 0xD7;
}

// Where the coded data from `at` end: the first marker that is neither a
// stuffed byte nor a restart marker.
size_t scanDataEnd(const std::string& jpeg, size_t at)
{
  for (at = jpeg.find('\xFF', at); jpeg[at + 1] == 0 || isRestart(jpeg[at + 1]);)
    at = jpeg.find('\xFF', at + 2);
  return at;
}

// A scan cut anywhere and an end marker put after the cut, as a program
// mending a cut file writes it: libjpeg fills the blocks past the cut in
// grey and only warns. Its data are short of pixels, whatever the kind of
// JPEG; no JPEG made whole is, with bytes after its end or without.
TEST_F(DataLengthTest, JpegScansCutBeforeAnEndMarker)
{
  const JpegKind kinds[] = {
      {"baseline, 4:2:0", JCS_RGB},
      {"baseline, 4:4:4", JCS_RGB, 1, 1},
      {"baseline, 4:2:2", JCS_RGB, 2, 1},
      {"greyscale", JCS_GRAYSCALE, 1, 1},
      {"CMYK", JCS_CMYK, 1, 1},
      {"progressive, 4:2:0", JCS_RGB, 2, 2, true},
      {"progressive, 4:4:4", JCS_RGB, 1, 1, true},
      {"progressive greyscale", JCS_GRAYSCALE, 1, 1, true},
      {"restart markers every row of blocks", JCS_RGB, 2, 2, false, 1},
      {"progressive, restart markers", JCS_RGB, 2, 2, true, 1},
  };
  for (const JpegKind& kind : kinds) {
    const std::string jpeg = libjpegEncoded(kind);
    const size_t first = scanDataAt(jpeg, jpeg.find("\xFF\xDA"s));
    const size_t last = scanDataAt(jpeg, jpeg.rfind("\xFF\xDA"s));
    const size_t firstEnd = scanDataEnd(jpeg, first), lastEnd = scanDataEnd(jpeg, last);
    ASSERT_EQ(lastEnd, jpeg.size() - 2) << kind.what;
    struct Case
    {
      const char* how;
      std::string bytes;
      DataLength expected;
    };
    std::vector<Case> cases = {
        {"whole", jpeg, DataLength::whole},
        {"whole, zeros after its end", jpeg + std::string(64, '\0'), DataLength::whole},
        {"cut, no end marker", jpeg.substr(0, (last + lastEnd) / 2), DataLength::cutShort},
        {"last scan cut in its middle", cutAndEnded(jpeg, (last + lastEnd) / 2),
         DataLength::shortOfPixels},
        {"last scan's last 4 bytes gone", cutAndEnded(jpeg, lastEnd - 4),
         DataLength::shortOfPixels},
        {"first scan cut in its middle", cutAndEnded(jpeg, (first + firstEnd) / 2),
         DataLength::shortOfPixels},
    };
    // Cut right before a restart marker, the blocks of the intervals after
    // it are missing whole.
    size_t restart = lastEnd;
    while (restart > last && !(jpeg[restart] == '\xFF' && isRestart(jpeg[restart + 1])))
      --restart;
    if (kind.restartRows > 0) {
      ASSERT_GT(restart, last) << kind.what << ": no restart marker in the last scan";
      cases.push_back({"cut before the last restart marker", cutAndEnded(jpeg, restart),
                       DataLength::shortOfPixels});
    }
    for (const Case& c : cases)
      EXPECT_EQ(lengthOf(c.bytes), c.expected) << kind.what << ": " << c.how;
  }
}

// A TIFF whose directory comes before its strips, as many writers place
// it: cut short, its strips lie past the file's end. The program's own
// TIFF has its directory last; cut short, libtiff does not open it, and
// the decode says it cannot be read.
TEST_F(DataLengthTest, TiffStripsInsideTheFile)
{
  const std::string tiff = encoded(kvimg::encodeTiff);
  EXPECT_EQ(lengthOf(tiff), DataLength::whole);
  EXPECT_NE(lengthOf(cut(tiff, 1)), DataLength::whole);
  // Directory first: 8 bytes of header, one directory of 8 entries, then
  // 4 x 4 grey pixels in one strip.
  const auto entry = [](uint16_t tag, uint16_t type, uint32_t value) {
    return le16(tag) + le16(type) + le32(1) + (type == 3 ? le16(value) + le16(0) : le32(value));
  };
  const uint32_t stripAt = 8 + 2 + 8 * 12 + 4;
  std::string first = "II" + le16(42) + le32(8) + le16(8);
  first += entry(256, 3, 4) + entry(257, 3, 4) + entry(258, 3, 8) + entry(259, 3, 1) +
           entry(262, 3, 1) + entry(273, 4, stripAt) + entry(278, 3, 4) + entry(279, 4, 16);
  first += le32(0) + std::string(16, '\x80');
  EXPECT_EQ(lengthOf(first), DataLength::whole);
  EXPECT_EQ(lengthOf(cut(first, 1)), DataLength::cutShort);
  EXPECT_EQ(lengthOf(cut(first, 16)), DataLength::cutShort);
}

// The decoder's answer to the 70-byte BMP that claims 8000 x 8000 pixels:
// unreadable, and why; the same header with all its rows is decoded.
kvdecode::WireAnswer answerTo(TempFolder& tmp, const std::string& bytes)
{
  const FileRef file = tmp.write("answered", bytes);
  kvfs::ReadableFile opened;
  EXPECT_EQ(kvfs::openToRead(file.path(), opened), 0);
  kvdecode::WireRequest request;
  request.fileBytes = opened.size();
  request.maxPixels = int64_t(64) << 20;
  kvimg::Pixels pixels;
  return kvdecoder::answerRequest(opened, request, &pixels);
}

TEST_F(DataLengthTest, TheDecoderRefusesAPictureCutShort)
{
  const auto answer = [&](const std::string& bytes) { return answerTo(tmp, bytes); };
  const kvdecode::WireAnswer cutShort = answer(Bmp(8000, 8000, 24, 0, std::string(16, '\0')));
  EXPECT_EQ(cutShort.status, kvdecode::WireStatus::unreadable);
  EXPECT_EQ(cutShort.detail, kvdecoder::kCutShortText);
  const kvdecode::WireAnswer whole = answer(Bmp(3, 2, 24, 0, std::string(24, '\x55')));
  EXPECT_EQ(whole.status, kvdecode::WireStatus::decoded);
  EXPECT_EQ(whole.width, 3);
  EXPECT_EQ(whole.height, 2);
}

// The decoder's answer to a JPEG whose scan was cut and given an end
// marker: unreadable, its data short of pixels; whole, it is decoded.
TEST_F(DataLengthTest, TheDecoderRefusesAJpegScanCutBeforeAnEndMarker)
{
  const std::string jpeg = libjpegEncoded({"progressive", JCS_RGB, 2, 2, true});
  const kvdecode::WireAnswer cut = answerTo(tmp, cutAndEnded(jpeg, jpeg.size() - 40));
  EXPECT_EQ(cut.status, kvdecode::WireStatus::unreadable);
  EXPECT_EQ(cut.detail, kvdecoder::kShortOfPixelsText);
  const kvdecode::WireAnswer whole = answerTo(tmp, jpeg);
  EXPECT_EQ(whole.status, kvdecode::WireStatus::decoded);
  EXPECT_EQ(whole.width, 99);
  EXPECT_EQ(whole.height, 61);
}

}  // namespace

}  // namespace datalength_test
