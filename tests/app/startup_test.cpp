// The start refused where the system leaves no room for the threads the
// libraries start of their own: one line on standard error and status 1,
// before a window or the session bus is touched.
#include "app/startup.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "platform/threadstart.h"

namespace {

TEST(Startup, WithoutRoomForThreadsTheStartSaysSoAndEnds)
{
  // Without a display the start would end too, saying something else.
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  unsetenv("DISPLAY");
  kvsys::refuseThreadStartsForTests(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KVapp_main({}), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("processes"), std::string::npos) << said;
  EXPECT_EQ(said.find("display"), std::string::npos) << said;
  if (display)
    setenv("DISPLAY", kept.c_str(), 1);
}

}  // namespace
