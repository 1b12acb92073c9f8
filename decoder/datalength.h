// Whether a picture file holds all the data its pixels need, looked at
// before the decode: the decoding library fills the pixels of a file cut
// short with black (or leaves them empty) and says nothing, so a picture
// that a copy or a download cut off would be drawn as a black box. Where
// the format makes it exact: an uncompressed BMP (its rows' bytes after
// its pixel offset), a PNG (every chunk whole, up to IEND), a GIF (every
// block whole, up to the trailer or the end of a frame) and a TIFF (every
// strip or tile of every directory inside the file).
//
// Pure functions; any thread.
#pragma once

namespace kvfs {
class ReadableFile;
}

namespace kvdecoder {

enum class DataLength
{
  whole,     // every byte the pixels need is in the file
  cutShort,  // the file ends before its pixels' data does
  unknown,   // a format, or a compression, without an exact length here
};

DataLength dataLength(const kvfs::ReadableFile& file);

// What the decoder says of a file cut short.
inline constexpr const char* kCutShortText = "the file ends before its picture does";

}  // namespace kvdecoder
