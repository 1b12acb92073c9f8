#include "decoder/jpegdecode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
// jerror.h after jpeglib.h: the message codes.
#include <jerror.h>
#include <new>
#include <utility>
#include <vector>

#include "decoder/filewindow.h"
#include "decoder/jpegmarkers.h"

namespace kvdecoder {

namespace {

// Zeros handed to an arithmetic-coded scan's decoder where its data end,
// before the marker after them: libjpeg's marker reader then says how
// many the decoder left (as extraneous bytes). A whole scan reads the
// zeros its coder left out (a long run of likely decisions may code as
// zero bytes, which a coder leaves out at the end: 28 bytes after 8000 x
// 8000 flat pixels) and a byte or two ahead; more than
// kMostZerosOfAWholeScan read is a scan cut short. A cut in the last
// few dozen bytes of a scan, or one whose rest would have coded little,
// goes unseen.
constexpr size_t kZeros = 256;
constexpr int64_t kMostZerosOfAWholeScan = 64;
const JOCTET kZeroBlock[kZeros] = {};
const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};
constexpr int kRowsAtOnce = 16;

enum class Verdict
{
  going,
  endsEarly,
  corrupt,
  failed,
  noMemory,
};

// One decode: libjpeg's records, the file it reads through the window,
// the zeros handed after arithmetic-coded scans, and where an error or a
// warning that settles the question leaves the decode.
struct Decode
{
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_source_mgr source{};
  FileWindow* file = nullptr;
  const JpegLayout* layout = nullptr;
  int64_t next = 0;        // the file's offset after the bytes handed to libjpeg
  size_t zerosHanded = 0;  // blocks of zeros handed so far
  // A block of zeros whose count is awaited: the marker after it ends at
  // pendingMarkerEnd, and the marker reader's count comes as it reads it.
  bool zerosPending = false;
  int64_t pendingMarkerEnd = 0;
  Verdict verdict = Verdict::going;
  char message[JMSG_LENGTH_MAX] = {};
  std::jmp_buf stop{};
};

Decode& decodeOf(j_common_ptr info)
{
  return *static_cast<Decode*>(info->client_data);
}

Decode& decodeOf(j_decompress_ptr info)
{
  return *static_cast<Decode*>(info->client_data);
}

[[noreturn]] void stopDecode(Decode& d, Verdict verdict)
{
  d.verdict = verdict;
  std::longjmp(d.stop, 1);
}

[[noreturn]] void refuse(Decode& d, Verdict verdict, const char* why)
{
  std::snprintf(d.message, sizeof d.message, "%s", why);
  stopDecode(d, verdict);
}

// --- libjpeg's error handler: an error, or a warning that settles the
// question, ends the decode; nothing is printed.

[[noreturn]] void onError(j_common_ptr info)
{
  Decode& d = decodeOf(info);
  (*info->err->format_message)(info, d.message);
  stopDecode(d, info->err->msg_code == JERR_OUT_OF_MEMORY ? Verdict::noMemory : Verdict::failed);
}

// The warnings of a scan's data that end before its blocks do, and of
// data that are not what their tables code.
bool warnsOfDataEndingEarly(int code)
{
  return code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC || code == JWRN_JPEG_EOF;
}

bool warnsOfCorruptData(int code)
{
  return code == JWRN_HUFF_BAD_CODE || code == JWRN_ARITH_BAD_CODE ||
         code == JWRN_BOGUS_PROGRESSION;
}

// The zeros after a scan were read to the last by its decoder: no count
// came as the marker after them was read, or the count says so.
void zerosRead(Decode& d, int64_t read)
{
  d.zerosPending = false;
  if (read > kMostZerosOfAWholeScan)
    stopDecode(d, Verdict::endsEarly);
}

void onMessage(j_common_ptr info, int level)
{
  constexpr int kWarning = -1;
  if (level != kWarning)
    return;
  Decode& d = decodeOf(info);
  const int code = info->err->msg_code;
  if (warnsOfDataEndingEarly(code))
    stopDecode(d, Verdict::endsEarly);
  // A code that is none, met in the zeros after the data: the data end
  // early.
  if (warnsOfCorruptData(code))
    stopDecode(d, d.zerosPending ? Verdict::endsEarly : Verdict::corrupt);
  if (code == JWRN_EXTRANEOUS_DATA && d.zerosPending)
    zerosRead(d, int64_t(kZeros) - info->err->msg_parm.i[0]);
}

void printNothing(j_common_ptr) {}

// --- libjpeg's source: the window's bytes up to the layout's end, a block
// of zeros where an arithmetic-coded scan's data end, then an end marker
// for as long as it asks (the layout's own, or one after a file that ends
// without it).

void startSource(j_decompress_ptr) {}
void endSource(j_decompress_ptr) {}

void hand(Decode& d, const JOCTET* data, size_t count)
{
  d.source.next_input_byte = data;
  d.source.bytes_in_buffer = count;
}

// Where the next block of zeros goes; past the layout's end for none.
int64_t nextZerosAt(Decode& d)
{
  const std::vector<int64_t>& ends = d.layout->arithmeticScanEnds;
  while (d.zerosHanded < ends.size() && ends[d.zerosHanded] < d.next)
    ++d.zerosHanded;  // passed over by a skip: no scan data there
  return d.zerosHanded < ends.size() ? ends[d.zerosHanded] : INT64_MAX;
}

void handZeros(Decode& d)
{
  ++d.zerosHanded;
  d.zerosPending = true;
  d.pendingMarkerEnd = d.next + 2;
  hand(d, kZeroBlock, kZeros);
}

// The file's bytes from d.next up to `until`: false when there are none
// (the end, or a read that failed).
bool handBytes(Decode& d, int64_t until)
{
  const uint8_t* data = nullptr;
  size_t count = 0;
  bool allocated = true;
  try {
    count = d.next < until ? d.file->view(d.next, &data) : 0;
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  if (!allocated)
    refuse(d, Verdict::noMemory, "an allocation failed");
  if (count == 0)
    return false;
  count = size_t(std::min<int64_t>(int64_t(count), until - d.next));
  d.next += int64_t(count);
  hand(d, data, count);
  return true;
}

boolean fillInput(j_decompress_ptr info)
{
  Decode& d = decodeOf(info);
  // The marker after the pending zeros was handed whole: their count
  // would have come as it was read.
  if (d.zerosPending && d.next >= d.pendingMarkerEnd)
    zerosRead(d, kZeros);
  const int64_t zerosAt = nextZerosAt(d);
  if (d.next == zerosAt) {
    handZeros(d);
    return TRUE;
  }
  if (!handBytes(d, std::min(zerosAt, d.layout->decodedBytes))) {
    d.next = d.layout->decodedBytes + 2;
    hand(d, kEndOfImage, sizeof kEndOfImage);
  }
  return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
  Decode& d = decodeOf(info);
  if (count <= 0)
    return;
  if (size_t(count) <= d.source.bytes_in_buffer) {
    d.source.next_input_byte += count;
    d.source.bytes_in_buffer -= size_t(count);
    return;
  }
  d.next += int64_t(size_t(count) - d.source.bytes_in_buffer);
  hand(d, nullptr, 0);
}

void attach(Decode& d, FileWindow& file, const JpegLayout& layout)
{
  d.file = &file;
  d.layout = &layout;
  d.info.client_data = &d;
  d.info.err = jpeg_std_error(&d.errors);
  d.errors.error_exit = onError;
  d.errors.emit_message = onMessage;
  d.errors.output_message = printNothing;
  d.source.init_source = startSource;
  d.source.fill_input_buffer = fillInput;
  d.source.skip_input_data = skipInput;
  d.source.resync_to_restart = jpeg_resync_to_restart;
  d.source.term_source = endSource;
}

// --- The decode

bool isCmyk(const jpeg_decompress_struct& info)
{
  return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// Adobe's CMYK, as Photoshop writes it, is stored inverted: each ink's
// sample is 255 for none. A pixel's colour is then each of C, M, Y times
// K, over 255.
void cmykToArgb(const JSAMPLE* cmyk, uint8_t* argb, JDIMENSION width)
{
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, argb += 4) {
    const unsigned k = cmyk[3];
    argb[0] = 255;
    argb[1] = uint8_t(cmyk[0] * k / 255);
    argb[2] = uint8_t(cmyk[1] * k / 255);
    argb[3] = uint8_t(cmyk[2] * k / 255);
  }
}

// Decodes the rows into `pixels` (width x height of 4 bytes, as the
// layout's frame says), or, with no pixels, at an eighth of the size
// into one row that is dropped. At an eighth each block's inverse
// transform is its mean alone, and the few samples need no smoothing; the
// coded data are decoded whole all the same.
void decodeRows(Decode& d, uint8_t* pixels)
{
  jpeg_decompress_struct& info = d.info;
  info.src = &d.source;
  jpeg_read_header(&info, TRUE);
  const bool cmyk = isCmyk(info);
  if (pixels == nullptr) {
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
  } else {
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_ARGB;
  }
  jpeg_start_decompress(&info);
  if (pixels != nullptr && (info.output_width != JDIMENSION(d.layout->frame.width) ||
                            info.output_height != JDIMENSION(d.layout->frame.height)))
    refuse(d, Verdict::failed, "its size is not its frame header's");
  const size_t rowBytes = size_t(info.output_width) * 4;
  JSAMPARRAY buffer = nullptr;
  if (pixels == nullptr || cmyk)
    buffer = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                       info.output_width * JDIMENSION(info.output_components),
                                       kRowsAtOnce);
  JSAMPROW rows[kRowsAtOnce];
  while (info.output_scanline < info.output_height) {
    const JDIMENSION first = info.output_scanline;
    const JDIMENSION count = std::min(info.output_height - first, JDIMENSION(kRowsAtOnce));
    for (JDIMENSION k = 0; k < count; ++k)
      rows[k] = buffer != nullptr ? buffer[k] : pixels + (first + k) * rowBytes;
    const JDIMENSION read = jpeg_read_scanlines(&info, rows, count);
    if (pixels != nullptr && cmyk)
      for (JDIMENSION k = 0; k < read; ++k)
        cmykToArgb(buffer[k], pixels + (first + k) * rowBytes, info.output_width);
  }
  jpeg_finish_decompress(&info);
}

// Runs the decode, out of which libjpeg's error and message handlers
// leave through `stop`, back here: no object on the way has a destructor,
// and `d`, changed on the way, lives in the caller.
void runDecode(Decode& d, uint8_t* pixels)
{
  if (setjmp(d.stop) == 0) {
    jpeg_create_decompress(&d.info);
    decodeRows(d, pixels);
    // The zeros after the last scan, read to the last.
    if (d.zerosPending)
      zerosRead(d, kZeros);
  }
}

// --- The EXIF orientation

// How the picture is seen, for each orientation: the corner of the
// picture seen at the top left, and the steps through the picture (in
// pixels, across and down) as the eye goes one pixel right and one pixel
// down. 2 is mirrored, 3 turned half round, 4 upside down, 5 mirrored
// along the diagonal from the top left, 6 turned a quarter clockwise, 7
// mirrored along the other diagonal, 8 turned a quarter anticlockwise.
struct Seen
{
  bool fromRight, fromBottom;
  int rightX, rightY;  // the picture's step as the eye goes right
  int downX, downY;    // and as it goes down
};

constexpr Seen kSeen[9] = {
    {},
    {false, false, 1, 0, 0, 1},
    {true, false, -1, 0, 0, 1},
    {true, true, -1, 0, 0, -1},
    {false, true, 1, 0, 0, -1},
    {false, false, 0, 1, 1, 0},
    {false, true, 0, -1, 1, 0},
    {true, true, 0, -1, -1, 0},
    {true, false, 0, 1, -1, 0},
};

// The pixels as the orientation says they are seen.
void orient(kvimg::Pixels& p, int orientation)
{
  if (orientation <= 1 || orientation > 8)
    return;
  const Seen& seen = kSeen[orientation];
  const int64_t w = p.width, h = p.height;
  const bool turned = seen.rightY != 0;
  const int64_t seenWidth = turned ? h : w, seenHeight = turned ? w : h;
  const int64_t first = (seen.fromRight ? w - 1 : 0) + (seen.fromBottom ? h - 1 : 0) * w;
  const int64_t right = seen.rightX + seen.rightY * w, down = seen.downX + seen.downY * w;
  std::vector<uint8_t> out(p.argb.size());
  uint8_t* to = out.data();
  for (int64_t y = 0; y < seenHeight; ++y) {
    int64_t from = first + y * down;
    for (int64_t x = 0; x < seenWidth; ++x, from += right, to += 4)
      std::memcpy(to, &p.argb[size_t(from) * 4], 4);
  }
  p.argb = std::move(out);
  p.width = int32_t(seenWidth);
  p.height = int32_t(seenHeight);
}

JpegRead endsEarly(DataLength length)
{
  return JpegRead{JpegRead::Status::endsEarly, length, endsEarlyText(length)};
}

// The file ends in an arithmetic-coded scan's data, no marker after them.
// Its decoder reads on past the file's end however whole the data are (a
// byte or a few past the last of a whole scan: the two its register looks
// ahead, and the zeros its coder left out), and decodes whatever stands
// there as data: a scan cut anywhere is read so, and its blocks come out
// of the filler, without a word (libjpeg's own file source says "Premature
// end of JPEG file" here). Nothing in the bytes tells a cut from a whole
// scan without its end marker: both are cut short.
bool endsInArithmeticData(const JpegLayout& layout)
{
  return layout.end == JpegEnd::inScanData && layout.frame.arithmetic();
}

// What the layout says before any decode: a coding not read, a file that
// ends in an arithmetic-coded scan's data or before its frame's scans,
// scans that leave coefficients uncoded
// (whatever the walk met after them: the end marker, or a segment libjpeg
// refuses, which it may meet only once it has drawn what the scans hold).
// Decoded when it says nothing, or when a read failed (the walk then knows
// nothing of the scans).
JpegRead judgedByLayout(const JpegLayout& layout)
{
  if (layout.frame.marker != 0)
    if (const char* notRead = jpegCodingNotRead(layout.frame))
      return JpegRead{JpegRead::Status::codingNotRead, DataLength::unknown, notRead};
  if (endsInArithmeticData(layout))
    return endsEarly(DataLength::cutShort);
  if (layout.end == JpegEnd::readFailed || layout.scansComplete)
    return JpegRead{JpegRead::Status::decoded, DataLength::whole, {}};
  const bool ended = layout.end == JpegEnd::inScanData || layout.end == JpegEnd::inSegment;
  if (ended)
    return endsEarly(DataLength::cutShort);
  if (layout.frame.marker != 0)
    return endsEarly(DataLength::scansMissing);
  return JpegRead{JpegRead::Status::decoded, DataLength::whole, {}};
}

}  // namespace

JpegRead readJpeg(FileWindow& file, kvimg::Pixels* out, int64_t maxPixels)
{
  const JpegLayout layout = walkJpeg(file);
  JpegRead read = judgedByLayout(layout);
  if (read.status != JpegRead::Status::decoded)
    return read;
  if (out != nullptr) {
    *out = kvimg::Pixels{};
    const JpegFrame& frame = layout.frame;
    if (frame.width == 0 || frame.height == 0)
      return JpegRead{JpegRead::Status::failed, DataLength::unknown, "no frame of a picture"};
    if (!kvimg::sizeAllowed(frame.width, frame.height) ||
        int64_t(frame.width) * frame.height > maxPixels)
      return JpegRead{JpegRead::Status::tooLarge, DataLength::unknown, kvimg::kTooLargeText};
    out->width = frame.width;
    out->height = frame.height;
    out->argb.resize(size_t(frame.width) * size_t(frame.height) * 4);
  }
  Decode d;
  attach(d, file, layout);
  runDecode(d, out != nullptr ? out->argb.data() : nullptr);
  jpeg_destroy_decompress(&d.info);
  const bool ended = layout.end != JpegEnd::endOfImage;
  switch (d.verdict) {
    case Verdict::going:
      break;
    case Verdict::endsEarly:
      read = endsEarly(ended ? DataLength::cutShort : DataLength::shortOfPixels);
      break;
    case Verdict::corrupt:
      read = JpegRead{JpegRead::Status::corrupt, DataLength::unknown, kCorruptText};
      break;
    case Verdict::failed:
      // A file that ends before its end marker is cut short, whatever
      // libjpeg then met; a read that failed says nothing.
      read = ended && !file.failed()
                 ? endsEarly(DataLength::cutShort)
                 : JpegRead{JpegRead::Status::failed, DataLength::unknown, d.message};
      break;
    case Verdict::noMemory:
      read = JpegRead{JpegRead::Status::noMemory, DataLength::unknown, d.message};
      break;
  }
  if (out != nullptr && read.status != JpegRead::Status::decoded)
    *out = kvimg::Pixels{};
  else if (out != nullptr)
    orient(*out, layout.orientation);
  return read;
}

}  // namespace kvdecoder
