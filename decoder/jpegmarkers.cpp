#include "decoder/jpegmarkers.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "decoder/filewindow.h"
#include "foundation/bigendian.h"

namespace kvdecoder {

namespace {

// The markers the walk tells apart. The frame headers are 0xC0 to 0xCF
// but for DHT, JPG and DAC; the restart markers 0xD0 to 0xD7 stand inside
// a scan's data. Every other marker but TEM, SOI and EOI heads a segment
// of its own length: the tables (DHT, DQT, DAC), the restart interval
// (DRI), the application segments, comments.
constexpr uint8_t kHuffmanTables = 0xC4;  // DHT
constexpr uint8_t kExtension = 0xC8;      // JPG
constexpr uint8_t kConditioning = 0xCC;   // DAC
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kTemporary = 0x01;  // TEM
constexpr uint8_t kHierarchy = 0xDE;  // DHP: the frames of a hierarchical picture follow
constexpr uint8_t kLineCount = 0xDC;  // DNL
constexpr uint8_t kExif = 0xE1;       // APP1: EXIF, XMP, or anything
constexpr uint8_t kComment = 0xFE;    // COM

constexpr uint64_t kAllCoefficients = ~uint64_t(0);
// The arithmetic-coded scans whose ends are kept: far more than any coder
// writes (a progressive frame takes ten or so).
constexpr size_t kMaxScanEnds = 4096;
// The largest number of components a frame header may list.
constexpr size_t kMaxComponents = 255;

bool isRestartMarker(uint8_t m)
{
  return m >= 0xD0 && m <= 0xD7;
}

bool isFrameMarker(uint8_t m)
{
  return m >= 0xC0 && m <= 0xCF && m != kHuffmanTables && m != kExtension && m != kConditioning;
}

// The segments libjpeg passes over by their length (the application
// segments, comments, DNL): one whose length field says less than its own
// two bytes it reads as empty, and it looks for the next marker right
// after that field. Every other segment of such a length it refuses.
bool isPassedOver(uint8_t m)
{
  return (m >= 0xE0 && m <= 0xEF) || m == kComment || m == kLineCount;
}

// Moves `at` to the next marker at or after it: a 0xFF followed by a byte
// that is none of 0 (a 0xFF of the coded data, stuffed), 0xFF (fill) or a
// restart marker (within a scan's data). False when the file ends first.
bool findMarker(FileWindow& r, int64_t& at)
{
  for (uint8_t after = 0;; at += after == 0xFF ? 1 : 2) {
    if (!r.find(0xFF, at) || !r.bytes(at + 1, &after, 1))
      return false;
    if (after != 0x00 && after != 0xFF && !isRestartMarker(after))
      return true;
  }
}

// --- EXIF orientation: IFD0's tag 0x0112, a SHORT from 1 to 8.

uint32_t exifNumber(const uint8_t* p, int bytes, bool bigEndian)
{
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= uint32_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
  return v;
}

// An APP1 segment's data are EXIF's when they start so; then TIFF's.
constexpr uint8_t kExifHead[6] = {'E', 'x', 'i', 'f', 0, 0};

int exifOrientation(const std::vector<uint8_t>& segment)
{
  constexpr size_t kTiffAt = sizeof kExifHead;
  if (segment.size() < kTiffAt + 8 || std::memcmp(segment.data(), kExifHead, sizeof kExifHead) != 0)
    return 1;
  const uint8_t* tiff = segment.data() + kTiffAt;
  const size_t size = segment.size() - kTiffAt;
  const bool big = tiff[0] == 'M' && tiff[1] == 'M';
  if (!big && !(tiff[0] == 'I' && tiff[1] == 'I'))
    return 1;
  const size_t ifd = exifNumber(tiff + 4, 4, big);
  if (ifd > size - 2)
    return 1;
  const size_t entries = exifNumber(tiff + ifd, 2, big);
  constexpr uint32_t kOrientationTag = 0x0112, kShort = 3;
  for (size_t k = 0; k < entries && ifd + 2 + 12 * (k + 1) <= size; ++k) {
    const uint8_t* e = tiff + ifd + 2 + 12 * k;
    if (exifNumber(e, 2, big) != kOrientationTag)
      continue;
    const uint32_t value = exifNumber(e + 8, 2, big);
    return exifNumber(e + 2, 2, big) == kShort && value >= 1 && value <= 8 ? int(value) : 1;
  }
  return 1;
}

// --- The walk

class Walk
{
public:
  explicit Walk(FileWindow& r) : r_(r) {}

  JpegLayout run()
  {
    for (int64_t at = 2;;) {
      if (!findMarker(r_, at))
        return ended(r_.size());
      endScan(at);
      uint8_t m[4];
      if (!r_.bytes(at, m, 2))
        return ended(at);
      const int64_t segmentAt = at;
      at += 2;
      if (m[1] == kEndOfImage) {
        layout_.end = JpegEnd::endOfImage;
        layout_.decodedBytes = at;
        return finished();
      }
      if (m[1] == kTemporary || m[1] == kStartOfImage)
        continue;  // markers without a length
      if (!r_.bytes(at, m + 2, 2))
        return ended(segmentAt);
      const int64_t length = be::get_u16(m + 2);
      if (length < 2 && isPassedOver(m[1])) {
        at += 2;
        continue;
      }
      if (length < 2)
        return unknown();
      if (length > r_.size() - at)
        return ended(segmentAt);
      if (!segment(m[1], at + 2, length - 2))
        return unknown();
      at += length;
    }
  }

private:
  // The segment of `marker` whose `length` bytes of data are at `at`;
  // false for one that no JPEG has.
  bool segment(uint8_t marker, int64_t at, int64_t length)
  {
    if (isFrameMarker(marker) && layout_.frame.marker == 0)
      return frame(marker, at, length);
    if (marker == kStartOfScan)
      return scan(at, length);
    if (marker == kHierarchy)
      layout_.frame.hierarchy = true;
    if (marker == kExif && !exifSeen_)
      exif(at, length);
    return true;
  }

  // An APP1 segment: the first whose data are EXIF's gives the
  // orientation. Others before it (XMP, empty ones) are passed over.
  void exif(int64_t at, int64_t length)
  {
    uint8_t head[sizeof kExifHead];
    if (length < int64_t(sizeof head) || !r_.bytes(at, head, sizeof head) ||
        std::memcmp(head, kExifHead, sizeof head) != 0)
      return;
    exifSeen_ = true;
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (r_.bytes(at, data.data(), data.size()))
      layout_.orientation = exifOrientation(data);
  }

  // The frame header: precision, height, width, then each component's id,
  // sampling and table.
  bool frame(uint8_t marker, int64_t at, int64_t length)
  {
    uint8_t f[6];
    if (length < 6 || !r_.bytes(at, f, sizeof f))
      return false;
    JpegFrame& frame = layout_.frame;
    frame.marker = marker;
    frame.precision = f[0];
    frame.height = be::get_u16(f + 1);
    frame.width = be::get_u16(f + 3);
    frame.components = f[5];
    componentIds_.resize(std::min<size_t>(f[5], kMaxComponents));
    coded_.assign(componentIds_.size(), 0);
    for (size_t c = 0; c < componentIds_.size(); ++c)
      if (6 + 3 * int64_t(c) >= length || !r_.bytes(at + 6 + 3 * int64_t(c), &componentIds_[c], 1))
        return false;
    // Components of one id (some writers number them all 0) cannot be
    // told apart by the scans: their coverage goes unjudged.
    std::vector<uint8_t> ids = componentIds_;
    std::sort(ids.begin(), ids.end());
    idsRepeat_ = std::adjacent_find(ids.begin(), ids.end()) != ids.end();
    return true;
  }

  // A scan's header: its components by id, then the spectral selection
  // (Ss, Se) and the successive approximation (Ah, Al). Its coded data
  // follow.
  bool scan(int64_t at, int64_t length)
  {
    std::vector<uint8_t> h(size_t(std::max<int64_t>(length, 1)));
    if (length < 1 || !r_.bytes(at, h.data(), size_t(length)))
      return false;
    const size_t count = h[0];
    if (size_t(length) < 1 + 2 * count + 3)
      return false;
    const int ss = h[1 + 2 * count], se = h[2 + 2 * count], ah = h[3 + 2 * count] >> 4,
              al = h[3 + 2 * count] & 15;
    const uint64_t coded = codedBy(ss, se, al);
    for (size_t k = 0; k < count; ++k) {
      const auto found = std::find(componentIds_.begin(), componentIds_.end(), h[1 + 2 * k]);
      if (found != componentIds_.end())
        coded_[size_t(found - componentIds_.begin())] |= coded;
    }
    inScan_ = true;
    zerosTold_ = layout_.frame.arithmetic() && !(layout_.frame.progressive() && ss == 0 && ah != 0);
    return true;
  }

  // The coefficients a scan brings to their last bit: a sequential
  // frame's every one; in a progressive frame those from ss to se, when
  // the scan's successive approximation is 0.
  uint64_t codedBy(int ss, int se, int al) const
  {
    if (!layout_.frame.progressive())
      return kAllCoefficients;
    if (al != 0 || ss > se || se > 63)
      return 0;
    const uint64_t upToSe = se == 63 ? kAllCoefficients : (uint64_t(1) << (se + 1)) - 1;
    return upToSe & ~((uint64_t(1) << ss) - 1);
  }

  // The coded data of a scan end at `at` (a marker, or the file's end).
  void endScan(int64_t at)
  {
    if (!std::exchange(inScan_, false))
      return;
    if (zerosTold_ && layout_.arithmeticScanEnds.size() < kMaxScanEnds)
      layout_.arithmeticScanEnds.push_back(at);
  }

  // The file ends at `at`: in a scan's data, or in (or before) the
  // segment that starts at `at`, which a decode leaves out.
  JpegLayout ended(int64_t at)
  {
    if (r_.failed())
      return unknown();  // a read that failed
    const bool inScan = inScan_;
    endScan(r_.size());
    layout_.end = inScan ? JpegEnd::inScanData : JpegEnd::inSegment;
    layout_.decodedBytes = inScan ? r_.size() : at;
    return finished();
  }

  JpegLayout unknown()
  {
    layout_.end = r_.failed() ? JpegEnd::readFailed : JpegEnd::unknown;
    layout_.decodedBytes = r_.size();
    return finished();
  }

  JpegLayout finished()
  {
    const bool allCoded =
        std::all_of(coded_.begin(), coded_.end(), [](uint64_t c) { return c == kAllCoefficients; });
    layout_.scansComplete = !coded_.empty() && (idsRepeat_ || allCoded);
    return std::move(layout_);
  }

  FileWindow& r_;
  JpegLayout layout_;
  std::vector<uint8_t> componentIds_;  // of the frame, in its order
  std::vector<uint64_t> coded_;        // by component: the coefficients coded whole
  bool idsRepeat_ = false;             // two of the frame's components share an id
  bool inScan_ = false;
  bool zerosTold_ = false;  // the scan's end goes to arithmeticScanEnds
  bool exifSeen_ = false;   // an EXIF APP1 came: later ones do not count
};

}  // namespace

JpegLayout walkJpeg(FileWindow& file)
{
  return Walk(file).run();
}

const char* jpegCodingNotRead(const JpegFrame& frame)
{
  if (frame.lossless())
    return "a lossless JPEG";
  if (frame.hierarchical())
    return "a hierarchical JPEG";
  if (frame.precision != 8)
    return frame.precision == 12 ? "a JPEG of 12 bits a sample"
                                 : "a JPEG of a sample size not read";
  if (frame.height == 0)
    return "a JPEG whose height follows its first scan";
  return nullptr;
}

}  // namespace kvdecoder
