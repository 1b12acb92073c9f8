#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/decoder.h"
#include "platform/decoder_pvt.h"
#include "platform/files.h"
#include "platform/quitwatch.h"
#include "platform/threadstart.h"

extern char** environ;

namespace kvdecode {

namespace {

// How long a decoder that was killed is waited for before it is left to a
// later reaping.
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
  bool holdsRoom;
};
std::vector<Lingering> gLingering;
// Decoders run on the main thread and on the windows' page workers.
std::mutex gLingeringLock;

void closeFd(int& fd)
{
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

// Duplicates fd above the decoder's own descriptor numbers, so that no
// duplication in the child overwrites another's source.
int highCopy(int fd)
{
  return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, kHighFd);
}

// The program's environment, with the C library's allocator told to back
// large blocks with huge pages: a fresh process faults in every page of its
// picture, which costs more than the decoding itself on some machines.
std::vector<std::string> decoderEnvironment()
{
  constexpr const char* kTunables = "GLIBC_TUNABLES=";
  constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
  std::vector<std::string> environment;
  bool tuned = false;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (entry.starts_with(kTunables)) {
      entry += (entry.size() > std::strlen(kTunables) ? ":" : "") + std::string(kHugePages);
      tuned = true;
    }
    environment.push_back(std::move(entry));
  }
  if (!tuned)
    environment.push_back(std::string(kTunables) + kHugePages);
  return environment;
}

}  // namespace

namespace {

// The strings as the null-ended array of pointers that exec takes.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
  std::vector<char*> pointers;
  for (std::string& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program with `in`, `out` and `shared` as its descriptors 0, 1
// and 3, its error output as ours, and no other descriptor; no signal
// blocked, and the signals that end it (its processor-time limit among
// them) at their default actions.
bool spawn(const std::string& program, int in, int out, int shared, std::vector<std::string> args,
           pid_t* pid)
{
  std::vector<std::string> environment = decoderEnvironment();
  const std::vector<char*> argv = pointersTo(args), envp = pointersTo(environment);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, in, kFileFd);
  posix_spawn_file_actions_adddup2(&actions, out, kAnswerFd);
  posix_spawn_file_actions_adddup2(&actions, shared, kPixelsFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kPixelsFd + 1);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGXCPU, SIGXFSZ, SIGTERM, SIGINT, SIGHUP, SIGALRM, SIGCHLD})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int spawned =
      posix_spawn(pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned == 0;
}

}  // namespace

Decoder::Start Decoder::start(const kvfs::ReadableFile& file, const WireRequest& request,
                              bool roomTaken)
{
  if (!roomTaken && !kvsys::takeProcessRoom())
    return Start::noRoom;
  holdsRoom_ = true;
  const std::string program = programPath(request.movie);
  int pipeFds[2] = {-1, -1};
  if (program.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    giveBackRoom();
    return Start::failed;
  }
  answer_ = pipeFds[0];
  ::fcntl(answer_, F_SETFL, O_NONBLOCK);
  pixels_ = ::memfd_create("kovrelin-picture", MFD_CLOEXEC);
  int in = highCopy(file.fd()), out = highCopy(pipeFds[1]), shared = highCopy(pixels_);
  ::close(pipeFds[1]);
  std::vector<std::string> args = requestArguments(request);
  args.insert(args.begin(), program);
  const bool spawned =
      in >= 0 && out >= 0 && shared >= 0 && spawn(program, in, out, shared, args, &pid_);
  closeFd(in);
  closeFd(out);
  closeFd(shared);
  if (!spawned) {
    pid_ = -1;
    giveBackRoom();
    return Start::failed;
  }
  // A descriptor that becomes readable when the decoder ends, for the wait
  // beside the quit watch (glibc's own wrapper is not C++-ready here).
  pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) {
    kill();
    return Start::failed;
  }
  return Start::started;
}

void Decoder::giveBackRoom()
{
  if (std::exchange(holdsRoom_, false))
    kvsys::giveBackProcessRoom();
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

Decoder::Look Decoder::look() const
{
  Look look;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid_));
  FILE* f = std::fopen(path, "re");
  if (f == nullptr)
    return look;
  char line[1024];
  const size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = '\0';
  // The fields after the program's name (in parentheses, which the name
  // may hold too): its state, then ten fields, then the processor time it
  // used in user and in system mode, in clock ticks.
  const char* after = std::strrchr(line, ')');
  char state = 0;
  unsigned long long user = 0, system = 0;
  if (after == nullptr ||
      std::sscanf(after + 1, " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &state, &user,
                  &system) != 3)
    return look;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  look.known = ticks > 0;
  look.processor = std::chrono::milliseconds(ticks > 0 ? (user + system) * 1000 / ticks : 0);
  look.stopped = state == 'T' || state == 't';
  return look;
}

bool Decoder::ended()
{
  if (pid_ < 0)
    return true;
  int status = 0;
  pid_t done;
  do
    done = ::waitpid(pid_, &status, WNOHANG);
  while (done < 0 && errno == EINTR);
  if (done == 0)
    return false;
  status_ = status;
  pid_ = -1;
  closeFd(pidfd_);
  giveBackRoom();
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
  pollfd end = {pidfd_, POLLIN, 0};
  if (::poll(&end, 1, int(grace.count())) >= 0 && ended())
    return;
  {
    const std::lock_guard<std::mutex> hold(gLingeringLock);
    gLingering.push_back({pid_, pidfd_, std::exchange(holdsRoom_, false)});
  }
  pid_ = -1;
  pidfd_ = -1;
}

Decoder::~Decoder()
{
  kill();
  closeFd(answer_);
  closeFd(pixels_);
}

void reapLingering()
{
  const std::lock_guard<std::mutex> hold(gLingeringLock);
  std::erase_if(gLingering, [](Lingering& l) {
    if (::waitpid(l.pid, nullptr, WNOHANG) == 0)
      return false;
    closeFd(l.pidfd);
    if (l.holdsRoom)
      kvsys::giveBackProcessRoom();
    return true;
  });
}

namespace {

// The program beside the running one, else in the install's libexec folder;
// empty when neither is there.
std::string findProgram(const std::string& name)
{
  const FileRef folder = kvfs::executableFolder();
  if (folder.empty())
    return std::string();
  for (const std::string& path :
       {folder.path() + "/" + name, folder.path() + "/../libexec/kovrelin/" + name})
    if (::access(path.c_str(), X_OK) == 0)
      return path;
  return std::string();
}

}  // namespace

std::string programPath(bool movie)
{
  if (!gProgramForTesting.empty())
    return gProgramForTesting;
  static const std::string pictures = findProgram("kovrelin-decode");
  static const std::string movies = findProgram("kovrelin-decode-movie");
  return movie ? movies : pictures;
}

void setProgramForTesting(const std::string& path)
{
  gProgramForTesting = path;
}

}  // namespace kvdecode
