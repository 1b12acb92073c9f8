// The open dialogs' filter: which files each chooser lists. A file is typed
// by its stored type, else by what its bytes show, else by its name, so that
// a picture, a movie or a sound another program wrote is listed whatever
// its name.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../platform/tempfolder.h"
#include "foundation/iodata.h"
#include "ui/filedialogs.h"

namespace chooser_filter_test {

namespace {

using namespace std::string_literals;

// `head` at the start of a 600-byte block, the rest zeros; `at` places it
// further in (a PICT's opcode after its header).
std::string block(const std::string& head, size_t at = 0)
{
  std::string b(600, '\0');
  b.replace(at, head.size(), head);
  return b;
}

// A tree: its type code at the offset where the desktop looks for it.
std::string treeBytes()
{
  std::string b(kvfs::kTreeCodeOffset + 100, '\0');
  b.replace(size_t(kvfs::kTreeCodeOffset), 4, "qjKv");
  return b;
}

void setList(std::initializer_list<const char*> codes)
{
  gIOdata.typeCount = 0;
  for (const char* c : codes)
    gIOdata.typeList[gIOdata.typeCount++] = fourcc({c[0], c[1], c[2], c[3], 0});
}
// The sound choosers' list (the sound library's GetSupportedAudioTypes).
void setSoundList()
{
  setList({"Sd2f", "AIFF", "WAVE", "AIFC", "NeXT", "mp4f", "MPG3", "m4af", "caff"});
}

// The choosers whose verdicts the tables give, in the order of their
// letters in a verdict string.
enum Chooser
{
  kMedia,    // 'M': the "Where is" question and the input slots, pictures and movies
  kImage,    // 'I': pictures only
  kSound,    // 'S'
  kPalette,  // 'P'
  kTree,     // 'T'
  kChoosers
};
constexpr char kLetters[] = "MISPT";

void setListOf(Chooser chooser)
{
  switch (chooser) {
    case kMedia:
      SetGraphicTypeList();
      break;
    case kImage:
      SetImageTypeList();
      break;
    case kSound:
      setSoundList();
      break;
    case kPalette:
      setList({"ecpa"});
      break;
    default:
      setList({"qjKv"});
      break;
  }
}

// The choosers that list the file, by their letters ("MI..." for a picture);
// '.' for each one that hides it.
std::string verdicts(const FileRef& file)
{
  FileInfo info;
  EXPECT_EQ(kvfs::getInfo(file, info), 0) << file.name;
  std::string shown;
  for (int c = 0; c < kChoosers; ++c) {
    setListOf(Chooser(c));
    shown += xnav_FilterProc(file, info) ? kLetters[c] : '.';
  }
  return shown;
}

std::string upperCase(std::string text)
{
  for (char& ch : text)
    ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

class ChooserFilterTest : public ::testing::Test
{
protected:
  void SetUp() override { SetUpNavUserDatas(&gIOdata, 0, fourcc("KOVR"), fourcc("TEXT")); }
  TempFolder tmp;
};

// Every format the program reads as a picture, a movie or a sound, by its
// first bytes, under a lower-case name, an upper-case one and one without
// an extension: the name never changes what is listed.
TEST_F(ChooserFilterTest, EachFormatIsListedByItsBytesUnderAnyName)
{
  struct Case
  {
    const char* extension;
    std::string bytes;
    const char* want;
  } cases[] = {
      {"png", block("\x89PNG\r\n\x1a\n"), "MI..."},
      {"jpeg", block("\xFF\xD8\xFF\xE0"), "MI..."},
      {"gif", block("GIF89a\x0A\0\x0A\0\0\0\0,"s), "MI..."},
      {"tiff", block("II*\0"s), "MI..."},
      {"tif", block("MM\0*"s), "MI..."},
      {"bmp", block("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28"s), "MI..."},
      {"psd", block("8BPS\0\x01"s), "MI..."},
      {"pdf", block("%PDF-1.4"), "MI..."},
      {"pict", block("\x00\x11\x02\xFF"s, 522), "MI..."},
      {"qtif", block("\0\0\x02\0idat"s), "MI..."},
      {"mov",
       block("\0\0\0\x14"
             "ftypqt  "s),
       "M...."},
      {"mov", block("\0\0\x02\0moov"s), "M...."},
      {"avi", block("RIFF\0\0\0\0AVI LIST"s), "M...."},
      {"mpeg", block("\0\0\x01\xBA"s), "M...."},
      {"dv", block("\x1F\x07\x00\x3F"s), "M...."},
      // An MPEG-4 movie is read for its sound too; one of an audio brand is
      // a sound alone.
      {"mp4",
       block("\0\0\0\x20"
             "ftypisom"s),
       "M.S.."},
      {"m4a",
       block("\0\0\0\x20"
             "ftypM4A "s),
       "..S.."},
      {"aiff", block("FORM\0\0\0\0AIFF"s), "..S.."},
      {"aifc", block("FORM\0\0\0\0AIFC"s), "..S.."},
      {"wav", block("RIFF\0\0\0\0WAVE"s), "..S.."},
      {"caf", block("caff\0\x01"s), "..S.."},
      {"au", block(".snd"), "..S.."},
      {"mp3", block("ID3\x04"), "..S.."},
      {"mp3", block("\xFF\xFB\x90\x00"s), "..S.."},
      // Bytes that show nothing, under names the name table does not know.
      {"dat", block("just some words"), "....."},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string n = std::to_string(k++);
    for (const std::string& name :
         {"f" + n + "." + c.extension, "F" + n + "." + upperCase(c.extension), "noextension" + n})
      EXPECT_EQ(verdicts(tmp.write(name, c.bytes)), c.want) << name;
  }
}

// Bytes that show nothing leave the name to tell (its table is
// case-sensitive); bytes that show a type overrule the name; a tree is
// known by its code wherever it lies; folders are always listed.
TEST_F(ChooserFilterTest, TheNameTellsOnlyWhatTheBytesDoNot)
{
  const std::string words = "some words, no signature";
  struct Case
  {
    const char* name;
    std::string bytes;
    const char* want;
  } cases[] = {
      {"a.jpg", words, "MI..."},
      {"a.JPG", words, "MI..."},
      {"a.Jpg", words, "....."},
      {"empty.gif", "", "MI..."},
      {"a.mov", words, "M...."},
      {"a.wav", words, "..S.."},
      {"a.aif", words, "..S.."},
      {"a.txt", words, "....."},
      {"tree.kovr", words, "....T"},
      // A name that says one kind over bytes of another.
      {"picture.jpg", block("RIFF\0\0\0\0WAVE"s), "..S.."},
      {"sound.wav", block("\x89PNG\r\n\x1a\n"), "MI..."},
      {"movie.mov", block("GIF89a\x0A\0\x0A\0\0\0\0,"s), "MI..."},
      // A tree of any name; its code outweighs a picture's first bytes.
      {"a tree", treeBytes(), "....T"},
      {"tree.png", "\x89PNG\r\n\x1a\n" + treeBytes().substr(8), "....T"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(verdicts(tmp.write(c.name, c.bytes)), c.want) << c.name;
  EXPECT_EQ(verdicts(tmp.folder("sub.png")), "MISPT");
}

// A stored type decides alone, whatever the bytes and the name say; a
// stored '????' is no type.
TEST_F(ChooserFilterTest, AStoredTypeDecidesAlone)
{
  if (!tmp.xattrSupported())
    GTEST_SKIP() << "no extended attributes here";
  const std::string png = block("\x89PNG\r\n\x1a\n");
  struct Case
  {
    const char* name;
    std::string bytes;
    const char* stored;
    const char* want;
  } cases[] = {
      {"stored text.png", png, "TEXT", "....."},        {"stored pict", "words", "PICT", "MI..."},
      {"stored palette.wav", "words", "ecpa", "...P."}, {"stored aiff", png, "AIFF", "..S.."},
      {"stored unknown", png, "????", "MI..."},
  };
  for (const Case& c : cases) {
    const FileRef file = tmp.write(c.name, c.bytes);
    const char* s = c.stored;
    ASSERT_EQ(kvfs::setTypeAndCreator(file, fourcc({s[0], s[1], s[2], s[3], 0}), 0), 0);
    EXPECT_EQ(verdicts(file), c.want) << c.name;
  }
}

}  // namespace

}  // namespace chooser_filter_test
