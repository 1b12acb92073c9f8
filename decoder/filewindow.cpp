/*
 * Serves reads at any offset from one buffered stretch of the file. bytes() copies out of it,
 * view() lends a pointer into it and find() scans it view by view. All go through load(), which
 * may replace the stretch, so a lent pointer holds only until the next load.
 */
#include "decoder/filewindow.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace kvdecoder {

FileWindow::FileWindow(const kvfs::ReadableFile& file) : file_(file), size_(file.size()) {}

bool FileWindow::load(int64_t at, size_t count)
{
  // With 65536 bytes held from 0, 10 bytes at 65530 miss, and the window starts anew at 65530.
  if (at >= windowAt_ && at + int64_t(count) <= windowAt_ + int64_t(window_.size()))
    return true;
  window_.resize(std::max(kWindow, count));
  const int64_t got = file_.readAt(at, window_.data(), window_.size());
  window_.resize(got > 0 ? size_t(got) : 0);
  windowAt_ = at;
  // Stays set once a read fails, whatever later reads give.
  failed_ = failed_ || got < 0;
  return window_.size() >= count;
}

bool FileWindow::bytes(int64_t at, uint8_t* out, size_t count)
{
  // Bounding count first keeps the subtraction in range, where at + count could overflow.
  if (at < 0 || count > uint64_t(size_) || at > size_ - int64_t(count))
    return false;
  // No bytes: nothing to copy (an empty buffer may have no storage at all).
  if (count == 0)
    return true;
  if (!load(at, count))
    return false;
  std::memcpy(out, window_.data() + (at - windowAt_), count);
  return true;
}

size_t FileWindow::view(int64_t at, const uint8_t** data)
{
  if (at < 0 || at >= size_ || !load(at, 1))
    return 0;
  *data = window_.data() + (at - windowAt_);
  return window_.size() - size_t(at - windowAt_);
}

bool FileWindow::find(uint8_t value, int64_t& at)
{
  for (;;) {
    const uint8_t* data = nullptr;
    const size_t n = view(at, &data);
    if (n == 0)
      return false;
    if (const void* found = std::memchr(data, value, n)) {
      at += static_cast<const uint8_t*>(found) - data;
      return true;
    }
    // When nothing is found, `at` has moved past the bytes searched.
    at += int64_t(n);
  }
}

}  // namespace kvdecoder
