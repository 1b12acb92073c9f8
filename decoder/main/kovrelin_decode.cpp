// kovrelin-decode: the picture decoder the program starts for every picture
// or PDF page of a file from outside (platform/decoder.h). Its request is on
// its command line, the file is its standard input, its answer goes to its
// standard output and the pixels to descriptor 3 (platform/decodewire.h).
#include <tiffio.h>

#include "decoder/answer.h"
#include "decoder/run.h"
#include "platform/stillimage.h"

int main(int argc, char** argv)
{
  // A damaged file is said in the answer, not on the error output.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  // The PDF library is loaded before the process limits its memory and its
  // system calls, for a page only: a picture is never read as a PDF, and
  // loading it (with the libraries it brings) took a good part of each
  // picture's decode. A failure is the answer's, when a PDF cannot be opened.
  return kvdecoder::run("kovrelin-decode", argc, argv, kvdecoder::answerRequest,
                        [](const kvdecode::WireRequest& request) {
                          if (request.page)
                            kvimg::loadPdfLibrary();
                        });
}
