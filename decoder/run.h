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

// What `answer` says of the file, as the file was when it was opened: an
// answer other than decoded from a reader that met the file changed since
// (a read refused half way, a library that then saw no picture, or a
// damaged one) is "changed", whichever read met it, with the pixels let
// go. A movie's file that changes is one being written.
kvdecode::WireAnswer answerOfFileAsOpened(const kvfs::ReadableFile& file,
                                          const kvdecode::WireRequest& request, Answer answer,
                                          kvimg::Pixels* out);

// Loads what the decoder needs for the request before it limits its
// process (the libraries loaded at their first use elsewhere).
using Prepare = void (*)(const kvdecode::WireRequest& request);

// Runs the decoder `name` on its command line: its exit status (0 once the
// answer is written; the process ends here). `prepare` runs once the
// decoder ends with the program that started it, before its limits.
int run(const char* name, int argc, char** argv, Answer answer, Prepare prepare);

}  // namespace kvdecoder
