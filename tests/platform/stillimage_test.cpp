// The still-image layer: PNG and TIFF encoders read back by gdk-pixbuf and
// tiffinfo, the picture limits, file replacement and PDF documents.
#include "platform/stillimage.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/platform/tempfolder.h"

namespace stillimage_test {

namespace {

std::vector<uint8_t> Argb(int32_t w, int32_t h)
{
  std::vector<uint8_t> p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = uint8_t(i % 4 == 0 ? 64 + i : i * 13);
  return p;
}

std::string Command(const std::string& line)
{
  std::string out;
  FILE* f = popen(line.c_str(), "r");
  if (f == nullptr)
    return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, f))
    out += buffer;
  pclose(f);
  return out;
}

TEST(StillImageTest, EncodedRowsDecodeToTheSamePixels)
{
  TempFolder tmp;
  const std::vector<uint8_t> argb = Argb(5, 3);
  const uint8_t grey[15] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};
  struct Case
  {
    bool png;
    int32_t bits;
    bool alpha;
  } cases[] = {{true, 32, false},  {true, 32, true},  {true, 8, true},
               {false, 32, false}, {false, 32, true}, {false, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.png << " " << c.bits << " " << c.alpha);
    const kvimg::Rows rows{
        c.bits == 8 ? grey : argb.data(), c.bits == 8 ? 5 : 20, 5, 3, c.bits, c.alpha};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(c.png ? kvimg::encodePng(rows, &bytes) : kvimg::encodeTiff(rows, &bytes));
    const std::string path = tmp.root().path() + (c.png ? "/x.png" : "/x.tif");
    ASSERT_TRUE(kvimg::replaceFile(path, bytes.data(), bytes.size()));
    kvimg::Pixels back;
    ASSERT_TRUE(kvimg::decodeFile(path, &back));
    for (size_t i = 0; i < 15; ++i) {
      const uint8_t* p = &back.argb[4 * i];
      if (c.bits == 8) {
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], grey[i]);
        EXPECT_EQ(p[3], grey[i]);
      } else {
        EXPECT_EQ(p[0], c.alpha ? argb[4 * i] : 255);
        EXPECT_EQ(std::vector<uint8_t>(p + 1, p + 4),
                  std::vector<uint8_t>(&argb[4 * i + 1], &argb[4 * i + 4]));
      }
    }
  }
}

TEST(StillImageTest, TiffinfoShowsTheUnassociatedAlphaSample)
{
  if (Command("command -v tiffinfo").empty())
    GTEST_SKIP() << "tiffinfo not installed";
  TempFolder tmp;
  const std::vector<uint8_t> argb = Argb(4, 2);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(kvimg::encodeTiff(kvimg::Rows{argb.data(), 16, 4, 2, 32, true}, &bytes));
  const std::string path = tmp.root().path() + "/a.tif";
  ASSERT_TRUE(kvimg::replaceFile(path, bytes.data(), bytes.size()));
  const std::string info = Command("tiffinfo " + path + " 2>&1");
  EXPECT_NE(info.find("Extra Samples: 1<unassoc-alpha>"), std::string::npos) << info;
  EXPECT_NE(info.find("Samples/Pixel: 4"), std::string::npos) << info;
}

TEST(StillImageTest, PictureLimits)
{
  EXPECT_TRUE(kvimg::sizeAllowed(32767, 8192));
  EXPECT_FALSE(kvimg::sizeAllowed(32768, 1));
  EXPECT_FALSE(kvimg::sizeAllowed(0, 5));
  EXPECT_FALSE(kvimg::sizeAllowed(32767, 8193));  // over 1 GiB of pixels
  std::vector<uint8_t> bytes;
  const uint8_t pixel[4] = {};
  EXPECT_FALSE(kvimg::encodePng(kvimg::Rows{pixel, 4, 1, 1, 16, false}, &bytes));
  EXPECT_FALSE(kvimg::encodeTiff(kvimg::Rows{pixel, 2, 1, 1, 32, false}, &bytes));
}

TEST(StillImageTest, ReplaceFileIntoAMissingFolderLeavesNothing)
{
  TempFolder tmp;
  const uint8_t data[3] = {1, 2, 3};
  std::string why;
  EXPECT_FALSE(kvimg::replaceFile(tmp.root().path() + "/none/x.png", data, 3, &why));
  EXPECT_FALSE(why.empty());
  const FileRef old = tmp.write("x.png", "old");
  ASSERT_TRUE(kvimg::replaceFile(old.path(), data, 3));
  EXPECT_EQ(TempFolder::read(old), std::string("\x01\x02\x03"));
}

TEST(StillImageTest, PdfDocumentsRefuseNonPdfBytes)
{
  std::string why;
  EXPECT_EQ(kvimg::pdfOpen(std::vector<uint8_t>{'%', 'P', 'D', 'F'}, &why), nullptr);
  const std::string text = "%PDF-1.4 but nothing after";
  EXPECT_EQ(kvimg::pdfOpen(std::vector<uint8_t>(text.begin(), text.end()), &why), nullptr);
  EXPECT_FALSE(why.empty());
  double w = 0, h = 0;
  EXPECT_FALSE(kvimg::pdfPageSize(nullptr, &w, &h));
}

// A picture file is refused, at once and with its reason, when it is no
// regular file or costs more than the limits allow: its size on disk (a
// sparse file is not read through) or the pixels its header announces.
TEST(StillImageTest, FilesPastTheirLimitsOrNotRegularAreRefusedAtOnce)
{
  TempFolder tmp;
  const std::vector<uint8_t> argb = Argb(20, 10);
  std::vector<uint8_t> png;
  ASSERT_TRUE(kvimg::encodePng(kvimg::Rows{argb.data(), 80, 20, 10, 32, false}, &png));
  const std::string picture = tmp.root().path() + "/p.png";
  ASSERT_TRUE(kvimg::replaceFile(picture, png.data(), png.size()));
  const std::string pipe = tmp.root().path() + "/pipe.png";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The head of a PDF, then zeros up to 2 GB, as a sparse file.
  const std::string huge = tmp.root().path() + "/huge.pdf";
  ASSERT_TRUE(kvimg::replaceFile(huge, reinterpret_cast<const uint8_t*>("%PDF-1.4\n"), 9));
  ASSERT_EQ(truncate(huge.c_str(), 2147483647), 0);

  struct Case
  {
    std::string path;
    kvimg::ReadLimits limits;
    const char* reason;  // null: decoded
  };
  const Case cases[] = {
      {picture, {}, nullptr},
      {picture, {int64_t(png.size()) - 1, 1 << 20}, kvimg::kTooLargeText},
      {picture, {1 << 20, 199}, kvimg::kTooLargeText},
      {huge, {}, kvimg::kTooLargeText},
      {pipe, {}, "cannot open the file: it is a pipe or a device, not a file"},
      {tmp.root().path(), {}, "cannot open the file: it is a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    kvimg::Pixels pixels;
    std::string why;
    EXPECT_EQ(kvimg::decodeFile(c.path, &pixels, &why, c.limits), c.reason == nullptr);
    if (c.reason != nullptr)
      EXPECT_EQ(why, c.reason);
    else
      EXPECT_EQ(pixels.width * pixels.height, 200);
  }
  std::string why;
  EXPECT_EQ(kvimg::pdfOpenFile(huge, &why), nullptr);
  EXPECT_EQ(why, kvimg::kTooLargeText);
  EXPECT_EQ(kvimg::pdfOpenFile(pipe, &why), nullptr);
  EXPECT_EQ(why, "cannot open the file: it is a pipe or a device, not a file");
}

// A BMP file of one blue pixel whose info header gives `infoHeader` bytes
// (40 for the usual one).
std::vector<uint8_t> Bmp(uint32_t infoHeader)
{
  std::vector<uint8_t> b(14 + 40 + 4, 0);
  auto put32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, uint32_t(b.size()));
  put32(10, 14 + 40);  // the pixels' offset
  put32(14, infoHeader);
  put32(18, 1);  // width
  put32(22, 1);  // height
  b[26] = 1;     // planes
  b[28] = 24;    // bits a pixel
  b[54] = 0xFF;  // blue, green, red, row padding
  return b;
}

// gdk-pixbuf would grow its buffer to a BMP info header's size before it
// checks it: a header longer than any is refused before it reads, from a
// file and from bytes alike.
TEST(StillImageTest, ABmpInfoHeaderLongerThanAnyIsRefusedBeforeItIsRead)
{
  TempFolder tmp;
  struct Case
  {
    uint32_t infoHeader;
    const char* reason;  // null: decoded
  };
  const Case cases[] = {
      {40, nullptr},
      {125, "BMP info header of 125 bytes"},
      {0x74786500, "BMP info header of 1954047232 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.infoHeader);
    const std::vector<uint8_t> bmp = Bmp(c.infoHeader);
    const std::string path = tmp.root().path() + "/p.bmp";
    ASSERT_TRUE(kvimg::replaceFile(path, bmp.data(), bmp.size()));
    kvimg::Pixels fromFile, fromBytes;
    std::string fileWhy, bytesWhy;
    EXPECT_EQ(kvimg::decodeFile(path, &fromFile, &fileWhy), c.reason == nullptr) << fileWhy;
    EXPECT_EQ(kvimg::decodeBytes(bmp.data(), bmp.size(), &fromBytes, &bytesWhy),
              c.reason == nullptr)
        << bytesWhy;
    if (c.reason != nullptr) {
      EXPECT_EQ(fileWhy, c.reason);
      EXPECT_EQ(bytesWhy, c.reason);
    } else {
      EXPECT_EQ(fromFile.argb, (std::vector<uint8_t>{255, 0, 0, 255}));
      EXPECT_EQ(fromBytes.argb, fromFile.argb);
    }
  }
}

}  // namespace

}  // namespace stillimage_test
