// Whether a picture file holds all the data its pixels need, looked at
// before the decode: the decoding libraries fill the pixels of a file cut
// short, or of data short of pixels, with black or grey (or leave them
// empty) and say nothing, so a picture that a copy or a download cut off
// would be drawn as whole. Where the format makes it exact: a BMP (an
// uncompressed one's rows after its pixel offset, a run-length one's codes
// up to the end of the bitmap or of its last row), a PNG (every chunk
// whole, up to IEND, and its image data inflating to every row its header
// announces), a GIF (every block whole, up to the trailer or the end of a
// frame, and the first frame's codes holding all its pixels), a TIFF
// (every strip or tile of every directory inside the file) and a JPEG
// (its markers and scans up to its end marker, the coded data of its scans
// holding every block, as libjpeg decodes them, and its scans coding every
// coefficient: decoder/jpegdecode.h).
//
// Pure functions; any thread.
#pragma once

namespace kvfs {
class ReadableFile;
}

namespace kvdecoder {

enum class DataLength
{
  whole,          // every byte the pixels need is in the file
  cutShort,       // the file ends before its pixels' data does
  shortOfPixels,  // the data end, whole, before the pixels the header announces
  scansMissing,   // the scans end, whole, before they code every coefficient
  unknown,        // a format, or a compression, without an exact length here
};

DataLength dataLength(const kvfs::ReadableFile& file);

// What the decoder says of a file cut short, and of data short of pixels.
inline constexpr const char* kCutShortText = "the file ends before its picture does";
inline constexpr const char* kShortOfPixelsText =
    "its data end before the pixels its header announces";
// What it says of scans that leave coefficients uncoded.
inline constexpr const char* kScansMissingText = "its scans end before they code the whole picture";
// The one of those three that `length` calls for; null for the others.
const char* endsEarlyText(DataLength length);

}  // namespace kvdecoder
