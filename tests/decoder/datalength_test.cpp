// A picture whose file ends before its pixels' data does, or whose data
// hold fewer pixels than its header announces, is refused as unreadable
// before the libraries fill the missing pixels in: the program's own BMP,
// PNG, JPEG and TIFF files and PNG, GIF, BMP and JPEG files made here,
// whole, cut short and short of pixels, JPEG files libjpeg makes here in
// several ways (Huffman and arithmetic, sequential and progressive), whole,
// without their end marker, and with a scan cut and an end marker put
// after the cut, and the 70-byte BMP that claims 8000 x 8000 pixels.
#include "decoder/datalength.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "decoder/answer.h"
#include "platform/files.h"
#include "platform/stillimage.h"
#include "tests/decoder/jpegfiles.h"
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
// restart markers), fill bytes before a marker. One whose data are whole
// but that lacks its end marker is whole, as libjpeg draws it; one that
// ends in a segment or in its coded data is cut short.
TEST_F(DataLengthTest, JpegUpToItsEndMarker)
{
  const std::string thumbnail = "Exif\0\0\xFF\xD8\xFF\xD9"s;
  const std::string made = jpegfiles::encoded({"restart markers", JCS_RGB, 2, 2, false, false, 1},
                                              99, 61, jpegfiles::busy);
  // The thumbnail's segment after the start of the image, fill bytes
  // before the end marker.
  const std::string start = made.substr(0, 2) + "\xFF\xE1"s + char(0) + char(2 + thumbnail.size()) +
                            thumbnail + cut(made.substr(2), 2);
  const std::string jpeg = start + "\xFF\xFF\xFF\xD9"s;
  const size_t scan = jpegfiles::scanDataAt(jpeg, jpeg.find("\xFF\xDA"s));
  const std::string own = encoded(kvimg::encodeJpeg);
  const struct
  {
    const char* what;
    std::string bytes;
    DataLength expected;
  } cases[] = {
      {"restart markers", jpeg, DataLength::whole},
      {"restart markers, bytes after the end", jpeg + "more", DataLength::whole},
      {"restart markers, no end marker", start, DataLength::whole},
      {"restart markers, the end marker's last byte gone", cut(jpeg, 1), DataLength::whole},
      {"cut in the thumbnail, after its end marker", start.substr(0, 14), DataLength::cutShort},
      {"cut in a table", jpeg.substr(0, 40), DataLength::cutShort},
      {"cut in the scan", jpeg.substr(0, (scan + jpeg.size()) / 2), DataLength::cutShort},
      {"the program's own", own, DataLength::whole},
      {"the program's own, bytes after the end", own + std::string(100, '\0'), DataLength::whole},
      {"the program's own, no end marker", cut(own, 2), DataLength::whole},
      {"the program's own, half of it", own.substr(0, own.size() / 2), DataLength::cutShort},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lengthOf(c.bytes), c.expected) << c.what;
}

// A scan cut anywhere and an end marker put after the cut, as a program
// mending a cut file writes it: libjpeg fills the blocks past the cut in
// grey and only warns, or, for arithmetic-coded data, reads zeros and says
// nothing. Its data are short of pixels, whatever the kind of JPEG; a
// progressive one whose later scans are gone leaves coefficients uncoded.
// No JPEG made whole is, with bytes after its end, or without its end
// marker but for an arithmetic-coded one: its decoder reads past the
// file's end however whole its data, and it is cut short.
TEST_F(DataLengthTest, JpegScansCutBeforeAnEndMarker)
{
  using jpegfiles::JpegKind;
  const JpegKind kinds[] = {
      {"baseline, 4:2:0", JCS_RGB},
      {"baseline, 4:4:4", JCS_RGB, 1, 1},
      {"baseline, 4:2:2", JCS_RGB, 2, 1},
      {"greyscale", JCS_GRAYSCALE, 1, 1},
      {"CMYK", JCS_CMYK, 1, 1},
      {"progressive, 4:2:0", JCS_RGB, 2, 2, true},
      {"progressive, 4:4:4", JCS_RGB, 1, 1, true},
      {"progressive greyscale", JCS_GRAYSCALE, 1, 1, true},
      {"restart markers every row of blocks", JCS_RGB, 2, 2, false, false, 1},
      {"progressive, restart markers", JCS_RGB, 2, 2, true, false, 1},
      {"arithmetic", JCS_RGB, 2, 2, false, true},
      {"arithmetic greyscale", JCS_GRAYSCALE, 1, 1, false, true},
      {"arithmetic, progressive", JCS_RGB, 2, 2, true, true},
      {"arithmetic, restart markers", JCS_RGB, 2, 2, false, true, 1},
  };
  for (const JpegKind& kind : kinds) {
    const std::string jpeg = jpegfiles::encoded(kind, 99, 61, jpegfiles::busy);
    const size_t first = jpegfiles::scanDataAt(jpeg, jpeg.find("\xFF\xDA"s));
    const size_t last = jpegfiles::scanDataAt(jpeg, jpeg.rfind("\xFF\xDA"s));
    const size_t firstEnd = jpegfiles::scanDataEnd(jpeg, first);
    const size_t lastEnd = jpegfiles::scanDataEnd(jpeg, last);
    ASSERT_EQ(lastEnd, jpeg.size() - 2) << kind.what;
    // Later scans gone leave a progressive frame's coefficients uncoded.
    const DataLength firstCut =
        kind.progressive ? DataLength::scansMissing : DataLength::shortOfPixels;
    struct Case
    {
      const char* how;
      std::string bytes;
      DataLength expected;
    };
    std::vector<Case> cases = {
        {"whole", jpeg, DataLength::whole},
        {"whole, zeros after its end", jpeg + std::string(64, '\0'), DataLength::whole},
        {"whole, no end marker", cut(jpeg, 2),
         kind.arithmetic ? DataLength::cutShort : DataLength::whole},
        {"cut, no end marker", jpeg.substr(0, (last + lastEnd) / 2), DataLength::cutShort},
        {"last scan cut in its middle", jpegfiles::cutAndEnded(jpeg, (last + lastEnd) / 2),
         DataLength::shortOfPixels},
        {"first scan cut in its middle", jpegfiles::cutAndEnded(jpeg, (first + firstEnd) / 2),
         firstCut},
    };
    // An arithmetic decoder reads zeros where the data end; a cut in the
    // last few bytes leaves it nothing to tell.
    if (!kind.arithmetic)
      cases.push_back({"last scan's last 4 bytes gone", jpegfiles::cutAndEnded(jpeg, lastEnd - 4),
                       DataLength::shortOfPixels});
    if (kind.progressive)
      cases.push_back({"cut at the last scan's start", jpegfiles::cutAndEnded(jpeg, last - 10),
                       DataLength::scansMissing});
    // Cut right before a restart marker, the blocks of the intervals after
    // it are missing whole.
    size_t restart = lastEnd;
    while (restart > last && !(jpeg[restart] == '\xFF' && jpegfiles::isRestart(jpeg[restart + 1])))
      --restart;
    if (kind.restartRows > 0) {
      ASSERT_GT(restart, last) << kind.what << ": no restart marker in the last scan";
      cases.push_back({"cut before the last restart marker", jpegfiles::cutAndEnded(jpeg, restart),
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
  const std::string jpeg =
      jpegfiles::encoded({"progressive", JCS_RGB, 2, 2, true}, 99, 61, jpegfiles::busy);
  const kvdecode::WireAnswer cut = answerTo(tmp, jpegfiles::cutAndEnded(jpeg, jpeg.size() - 40));
  EXPECT_EQ(cut.status, kvdecode::WireStatus::unreadable);
  EXPECT_EQ(cut.detail, kvdecoder::kShortOfPixelsText);
  const kvdecode::WireAnswer whole = answerTo(tmp, jpeg);
  EXPECT_EQ(whole.status, kvdecode::WireStatus::decoded);
  EXPECT_EQ(whole.width, 99);
  EXPECT_EQ(whole.height, 61);
}

}  // namespace

}  // namespace datalength_test
