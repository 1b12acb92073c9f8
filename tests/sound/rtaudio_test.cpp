// The real-time output on the manual audio backend: the test calls the
// device callback with the frame counts it chooses. The fill procedure
// writes a ramp (sample value = frame number x 2^-16, exact in a float and
// inside the output guard's [-1, 1]), so order, gaps and fades show in the
// output.
#include "sound/rtaudio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/appshell.h"
#include "platform/audio.h"
#include "platform/threadstart.h"

namespace rtaudio_test {

namespace {

std::vector<int32_t> gCommands;

int16_t recordCommand(int32_t command, void*)
{
  gCommands.push_back(command);
  return 0;
}

// The ramp's value at a frame.
float ramp(uint32_t frame)
{
  return float(frame) / 65536.0f;
}

void rampFill(RTinfos* rt, float* buffer, uint32_t frames)
{
  if (!buffer) {
    rt->position = 0;
    return;
  }
  const uint32_t p = rt->position.load();
  for (uint32_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < rt->channels; ++c)
      buffer[i * rt->channels + c] = ramp(p + i);
  rt->position = p + frames;
}

class RealTimeOutput : public ::testing::Test
{
protected:
  void SetUp() override
  {
    kvaudio::useManualBackend(true);
    block_.assign(kRTworkBlockSize / sizeof(float), 0.0f);
    RT_init(&gRTEffect, block_.data(), nullptr);
    gCommands.clear();
    gAppInfos.commandHandler = recordCommand;
  }
  void TearDown() override
  {
    endPlay();
    RT_kill(&gRTEffect);
    gAppInfos.commandHandler = nullptr;
    kvaudio::useManualBackend(false);
  }

  // Waits (bounded) until the ring task is where a device would find it: the
  // ring full, or, once it drains past the limit, a slot left or the stop
  // the task sets when none is.
  static void awaitFullRing()
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto ready = [] {
      const int32_t filled = gRTEffect.writeIndex - gRTEffect.readIndex;
      const bool draining =
          !gRTEffect.endless && gRTEffect.position.load() > gRTEffect.limit + 44100;
      return gRTEffect.stop.load() || filled == gRTEffect.slotCount || (draining && filled > 0);
    };
    while (!ready() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
  }

  // One callback of `frames` frames, the ring full before it.
  std::vector<float> callback(uint32_t frames)
  {
    if (gRTEffect.ringMode)
      awaitFullRing();
    std::vector<float> out(size_t(frames) * gRTEffect.channels, -99.0f);
    EXPECT_TRUE(kvaudio::manualRender(out.data(), int32_t(frames)));
    return out;
  }

  // Ends the play as the device would: the stop request, one more callback
  // that fades and reports done, then the stop. Whether one was running.
  bool endPlay()
  {
    if (!gRTEffect.running.load())
      return RT_idleplay_Stop();
    gRTEffect.stop = 1;
    callback(gRTEffect.framesPerFill);
    EXPECT_EQ(gRTEffect.done.load(), 1);
    return RT_idleplay_Stop();
  }

  std::vector<float> block_;
};

TEST_F(RealTimeOutput, RingSlotsByRequest)
{
  struct Case
  {
    uint8_t slots;
    bool ring;
    int32_t count;
  };
  for (const Case& c : {Case{0, false, 2}, Case{1, true, 2}, Case{2, true, 2}, Case{3, true, 3},
                        Case{4, true, 4}, Case{5, true, 4}}) {
    RT_idleplay_Start(rampFill, nullptr, 1, 0, 512, c.slots, 1);
    EXPECT_EQ(gRTEffect.ringMode != 0, c.ring) << int(c.slots);
    if (c.ring) {
      EXPECT_EQ(gRTEffect.slotCount, c.count) << int(c.slots);
    }
    EXPECT_GE(gRTEffect.writeIndex.load(), c.ring ? 2 : 0);  // prefilled
    EXPECT_TRUE(endPlay());
  }
  EXPECT_FALSE(RT_idleplay_Stop());  // nothing plays
}

TEST_F(RealTimeOutput, RampComesOutWholeThroughAnyCallbackSize)
{
  for (uint32_t callbackFrames : {512u, 700u}) {
    for (uint8_t slots : {0, 3}) {
      SCOPED_TRACE(testing::Message() << callbackFrames << " frames, slots " << int(slots));
      RT_idleplay_Start(rampFill, nullptr, 0, 0, 2048, slots, 1);
      uint32_t expected = 0;
      for (int round = 0; round < 12; ++round) {
        // The vector is exactly one callback long: ASan sees any write past it.
        const std::vector<float> out = callback(callbackFrames);
        for (uint32_t i = 0; i < callbackFrames; ++i)
          ASSERT_EQ(out[i], ramp(expected++)) << i;
      }
      EXPECT_EQ(gRTEffect.done.load(), 0);  // endless
      EXPECT_TRUE(endPlay());
    }
  }
}

TEST_F(RealTimeOutput, StereoRingInterleavesBothChannels)
{
  RT_idleplay_Start(rampFill, nullptr, 1, 0, 256, 2, 1);
  const std::vector<float> out = callback(256);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[2 * 255 + 1], ramp(255));
}

TEST_F(RealTimeOutput, RingPlayDrainsOneSecondPastItsLimitAndFades)
{
  const uint32_t limit = 4096;
  RT_idleplay_Start(rampFill, nullptr, 0, limit, 2048, 3, 0);
  std::vector<float> last;
  int callbacks = 0;
  while (!gRTEffect.done.load() && callbacks < 200) {
    last = callback(2048);
    ++callbacks;
  }
  ASSERT_EQ(gRTEffect.done.load(), 1);
  EXPECT_GT(gRTEffect.position.load(), limit + 44100);
  EXPECT_EQ(gRTEffect.readIndex.load(), gRTEffect.writeIndex.load());  // drained
  // The last buffer is faded (sample i x (1 - i/n)), or silence when the
  // ring had drained before the callback saw the stop.
  const bool silent = std::all_of(last.begin(), last.end(), [](float v) { return v == 0; });
  const bool faded =
      last[0] > ramp(limit + 44100 - 2048 * 4) && last[1024] == (last[0] + ramp(1024)) * 0.5f;
  EXPECT_TRUE(silent || faded);
  EXPECT_TRUE(RT_idleplay_Stop());
  EXPECT_EQ(gRTEffect.running.load(), 0);
  ASSERT_FALSE(gCommands.empty());
  EXPECT_EQ(gCommands.back(), int32_t(fourcc("stop")));
}

TEST_F(RealTimeOutput, DirectPlayStopsAtItsLimit)
{
  RT_idleplay_Start(rampFill, nullptr, 0, 1024, 512, 0, 0);
  callback(512);
  EXPECT_EQ(gRTEffect.done.load(), 0);
  const std::vector<float> out = callback(512);  // position reaches 1024
  EXPECT_EQ(gRTEffect.done.load(), 1);
  EXPECT_FLOAT_EQ(out[0], ramp(512));
  EXPECT_FLOAT_EQ(out[256], ramp(768) * 0.5f);
}

TEST_F(RealTimeOutput, SimplePlayLoopsWhenEndless)
{
  std::vector<float> left = {0.25f, 0.5f, 0.75f};
  gRTEffect.leftSamples = left.data();
  RT_idleplay_Start(simple_play, nullptr, 0, 3, 4, 0, 1);
  const std::vector<float> out = callback(4);
  EXPECT_EQ(out, (std::vector<float>{0.25f, 0.5f, 0.75f, 0.25f}));
  EXPECT_TRUE(endPlay());  // while the samples exist
}

// A ramp whose fills on the ring task wait for the test's word, and which
// notes how many fills ever ran at once: the fills of a play that ends and
// of the next must never overlap (they share the sound's runtime).
struct HeldFills
{
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  int running = 0;
  int mostAtOnce = 0;
  int taskFills = 0;                                     // fills begun on the ring task
  std::thread::id starter = std::this_thread::get_id();  // prefills the ring

  void release()
  {
    const std::lock_guard<std::mutex> hold(lock);
    released = true;
    changed.notify_all();
  }
  // Waits (bounded: a net only) until the ring task is held in a fill.
  bool awaitHeldFill()
  {
    std::unique_lock<std::mutex> held(lock);
    return changed.wait_for(held, std::chrono::minutes(2), [this] { return taskFills > 0; });
  }
};
HeldFills* gHeld = nullptr;

void heldRampFill(RTinfos* rt, float* buffer, uint32_t frames)
{
  const bool onTask = std::this_thread::get_id() != gHeld->starter;
  {
    std::unique_lock<std::mutex> held(gHeld->lock);
    gHeld->mostAtOnce = std::max(gHeld->mostAtOnce, ++gHeld->running);
    if (onTask) {
      ++gHeld->taskFills;
      gHeld->changed.notify_all();
      gHeld->changed.wait_for(held, std::chrono::minutes(2), [] { return gHeld->released; });
    }
  }
  rampFill(rt, buffer, frames);
  const std::lock_guard<std::mutex> hold(gHeld->lock);
  --gHeld->running;
}

// The stop that does not wait returns while the ring task is still in a
// fill and the device has not faded the last buffer; the application is
// told 'stop' at once. A later start, RT_awaitEnded or RT_kill waits for
// that end: never two fills at once, nothing closed under the task.
TEST_F(RealTimeOutput, AStopThatDoesNotWaitEndsThePlayBehindIt)
{
  enum class Then
  {
    awaitEnded,
    startAgain,
    kill
  };
  for (Then then : {Then::awaitEnded, Then::startAgain, Then::kill}) {
    SCOPED_TRACE(int(then));
    HeldFills fills;
    gHeld = &fills;
    gCommands.clear();
    RT_idleplay_Start(heldRampFill, nullptr, 0, 0, 512, 3, 1);
    ASSERT_TRUE(fills.awaitHeldFill());
    EXPECT_TRUE(RT_idleplay_StopSoon());  // returns with the task held
    EXPECT_EQ(gCommands, std::vector<int32_t>{int32_t(fourcc("stop"))});
    EXPECT_TRUE(gRTEffect.running.load());
    EXPECT_EQ(gRTEffect.done.load(), 0);
    // The device's next buffer fades out; then the task is let go.
    const std::vector<float> out = callback(512);
    EXPECT_EQ(gRTEffect.done.load(), 1);
    EXPECT_FLOAT_EQ(out[256], ramp(256) * 0.5f);
    fills.release();
    switch (then) {
      case Then::awaitEnded:
        RT_awaitEnded();
        break;
      case Then::startAgain:
        RT_idleplay_Start(heldRampFill, nullptr, 0, 0, 512, 3, 1);
        EXPECT_TRUE(gRTEffect.running.load());
        EXPECT_TRUE(endPlay());
        break;
      case Then::kill:
        RT_kill(&gRTEffect);
        RT_init(&gRTEffect, block_.data(), nullptr);
        break;
    }
    EXPECT_FALSE(gRTEffect.running.load());
    EXPECT_EQ(gRTEffect.outputUnit->stream, nullptr);
    EXPECT_FALSE(gRTEffect.task.joinable());
    EXPECT_EQ(fills.mostAtOnce, 1);
    gHeld = nullptr;
  }
  EXPECT_FALSE(RT_idleplay_StopSoon());  // nothing plays
}

// Without a thread to spare for the ring task, a ring play goes on in
// direct mode, its sound whole from the start; without one for the ender,
// the stop that does not wait ends the play before it returns.
TEST_F(RealTimeOutput, APlayStartsAndStopsWithoutItsRingTaskOrEnder)
{
  kvsys::refuseThreadStartsForTests(1);
  RT_idleplay_Start(rampFill, nullptr, 0, 0, 512, 3, 1);
  EXPECT_EQ(gRTEffect.ringMode.load(), 0);
  EXPECT_FALSE(gRTEffect.task.joinable());
  ASSERT_TRUE(gRTEffect.running.load());
  uint32_t expected = 0;
  for (int round = 0; round < 3; ++round) {
    const std::vector<float> out = callback(512);
    for (uint32_t i = 0; i < 512; ++i)
      ASSERT_EQ(out[i], ramp(expected++)) << i;
  }
  // The device fades the buffer after the stop; then the stop that does not
  // wait finds no thread for the ender.
  gRTEffect.stop = 1;
  callback(512);
  ASSERT_EQ(gRTEffect.done.load(), 1);
  kvsys::refuseThreadStartsForTests(1);
  EXPECT_TRUE(RT_idleplay_StopSoon());
  EXPECT_FALSE(gRTEffect.ender.joinable());
  EXPECT_FALSE(gRTEffect.running.load());
  EXPECT_EQ(gRTEffect.outputUnit->stream, nullptr);
  EXPECT_EQ(gCommands, std::vector<int32_t>{int32_t(fourcc("stop"))});
}

// What a fill leaves beyond [-1, 1] never reaches the device: the output
// guard holds it there, NaN as silence, in direct and in ring mode, and
// counts what it changed.
void hostileFill(RTinfos* rt, float* buffer, uint32_t frames)
{
  static const float values[] = {NAN, INFINITY, -INFINITY, 1e30f, 2.0f, -2.0f, 0.5f, -1.0f};
  if (!buffer)
    return;
  for (uint32_t i = 0; i < frames * rt->channels; ++i)
    buffer[i] = values[i % 8];
  rt->position.fetch_add(frames);
}

TEST_F(RealTimeOutput, TheOutputGuardHoldsEverySampleToOneAndSilencesNaN)
{
  const std::vector<float> expected = {0.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 0.5f, -1.0f};
  for (uint8_t slots : {0, 3}) {
    SCOPED_TRACE(int(slots));
    RT_idleplay_Start(hostileFill, nullptr, 1, 0, 512, slots, 1);
    const std::vector<float> out = callback(512);
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], expected[i % 8]) << i;
    // Six of every eight samples were changed.
    EXPECT_EQ(kvaudio::streamGuardedSamples(gRTEffect.outputUnit->stream), 512u * 2 / 8 * 6);
    EXPECT_TRUE(endPlay());
  }
}

TEST(OutputGuard, ChangesOnlyWhatLiesOutsideOneAndCountsIt)
{
  float samples[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.999f, NAN, -NAN, INFINITY, 3e38f, -1.0001f};
  EXPECT_EQ(kvaudio::guardSamples(samples, 10), 5u);
  const float expected[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.999f, 0.0f, 0.0f, 1.0f, 1.0f, -1.0f};
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(samples[i], expected[i]) << i;
}

}  // namespace

}  // namespace rtaudio_test
