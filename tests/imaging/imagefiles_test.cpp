// Image files: the lookup through the image extensions, the writers by file
// type, depth and alpha flag, PDF recording and drawing, and the clipboard.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <vector>

#include "foundation/bigendian.h"
#include "foundation/iodata.h"
#include "foundation/pstrings.h"
#include "imaging/clipboard.h"
#include "imaging/pict.h"
#include "imaging/pictures.h"
#include "imaging/qzimages.h"
#include "imaging/qzpdf.h"
#include "imaging/scrap.h"
#include "platform/stillimage.h"
#include "platform/ui.h"
#include "tests/imaging/test_buffers.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/turkish_locale.h"

namespace imagefiles_test {

namespace {

// Describes a file by folder, name and type without touching the disk, so a test can also ask for
// files that do not exist.
frefinfos Record(const FileRef& folder, const char* name, OSType type = 0)
{
  frefinfos r;
  r.type = type;
  r.parent = folder;
  SetPString(r.name, name);
  return r;
}

// Samples lie in the order alpha, red, green, blue, four bytes a pixel with no row padding. Alpha
// is always 255, so tests can compare whole argb vectors after a lossless round trip.
kvimg::Pixels Solid(int32_t w, int32_t h, uint8_t red, uint8_t green, uint8_t blue)
{
  kvimg::Pixels p{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
  for (size_t i = 0; i < p.argb.size(); i += 4) {
    p.argb[i] = 255;
    p.argb[i + 1] = red;
    p.argb[i + 2] = green;
    p.argb[i + 3] = blue;
  }
  return p;
}

// Returns void because the ASSERT macros need it. A failed assertion leaves only this helper, and
// the calling test carries on.
void WritePng(const FileRef& file, const kvimg::Pixels& p)
{
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(kvimg::encodePng(
      kvimg::Rows{p.argb.data(), p.width * 4, p.width, p.height, 32, false}, &bytes));
  ASSERT_TRUE(kvimg::replaceFile(file.path(), bytes.data(), bytes.size()));
}

// The red sample of the first pixel of the image the lookup finds; -1 for
// none.
int FoundRed(const frefinfos& record, bool inImageFolder = false)
{
  CGImageRef image = QZ_lookforImageFile(record, inImageFolder);
  if (image == nullptr)
    return -1;
  kvimg::Pixels p;
  EXPECT_TRUE(QZ_ImageCopyPixels(image, &p));
  QZ_ImageRelease(image);
  // Index 1 is red because alpha comes first. A failed copy that leaves no samples also answers
  // -1, which no real sample from 0 to 255 can equal.
  return p.argb.empty() ? -1 : p.argb[1];
}

TEST(ImageLookupTest, ExactNameThenTheExtensionsInOrder)
{
  TempFolder tmp;
  const FileRef both = tmp.folder("both"), tiffOnly = tmp.folder("tiff"), none = tmp.folder("no");
  // Each file gets its own red value, so the number FoundRed returns tells which file the lookup
  // chose. For plain "N" the answer 10 means that .png is tried before .tiff.
  WritePng(both.child("N.png"), Solid(2, 2, 10, 0, 0));
  WritePng(both.child("N.tiff"), Solid(2, 2, 20, 0, 0));  // any decodable bytes serve
  WritePng(tiffOnly.child("N.tiff"), Solid(2, 2, 30, 0, 0));
  WritePng(none.child("N.tif.bak"), Solid(2, 2, 40, 0, 0));
  EXPECT_EQ(FoundRed(Record(both, "N")), 10);
  EXPECT_EQ(FoundRed(Record(both, "N.tiff")), 20);  // the exact name wins
  // The record asks for N.jpg, which is not there. The lookup swaps the extension for those it
  // knows and finds N.tiff.
  EXPECT_EQ(FoundRed(Record(tiffOnly, "N.jpg")), 30);
  // The lookup also reports its find through the global gIOdata, so these checks come straight
  // after the call they belong to.
  EXPECT_EQ(HFS_2_UTF8(gIOdata.resultName), "N.tiff");
  EXPECT_EQ(gIOdata.resultRef, tiffOnly.child("N.tiff"));
  EXPECT_EQ(FoundRed(Record(none, "N")), -1);
  // With the flag the record's folder is not searched.
  const FileRef resources = kvfs::resourcesFolder();
  // The resources folder may hold an N.png of its own, and then the lookup could rightly find
  // something. The check runs only when that cannot happen.
  if (resources.empty() || !kvfs::exists(resources.child("N.png"))) {
    EXPECT_EQ(FoundRed(Record(both, "N"), true), -1);
  }
}

TEST(ImageLookupTest, DamagedFilesAndPicturesOfOurFormat)
{
  TempFolder tmp;
  // A correct PNG signature followed by junk gets past a check of the first bytes, so the refusal
  // has to come from the decoding itself.
  tmp.write("bad.png", "\x89PNG\r\n\x1a\nnot really");
  EXPECT_EQ(FoundRed(Record(tmp.root(), "bad.png")), -1);
  WritePng(tmp.root().child("P.png"), Solid(3, 2, 7, 8, 9));
  // The name ends in .pct but only P.png exists. The picture lookup must find it through the
  // extensions and turn it into a picture handle, which the test disposes of.
  PicHandle pict = QZ_lookforPict(Record(tmp.root(), "P.pct"));
  kvimg::Pixels p;
  ASSERT_TRUE(KVpict_ToPixels(pict, &p));
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.argb, Solid(3, 2, 7, 8, 9).argb);
  DisposeHandle(pict);

  AccessPix loaded;
  ASSERT_TRUE(QZ_LoadImageToAccessPix(&loaded, Record(tmp.root(), "P")));
  EXPECT_EQ(loaded.width, 3);
  // With owned null, the pixel block at base belongs to the caller, who frees it with DisposePtr
  // below.
  EXPECT_EQ(loaded.owned, nullptr);
  EXPECT_EQ(loaded.base[1], 7);
  // This copies the pointer, not the pixels. It shows that a failed load leaves base alone, so the
  // block is still valid and is freed just once.
  AccessPix untouched = loaded;
  EXPECT_FALSE(QZ_LoadImageToAccessPix(&loaded, Record(tmp.root(), "missing")));
  EXPECT_EQ(loaded.base, untouched.base);
  DisposePtr(loaded.base);
}

// A picture as long as drawing allows loads whole; one pixel longer is
// refused, never drawn black with success.
TEST(ImageLookupTest, LongestPictureLoadsAndLongerIsRefused)
{
  TempFolder tmp;
  for (const int32_t width : {kQZMaxContextSide, kQZMaxContextSide + 1}) {
    SCOPED_TRACE(width);
    kvimg::Pixels p = Solid(width, 1, 0, 0, 0);
    // Only the far end carries colour. A load that stopped short or left the row black would give
    // 0 here instead of 250.
    p.argb[size_t(width - 1) * 4 + 1] = 250;  // the last pixel red
    WritePng(tmp.root().child("long.png"), p);
    AccessPix loaded;
    const bool ok = QZ_LoadImageToAccessPix(&loaded, Record(tmp.root(), "long.png"));
    EXPECT_EQ(ok, width <= kQZMaxContextSide);
    if (ok) {
      EXPECT_EQ(loaded.base[size_t(width - 1) * 4 + 1], 250);
    }
    DisposePtr(loaded.base);
  }
}

// A 4 x 3 buffer: rows of distinct colours, the flag byte as alpha.
struct TestBuffer
{
  // access.base points into this vector, so the buffer must outlive each use of access. A copied
  // TestBuffer would still point at the first one's pixels.
  std::vector<uint8_t> pixels;
  AccessPix access;
  TestBuffer(int16_t pixelSize)
  {
    const int32_t bytes = pixelSize / 8;
    pixels.resize(size_t(4) * 3 * bytes);
    // With 8 bits, row r and column c give 60 * r + c. With 32 bits, the colour bytes are 20 * r
    // plus the channel number, the same along a row, while the first byte is 100 + i and differs
    // for each pixel. Red in row 2 is thus 20 * 2 + 1 = 41.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = uint8_t(bytes == 1 ? 60 * (i / 4) + i % 4
                                     : (i % 4 == 0 ? 100 + i : 20 * (i / 16) + i % 4));
    access.base = pixels.data();
    access.width = 4;
    access.height = 3;
    access.rowBytes = 4 * bytes;
    access.pixelSize = pixelSize;
    access.pixelFormat = kPixelFormatARGB;
  }
};

// Fields that the file does not carry stay 0, so a missing extra-sample tag reads as "no alpha".
struct TiffFacts
{
  uint16_t samples = 0, photometric = 0, extra = 0;
  uint32_t width = 0, firstPixel = 0;
};

TiffFacts ReadTiff(const std::string& path)
{
  TiffFacts f;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  // A file that cannot be opened gives all zeros, which then fail the caller's comparison of the
  // sample count or first pixel.
  if (tif == nullptr)
    return f;
  uint16_t count = 0;
  uint16_t* kinds = nullptr;
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f.width);
  // libtiff owns the array behind kinds, so the value is taken out before TIFFClose.
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count == 1)
    f.extra = kinds[0];
  std::vector<uint8_t> row(TIFFScanlineSize(tif));
  // Only the first byte of row 0 is kept: the grey value of a one-sample file, or red in an RGB
  // file with interleaved samples.
  if (TIFFReadScanline(tif, row.data(), 0, 0) > 0)
    f.firstPixel = row[0];
  TIFFClose(tif);
  return f;
}

TEST(ImageExportTest, FormatsByTypeDepthAndAlphaFlag)
{
  TempFolder tmp;
  // One row for each request and the file it must give. The type does not always name the format:
  // a GIFf request yields TIFF bytes. The alpha flag adds a fourth sample for 32-bit TIFF and PNG
  // but has no effect on 8-bit buffers, which stay at one grey sample.
  struct Case
  {
    const char* type;
    int16_t depth;
    bool alpha;
    const char* signature;
    uint8_t pngColourType;  // PNG: 0 grey, 2 RGB, 6 RGB + alpha
    uint16_t tiffSamples;   // TIFF: 1, 3 or 4 (unassociated alpha)
  } cases[] = {
      {"TIFF", 32, false, "II*", 0, 3},
      {"TIFF", 32, true, "II*", 0, 4},
      {"TIFF", 8, true, "II*", 0, 1},
      {"GIFf", 32, true, "II*", 0, 4},
      {"JPEG", 32, true, "\xFF\xD8\xFF", 0, 0},
      {"JPEG", 8, false, "\xFF\xD8\xFF", 0, 0},
      {"BMPf", 32, true, "BM", 0, 0},
      {"BMPf", 8, false, "BM", 0, 0},
      {"PNGf", 32, false, "\x89PNG", 2, 0},
      {"PNGf", 32, true, "\x89PNG", 6, 0},
      {"PNGf", 8, true, "\x89PNG", 0, 0},
      {"PICT", 32, true, "", 0, 0},
      {"PICT", 8, false, "", 0, 0},
      {"PDF ", 32, false, "%PDF", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.depth << " " << c.alpha);
    TestBuffer buffer(c.depth);
    // fourcc takes a reference to a five-character array, while the table holds plain pointers,
    // hence the cast. It is valid only because each type is exactly four characters and a
    // terminator; "PDF " needs its trailing blank.
    const OSType type = fourcc(*reinterpret_cast<const char(*)[5]>(c.type));
    const frefinfos record = Record(tmp.root(), "out", type);
    ASSERT_TRUE(QZ_ExportBits(record, &buffer.access, c.alpha, fourcc("Qjpr")));
    // All cases write to the same name, so each export also has to replace the file left by the
    // one before.
    const std::string bytes = TempFolder::read(tmp.root().child("out"));
    ASSERT_EQ(bytes.compare(0, std::strlen(c.signature), c.signature), 0);
    if (type == fourcc("PNGf")) {
      // Byte 25 of a PNG is the colour type: 8 bytes of signature, 8 of chunk length and name, 4
      // each of width and height, and 1 of bit depth come first.
      EXPECT_EQ(uint8_t(bytes[25]), c.pngColourType);
    }
    if (c.tiffSamples != 0) {
      const TiffFacts f = ReadTiff(tmp.root().child("out").path());
      EXPECT_EQ(f.samples, c.tiffSamples);
      EXPECT_EQ(f.photometric, c.tiffSamples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
      EXPECT_EQ(f.extra, c.tiffSamples == 4 ? EXTRASAMPLE_UNASSALPHA : 0);
    }
    if (type == fourcc("PICT")) {
      kvimg::Pixels p;
      ASSERT_TRUE(kvpict::read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &p));
      // A 32-bit buffer's first byte comes back as alpha, here 100. An 8-bit buffer has no such
      // byte, so its picture reads back opaque.
      EXPECT_EQ(p.argb[0], c.depth == 32 ? buffer.pixels[0] : 255);
    }
    if (type == fourcc("PDF ")) {
      kvimg::PdfDocument* doc = kvimg::pdfOpenFile(tmp.root().child("out").path());
      double w = 0, h = 0;
      EXPECT_TRUE(kvimg::pdfPageSize(doc, &w, &h));
      // One pixel becomes one unit of the page, so the 4 x 3 buffer gives a 4 x 3 page.
      EXPECT_EQ(w, 4);
      EXPECT_EQ(h, 3);
      kvimg::pdfClose(doc);
    }
    // Type and creator can be read back only where the temporary folder's file system keeps
    // extended attributes, so elsewhere this part is skipped.
    if (tmp.xattrSupported()) {
      uint32_t stored = 0, creator = 0;
      kvfs::readTypeAndCreator(tmp.root().child("out").path(), stored, creator);
      EXPECT_EQ(stored, type);
      EXPECT_EQ(creator, fourcc("Qjpr"));
    }
  }
}

TEST(ImageExportTest, BottomUpFlagReversesRowsOfThirtyTwoBitBuffers)
{
  TempFolder tmp;
  TestBuffer buffer(32);
  const frefinfos record = Record(tmp.root(), "rows.tif", fourcc("TIFF"));
  ASSERT_TRUE(QZ_ExportBits(record, &buffer.access, false, 0));
  // Without alpha the first byte in the file is red, which is byte 1 of a buffer pixel. For the
  // top row that is 1.
  EXPECT_EQ(ReadTiff(tmp.root().child("rows.tif").path()).firstPixel, buffer.pixels[1]);
  buffer.access.bottomUp = 1;
  ASSERT_TRUE(QZ_ExportBits(record, &buffer.access, false, 0));
  // Rows are 16 bytes long, so the last of the three starts at 32 and its red at 33, with the
  // value 41. Finding it first in the file shows that the rows were reversed.
  EXPECT_EQ(ReadTiff(tmp.root().child("rows.tif").path()).firstPixel, buffer.pixels[2 * 16 + 1]);
}

TEST(ImageExportTest, ToolLargeAndBadRequestsAreRefused)
{
  TempFolder tmp;
  TestBuffer buffer(32);
  // The row source claims 40,000 columns although the buffer behind it has 4. The refusal must
  // rest on the claimed size.
  RowSource wide;
  wide.width = 40000;
  wide.height = 1;
  wide.access = &buffer.access;
  QZWriteFailure failure;
  EXPECT_FALSE(QZ_RenderToFile(Record(tmp.root(), "w.tif", fourcc("TIFF")), &wide, getbitsrender32,
                               false, 0, &failure));
  EXPECT_EQ(failure.err, 0);  // the picture's own reason, not the file layer's
  EXPECT_EQ(failure.why, "the picture is too large to write");
  EXPECT_FALSE(
      QZ_ExportBits(Record(tmp.root().child("missing"), "x.tif"), &buffer.access, false, 0));
  EXPECT_FALSE(Save_CGImage(nullptr, nullptr));
  // A refused request must leave nothing behind, neither a started target nor a temporary file.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.root().path()));
}

TEST(ImageExportTest, WriteCutShortLeavesTheOldFile)
{
  TempFolder tmp;
  const FileRef old = tmp.write("big.tif", "older contents");
  // The file size limit holds for a whole process, so the export runs in the child that
  // EXPECT_EXIT starts. It has 64 * 64 * 4 = 16,384 bytes of pixels to write against a limit of
  // 64. The child exits with 0 when the export reports failure, so code 0 is the wanted result.
  // std::exit does not destroy locals, so the child never runs the destructor of tmp, which the
  // parent still needs.
  EXPECT_EXIT(
      {
        LimitFileSizeForThisProcess(64);
        std::vector<uint8_t> pixels(size_t(64) * 64 * 4, 77);
        AccessPix access;
        access.base = pixels.data();
        access.width = access.height = 64;
        access.rowBytes = 256;
        access.pixelSize = 32;
        const bool written =
            QZ_ExportBits(Record(tmp.root(), "big.tif", fourcc("TIFF")), &access, false, 0);
        std::exit(written ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(TempFolder::read(old), "older contents");
  // The one file allowed is the old big.tif. A count of 2 would mean that a half-written temporary
  // file was left beside it.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.root().path()))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(ImageExportTest, SaveCGImageNamesAPdf)
{
  TempFolder tmp;
  CGImageRef image = QZ_ImageCreateWithPixels(Solid(5, 6, 1, 2, 3));
  // The record asks for a PNG, but QZ_SaveCGImage writes PDF whatever it says. It changes the
  // record's type and swaps the extension, which is why the record is passed by pointer.
  frefinfos record = Record(tmp.root(), "picture.png", fourcc("PNGf"));
  ASSERT_TRUE(QZ_SaveCGImage(&record, image));
  EXPECT_EQ(record.type, fourcc("PDF "));
  EXPECT_TRUE(kvfs::exists(tmp.root().child("picture.pdf")));
  // This call, by contrast, keeps the requested type and name. PNG is lossless, so the pixels must
  // come back exactly.
  ASSERT_TRUE(QZ_SaveCGImageToXXX(Record(tmp.root(), "p.png", fourcc("PNGf")), image, 0));
  kvimg::Pixels back;
  ASSERT_TRUE(kvimg::decodeFile(tmp.root().child("p.png").path(), &back));
  EXPECT_EQ(back.argb, Solid(5, 6, 1, 2, 3).argb);
  QZ_ImageRelease(image);
}

// Draws a 10 x 10 red block at the page's top-left corner (y up).
void DrawMarker(CGContextRef ctx, void* refCon)
{
  // refCon must point to a double that holds the page height. With y running upward, a height of
  // 60 puts the block between y = 50 and y = 60.
  const double height = *static_cast<const double*>(refCon);
  CGImageRef red = QZ_ImageCreateWithPixels(Solid(10, 10, 255, 0, 0));
  QZ_ContextDrawImage(ctx, QZRect{0, height - 10, 10, 10}, red);
  QZ_ImageRelease(red);
}

TEST(PdfTest, RecordedPageDrawsUprightIntoABitmap)
{
  // The same variable sets the page height and reaches DrawMarker as refCon, so the marker always
  // touches the top edge.
  double height = 60;
  CGPDFDocumentRef doc = PDF_Record(QZRect{0, 0, 80, height}, DrawMarker, &height);
  ASSERT_NE(doc, nullptr);
  // Starting from zeros lets the test tell untouched pixels from painted ones.
  std::vector<uint8_t> pixels(size_t(80) * 60 * 4, 0);
  CGContextRef ctx = QZ_BitmapContextCreate(pixels.data(), 80, 60, kQZBitmapPremultipliedFirst);
  PDF_Draw(ctx, doc);
  QZ_ContextFlush(ctx);
  QZ_ContextRelease(ctx);
  QZ_PDFDocumentRelease(doc);
  // The bitmap's row 0 is the top of the page, the reverse of the drawing coordinates. Hence y = 3
  // falls inside the marker and y = 56 far below it.
  auto at = [&](int x, int y) { return &pixels[(size_t(y) * 80 + x) * 4]; };
  EXPECT_EQ(at(3, 3)[1], 255);  // top-left: red
  EXPECT_EQ(at(3, 56)[1], 0);   // bottom-left: nothing
  EXPECT_EQ(at(3, 56)[0], 0);
}

TEST(PdfTest, BadMediaBoxesAndDocumentsAreRefused)
{
  const double nan = std::nan("");
  // The boxes have a negative, a NaN, an oversized and a zero width. NaN needs a case of its own
  // because every ordered comparison with it is false, so a test such as width <= 0 lets it
  // through.
  for (QZRect box : {QZRect{0, 0, -5, 10}, QZRect{0, 0, nan, 10}, QZRect{0, 0, 40000, 10},
                     QZRect{0, 0, 0, 10}}) {
    EXPECT_EQ(PDF_Record(box, nullptr, nullptr), nullptr);
  }
  TempFolder tmp;
  const FileRef text = tmp.write("text.pdf", "plain text, not a PDF");
  EXPECT_EQ(PDF_ReadDocument(&text), nullptr);
  // This file has a catalog and a page tree, but the tree holds no page. A document without a
  // first page is refused like one that is no PDF at all.
  const FileRef empty =
      tmp.write("empty.pdf",
                "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n");
  EXPECT_EQ(PDF_ReadDocument(&empty), nullptr);
  // The writer swaps the .txt extension, so the document is looked for under doc.pdf.
  frefinfos record = Record(tmp.root(), "doc.txt");
  double height = 20;
  EXPECT_EQ(PDF_WriteDocument(&record, QZRect{0, 0, 30, height}, DrawMarker, &height), 0);
  const FileRef written = tmp.root().child("doc.pdf");
  CGPDFDocumentRef doc = PDF_ReadDocument(&written);
  QZRect box;
  ASSERT_TRUE(QZ_PDFDocumentMediaBox(doc, &box));
  EXPECT_EQ(box.width, 30);
  QZ_PDFDocumentRelease(doc);
  EXPECT_EQ(PDF_WriteDocument(&record, QZRect{0, 0, -1, 5}, DrawMarker, &height), -1);
}

// Stretches one blue pixel over 1000 x 1000 units, so a page of any size up to that is filled. The
// callback captures nothing, which lets it convert to a plain function pointer. The check is an
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> PdfOfColour(double w, double h)
{
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(QZ_PDFRecordBytes(
      QZRect{0, 0, w, h},
      [](CGContextRef ctx, void*) {
        CGImageRef blue = QZ_ImageCreateWithPixels(Solid(1, 1, 0, 0, 255));
        QZ_ContextDrawImage(ctx, QZRect{0, 0, 1000, 1000}, blue);
        QZ_ImageRelease(blue);
      },
      nullptr, &bytes));
  return bytes;
}

TEST(ClipboardTest, PdfIntoBuffers)
{
  const std::vector<uint8_t> pdf = PdfOfColour(30, 20);
  // Starting from null asks the call to make the buffer. Its size comes from the page: 30 wide and
  // 20 high becomes {0, 0, 20, 30}, as a Rect lists top, left, bottom, right.
  Offworld world = nullptr;
  ASSERT_EQ(DrawPDFDatatoGw(pdf, &world, 32, nullptr), 0);
  OffworldGuard guard{world};
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->pixels.bounds, (Rect{0, 0, 20, 30}));
  EXPECT_EQ(FindgwColor(world, PackPoint(Point{10, 10})).blue, 255);
  Rect part{0, 0, 5, 5};
  EXPECT_EQ(DrawPDFDatatoGw(pdf, &world, 32, &part), 0);
  // A rectangle without area is an error, not a drawing that does nothing.
  Rect empty{5, 5, 5, 5};
  EXPECT_EQ(DrawPDFDatatoGw(pdf, &world, 32, &empty), -1);
  EXPECT_EQ(DrawPDFDatatoGw(std::vector<uint8_t>{'%', 'P', 'D', 'F', '-'}, &world, 32, nullptr),
            -1);
}

TEST(ClipboardTest, CopyAndPaste)
{
  CGImageRef image = QZ_ImageCreateWithPixels(Solid(4, 4, 0, 0, 255));
  // The rectangle, not the 4 x 4 image, sets the page size: right 24 and bottom 16 give a page 24
  // wide and 16 high.
  QZ_CopyImageToClipboard(image, Rect{0, 0, 16, 24});
  EXPECT_EQ(ScrapFlavorCount(), 1);
  PasteboardRef pb = QZ_PasteboardCreateClipboard();
  // A null output only asks whether a PDF is there; the next call also fetches its bytes.
  EXPECT_TRUE(PasteboardContainsPDF(pb, nullptr));
  std::vector<uint8_t> pdf;
  ASSERT_TRUE(PasteboardContainsPDF(pb, &pdf));
  CGPDFDocumentRef doc = QZ_PDFDocumentCreateWithBytes(pdf);
  QZRect box;
  ASSERT_TRUE(QZ_PDFDocumentMediaBox(doc, &box));
  EXPECT_EQ(box.width, 24);
  EXPECT_EQ(box.height, 16);
  QZ_PDFDocumentRelease(doc);
  EXPECT_TRUE(GenericHasPicture());

  // A picture and a PDF on the clipboard: the picture is pasted.
  PicHandle red = KVpict_FromPixels(Solid(3, 2, 255, 0, 0));
  // This adds a second flavor beside the PDF without clearing the scrap, so both are there for the
  // paste to choose from.
  ASSERT_EQ(PutScrapFlavor(kQZFlavorPICT, GetHandleSize(red), *red), noErr);
  DisposeHandle(red);
  Offworld world = nullptr;
  // A non-zero start shows that GenericPaste itself reports success by writing 0.
  uint16_t status = 1;
  GenericPaste(&world, 32, nullptr, &status);
  OffworldGuard guard{world};
  EXPECT_EQ(status, 0);
  ASSERT_NE(world, nullptr);
  // The size tells the sources apart: the picture is 3 x 2, while the PDF page would have given 24
  // x 16.
  EXPECT_EQ(world->pixels.bounds, (Rect{0, 0, 2, 3}));
  EXPECT_EQ(FindgwColor(world, PackPoint(Point{1, 1})).red, 255);

  QZ_CopyImageToClipboardPICT(image);
  EXPECT_TRUE(ScrapHasPicture());
  // The PICT copy replaces the earlier contents, PDF included. The pasteboard reference made
  // before it sees the change.
  EXPECT_FALSE(PasteboardContainsPDF(pb, &pdf));
  ClearCurrentScrap();
  EXPECT_FALSE(GenericHasPicture());
  QZ_PasteboardRelease(pb);
  QZ_ImageRelease(image);
}

// With a window system running (the scripted one here), a copied picture is
// real PICT under 'PICT' and reaches the desktop as PNG; a PNG that another
// program puts on the desktop is what the program pastes; and the program's
// own copy is not replaced by its PNG while the desktop still holds it.
TEST(ClipboardTest, DesktopGetsPngAndGivesPicturesBack)
{
  kvui::startScripted();
  ClearCurrentScrap();
  OffworldGuard g{Make(Rect{0, 0, 2, 3}, 32)};
  // Red varies with the column and green with the row, so swapped axes or channels would change
  // the picture. The first byte, 100 + x, also differs by column, so its path can be followed.
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) {
      uint8_t* p = g.w->pixels.baseAddr + y * g.w->pixels.rowBytes + 4 * x;
      p[0] = uint8_t(100 + x), p[1] = uint8_t(10 * x), p[2] = uint8_t(20 * y), p[3] = 7;
    }
  ASSERT_TRUE(GworldToScrapPict(g.w, &g.w->pixels.bounds, true));
  int32_t size = 0;
  // The size is asked for first because the caller supplies the block that the data is copied
  // into.
  ASSERT_EQ(GetScrapFlavorSize(kQZFlavorPICT, &size), noErr);
  std::vector<uint8_t> pict(static_cast<size_t>(size));
  ASSERT_EQ(GetScrapFlavorData(kQZFlavorPICT, &size, pict.data()), noErr);
  kvimg::Pixels fromPict, fromPng;
  ASSERT_TRUE(kvpict::read(pict.data(), pict.size(), &fromPict));
  std::vector<uint8_t> png;
  ASSERT_TRUE(kvui::clipboardBlock("image/png", &png));
  ASSERT_TRUE(kvimg::decodeBytes(png.data(), png.size(), &fromPng));
  EXPECT_EQ(fromPng.argb, fromPict.argb);
  // Index 8 is the first byte of the third pixel in the top row, where x = 2 gave 100 + 2.
  EXPECT_EQ(fromPict.argb[4 * 2], 102);  // the pad byte travels as alpha
  EXPECT_TRUE(ScrapHasPicture());
  EXPECT_EQ(ScrapFlavorCount(), 1);  // still the program's own copy

  // Another program copies a PNG: the program pastes it.
  const kvimg::Pixels other = Solid(5, 4, 0, 200, 0);
  std::vector<uint8_t> otherPng;
  // A row is 5 pixels of 4 bytes, hence the 20.
  ASSERT_TRUE(kvimg::encodePng(kvimg::Rows{other.argb.data(), 20, 5, 4, 32, true}, &otherPng));
  kvui::setClipboard({{"image/png", otherPng}});
  Offworld world = nullptr;
  uint16_t status = 65535;
  GenericPaste(&world, 32, nullptr, &status);
  OffworldGuard pasted{world};
  ASSERT_EQ(status, 0);
  EXPECT_EQ(world->pixels.bounds, (Rect{0, 0, 4, 5}));
  // Point lists the row first, so {3, 4} is the bottom-right pixel of the 5 x 4 picture. Reaching
  // it shows that the whole picture arrived.
  EXPECT_EQ(FindgwColor(world, PackPoint(Point{3, 4})).green, 200);
  ClearCurrentScrap();
  kvui::stop();
}

// A picture's kind by its file's extension, in any case, is the same under
// a Turkish locale, where the C library folds 'I' to the dotless capital.
TEST(StillTypeOfName, ExtensionsInCapitalsAnswerAlikeUnderATurkishLocale)
{
  // The object has to stay in scope for all the checks below. If the locale cannot be set up,
  // why() gives the reason and the test is skipped, not failed.
  const TurkishLocale turkish;
  if (!turkish.why().empty())
    GTEST_SKIP() << turkish.why();
  EXPECT_EQ(QZ_StillTypeOfName("SCAN.TIF"), fourcc("TIFF"));
  EXPECT_EQ(QZ_StillTypeOfName("SCAN.TIFF"), fourcc("TIFF"));
  EXPECT_EQ(QZ_StillTypeOfName("OLD.PICT"), fourcc("PICT"));
  EXPECT_EQ(QZ_StillTypeOfName("Print.Pdf"), fourcc("PDF "));
  // An extension that names no picture kind gives 0, not a default type.
  EXPECT_EQ(QZ_StillTypeOfName("NOTES.TXT"), 0u);
}

}  // namespace

}  // namespace imagefiles_test
