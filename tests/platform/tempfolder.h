// A temporary folder for tests that work on real files, removed with
// everything in it when the test ends.
#pragma once

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/capability.h>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/files.h"

class TempFolder
{
public:
  TempFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvtestXXXXXX").string();
    if (mkdtemp(pattern.data()))
      root_ = FileRef::fromPath(pattern);
  }
  ~TempFolder()
  {
    std::error_code ec;
    if (!root_.empty())
      std::filesystem::remove_all(root_.path(), ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const FileRef& root() const { return root_; }
  FileRef ref(const std::string& relative) const
  {
    return FileRef::fromPath(root_.path() + "/" + relative);
  }

  // Writes a file (folders on the way are made) and returns its reference.
  FileRef write(const std::string& relative, const std::string& bytes = "") const
  {
    FileRef file = ref(relative);
    std::filesystem::create_directories(file.parent);
    std::ofstream(file.path(), std::ios::binary) << bytes;
    return file;
  }
  FileRef folder(const std::string& relative) const
  {
    FileRef f = ref(relative);
    std::filesystem::create_directories(f.path());
    return f;
  }
  // Makes a pipe (FIFO) that no one writes to: opened the ordinary way, a
  // reader would wait on it for ever.
  FileRef pipe(const std::string& relative) const
  {
    FileRef p = ref(relative);
    std::filesystem::create_directories(p.parent);
    ::mkfifo(p.path().c_str(), 0600);
    return p;
  }
  static std::string read(const FileRef& file)
  {
    std::ifstream in(file.path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Whether this folder's file system keeps user extended attributes.
  bool xattrSupported() const
  {
    FileRef probe = write(".xattr-probe");
    bool ok = setxattr(probe.path().c_str(), "user.probe", "x", 1, 0) == 0;
    std::filesystem::remove(probe.path());
    return ok;
  }

private:
  FileRef root_;
};

// Makes every write that would grow a file past `bytes` fail with EFBIG
// instead of killing the process: for death-test children that check how a
// failed write is reported.
inline void LimitFileSizeForThisProcess(rlim_t bytes)
{
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// Whether this process runs under ThreadSanitizer with other threads than
// the calling one (GLib's own, once started, stay for good).
inline bool ThreadedUnderThreadSanitizer()
{
#if defined(__SANITIZE_THREAD__)
  constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
  constexpr bool kThreadSanitizer = __has_feature(thread_sanitizer);
#else
  constexpr bool kThreadSanitizer = false;
#endif
  if (!kThreadSanitizer)
    return false;
  namespace fs = std::filesystem;
  std::error_code error;
  const auto tasks = fs::directory_iterator("/proc/self/task", error);
  return !error && std::distance(fs::begin(tasks), fs::end(tasks)) > 1;
}

// Runs the check as an ordinary user (nobody) in a child process when this
// process runs as root, who may read and write everything; as itself
// otherwise. True when the check held. ThreadSanitizer ends a child that
// starts a thread after the fork of a process whose other threads run:
// there the test is skipped (the sanitizer build's run checks it) and true
// comes back.
inline bool RunAsOrdinaryUser(const std::function<bool()>& check)
{
  if (::geteuid() != 0)
    return check();
  if (ThreadedUnderThreadSanitizer()) {
    [] {
      GTEST_SKIP() << "a check as an ordinary user needs a fork, which ThreadSanitizer "
                      "cannot follow once other threads run";
    }();
    return true;
  }
  pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && check();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// While one lives, the thread that made it, and every thread that thread
// starts meanwhile, is held to files' modes and owners as an ordinary user
// is: root's power to read and search any file (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH) is set aside, so that a file of mode 000 refuses
// it. Nothing changes for a process without that power. A thread started
// before keeps what it had. Capabilities are a thread's own: the end gives
// them back to the thread that made it alone.
class HeldToModes
{
public:
  HeldToModes()
  {
    taken_ = ::syscall(SYS_capget, &header_, before_) == 0;
    if (!taken_)
      return;
    __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3];
    std::copy(std::begin(before_), std::end(before_), held);
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
      held[capability / 32].effective &= ~(uint32_t(1) << (capability % 32));
    ::syscall(SYS_capset, &header_, held);
  }
  ~HeldToModes()
  {
    if (taken_)
      ::syscall(SYS_capset, &header_, before_);
  }
  HeldToModes(const HeldToModes&) = delete;
  HeldToModes& operator=(const HeldToModes&) = delete;

private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct before_[_LINUX_CAPABILITY_U32S_3]{};
  bool taken_ = false;
};

// A write lease on a regular file, held by this process for as long as the
// object lives: another opening of the file then waits (45 s by default)
// for the lease to be given up, or, asked not to wait, is refused at once.
// A regular file whose opening would wait, made without a special file
// system or the superuser. The lease's break signal is ignored meanwhile.
class HeldLease
{
public:
  explicit HeldLease(const FileRef& file)
  {
    previous_ = ::signal(SIGIO, SIG_IGN);
    fd_ = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
  }
  ~HeldLease()
  {
    if (held_)
      ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    if (fd_ >= 0)
      ::close(fd_);
    ::signal(SIGIO, previous_);
  }
  HeldLease(const HeldLease&) = delete;
  HeldLease& operator=(const HeldLease&) = delete;

  // False where the file system keeps no leases.
  bool held() const { return held_; }

private:
  int fd_ = -1;
  bool held_ = false;
  sighandler_t previous_ = SIG_DFL;
};

// Runs `read` (which may open the pipe `pipe`) on a thread and tells whether
// it finished within five seconds. A read that waits on the pipe instead is
// freed by a writer's opening of it, again and again until it ends, so that
// such a fault fails the test and never hangs it.
inline bool FinishesWithoutWaitingOn(const FileRef& pipe, const std::function<void()>& read)
{
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread reader([&] {
    read();
    done.set_value();
  });
  const bool inTime = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    const int writer = ::open(pipe.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
      ::close(writer);
  }
  reader.join();
  return inTime;
}

// The names in the folder, in byte order.
inline std::vector<std::string> namesIn(const FileRef& folder)
{
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
