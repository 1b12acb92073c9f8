// The audio device as it is now, on SDL's own drivers: the disk driver's
// file stands in for a sound server. A named pipe without a reader is a
// server that does not answer (the driver's open waits for a reader), one
// read later a server that answers late, one no longer read a server that
// hangs in the middle of a play, /dev/full a device that goes away (its
// first write fails), and a driver that does not exist no sound at all.
// Every call of the stream's owner returns at once whatever the device
// does; a device that comes, or comes back, is used by the next stream.
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/audio.h"
#include "tests/platform/audio_pipe.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/await.h"

namespace audio_device_test {

namespace {

using namespace std::chrono_literals;
using kvaudio::DeviceState;
using kvaudiotest::Pipe;
using kvaudiotest::useDevice;

// What no call of the owner may take, on a loaded machine under the
// sanitizers: far less than a device's bound.
constexpr auto kAtOnce = 500ms;

// A sound server that takes every connection and never answers: the
// kernel holds the connections, never accepted.
class MuteServer
{
public:
  explicit MuteServer(const TempFolder& folder) : path_(folder.root().path() + "/mute-server")
  {
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listening_, 16), 0);
  }
  ~MuteServer() { ::close(listening_); }
  MuteServer(const MuteServer&) = delete;
  MuteServer& operator=(const MuteServer&) = delete;

  const std::string& path() const { return path_; }
  // Whether a client has connected.
  bool connected() const
  {
    const int taken = ::accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (taken < 0)
      return false;
    ::close(taken);
    return true;
  }

private:
  std::string path_;
  int listening_ = -1;
};

// The test's sound: a constant, and how often it was asked for.
std::atomic<int> gCalls{0};
void constantSound(float* samples, int32_t frames, void*)
{
  std::fill_n(samples, size_t(frames) * 2, 0.5f);
  gCalls.fetch_add(1);
}

// Runs `call` and tells whether it returned within kAtOnce.
bool returnsAtOnce(const std::function<void()>& call)
{
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::steady_clock::now() - start < kAtOnce;
}

kvaudio::Stream* openAtOnce()
{
  kvaudio::StreamRequest request;
  request.callback = constantSound;
  kvaudio::Stream* stream = nullptr;
  EXPECT_TRUE(returnsAtOnce([&] { stream = kvaudio::openStream(request); }));
  return stream;
}

void closeAtOnce(kvaudio::Stream* stream)
{
  EXPECT_TRUE(returnsAtOnce([&] { kvaudio::closeStream(stream); }));
}

DeviceState stateOf(kvaudio::Stream* stream)
{
  return kvaudio::streamDeviceState(stream);
}

// Whether the stream's callback is being called (by the device or by the
// null output) over the next half second.
bool calledOn()
{
  const int before = gCalls.load();
  return awaitTrue([&] { return gCalls.load() > before + 3; }, 10s);
}

// A device made in `folder` that reads what it is sent, then taken: a new
// stream plays on it and is heard.
void expectHeardOnANewDevice(const TempFolder& folder)
{
  Pipe device(folder);
  useDevice(device.path());
  device.read();
  kvaudio::Stream* s = openAtOnce();
  EXPECT_EQ(kvaudio::awaitStreamAnswer(s), DeviceState::playing);
  EXPECT_TRUE(kvaudio::startStream(s));
  EXPECT_TRUE(awaitTrue([&] { return device.soundRead() > 4096; }, 10s)) << "nothing heard";
  closeAtOnce(s);
}

}  // namespace

// The server does not answer: the stream plays at once on the null output
// once the bound has passed, said as not answering, every call of its
// owner returning at once; a stream after it, while the server still does
// not answer, the same. Once the server answers, the next stream is heard.
TEST(AudioDevice, AServerThatDoesNotAnswerHoldsNoCallerAndIsUsedOnceItAnswers)
{
  TempFolder folder;
  Pipe device(folder);
  useDevice(device.path());
  for (int stream = 0; stream < 2; ++stream) {
    kvaudio::Stream* s = openAtOnce();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stateOf(s), DeviceState::opening);
    EXPECT_TRUE(returnsAtOnce([&] { EXPECT_TRUE(kvaudio::startStream(s)); }));
    ASSERT_TRUE(awaitTrue([&] { return stateOf(s) == DeviceState::notAnswering; }, 10s));
    EXPECT_EQ(kvaudio::streamBackend(s), kvaudio::Backend::null);
    EXPECT_TRUE(calledOn()) << "the null output does not play it";
    EXPECT_TRUE(returnsAtOnce([&] { kvaudio::stopStream(s); }));
    closeAtOnce(s);
  }

  device.read();
  ASSERT_TRUE(kvaudio::awaitDeviceWork(10s)) << "the answer that came late was not dropped";
  kvaudio::Stream* s = openAtOnce();
  EXPECT_EQ(kvaudio::awaitStreamAnswer(s), DeviceState::playing);
  EXPECT_EQ(kvaudio::streamBackend(s), kvaudio::Backend::sdl);
  ASSERT_TRUE(kvaudio::startStream(s));
  EXPECT_TRUE(awaitTrue([&] { return device.soundRead() > 4096; }, 10s)) << "nothing heard";
  closeAtOnce(s);
}

// A sound server that takes the connection and never answers (PulseAudio's
// protocol on a Unix socket) is never handed to SDL, which would wait on
// it for good: each stream plays at once on the null output, said as not
// answering, and nothing is left waiting on the server, so that the next
// stream takes the device that is there then.
TEST(AudioDevice, AServerThatTakesTheConnectionAndNeverAnswersHoldsNothing)
{
  TempFolder folder;
  const MuteServer server(folder);
  ASSERT_TRUE(kvaudio::awaitDeviceWork(10s));
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  setenv("PULSE_SERVER", ("unix:" + server.path()).c_str(), 1);
  for (int stream = 0; stream < 2; ++stream) {
    kvaudio::Stream* s = openAtOnce();
    EXPECT_TRUE(returnsAtOnce([&] { EXPECT_TRUE(kvaudio::startStream(s)); }));
    ASSERT_TRUE(awaitTrue([&] { return stateOf(s) == DeviceState::notAnswering; }, 10s));
    EXPECT_TRUE(calledOn()) << "the null output does not play it";
    closeAtOnce(s);
  }
  EXPECT_TRUE(server.connected()) << "the server was never asked";

  expectHeardOnANewDevice(folder);
  unsetenv("PULSE_SERVER");
}

// A server that answers within the bound takes the stream's sound: none of
// it went to the null output meanwhile.
TEST(AudioDevice, AServerThatAnswersWithinTheBoundIsHeard)
{
  gCalls.store(0);
  TempFolder folder;
  Pipe device(folder);
  useDevice(device.path());
  kvaudio::Stream* s = openAtOnce();
  ASSERT_TRUE(kvaudio::startStream(s));
  std::this_thread::sleep_for(kvaudio::kDeviceAnswerBound / 3);
  EXPECT_EQ(stateOf(s), DeviceState::opening);
  EXPECT_EQ(gCalls.load(), 0) << "called before its device answered";
  device.read();
  ASSERT_TRUE(awaitTrue([&] { return stateOf(s) == DeviceState::playing; }, 10s));
  EXPECT_TRUE(awaitTrue([&] { return device.soundRead() > 4096; }, 10s)) << "nothing heard";
  closeAtOnce(s);
}

// A server that hangs in the middle of a play (its device takes nothing
// more) is said as not answering once the bound has passed, and a stop and
// a close still return at once; once it answers again, it plays again.
TEST(AudioDevice, AServerThatHangsDuringAPlayIsSaidAndHoldsNoCaller)
{
  TempFolder folder;
  Pipe device(folder);
  useDevice(device.path());
  device.read();
  kvaudio::Stream* s = openAtOnce();
  ASSERT_EQ(kvaudio::awaitStreamAnswer(s), DeviceState::playing);
  ASSERT_TRUE(kvaudio::startStream(s));
  ASSERT_TRUE(awaitTrue([&] { return device.soundRead() > 0; }, 10s));
  device.holdReading();
  ASSERT_TRUE(awaitTrue([&] { return stateOf(s) == DeviceState::notAnswering; }, 10s));
  device.read();
  EXPECT_TRUE(awaitTrue([&] { return stateOf(s) == DeviceState::playing; }, 10s));

  device.holdReading();
  ASSERT_TRUE(awaitTrue([&] { return stateOf(s) == DeviceState::notAnswering; }, 10s));
  EXPECT_TRUE(returnsAtOnce([&] { kvaudio::stopStream(s); }));
  closeAtOnce(s);
  EXPECT_FALSE(kvaudio::awaitDeviceWork(200ms)) << "the close did not wait on the server";
}

// A device lost in the middle of a play is said as gone; the next stream
// takes the device that is there again.
TEST(AudioDevice, ADeviceThatGoesAwayIsSaidAndTheNextStreamTakesOneThatCameBack)
{
  TempFolder folder;
  useDevice("/dev/full");
  kvaudio::Stream* s = openAtOnce();
  ASSERT_EQ(kvaudio::awaitStreamAnswer(s), DeviceState::playing);
  ASSERT_TRUE(kvaudio::startStream(s));
  ASSERT_TRUE(awaitTrue([&] { return stateOf(s) == DeviceState::gone; }, 10s));
  EXPECT_FALSE(kvaudio::isStreamDeviceAlive(s));
  closeAtOnce(s);

  expectHeardOnANewDevice(folder);
}

// No driver at all: the stream plays on the null output, said as no device.
// A driver that comes later (a sound server started after the program) is
// found by the next stream: SDL's audio is started afresh for it.
TEST(AudioDevice, ADriverThatComesLaterIsFoundByTheNextStream)
{
  TempFolder folder;
  useDevice(folder.root().path() + "/no folder/device", "none_at_all");
  kvaudio::Stream* s = openAtOnce();
  EXPECT_EQ(kvaudio::awaitStreamAnswer(s), DeviceState::none);
  ASSERT_TRUE(kvaudio::startStream(s));
  EXPECT_TRUE(calledOn()) << "the null output does not play it";
  closeAtOnce(s);
  ASSERT_TRUE(kvaudio::awaitDeviceWork(10s));

  expectHeardOnANewDevice(folder);
}

}  // namespace audio_device_test
