// A JPEG's layout as its markers tell it, walked from its start as libjpeg
// reads it: a segment's length passes over its data (an EXIF thumbnail's
// own end marker among them), a scan's coded data run to the next marker
// (past stuffed bytes and restart markers), and bytes where a marker
// should be are passed over to the next one. An application segment, a
// comment or a DNL whose length field says less than its own two bytes
// is empty, as libjpeg reads it. Every frame header is known for what it
// codes (SOF0-3, 5-7, 9-11 and 13-15: Huffman or arithmetic, sequential,
// progressive, lossless or hierarchical), and so are the tables segments
// (DHT, DQT, the arithmetic conditioning of DAC), the restart interval
// (DRI) and the EXIF orientation (the first APP1 segment that is EXIF;
// XMP and others may come before it).
//
// Pure functions of the file's bytes; one thread at a time per window.
#pragma once

#include <cstdint>
#include <vector>

namespace kvdecoder {

class FileWindow;

// The first frame header: how its data are coded and the samples it holds.
struct JpegFrame
{
  uint8_t marker = 0;  // SOF0 (0xC0) to SOF15 (0xCF); 0 when the walk met none
  int precision = 0;   // bits a sample
  int width = 0;
  int height = 0;  // 0: given after the first scan (a DNL segment)
  int components = 0;
  bool hierarchy = false;  // a DHP segment came before it

  bool arithmetic() const { return marker >= 0xC9; }
  bool progressive() const { return (marker & 3) == 2; }
  bool lossless() const { return (marker & 3) == 3; }
  // The first frame of a hierarchical picture, or a differential one.
  bool hierarchical() const { return hierarchy || (marker & 7) >= 5; }
};

// Where the walk ended.
enum class JpegEnd
{
  endOfImage,  // at the end marker (EOI)
  inScanData,  // the file ends in a scan's coded data, no end marker after them
  inSegment,   // the file ends in a segment, or before any frame's scan
  unknown,     // a segment libjpeg refuses (a header of a length no JPEG has)
  readFailed,  // a read failed: the walk knows nothing past it
};

struct JpegLayout
{
  JpegFrame frame;
  JpegEnd end = JpegEnd::unknown;
  // The bytes a decode reads, from the file's start: up to the end marker,
  // the file's end in a scan's data, or the segment the file ends in (left
  // out whole).
  int64_t decodedBytes = 0;
  // Where the coded data of each arithmetic-coded scan end (at the marker
  // after them, or the file's end), in order: a decoder that reads past
  // them reads zeros. All but a progressive frame's DC refinements: their
  // one bit a block at even odds codes a run of zero bits (a flat stretch)
  // as zero bytes, which a coder leaves out at the end however many.
  std::vector<int64_t> arithmeticScanEnds;
  // Every sample of every component has its coefficients all coded, each
  // to its last bit, by the scans seen up to where the walk ended, however
  // it ended: a sequential frame's components each in a scan, a
  // progressive frame's every coefficient brought down to its last bit (a
  // successive approximation of 0).
  bool scansComplete = false;
  // The EXIF orientation (1 to 8; 1 without one or for a value no EXIF
  // orientation has).
  int orientation = 1;
};

JpegLayout walkJpeg(FileWindow& file);

// Why libjpeg, as the system builds it (8 bits a sample; no lossless or
// hierarchical process; a height known from the frame header), does not
// decode the frame, in the decoder's words; null when it does.
const char* jpegCodingNotRead(const JpegFrame& frame);

}  // namespace kvdecoder
