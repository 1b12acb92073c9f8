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
  // system calls; a failure is the answer's, when a PDF cannot be opened.
  return kvdecoder::run("kovrelin-decode", argc, argv, kvdecoder::answerRequest,
                        [] { kvimg::loadPdfLibrary(); });
}
