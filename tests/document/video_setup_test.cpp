// Set-up, stills and the small services beside movie inputs: start-up, still
// reading at natural size and scaled (against ImageMagick's decoding),
// exports, numbered names, one-frame movies, the information line and the
// error report. Fixtures are made at test time by ImageMagick and ffmpeg.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "document/qtsetup.h"
#include "document/videoformats.h"
#include "foundation/appshell.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/quicktimeimage.h"

namespace video_setup_test {

namespace {

// Reads a length-prefixed string: byte 0 holds the count and the characters follow, with no
// terminating zero. Taking the length from s[0] keeps the result exact even if a zero byte sits
// among the characters.
std::string text(ConstStringPtr s)
{
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Inverse of text(). The source may be at most 255 characters, because the length byte holds no
// more and the copy after it is not bounded. The target needs room for one byte more than the
// string.
void setPascal(StringPtr out, const std::string& s)
{
  out[0] = uint8_t(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}

// A buffer freed when the test leaves, however it leaves.
struct Buffer
{
  // Starts null because a read may be refused or an assertion may end the test before a buffer
  // exists. The destructor then hands KillOffworld the null pointer.
  Offworld gw = nullptr;
  ~Buffer() { KillOffworld(&gw); }
};

// The pictures and movies are made once and shared by the tests below, so a test must not change
// them. Tests that need a damaged, wrapped or retyped file write it under a name of its own in the
// same folder.
class StillFixtures : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    folder_ = new TempFolder;
    // A photograph (ImageMagick's built-in rose, 70 x 46) in each format.
    for (const char* name : {"rose.png", "rose.jpg", "rose.tif", "rose.bmp", "rose.psd"})
      run("convert rose: '" + path(name) + "'");
    // The colours are cut to 32 before writing, which fits a GIF's table of at most 256. The GIF
    // then adds no colour loss of its own to the comparison.
    run("convert rose: -colors 32 '" + path("palette.gif") + "'");
    run("convert rose: -colorspace Gray '" + path("grey.png") + "'");
    run("convert rose: -depth 16 '" + path("deep.png") + "'");
    // Alpha becomes a ramp over the columns, i/w: 0 at the left edge, one half at column 35 and
    // 69/70 at the right edge. Many partly transparent values are read this way, not just 0 and
    // 255.
    run("convert rose: -alpha set -channel A -fx 'i/w' '" + path("alpha.png") + "'");
    // This movie holds a single frame. The next one runs one second at 30 frames per second, so it
    // holds 30, and the sound file has no picture at all. StillMovies needs the three kinds.
    run("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=30 -frames:v 1 -c:v mjpeg '" +
        path("one.mov") + "'");
    run("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=30 -t 1 -c:v mjpeg '" +
        path("many.mov") + "'");
    run("ffmpeg -v error -y -f lavfi -i sine=duration=1 '" + path("sound.wav") + "'");
  }
  static void TearDownTestSuite()
  {
    delete folder_;
    folder_ = nullptr;
  }
  // ASSERT_EQ can stand only in a function returning void, and it leaves run alone. A failed
  // command therefore marks the test as failed, but the caller goes on to its next step. Callers
  // put paths in single quotes, so a path must not contain one.
  static void run(const std::string& command)
  {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static std::string path(const std::string& name) { return folder_->ref(name).path(); }
  static FileRef file(const std::string& name) { return folder_->ref(name); }

  // ImageMagick's decoding of a file (optionally resized), as straight RGBA.
  static std::vector<uint8_t> reference(const std::string& name, const std::string& resize = "")
  {
    // The raw file gets its own name beside the source, such as rose.png.rgba, so it does not
    // overwrite the fixture being decoded.
    const std::string raw = path(name + ".rgba");
    // The suffix [0] takes the first image where a format can hold several. Depth 8 brings
    // deep.png down to one byte per channel. The RGBA output has no header, so a 70 x 46 picture
    // is exactly 70 * 46 * 4 = 12880 bytes, the size psnr() insists on.
    run("convert '" + path(name) + "[0]'" + resize + " -depth 8 'RGBA:" + raw + "'");
    std::ifstream in(raw, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  }

  // Valid between SetUpTestSuite and TearDownTestSuite only; path(), file() and reference()
  // dereference it without a check.
  static TempFolder* folder_;
};
TempFolder* StillFixtures::folder_ = nullptr;

// PSNR of the colour channels of a 32-bit buffer against RGBA bytes, and
// the largest alpha difference.
double psnr(Offworld gw, const std::vector<uint8_t>& rgba, int* alphaDiff)
{
  const PixMap& pm = gw->pixels;
  const int w = pm.bounds.right - pm.bounds.left, h = pm.bounds.bottom - pm.bounds.top;
  // A picture of another size scores 0, which fails the callers' lower limits. alphaDiff is left
  // unwritten here, so callers set it beforehand.
  if (rgba.size() != size_t(w) * h * 4)
    return 0;
  double sum = 0;
  *alphaDiff = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Buffer rows are addressed through rowBytes, which may be larger than w * 4, while the
      // reference rows are packed without padding.
      const uint8_t* p = pm.baseAddr + size_t(y) * pm.rowBytes + size_t(x) * 4;
      const uint8_t* q = &rgba[(size_t(y) * w + x) * 4];
      // The buffer stores alpha first and the reference stores it last. Colour channel c is
      // therefore p[c + 1] against q[c], and alpha is p[0] against q[3].
      for (int c = 0; c < 3; ++c)
        sum += std::pow(double(p[c + 1]) - q[c], 2);
      *alphaDiff = std::max(*alphaDiff, std::abs(int(p[0]) - int(q[3])));
    }
  const double mse = sum / (double(w) * h * 3);
  // Equal pictures have an error of 0, which would divide by zero, so 99 stands for a perfect
  // match. An error of 1 in every channel gives a mean square of 1 and about 48 dB.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(StillFixtures, NaturalSizeMatchesImageMagick)
{
  for (const char* name : {"rose.png", "rose.jpg", "rose.tif", "rose.bmp", "rose.psd",
                           "palette.gif", "grey.png", "deep.png", "alpha.png"}) {
    SCOPED_TRACE(name);
    Buffer b;
    ASSERT_EQ(QTgetGenericImageGW(file(name), &b.gw, 32), 0);
    EXPECT_EQ(b.gw->pixels.bounds.right, 70);
    EXPECT_EQ(b.gw->pixels.bounds.bottom, 46);
    int alphaDiff = 0;
    // 40 dB allows a mean square error of about 6.5, enough for decoders that round differently.
    // Because the reference is straight RGBA, alpha.png also fails if colours come back multiplied
    // by alpha: its left columns would turn dark.
    EXPECT_GT(psnr(b.gw, reference(name), &alphaDiff), 40);
    EXPECT_LE(alphaDiff, 1);
  }
}

// Checks the form of the buffer at the smaller depths, its pixel size and width; pixel values are
// not compared here.
TEST_F(StillFixtures, OtherDepths)
{
  for (int16_t depth : {8, 16}) {
    Buffer b;
    ASSERT_EQ(QTgetGenericImageGW(file("grey.png"), &b.gw, depth), 0) << depth;
    EXPECT_EQ(b.gw->pixels.pixelSize, depth);
    EXPECT_EQ(b.gw->pixels.bounds.right, 70);
  }
}

TEST_F(StillFixtures, ScaledIntoARectangle)
{
  Buffer b;
  // A reference to the Buffer's own member, so the buffer made by CreateOffworld is freed when the
  // test leaves.
  Offworld& gw = b.gw;
  // Rect lists top, left, bottom, right: this one is 92 high and 140 wide, twice the rose's 46 by
  // 70.
  ASSERT_EQ(CreateOffworld(PackRectTopLeft(Rect{0, 0, 92, 140}),
                           PackRectBottomRight(Rect{0, 0, 92, 140}), 32, &gw),
            0);
  ASSERT_EQ(QTgetGenericImageInto(file("rose.png"), gw, Rect{0, 0, 92, 140}), 0);
  int alphaDiff = 0;
  // The exclamation mark forces exactly 140 x 92. The limit is 30 dB, a mean square error of about
  // 65, since two scalers agree less closely than two decoders.
  EXPECT_GT(psnr(gw, reference("rose.png", " -filter Catrom -resize 140x92!"), &alphaDiff), 30);
  // The rose has no transparency, so the reference alpha is 255 throughout and scaling must not
  // lower it, not even at the borders.
  EXPECT_EQ(alphaDiff, 0);
  // A rectangle reaching past the buffer is cut to it.
  ASSERT_EQ(QTgetGenericImageInto(file("rose.png"), gw, Rect{-46, -70, 46, 70}), 0);
  // Having no target buffer is reported as -1, the same value that unreadable files give.
  EXPECT_EQ(QTgetGenericImageInto(file("rose.png"), nullptr, Rect{0, 0, 46, 70}), -1);
}

// Copies whole rows, including padding bytes beyond the visible width, and takes bounds.bottom as
// the row count, so the top must be 0. Two buffers compare equal only if their row lengths and
// padding agree too.
std::vector<uint8_t> pixelsOf(Offworld gw)
{
  const PixMap& pm = gw->pixels;
  return std::vector<uint8_t>(pm.baseAddr, pm.baseAddr + size_t(pm.rowBytes) * pm.bounds.bottom);
}

// QuickTime images read as the picture they wrap, whatever their name; a
// file typed 'PICS' is refused whatever it holds.
TEST_F(StillFixtures, QuickTimeImagesAndPicsSequences)
{
  struct Case
  {
    const char* wrapped;
    // Four characters and the terminating zero; shorter codes are filled with a blank, as in "png
    // ".
    const char codec[5];
    const char* name;
  } cases[] = {{"rose.png", "png ", "rose.qtif"},
               {"rose.jpg", "jpeg", "rose-jpeg.qtif"},
               {"rose.png", "png ", "rose-without-extension"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(kvtest::writeQuickTimeImage(path(c.wrapped), c.codec, 70, 46, path(c.name)));
    Buffer wrapped, still;
    ASSERT_EQ(QTgetGenericImageGW(file(c.wrapped), &wrapped.gw, 32), 0);
    ASSERT_EQ(QTgetGenericImageGW(file(c.name), &still.gw, 32), 0);
    EXPECT_EQ(still.gw->pixels.bounds.right, 70);
    EXPECT_EQ(still.gw->pixels.bounds.bottom, 46);
    // The wrapped and the plain file hold the same picture bytes, so the results must be identical
    // to the byte and no PSNR limit is needed.
    EXPECT_EQ(pixelsOf(still.gw), pixelsOf(wrapped.gw));
  }
  // The copy is still a complete PNG and its name has no extension. A refusal can thus come only
  // from the file type set next.
  run("cp '" + path("rose.png") + "' '" + path("sequence") + "'");
  ASSERT_EQ(SetFileTypeAndCreator(file("sequence"), fourcc("PICS"), fourcc("Qjpr")), noErr);
  Buffer refused;
  EXPECT_EQ(QTgetGenericImageGW(file("sequence"), &refused.gw, 32), -1);
  EXPECT_EQ(refused.gw, nullptr);
}

// QuickTime images whose atom chain is damaged are refused cleanly; the
// picture is found behind up to sixteen atoms, whatever follows it.
TEST_F(StillFixtures, DamagedQuickTimeImages)
{
  const std::vector<uint8_t> png = kvtest::fileBytes(path("rose.png"));
  const std::vector<uint8_t> good = kvtest::quickTimeImage(png, "png ", 70, 46);
  const size_t idat = 94;  // after the 8-byte header and 86-byte description
  // Keeps the first n bytes; n must not exceed the size of the good file.
  auto cut = [&good](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  // Overwrites bytes in place without growing the file, so the atoms behind keep their offsets.
  // The patch must fit inside the file.
  auto with = [&good](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + at);
    return b;
  };
  auto joined = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The description, then `count` empty 'skip' atoms, then the picture.
  auto skipping = [&](int count) {
    std::vector<uint8_t> b = cut(idat);
    for (int i = 0; i < count; ++i)
      b = joined(b, {0, 0, 0, 8, 's', 'k', 'i', 'p'});
    return joined(b, std::vector<uint8_t>(good.begin() + idat, good.end()));
  };
  // In an atom's size field, 0 means that it runs to the end of the file and 1 means that a 64-bit
  // size follows the type. Cutting at idat + 3 leaves three of the eight header bytes. Dropping
  // the last 10 bytes leaves an atom that claims more than the file holds.
  struct Case
  {
    const char* what;
    std::vector<uint8_t> bytes;
    bool reads;
  } cases[] = {
      {"trailing bytes", joined(good, {'a', 'b', 'c'}), true},
      {"picture atom to the end of the file", with(idat, {0, 0, 0, 0}), true},
      {"64-bit picture atom size",
       joined(joined(cut(idat), {0, 0, 0, 1, 'i', 'd', 'a', 't'}),
              joined({0, 0, 0, 0, 0, 0, 0, 0}, png)),
       true},
      {"sixteenth atom", skipping(14), true},
      {"seventeenth atom", skipping(15), false},
      {"description only", cut(idat), false},
      {"cut inside the picture atom's header", cut(idat + 3), false},
      {"cut inside the picture", cut(good.size() - 10), false},
      {"atom shorter than its header", with(0, {0, 0, 0, 4}), false},
      {"picture that is a QuickTime image", kvtest::quickTimeImage(good, "png ", 70, 46), false},
      {"picture that is no picture", kvtest::quickTimeImage({1, 2, 3, 4, 5}, "png ", 70, 46),
       false},
  };
  // The 64-bit size names the whole atom: header, size and the picture.
  const uint64_t wide = 16 + png.size();
  // Stores the size with its high byte first, over the eight zero bytes after the type. A size of
  // 0x1234 would put 0x12 at i = 6 and 0x34 at i = 7. The index 2 is the place of the 64-bit case
  // in the list, so the order of the cases matters.
  for (int i = 0; i < 8; ++i)
    cases[2].bytes[idat + 8 + i] = uint8_t(wide >> (56 - 8 * i));
  Buffer wrapped;
  ASSERT_EQ(QTgetGenericImageGW(file("rose.png"), &wrapped.gw, 32), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(kvtest::writeFileBytes(path("damaged.qtif"), c.bytes));
    Buffer still;
    EXPECT_EQ(QTgetGenericImageGW(file("damaged.qtif"), &still.gw, 32), c.reads ? 0 : -1);
    if (c.reads && still.gw != nullptr)
      EXPECT_EQ(pixelsOf(still.gw), pixelsOf(wrapped.gw));
    else
      EXPECT_EQ(still.gw, nullptr);
  }
}

TEST_F(StillFixtures, UnreadableStillsFailCleanly)
{
  std::ifstream in(path("rose.png"), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // A fixed seed gives the same damage on each run, so a failure can be repeated.
  std::mt19937 random(5);
  for (int variant = 0; variant < 8; ++variant) {
    std::vector<char> damaged = bytes;
    // Variants 0 to 2 cut the file to one, two and three quarters. Variants 3 to 7 alter 60 to 140
    // randomly chosen bytes, leaving the first eight, the PNG signature, intact so that the file
    // still passes for a PNG.
    if (variant < 3)
      damaged.resize(damaged.size() * size_t(variant + 1) / 4);
    else
      for (int i = 0; i < 20 * variant; ++i)
        damaged[8 + random() % (damaged.size() - 8)] ^= char(0x5A);
    // The unnamed stream is destroyed at the end of this statement. That closes the file, so the
    // read below sees all of its bytes.
    std::ofstream(path("damaged.png"), std::ios::binary)
        .write(damaged.data(), std::streamsize(damaged.size()));
    Offworld gw = nullptr;
    const int16_t status = QTgetGenericImageGW(file("damaged.png"), &gw, 32);
    // Some damage may still yield a picture, so success is allowed. What is ruled out is an error
    // that leaves a buffer behind.
    EXPECT_TRUE(status == 0 || gw == nullptr);
    KillOffworld(&gw);
  }
  Buffer b;
  Offworld& gw = b.gw;
  EXPECT_EQ(QTgetGenericImageGW(file("missing.png"), &gw, 32), -1);
  EXPECT_EQ(gw, nullptr);
  EXPECT_EQ(QTgetGenericImageGW(file("sound.wav"), &gw, 32), -1);
  // Without a type from name or content there is nothing to read.
  run("printf 'plain words' > '" + path("plain") + "'");
  ASSERT_EQ(CreateOffworld(PackRectTopLeft(Rect{0, 0, 4, 4}), PackRectBottomRight(Rect{0, 0, 4, 4}),
                           32, &gw),
            0);
  EXPECT_EQ(QTgetAnyImageInto(file("plain"), gw, Rect{0, 0, 4, 4}), -1);
}

TEST_F(StillFixtures, ExportsByType)
{
  Buffer b;
  Offworld& gw = b.gw;
  ASSERT_EQ(QTgetGenericImageGW(file("rose.png"), &gw, 32), 0);
  struct Case
  {
    OSType type;
    const char* name;
    // The export returns 1 when it wrote the file and 0 when it did not, unlike the readers above,
    // where 0 is success.
    int16_t want;
    const char* format;  // as identify names it
  } cases[] = {
      {fourcc("PNGf"), "out.png", 1, "PNG"},  {fourcc("TIFF"), "out.tif", 1, "TIFF"},
      {fourcc("PICT"), "out.pct", 1, "PICT"}, {fourcc("JPEG"), "out.jpg", 1, "JPEG"},
      {fourcc("BMPf"), "out.bmp", 1, "BMP3"}, {fourcc("GIFf"), "out.gif", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frefinfos record;
    record.type = c.type;
    record.parent = folder_->root();
    setPascal(record.name, c.name);
    ASSERT_EQ(QT_ExportGworld(&record, gw, fourcc("Qjpr")), c.want);
    if (c.format == nullptr)
      continue;
    const std::string command = "identify -format '%m %w %h' '" + path(c.name) + "'";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
    pclose(p);
    // The comparison is exact, so for PNG the line must read "PNG 70 46" with nothing after it.
    EXPECT_EQ(std::string(line), std::string(c.format) + " 70 46");
  }
  // A writable type with a parent folder that does not exist gives the same 0 as an unsupported
  // type.
  frefinfos nowhere;
  nowhere.type = fourcc("PNGf");
  nowhere.parent = folder_->ref("no such folder");
  setPascal(nowhere.name, "x.png");
  EXPECT_EQ(QT_ExportGworld(&nowhere, gw, fourcc("Qjpr")), 0);
}

TEST_F(StillFixtures, StillMovies)
{
  struct Case
  {
    const char* name;
    int16_t want, track;
  } cases[] = {{"one.mov", 1, 1}, {"many.mov", 0, 1}, {"sound.wav", 0, 0}, {"missing.mov", 0, 0}};
  for (const Case& c : cases) {
    // Starting from -1 shows that the track is written even on refusal: sound and missing files
    // must set it to 0. A movie of many frames still reports its track 1 although the answer is 0.
    int16_t track = -1;
    EXPECT_EQ(IsMoviePict(file(c.name), &track), c.want) << c.name;
    EXPECT_EQ(track, c.track) << c.name;
  }
}

TEST(VideoSetup, StartUpAndErrors)
{
  // Cleared first, so that the values checked below can only come from InitMovieToolbox.
  gSCSpatialSettings = KVspatialSettings{};
  EXPECT_EQ(InitMovieToolbox(), 0);
  EXPECT_EQ(gSCSpatialSettings.codecType, fourcc("rle "));
  EXPECT_EQ(gSCSpatialSettings.depth, 24);
  EXPECT_EQ(gSCSpatialSettings.spatialQuality, 512);
  EXPECT_EQ(gci, nullptr);
  ExitMovieToolbox();

  // The reporter is a plain function pointer, so its lambda can capture nothing and must reach a
  // static list. The list outlives the test, hence the clear before use.
  static std::vector<std::string> reports;
  reports.clear();
  ReportTextProc old = SetReportTextProc(
      [](ConstStringPtr t, int32_t n) { reports.push_back(text(t) + "=" + std::to_string(n)); });
  // The first byte is the length. The hex escape ends after 04 because the letter o is not a
  // hexadecimal digit.
  EXPECT_EQ(CheckError(0, reinterpret_cast<ConstStringPtr>("\x04oops")), 0);
  EXPECT_EQ(CheckError(-43, reinterpret_cast<ConstStringPtr>("\x04oops")), 2);
  // An empty message still returns 2 but reports nothing, which the count of one report below
  // confirms.
  EXPECT_EQ(CheckError(-43, reinterpret_cast<ConstStringPtr>("\x00")), 2);
  // Restored before the assertions, so a failing one cannot leave the test's reporter installed
  // for later tests.
  SetReportTextProc(old);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "oops=-43");
}

TEST(VideoSetup, NumberedNames)
{
  struct Case
  {
    const char* name;
    int32_t number;  // QTGetImageNumber
    int32_t next;    // given to QTConcatNumberKeepExtension
    const char* want;
  } cases[] = {
      {"img0099.png", 99, 100, "img0100.png"},
      {"img.png", -1, 7, "img0007.png"},         // no number: four digits
      {"shot5.png", 5, 3, "shot50003.png"},      // one digit is not a number to replace
      {"f123456.tif", 123456, 1, "f00001.tif"},  // at most five digits
      {"clip99.mov", 99, 12345, "clip12345.mov"},
      {"take12", 12, 13, "take13"},  // no extension
      // ".jpeg7" is no extension of one to three characters: the number ends
      // the name.
      {"name.jpeg7", 7, 8, "name.jpeg70008"},
      {"a.b", -1, 42, "a0042.b"},
  };
  for (const Case& c : cases) {
    Str255 name;
    setPascal(name, c.name);
    // The number is read before the next call, which rewrites the name in place.
    EXPECT_EQ(QTGetImageNumber(name), c.number) << c.name;
    // A run of two or more digits is replaced at its own width, up to five: img0099 gives 0100,
    // while the six digits of f123456 give 00001. A longer number widens the field, so clip99
    // becomes clip12345.
    QTConcatNumberKeepExtension(name, c.next);
    EXPECT_EQ(text(name), c.want) << c.name;
  }
  // A name at the length limit keeps its number and extension.
  Str255 name;
  // 251 letters and ".png" make 255 characters. Four more digits do not fit, so the letters give
  // way: 247 of them, "0003" and ".png" make 255 again. Position 244 is thus three letters before
  // the number.
  setPascal(name, std::string(251, 'x') + ".png");
  QTConcatNumberKeepExtension(name, 3);
  EXPECT_EQ(name[0], 255);
  EXPECT_EQ(text(name).substr(244), "xxx0003.png");

  frefinfos record;
  setPascal(record.name, "picture.tif");
  Str255 proposed;
  QTSave_ImageDefaultName(&record, proposed);
  EXPECT_EQ(text(proposed), "picture");

  FileRef ref = FileRef::fromPath("/tmp/x/render");
  QTGraphicsExportSetExtension(&ref, fourcc("PNGf"));
  QTGraphicsExportSetExtension(&ref, fourcc("GIFf"));  // no extension for other types
  EXPECT_EQ(ref.name, "render.png");
  FileRef jpeg = FileRef::fromPath("/tmp/x/render"), bmp = jpeg;
  QTGraphicsExportSetExtension(&jpeg, fourcc("JPEG"));
  QTGraphicsExportSetExtension(&bmp, fourcc("BMPf"));
  EXPECT_EQ(jpeg.name + " " + bmp.name, "render.jpg render.bmp");
}

TEST(VideoSetup, InformationLine)
{
  MovieInputWork work{};
  work.width = 64;
  work.height = 48;
  // The rate is kept in hundredths of a frame per second: 3000 shows as 30.00 and 2997 as 29.97.
  work.frameRate = 3000;
  setMovieInfosString(&work);
  EXPECT_EQ(text(gAppInfosText), "( size : 64x48  fps : 30.00 )");
  work.frameRate = 2997;
  setMovieInfosString(&work);
  EXPECT_EQ(text(gAppInfosText), "( size : 64x48  fps : 29.97 )");
}

TEST(VideoSetup, FormatsAndSMPTEBeyondTheFirstMinute)
{
  EXPECT_EQ(FindSTDVideoFormatIndex(1024, 576, 1024, 576, 25), 12);
  EXPECT_EQ(FindSTDVideoFormatIndex(720, 480, 864, 486, 29.97), 10);
  // The same display size as the line above, but no format pairs it with a frame 640 wide, so the
  // answer is 0.
  EXPECT_EQ(FindSTDVideoFormatIndex(640, 486, 864, 486, 29.97), 0);
  // The seconds are not carried into the minutes.
  const KVsmpte t = KV_unpackSMPTE(msToSMPTE(119999, 2500));
  EXPECT_EQ(t.minutes, 1);
  EXPECT_EQ(t.seconds, 60);
  EXPECT_EQ(t.frames, 0);
  // Turned back into frames, the time gives the same count either way.
  EXPECT_EQ((t.minutes * 60 + t.seconds) * 25 + t.frames, mstoframe(119999, 2500));
  // A rate of 0 divides nothing by zero.
  EXPECT_EQ(KV_unpackSMPTE(fToSMPTE(10, 0)).seconds, 10);
}

}  // namespace

}  // namespace video_setup_test
