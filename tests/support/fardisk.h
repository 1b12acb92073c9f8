// The tests' far disk for unit tests that need a FUSE disk.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/platform/tempfolder.h"

// A folder served through the tests' far disk (tests/tools/farfs.c), every
// request to it late by the delay: a call by path pays one for each part
// of the path, and a step of the write is many calls. Unmounted, its
// server ended, with the object; not mounted where no FUSE mount can be
// made (why() says why).
class FarDisk
{
public:
  FarDisk(const TempFolder& work, int delayMs)
  {
    const std::string farfs = std::string(KV_BINARY_DIR) + "/tests/tools/kv_farfs";
    if (::access(farfs.c_str(), X_OK) != 0) {
      why_ = "no " + farfs;
      return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "no /dev/fuse to open";
      return;
    }
    const std::string source = work.folder("source").path();
    mount_ = work.folder("far").path();
    control_ = work.ref("far.control").path();
    const std::string& control = control_;
    const std::string delay = std::to_string(delayMs);
    server_ = ::fork();
    if (server_ == 0) {
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      ::execl(farfs.c_str(), farfs.c_str(), source.c_str(), mount_.c_str(), control.c_str(),
              delay.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!mountedNow() && std::chrono::steady_clock::now() < deadline) {
      if (server_ < 0 || ::waitpid(server_, nullptr, WNOHANG) != 0) {
        server_ = -1;
        why_ = "farfs ended at once: no FUSE mount can be made here";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    mounted_ = mountedNow();
    if (!mounted_)
      why_ = "farfs not mounted 30 s after its start";
  }
  ~FarDisk()
  {
    if (mounted_ && ::umount2(mount_.c_str(), MNT_DETACH) != 0)
      std::system(("fusermount3 -uz '" + mount_ + "'").c_str());
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }
  FarDisk(const FarDisk&) = delete;
  FarDisk& operator=(const FarDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return mount_; }

  // Puts the words (see farfs.c) in force: true once the server says they
  // hold, within 10 s.
  bool control(const std::string& words)
  {
    const std::string serial = std::to_string(++serial_);
    std::ofstream(control_ + ".part") << words << " serial=" << serial << "\n";
    if (::rename((control_ + ".part").c_str(), control_.c_str()) != 0)
      return false;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      std::ifstream ack(control_ + ".ack");
      std::string said;
      if (ack >> said && said == serial)
        return true;
    }
    return false;
  }

private:
  // From the kernel's table: a look at the folder itself would wait on it.
  bool mountedNow() const
  {
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, rest;
    while (mounts >> device >> point && std::getline(mounts, rest))
      if (point == mount_)
        return true;
    return false;
  }

  std::string mount_;
  std::string control_;
  std::string why_;
  int serial_ = 0;
  pid_t server_ = -1;
  bool mounted_ = false;
};
