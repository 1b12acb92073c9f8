// kovrelin-decode-movie: the movie decoder the program starts for the first
// frame of every movie a tree names (platform/decoder.h), so that a
// crafted movie meets the demuxers and codecs in a process of its own,
// within its bounds, never in the program. A program of its own beside the
// picture decoder: the movie libraries would make every picture decoder's
// start slower.
#include "decoder/movieanswer.h"
#include "decoder/run.h"
#include "platform/movie.h"

int main(int argc, char** argv)
{
  // The movie libraries are loaded before the process limits its memory
  // and its system calls; a failure is the answer's, when the movie cannot
  // be opened.
  return kvdecoder::run("kovrelin-decode-movie", argc, argv, kvdecoder::answerMovieRequest,
                        [](const kvdecode::WireRequest&) { kvmovie::loadMovieLibraries(); });
}
