// The work files of the fuzz targets whose readers take a file: each input
// is written into a temporary folder of the process (removed when it ends)
// under the name the target gives, so that a reader that goes by the name or
// the type attribute sees the file as the program would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "tests/platform/tempfolder.h"

namespace kvfuzz {

inline const TempFolder& workFolder()
{
  static const TempFolder folder;
  return folder;
}

// Writes the bytes as the work folder's `name`; an empty reference when the
// file cannot be written whole.
inline FileRef writeInput(const std::string& name, const uint8_t* data, size_t size)
{
  FileRef file = workFolder().ref(name);
  FILE* f = std::fopen(file.path().c_str(), "wb");
  if (!f)
    return {};
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written)
    return {};
  return file;
}

// As writeInput, then gives the file a type code (ignored where the folder
// keeps no attributes: the reader then goes by the name).
inline FileRef writeTypedInput(const std::string& name, uint32_t type, const uint8_t* data,
                               size_t size)
{
  FileRef file = writeInput(name, data, size);
  if (!file.empty())
    kvfs::setTypeAndCreator(file, type, 0);
  return file;
}

}  // namespace kvfuzz
