// A file read through a window of its bytes, for the walks that look at a
// picture's blocks one after another: a walk reads a few bytes at each
// block's start, often close together, or runs through a block's data.
//
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvfs {
class ReadableFile;
}

namespace kvdecoder {

class FileWindow
{
public:
  explicit FileWindow(const kvfs::ReadableFile& file);

  int64_t size() const { return size_; }
  // A read that failed (not one past the end): the walk then knows nothing.
  bool failed() const { return failed_; }

  // The `count` bytes at `at`; false when the file ends first or a read
  // fails. A count of 0 reads nothing (`out` may then be null).
  bool bytes(int64_t at, uint8_t* out, size_t count);
  // The bytes from `at` on that the window holds (at least one unless the
  // file ends at `at` or a read fails), in *data; their count.
  size_t view(int64_t at, const uint8_t** data);
  // Moves `at` to the next byte `value` at or after it; false when the
  // file ends first.
  bool find(uint8_t value, int64_t& at);

private:
  bool load(int64_t at, size_t count);

  static constexpr size_t kWindow = 64 * 1024;
  const kvfs::ReadableFile& file_;
  int64_t size_;
  std::vector<uint8_t> window_;
  int64_t windowAt_ = 0;
  bool failed_ = false;
};

}  // namespace kvdecoder
