// The content sniff: each kind of file by its first bytes, and what must not
// be taken for one.
#include "platform/sniff.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/files.h"
#include "tests/platform/tempfolder.h"

namespace sniff_test {

namespace {

constexpr uint32_t code(const char (&s)[5])
{
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// `head` at offset `at` of an otherwise zero block of `size` bytes.
std::vector<uint8_t> block(const std::string& head, size_t at = 0, size_t size = 600)
{
  std::vector<uint8_t> b(size, 0);
  for (size_t i = 0; i < head.size() && at + i < size; ++i)
    b[at + i] = uint8_t(head[i]);
  return b;
}

// `count` transport-stream packets of `packet` bytes, the sync byte 0x47
// at `sync` in each; the rest zeros.
std::vector<uint8_t> packets(size_t packet, size_t sync, size_t count)
{
  std::vector<uint8_t> b(packet * count, 0);
  for (size_t k = 0; k < count; ++k)
    b[k * packet + sync] = 0x47;
  return b;
}

// The same, packet `at` holding `header` after its sync byte: a program
// table or the start of a stream's packet, as a multiplexer writes them.
std::vector<uint8_t> packets(size_t packet, size_t sync, size_t count, size_t at,
                             const std::string& header)
{
  std::vector<uint8_t> b = packets(packet, sync, count);
  for (size_t i = 0; i < header.size(); ++i)
    b[at * packet + sync + 1 + i] = uint8_t(header[i]);
  return b;
}

using namespace std::string_literals;
// A program association table: PID 0, a unit's start, payload only; the
// pointer field, table 0, the long form's bit and a section of 13 bytes.
const std::string kPat = "\x40\x00\x10\x00\x00\xB0\x0D\x00\x01\xC1\x00\x00"s;
// The start of a video stream's packet on PID 256: start code, stream 0xE0.
const std::string kPes = "\x41\x00\x10\x00\x00\x01\xE0"s;
// The same behind an adaptation field of 7 bytes (a clock reference).
const std::string kPesAfterField = "\x41\x00\x30\x07\x50\x00\x00\x00\x00\x00\x00\x00\x00\x01\xE0"s;

// `text` repeated to `size` bytes.
std::vector<uint8_t> repeated(const std::string& text, size_t size)
{
  std::vector<uint8_t> b(size);
  for (size_t i = 0; i < size; ++i)
    b[i] = uint8_t(text[i % text.size()]);
  return b;
}

TEST(Sniff, KindsByTheirFirstBytes)
{
  struct Case
  {
    std::vector<uint8_t> bytes;
    uint32_t want;
  } cases[] = {
      {block("\x89PNG\r\n\x1a\n"s), code("PNGf")},
      {block("\xFF\xD8\xFF\xE0"s), code("JPEG")},
      {block("GIF89a\x0A\0\x0A\0\0\0\0,"s), code("GIFf")},
      {block("GIF87a\x0A\0\x0A\0\0\0\0,"s), code("GIFf")},
      {block("II*\0"s), code("TIFF")},
      {block("MM\0*"s), code("TIFF")},
      {block("BM\x36\x00\x00\x00\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0"s),
       code("BMPf")},
      {block("8BPS\0\x01"s), code("8BPS")},
      {block("%PDF-1.4"), code("PDF ")},
      {block("RIFF\0\0\0\0AVI LIST"s), code("VfW ")},
      {block("\0\0\x01\xBA"s), code("MPEG")},
      {block("\0\0\x01\xB3"s), code("MPEG")},
      {block("\x1F\x07\x00\x3F"s), code("dvc!")},
      {block("\x1F\x07\x00\xBF"s), code("dvc!")},
      {block("\0\0\0\x14"
             "ftypqt  "s),
       code("MooV")},
      {block("\0\0\0\x20"
             "ftypisom"s),
       code("mpg4")},
      {block("\0\0\0\x08wide"s), code("MooV")},
      {block("\0\0\x10\0moov"s), code("MooV")},
      {block("\0\0\x10\0mdat"s), code("MooV")},
      {block("\0\0\0\x5Eidsc\0\0\0\x56png "s), code("qtif")},
      {block("\0\0\x10\0idat"s), code("qtif")},
      // PICT: the version opcode after the 512-byte header, size and frame.
      {block("\x00\x11\x02\xFF"s, 522), code("PICT")},
      {block("\x11\x01"s, 522), code("PICT")},
      // MPEG transport streams, a packet among them a program table or a
      // stream's start: plain, M2TS (a time stamp before each packet), with
      // error correction, over many packets or only three.
      {packets(188, 0, 30, 1, kPat), code("MPEG")},
      {packets(192, 4, 30, 0, kPat), code("MPEG")},
      {packets(204, 0, 30, 2, kPat), code("MPEG")},
      {packets(188, 0, 3, 2, kPes), code("MPEG")},
      {packets(192, 4, 8, 5, kPesAfterField), code("MPEG")},
      // Elementary streams that open with a start code of their own: MPEG
      // video's sequence header; MPEG-4 video's visual object sequence, a
      // video object layer, a video object with its layer's code after it.
      {block("\0\0\x01\xB3\x0A\x00\x78\x13"s), code("MPEG")},
      {block("\0\0\x01\xB0\x01\0\0\x01\xB5"s), code("mpg4")},
      {block("\0\0\x01\x20\x00\x84"s), code("mpg4")},
      {block("\0\0\x01\x00\0\0\x01\x20"s), code("mpg4")},
      {block("FWS\x0A\x00\x10\0\0"s), code("SWFL")},
      {block("CWS\x09\x00\x10\0\0\x78\x9C"s), code("SWFL")},
      // Not these: sync bytes without a packet that decodes ('G', 0x47,
      // repeated, or in lines of 188 bytes); too few packets; a packet
      // without its sync byte; a stream's code without its start.
      {packets(188, 0, 30), 0},
      {repeated("G", 4096), 0},
      {repeated(std::string(187, 'G') + "\n", 4096), 0},
      {repeated(std::string(191, 'G') + "\n", 4096), 0},
      {packets(188, 0, 2, 0, kPat), 0},
      {block("G is for the letter, 0x47, and no packet follows"), 0},
      {[] {
         auto b = packets(188, 0, 8, 0, kPat);
         b[3 * 188] = 0;
         return b;
       }(),
       0},
      {block("\x01\xB3\x0A\x00\x78\x13"s), 0},
      {block("\0\0\x01\xB6\x10"s), 0},
      {block("\0\0\x01\x00\x01\x00\x20\x20"s), 0},  // an icon's header
      {block("hello\n"), 0},
      {block("RIFF\0\0\0\0WAVE"s), 0},
      {block("\x1F\x07\x00\x00"s), 0},
      {block("GIF8"), 0},
      {block("\x00\x11\x02\xFF"s, 10), 0},
      {block(""), 0},
      // Too short to hold the signature.
      {block("\x89PNG"s, 0, 4), 0},
      {block("\x00\x11\x02\xFF"s, 522, 524), 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.bytes.size() << " first byte "
                                    << int(c.bytes.empty() ? -1 : c.bytes[0]));
    EXPECT_EQ(kvsniff::typeOfBytes(c.bytes.data(), c.bytes.size()), c.want);
  }
}

// The movie containers the program does not read are told apart from the
// kinds it reads and from anything else.
TEST(Sniff, MovieContainersNotRead)
{
  struct Case
  {
    std::vector<uint8_t> bytes;
    const char* container;  // nullptr: not one
  } cases[] = {
      {block("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01"s), "Matroska"},
      {block("OggS\0\x02"s), "Ogg"},
      {block("FLV\x01\x05\0\0\0\x09"s), "Flash video"},
      {block("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s), "ASF"},
      {block(".RMF\0\0\0\x12"s), "RealMedia"},
      {block("\x06\x0E\x2B\x34\x02\x05\x01\x01\x0D\x01\x02\x01\x01\x02\x04\0"s), "MXF"},
      {block("DKIF\0\0\x20\0VP80"s), "IVF"},
      {block("SMK2"), "Smacker"},
      // Kinds the program reads, and others.
      {block("\0\0\0\x14"
             "ftypqt  "s),
       nullptr},
      {packets(188, 0, 8), nullptr},
      {block("\x89PNG\r\n\x1a\n"s), nullptr},
      {block("FLV is a word"), nullptr},
      {block("OggS", 0, 4), nullptr},  // cut before its version byte
      {block("\x1A\x45\xDF"s, 0, 3), nullptr},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container != nullptr ? c.container : "none");
    const char* found = kvsniff::containerNotReadOfBytes(c.bytes.data(), c.bytes.size());
    EXPECT_STREQ(found != nullptr ? found : "none", c.container != nullptr ? c.container : "none");
    // A container not read is no type the slots open.
    if (c.container != nullptr) {
      EXPECT_EQ(kvsniff::typeOfBytes(c.bytes.data(), c.bytes.size()), 0u);
    }
  }
}

// The kinds of picture the program does not read are known by their first
// bytes, and told apart from those it reads, from movies and from pages.
TEST(Sniff, PictureKindsNotRead)
{
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>";
  struct Case
  {
    std::vector<uint8_t> bytes;
    const char* kind;  // nullptr: not one
  } cases[] = {
      {block("RIFF\x24\0\0\0WEBPVP8 "s), "WebP"},
      {block(svg), "SVG"},
      {block("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- drawn -->\n"
             "<!DOCTYPE svg [ <!ENTITY a \"b\"> ]>\n\t" +
             svg),
       "SVG"},
      {block("<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"/>"), "SVG"},
      {block("\0\0\0\x18"
             "ftypheic\0\0\0\0mif1heic"s),
       "HEIF"},
      {block("\0\0\0\x1C"
             "ftypavif\0\0\0\0avifmif1miaf"s),
       "AVIF"},
      {block("\0\0\0\x18"
             "ftypmif1\0\0\0\0mif1avif"s),
       "AVIF"},
      {block("\xFF\x0A\xFA\x7F"s), "JPEG XL"},
      {block("\0\0\0\x0CJXL \x0D\x0A\x87\x0A"s), "JPEG XL"},
      {block("\0\0\0\x0CjP  \x0D\x0A\x87\x0A"s), "JPEG 2000"},
      {block("\x76\x2F\x31\x01\x02"s), "OpenEXR"},
      {block("qoif\0\0\0\x08"s), "QOI"},
      {block("gimp xcf v011"), "GIMP XCF"},
      // PNM: bitmaps, grey and colour, plain and raw, comments between the
      // fields; PAM by its named fields.
      {block("P1\n2 2\n0 1\n1 0\n"), "PNM"},
      {block("P4\n# made by hand\n8 1\n\xFF"s), "PNM"},
      {block("P5 4 4 255\n"), "PNM"},
      {block("P6\n320 240\n255\n"), "PNM"},
      {block("P3\n2 1\n65535\n"), "PNM"},
      {block("P7\nWIDTH 2\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n"), "PNM"},
      // TGA by its header: true colour, run-length grey, colour-mapped.
      {block("\0\0\x02\0\0\0\0\0\0\0\0\0\x40\x01\xF0\0\x18\x20"s), "TGA"},
      {block("\0\0\x0B\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x08\0"s), "TGA"},
      {block("\x04\x01\x01\0\0\x02\0\x18\0\0\0\0\x02\0\x02\0\x08\x20icon"s), "TGA"},
      // Icons and cursors: the header, then an entry that fits.
      {block("\0\0\x01\0\x01\0\x10\x10\0\0\x01\0\x20\0\x68\x04\0\0\x16\0\0\0"s), "ICO"},
      {block("\0\0\x02\0\x01\0\x20\x20\0\0\x05\0\x07\0\x30\x01\0\0\x16\0\0\0"s), "CUR"},
      {block("icns\0\0\x02\0is32\0\0\x01\0"s), "ICNS"},
      {block("RIFF\0\x10\0\0ACONLIST"s), "ANI"},
      {block("/* XPM */\nstatic char *dot[] = {\n\"1 1 1 1\",\n"), "XPM"},
      {block("! XPM2\n1 1 1 1\n"), "XPM"},
      {block("#define dot_width 8\n#define dot_height 1\nstatic char dot_bits[] = {0xFF};\n"),
       "XBM"},
      // Near misses: a field missing or out of range, an entry that
      // overlaps the header, a map without its picture, text.
      {block("P2\n0 4\n255\n"), nullptr},
      {block("P3\n2 1\n70000\n"), nullptr},
      {block("P6 is the pen I use\n"), nullptr},
      {block("P8\n1 1\n"), nullptr},
      {block("\0\0\x02\0\0\0\0\0\0\0\0\0\x40\x01\xF0\0\x08\x20"s), nullptr},
      {block("\0\0\x01\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x08\0"s), nullptr},
      {block("\0\0\x02\0\0\0\0\0\0\0\0\0\0\0\xF0\0\x18\x20"s), nullptr},
      {block("\0\0\x02\0\0\0\0\0\0\0\0\0\x40\x01\xF0\0\x18\xE0"s), nullptr},
      {block("\0\0\x01\0\x01\0\x10\x10\0\0\x01\0\x20\0\x68\x04\0\0\x0A\0\0\0"s), nullptr},
      {block("\0\0\x01\0\x01\0\x10\x10\0\x07\x01\0\x20\0\x68\x04\0\0\x16\0\0\0"s), nullptr},
      {block("\0\0\x01\0\0\0"s), nullptr},
      {block("/* XPM is a kind of picture */\n"), nullptr},
      {block("#define WIDTH 8\n#define HEIGHT 8\n"), nullptr},
      {block("icns are small pictures\n"), nullptr},
      // Kinds the program reads, movies, pages, text.
      {block("\x89PNG\r\n\x1a\n"s), nullptr},
      {block("RIFF\0\0\0\0AVI LIST"s), nullptr},
      {block("\0\0\0\x20"
             "ftypisom\0\0\0\0isomavc1"s),
       nullptr},
      {block("<!DOCTYPE html>\n<html><body>" + svg + "</body></html>"), nullptr},
      {block("<svgx/>"), nullptr},
      {block("hello\n"), nullptr},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind != nullptr ? c.kind : "none");
    const char* found = kvsniff::pictureKindNotReadOfBytes(c.bytes.data(), c.bytes.size());
    EXPECT_STREQ(found != nullptr ? found : "none", c.kind != nullptr ? c.kind : "none");
    // A picture not read is no type the slots open.
    if (c.kind != nullptr) {
      EXPECT_EQ(kvsniff::typeOfBytes(c.bytes.data(), c.bytes.size()), 0u);
    }
  }
}

// A raw stream's demuxer takes a file only when its first bytes are a start
// code of that stream.
TEST(Sniff, RawStreamsByTheirStartCodes)
{
  using kvsniff::RawStream;
  struct Case
  {
    std::string bytes;
    RawStream stream;
    bool starts;
  } cases[] = {
      {"\0\0\x01\xB0\x01"s, RawStream::mpeg4Video, true},
      {"\0\0\x01\xB5\x09"s, RawStream::mpeg4Video, true},
      {"\0\0\x01\x2F\x00"s, RawStream::mpeg4Video, true},
      {"\0\0\x01\x1F\0\0\x01\x20"s, RawStream::mpeg4Video, true},
      {"\0\0\x01\xB3\x0A"s, RawStream::mpegVideo, true},
      {"\0\0\x01\xB3\x0A"s, RawStream::mpeg4Video, false},
      {"\0\0\x01\xB0\x01"s, RawStream::mpegVideo, false},
      {"\0\0\x01\x00\x01\x00"s, RawStream::mpeg4Video, false},
      {"\0\x01\xB0\x01"s, RawStream::mpeg4Video, false},
      {"hello\n", RawStream::mpeg4Video, false},
      {"hello\n", RawStream::mpegVideo, false},
      {"", RawStream::mpegVideo, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(kvsniff::startsRawStream(c.stream, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                       c.bytes.size()),
              c.starts);
  }
}

TEST(Sniff, NamesThatSayMovie)
{
  for (const char* name :
       {"a.mp4", "a.m4v", "a.mov", "a.qt", "a.avi", "a.mpg", "a.mpeg", "a.ts", "a.m2ts", "a.mts",
        "a.mkv", "a.webm", "a.ogv", "a.flv", "a.wmv", "a.dv", "a.swf", "Holiday.MP4", "x.y.MoV"})
    EXPECT_TRUE(kvsniff::nameSaysMovie(name)) << name;
  for (const char* name : {"a.png", "a.jpg", "a.pdf", "a.txt", "a.mp3", "a.wav", "mp4", "a.mp4.txt",
                           "movie", "a.", ""})
    EXPECT_FALSE(kvsniff::nameSaysMovie(name)) << name;
}

// `text`'s bytes.
std::vector<uint8_t> bytesOf(const std::string& text)
{
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Text that opens with a signature's letters is text, whatever follows:
// the whole file, and the first bytes of a long one.
TEST(Sniff, TextThatOpensWithASignaturesLetters)
{
  for (const char* text :
       {"BMW and Audi: the two compared\n", "BMX racing notes\n", "Get free tickets\n",
        "Now skip the intro\n", "Too wide a gap\n", "Got moov? A dance\n", "Old mdat notes\n",
        "Try uuid tools\n", "The idsc and idat boxes\n", "Two ftypqt  brands\n",
        "CWS 2024 annual report\n", "FWS! hello\n", "ZWS 2024 notes\n", "CWS\x09xa notes\n",
        "8BPS is a mark\n", "P6 is the pen I use\n", "icns are small\n",
        "/* XPM is a kind of picture */\n", "GIF89a and Audi went to the annual report\n"}) {
    SCOPED_TRACE(text);
    for (const std::vector<uint8_t>& b : {bytesOf(text), repeated(text, kvsniff::kSniffBytes)}) {
      const uint64_t length = b.size() == kvsniff::kSniffBytes ? 100000 : b.size();
      EXPECT_EQ(kvsniff::typeOfBytes(b.data(), b.size(), length), 0u);
      EXPECT_EQ(kvsniff::pictureKindNotReadOfBytes(b.data(), b.size(), length), nullptr);
    }
  }
}

// A signature counts with a head that holds together, and the file's
// length: boxes that fit it, a Flash movie as long as it says, a BMP's
// reserved fields zero and its offsets past its headers, a GIF's screen a
// size a picture may have and a block it knows after its colour table.
TEST(Sniff, HeadsThatHoldTogether)
{
  const std::string bmpInfo = "\x28\0\0\0\x01\0\0\0\x01\0\0\0"s;  // 40 bytes, 1 x 1
  struct Case
  {
    std::vector<uint8_t> bytes;
    uint64_t length;
    uint32_t want;
  } cases[] = {
      {block("\0\0\0\x08wide\0\0\x01\0mdat"s), 264, code("MooV")},
      {block("\0\0\x10\0moov"s), 4096, code("MooV")},
      {block("\0\0\x10\0moov"s), 4095, 0},  // larger than the file
      {block("\0\0\0\x01mdat\0\0\0\0\0\0\x10\0"s), 4096, code("MooV")},
      {block("\0\0\0\x01mdat\0\0\0\0\0\0\x10\0"s), 600, 0},
      {block("\0\0\0\x04moov"s), 600, 0},           // smaller than its own header
      {block("\0\0\0\0mdat"s), 600, code("MooV")},  // open to the file's end
      {block("\0\0\0\x14"
             "ftypqt  \0\0\x02\0qt  "s),
       600, code("MooV")},
      {block("\0\0\0\x1C"
             "ftypisom\0\0\x02\0isomiso2mp41"s),
       600, code("mpg4")},
      {block("\0\0\0\x15"
             "ftypisom\0\0\x02\0isom"s),
       600, 0},  // no whole number of brands
      {block("\0\0\0\x14"
             "ftyp\x01\x02\x03\x04\0\0\x02\0qt  "s),
       600, 0},
      {block("\0\0\0\x56idsc\0\0\0\x56png "s), 600, code("qtif")},
      {block("\0\0\x10\0idat"s), 600, 0},
      {block("FWS\x0A\x58\x02\0\0"s), 600, code("SWFL")},
      {block("FWS\x0A\x58\x02\0\0"s), 300, 0},  // says 600 bytes
      {block("FWS\x00\x58\x02\0\0"s), 600, 0},  // no version
      {block("CWS\x0A\x00\x10\0\0\x78\xDA"s), 600, code("SWFL")},
      {block("CWS\x0A\x00\x10\0\0\x78\xDB"s), 600, 0},
      {block("ZWS\x0D\x00\x10\0\0\x40\x01\0\0\x5D\0\0\x10\0"s), 600, code("SWFL")},
      {block("ZWS\x0D\x00\x10\0\0\x40\x05\0\0\x5D\0\0\x10\0"s), 600, 0},
      {block("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0"s + bmpInfo + "\x01\0\x18\0"s), 600, code("BMPf")},
      {block("BM\x3A\0\0\0\0\0\0\0\x1A\0\0\0\x0C\0\0\0\x01\0\x01\0\x01\0\x08\0"s), 600,
       code("BMPf")},
      {block("BM\0\0\0\0\0\0\0\0\x8A\0\0\0\x7C\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\0\0\x05\0\0\0"s),
       600, code("BMPf")},  // a PNG inside
      {block("BM\x3A\0\0\0\0\0\x01\0\x36\0\0\0"s + bmpInfo + "\x01\0\x18\0"s), 600, 0},
      {block("BM\x3A\0\0\0\0\0\0\0\x20\0\0\0"s + bmpInfo + "\x01\0\x18\0"s), 600, 0},
      {block("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x29\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0"s), 600, 0},
      {block("GIF89a\x0A\0\x0A\0\0\0\0,"s), 600, code("GIFf")},
      {block("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF!"s), 600, code("GIFf")},
      {block("GIF89a\x10\0\x10\0\xF7\0\0"s + std::string(768, '\x40') + ",", 0, 800), 800,
       code("GIFf")},  // a colour table of 256 entries before the image
      {block("GIF87a\x01\0\x01\0\0\0\0;"s), 600, code("GIFf")},
      {block("GIF89a\xFF\x7F\x01\0\0\0\0,"s), 600, code("GIFf")},  // 32767 x 1
      {block("GIF89a\xFF\xFF\xFF\xFF\0\0\0,"s), 600, 0},           // 65535 x 65535
      {block("GIF89a\0\x80\x01\0\0\0\0,"s), 600, 0},               // 32768 x 1
      {block("GIF89a\0\0\0\0\0\0\0,"s), 600, 0},                   // 0 x 0
      {block("GIF89a\x0A\0\x0A\0\0\0\0X"s), 600, 0},               // an unknown block
      {block("GIF89a\x0A\0\x0A\0\0\0\0"s), 600, 0},
      {block("GIF89a\x10\0\x10\0\xF7\0\0,"s, 0, 800), 800, 0},  // the image within the colour table
      {bytesOf("GIF89a\x0A\0\x0A\0\0\0\0"s), 13, 0},            // no block after the screen
      {bytesOf("GIF87a text: a comma, then more\n"), 32, 0},
      {block("8BPS\0\x02"s), 600, code("8BPS")},
      {block("8BPS\0\x03"s), 600, 0},
      {block("8BPS\0\x01\0\0\0\0\0\x01"s), 600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " head "
                                    << std::string(c.bytes.begin(), c.bytes.begin() + 12));
    EXPECT_EQ(kvsniff::typeOfBytes(c.bytes.data(), c.bytes.size(), c.length), c.want);
  }
}

// `count` packets of a stream cut in the middle of a frame: continuation
// packets of PID 256 whose counters count on, every `fieldEvery`-th a
// packet of only its adaptation field (which counts nothing); the payloads
// hold no start code.
std::vector<uint8_t> continuation(size_t count, size_t fieldEvery, bool counted = true)
{
  std::vector<uint8_t> b(188 * count, 0xA5);
  uint8_t counter = 7;
  for (size_t k = 0; k < count; ++k) {
    uint8_t* p = &b[k * 188];
    const bool fieldOnly = fieldEvery != 0 && k % fieldEvery == fieldEvery - 1;
    p[0] = 0x47, p[1] = 0x01, p[2] = 0x00;
    p[3] = uint8_t((fieldOnly ? 0x20 : 0x10) | (counter & 0x0F));
    if (fieldOnly)
      p[4] = 183;
    else
      counter = uint8_t(counter + (counted ? 1 : 3));
  }
  return b;
}

// A stream that begins in the middle of a frame is a stream when its
// packets' headers hold together; sync bytes over headers that do not are
// not.
TEST(Sniff, TransportStreamCutMidFrame)
{
  struct Case
  {
    std::vector<uint8_t> bytes;
    uint32_t want;
  } cases[] = {
      {continuation(22, 0), code("MPEG")},
      {continuation(22, 5), code("MPEG")},
      {continuation(8, 0), code("MPEG")},
      {continuation(7, 0), 0},          // too few packets to tell
      {continuation(22, 0, false), 0},  // counters that skip
      {[] {
         auto b = continuation(22, 5);
         b[4 * 188 + 4] = 100;  // a field-only packet with a short field
         return b;
       }(),
       0},
      {[] {
         auto b = continuation(22, 0);
         b[9 * 188 + 1] |= 0x80;  // a transport error
         return b;
       }(),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes");
    const size_t head = std::min(c.bytes.size(), kvsniff::kSniffBytes);
    EXPECT_EQ(kvsniff::typeOfBytes(c.bytes.data(), head), c.want);
  }
}

// A TGA whose header says nothing may still end with its footer.
TEST(Sniff, TgaByItsFooter)
{
  TempFolder folder;
  const FileRef ref = folder.ref("footer");
  std::string bytes =
      "\x02\0\0\0\0\0"s + std::string(100, '\x7F') + "\0\0\0\0\0\0\0\0"s + "TRUEVISION-XFILE.\0"s;
  {
    FILE* f = std::fopen(ref.path().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  kvfs::ReadableFile file;
  ASSERT_EQ(kvfs::openToRead(ref.path(), file), 0);
  EXPECT_STREQ(kvsniff::pictureKindNotReadOfFile(file), "TGA");
  const auto head = bytesOf(bytes);
  EXPECT_EQ(kvsniff::pictureKindNotReadOfBytes(head.data(), head.size(), head.size()), nullptr);
}

TEST(Sniff, FilesWithoutExtensionAndMissingFiles)
{
  TempFolder folder;
  const FileRef ref = folder.ref("DefaultPicture");
  {
    FILE* f = std::fopen(ref.path().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, f);
    std::fclose(f);
  }
  EXPECT_EQ(kvsniff::typeOfFile(ref.path()), code("PNGf"));
  EXPECT_EQ(kvsniff::typeOfFile(folder.ref("missing").path()), 0u);
  EXPECT_EQ(kvsniff::typeOfFile(folder.root().path()), 0u);  // a folder reads nothing
  // A transport stream cut where no packet of its first bytes starts a table
  // or a stream is followed to its next start.
  std::vector<uint8_t> cut = packets(188, 0, 60, 40, kPes);
  const FileRef ts = folder.ref("cut.ts");
  {
    FILE* f = std::fopen(ts.path().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(cut.data(), 1, cut.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(kvsniff::typeOfBytes(cut.data(), kvsniff::kSniffBytes), 0u);
  EXPECT_EQ(kvsniff::typeOfFile(ts.path()), code("MPEG"));
  // Nor does a folder or a pipe under a movie's name: none is waited on.
  ASSERT_TRUE(std::filesystem::create_directory(folder.ref("dir.mov").path()));
  ASSERT_EQ(::mkfifo(folder.ref("pipe.mp4").path().c_str(), 0600), 0);
  EXPECT_EQ(kvsniff::typeOfFile(folder.ref("dir.mov").path()), 0u);
  EXPECT_EQ(kvsniff::typeOfFile(folder.ref("pipe.mp4").path()), 0u);
}

}  // namespace

}  // namespace sniff_test
