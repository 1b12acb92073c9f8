// Scaling a picture never reads past its end: a picture of odd width that
// ends right before a page the process may not read scales as the same
// picture anywhere else does.
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "platform/movie.h"

namespace scale_pixels_test {

namespace {

std::vector<uint8_t> scaled(const uint8_t* argb, int32_t width, int32_t height, int32_t toWidth,
                            int32_t toHeight)
{
  std::vector<uint8_t> out(size_t(toWidth) * size_t(toHeight) * 4, 0);
  kvmovie::FrameTarget target;
  target.base = out.data();
  target.rowBytes = toWidth * 4;
  target.width = target.right = toWidth;
  target.height = target.bottom = toHeight;
  EXPECT_TRUE(kvmovie::scalePixels(argb, width * 4, width, height, target, nullptr));
  return out;
}

TEST(ScalePixelsTest, APictureOfOddWidthIsReadNoFurtherThanItsEnd)
{
  constexpr int32_t kWidth = 61, kHeight = 37;
  const size_t bytes = size_t(kWidth) * kHeight * 4;
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  const size_t mapped = (bytes + page - 1) / page * page + page;
  auto* block = static_cast<uint8_t*>(
      ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(block, MAP_FAILED);
  uint8_t* guard = block + mapped - page;
  ASSERT_EQ(::mprotect(guard, page, PROT_NONE), 0);
  uint8_t* picture = guard - bytes;
  for (size_t i = 0; i < bytes; ++i)
    picture[i] = uint8_t(i * 7 % 251);
  const std::vector<uint8_t> elsewhere(picture, picture + bytes);
  for (const auto& size : {std::pair{20, 12}, std::pair{7, 31}, std::pair{90, 50}}) {
    SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
    EXPECT_EQ(scaled(picture, kWidth, kHeight, size.first, size.second),
              scaled(elsewhere.data(), kWidth, kHeight, size.first, size.second));
  }
  ::munmap(block, mapped);
}

}  // namespace

}  // namespace scale_pixels_test
