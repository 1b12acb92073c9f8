#include "platform/threadstart.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

// A refused start runs nothing and leaves the thread as it was; the
// refusals a test asks for are counted down, then threads start again.
TEST(ThreadStart, RefusedStartsRunNothingUntilTheyRunOut)
{
  std::atomic<int> ran{0};
  kvsys::refuseThreadStartsForTests(2);
  std::thread plain;
  std::jthread joining;
  EXPECT_FALSE(kvsys::startThread(plain, [&] { ++ran; }));
  EXPECT_FALSE(plain.joinable());
  EXPECT_FALSE(kvsys::startDetachedThread([&] { ++ran; }));
  EXPECT_TRUE(kvsys::startThread(joining, [&] { ++ran; }));
  EXPECT_TRUE(kvsys::startThread(plain, [&] { ++ran; }));
  plain.join();
  joining.join();
  EXPECT_EQ(ran.load(), 2);
}

}  // namespace
