// The decoder's own bounds, tried in a child process that takes them on:
// the system-call filter refuses new processes, sockets, writing and
// changing names in the file system, and lets threads and reading through;
// the processor-time limit ends a decoder that computes for ever.
#include "decoder/sandbox.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/platform/tempfolder.h"

namespace sandbox_test {

namespace {

// Runs `body` in a child process and gives its wait status.
template <typename Body>
int InChild(Body body)
{
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

bool RefusedWithEperm(int result)
{
  return result == -1 && errno == EPERM;
}

TEST(SandboxTest, TheFilterRefusesWhatADecoderNeverNeeds)
{
  TempFolder tmp;
  const std::string existing = tmp.write("picture.png", "bytes").path();
  const std::string fresh = tmp.root().path() + "/fresh";
  // Each check is one bit of the child's exit status: the failed ones stay.
  const int status = InChild([&] {
    if (!kvdecoder::enterSandbox())
      return 255;
    int failed = 0;
    const int reader = ::open(existing.c_str(), O_RDONLY | O_CLOEXEC);
    failed |= reader >= 0 ? 0 : 1;
    failed |= RefusedWithEperm(::open(existing.c_str(), O_RDWR | O_CLOEXEC)) ? 0 : 2;
    failed |= RefusedWithEperm(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)) ? 0 : 4;
    failed |= RefusedWithEperm(::socket(AF_UNIX, SOCK_STREAM, 0)) ? 0 : 8;
    failed |= RefusedWithEperm(::fork()) ? 0 : 16;
    failed |= RefusedWithEperm(::unlink(existing.c_str())) ? 0 : 32;
    failed |= RefusedWithEperm(::kill(::getppid(), 0)) ? 0 : 64;
    bool ran = false;
    std::thread([&] { ran = true; }).join();
    failed |= ran ? 0 : 128;
    return failed;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed (bits): " << WEXITSTATUS(status);
  struct stat st;
  EXPECT_NE(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(TempFolder::read(FileRef::fromPath(existing)), "bytes");
}

TEST(SandboxTest, AComputationPastItsProcessorTimeIsEnded)
{
  const int status = InChild([] {
    if (!kvdecoder::setProcessLimits(1, int64_t(256) << 20, 1 << 20))
      return 1;
    volatile uint64_t n = 0;
    for (;;)
      n = n + 1;
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXCPU);
}

}  // namespace

}  // namespace sandbox_test
