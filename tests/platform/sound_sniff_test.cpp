// The sound sniff: each sound format the program reads by its first bytes,
// and the near misses that are none.
#include <gtest/gtest.h>
#include <string>

#include "platform/sniff.h"

namespace sound_sniff_test {

namespace {

using namespace std::string_literals;

constexpr uint32_t code(const char (&s)[5])
{
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

TEST(SoundSniff, FormatsByTheirFirstBytes)
{
  struct Case
  {
    std::string bytes;
    uint32_t want;
  } cases[] = {
      {"FORM\0\0\x10\0AIFFCOMM"s, code("AIFF")},
      {"FORM\0\0\x10\0AIFCFVER"s, code("AIFC")},
      {"RIFF\0\x10\0\0WAVEfmt "s, code("WAVE")},
      {"RIFX\0\0\x10\0WAVEfmt "s, code("WAVE")},
      {"RF64\xFF\xFF\xFF\xFFWAVEds64"s, code("WAVE")},
      {"caff\0\x01\0\0desc"s, code("caff")},
      {".snd\0\0\0\x18"s, code("NeXT")},
      {"dns.\x18\0\0\0"s, code("NeXT")},
      {"ID3\x04\0\0\0\0\0\0"s, code("MPG3")},
      {"\xFF\xFB\x90\x64"s, code("MPG3")},  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
      {"\xFF\xF3\x40\xC4"s, code("MPG3")},  // MPEG-2 layer III
      {"\0\0\0\x20"
       "ftypM4A \0\0\0\0"s,
       code("m4af")},
      {"\0\0\0\x20"
       "ftypM4B \0\0\0\0"s,
       code("m4af")},
      {"\0\0\0\x20"
       "ftypisom\0\0\0\0"s,
       code("mp4f")},
      {"\0\0\0\x1C"
       "ftypmp42\0\0\0\0"s,
       code("mp4f")},
      // None of these.
      {"\0\0\0\x14"
       "ftypqt  \0\0\0\0"s,
       0},                           // a QuickTime movie
      {"RIFF\0\0\0\0AVI LIST"s, 0},  // a movie in RIFF
      {"FORM\0\0\0\0ILBM"s, 0},      // another IFF file
      {"\xFF\xD8\xFF\xE0"s, 0},      // a JPEG
      {"\xFF\xFD\x90\x64"s, 0},      // layer II
      {"\xFF\xEB\x90\x64"s, 0},      // the reserved MPEG version
      {"\xFF\xFB\xF0\x64"s, 0},      // the bit rate that does not exist
      {"\xFF\xFB\x9C\x64"s, 0},      // the sample rate that does not exist
      {"\x89PNG\r\n\x1A\n"s, 0},
      {"ID"s, 0},
      {"RIFF\0\0\0\0WAV"s, 0},  // cut before its form type ends
      {""s, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        kvsniff::soundTypeOfBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
        c.want)
        << testing::PrintToString(c.bytes);
}

}  // namespace

}  // namespace sound_sniff_test
