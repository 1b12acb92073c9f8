#include "platform/movierecording.h"

#include <cstdint>
#include <cstring>

#include "platform/files.h"

namespace kvmovie {

namespace {

// Boxes looked at before the answer is no: a movie's top level holds a
// handful.
constexpr int kMaxBoxes = 64;

uint64_t bigEndian(const uint8_t* p, int bytes)
{
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v = v << 8 | p[i];
  return v;
}

bool isType(const uint8_t* header, const char* type)
{
  return std::memcmp(header + 4, type, 4) == 0;
}

// The nanoseconds since the epoch of a time point.
int64_t nanosecondsOf(std::chrono::system_clock::time_point t)
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

bool indexPending(const kvfs::ReadableFile& file)
{
  int64_t at = 0;
  for (int box = 0; box < kMaxBoxes && at + 8 <= file.size(); ++box) {
    uint8_t header[16];
    const int64_t got = file.readAt(at, header, sizeof header);
    if (got < 8 || isType(header, "moov"))
      return false;
    uint64_t size = bigEndian(header, 4);
    if (size == 1 && got == 16)
      size = bigEndian(header + 8, 8);
    else if (size == 1)
      return false;
    if (size == 0)
      return isType(header, "mdat");
    if (size < 8 || size > uint64_t(file.size() - at))
      return false;
    at += int64_t(size);
  }
  return false;
}

bool recordingUnderWay(const kvfs::ReadableFile& file, std::chrono::system_clock::time_point now)
{
  if (!file.isOpen())
    return false;
  if (file.changedSinceOpened())
    return true;
  const int64_t quietNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(kRecordingQuiet).count();
  // Compared, not subtracted: a file's date may lie anywhere.
  const int64_t nowNs = nanosecondsOf(now), writtenNs = file.stamp().modifiedNs;
  return indexPending(file) && writtenNs <= nowNs && writtenNs > nowNs - quietNs;
}

}  // namespace kvmovie
