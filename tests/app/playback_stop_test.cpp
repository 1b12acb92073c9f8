// The stop that a click, a key or a held command raises for the operation
// under way: a command held for the loop's top starts with it lowered,
// unless another held command waits behind it, and nothing left queued
// (a plain post) keeps it raised once the loop has run them.
#include <gtest/gtest.h>
#include <vector>

#include "app/dispatch.h"
#include "engine/render.h"
#include "platform/ui.h"
#include "tests/app/app_fixture.h"

namespace playback_stop_test {

namespace {

struct Case
{
  const char* name;
  bool stopFirst;             // a click or key stopped the operation before the holds
  int held;                   // commands held, in order
  bool plainBehind;           // a plain post queued behind them
  std::vector<int> stopSeen;  // the stop as each held command found it
};

using HeldStop = AppFixture;

TEST_F(HeldStop, AHeldCommandStartsWithTheStopLoweredUnlessAnotherHeldOneWaits)
{
  const Case cases[] = {
      {"one held command", false, 1, false, {0}},
      {"a stop asked before it", true, 1, false, {0}},
      {"a plain post behind it", false, 1, true, {0}},
      {"a stop before it and a plain post behind", true, 1, true, {0}},
      {"two held commands", false, 2, false, {1, 0}},
      {"two held commands and a plain post", true, 2, true, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static std::vector<int> seen;
    static const Case* current;
    seen.clear();
    current = &c;
    bool held = true;
    // Held from a handler inside another, as a click taken while a play
    // pumps events is.
    kvui::postTask([&held] {
      kvui::postTask([&held] {
        if (current->stopFirst)
          gKVabort.commandPending.store(1);
        for (int k = 0; k < current->held; ++k)
          held =
              App_HoldNestedCommand([] { seen.push_back(gKVabort.commandPending.load()); }) && held;
        if (current->plainBehind)
          kvui::postTopLevelCommand([] {});
      });
      kvui::pump();
    });
    kvui::pump();
    EXPECT_TRUE(held);
    EXPECT_EQ(gKVabort.commandPending.load(), 1);  // the operation below was asked to end
    EXPECT_EQ(kvui::commandWaiting(), c.held > 0);
    kvui::runApplicationLoop();
    EXPECT_EQ(seen, c.stopSeen);
    EXPECT_EQ(gKVabort.commandPending.load(), 0) << "the stop outlived the commands";
    EXPECT_FALSE(kvui::commandWaiting());
    gKVabort.commandPending.store(0);
  }
}

}  // namespace

}  // namespace playback_stop_test
