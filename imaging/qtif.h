// QuickTime images ('qtif'): a chain of atoms, each a 32-bit big-endian size
// (its header included) and a four-letter type. The 'idsc' atom describes the
// picture (its codec, size and depth); the 'idat' atom holds it, encoded as
// a JPEG, PNG or other file the image library reads. The image library's own
// QuickTime reader is not used: reading from a file it fails on every
// picture with a description first, and fed from memory it reads past the
// end of a file that stops inside an atom header.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/stillimage.h"

namespace kvqtif {

// True when the bytes open with a picture description ('idsc') or picture
// data ('idat') atom.
bool looksLikeQuickTimeImage(const uint8_t* data, size_t size);

// Where the encoded picture lies: the contents of the first 'idat' atom,
// `offset` bytes into the file and `length` bytes long. False when the chain
// breaks off before one (an atom shorter than its header or longer than the
// bytes left) or when more than kMaxAtoms atoms come before it.
inline constexpr int kMaxAtoms = 16;
bool findImageData(const uint8_t* data, size_t size, size_t* offset, size_t* length);

// Decodes the picture into straight-alpha pixels; false, with a reason,
// when there is none or the image library cannot read it.
bool read(const uint8_t* data, size_t size, kvimg::Pixels* out, std::string* why = nullptr);

}  // namespace kvqtif
