// The size a picture file announces, read from the format's own header
// before anything is decoded: a library that trusts a header allocates and
// fills the whole canvas it names, whatever data follows. PNG (the IHDR
// chunk), GIF (the logical screen and every frame), JPEG (the first frame
// header), BMP, TIFF (every directory, through libtiff), Photoshop
// documents, PICT (the picture frame) and QuickTime images (the picture
// they hold). A side past kvimg::kMaxImageSide counts as past the bound.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvfs {
class ReadableFile;
}

namespace kvdecoder {

enum class Announced
{
  within,    // every size announced is within the bound
  tooLarge,  // some size announced is past it
  unknown,   // a format without a size here, or a header cut short
};

// The sizes the file's header announces, against maxPixels pixels.
Announced announcedSize(const kvfs::ReadableFile& file, int64_t maxPixels);
// The same for a picture held in memory.
Announced announcedSize(const uint8_t* data, size_t size, int64_t maxPixels);

}  // namespace kvdecoder
