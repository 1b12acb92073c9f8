// What both decoder programs do around their answer: end with the program
// that started them, read the request from their command line, hold
// themselves to its bounds before they read a byte of the file, answer on
// their standard output and put the pixels into the shared memory file
// (platform/decodewire.h).
#pragma once

#include "platform/decodewire.h"
#include "platform/stillimage.h"

namespace kvfs {
class ReadableFile;
}

namespace kvdecoder {

// The answer to a request about the file handed in, with the pixels in
// *out when it is decoded.
using Answer = kvdecode::WireAnswer (*)(const kvfs::ReadableFile& file,
                                        const kvdecode::WireRequest& request, kvimg::Pixels* out);

// Runs the decoder `name` on its command line: its exit status (0 once the
// answer is written; the process ends here).
int run(const char* name, int argc, char** argv, Answer answer);

}  // namespace kvdecoder
