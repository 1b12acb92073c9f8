#include "platform/decoder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/decodewire.h"
#include "platform/files.h"
#include "platform/quitwatch.h"

extern char** environ;

namespace kvdecode {

namespace {

using Clock = std::chrono::steady_clock;

// How often the decoder's resident memory is looked at while it works.
constexpr std::chrono::milliseconds kMemoryWatch{10};
// How long a decoder that was killed is waited for before it is left to a
// later reaping (one stuck in an uninterruptible read ends when the read
// does).
constexpr std::chrono::milliseconds kKillGrace{1000};
// Descriptors at or above this number are free of the decoder's own 0-3.
constexpr int kHighFd = 10;

std::string gProgramForTesting;

// Decoders that were killed but had not ended within kKillGrace: reaped,
// without waiting, at every later decode.
struct Lingering
{
  pid_t pid;
  int pidfd;
};
std::vector<Lingering> gLingering;

void closeFd(int& fd)
{
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

void reapLingering()
{
  std::erase_if(gLingering, [](Lingering& l) {
    if (::waitpid(l.pid, nullptr, WNOHANG) == 0)
      return false;
    closeFd(l.pidfd);
    return true;
  });
}

// One decoder process and the descriptors the program keeps of it. Ending
// the object ends the process and reaps it.
class Decoder
{
public:
  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder()
  {
    kill();
    closeFd(answer_);
    closeFd(pixels_);
  }

  bool start(const kvfs::ReadableFile& file, const WireRequest& request);
  // Waits until the decoder ends, the deadline passes, it holds more than
  // memoryBytes or a quit is asked for; decoded means it ended by itself.
  Outcome await(Clock::time_point deadline, int64_t memoryBytes);
  // Its exit status, once it ended by itself.
  int status() const { return status_; }
  int answerFd() const { return answer_; }
  int pixelsFd() const { return pixels_; }

private:
  bool reap(bool wait);
  void kill();
  int64_t residentBytes() const;

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int answer_ = -1;  // the read end of the decoder's standard output
  int pixels_ = -1;  // the shared memory file
  int status_ = 0;
};

// Duplicates fd above the decoder's own descriptor numbers, so that no
// duplication in the child overwrites another's source.
int highCopy(int fd)
{
  return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, kHighFd);
}

bool Decoder::start(const kvfs::ReadableFile& file, const WireRequest& request)
{
  const std::string program = programPath();
  int pipeFds[2] = {-1, -1};
  if (program.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0)
    return false;
  answer_ = pipeFds[0];
  ::fcntl(answer_, F_SETFL, O_NONBLOCK);
  pixels_ = ::memfd_create("kovrelin-picture", MFD_CLOEXEC);
  int in = highCopy(file.fd()), out = highCopy(pipeFds[1]), shared = highCopy(pixels_);
  ::close(pipeFds[1]);

  std::vector<std::string> args = requestArguments(request);
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, in, kFileFd);
  posix_spawn_file_actions_adddup2(&actions, out, kAnswerFd);
  posix_spawn_file_actions_adddup2(&actions, shared, kPixelsFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kPixelsFd + 1);
  // The decoder starts with no signal blocked, and the signals that end it
  // (its processor-time limit among them) at their default actions.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGXCPU, SIGXFSZ, SIGTERM, SIGINT, SIGHUP, SIGALRM, SIGCHLD})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const bool ready = in >= 0 && out >= 0 && shared >= 0;
  const int spawned =
      ready ? posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ) : -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  closeFd(in);
  closeFd(out);
  closeFd(shared);
  if (spawned != 0) {
    pid_ = -1;
    return false;
  }
  // A descriptor that becomes readable when the decoder ends, for the wait
  // beside the quit watch (glibc's own wrapper is not C++-ready here).
  pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) {
    kill();
    return false;
  }
  return true;
}

int64_t Decoder::residentBytes() const
{
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid_));
  FILE* f = std::fopen(path, "re");
  if (f == nullptr)
    return 0;
  long long size = 0, resident = 0;
  const int read = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  return read == 2 ? resident * ::sysconf(_SC_PAGESIZE) : 0;
}

// Reaps the decoder when it has ended (with `wait`, waiting for it); true
// once it is reaped.
bool Decoder::reap(bool wait)
{
  if (pid_ < 0)
    return true;
  int status = 0;
  pid_t done;
  do
    done = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
  while (done < 0 && errno == EINTR);
  if (done == 0)
    return false;
  status_ = status;
  pid_ = -1;
  closeFd(pidfd_);
  return true;
}

void Decoder::kill()
{
  if (pid_ < 0)
    return;
  ::kill(pid_, SIGKILL);
  // A killed process ends at once unless it is inside a read that cannot be
  // broken off; the wait is short then, and shorter still once a quit is
  // asked for.
  const auto grace = kvquit::requested() ? kKillGrace / 10 : kKillGrace;
  pollfd ended = {pidfd_, POLLIN, 0};
  if (::poll(&ended, 1, int(grace.count())) >= 0 && reap(false))
    return;
  gLingering.push_back({pid_, pidfd_});
  pid_ = -1;
  pidfd_ = -1;
}

Outcome Decoder::await(Clock::time_point deadline, int64_t memoryBytes)
{
  for (;;) {
    const Clock::time_point now = Clock::now();
    const kvquit::Wait wait = kvquit::waitReadable(pidfd_, std::min(deadline, now + kMemoryWatch));
    if (wait == kvquit::Wait::quit) {
      kill();
      return Outcome::quit;
    }
    if (wait == kvquit::Wait::ready && reap(true))
      return Outcome::decoded;
    if (Clock::now() >= deadline) {
      kill();
      return Outcome::tooSlow;
    }
    if (residentBytes() > memoryBytes) {
      kill();
      return Outcome::tooMuchMemory;
    }
  }
}

// Everything the decoder wrote to its standard output (it has ended: the
// pipe holds it all), up to one byte more than the longest answer.
std::vector<uint8_t> readAnswer(int fd)
{
  std::vector<uint8_t> bytes(64 + kMaxDetail);
  size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    have += size_t(n);
  }
  bytes.resize(have);
  return bytes;
}

// The pixels the decoder left in the shared file: exactly width x height
// of them, within what was asked.
bool readPixels(int fd, const WireAnswer& answer, const WireRequest& request, kvimg::Pixels* out)
{
  const int64_t w = answer.width, h = answer.height;
  if (!kvimg::sizeAllowed(w, h) || w * h > request.maxPixels ||
      (request.page && request.width > 0 && (w != request.width || h != request.height)))
    return false;
  struct stat st;
  const size_t bytes = size_t(w * h * 4);
  if (::fstat(fd, &st) != 0 || st.st_size != off_t(bytes))
    return false;
  out->argb.resize(bytes);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::pread(fd, out->argb.data() + done, bytes - done, off_t(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += size_t(n);
  }
  out->width = int32_t(w);
  out->height = int32_t(h);
  return true;
}

Outcome outcomeOfStatus(WireStatus status)
{
  switch (status) {
    case WireStatus::decoded:
      return Outcome::decoded;
    case WireStatus::tooLarge:
      return Outcome::tooLarge;
    case WireStatus::noMemory:
      return Outcome::tooMuchMemory;
    case WireStatus::changed:
      return Outcome::changed;
    case WireStatus::unreadable:
      break;
  }
  return Outcome::unreadable;
}

// What a decoder that ended by itself gave.
Outcome ended(const Decoder& decoder, const WireRequest& request, kvimg::Pixels* out,
              std::string* detail)
{
  const int status = decoder.status();
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
    return Outcome::tooSlow;
  const std::vector<uint8_t> bytes = readAnswer(decoder.answerFd());
  WireAnswer answer;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      !parseAnswer(bytes.data(), bytes.size(), &answer))
    return Outcome::decoderStopped;
  if (detail != nullptr)
    *detail = answer.detail;
  if (answer.status != WireStatus::decoded)
    return outcomeOfStatus(answer.status);
  if (!readPixels(decoder.pixelsFd(), answer, request, out)) {
    *out = kvimg::Pixels{};
    if (detail != nullptr)
      *detail = "the pixels are not those announced";
    return Outcome::decoderStopped;
  }
  return Outcome::decoded;
}

WireRequest wireRequestOf(const kvfs::ReadableFile& file, const Request& request)
{
  WireRequest w;
  w.parent = ::getpid();
  w.fileBytes = file.size();
  w.maxPixels = request.limits.pixels;
  w.memoryBytes = request.memoryBytes;
  const double seconds = std::chrono::duration<double>(request.deadline).count();
  w.cpuSeconds = std::clamp<int64_t>(int64_t(std::ceil(seconds)), 1, 3600);
  w.page = request.page;
  w.width = request.width;
  w.height = request.height;
  w.onWhite = request.onWhite;
  return w;
}

struct OutcomeText
{
  Outcome outcome;
  const char* text;
};

constexpr OutcomeText kReasons[] = {
    {Outcome::tooLarge, "it is too large to use as a picture"},
    {Outcome::tooSlow, "it takes too long to draw"},
    {Outcome::tooMuchMemory, "it needs more memory than a picture may use"},
    {Outcome::unreadable, "it cannot be read as a picture"},
    {Outcome::changed, "it changed while it was read"},
    {Outcome::decoderStopped, "the picture decoder stopped before it answered"},
    {Outcome::noDecoder, "the picture decoder (kovrelin-decode) cannot be started"},
    {Outcome::quit, "the program is quitting"},
};

}  // namespace

Outcome decode(const kvfs::ReadableFile& file, const Request& request, kvimg::Pixels* out,
               std::string* detail)
{
  *out = kvimg::Pixels{};
  if (detail != nullptr)
    detail->clear();
  reapLingering();
  if (!file.isOpen() || file.size() == 0)
    return Outcome::unreadable;
  if (file.size() > request.limits.fileBytes)
    return Outcome::tooLarge;
  if (kvquit::requested())
    return Outcome::quit;
  const WireRequest wire = wireRequestOf(file, request);
  Decoder decoder;
  if (!decoder.start(file, wire))
    return Outcome::noDecoder;
  const Outcome waited = decoder.await(Clock::now() + request.deadline, request.memoryBytes);
  return waited == Outcome::decoded ? ended(decoder, wire, out, detail) : waited;
}

const char* reasonText(Outcome outcome)
{
  for (const OutcomeText& r : kReasons)
    if (r.outcome == outcome)
      return r.text;
  return "";
}

Outcome outcomeOfReason(const std::string& text)
{
  for (const OutcomeText& r : kReasons)
    if (text == r.text)
      return r.outcome;
  return Outcome::decoded;
}

std::string programPath()
{
  if (!gProgramForTesting.empty())
    return gProgramForTesting;
  static const std::string found = [] {
    const FileRef folder = kvfs::executableFolder();
    if (folder.empty())
      return std::string();
    for (const std::string& path : {folder.path() + "/kovrelin-decode",
                                    folder.path() + "/../libexec/kovrelin/kovrelin-decode"})
      if (::access(path.c_str(), X_OK) == 0)
        return path;
    return std::string();
  }();
  return found;
}

void setProgramForTesting(const std::string& path)
{
  gProgramForTesting = path;
}

}  // namespace kvdecode
