#include "platform/decoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/decoder_pvt.h"
#include "platform/decodewire.h"
#include "platform/files.h"
#include "platform/processors.h"
#include "platform/quitwatch.h"
#include "platform/threadstart.h"

namespace kvdecode {

namespace {

using Clock = std::chrono::steady_clock;

// How often the decoder's resident memory, processor time and state are
// looked at while it works.
constexpr std::chrono::milliseconds kMemoryWatch{10};
// Decoders that run at once (decodeAll), at most one a processor.
constexpr size_t kParallelDecoders = 4;
// How long a batch waits for room for one decoder while the program's own
// threads hold it all, and how often it looks.
constexpr std::chrono::milliseconds kRoomWait{3000};
constexpr std::chrono::milliseconds kRoomLook{20};
constexpr const char* kNoRoomText =
    "too many processes and threads run for this user to start a decoder now";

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

// A page or a movie's frame comes at exactly the size asked for; a picture
// asked for at a size comes at most that large a side, or whole when it has
// no more pixels than that size.
bool sizeAsAsked(int64_t w, int64_t h, const WireRequest& request)
{
  if (request.width <= 0 || request.height <= 0)
    return true;
  if (request.page || request.movie)
    return w == request.width && h == request.height;
  return (w <= request.width && h <= request.height) ||
         w * h <= int64_t(request.width) * request.height;
}

// The pixels the decoder left in the shared file: exactly width x height
// of them, within what was asked. The decoder has ended: nothing changes
// the file any more.
bool readPixels(int fd, const WireAnswer& answer, const WireRequest& request, kvimg::Pixels* out)
{
  const int64_t w = answer.width, h = answer.height;
  if (!kvimg::sizeAllowed(w, h) || w * h > request.maxPixels || !sizeAsAsked(w, h, request))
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
    case WireStatus::notAMovie:
      return Outcome::notAMovie;
    case WireStatus::notAPicture:
      return Outcome::notAPicture;
    case WireStatus::kindNotRead:
      return Outcome::kindNotRead;
    case WireStatus::pictureKindNotRead:
      return Outcome::pictureKindNotRead;
    case WireStatus::unreadable:
      break;
  }
  return Outcome::unreadable;
}

// The files whose decoders used up their processor time, each with how
// many times, the most recent last: a file refused so once is tried again,
// and refused so kTimesTooSlowKept times it is its own cost. Shared by the
// decode workers and the main thread.
class SlowFiles
{
public:
  // One more decode of the file (as a picture or as a movie) used up its
  // processor time: how many have now.
  int count(const kvfs::FileStamp& stamp, bool movie)
  {
    const std::lock_guard<std::mutex> hold(lock_);
    auto found = std::find_if(files_.begin(), files_.end(),
                              [&](const File& f) { return f.stamp == stamp && f.movie == movie; });
    File file = found != files_.end() ? *found : File{stamp, movie, 0};
    if (found != files_.end())
      files_.erase(found);
    ++file.times;
    if (files_.size() >= kKept)
      files_.erase(files_.begin());
    files_.push_back(file);
    return file.times;
  }

  static SlowFiles& shared()
  {
    static SlowFiles* files = new SlowFiles;
    return *files;
  }

private:
  static constexpr size_t kKept = 64;
  struct File
  {
    kvfs::FileStamp stamp;
    bool movie;
    int times;
  };
  std::mutex lock_;
  std::vector<File> files_;
};

// The job's decoder used up its processor time.
Outcome usedUpItsTime(Job* job)
{
  job->processorLimit = true;
  job->timesTooSlow = SlowFiles::shared().count(job->file->stamp(), job->request.movie);
  return Outcome::tooSlow;
}

// What a decoder that ended by itself gave the job.
Outcome ended(const Decoder& decoder, const WireRequest& request, Job* job)
{
  const int status = decoder.status();
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
    return usedUpItsTime(job);
  const std::vector<uint8_t> bytes = readAnswer(decoder.answerFd());
  WireAnswer answer;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      !parseAnswer(bytes.data(), bytes.size(), &answer))
    return Outcome::decoderStopped;
  job->detail = answer.detail;
  if (answer.status != WireStatus::decoded)
    return outcomeOfStatus(answer.status);
  if (!readPixels(decoder.pixelsFd(), answer, request, &job->pixels)) {
    job->pixels = kvimg::Pixels{};
    job->detail = "the pixels are not those announced";
    return Outcome::decoderStopped;
  }
  job->tracks = std::move(answer.tracks);
  return Outcome::decoded;
}

WireRequest wireRequestOf(const kvfs::ReadableFile& file, const Request& request)
{
  WireRequest w;
  w.parent = ::getpid();
  w.fileBytes = file.size();
  w.maxPixels = request.limits.pixels;
  w.memoryBytes = request.memoryBytes;
  // The decoder's own limit stands behind the program's watch: SIGXCPU a
  // little after the program would have ended it.
  const double seconds = std::chrono::duration<double>(request.processorTime).count();
  w.cpuSeconds = std::clamp<int64_t>(int64_t(std::ceil(seconds)) + 1, 1, 3600);
  w.page = request.page;
  w.width = request.width;
  w.height = request.height;
  w.onWhite = request.onWhite;
  w.movie = request.movie;
  w.name = request.name;
  return w;
}

// A job whose decoder is under way, the time it has waited, and the
// memory it held when last looked at.
struct Running
{
  Job* job;
  WireRequest wire;
  WaitedTime waited;
  std::unique_ptr<Decoder> decoder;
  int64_t resident = 0;
};

// The outcome of a job refused before any decoder starts; decoded when
// it is to be decoded.
Outcome refusedAtOnce(const Job& job)
{
  if (job.file == nullptr || !job.file->isOpen())
    return Outcome::unreadable;
  if (job.file->size() == 0)
    return job.request.movie ? Outcome::notAMovie : Outcome::notAPicture;
  if (!job.request.movie && job.file->size() > job.request.limits.fileBytes)
    return Outcome::tooLarge;
  return kvquit::requested() ? Outcome::quit : Outcome::decoded;
}

// The decoders of one decodeAll. Up to kParallelDecoders run at once, and
// together they hold no more memory than one of them may: past that, the
// one started last is ended and its job put back, to run later by itself
// with the whole bound, so that a picture is never refused for what the
// others held; a job whose deadline passed beside others runs again by
// itself too. Each decoder is a process the user's limit on processes
// counts with the program's threads: where their room is short, fewer run,
// down to one; with no room for one, the batch waits a while for the
// program's threads to give some back, then refuses the jobs left for now.
class Batch
{
public:
  Batch(std::vector<Job>& jobs, const std::atomic<bool>* cancel)
      : anyEnded_(::epoll_create1(EPOLL_CLOEXEC)), cancel_(cancel)
  {
    for (Job& job : jobs)
      waiting_.push_back(&job);
  }
  ~Batch()
  {
    running_.clear();
    if (roomTaken_)
      kvsys::giveBackProcessRoom();
    if (anyEnded_ >= 0)
      ::close(anyEnded_);
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  void run()
  {
    for (start(); !running_.empty() || (queued() && roomCameBack()); start()) {
      if (running_.empty())
        continue;
      // Readable as soon as any decoder under way ends.
      if (kvquit::waitReadable(anyEnded_, Clock::now() + kMemoryWatch) == kvquit::Wait::quit ||
          cancelled())
        return quit();
      settle();
      shareMemory();
    }
  }

private:
  enum class Begun
  {
    started,
    done,    // refused at once, or its decoder did not start
    noRoom,  // not started: no room for its decoder now
  };

  // Starts the jobs waiting while there is room; a job put back runs only
  // once no other does, and nothing starts beside it.
  void start()
  {
    if (!running_.empty() && (alone_ || !putBack_.empty()))
      return;
    alone_ = false;
    if (!putBack_.empty()) {
      const Begun begun = startOne(*putBack_.front());
      if (begun != Begun::noRoom)
        putBack_.pop_front();
      alone_ = begun == Begun::started;
      return;
    }
    while (running_.size() < parallel() && !waiting_.empty()) {
      if (startOne(*waiting_.front()) == Begun::noRoom)
        return;
      waiting_.pop_front();
    }
  }

  bool queued() const { return !waiting_.empty() || !putBack_.empty(); }

  // With no decoder under way and none that may start: waits up to
  // kRoomWait for room for one. False once the wait ends without it (the
  // jobs left are refused for now: tried again at a later drawing) or for
  // a quit or a cancel.
  bool roomCameBack()
  {
    kvsys::ProcessWaitingForRoom waiting;
    for (const Clock::time_point until = Clock::now() + kRoomWait; Clock::now() < until;) {
      if (kvquit::waitReadable(-1, Clock::now() + kRoomLook) == kvquit::Wait::quit || cancelled()) {
        quit();
        return false;
      }
      if (waiting.take()) {
        roomTaken_ = true;
        return true;
      }
    }
    for (auto* queue : {&waiting_, &putBack_}) {
      for (Job* job : *queue) {
        job->outcome = Outcome::noDecoder;
        job->detail = kNoRoomText;
      }
      queue->clear();
    }
    return false;
  }

  bool cancelled() const { return cancel_ != nullptr && cancel_->load(); }

  static size_t parallel()
  {
    return std::clamp<size_t>(size_t(kvsys::usableProcessors()), 1, kParallelDecoders);
  }

  // Starts the job's decoder, or says why not.
  Begun startOne(Job& job)
  {
    job.outcome = cancelled() ? Outcome::quit : refusedAtOnce(job);
    if (job.outcome != Outcome::decoded)
      return Begun::done;
    Running r{&job, wireRequestOf(*job.file, job.request), WaitedTime(Clock::now()),
              std::make_unique<Decoder>()};
    switch (r.decoder->start(*job.file, r.wire, std::exchange(roomTaken_, false))) {
      case Decoder::Start::started:
        break;
      case Decoder::Start::noRoom:
        return Begun::noRoom;
      case Decoder::Start::failed:
        job.outcome = Outcome::noDecoder;
        return Begun::done;
    }
    epoll_event watch{};
    watch.events = EPOLLIN;
    if (anyEnded_ >= 0)
      ::epoll_ctl(anyEnded_, EPOLL_CTL_ADD, r.decoder->endFd(), &watch);
    running_.push_back(std::move(r));
    return Begun::started;
  }

  // Settles every decoder under way that has ended, used up its processor
  // time, waited past its deadline or holds more memory than its job
  // allows. A deadline passed beside other decoders says as much of them
  // as of the file: that job runs again, by itself, with a deadline of its
  // own.
  void settle()
  {
    const bool crowded = running_.size() > 1;
    std::erase_if(running_, [&](Running& r) {
      Job& job = *r.job;
      if (r.decoder->ended()) {
        job.outcome = ended(*r.decoder, r.wire, &job);
        return true;
      }
      const Decoder::Look look = r.decoder->look();
      if (look.known && look.processor >= job.request.processorTime) {
        job.outcome = usedUpItsTime(&job);
        return true;
      }
      r.waited.look(Clock::now(), look.stopped);
      if (r.waited.waited() >= job.request.deadline) {
        job.outcome = Outcome::tooSlow;
        if (crowded)
          putBack_.push_back(&job);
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
  const std::atomic<bool>* cancel_;
  std::deque<Job*> waiting_;
  std::deque<Job*> putBack_;  // to run again, each by itself
  std::vector<Running> running_;
  bool alone_ = false;      // the decoder under way is a job put back
  bool roomTaken_ = false;  // room taken after a wait, for the next decoder
};

// The same words for a picture and a movie: the file is a movie (or a
// picture) either way.
constexpr const char* kKindNotReadText = "it is a kind of movie this program does not read";
constexpr const char* kPictureKindNotReadText =
    "it is a kind of picture this program does not read";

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
    {Outcome::notAPicture, "it is not a picture"},
    {Outcome::kindNotRead, kKindNotReadText},
    {Outcome::pictureKindNotRead, kPictureKindNotReadText},
    {Outcome::changed, "it changed while it was read"},
    {Outcome::decoderStopped, "the picture decoder stopped before it answered"},
    {Outcome::noDecoder, "the picture decoder (kovrelin-decode) cannot be started"},
    {Outcome::quit, "the program is quitting"},
};

// A movie's: a file that changes while it is read is one another program
// is still writing (a recording under way).
constexpr OutcomeText kMovieReasons[] = {
    {Outcome::tooLarge, "its frames are too large to use"},
    {Outcome::tooSlow, "its frames take too long to draw"},
    {Outcome::tooMuchMemory, "its frames need more memory than a movie may use"},
    {Outcome::unreadable, "it is damaged or cut short"},
    {Outcome::notAMovie, "it is not a movie"},
    {Outcome::kindNotRead, kKindNotReadText},
    {Outcome::pictureKindNotRead, kPictureKindNotReadText},
    {Outcome::changed, kvmovie::kBeingWrittenText},
    {Outcome::decoderStopped, "the movie decoder stopped before it answered"},
    {Outcome::noDecoder, "the movie decoder (kovrelin-decode-movie) cannot be started"},
    {Outcome::quit, "the program is quitting"},
};

template <size_t N>
const char* textOf(const OutcomeText (&table)[N], Outcome outcome)
{
  for (const OutcomeText& r : table)
    if (r.outcome == outcome)
      return r.text;
  return "";
}

template <size_t N>
Outcome outcomeOf(const OutcomeText (&table)[N], const std::string& text)
{
  for (const OutcomeText& r : table)
    if (text == r.text)
      return r.outcome;
  return Outcome::decoded;
}

// A job not decoded whose file changed since the program opened it: what
// the decoder met (a read refused, bytes that no longer held together) or
// what ended it says nothing of the file as it is now. Its refusal is then
// "changed", tried again once the file is still.
void noteChangedFiles(std::vector<Job>& jobs)
{
  for (Job& job : jobs) {
    if (job.outcome == Outcome::decoded || job.outcome == Outcome::quit ||
        job.outcome == Outcome::changed || job.file == nullptr || !job.file->changedSinceOpened())
      continue;
    job.outcome = Outcome::changed;
    job.processorLimit = false;
    job.timesTooSlow = 0;
    job.tracks.clear();
    job.detail = "the file changed while it was read";
  }
}

}  // namespace

void WaitedTime::look(Clock::time_point now, bool stopped)
{
  if (!stopped)
    waited_ += std::min<Clock::duration>(now - last_, kLongestGap);
  last_ = now;
}

void decodeAll(std::vector<Job>& jobs, const std::atomic<bool>* cancel)
{
  reapLingering();
  for (Job& job : jobs) {
    job.pixels = kvimg::Pixels{};
    job.detail.clear();
    job.processorLimit = false;
    job.timesTooSlow = 0;
    job.tracks.clear();
  }
  Batch(jobs, cancel).run();
  noteChangedFiles(jobs);
}

bool lastingOutcome(const Job& job)
{
  switch (job.outcome) {
    case Outcome::tooLarge:
    case Outcome::tooMuchMemory:
    case Outcome::unreadable:
    case Outcome::notAPicture:
    case Outcome::notAMovie:
    case Outcome::kindNotRead:
    case Outcome::pictureKindNotRead:
      return true;
    case Outcome::tooSlow:
      return job.processorLimit && job.timesTooSlow >= kTimesTooSlowKept;
    default:
      return false;
  }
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

const char* reasonText(Outcome outcome, bool movie)
{
  return movie ? textOf(kMovieReasons, outcome) : textOf(kReasons, outcome);
}

Outcome outcomeOfReason(const std::string& text, bool movie)
{
  return movie ? outcomeOf(kMovieReasons, text) : outcomeOf(kReasons, text);
}

}  // namespace kvdecode
