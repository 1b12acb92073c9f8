// Fuzz target for the content sniff: what a file's first bytes are, as a
// picture or movie, a sound, a container or a picture kind not read, and
// whether they open a raw video stream. Any bytes must give an answer,
// never a crash, a sanitizer report, a read past them or a hang.
#include <cstddef>
#include <cstdint>

#include "platform/sniff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Each as the whole file and as the first bytes of a longer one: the
  // heads' sizes are checked against the file's length when it is known.
  for (const uint64_t length : {uint64_t(size), kvsniff::kLengthUnknown}) {
    kvsniff::typeOfBytes(data, size, length);
    kvsniff::pictureKindNotReadOfBytes(data, size, length);
  }
  kvsniff::soundTypeOfBytes(data, size);
  kvsniff::containerNotReadOfBytes(data, size);
  kvsniff::startsRawStream(kvsniff::RawStream::mpeg4Video, data, size);
  kvsniff::startsRawStream(kvsniff::RawStream::mpegVideo, data, size);
  return 0;
}
