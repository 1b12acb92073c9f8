// What the decoder answers to one request (platform/decodewire.h) about
// the file it was handed: the file's size checked against the one the
// program saw, its first bytes checked to show a kind of picture the
// program reads (else it is refused as no picture, or as a kind of picture
// or movie not read, before any reader sees it), the size its header
// announces checked against the pixel
// bound, a file whose data end before its pixels do refused as unreadable
// (decoder/datalength.h), then the picture decoded by the reader of its format: a PDF's
// first page through poppler (at the size asked for, or at its own),
// Photoshop documents, PICT and QuickTime images by the program's own
// readers, a JPEG by libjpeg, judged as it decodes (decoder/jpegdecode.h:
// a coding libjpeg does not decode, 12 bits a sample among them, is a kind
// of picture not read), everything else through gdk-pixbuf and libtiff
// (the still-image layer).
//
// Runs in the decoder process only: this is where the decoding libraries
// meet a file from outside.
#pragma once

#include "platform/decodewire.h"
#include "platform/stillimage.h"

namespace kvfs {
class ReadableFile;
}

namespace kvdecoder {

// The answer, with the pixels in *out when it is decoded.
kvdecode::WireAnswer answerRequest(const kvfs::ReadableFile& file,
                                   const kvdecode::WireRequest& request, kvimg::Pixels* out);

}  // namespace kvdecoder
