// The sizes a picture's header announces are judged before any decode:
// every format's own header, and every frame or directory where a format
// has several.
#include "decoder/announced.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/platform/tempfolder.h"

namespace announced_test {

namespace {

using kvdecoder::Announced;

// 64 x 2^20 = 67,108,864 pixels, exactly 8192 x 8192, so 8193 x 8192 passes it by a single column
// of 8192 pixels.
constexpr int64_t kBound = int64_t(64) << 20;

std::string be16(uint32_t v)
{
  // Two chars in braces make a string of those two characters, not a count and a fill. The casts
  // drop everything above 16 bits, so a larger value would be cut without notice.
  return {char(v >> 8), char(v)};
}
std::string be32(uint32_t v)
{
  return be16(v >> 16) + be16(v & 0xFFFF);
}
std::string le16(uint32_t v)
{
  return {char(v), char(v >> 8)};
}
std::string le32(uint32_t v)
{
  return le16(v & 0xFFFF) + le16(v >> 16);
}

std::string Png(uint32_t w, uint32_t h)
{
  // The chunk length 13 counts two 32-bit sizes and five more bytes. Those five need an explicit
  // length because they hold zeros. The width ends at byte 20, so a cut there leaves no height.
  // The checksum is left zero, so these cases hold only while it is not verified.
  return "\x89PNG\r\n\x1A\n" + be32(13) + "IHDR" + be32(w) + be32(h) +
         std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
}

// A GIF of the screen's size and the frames (left, top, width, height),
// each with two bytes of image data; an extension block before the first.
struct Frame
{
  uint32_t left, top, w, h;
};
std::string Gif(uint32_t w, uint32_t h, const std::vector<Frame>& frames, bool ends = true)
{
  std::string gif = "GIF89a" + le16(w) + le16(h) + std::string("\x80\x00\x00", 3) +
                    std::string(6, '\0');  // a global colour table of two entries
  // The length is given because the block holds zero bytes, at which a plain literal would end.
  gif += std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
  for (const Frame& f : frames) {
    gif += '\x2C';
    gif += le16(f.left) + le16(f.top) + le16(f.w) + le16(f.h);
    gif += std::string("\x00\x02\x02\x44\x01\x00", 6);
  }
  // Without the trailer the same small frames are expected to be unknown, not within: the walk
  // over the frames has to reach a proper end.
  return ends ? gif + "\x3B" : gif;
}

// SOI, an APP0 segment, then a frame header (SOF2, progressive) of three
// components, whole.
std::string Jpeg(uint32_t w, uint32_t h)
{
  // The segment length 16 counts its own two bytes, "JFIF" and ten zeros. The height is written
  // before the width and ends at byte 28, the width at byte 30; the cut cases below depend on
  // these offsets.
  return std::string("\xFF\xD8\xFF\xE0", 4) + be16(16) + "JFIF" + std::string(10, '\0') +
         std::string("\xFF\xFF\xC2", 3) + be16(17) + "\x08" + be16(h) + be16(w) + "\x03" +
         std::string(11, '\0');
}

std::string Bmp(int32_t w, int32_t h)
{
  // A negative height, which means rows from the top, goes out as its two's complement: -50
  // becomes 0xFFFFFFCE. The 28 zeros fill the header up to the 54 bytes given as the data's
  // offset.
  return "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(uint32_t(w)) + le32(uint32_t(h)) +
         std::string(28, '\0');
}

std::string CoreBmp(uint32_t w, uint32_t h)
{
  // This header keeps its sizes in 16 bits, so 65535 is the largest side it can state.
  return "BM" + le32(0) + le32(0) + le32(26) + le32(12) + le16(w) + le16(h) + std::string(4, '\0');
}

// A little-endian TIFF with one directory a size, chained in order, each
// with the fields libtiff requires (its strip lies anywhere: only the
// directories are read).
std::string Tiff(const std::vector<std::pair<uint32_t, uint32_t>>& sizes)
{
  std::string tiff = std::string("II*\0", 4) + le32(8);
  for (size_t k = 0; k < sizes.size(); ++k) {
    // Taken before this directory is appended, so tiff.size() is where it starts. With two sizes
    // the first starts at 8 and the second at 8 + 2 + 60 + 4 = 74; zero ends the chain.
    const uint32_t next = k + 1 < sizes.size() ? uint32_t(tiff.size() + 2 + 5 * 12 + 4) : 0;
    auto entry = [](uint16_t tag, uint32_t value) {
      return le16(tag) + le16(4) + le32(1) + le32(value);
    };
    // The count 5 must agree with the 5 * 12 above, or the link to the next directory points to
    // the wrong place.
    tiff += le16(5) + entry(256, sizes[k].first) + entry(257, sizes[k].second) + entry(258, 8) +
            entry(273, 8) + entry(279, sizes[k].first * sizes[k].second) + le32(next);
  }
  return tiff;
}

std::string Psd(uint32_t w, uint32_t h)
{
  // Height comes before width here, unlike in the PNG header.
  return "8BPS" + be16(1) + std::string(6, '\0') + be16(3) + be32(h) + be32(w) + be16(8) + be16(3) +
         std::string(8, '\0');
}

std::string Pict(int16_t bottom, int16_t right, bool fileHeader)
{
  // The rectangle runs top, left, bottom, right, so callers pass the height first: Pict(480, 640,
  // true) is 640 wide.
  return std::string(fileHeader ? 512 : 0, '\0') + be16(0) + be16(0) + be16(0) +
         be16(uint16_t(bottom)) + be16(uint16_t(right)) + be16(0x0011) + be16(0x02FF) +
         std::string(30, '\0');
}

std::string QuickTimeImage(const std::string& picture)
{
  // Each atom's length counts its own eight bytes of length and type. The picture goes in whole,
  // so the answer has to come from the header inside it.
  const std::string description = be32(8 + 20) + "idsc" + std::string(20, '\0');
  return description + be32(uint32_t(8 + picture.size())) + "idat" + picture;
}

TEST(AnnouncedTest, EveryFormatsHeaderIsJudgedAgainstTheBound)
{
  struct Case
  {
    const char* name;
    std::string bytes;
    Announced expected;
  };
  // Pixel count alone does not decide: a 40000 x 2 frame has 80,000 pixels and 70000 x 1 has
  // 70,000, both far under kBound, yet both are expected to be too large.
  const Case cases[] = {
      {"png", Png(100, 100), Announced::within},
      {"png 65535 x 65535", Png(65535, 65535), Announced::tooLarge},
      {"png one pixel past the bound", Png(8193, 8192), Announced::tooLarge},
      {"png cut short", Png(100, 100).substr(0, 20), Announced::unknown},
      {"gif", Gif(10, 10, {{0, 0, 10, 10}, {2, 2, 4, 4}}), Announced::within},
      {"gif screen 16000 x 16000", Gif(16000, 16000, {{0, 0, 1, 1}}), Announced::tooLarge},
      {"gif frame far off its screen", Gif(10, 10, {{0, 0, 1, 1}, {0, 60000, 1, 1}}),
       Announced::tooLarge},
      {"gif second frame too wide", Gif(10, 10, {{0, 0, 10, 10}, {0, 0, 40000, 2}}),
       Announced::tooLarge},
      {"gif without its trailer", Gif(10, 10, {{0, 0, 10, 10}}, false), Announced::unknown},
      {"jpeg", Jpeg(640, 480), Announced::within},
      {"jpeg 20000 x 20000", Jpeg(20000, 20000), Announced::tooLarge},
      // The end marker stands where the width would be.
      {"jpeg frame header cut after its height, an end marker after",
       Jpeg(640, 480).substr(0, 28) + "\xFF\xD9", Announced::unknown},
      {"jpeg frame header of no components", Jpeg(640, 480).substr(0, 30) + "\x00",
       Announced::unknown},
      {"bmp rows from the top", Bmp(100, -50), Announced::within},
      {"bmp 70000 wide", Bmp(70000, 1), Announced::tooLarge},
      {"bmp core header", CoreBmp(65535, 65535), Announced::tooLarge},
      {"tiff", Tiff({{10, 10}}), Announced::within},
      {"tiff second directory past the bound", Tiff({{10, 10}, {20000, 20000}}),
       Announced::tooLarge},
      {"photoshop", Psd(30000, 30000), Announced::tooLarge},
      {"pict", Pict(480, 640, true), Announced::within},
      {"pict without its file header", Pict(30000, 30000, false), Announced::tooLarge},
      {"quicktime image of a png", QuickTimeImage(Png(65535, 65535)), Announced::tooLarge},
      {"quicktime image of a small png", QuickTimeImage(Png(16, 16)), Announced::within},
      {"words", "no picture", Announced::unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The size is passed along because the headers are full of zero bytes.
    EXPECT_EQ(kvdecoder::announcedSize(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                       c.bytes.size(), kBound),
              c.expected);
  }
}

TEST(AnnouncedTest, AFileIsJudgedAsItsBytes)
{
  TempFolder tmp;
  const FileRef gif = tmp.write("g.gif", Gif(10, 10, {{0, 0, 10, 10}, {0, 0, 40000, 2}}));
  kvfs::ReadableFile file;
  ASSERT_EQ(kvfs::openToRead(gif.path(), file), 0);
  EXPECT_EQ(kvdecoder::announcedSize(file, kBound), Announced::tooLarge);
  const FileRef tiff = tmp.write("t.tif", Tiff({{10, 10}, {30, 30}}));
  ASSERT_EQ(kvfs::openToRead(tiff.path(), file), 0);
  EXPECT_EQ(kvdecoder::announcedSize(file, kBound), Announced::within);
  // The second directory's 30 x 30 = 900 pixels pass 899 by one, while the first has only 100, so
  // this fails if later directories are skipped.
  EXPECT_EQ(kvdecoder::announcedSize(file, 899), Announced::tooLarge);
}

}  // namespace

}  // namespace announced_test
