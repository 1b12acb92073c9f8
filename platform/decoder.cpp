#include "platform/decoder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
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
// Decoders that run at once (decodeAll), at most one a processor.
constexpr size_t kParallelDecoders = 4;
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
  // Reaps the decoder if it has ended by itself; true once it has.
  bool ended() { return reap(false); }
  void kill();
  int64_t residentBytes() const;
  // Readable once the process has ended.
  int endFd() const { return pidfd_; }
  // Its exit status, once it ended by itself.
  int status() const { return status_; }
  int answerFd() const { return answer_; }
  int pixelsFd() const { return pixels_; }

private:
  bool reap(bool wait);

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
  std::vector<std::string> environment = decoderEnvironment();
  std::vector<char*> envp;
  for (std::string& e : environment)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  const int spawned =
      ready ? posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data())
            : -1;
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

// Copies `bytes` bytes of the shared file into *out. The copy is backed by
// huge pages where the system gives them: faulting in a picture's memory 4
// KiB at a time costs more than the copy itself on some machines.
bool copyShared(int fd, size_t bytes, std::vector<uint8_t>* out)
{
  void* mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (mapped == MAP_FAILED)
    return false;
  out->reserve(bytes);
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  const uintptr_t start = (uintptr_t(out->data()) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (uintptr_t(out->data()) + bytes) & ~(kHugePage - 1);
  if (end > start)
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  const auto* from = static_cast<const uint8_t*>(mapped);
  out->assign(from, from + bytes);
  ::munmap(mapped, bytes);
  return true;
}

// The pixels the decoder left in the shared file: exactly width x height
// of them, within what was asked. The decoder has ended: nothing changes
// the file any more.
bool readPixels(int fd, const WireAnswer& answer, const WireRequest& request, kvimg::Pixels* out)
{
  const int64_t w = answer.width, h = answer.height;
  if (!kvimg::sizeAllowed(w, h) || w * h > request.maxPixels ||
      (request.page && request.width > 0 && (w != request.width || h != request.height)))
    return false;
  struct stat st;
  const size_t bytes = size_t(w * h * 4);
  if (::fstat(fd, &st) != 0 || st.st_size != off_t(bytes) || !copyShared(fd, bytes, &out->argb))
    return false;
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

// A job whose decoder is under way, when it must be done, and the memory
// it held when last looked at.
struct Running
{
  Job* job;
  WireRequest wire;
  Clock::time_point deadline;
  std::unique_ptr<Decoder> decoder;
  int64_t resident = 0;
};

// The outcome of a job refused before any decoder starts; decoded when
// it is to be decoded.
Outcome refusedAtOnce(const Job& job)
{
  if (job.file == nullptr || !job.file->isOpen() || job.file->size() == 0)
    return Outcome::unreadable;
  if (job.file->size() > job.request.limits.fileBytes)
    return Outcome::tooLarge;
  return kvquit::requested() ? Outcome::quit : Outcome::decoded;
}

// The decoders of one decodeAll. Up to kParallelDecoders run at once, and
// together they hold no more memory than one of them may: past that, the
// one started last is ended and its job put back, to run later by itself
// with the whole bound, so that a picture is never refused for what the
// others held.
class Batch
{
public:
  explicit Batch(std::vector<Job>& jobs) : anyEnded_(::epoll_create1(EPOLL_CLOEXEC))
  {
    for (Job& job : jobs)
      waiting_.push_back(&job);
  }
  ~Batch()
  {
    running_.clear();
    if (anyEnded_ >= 0)
      ::close(anyEnded_);
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  void run()
  {
    for (start(); !running_.empty(); start()) {
      Clock::time_point wake = Clock::now() + kMemoryWatch;
      for (const Running& r : running_)
        wake = std::min(wake, r.deadline);
      // Readable as soon as any decoder under way ends.
      if (kvquit::waitReadable(anyEnded_, wake) == kvquit::Wait::quit)
        return quit();
      settle();
      shareMemory();
    }
  }

private:
  // Starts the jobs waiting while there is room; a job put back runs only
  // once no other does, and nothing starts beside it.
  void start()
  {
    if (!running_.empty() && (alone_ || !putBack_.empty()))
      return;
    alone_ = false;
    if (!putBack_.empty()) {
      Job* job = putBack_.front();
      putBack_.pop_front();
      alone_ = startOne(*job);
      return;
    }
    while (running_.size() < parallel() && !waiting_.empty()) {
      Job* job = waiting_.front();
      waiting_.pop_front();
      startOne(*job);
    }
  }

  static size_t parallel()
  {
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kParallelDecoders);
  }

  // Starts the job's decoder; false, with the job done, for a job refused
  // at once or a decoder that does not start.
  bool startOne(Job& job)
  {
    job.outcome = refusedAtOnce(job);
    if (job.outcome != Outcome::decoded)
      return false;
    Running r{&job, wireRequestOf(*job.file, job.request), Clock::now() + job.request.deadline,
              std::make_unique<Decoder>()};
    if (!r.decoder->start(*job.file, r.wire)) {
      job.outcome = Outcome::noDecoder;
      return false;
    }
    epoll_event watch{};
    watch.events = EPOLLIN;
    if (anyEnded_ >= 0)
      ::epoll_ctl(anyEnded_, EPOLL_CTL_ADD, r.decoder->endFd(), &watch);
    running_.push_back(std::move(r));
    return true;
  }

  // Settles every decoder under way that has ended, passed its deadline or
  // holds more memory than its job allows.
  void settle()
  {
    std::erase_if(running_, [](Running& r) {
      Job& job = *r.job;
      if (r.decoder->ended()) {
        job.outcome = ended(*r.decoder, r.wire, &job.pixels, &job.detail);
        return true;
      }
      if (Clock::now() >= r.deadline) {
        job.outcome = Outcome::tooSlow;
        return true;
      }
      r.resident = r.decoder->residentBytes();
      if (r.resident <= job.request.memoryBytes)
        return false;
      job.outcome = Outcome::tooMuchMemory;
      return true;
    });
  }

  void shareMemory()
  {
    int64_t held = 0, bound = 0;
    for (const Running& r : running_) {
      held += r.resident;
      bound = std::max(bound, r.job->request.memoryBytes);
    }
    if (running_.size() < 2 || held <= bound)
      return;
    putBack_.push_back(running_.back().job);
    running_.pop_back();
  }

  void quit()
  {
    for (Running& r : running_)
      r.job->outcome = Outcome::quit;
    running_.clear();
    for (auto* queue : {&waiting_, &putBack_})
      for (Job* job : *queue)
        job->outcome = Outcome::quit;
  }

  int anyEnded_;
  std::deque<Job*> waiting_;
  std::deque<Job*> putBack_;  // to run again, each by itself
  std::vector<Running> running_;
  bool alone_ = false;  // the decoder under way is a job put back
};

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

void decodeAll(std::vector<Job>& jobs)
{
  reapLingering();
  for (Job& job : jobs) {
    job.pixels = kvimg::Pixels{};
    job.detail.clear();
  }
  Batch(jobs).run();
}

Outcome decode(const kvfs::ReadableFile& file, const Request& request, kvimg::Pixels* out,
               std::string* detail)
{
  std::vector<Job> jobs(1);
  jobs[0].file = &file;
  jobs[0].request = request;
  decodeAll(jobs);
  *out = std::move(jobs[0].pixels);
  if (detail != nullptr)
    *detail = std::move(jobs[0].detail);
  return jobs[0].outcome;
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
