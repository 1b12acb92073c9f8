// A movie a recorder is still writing: its index not written yet, its media
// data left open. Such a file is being written while it was written lately
// (a passing refusal, tried again), and damaged once it has been left alone
// (kept until it changes); a movie cut short is damaged at once.
#include "platform/movierecording.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/decoder.h"
#include "platform/files.h"
#include "tests/platform/tempfolder.h"

namespace movierecording_test {

namespace {

using namespace std::chrono_literals;
using kvdecode::Outcome;

std::string MovieFixture()
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/fuzz/movie/two_frames_jpeg.mov",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixture's header ('ftyp' and 'wide', 28 bytes), then media data left
// open as a recorder leaves them: an 'mdat' of size 0 (or `wide`, of size 1
// and a 64-bit size of 0), and the first bytes of its frames.
std::string Recording(const std::string& movie, bool wide = false)
{
  const std::string open =
      wide ? std::string("\0\0\0\x01mdat\0\0\0\0\0\0\0\0", 16) : std::string("\0\0\0\0mdat", 8);
  return movie.substr(0, 28) + open + movie.substr(36, 300);
}

std::chrono::system_clock::time_point ModifiedAt(const kvfs::ReadableFile& file)
{
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(file.stamp().modifiedNs)));
}

TEST(MovieRecording, AnIndexPendingIsARecordingWhileItWasWrittenLately)
{
  TempFolder tmp;
  const std::string movie = MovieFixture();
  ASSERT_GT(movie.size(), 1000u);
  const struct
  {
    const char* name;
    std::string bytes;
    bool pending;
  } cases[] = {
      {"recording", Recording(movie), true},
      {"recording of 64-bit sizes", Recording(movie, true), true},
      {"header only", movie.substr(0, 28) + std::string("\0\0\0\0mdat", 8), true},
      {"finished", movie, false},
      {"cut short", movie.substr(0, 200), false},
      {"index before open media data", std::string("\0\0\0\x08moov\0\0\0\0mdat", 16), false},
      {"text", "a line of text\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kvfs::ReadableFile file;
    ASSERT_EQ(kvfs::openToRead(tmp.write(c.name, c.bytes).path(), file), 0);
    EXPECT_EQ(kvmovie::indexPending(file), c.pending);
    const auto written = ModifiedAt(file);
    EXPECT_EQ(kvmovie::recordingUnderWay(file, written), c.pending);
    EXPECT_EQ(kvmovie::recordingUnderWay(file, written + 5s), c.pending);
    EXPECT_EQ(kvmovie::recordingUnderWay(file, written + kvmovie::kRecordingQuiet - 1s), c.pending);
    EXPECT_FALSE(kvmovie::recordingUnderWay(file, written + kvmovie::kRecordingQuiet + 1s));
    // A file dated ahead of the clock was not written lately: a camera's
    // wrong clock, a copy that kept its dates.
    EXPECT_FALSE(kvmovie::recordingUnderWay(file, written - 1s));
    EXPECT_FALSE(kvmovie::recordingUnderWay(file, written - 24h));
  }
  // Whatever it holds, a file that changed since it was opened is being
  // written.
  const FileRef growing = tmp.write("growing", movie);
  kvfs::ReadableFile file;
  ASSERT_EQ(kvfs::openToRead(growing.path(), file), 0);
  std::ofstream(growing.path(), std::ios::app) << "more";
  EXPECT_TRUE(kvmovie::recordingUnderWay(file, ModifiedAt(file) + 1h));
}

// The movie decoder's two looks: the file's stamp when the program opened
// it, and the file again once it did not open. A recording written lately
// is being written, a passing refusal; one left alone, or dated ahead of
// the clock, is damaged, kept until the file changes.
TEST(MovieRecording, TheDecoderSaysBeingWrittenThenDamaged)
{
  TempFolder tmp;
  const std::string recording = Recording(MovieFixture());
  const struct
  {
    const char* name;
    std::chrono::seconds age;  // of the file's last write
    Outcome outcome;
    bool lasting;
  } cases[] = {
      {"rec.mov", 0s, Outcome::changed, false},
      {"stopped.mov",
       std::chrono::duration_cast<std::chrono::seconds>(kvmovie::kRecordingQuiet) + 60s,
       Outcome::unreadable, true},
      {"past.mov", 5min, Outcome::unreadable, true},
      {"future.mov", -24h, Outcome::unreadable, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRef ref = tmp.write(c.name, recording);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        (std::chrono::system_clock::now() - c.age).time_since_epoch());
    const timespec times[2] = {{time_t(seconds.count()), 0}, {time_t(seconds.count()), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, ref.path().c_str(), times, 0), 0);
    kvfs::ReadableFile file;
    ASSERT_EQ(kvfs::openToRead(ref.path(), file), 0);
    std::vector<kvdecode::Job> jobs(1);
    jobs[0].file = &file;
    jobs[0].request.movie = true;
    jobs[0].request.name = c.name;
    jobs[0].request.width = 32;
    jobs[0].request.height = 24;
    kvdecode::decodeAll(jobs);
    EXPECT_EQ(jobs[0].outcome, c.outcome) << jobs[0].detail;
    EXPECT_EQ(kvdecode::lastingOutcome(jobs[0]), c.lasting);
  }
}

}  // namespace

}  // namespace movierecording_test
