// The file record (type, parent folder, name cut to the record's 63 bytes)
// of a path, for the tools and tests that hand files to the program's
// readers and writers.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/fileio.h"

inline frefinfos recordOfPath(const std::string& path, OSType type = 0)
{
  const FileRef ref = FileRef::fromPath(path);
  frefinfos record;
  record.type = type;
  record.parent = ref.parentRef();
  const size_t length = std::min<size_t>(ref.name.size(), 63);
  record.name[0] = uint8_t(length);
  std::memcpy(record.name + 1, ref.name.data(), length);
  return record;
}
