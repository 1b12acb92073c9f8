#include "platform/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace processors_test {

namespace {

// The count follows the processors the process is let run on (as taskset
// sets them), not the machine's: a thread pinned to one processor counts 1.
TEST(UsableProcessors, FollowTheAffinity)
{
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(kvsys::usableProcessors(), CPU_COUNT(&saved));

  int first = 0;
  while (!CPU_ISSET(first, &saved))
    ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(kvsys::usableProcessors(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace

}  // namespace processors_test
