// A JPEG read by libjpeg itself, every coding it decodes (baseline,
// extended sequential, progressive, arithmetic sequential and progressive,
// restart intervals), the file read straight through (gdk-pixbuf's loader
// hands libjpeg its bytes piece by piece, which its arithmetic decoder
// cannot take), and judged as it is decoded: libjpeg fills the blocks of
// data that end early with grey, or decodes a corrupt code, and only warns.
// The picture is damaged when:
// - libjpeg warns that a scan's data end before its blocks do, that a
//   restart marker is missing, or that a code is corrupt;
// - an arithmetic-coded scan reads on past its data before the marker
//   after them (its decoder reads zeros there and warns of nothing): a
//   whole scan reads at most a few dozen of those zeros, the ones its
//   coder left out; a scan cut short reads on for as long as it has blocks
//   to decode;
// - the file ends in an arithmetic-coded scan's data: its decoder reads
//   past the file's end whether the data are whole or cut (a whole scan a
//   byte or a few), so that nothing tells a cut there from a whole scan
//   without its end marker;
// - its scans leave coefficients uncoded (a progressive JPEG cut at a
//   scan's end, whatever follows).
// A Huffman-coded JPEG whose data are whole but that lacks its end marker
// is drawn, as the libraries draw it. The pixels come out as gdk-pixbuf's would:
// libjpeg's defaults, CMYK taken as Adobe's inverted CMYK, the EXIF
// orientation applied.
//
// One thread at a time (each call decodes on its own).
#pragma once

#include <string>

#include "decoder/datalength.h"
#include "platform/stillimage.h"

namespace kvdecoder {

class FileWindow;

struct JpegRead
{
  enum class Status
  {
    decoded,        // whole: the pixels are out
    codingNotRead,  // a coding libjpeg does not decode (detail says which)
    endsEarly,      // its data end before its picture does (length says how)
    corrupt,        // a code of its data is not one its tables hold
    failed,         // libjpeg refused it (detail is its message)
    tooLarge,       // its frame holds more than maxPixels pixels
    noMemory,
  };
  Status status = Status::failed;
  DataLength length = DataLength::unknown;  // for endsEarly
  std::string detail;
};

// Reads the JPEG, decoding its pixels into *out (4 bytes each, alpha,
// red, green, blue; left empty unless decoded) when its frame holds no
// more than maxPixels. With `out` null the coded data are decoded all the
// same, the pixels at an eighth of the size and dropped: the judgement
// alone.
JpegRead readJpeg(FileWindow& file, kvimg::Pixels* out, int64_t maxPixels);

// The reason given for a JPEG whose code is corrupt.
inline constexpr const char* kCorruptText = "its coded data are corrupt";

}  // namespace kvdecoder
