// Old-format tree records for tests and seed files: `levels` levels of
// `perLevel` family-21 components, each component numbered level * 4 + i,
// with no inputs and no keyframes. `detail(component, level, i)` may write
// more into a component's 56 bytes (its id, parameters and inputs).
#pragma once

#include <cstddef>
#include <vector>

#include "document/oldformat.h"
#include "engine/protocol.h"
#include "foundation/bigendian.h"

template <class Detail>
std::vector<unsigned char> oldTreeRecord(int levels, int perLevel, Detail detail)
{
  std::vector<unsigned char> record(kOldTreeRecordSize, 0);
  be::put_i16(&record[0], 14);
  be::put_i16(&record[2], int16_t(levels - 1));
  for (int level = 0; level < levels; ++level) {
    const size_t at = 228 * size_t(level);
    be::put_u32(&record[at + 4], uint32_t(perLevel));
    for (int i = 0; i < perLevel; ++i) {
      unsigned char* c = &record[at + 8 + 56 * size_t(i)];
      be::put_u16(c, kFamily21);
      be::put_u16(c + 4, uint16_t(level * 4 + i));
      be::put_i16(c + 10, -1);
      for (int k = 0; k < 3; ++k)
        be::put_i32(c + 36 + 4 * k, -1);
      detail(c, level, i);
    }
  }
  return record;
}

inline std::vector<unsigned char> oldTreeRecord(int levels, int perLevel)
{
  return oldTreeRecord(levels, perLevel, [](unsigned char*, int, int) {});
}
