// A decode is too slow for the processor time its decoder used, never for
// time that passed while it could not run: a decoder stopped (SIGSTOP, as
// a debugger or a suspended session stops it) past its deadline and then
// continued draws its picture; one that computes without end is ended for
// its processor time long before its deadline; one that only waits is
// ended for the time it waited, which says nothing of the file. Processor
// time used up once is tried again; a second time, the refusal is kept.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/decoder.h"
#include "platform/decoder_pvt.h"
#include "platform/files.h"
#include "platform/stillimage.h"
#include "tests/platform/tempfolder.h"

namespace decodertime_test {

namespace {

using kvdecode::Outcome;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A bound no case meets, however busy the machine.
constexpr auto kOutOfReach = std::chrono::minutes(5);

std::string smallPng()
{
  std::vector<uint8_t> argb(8 * 6 * 4, 200);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(kvimg::encodePng(kvimg::Rows{argb.data(), 8 * 4, 8, 6, 32, false}, &bytes));
  return std::string(bytes.begin(), bytes.end());
}

// The first child process of this one (of any of its threads), within
// five seconds; -1 for none.
int firstChild()
{
  for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream children(task.path() / "children");
      int pid = -1;
      if (children >> pid)
        return pid;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  return -1;
}

// Whether the process is stopped, within five seconds.
bool becomesStopped(int pid)
{
  for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t name = line.rfind(')');
    if (name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'T')
      return true;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return false;
}

struct DecoderTime : ::testing::Test
{
  // A stand-in for the decoder: a shell script, made executable.
  std::string script(const std::string& name, const std::string& body)
  {
    const std::string path = tmp.write(name, "#!/bin/sh\n" + body + "\n").path();
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Decodes the file through `program` with the request: the job.
  kvdecode::Job decode(const std::string& program, const FileRef& file,
                       const kvdecode::Request& request)
  {
    kvdecode::setProgramForTesting(program);
    kvfs::ReadableFile opened;
    EXPECT_EQ(kvfs::openToRead(file.path(), opened), 0);
    std::vector<kvdecode::Job> jobs(1);
    jobs[0].file = &opened;
    jobs[0].request = request;
    kvdecode::decodeAll(jobs);
    kvdecode::setProgramForTesting("");
    jobs[0].file = nullptr;
    return std::move(jobs[0]);
  }

  TempFolder tmp;
};

// The decoder stopped before it reads a byte, for twice its deadline, then
// continued: the picture is drawn, not "too slow".
TEST_F(DecoderTime, ADecoderStoppedPastItsDeadlineDrawsItsPicture)
{
  const std::string decoder = kvdecode::programPath();
  ASSERT_FALSE(decoder.empty());
  const FileRef go = tmp.ref("go");
  // The real decoder, once the test has stopped the stand-in and let it go.
  const std::string program =
      script("stopped", "while [ ! -e '" + go.path() + "' ]; do sleep 0.01; done\nexec '" +
                            decoder + "' \"$@\"");
  const FileRef file = tmp.write("picture.png", smallPng());
  kvdecode::Request request;
  request.deadline = std::chrono::seconds(3);
  std::thread stopper([&] {
    const int pid = firstChild();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGSTOP);
    EXPECT_TRUE(becomesStopped(pid));
    tmp.write("go");
    // Stopped as a suspended session is, well past the deadline.
    std::this_thread::sleep_for(2 * request.deadline);
    ::kill(pid, SIGCONT);
  });
  const kvdecode::Job job = decode(program, file, request);
  stopper.join();
  EXPECT_EQ(job.outcome, Outcome::decoded) << job.detail;
  EXPECT_EQ(job.pixels.width, 8);
}

// A decoder that computes without end is ended for its processor time,
// kept only the second time; one that only waits is ended for the time it
// waited, after it, never for its processor time.
TEST_F(DecoderTime, ProcessorTimeIsTheDecodersOwnAndKeptTheSecondTime)
{
  const FileRef file = tmp.write("picture.png", smallPng());
  const std::string computes = script("computes", "while :; do :; done");
  kvdecode::Request request;
  request.processorTime = milliseconds(200);
  request.deadline = kOutOfReach;
  const kvdecode::Job once = decode(computes, file, request);
  EXPECT_EQ(once.outcome, Outcome::tooSlow);
  EXPECT_TRUE(once.processorLimit);
  EXPECT_EQ(once.timesTooSlow, 1);
  EXPECT_FALSE(kvdecode::lastingOutcome(once));
  const kvdecode::Job twice = decode(computes, file, request);
  EXPECT_EQ(twice.outcome, Outcome::tooSlow);
  EXPECT_EQ(twice.timesTooSlow, 2);
  EXPECT_TRUE(kvdecode::lastingOutcome(twice));

  // The same file dated anew is another file: tried again.
  struct stat st;
  ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
  timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  times[1].tv_sec += 3600;
  ASSERT_EQ(::utimensat(AT_FDCWD, file.path().c_str(), times, 0), 0);
  const kvdecode::Job anew = decode(computes, file, request);
  EXPECT_EQ(anew.timesTooSlow, 1);
  EXPECT_FALSE(kvdecode::lastingOutcome(anew));

  request.deadline = milliseconds(700);
  const auto started = Clock::now();
  const kvdecode::Job waits = decode(script("waits", "exec sleep 600"), file, request);
  EXPECT_EQ(waits.outcome, Outcome::tooSlow);
  EXPECT_FALSE(waits.processorLimit);
  EXPECT_FALSE(kvdecode::lastingOutcome(waits));
  EXPECT_GE(Clock::now() - started, request.deadline);
}

// The time counted against the deadline: each gap between two looks, but
// for a look that finds the decoder stopped, and no more than the longest
// gap of one (the program held up, stopped or asleep with the machine).
TEST(DecoderWaitedTime, LeavesOutStopsAndTheProgramsOwnGaps)
{
  using kvdecode::WaitedTime;
  const Clock::time_point start{};
  WaitedTime waited(start);
  waited.look(start + milliseconds(10), false);
  EXPECT_EQ(waited.waited(), milliseconds(10));
  waited.look(start + milliseconds(30), true);
  EXPECT_EQ(waited.waited(), milliseconds(10));
  waited.look(start + std::chrono::seconds(15), false);
  EXPECT_EQ(waited.waited(), milliseconds(10) + WaitedTime::kLongestGap);
  waited.look(start + std::chrono::seconds(15) + milliseconds(10), false);
  EXPECT_EQ(waited.waited(), milliseconds(20) + WaitedTime::kLongestGap);
}

}  // namespace

}  // namespace decodertime_test
