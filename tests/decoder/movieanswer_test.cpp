// The movie decoder's answer to a movie whose streams are described but
// give no frame: damaged, never too large.
#include "decoder/movieanswer.h"

#include <gtest/gtest.h>
#include <string>

#include "platform/files.h"
#include "tests/platform/tempfolder.h"

namespace movieanswer_test {

namespace {

using namespace std::string_literals;

// A transport packet: its 4-byte header, then `payload`, then stuffing.
std::string packet(const std::string& header, const std::string& payload)
{
  std::string p = header + payload;
  p.resize(188, '\xFF');
  return p;
}

// The first three packets of an MPEG-2 video in a transport stream, as a
// multiplexer writes them before the first frame: the service description,
// the program association table and the program's map (one MPEG-2 video
// stream on PID 256), each section with its CRC.
std::string tablesOnly()
{
  const std::string sdt =
      "\x00\x42\xF0\x25\x00\x01\xC1\x00\x00\xFF\x01\xFF\x00\x01\xFC\x80\x14\x48\x12\x01\x06"
      "FFmpeg\x09Service01\x77\x7C\x43\xCA"s;
  const std::string pat = "\x00\x00\xB0\x0D\x00\x01\xC1\x00\x00\x00\x01\xF0\x00\x2A\xB1\x04\xB2"s;
  const std::string pmt =
      "\x00\x02\xB0\x12\x00\x01\xC1\x00\x00\xE1\x00\xF0\x00\x02\xE1\x00\xF0\x00\x9E\x8B\x23\xD1"s;
  return packet("\x47\x40\x11\x10"s, sdt) + packet("\x47\x40\x00\x10"s, pat) +
         packet("\x47\x50\x00\x10"s, pmt);
}

TEST(MovieAnswer, StreamsWithoutAFrameAreDamaged)
{
  TempFolder folder;
  const std::string bytes = tablesOnly();
  const FileRef ref = folder.write("cut.ts", bytes);
  kvfs::ReadableFile file;
  ASSERT_EQ(kvfs::openToRead(ref.path(), file), 0);
  kvdecode::WireRequest request;
  request.movie = true;
  request.width = 64;
  request.height = 48;
  request.maxPixels = 8192 * 8192;
  request.fileBytes = int64_t(bytes.size());
  request.name = "cut.ts";
  kvimg::Pixels out;
  const kvdecode::WireAnswer answer = kvdecoder::answerMovieRequest(file, request, &out);
  EXPECT_EQ(answer.status, kvdecode::WireStatus::unreadable) << answer.detail;
  EXPECT_TRUE(out.argb.empty());
}

}  // namespace

}  // namespace movieanswer_test
