// The kind of an input file is what its bytes show, whatever its name or
// its stored type says; a file of neither kind is refused for what it is.
#include <gtest/gtest.h>
#include <string>

#include "document/inputmedia.h"
#include "document/inputslots.h"
#include "foundation/types.h"
#include "platform/decoder.h"
#include "platform/files.h"
#include "tests/platform/tempfolder.h"

namespace inputkind_test {

namespace {

using namespace std::string_literals;

const std::string kPng = "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"s;
const std::string kJpeg = "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s;
// A QuickTime movie's head: 'ftyp', 'wide', then media data to the end.
const std::string kMovie =
    "\0\0\0\x14"
    "ftypqt  \0\0\x02\0qt  \0\0\0\x08wide\0\0\0\0mdat"s +
    std::string(64, '\x11');
// A PICT without its 512-byte header: size, frame, the version opcode.
const std::string kBarePict = "\0\0\0\0\0\0\0\x10\0\x10\0\x11\x02\xFF\x0C\0"s;

TEST(InputKind, TheBytesDecideWhateverTheName)
{
  struct Case
  {
    const char* name;
    std::string bytes;
    KVinputKind kind;
  } cases[] = {
      {"p.png", kPng, KVinputKind::Picture},
      {"p.txt", kPng, KVinputKind::Picture},
      {"p.wav", kPng, KVinputKind::Picture},
      {"p.mp3", kPng, KVinputKind::Picture},
      {"p.mov", kPng, KVinputKind::Picture},
      {"p", kPng, KVinputKind::Picture},
      {"j.aif", kJpeg, KVinputKind::Picture},
      {"b.pict", kBarePict, KVinputKind::Picture},
      {"m.mov", kMovie, KVinputKind::Movie},
      {"m.jpg", kMovie, KVinputKind::Movie},
      {"m.pdf", kMovie, KVinputKind::Movie},
      // Text, under any name and whatever signature's letters it opens with.
      {"t.png", "hello\n", KVinputKind::None},
      {"t.mov", "hello\n", KVinputKind::None},
      {"bmw.png", "BMW and Audi: the two compared\n", KVinputKind::None},
      {"free.mov", "Get free tickets\n", KVinputKind::None},
      {"cws.md", "CWS 2024 annual report\n", KVinputKind::None},
      {"fws.mov", "FWS! first words\n", KVinputKind::None},
      {"e.png", "", KVinputKind::None},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KV_inputKindOf(folder.write(c.name, c.bytes)), c.kind);
  }
}

// A stored type says what the file was once; the bytes say what it is.
TEST(InputKind, TheBytesDecideWhateverTheStoredType)
{
  TempFolder folder;
  if (!folder.xattrSupported())
    GTEST_SKIP() << "no extended attributes here";
  const FileRef picture = folder.write("picture", kPng);
  const FileRef text = folder.write("text", "hello\n");
  ASSERT_EQ(kvfs::setTypeAndCreator(picture, fourcc("MooV"), 0), 0);
  ASSERT_EQ(kvfs::setTypeAndCreator(text, fourcc("PNGf"), 0), 0);
  EXPECT_EQ(KV_inputKindOf(picture), KVinputKind::Picture);
  EXPECT_EQ(KV_inputKindOf(text), KVinputKind::None);
}

// What the question for a missing input answers of a file chosen for it,
// as its bytes show: a kind of picture not read, or text under either
// kind of name, whatever signature's letters it opens with.
TEST(InputKind, WhyAFileOfNeitherKindIsRefused)
{
  const std::string pictureKind = kvdecode::reasonText(kvdecode::Outcome::pictureKindNotRead);
  const std::string notAMovie = kvdecode::reasonText(kvdecode::Outcome::notAMovie, true);
  const struct
  {
    const char* name;
    std::string bytes;
    std::string refusal;
  } cases[] = {
      {"p.ppm", "P6\n32 32\n255\n"s + std::string(3072, '\x40'), pictureKind},
      {"p.png", "P5 4 4 255\n"s + std::string(16, '\x40'), pictureKind},
      {"p.tga", "\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x18\x20"s + std::string(12, '\x40'),
       pictureKind},
      {"p.ico",
       "\0\0\x01\0\x01\0\x02\x02\0\0\x01\0\x20\0\x10\0\0\0\x16\0\0\0"s + std::string(16, '\x40'),
       pictureKind},
      {"p.xpm", "/* XPM */\nstatic char *p[] = {\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\"};\n",
       pictureKind},
      {"bmw.png", "BMW and Audi: the two compared\n", kInputNeitherText},
      {"free.md", "Get free tickets\n", kInputNeitherText},
      {"free.mov", "Get free tickets\n", notAMovie},
      {"cws.mov", "CWS 2024 annual report\n", notAMovie},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KV_inputRefusal(folder.write(c.name, c.bytes)), c.refusal);
  }
}

}  // namespace

}  // namespace inputkind_test
