// Every coding of a JPEG that libjpeg decodes is drawn, through the
// decoder process as the program starts it: baseline, extended sequential,
// progressive, arithmetic sequential and progressive, restart intervals;
// whole, without their end marker, and as the same picture as a PNG
// within a JPEG's error. Each cut short (an end marker put after the cut
// or not) is damaged, and so is a progressive one cut at a scan's end,
// whatever segment follows; one whose components are all numbered 0 in
// one scan is drawn. A coding libjpeg does not read (12 bits a sample,
// lossless, hierarchical) is a kind of picture not read, never a damaged
// one. The EXIF orientation (the first APP1 that is EXIF) turns the
// picture as gdk-pixbuf turns it; Adobe's CMYK is inverted. Damaged bytes
// and segments of any length are answered, never a crash.
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "decoder/answer.h"
#include "platform/decoder.h"
#include "platform/decodewire.h"
#include "platform/files.h"
#include "platform/stillimage.h"
#include "tests/decoder/jpegfiles.h"
#include "tests/platform/tempfolder.h"

namespace jpegcodings_test {

namespace {

using namespace std::string_literals;
using jpegfiles::JpegKind;
using kvdecode::Outcome;

constexpr int kWidth = 96, kHeight = 64;

// Gradients a JPEG keeps within a few steps, every channel its own, with
// a little grain that leaves every block coefficients to code.
JSAMPLE gradient(int x, int y, int c)
{
  return JSAMPLE(10 + x + y + c * 30 + (x * 37 + y * 61 + c * 17) % 13);
}

// Decodes every file through the decoder, all in one batch: the outcome
// and pixels of each.
std::vector<kvdecode::Job> decodeAll(const std::vector<std::string>& files)
{
  TempFolder tmp;
  std::vector<kvfs::ReadableFile> opened(files.size());
  std::vector<kvdecode::Job> jobs(files.size());
  for (size_t k = 0; k < files.size(); ++k) {
    const FileRef file = tmp.write("picture" + std::to_string(k), files[k]);
    EXPECT_EQ(kvfs::openToRead(file.path(), opened[k]), 0);
    jobs[k].file = &opened[k];
    jobs[k].request.deadline = std::chrono::minutes(5);
  }
  kvdecode::decodeAll(jobs);
  return jobs;
}

// How far apart two pictures of one size are, channel by channel: on
// average and at most.
struct Difference
{
  double mean = 0;
  int largest = 0;
};

Difference differenceOf(const kvimg::Pixels& a, const kvimg::Pixels& b)
{
  Difference d;
  if (a.argb.size() != b.argb.size() || a.argb.empty())
    return Difference{255, 255};
  int64_t sum = 0;
  for (size_t i = 0; i < a.argb.size(); ++i) {
    const int apart = std::abs(int(a.argb[i]) - int(b.argb[i]));
    sum += apart;
    d.largest = std::max(d.largest, apart);
  }
  d.mean = double(sum) / double(a.argb.size());
  return d;
}

// The gradient as a PNG, as the program draws a lossless picture of it.
std::string gradientPng()
{
  std::vector<uint8_t> argb(size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &argb[(size_t(y) * kWidth + size_t(x)) * 4];
      p[0] = 255;
      for (int c = 0; c < 3; ++c)
        p[1 + c] = gradient(x, y, c);
    }
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(kvimg::encodePng(kvimg::Rows{argb.data(), kWidth * 4, kWidth, kHeight, 32, false},
                               &bytes, nullptr));
  return std::string(bytes.begin(), bytes.end());
}

// The JPEG with its frame header's marker, or its sample precision,
// replaced: the codings libjpeg does not decode, their headers alone
// (libjpeg never comes to their data).
std::string withFrame(const std::string& jpeg, uint8_t marker, uint8_t precision = 8)
{
  std::string patched = jpeg;
  const size_t frame = jpegfiles::frameAt(jpeg);
  patched[frame + 1] = char(marker);
  patched[frame + 4] = char(precision);
  return patched;
}

// A segment put into a JPEG, and what it is.
struct Segment
{
  std::string what;
  std::string bytes;
};

// What may follow a progressive JPEG cut at a scan's end: nothing, a
// comment of a length shorter than its length field, a scan header of no
// length, a marker libjpeg does not know.
const Segment kAfterACut[] = {
    {"nothing", ""},
    {"a comment of length 0", "\xFF\xFE\x00\x00"s},
    {"a comment of length 1", "\xFF\xFE\x00\x01"s},
    {"a scan header of length 0", "\xFF\xDA\x00\x00"s},
    {"a JPG0 segment, which libjpeg does not know", "\xFF\xF0\x00\x04\x12\x34"s},
};

// Segments libjpeg passes over before a frame: an empty APP1, and APP1s
// and comments shorter than their length fields (read as empty).
const Segment kFirstSegments[] = {
    {"an empty APP1", "\xFF\xE1\x00\x02"s},
    {"an APP1 of length 0", "\xFF\xE1\x00\x00"s},
    {"a comment of length 1", "\xFF\xFE\x00\x01"s},
};

struct Coding
{
  JpegKind kind;
  uint8_t frameMarker;  // the frame header libjpeg writes for it
  bool likeThePng;      // close enough to compare (not the coarse extended one)
};

// Every coding libjpeg writes.
const Coding kCodings[] = {
    {{"baseline, 4:2:0"}, 0xC0, true},
    {{"baseline, 4:4:4", JCS_RGB, 1, 1}, 0xC0, true},
    {{"baseline, restart markers", JCS_RGB, 2, 2, false, false, 1}, 0xC0, true},
    {{"extended sequential", JCS_RGB, 2, 2, false, false, 0, true}, 0xC1, false},
    {{"progressive", JCS_RGB, 2, 2, true}, 0xC2, true},
    {{"progressive, restart markers", JCS_RGB, 2, 2, true, false, 2}, 0xC2, true},
    {{"arithmetic sequential", JCS_RGB, 2, 2, false, true}, 0xC9, true},
    {{"arithmetic sequential, 4:4:4", JCS_RGB, 1, 1, false, true}, 0xC9, true},
    {{"arithmetic, restart markers", JCS_RGB, 2, 2, false, true, 1}, 0xC9, true},
    {{"arithmetic progressive", JCS_RGB, 2, 2, true, true}, 0xCA, true},
    {{"arithmetic greyscale", JCS_GRAYSCALE, 1, 1, false, true}, 0xC9, false},
};

// Every coding, each whole, without its end marker, cut at its middle
// without and with an end marker, and a progressive one cut at the start of
// its last scan, or after its third scan whatever segment follows, with an
// end marker: decoded whole, damaged cut. Without its end marker a
// Huffman-coded one is drawn, an arithmetic-coded one cut short (its data
// cannot be told whole). The arithmetic ones show the gradient as the PNG
// does, and so does a baseline one after segments libjpeg passes over.
TEST(JpegCodings, EveryCodingIsDrawnAndEveryCutIsDamaged)
{
  struct Case
  {
    std::string what;
    std::string bytes;
    Outcome outcome;
    bool likeThePng = false;
  };
  std::vector<Case> cases = {{"the png", gradientPng(), Outcome::decoded}};
  for (const Coding& coding : kCodings) {
    const std::string jpeg = jpegfiles::encoded(coding.kind, kWidth, kHeight, gradient);
    ASSERT_EQ(uint8_t(jpeg[jpegfiles::frameAt(jpeg) + 1]), coding.frameMarker) << coding.kind.what;
    const size_t lastScan = jpeg.rfind("\xFF\xDA"s);
    const size_t middle = (jpegfiles::scanDataAt(jpeg, jpeg.find("\xFF\xDA"s)) + jpeg.size()) / 2;
    const std::string name = coding.kind.what;
    cases.push_back({name, jpeg, Outcome::decoded, coding.likeThePng});
    cases.push_back({name + ", no end marker", jpeg.substr(0, jpeg.size() - 2),
                     coding.kind.arithmetic ? Outcome::unreadable : Outcome::decoded});
    cases.push_back({name + ", cut", jpeg.substr(0, middle), Outcome::unreadable});
    cases.push_back({name + ", cut, an end marker after", jpegfiles::cutAndEnded(jpeg, middle),
                     Outcome::unreadable});
    if (!coding.kind.progressive)
      continue;
    cases.push_back({name + ", cut at its last scan, an end marker after",
                     jpegfiles::cutAndEnded(jpeg, lastScan), Outcome::unreadable});
    // Whatever segment follows the cut, its coverage is judged.
    const std::string cut = jpegfiles::cutAfterScan(jpeg, 2);
    for (const Segment& after : kAfterACut)
      cases.push_back({name + ", cut after its third scan, " + after.what + ", an end marker after",
                       cut + after.bytes + "\xFF\xD9"s, Outcome::unreadable});
  }
  const std::string baseline = jpegfiles::encoded({"baseline"}, kWidth, kHeight, gradient);
  cases.push_back({"components all numbered 0", jpegfiles::componentsNumberedZero(baseline),
                   Outcome::decoded, true});
  for (const Segment& first : kFirstSegments)
    cases.push_back({"baseline, " + first.what + " first",
                     "\xFF\xD8"s + first.bytes + baseline.substr(2), Outcome::decoded, true});
  cases.push_back({"12 bits a sample", withFrame(baseline, 0xC1, 12), Outcome::pictureKindNotRead});
  cases.push_back({"lossless", withFrame(baseline, 0xC3), Outcome::pictureKindNotRead});
  cases.push_back({"hierarchical", withFrame(baseline, 0xC5), Outcome::pictureKindNotRead});
  cases.push_back({"arithmetic lossless", withFrame(baseline, 0xCB), Outcome::pictureKindNotRead});

  std::vector<std::string> files;
  for (const Case& c : cases)
    files.push_back(c.bytes);
  const std::vector<kvdecode::Job> jobs = decodeAll(files);
  const kvimg::Pixels& png = jobs[0].pixels;
  ASSERT_EQ(jobs[0].outcome, Outcome::decoded);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].what);
    EXPECT_EQ(jobs[k].outcome, cases[k].outcome) << jobs[k].detail;
    if (cases[k].outcome == Outcome::decoded) {
      EXPECT_EQ(jobs[k].pixels.width, kWidth);
      EXPECT_EQ(jobs[k].pixels.height, kHeight);
    }
    // Within a JPEG's error of quality 90.
    if (cases[k].likeThePng) {
      const Difference apart = differenceOf(jobs[k].pixels, png);
      EXPECT_LE(apart.mean, 4.0);
      EXPECT_LE(apart.largest, 32);
    }
    if (cases[k].outcome != Outcome::decoded) {
      EXPECT_TRUE(kvdecode::lastingOutcome(jobs[k]));
    }
  }
}

// --- The EXIF orientation

enum Corner
{
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight,
};

// Red, green, blue and white quarters, at the corners above.
constexpr uint8_t kCornerColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

JSAMPLE quarters(int x, int y, int c)
{
  const int corner = (y < kHeight / 2 ? 0 : 2) + (x < kWidth / 2 ? 0 : 1);
  return kCornerColours[corner][c];
}

// An APP1 segment of EXIF whose first directory holds the orientation, in
// either byte order.
std::string exifSegment(int orientation, bool bigEndian)
{
  const auto u16 = [bigEndian](unsigned v) {
    return bigEndian ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
  };
  const auto u32 = [&](unsigned v) {
    return bigEndian ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16);
  };
  const std::string tiff = (bigEndian ? "MM"s : "II"s) + u16(42) + u32(8) + u16(1) + u16(0x0112) +
                           u16(3) + u32(1) + u16(unsigned(orientation)) + u16(0) + u32(0);
  const std::string data = "Exif\0\0"s + tiff;
  return "\xFF\xE1"s + char((data.size() + 2) >> 8) + char(data.size() + 2) + data;
}

// Where each corner of the picture is seen, for each orientation: 2
// mirrored, 3 turned half round, 4 upside down, 5 mirrored along the
// diagonal from the top left, 6 turned a quarter clockwise, 7 mirrored
// along the other diagonal, 8 turned a quarter anticlockwise. Seen at the
// top left, top right, bottom left, bottom right.
constexpr Corner kSeen[9][4] = {
    {},
    {kTopLeft, kTopRight, kBottomLeft, kBottomRight},
    {kTopRight, kTopLeft, kBottomRight, kBottomLeft},
    {kBottomRight, kBottomLeft, kTopRight, kTopLeft},
    {kBottomLeft, kBottomRight, kTopLeft, kTopRight},
    {kTopLeft, kBottomLeft, kTopRight, kBottomRight},
    {kBottomLeft, kTopLeft, kBottomRight, kTopRight},
    {kBottomRight, kTopRight, kBottomLeft, kTopLeft},
    {kTopRight, kBottomRight, kTopLeft, kBottomLeft},
};

// Each orientation in an EXIF segment of its own, in either byte order;
// then orientation 6 behind other APP1 segments (XMP, empty, of length 0)
// or before a second EXIF: the first APP1 that is EXIF counts, and the
// picture is the same as with its EXIF segment alone.
TEST(JpegCodings, TheExifOrientationTurnsThePicture)
{
  const std::string jpeg = jpegfiles::encoded({"4:4:4", JCS_RGB, 1, 1}, kWidth, kHeight, quarters);
  struct Case
  {
    std::string what;
    std::string segments;  // after the start marker
    int orientation;
  };
  std::vector<Case> cases;
  for (int orientation = 1; orientation <= 8; ++orientation)
    cases.push_back({"orientation " + std::to_string(orientation),
                     exifSegment(orientation, orientation % 2 == 0), orientation});
  const std::string xmp = jpegfiles::segment(
      0xE1, "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"s);
  const std::string exif6 = exifSegment(6, true);
  cases.push_back({"an XMP APP1 before the EXIF", xmp + exif6, 6});
  cases.push_back({"an empty APP1 before the EXIF", "\xFF\xE1\x00\x02"s + exif6, 6});
  cases.push_back({"an APP1 of length 0 before the EXIF", "\xFF\xE1\x00\x00"s + exif6, 6});
  cases.push_back({"a second EXIF after the first", exif6 + exifSegment(3, false), 6});
  cases.push_back({"an empty APP1 alone", "\xFF\xE1\x00\x02"s, 1});
  std::vector<std::string> files;
  for (const Case& c : cases)
    files.push_back(jpeg.substr(0, 2) + c.segments + jpeg.substr(2));
  const std::vector<kvdecode::Job> jobs = decodeAll(files);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].what);
    const int orientation = cases[k].orientation;
    const kvdecode::Job& job = jobs[k];
    ASSERT_EQ(job.outcome, Outcome::decoded) << job.detail;
    const bool turned = orientation >= 5;
    ASSERT_EQ(job.pixels.width, turned ? kHeight : kWidth);
    ASSERT_EQ(job.pixels.height, turned ? kWidth : kHeight);
    // A few pixels in from each corner, clear of the quarters' edges.
    const int32_t w = job.pixels.width, h = job.pixels.height;
    const int32_t at[4][2] = {{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}};
    for (int corner = 0; corner < 4; ++corner) {
      const uint8_t* p = &job.pixels.argb[(size_t(at[corner][1]) * w + size_t(at[corner][0])) * 4];
      const uint8_t* expected = kCornerColours[kSeen[orientation][corner]];
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[1 + c], expected[c], 8) << "corner " << corner << ", channel " << c;
    }
    EXPECT_TRUE(job.pixels.argb == jobs[size_t(orientation - 1)].pixels.argb);
  }
}

// Adobe's CMYK is stored inverted (255 for no ink): each of C, M and Y
// times K gives the colour. Grey is the same in red, green and blue.
TEST(JpegCodings, CmykAndGreyComeAsTheirColours)
{
  static const JSAMPLE kInks[2][4] = {{200, 100, 50, 255}, {200, 100, 50, 128}};
  const std::vector<std::string> files = {
      jpegfiles::encoded({"CMYK", JCS_CMYK, 1, 1}, 16, 16,
                         [](int, int, int c) { return kInks[0][c]; }),
      jpegfiles::encoded({"CMYK", JCS_CMYK, 1, 1}, 16, 16,
                         [](int, int, int c) { return kInks[1][c]; }),
      jpegfiles::encoded({"grey", JCS_GRAYSCALE, 1, 1}, 16, 16,
                         [](int, int, int) { return JSAMPLE(77); }),
  };
  const uint8_t expected[][3] = {{200, 100, 50}, {100, 50, 25}, {77, 77, 77}};
  const std::vector<kvdecode::Job> jobs = decodeAll(files);
  for (size_t k = 0; k < jobs.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(jobs[k].outcome, Outcome::decoded) << jobs[k].detail;
    const uint8_t* p = &jobs[k].pixels.argb[(8 * 16 + 8) * 4];
    EXPECT_EQ(p[0], 255);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(p[1 + c], expected[k][c], 2) << "channel " << c;
  }
}

// Answers files in the test's own process, as the decoder process does,
// and counts the pictures and the refusals: each answer a picture whose
// pixels fill its size, or a refusal with its reason and no pixels.
class InProcess
{
public:
  // The picture's pixels go to `drawn` when given.
  kvdecode::WireStatus answer(const std::string& bytes, kvimg::Pixels* drawn = nullptr)
  {
    // Each file of its own: a file cut to nothing and written again is
    // written out to the disk at once (ext4's guard of replaced data).
    const FileRef file = tmp_.write("answered" + std::to_string(decoded + refused), bytes);
    kvfs::ReadableFile opened;
    EXPECT_EQ(kvfs::openToRead(file.path(), opened), 0);
    kvdecode::WireRequest request;
    request.fileBytes = opened.size();
    request.maxPixels = int64_t(1) << 20;
    kvimg::Pixels pixels;
    const kvdecode::WireAnswer a = kvdecoder::answerRequest(opened, request, &pixels);
    ::unlink(file.path().c_str());
    if (a.status == kvdecode::WireStatus::decoded) {
      ++decoded;
      EXPECT_GT(pixels.width, 0);
      EXPECT_EQ(pixels.argb.size(), size_t(pixels.width) * size_t(pixels.height) * 4);
    } else {
      ++refused;
      EXPECT_FALSE(a.detail.empty());
      EXPECT_TRUE(pixels.argb.empty());
    }
    if (drawn != nullptr)
      *drawn = std::move(pixels);
    return a.status;
  }

  int decoded = 0, refused = 0;

private:
  TempFolder tmp_;
};

// Every coding, a small picture of it cut at every byte from its first
// scan's data to its end marker, and cut at every byte of its frame header
// with an end marker put after the cut: each cut is damaged, or, where the
// bytes cut off held nothing its pixels need (a Huffman-coded file's last
// bits of padding, its end marker), drawn as the whole file is. Never the
// pixels the decoder fills in for data that are not there, and never a
// size read from the bytes after the cut ("too large to use as a
// picture"). An arithmetic-coded file cut anywhere in its data is damaged.
TEST(JpegCodings, EveryCutIsDamagedOrDrawnAsTheWholeFile)
{
  InProcess in;
  for (const Coding& coding : kCodings) {
    SCOPED_TRACE(coding.kind.what);
    const std::string jpeg = jpegfiles::encoded(coding.kind, 24, 16, jpegfiles::busy);
    kvimg::Pixels whole;
    ASSERT_EQ(in.answer(jpeg, &whole), kvdecode::WireStatus::decoded);
    const size_t frame = jpegfiles::frameAt(jpeg);
    const size_t frameEnd = jpegfiles::scanDataAt(jpeg, frame);
    for (size_t at = frame + 1; at < frameEnd; ++at)
      EXPECT_EQ(in.answer(jpegfiles::cutAndEnded(jpeg, at)), kvdecode::WireStatus::unreadable)
          << "frame header cut at byte " << at;
    const size_t dataStart = jpegfiles::scanDataAt(jpeg, jpegfiles::scanAt(jpeg, 0));
    int drawnWhole = 0;
    for (size_t at = dataStart; at < jpeg.size() - 1; ++at) {
      kvimg::Pixels drawn;
      const kvdecode::WireStatus status = in.answer(jpeg.substr(0, at), &drawn);
      if (status == kvdecode::WireStatus::decoded) {
        EXPECT_FALSE(coding.kind.arithmetic) << "cut at byte " << at << " of " << jpeg.size();
        EXPECT_TRUE(drawn.argb == whole.argb) << "cut at byte " << at << " of " << jpeg.size();
        ++drawnWhole;
      } else {
        EXPECT_EQ(status, kvdecode::WireStatus::unreadable) << "cut at byte " << at;
      }
    }
    // Only the last few bytes of a Huffman-coded file may go.
    EXPECT_LE(drawnWhole, 4);
  }
}

// The codings the damage below is done to.
const JpegKind kDamagedKinds[] = {
    {"baseline, restart markers", JCS_RGB, 2, 2, false, false, 1},
    {"progressive", JCS_RGB, 2, 2, true},
    {"arithmetic", JCS_RGB, 2, 2, false, true},
    {"arithmetic progressive, restart markers", JCS_RGB, 2, 2, true, true, 1},
};

// Bytes damaged anywhere (a spread of them each set to 0, to 0xFF and to
// itself with a bit turned) and the file cut at a spread of places, in
// every coding, an EXIF segment before the frame: each answer is a picture
// of the size its frame header says or a refusal with its reason, never a
// crash, a read out of bounds or a hang (the sanitizers watch).
TEST(JpegCodings, DamagedBytesAreRefusedOrDrawnNeverACrash)
{
  InProcess in;
  for (const JpegKind& kind : kDamagedKinds) {
    SCOPED_TRACE(kind.what);
    const std::string made = jpegfiles::encoded(kind, 40, 24, jpegfiles::busy);
    const std::string jpeg = made.substr(0, 2) + exifSegment(6, true) + made.substr(2);
    for (size_t at = 3; at < jpeg.size(); at += 5) {
      for (const char value : {'\x00', '\xFF', char(jpeg[at] ^ 0x10)}) {
        std::string damaged = jpeg;
        damaged[at] = value;
        in.answer(damaged);
      }
      if (at % 15 == 3)
        in.answer(jpeg.substr(0, at));
    }
  }
  // Most damage shows; some is drawn (a byte of a coefficient).
  EXPECT_GT(in.refused, 0);
  EXPECT_GT(in.decoded, 0);
}

// Segments of random bytes, of every marker a JPEG holds and of some it
// may not, of every kind of length (shorter than the length field itself,
// empty, short of what the marker needs, running past the file's end),
// put after the start marker, before the frame, after the first scan and
// before the end marker, in every coding: each answer is a picture or a
// refusal with its reason, never a crash or a read out of bounds (the
// sanitizers watch). A progressive JPEG cut after its third scan is
// refused whatever segment follows.
TEST(JpegCodings, SegmentsOfAnyLengthAreRefusedOrDrawnNeverACrash)
{
  // APPn (JFIF, EXIF, ICC, Adobe, the last), comment, the tables, the
  // restart interval, frames, scan, DNL, DHP, JPG0 and a reserved marker.
  const uint8_t markers[] = {0xE0, 0xE1, 0xE2, 0xEE, 0xEF, 0xFE, 0xC4, 0xDB, 0xCC,
                             0xDD, 0xC0, 0xC2, 0xDA, 0xDC, 0xDE, 0xF0, 0x02};
  // Each length field; kRandomLength draws one; 0xFFFF runs past the file.
  constexpr int kRandomLength = -1;
  const int lengths[] = {0, 1, 2, 3, 4, 5, 8, 19, kRandomLength, 0xFFFF};
  std::mt19937 random(7);  // seeded: a failure repeats
  const auto randomBytes = [&random](size_t count) {
    std::string bytes(count, '\0');
    for (char& b : bytes)
      b = char(random() & 0xFF);
    return bytes;
  };
  const auto segmentOf = [&](uint8_t marker, int length) {
    if (length == kRandomLength)
      length = 2 + int(random() % 300);
    // Past the file's end: a few bytes of it there.
    std::string data = randomBytes(length == 0xFFFF ? 40 : size_t(std::max(length - 2, 0)));
    // An EXIF head, so that the orientation's directory is read.
    if (marker == 0xE1 && random() % 2 == 0)
      data.replace(0, std::min<size_t>(data.size(), 14), "Exif\0\0MM\0*\0\0\0\x08"s, 0,
                   std::min<size_t>(data.size(), 14));
    return "\xFF"s + char(marker) + char(length >> 8) + char(length & 0xFF) + data;
  };
  InProcess in;
  for (const JpegKind& kind : kDamagedKinds) {
    SCOPED_TRACE(kind.what);
    const std::string jpeg = jpegfiles::encoded(kind, 40, 24, jpegfiles::busy);
    const size_t places[] = {
        2, jpegfiles::frameAt(jpeg),
        jpegfiles::scanDataEnd(jpeg, jpegfiles::scanDataAt(jpeg, jpegfiles::scanAt(jpeg, 0))),
        jpeg.size() - 2};
    const std::string cut = kind.progressive ? jpegfiles::cutAfterScan(jpeg, 2) : "";
    for (const uint8_t marker : markers)
      for (const int length : lengths) {
        SCOPED_TRACE(testing::Message() << "marker " << int(marker) << ", length " << length);
        for (const size_t at : places)
          in.answer(jpeg.substr(0, at) + segmentOf(marker, length) + jpeg.substr(at));
        if (kind.progressive) {
          EXPECT_NE(in.answer(cut + segmentOf(marker, length) + "\xFF\xD9"s),
                    kvdecode::WireStatus::decoded);
        }
      }
  }
  EXPECT_GT(in.refused, 0);
  EXPECT_GT(in.decoded, 0);
}

}  // namespace

}  // namespace jpegcodings_test
