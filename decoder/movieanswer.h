// What the movie decoder answers to a request (platform/decodewire.h) about
// the file it was handed: the movie's tracks, and the first frame of its
// first video track made exactly the size asked for, as the program's
// movie inputs show it when they open; or why not: the file's first bytes
// show no movie (decided before any demuxer is asked), or a kind of movie
// or picture the program does not read; it holds no pictures, is damaged
// or cut short, its frames are past the pixel bound, or it is being
// written.
//
// Runs in the movie decoder process only: this is where the demuxers and
// codecs meet a movie from outside.
#pragma once

#include "platform/decodewire.h"
#include "platform/stillimage.h"

namespace kvfs {
class ReadableFile;
}

namespace kvdecoder {

kvdecode::WireAnswer answerMovieRequest(const kvfs::ReadableFile& file,
                                        const kvdecode::WireRequest& request, kvimg::Pixels* out);

}  // namespace kvdecoder
