// A file that changes after the decoder opened it is "changed", whichever
// read met the change and whatever the reader then concluded (a page asked
// of a PDF whose first bytes could not be read, bytes that no longer show a
// picture); a file left alone keeps its own answer.
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "decoder/answer.h"
#include "decoder/movieanswer.h"
#include "decoder/run.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/stillimage.h"
#include "tests/platform/tempfolder.h"

namespace changedread_test {

namespace {

using kvdecode::WireStatus;

std::string smallPng()
{
  std::vector<uint8_t> pixels(6 * 4 * 4, 200);
  const kvimg::Rows rows{pixels.data(), 6 * 4, 6, 4, 32, false};
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(kvimg::encodePng(rows, &bytes, nullptr));
  return std::string(bytes.begin(), bytes.end());
}

enum class Change
{
  none,
  timeSetBack,         // its bytes and size kept, its modification time set an hour back
  sameBytesRewritten,  // truncated and written again with the very same bytes
};

void change(const FileRef& file, const std::string& bytes, Change how)
{
  if (how == Change::sameBytesRewritten) {
    // Past the file system's clock step, so that the write is dated anew.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << bytes;
  } else if (how == Change::timeSetBack) {
    struct stat st;
    ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.path().c_str(), times, 0), 0);
  }
}

TEST(ChangedRead, AnyRefusalOfAFileChangedSinceItWasOpenedIsChanged)
{
  const std::string png = smallPng();
  const std::string pdfHead = "%PDF-1.4\n" + std::string(200, ' ');
  const std::string movieHead = std::string(
                                    "\0\0\0\x18"
                                    "ftypisom\0\0\0\0isommp41",
                                    24) +
                                std::string(200, '\0');
  const struct
  {
    const char* name;
    std::string bytes;
    Change change;
    bool page, movie;
    WireStatus status;
    const char* detail;  // of a changed answer
  } cases[] = {
      {"picture left alone", png, Change::none, false, false, WireStatus::decoded, ""},
      {"damaged picture left alone", png.substr(0, 30), Change::none, false, false,
       WireStatus::unreadable, ""},
      {"picture dated back", png, Change::timeSetBack, false, false, WireStatus::changed,
       "the file changed while it was read"},
      {"picture rewritten with its own bytes", png, Change::sameBytesRewritten, false, false,
       WireStatus::changed, "the file changed while it was read"},
      {"page of a PDF dated back", pdfHead, Change::timeSetBack, true, false, WireStatus::changed,
       "the file changed while it was read"},
      {"page of a PDF rewritten with its own bytes", pdfHead, Change::sameBytesRewritten, true,
       false, WireStatus::changed, "the file changed while it was read"},
      {"movie dated back", movieHead, Change::timeSetBack, false, true, WireStatus::changed,
       kvmovie::kBeingWrittenText},
  };
  TempFolder tmp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRef file = tmp.write(c.name, c.bytes);
    kvfs::ReadableFile opened;
    ASSERT_EQ(kvfs::openToRead(file.path(), opened), 0);
    change(file, c.bytes, c.change);
    kvdecode::WireRequest request;
    request.fileBytes = int64_t(c.bytes.size());
    request.maxPixels = 1 << 20;
    request.page = c.page;
    request.movie = c.movie;
    request.width = c.page || c.movie ? 16 : 0;
    request.height = c.page || c.movie ? 16 : 0;
    kvimg::Pixels pixels;
    const kvdecode::WireAnswer answer = kvdecoder::answerOfFileAsOpened(
        opened, request, c.movie ? kvdecoder::answerMovieRequest : kvdecoder::answerRequest,
        &pixels);
    EXPECT_EQ(answer.status, c.status) << answer.detail;
    if (c.status == WireStatus::changed) {
      EXPECT_EQ(answer.detail, c.detail);
      EXPECT_TRUE(pixels.argb.empty());
    }
  }
}

}  // namespace

}  // namespace changedread_test
