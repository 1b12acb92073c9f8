// Clicks and keys taken in one batch while a window plays: what they ask of
// the other windows is done once the play has ended, whatever runs then (a
// play asked in the same batch), and a command held so starts with the stop
// lowered.
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/playback.h"
#include "engine/render.h"
#include "tests/app/app_fixture.h"
#include "ui/uiset.h"

namespace playback_putoff_test {

namespace {

std::string sampleTree()
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/one_component.kovr",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pixels of the box in the window's shown picture that differ from its
// top-left corner.
int pixelsDrawn(const IB_MainDoc* window, const Rect& box)
{
  kvui::Surface shown = kvui::script::shownPixels(window->window);
  const uint8_t* corner = shown.pixels + box.top * shown.rowBytes + box.left * 4;
  int drawn = 0;
  for (int y = box.top + 4; y < box.bottom - 4 && y < shown.height; ++y)
    for (int x = box.left + 4; x < box.right - 4 && x < shown.width; ++x)
      drawn += std::memcmp(shown.pixels + y * shown.rowBytes + x * 4, corner, 3) != 0;
  return drawn;
}

kvui::Point centreOf(const IB_MainDoc* window, const Rect& box)
{
  const kvui::Rect content = kvui::windowContent(window->window);
  return kvui::Point{content.top + (box.top + box.bottom) / 2,
                     content.left + (box.left + box.right) / 2};
}

// A click at a point, or (none) a press of the space bar.
using Input = std::optional<kvui::Point>;

// The preview's clock of a play in the first window: at its first reading
// the batch of clicks and keys arrives; a play in any other window ends by
// itself at its first frame, the clock leaping past its end.
struct BatchClock
{
  static inline std::vector<Input> batch;
  static inline int firstReadings = 0;
  static inline std::map<const Edoc*, int> otherReadings;
  static inline double now = 0;
  static double read()
  {
    for (const auto& [window, readings] : otherReadings)
      if (Playback_playsIn(window)) {
        ++otherReadings[window];
        return now += 1e6;
      }
    if (firstReadings++ == 0)
      for (const Input& input : batch) {
        if (input) {
          kvui::script::mouse(*input, true);
          kvui::script::mouse(*input, false);
        } else {
          kvui::script::key(kvui::kKeySpace, ' ', true);
          kvui::script::key(kvui::kKeySpace, ' ', false);
        }
      }
    return now += 100;
  }
};

struct PutOffTest : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    world = startTestWorld();
    kvui::script::setScreens({kvui::Screen{kvui::Rect{0, 0, 1100, 2200}}});
    const std::string tree = sampleTree();
    ASSERT_FALSE(tree.empty());
    for (const char* folder : {"a", "b"})
      for (const char* name : {"t0.kovr", "t1.kovr"})
        tmp.write(std::string(folder) + "/" + name, tree);
    for (int k = 0; k < 3; ++k) {
      DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
      windows[k] = static_cast<IB_MainDoc*>(gCurDoc);
      ASSERT_NE(windows[k], nullptr);
      kvui::showWindow(windows[k]->window);
      kvui::moveWindow(windows[k]->window, 700 * k, 40);
    }
  }
  void TearDown() override
  {
    Kovrelin_setPreviewClock(nullptr);
    AppFixture::TearDown();
    endTestWorld(world.get());
  }
  // Every window shows folder "a", its second tree selected and read.
  void showFolderA()
  {
    for (IB_MainDoc* window : windows) {
      window->ShowFolder(tmp.root());
      IB_MainDoc_Command(window, 52, nullptr);
      window->Draw();
      ASSERT_TRUE(window->FinishDrawingForTests());
      kvui::pump();
      ASSERT_EQ(window->previewValid, 1);
    }
  }

  TempFolder tmp;
  std::unique_ptr<KovrelinWorld> world;
  IB_MainDoc* windows[3] = {};
};

// Window A plays; one batch reaches the program meanwhile. Once the plays
// are over, B shows the folder it was asked for with its page and preview
// drawn, and each Play asked plays, however the batch was made.
TEST_F(PutOffTest, WhatABatchAsksDuringAPlayIsDoneOnceThePlaysAreOver)
{
  IB_MainDoc* const a = windows[0];
  IB_MainDoc* const b = windows[1];
  IB_MainDoc* const c = windows[2];
  const Input bFolder = centreOf(b, b->set->GetuitemBox(kItemFirstSubfolder + 1));
  const Input bPlay = centreOf(b, b->set->GetuitemBox(kItemPlay));
  const Input cPlay = centreOf(c, c->set->GetuitemBox(kItemPlay));
  const Input key = std::nullopt;
  struct Case
  {
    const char* name;
    std::vector<Input> batch;
    int16_t bSubfolder;  // the folder B shows afterwards
    bool bPlays, cPlays;
  };
  const Case cases[] = {
      {"B's folder and C's Play", {bFolder, cPlay}, 1, false, true},
      {"B's Play and a key", {bPlay, key}, 0, true, false},
      {"a key and B's Play", {key, bPlay}, 0, true, false},
  };
  Kovrelin_setPreviewClock(BatchClock::read);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    showFolderA();
    BatchClock::batch = row.batch;
    BatchClock::firstReadings = 0;
    BatchClock::otherReadings = {{b, 0}, {c, 0}};
    kvui::postTask([a] { IB_MainDoc_Command(a, 90, nullptr); });
    kvui::pump();
    EXPECT_FALSE(Playback_isPlaying());
    EXPECT_LE(BatchClock::firstReadings, 4);  // ended by the batch
    kvui::runApplicationLoop();
    EXPECT_FALSE(Playback_isBusy());
    EXPECT_EQ(BatchClock::otherReadings[b] > 0, row.bPlays);
    EXPECT_EQ(BatchClock::otherReadings[c] > 0, row.cPlays);
    EXPECT_EQ(gKVabort.commandPending.load(), 0) << "the stop outlived the plays";
    // B's page and preview are drawn with no further event.
    ASSERT_TRUE(b->FinishDrawingForTests());
    kvui::pump();
    EXPECT_EQ(b->selectedSubfolder, row.bSubfolder);
    EXPECT_EQ(b->previewValid, 1);
    EXPECT_GT(pixelsDrawn(b, b->previewBox), 1000);
    EXPECT_GT(pixelsDrawn(b, b->thumbnailBoxes[0]), 100);
  }
}

// A play whose first frame closes window B after B put off its layout and
// its new size: the play ends at a key; what B put off is dropped with it.
struct ClosingClock
{
  static inline IB_MainDoc* closing = nullptr;
  static inline int readings = 0;
  static inline double now = 0;
  static double read()
  {
    if (readings++ == 0) {
      closing->UpdateWindow();
      closing->ResizeUI(closing->portRect);
      delete closing;
      kvui::script::key(kvui::kKeySpace, ' ', true);
      kvui::script::key(kvui::kKeySpace, ' ', false);
    }
    return now += 100;
  }
};

TEST_F(PutOffTest, AWindowClosedDuringAPlayLeavesNothingPutOff)
{
  showFolderA();
  ClosingClock::closing = windows[1];
  windows[1] = nullptr;
  Kovrelin_setPreviewClock(ClosingClock::read);
  kvui::postTask([a = windows[0]] { IB_MainDoc_Command(a, 90, nullptr); });
  kvui::pump();
  EXPECT_EQ(ClosingClock::readings, 2);  // stopped by the key at its next frame
  EXPECT_FALSE(Playback_isBusy());
  kvui::runApplicationLoop();
  // The windows left answer as before.
  for (IB_MainDoc* window : {windows[0], windows[2]}) {
    window->Draw();
    ASSERT_TRUE(window->FinishDrawingForTests());
    EXPECT_EQ(window->previewValid, 1);
  }
}

}  // namespace

}  // namespace playback_putoff_test
