// A play's frames render on a thread of their own while the main thread
// answers the window: the clicks and modifier keys it handles then must not
// reach what the frame's thread reads; a sound play's fill reads, on its
// own thread, the movie frames the play draws. Run under ThreadSanitizer by
// the test command, which reports any unordered access between the two.
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "app/playback.h"
#include "document/animation.h"
#include "document/engineapi.h"
#include "document/inputslots.h"
#include "engine/render.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/modifierkeys.h"
#include "platform/audio.h"
#include "tests/app/app_fixture.h"
#include "tests/app/manual_sound.h"
#include "tests/document/input_tree.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/tempfolder.h"

namespace playback_threads_test {

namespace {

// What a component's copy carries of its parameters.
struct Parameters
{
  uint8_t count;
  double A, B, C;
  bool operator==(const Parameters&) const = default;
};

std::vector<Parameters> parametersOf(const sfuncSystem& doc)
{
  std::vector<Parameters> out;
  for (int i = 0; i < doc.tree.count; ++i) {
    const gfunc& g = doc.tree.funcs[i];
    out.push_back(Parameters{g.paramCount, g.A, g.B, g.C});
  }
  return out;
}

std::vector<Parameters> parametersOfCopy(sfuncSystem* source)
{
  auto copy = std::make_unique<sfuncSystem>();
  EXPECT_TRUE(arb_Copy(source, copy.get()));
  std::vector<Parameters> out = parametersOf(*copy);
  arb_Clear(copy.get(), true, true);
  return out;
}

// The play's side of the test. Each reading of the clock (main thread,
// before a frame) scripts Control going down or up, or at last a click
// that stops the play, and posts a task that the window's answer runs
// before it takes that input. The frame's render (its own thread) waits for
// that task, so that the input is handled while the frame copies the
// document; it then renders on two threads, each with a copy.
struct Frames
{
  static inline int readings = 0;
  static inline int frames = 0;
  static inline kvui::Point click{};
  static inline std::atomic<bool> answering{false};
  static inline std::atomic<int> copiesUnlikeTheDocument{0};
  static constexpr int kClickAt = 8;

  static double clock()
  {
    ++readings;
    if (readings < kClickAt) {
      kvui::script::modifiers(readings % 2 != 0 ? kvui::controlKey : 0);
    } else if (readings == kClickAt) {
      kvui::script::mouse(click, true);
      kvui::script::mouse(click, false);
    }
    answering.store(false);
    kvui::postTask([] { answering.store(true); });
    return 40.0 * readings;  // a frame a reading at 25 frames a second
  }

  static int16_t render(renderjob* job)
  {
    ++frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!answering.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    if (parametersOfCopy(job->doc) != parametersOf(*job->doc))
      ++copiesUnlikeTheDocument;
    return KV_MultiProcRenderOn(job, 0, 2);
  }
};

struct PlaybackThreads : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    world_ = kvsample::makeWorld();
    doc_ = &world_->doc;
    kvsample::buildTree(doc_);  // members of one, two and three parameters
    doc_->animation.mode = kAnimTimeRandom;
    doc_->animation.length = 100;
    doc_->animation.frameRate = 25;
    doc_->movie.soundTree = 0;
    Kovrelin_SoundinfosInit(&settings_);
    Frames::readings = Frames::frames = 0;
    Frames::copiesUnlikeTheDocument.store(0);
    gctrl = 0;
    Kovrelin_setPreviewClock(Frames::clock);
    Kovrelin_setFrameRenderForTests(Frames::render);
  }
  void TearDown() override
  {
    Kovrelin_setFrameRenderForTests(nullptr);
    Kovrelin_setPreviewClock(nullptr);
    gctrl = 0;
    AppFixture::TearDown();
    arb_Clear(doc_, true, true);
    gKovrelinWorld = nullptr;
  }
  std::unique_ptr<KovrelinWorld> world_;
  sfuncSystem* doc_ = nullptr;
  sSoundfunc settings_{};
};

// Control going down and up, then a click, each handled while a frame
// renders: each frame's copy of the document carries the document's own
// parameter counts and parameters, whatever the keys, and the click stops
// the play.
TEST_F(PlaybackThreads, ClicksAndControlDuringFramesLeaveTheFramesCopiesAlone)
{
  TempFolder empty;
  IB_MainDoc* browser = newBrowserShowing(empty.root());
  ASSERT_NE(browser, nullptr);
  const kvui::Rect content = kvui::windowContent(browser->window);
  const Rect& box = browser->previewBox;
  Frames::click = kvui::Point{content.top + (box.top + box.bottom) / 2,
                              content.left + (box.left + box.right) / 2};

  // Played inside a handler, as a click on Play plays it.
  kvui::postTask([&] { play_kv_anim(browser, &settings_, doc_, FileRef{}, true, box); });
  kvui::pump();
  // What the click left for the loop's top runs there; the quit posted here
  // comes after it, which leaves the end of the wait to it.
  kvui::postTopLevelCommand([] { kvui::quitApplicationLoop(); });
  kvui::runApplicationLoop();
  gKVabort.commandPending.store(0);
  EXPECT_FALSE(Playback_isPlaying());
  EXPECT_EQ(Frames::readings, Frames::kClickAt);  // stopped by the click, not by the end
  EXPECT_GE(Frames::frames, Frames::kClickAt - 1);
  EXPECT_EQ(Frames::copiesUnlikeTheDocument.load(), 0);
}

// A sound play of a tree fed by a movie: the play draws the movie's frames
// on the main thread while the sound's fill, on a thread of its own, reads
// the frames' buffer through its copy of the document. Each reading of the
// clock hands the device a buffer, so that the ring's task fills one
// while the next frame is drawn.
struct SoundFrames
{
  static inline int readings = 0;
  static inline int buffersTaken = 0;
  static double clock()
  {
    ++readings;
    if (gRTEffect.running.load()) {
      std::vector<float> out(size_t(gRTEffect.framesPerFill) * gRTEffect.channels, 0.0f);
      if (kvaudio::manualRender(out.data(), int32_t(gRTEffect.framesPerFill)))
        ++buffersTaken;
    }
    return 40.0 * readings;  // a movie frame a reading
  }
};

struct SoundWithAMovie : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    world_ = kvsample::makeWorld();
    gKovrelinWorld = world_.get();
    doc_ = &world_->doc;
    KV_installInputHooks();
    sound_ = std::make_unique<ManualSound>(world_.get());
    Kovrelin_SoundinfosInit(&settings_);
    SoundFrames::readings = SoundFrames::buffersTaken = 0;
    Kovrelin_setPreviewClock(SoundFrames::clock);
  }
  void TearDown() override
  {
    ManualSound::stop();
    Kovrelin_setPreviewClock(nullptr);
    AppFixture::TearDown();
    sound_.reset();
    Kovrelin_kill(doc_);
    arb_Clear(doc_, true, true);
    gKovrelinWorld = nullptr;
  }
  std::unique_ptr<KovrelinWorld> world_;
  std::unique_ptr<ManualSound> sound_;
  sfuncSystem* doc_ = nullptr;
  sSoundfunc settings_{};
  TempFolder folder_;
};

// The sound hears the frames the play draws: it neither draws frames of
// the play's movie from its own thread nor reads a frame while one is
// drawn into the buffer.
TEST_F(SoundWithAMovie, TheSoundReadsTheFramesThePlayDrawsInTurn)
{
  const std::string movie = folder_.root().child("clip.mov").path();
  kvinputtree::writeMovie(movie, "testsrc=size=64x48:rate=25", 30);
  const FileRef tree = kvinputtree::writeTreeNaming(doc_, folder_.root(), "t.kovr", {"clip.mov"});
  ASSERT_EQ(arb_READ(doc_, tree, true, true, &settings_, nullptr), kTreeReadOK);
  ASSERT_EQ(doc_->inputs[0].movieOpen, 1);
  ASSERT_EQ(doc_->inputs[0].movieMultiFrame, 1);
  doc_->animation.mode = kAnimTimeRandom;
  doc_->animation.length = 25;
  doc_->animation.frameRate = 25;
  doc_->movie.soundTree = 1;

  Play_Sound(nullptr, &settings_, doc_, Rect{0, 0, 48, 64});
  Playback_AwaitSoundEnd();
  EXPECT_GE(SoundFrames::readings, 25);  // played to its end
  EXPECT_GE(SoundFrames::buffersTaken, 20);
}

}  // namespace

}  // namespace playback_threads_test
