// SDL's disk audio driver as a sound server for tests: its file, a named
// pipe, is the device. Without a reader the driver's open waits, as for a
// server that does not answer; read later, the server answers late; no
// longer read, the server hangs in the middle of a play.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/audio.h"
#include "tests/platform/tempfolder.h"

namespace kvaudiotest {

using namespace std::chrono_literals;

// SDL's disk driver writing to `file` from the next open on; `driver` is
// what SDL starts with when it is started afresh.
inline void useDevice(const std::string& file, const char* driver = "disk")
{
  // Set while SDL reads nothing of it: the device thread has done all it
  // was asked.
  ASSERT_TRUE(kvaudio::awaitDeviceWork(10s));
  setenv("SDL_AUDIODRIVER", driver, 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "5", 1);
}

// A named pipe as the disk driver's device: its reader comes when the test
// says, reads what it is told to, at every opening of the device, and
// counts the samples of 0.5 it read (a test's sound).
class Pipe
{
public:
  explicit Pipe(const TempFolder& folder) : path_(folder.root().path() + "/device")
  {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
  }
  ~Pipe()
  {
    read();
    // The devices close behind their streams; then the reader, waiting for
    // the next opening, is let go by one of the test's own.
    EXPECT_TRUE(kvaudio::awaitDeviceWork(10s));
    ended_.store(true);
    while (reader_.joinable() && !finished_.load()) {
      if (const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
        ::close(fd);
      std::this_thread::sleep_for(1ms);
    }
    if (reader_.joinable())
      reader_.join();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  const std::string& path() const { return path_; }
  // The reader comes (once), or reads again.
  void read()
  {
    reading_.store(true);
    if (!reader_.joinable())
      reader_ = std::thread([this] { readEachOpening(); });
  }
  // The reader no longer reads (it keeps the pipe open): the device's
  // writes wait once the pipe is full.
  void holdReading() { reading_.store(false); }
  long soundRead() const { return sound_.load(); }

private:
  void readEachOpening()
  {
    while (!ended_.load()) {
      const int fd = ::open(path_.c_str(), O_RDONLY);  // until a writer comes
      if (fd < 0)
        break;
      readUntilClosed(fd);
      ::close(fd);
    }
    finished_.store(true);
  }
  void readUntilClosed(int fd)
  {
    float block[1024];
    for (;;) {
      if (!reading_.load()) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      const ssize_t n = ::read(fd, block, sizeof block);
      if (n <= 0)
        return;
      for (ssize_t i = 0; i < n / ssize_t(sizeof(float)); ++i)
        if (block[i] == 0.5f)
          sound_.fetch_add(1);
    }
  }

  std::string path_;
  std::atomic<bool> reading_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> finished_{false};
  std::atomic<long> sound_{0};
  std::thread reader_;
};

}  // namespace kvaudiotest
