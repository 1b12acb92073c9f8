// Browser playback on the manual audio backend: the channel choice by output
// kind, a sound tree played with the browser's fill size, ring and limit and
// without recording, a file that cannot be read playing nothing, the
// animation of a tree that is not a sound tree playing without sound, a
// play heard nowhere said in the window's status line only while it plays,
// and the inputs the default picture stands in for named by a play and a
// full-screen render, which read again an input replaced since the tree
// was read.
#include "app/playback.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "app/maindoc.h"
#include "document/animation.h"
#include "document/engineapi.h"
#include "document/inputslots.h"
#include "engine/render.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "platform/audio.h"
#include "sound/rtaudio.h"
#include "sound/treesound.h"
#include "tests/app/app_fixture.h"
#include "tests/app/manual_sound.h"
#include "tests/document/input_tree.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/audio_pipe.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/loadtime.h"

namespace playback_test {

namespace {

// What the real-time output held while the preview ran.
struct PlayState
{
  bool seen = false;
  bool running = false;
  uint32_t channels = 0;
  uint32_t limit = 0;
  uint32_t framesPerFill = 0;
  int32_t slotCount = 0;
  uint8_t endless = 0;
  uint8_t recordToFile = 1;
  float loudest = 0;
};

PlayState gPlay;
double gNow = 0;

void awaitSlot()
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (gRTEffect.writeIndex - gRTEffect.readIndex < 1 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
}

// The preview's clock: at its first reading notes the play and hears one
// fill; then ends the play as the device would, so the stop does not wait.
// Each reading moves on by a second, so the preview ends after a few frames.
double playClock()
{
  if (!gPlay.seen && gRTEffect.running.load()) {
    gPlay.seen = true;
    gPlay.running = true;
    gPlay.channels = gRTEffect.channels;
    gPlay.limit = gRTEffect.limit;
    gPlay.framesPerFill = gRTEffect.framesPerFill;
    gPlay.slotCount = gRTEffect.slotCount;
    gPlay.endless = gRTEffect.endless;
    gPlay.recordToFile = gRTEffect.recordToFile;
    awaitSlot();
    std::vector<float> out(size_t(gRTEffect.framesPerFill) * gRTEffect.channels, 0.0f);
    if (kvaudio::manualRender(out.data(), int32_t(gRTEffect.framesPerFill)))
      for (float v : out)
        gPlay.loudest = std::max(gPlay.loudest, std::abs(v));
    gRTEffect.stop = 1;
    awaitSlot();
    kvaudio::manualRender(out.data(), int32_t(gRTEffect.framesPerFill));
  }
  gNow += 1000.0;
  return gNow;
}

// Sound plays on the manual backend; the application runs on the scripted
// window backend, for the plays that show in a window.
class Playback : public AppFixture
{
protected:
  void SetUp() override
  {
    AppFixture::SetUp();
    world_ = kvsample::makeWorld();
    gKovrelinWorld = world_.get();
    sound_ = std::make_unique<ManualSound>(world_.get());
    Kovrelin_SoundinfosInit(&settings_);
    Kovrelin_setPreviewClock(playClock);
    gPlay = PlayState{};
    gNow = 0;

    doc_ = &world_->doc;
    arb_presetinit(doc_, 2, 0);  // Ax+By+C, a mono family
    doc_->tree.funcs[0].A = 1;
    doc_->tree.funcs[0].B = 1;
    doc_->animation.mode = kAnimTimeRandom;
    doc_->animation.length = 10;
    doc_->animation.frameRate = 25;
    doc_->movie.soundTree = 1;
  }
  void TearDown() override
  {
    ManualSound::stop();
    Kovrelin_setPreviewClock(nullptr);
    Playback_setDeviceProbeForTests(nullptr);
    AppFixture::TearDown();
    sound_.reset();
    arb_Clear(doc_, true, true);
    gKovrelinWorld = nullptr;
  }

  std::unique_ptr<KovrelinWorld> world_;
  std::unique_ptr<ManualSound> sound_;
  sSoundfunc settings_{};
  sfuncSystem* doc_ = nullptr;
  Rect box_{0, 0, 60, 80};
};

TEST(PlaybackChannels, MonoForKinds1_2_4And15StereoForOthers)
{
  for (uint16_t kind = 0; kind <= 20; ++kind) {
    const bool mono = kind == 1 || kind == 2 || kind == 4 || kind == 15;
    EXPECT_EQ(Playback_channelsForKind(kind), mono ? 0 : 2) << kind;
  }
}

TEST_F(Playback, SoundTreePlaysWithTheBrowsersFillRingAndLimit)
{
  gRTEffect.recordToFile = 1;
  play_kv_anim(nullptr, &settings_, &gKovrelinWorld->doc, FileRef{}, true, box_);
  ASSERT_TRUE(gPlay.seen) << "no play ran while the animation showed";
  EXPECT_EQ(gPlay.channels, 1u);  // family 2 plays mono
  EXPECT_EQ(gPlay.limit, world_->soundRuntime.length);
  EXPECT_GT(gPlay.limit, 0u);
  EXPECT_EQ(gPlay.framesPerFill, kPlaybackFillFrames);
  EXPECT_EQ(gPlay.slotCount, int32_t(kPlaybackRingSlots));
  EXPECT_EQ(gPlay.endless, 0);
  EXPECT_EQ(gPlay.recordToFile, 0);
  EXPECT_GT(gPlay.loudest, 0.01f);  // the tree is heard
  Playback_AwaitSoundEnd();
  EXPECT_FALSE(gRTEffect.running.load());  // stopped when the animation ended
}

// The preview's clock of a play whose device takes no buffer after the
// first: the play's last buffer is never faded while the play runs.
double clockWithoutFade()
{
  if (!gPlay.seen && gRTEffect.running.load()) {
    gPlay.seen = true;
    awaitSlot();
    std::vector<float> out(size_t(gRTEffect.framesPerFill) * gRTEffect.channels, 0.0f);
    kvaudio::manualRender(out.data(), int32_t(gRTEffect.framesPerFill));
  }
  gNow += 1000.0;
  return gNow;
}

// The play returns, and its end is shown, without waiting for the sound to
// fade out: the device fades the buffer it takes next, and the sound's end
// is awaited only before the document is used again.
TEST_F(Playback, ThePlayEndsWithoutWaitingForItsSoundToFade)
{
  Kovrelin_setPreviewClock(clockWithoutFade);
  Play_Sound(nullptr, &settings_, doc_, box_);
  ASSERT_TRUE(gPlay.seen);
  // Still running: the stop waits for the device's fade (for seconds when
  // it never comes) on a thread of its own.
  EXPECT_TRUE(gRTEffect.running.load());
  EXPECT_EQ(gRTEffect.done.load(), 0);
  std::vector<float> out(size_t(gRTEffect.framesPerFill) * gRTEffect.channels, 1.0f);
  ASSERT_TRUE(kvaudio::manualRender(out.data(), int32_t(gRTEffect.framesPerFill)));
  EXPECT_EQ(gRTEffect.done.load(), 1);
  EXPECT_NEAR(out.back(), 0.0f, 1e-3f) << "the last buffer fades out";
  Playback_AwaitSoundEnd();
  EXPECT_FALSE(gRTEffect.running.load());
  EXPECT_EQ(gRTEffect.outputUnit->stream, nullptr);
}

TEST_F(Playback, StereoFamilyPlaysTwoChannels)
{
  doc_->tree.funcs[0].family = 3;
  Play_Sound(nullptr, &settings_, doc_, box_);
  ASSERT_TRUE(gPlay.seen);
  EXPECT_EQ(gPlay.channels, 2u);
}

TEST_F(Playback, UnreadableFilesAndSilentTreesPlayNoSound)
{
  TempFolder folder;
  const FileRef damaged = folder.write("damaged.kv", "not a tree");
  play_kv_anim(nullptr, &settings_, &gKovrelinWorld->doc, damaged, false, box_);
  EXPECT_FALSE(gPlay.seen);
  EXPECT_EQ(gNow, 0);  // nothing was animated either

  doc_->movie.soundTree = 0;
  play_kv_anim(nullptr, &settings_, &gKovrelinWorld->doc, FileRef{}, true, box_);
  EXPECT_FALSE(gPlay.seen);
  EXPECT_GT(gNow, 0);  // the animation ran
}

// A new browser window showing `folder`, drawn; null where it could not
// be made or drawn.
IB_MainDoc* newBrowserDrawnOn(const TempFolder& folder)
{
  DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
  auto* browser = static_cast<IB_MainDoc*>(gCurDoc);
  if (browser == nullptr)
    return nullptr;
  browser->ShowFolder(folder.root());
  browser->Draw();
  if (!browser->FinishDrawingForTests())
    return nullptr;
  kvui::pump();
  return browser;
}

// The bottom rows of the window's port, as the window shows them: where a
// status text goes.
std::vector<uint8_t> statusLine(const Edoc* window)
{
  const kvui::Surface shown = kvui::script::shownPixels(window->window);
  constexpr int kRows = 26;
  const int bottom = std::min<int>(window->portRect.bottom, shown.height);
  std::vector<uint8_t> rows;
  for (int y = std::max(0, bottom - kRows); y < bottom; ++y) {
    const uint8_t* row = shown.pixels + y * shown.rowBytes;
    rows.insert(rows.end(), row, row + shown.width * 4);
  }
  return rows;
}

// The play's clock, noting the status line as the play's first frame finds
// it.
struct StatusLineClock
{
  static inline const Edoc* window = nullptr;
  static inline std::vector<uint8_t> during;
  static double read()
  {
    if (during.empty())
      during = statusLine(window);
    return playClock();
  }
};

// A play whose sound goes to no device says so in the window's status line
// while it plays; once it has ended the line shows what the window shows
// there, not the message.
TEST_F(Playback, ASilentPlaySaysSoInTheStatusLineOnlyWhileItPlays)
{
  TempFolder empty;
  IB_MainDoc* browser = newBrowserDrawnOn(empty);
  ASSERT_NE(browser, nullptr);
  const std::vector<uint8_t> before = statusLine(browser);
  ASSERT_FALSE(before.empty());

  Playback_setDeviceProbeForTests([] { return kvaudio::DeviceState::none; });
  StatusLineClock::window = browser;
  StatusLineClock::during.clear();
  Kovrelin_setPreviewClock(StatusLineClock::read);
  Play_Sound(browser, &settings_, doc_, browser->previewBox);
  ASSERT_TRUE(gPlay.seen);
  EXPECT_FALSE(StatusLineClock::during == before) << "the play said nothing";
  kvui::pump();
  EXPECT_TRUE(statusLine(browser) == before) << "the message outlived the play";
}

// Where the sound goes as the device changes while the play runs: the
// state the probe gives steps through `steps`, each taken once the status
// line has changed for the one before (at most 10 s each); the clock holds
// the play at its first frame meanwhile, the window answered between
// frames, and ends it after the last.
struct DeviceChangesClock
{
  using Clock = std::chrono::steady_clock;
  static inline const Edoc* window = nullptr;
  static inline std::vector<kvaudio::DeviceState> steps;
  static inline std::atomic<kvaudio::DeviceState> state{kvaudio::DeviceState::playing};
  // The status line after each step, and whether it changed in time.
  static inline std::vector<std::vector<uint8_t>> lines;
  static inline std::vector<bool> changed;
  static inline Clock::time_point stepEnds;

  static kvaudio::DeviceState probe() { return state.load(); }
  static double read()
  {
    const std::vector<uint8_t> line = statusLine(window);
    if (lines.empty()) {
      lines.push_back(line);  // as the play starts
      changed.push_back(true);
      takeStep();
      return 0;
    }
    const bool differs = line != lines.back();
    if (!differs && Clock::now() < stepEnds)
      return 0;
    lines.push_back(line);
    changed.push_back(differs);
    if (lines.size() <= steps.size()) {
      takeStep();
      return 0;
    }
    return 1e9;
  }
  static void takeStep()
  {
    state.store(steps[lines.size() - 1]);
    stepEnds = Clock::now() + std::chrono::seconds(10);
  }
};

// The status line follows the device as the play finds it changing: a
// device that stops answering, answers again, then goes away; each said
// while the play runs (a device that answers again leaves the line as the
// window shows it), and the line is the window's own again after it.
TEST_F(Playback, ThePlaySaysWhereItsSoundGoesAsTheDeviceChanges)
{
  using kvaudio::DeviceState;
  TempFolder empty;
  IB_MainDoc* browser = newBrowserDrawnOn(empty);
  ASSERT_NE(browser, nullptr);
  const std::vector<uint8_t> before = statusLine(browser);

  DeviceChangesClock::window = browser;
  DeviceChangesClock::steps = {DeviceState::notAnswering, DeviceState::playing, DeviceState::gone,
                               DeviceState::none};
  DeviceChangesClock::state.store(DeviceState::opening);
  DeviceChangesClock::lines.clear();
  DeviceChangesClock::changed.clear();
  Playback_setDeviceProbeForTests(DeviceChangesClock::probe);
  Kovrelin_setPreviewClock(DeviceChangesClock::read);
  Play_Sound(browser, &settings_, doc_, browser->previewBox);
  const auto& lines = DeviceChangesClock::lines;
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0] == before) << "a device still waited for is said";
  for (size_t step = 1; step < lines.size(); ++step)
    EXPECT_TRUE(DeviceChangesClock::changed[step]) << "step " << step << " was never said";
  EXPECT_TRUE(lines[2] == before) << "a device that answers again is still said to be silent";
  EXPECT_FALSE(lines[1] == lines[3]) << "a device gone is said as one that does not answer";
  EXPECT_FALSE(lines[3] == lines[4]) << "no device is said as a device gone";
  kvui::pump();
  EXPECT_TRUE(statusLine(browser) == before) << "the message outlived the play";
}

// The real device, whose server does not answer (SDL's disk driver on a
// pipe nobody reads): the play starts at once, says once the bound has
// passed that its device does not answer, and ends at once. The clock
// notes when the play's first frame came and holds the play until the
// status line has spoken (at most 10 s).
struct HungDeviceClock
{
  using Clock = std::chrono::steady_clock;
  static inline const Edoc* window = nullptr;
  static inline std::vector<uint8_t> before;
  static inline Clock::time_point firstFrame;
  static inline Clock::time_point ended;
  static inline bool said = false;
  static double read()
  {
    const Clock::time_point now = Clock::now();
    if (firstFrame == Clock::time_point{}) {
      firstFrame = now;
      return 0;
    }
    said = statusLine(window) != before;
    if (!said && now < firstFrame + std::chrono::seconds(10))
      return 0;
    ended = now;
    return 1e9;
  }
};

TEST_F(Playback, APlayNeverWaitsForItsSoundDevice)
{
  using Clock = std::chrono::steady_clock;
  TempFolder folder;
  kvaudiotest::Pipe device(folder);
  kvaudiotest::useDevice(device.path());
  kvaudio::useManualBackend(false);
  DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
  auto* browser = static_cast<IB_MainDoc*>(gCurDoc);
  ASSERT_NE(browser, nullptr);
  browser->ShowFolder(folder.root());
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  kvui::pump();
  HungDeviceClock::window = browser;
  HungDeviceClock::before = statusLine(browser);
  Kovrelin_setPreviewClock(HungDeviceClock::read);

  const Clock::time_point asked = Clock::now();
  Play_Sound(browser, &settings_, doc_, browser->previewBox);
  const Clock::time_point returned = Clock::now();
  // A play that waited for its device would not have come back at all.
  EXPECT_LT(HungDeviceClock::firstFrame - asked, std::chrono::seconds(1));
  EXPECT_TRUE(HungDeviceClock::said) << "the play never said that its device does not answer";
  EXPECT_GT(HungDeviceClock::ended - HungDeviceClock::firstFrame, kvaudio::kDeviceAnswerBound);
  EXPECT_LT(returned - HungDeviceClock::ended, std::chrono::seconds(1));
  Playback_AwaitSoundEnd();
  kvaudio::useManualBackend(true);
}

// ---- The inputs the default picture stands in for ---------------------------------

struct StandIns : Playback
{
  void SetUp() override
  {
    Playback::SetUp();
    KV_installInputHooks();
    if (gDefaultPictureGW == nullptr) {
      ASSERT_EQ(
          Kovrelin_opendefaultpicture(FileRef::fromPath(std::string(KV_BINARY_DIR) + "/Resources")),
          0);
    }
    folder_.write("text.mov", "a line of text\n");
    folder_.write("cut.mov", std::string(3000, 'm'));
    folder_.write("page.png", "<html><body>Not found</body></html>\n");
    kvinputtree::writeMovie(folder_.root().child("good.mov").path(), "testsrc=size=64x48");
  }
  // The slots the last tree fed own their movies and buffers, which the
  // document's clear leaves alone.
  void TearDown() override
  {
    KV_releaseTreeInputs(doc_);
    Playback::TearDown();
  }
  // The tree naming `inputs` read into the document, played as an
  // animation by the preview clock.
  void readTree(std::initializer_list<const char*> inputs)
  {
    const FileRef tree = kvinputtree::writeTreeNaming(doc_, folder_.root(), "t.kovr", inputs);
    ASSERT_EQ(arb_READ(doc_, tree, true, true, nullptr, nullptr), kTreeReadOK);
    doc_->animation.mode = kAnimTimeRandom;
    doc_->animation.length = 10;
    doc_->animation.frameRate = 25;
    doc_->movie.soundTree = 0;
  }
  TempFolder folder_;
};

// Each input that was there but refused is named with the label of why (a
// file found nowhere is not: the user chose the default picture for it);
// with several, the first and how many more. A render's line says it after
// its time, a play the same.
TEST_F(StandIns, ThePlayAndTheRenderNameTheInputsRefused)
{
  const struct
  {
    std::initializer_list<const char*> inputs;
    const char* named;
  } cases[] = {
      {{"good.mov"}, ""},
      {{"text.mov"}, "text.mov: Not a movie"},
      {{"gone.png"}, ""},
      {{"good.mov", "text.mov", "cut.mov"}, "text.mov: Not a movie, and 1 more input"},
      {{"text.mov", "cut.mov", "gone.png"}, "text.mov: Not a movie, and 1 more input"},
      {{"text.mov", "cut.mov", "page.png"}, "text.mov: Not a movie, and 2 more inputs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    readTree(c.inputs);
    const std::string named = c.named;
    EXPECT_EQ(Playback_StandInText(doc_), named);
    if (named.empty()) {
      EXPECT_EQ(Playback_PlayNoticeText(doc_), "");
      EXPECT_EQ(Playback_ScreenRenderText(1964.6, doc_), "Time 1964");
    } else {
      const std::string notice = named + ". The default picture stands in.";
      EXPECT_EQ(Playback_PlayNoticeText(doc_), notice);
      EXPECT_EQ(Playback_ScreenRenderText(1964.6, doc_), "Time 1964 \xC2\xB7 " + notice);
    }
  }
}

// A movie input replaced by a text after the tree was read: the play reads
// it again as it starts, says in the window's status line while it plays
// that the default picture stands in for it, and leaves the line as the
// window shows it once it has ended. A full-screen render reads it again
// too.
TEST_F(StandIns, APlayAndARenderReadAgainAnInputReplacedSinceTheRead)
{
  TempFolder empty;
  IB_MainDoc* browser = newBrowserDrawnOn(empty);
  ASSERT_NE(browser, nullptr);
  const std::vector<uint8_t> before = statusLine(browser);

  readTree({"good.mov"});
  ASSERT_TRUE(KV_refusedInputs(doc_).empty());
  folder_.write("good.mov.new", "a line of text\n");
  std::filesystem::rename(folder_.root().child("good.mov.new").path(),
                          folder_.root().child("good.mov").path());
  StatusLineClock::window = browser;
  StatusLineClock::during.clear();
  Kovrelin_setPreviewClock(StatusLineClock::read);
  play_kv_anim(browser, &settings_, doc_, FileRef{}, true, browser->previewBox);
  ASSERT_EQ(KV_refusedInputs(doc_).size(), 1u);
  EXPECT_EQ(KV_refusedInputs(doc_)[0].name, "good.mov");
  EXPECT_EQ(doc_->inputs[0].picture, gDefaultPictureGW);
  EXPECT_FALSE(StatusLineClock::during == before) << "the play said nothing";
  kvui::pump();
  EXPECT_TRUE(statusLine(browser) == before) << "the message outlived the play";

  kvinputtree::writeMovie(folder_.root().child("good.mov").path(), "testsrc=size=64x48");
  readTree({"good.mov"});
  folder_.write("good.mov", "a line of text, written over the movie\n");
  kvui::script::setScreens({kvui::Screen{kvui::Rect{0, 0, 96, 128}}});
  // No click waits for the finished render (the scripted wait ends when
  // nothing is left to deliver): one queued now would stop the read again,
  // which answers the window while it decodes.
  ScreenRender(doc_);
  ASSERT_EQ(KV_refusedInputs(doc_).size(), 1u);
  EXPECT_EQ(doc_->inputs[0].picture, gDefaultPictureGW);
}

// ---- Full-screen render ---------------------------------------------------------

// A play whose input is on a disk that hangs (the input's opening held, as
// such a disk holds it) says in the window's status line what it waits
// for; a stop asked then returns at once: the play does not start, the
// slot keeps what it showed, and what the read makes once the disk answers
// is dropped. The line is the window's own again after the play.
TEST_F(StandIns, APlayWaitingOnAHangingDiskSaysSoAndStopsAtOnce)
{
  using Clock = std::chrono::steady_clock;
  TempFolder empty;
  IB_MainDoc* browser = newBrowserDrawnOn(empty);
  ASSERT_NE(browser, nullptr);
  const std::vector<uint8_t> before = statusLine(browser);

  readTree({"good.mov"});
  const GWorldRec* shown = doc_->inputs[0].picture;
  kvinputtree::writeMovie(folder_.root().child("good.mov").path(), "color=c=red:size=32x24");
  struct Disk
  {
    std::atomic<bool> hangs{true};
    std::atomic<bool> reached{false};
    std::atomic<bool> holding{false};  // an opening waits in the hanging call
    std::atomic<int> steps{0};
  };
  auto disk = std::make_shared<Disk>();
  KV_setOpeningHookForTests([disk](KVopeningStep step, const FileRef&) {
    const auto net = Clock::now() + std::chrono::seconds(30);
    disk->reached = true;
    disk->holding = step == KVopeningStep::looked;
    while (step == KVopeningStep::looked && disk->hangs && Clock::now() < net)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    disk->holding = false;
    ++disk->steps;
  });
  // Looks at the status line each time the play answers the window, and
  // stops the play once it says what it waits for.
  bool said = false;
  LoadClock clock;
  double stopped = 0;
  const auto net = Clock::now() + std::chrono::seconds(30);
  std::function<void()> watch = [&] {
    said = disk->reached && statusLine(browser) != before;
    if (said || Clock::now() > net) {
      stopped = clock.now();
      Playback_Stop();
      return;
    }
    kvui::postFromThread(watch);
  };
  kvui::postFromThread(watch);
  gNow = 0;
  play_kv_anim(browser, &settings_, doc_, FileRef{}, true, browser->previewBox);
  const double returned = clock.now();
  const bool heldAtReturn = disk->holding;
  EXPECT_TRUE(said) << "the status line never said what the play waits for";
  // The play ended with the opening still held on the disk, within a
  // second of the time this process could run.
  EXPECT_TRUE(heldAtReturn) << "the play waited for the disk";
  EXPECT_LT(returned - stopped, 1.0);
  EXPECT_EQ(gNow, 0) << "the play started";
  EXPECT_EQ(doc_->inputs[0].picture, shown);

  disk->hangs = false;
  while (disk->steps < 2 && Clock::now() < net)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(disk->steps, 2) << "the held opening never ended";
  EXPECT_EQ(doc_->inputs[0].picture, shown);
  EXPECT_TRUE(KV_refusedInputs(doc_).empty());
  kvui::pump();
  EXPECT_TRUE(statusLine(browser) == before) << "the message outlived the play";
  KV_setOpeningHookForTests(nullptr);
}

struct ScreenRenderTest : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    kvui::script::setScreens({kvui::Screen{kvui::Rect{0, 0, 96, 128}}});
    world_ = kvsample::makeWorld();
    arb_presetinit(&world_->doc, 2, 0);
  }
  void TearDown() override
  {
    KV_clearKeys();
    arb_Clear(&world_->doc, true, true);
    gKovrelinWorld = nullptr;
    AppFixture::TearDown();
  }
  // Windows of the screen's size that were shown.
  size_t screenSizedFlushes()
  {
    size_t n = 0;
    for (const kvui::script::Flush& f : kvui::script::flushes())
      if (f.rect.right - f.rect.left == 128 && f.rect.bottom - f.rect.top == 96)
        ++n;
    return n;
  }
  std::unique_ptr<KovrelinWorld> world_;
};

// The render pumps events as it goes, so a click queued before it is taken
// during the render and answers the wait that follows.
TEST_F(ScreenRenderTest, RenderWaitsForAClickUnlessAborted)
{
  kvui::script::mouse(kvui::Point{40, 40}, true);
  kvui::script::mouse(kvui::Point{40, 40}, false);
  ScreenRender(&gKovrelinWorld->doc);
  EXPECT_EQ(gAppInfos.aborted, 0);
  EXPECT_EQ(world_->screenRender, 1);
  const size_t finishedFlushes = screenSizedFlushes();
  EXPECT_GT(finishedFlushes, 0u);
  EXPECT_EQ(kvui::script::pending(), 0u);
  EXPECT_TRUE(kvui::windows().empty());

  // Escape held: the render stops and the pop-up goes without showing the
  // finished screen or flushing for the wait.
  kvui::script::clearRecords();
  KV_setKeyDown(kKeyCodeEscape, true);
  ScreenRender(&gKovrelinWorld->doc);
  EXPECT_EQ(gAppInfos.aborted, 1);
  // Two flushes fewer: the finished image and the one before the wait.
  EXPECT_EQ(screenSizedFlushes() + 2, finishedFlushes);
  EXPECT_TRUE(kvui::windows().empty());
}

// A short tap of Escape, down and up before the render looks at the keys,
// still stops it: the release waits for the next pump.
TEST_F(ScreenRenderTest, AnEscapeTapDuringTheRenderAbortsIt)
{
  kvui::script::key(kvui::kKeyEscape, 27, true);
  kvui::script::key(kvui::kKeyEscape, 27, false);
  ScreenRender(&gKovrelinWorld->doc);
  EXPECT_EQ(gAppInfos.aborted, 1);
  EXPECT_TRUE(kvui::windows().empty());
}

}  // namespace

}  // namespace playback_test
