// UI layout files: writing a set and reading it back, damaged files, the
// layout tables and saving from a set.
#include "ui/uilayout.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "foundation/bigendian.h"
#include "foundation/fileio.h"
#include "tests/ui/uiset_fixture.h"
#include "ui/uilayouttable.h"
#include "ui/uilib.h"

namespace uilayout_test {

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own on disk, with helpers to read and write raw bytes, so that
// layouts can be checked and damaged byte by byte.
struct LayoutTest : testing::Test
{
  void SetUp() override
  {
    folder = fs::temp_directory_path() / ("uilayout_test_" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  FileRef folderRef() const { return FileRef::fromPath(folder.string()); }
  std::string path(const std::string& name) const { return (folder / name).string(); }
  std::vector<unsigned char> bytesOf(const std::string& name) const
  {
    // The result is dereferenced directly, so the named file has to exist.
    return *xReadBuffer(FileRef::fromPath(path(name)));
  }
  void writeBytes(const std::string& name, const std::vector<unsigned char>& bytes) const
  {
    // The stream is a temporary: it replaces an earlier file of that name and is closed at the end
    // of the statement, so the bytes can be read as soon as this returns.
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  fs::path folder;
};

// A set of every kind with fields away from their defaults.
void buildSample(uiset& set)
{
  set.CreateEmpty(15, 1234, nullptr);
  set.layersOn = 1;
  set.designWidth = 640;
  set.designHeight = 400;
  set.totalBox = Rect{-3, 4, 300, 500};
  // Four different bytes, so a swapped byte order would show.
  set.stateWords[1] = 0x01020304;
  set.colors[kUILightColor] = normalcolor{255, 1, 2, 3};
  SetPText(set.name, "Sample \xC3\xA9");
  // Items are added in kind order, so an item's index equals its kind. The lines after the loop
  // and the tests that call Getuitem with a kind rely on this.
  for (uint8_t kind = 0; kind <= kUILastKind; ++kind) {
    uitem* item =
        AddItem(set, kind, Rect{int16_t(kind * 20), int16_t(-kind), int16_t(kind * 20 + 15), 90},
                uint8_t(kind % 3));
    item->style = int8_t(kind % 14);
    item->altStyle = int8_t(-kind);
    item->anchor = uint8_t(kind % 10);
    item->transparency = kind & 1;
    item->columns = int8_t(2 - kind);
    item->resID = int16_t(-1000 - kind);
    item->color1 = normalcolor{255, kind, 2, 3};
    item->color2 = normalcolor{255, 4, kind, 6};
    SetPText(item->name, "item " + std::to_string(kind));
    // Kinds without text information return null and are left as they are; the number information
    // below works the same way.
    if (::textLook* look = item->GetTinf())
      *look = ::textLook{int8_t(8 + kind), 2, 1, 2};
    if (uiNumberInfo* n = item->GetNinf()) {
      n->entries = int16_t(3 + kind);
      n->mode = 4;
      n->arrows = 1;
      n->min = -1.5f;
      n->max = 1e6f;
    }
  }
  set.Getuitem(kUITextButton)->SetOpcode(int32_t(fourcc("ok  ")), nullptr);
  set.Getuitem(kUIPictButton)->SetOpcode(-51, nullptr);
}

TEST_F(LayoutTest, WrittenSetsReadBackFieldByField)
{
  uiset out;
  buildSample(out);
  ASSERT_TRUE(WriteUISET(folderRef(), out, true));
  EXPECT_EQ(sFile_getType(FileRef::fromPath(path("UI_1234"))), kUILayoutType);
  // The file name comes from the set's number, 1234.
  const std::vector<unsigned char> bytes = bytesOf("UI_1234");
  // A header of 140 bytes is followed by 120 bytes per item, here 1940 in total.
  ASSERT_EQ(bytes.size(), 140u + 15u * 120u);
  // The text button's opcode lies little-endian at record offset 32.
  const unsigned char* button = &bytes[140 + 120 * kUITextButton + 32];
  // The code "ok  " is 6F 6B 20 20 as a big-endian number, so the blanks come first in the file.
  EXPECT_EQ(std::vector<int>(button, button + 4), (std::vector<int>{0x20, 0x20, 0x6B, 0x6F}));

  uiset in;
  std::string why;
  ASSERT_TRUE(in.Readuitems(folderRef(), 1234, true, &why)) << why;
  EXPECT_EQ(in.setID, 1234);
  EXPECT_EQ(in.count, 15);
  EXPECT_EQ(in.layersOn, 1);
  EXPECT_EQ(in.state, 0);
  EXPECT_EQ(in.designWidth, 640);
  EXPECT_EQ(in.designHeight, 400);
  EXPECT_EQ(in.totalBox, (Rect{-3, 4, 300, 500}));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(in.stateWords[i], out.stateWords[i]);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(in.colors[i], out.colors[i]);
  EXPECT_EQ(PText(in.name), "Sample \xC3\xA9");
  for (int16_t i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    const uitem& a = *out.Getuitem(i);
    uitem& b = *in.Getuitem(i);
    EXPECT_EQ(b.layer, a.layer);
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.style, a.style);
    EXPECT_EQ(b.anchor, a.anchor);
    EXPECT_EQ(b.variant, a.variant);
    EXPECT_EQ(b.transparency, a.transparency);
    EXPECT_EQ(b.columns, a.columns);
    EXPECT_EQ(b.resID, a.resID);
    EXPECT_EQ(b.rect, a.rect);
    EXPECT_EQ(PText(b.name), PText(a.name));
    EXPECT_EQ(b.visibility, kUIShown);
    EXPECT_EQ(b.GetOpcode(), out.Getuitem(i)->GetOpcode());
    if (b.kind != kUIBox) {  // a box of variant 0 gets altStyle 2
      EXPECT_EQ(b.altStyle, a.altStyle);
    }
    // These two kinds get fixed colours on reading, which are checked after the loop.
    if (b.kind != kUINumber && b.kind != kUIXEditor) {
      EXPECT_EQ(b.color1, a.color1);
      EXPECT_EQ(b.color2, a.color2);
    }
    if (const uiNumberInfo* n = b.GetNinf()) {
      EXPECT_EQ(n->mode, 4);
      EXPECT_EQ(n->min, -1.5f);
      EXPECT_EQ(n->max, 1e6f);
    }
  }
  // The kind defaults after reading.
  EXPECT_EQ(in.Getuitem(kUINumber)->color1, (normalcolor{255, 0, 0, 40}));
  EXPECT_EQ(in.Getuitem(kUINumber)->color2, (normalcolor{255, 192, 192, 192}));
  EXPECT_EQ(in.GetuitemTinf(kUINumber)->size, 10);
  EXPECT_EQ(in.GetuitemTinf(kUINumber)->font, 1);
  EXPECT_EQ(in.Getuitem(kUIXEditor)->color2, (normalcolor{255, 0, 128, 64}));
  EXPECT_EQ(in.Getuitem(kUIBox)->altStyle, 2);
  EXPECT_EQ(in.GetuitemTinf(kUIText)->size, 9);
  // The entry count, unlike the number item's colours, comes back as it was written.
  EXPECT_EQ(in.GetuitemNinf(kUIPopMenu)->entries, 3 + kUIPopMenu);
}

// Builds a zeroed layout with just the set number, item count, width and height filled in. These
// fields are big-endian, unlike the opcode inside an item.
std::vector<unsigned char> header(int16_t count)
{
  // A negative count is treated as 0 here, since converting it to size_t would ask for an enormous
  // buffer.
  std::vector<unsigned char> bytes(140 + 120 * size_t(std::max<int16_t>(count, 0)));
  be::put_i16(&bytes[0], 300);
  be::put_i16(&bytes[2], count);
  be::put_i16(&bytes[8], 200);
  be::put_i16(&bytes[10], 100);
  return bytes;
}

TEST_F(LayoutTest, ACountOfZeroGivesASetWithoutItems)
{
  writeBytes("UI_300", header(0));
  uiset set;
  ASSERT_TRUE(set.Readuitems(folderRef(), 300, true));
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.Getuitem(0), nullptr);
  EXPECT_EQ(set.designWidth, 200);
  // The colours read opaque.
  EXPECT_EQ(set.colors[kUIBackground], (normalcolor{255, 0, 0, 0}));
  // After a successful read, a file that does not exist must still be reported as a failure.
  EXPECT_FALSE(set.Readuitems(folderRef(), 301, true));  // no such file
}

TEST_F(LayoutTest, DamagedFilesAreRefusedWithTheirReason)
{
  std::vector<unsigned char> good = header(2);
  // Item records start at 140 and 260. Within a record, byte 1 is the kind, byte 56 the name
  // length, and the name follows from byte 57.
  good[140 + 1] = kUINumber;
  good[260 + 1] = kUIPopMenu;
  good[260 + 56] = 3;
  std::memcpy(&good[260 + 57], "pop", 3);
  struct Case
  {
    const char* why;
    void (*damage)(std::vector<unsigned char>&);
  };
  // Each row breaks one field and gives a part of the message expected for it. The limits are
  // tested closely where they are sharp: 139 bytes is one short of the header, and a set name may
  // have at most 63 bytes, so 64 is refused.
  const Case cases[] = {
      {"header", [](std::vector<unsigned char>& b) { b.resize(139); }},
      {"item count -1", [](std::vector<unsigned char>& b) { be::put_i16(&b[2], -1); }},
      {"set name length 64", [](std::vector<unsigned char>& b) { b[76] = 64; }},
      {"item 1: name length 200", [](std::vector<unsigned char>& b) { b[260 + 56] = 200; }},
      {"negative design size", [](std::vector<unsigned char>& b) { be::put_i16(&b[10], -1); }},
      {"negative entries", [](std::vector<unsigned char>& b) { be::put_i16(&b[140 + 36], -2); }},
      {"not finite",
       [](std::vector<unsigned char>& b) { be::put_f32(&b[140 + 40], std::nanf("")); }},
      {"not finite", [](std::vector<unsigned char>& b) { be::put_f32(&b[140 + 44], INFINITY); }},
  };
  uiset set;
  writeBytes("UI_300", good);
  ASSERT_TRUE(set.Readuitems(folderRef(), 300, true));
  // Kept to show that a refused file leaves the very same item array in place, not just an equal
  // count.
  uitem* first = set.Getuitem(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Starts again from the good bytes, so that damage from one case does not add to the next.
    std::vector<unsigned char> bad = good;
    c.damage(bad);
    writeBytes("UI_300", bad);
    std::string why;
    EXPECT_FALSE(set.Readuitems(folderRef(), 300, true, &why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(set.count, 2);  // the set is untouched
    EXPECT_EQ(set.Getuitem(0), first);
  }
  // A pop-up menu's maximum holds mask bits: not finite is fine there.
  std::vector<unsigned char> mask = good;
  // With all bits set the field reads as not a number, which the cases above show is refused for a
  // number item.
  be::put_u32(&mask[260 + 44], 0xFFFFFFFF);
  writeBytes("UI_300", mask);
  ASSERT_TRUE(set.Readuitems(folderRef(), 300, true));
  // The bits are compared because a value that is not a number is unequal even to itself.
  EXPECT_EQ(std::bit_cast<uint32_t>(set.GetuitemNinf(1)->max), 0xFFFFFFFFu);
  EXPECT_EQ(PText(set.Getuitem(1)->name), "pop");
}

TEST_F(LayoutTest, UnknownKindsReadAsBoxesAndMissingRecordsAsZeros)
{
  std::vector<unsigned char> bytes = header(2);
  bytes[140 + 1] = 99;  // a kind this program does not know
  bytes[140 + 5] = 0;   // variant 0: a box's alternative style becomes 2
  bytes[140 + 56] = 2;
  std::memcpy(&bytes[140 + 57], "ok", 2);
  bytes[260 + 1] = kUINumber;
  be::put_i16(&bytes[2], 2000);  // past the file: 1998 records missing
  // This leaves 320 bytes: the header, the first record, and 60 bytes of the second. The stored
  // count of 2000 still decides how many items the set gets.
  bytes.resize(140 + 120 + 60);  // the second record cut in half
  writeBytes("UI_300", bytes);
  uiset set;
  std::string why;
  ASSERT_TRUE(set.Readuitems(folderRef(), 300, true, &why)) << why;
  ASSERT_EQ(set.count, 2000);
  EXPECT_EQ(set.Getuitem(0)->kind, kUIBox);
  EXPECT_EQ(set.Getuitem(0)->altStyle, 2);
  EXPECT_EQ(PText(set.Getuitem(0)->name), "ok");
  EXPECT_EQ(set.Getuitem(1)->kind, kUINumber);  // its first half is in the file
  EXPECT_EQ(set.GetuitemNinf(1)->max, 0.0f);
  // Looks at the first and the last of the records that the file does not contain.
  for (int16_t i : {int16_t(2), int16_t(1999)}) {
    const uitem* missing = set.Getuitem(i);
    EXPECT_EQ(missing->kind, kUIBox) << i;
    EXPECT_EQ(missing->rect, (Rect{0, 0, 0, 0})) << i;
    // A missing record is zeros, yet its colour reads opaque, so alpha is not taken from the zero
    // bytes.
    EXPECT_EQ(missing->color1, (normalcolor{255, 0, 0, 0})) << i;
    EXPECT_EQ(missing->name[0], 0) << i;
  }
}

TEST_F(LayoutTest, ReadingIntoAFullSetMakesTheArrayForTheNewCount)
{
  // Both headers hold the number 300; the file is found by the number in its name.
  writeBytes("UI_2", header(2));
  writeBytes("UI_9", header(9));
  uiset set;
  ASSERT_TRUE(set.Readuitems(folderRef(), 2, true));
  ASSERT_TRUE(set.Readuitems(folderRef(), 9, true));
  EXPECT_EQ(set.count, 9);
  EXPECT_EQ(set.capacity, 9);
  EXPECT_EQ(set.Getuitem(8)->kind, kUIBox);
  ASSERT_TRUE(set.Readuitems(folderRef(), 2, true));
  // Capacity follows the new count downwards too, so items from the larger set do not linger
  // behind the smaller one.
  EXPECT_EQ(set.capacity, 2);
}

TEST_F(LayoutTest, WritersFailWholeAndCutNamesOnCharacters)
{
  uiset set;
  buildSample(set);
  std::string why;
  // The writer does not create the missing folder; it fails and gives a reason.
  EXPECT_FALSE(WriteUISETdata(path("missing/UI_1"), set, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(fs::exists(path("missing")));

  // 62 bytes then a two-byte character: the name kept stops before it.
  Str255 longName;
  SetPText(longName, std::string(62, 'n') + "\xC3\xA9");
  // The name is 64 bytes long. Cutting at 63 would keep half of the last character, so 62 bytes
  // remain.
  UI_SetName63(set.name, longName);
  ASSERT_TRUE(WriteUISETdata(path("cut"), set));
  // Byte 76 of the header is the length of the set's name.
  EXPECT_EQ(bytesOf("cut")[76], 62);
  // A length byte above 63 is written as 63.
  set.name[0] = 200;
  ASSERT_TRUE(WriteUISETdata(path("cut"), set));
  EXPECT_EQ(bytesOf("cut")[76], 63);
}

TEST_F(LayoutTest, SavingRaisesTheDesignSizeToTheItems)
{
  uiset set;
  set.CreateEmpty(4, 77, nullptr);
  set.designWidth = 10;
  set.designHeight = 500;
  AddItem(set, kUIText, Rect{10, 10, 100, 300});
  // A hidden item must not count: if it did, the box and both design sizes would grow towards 900.
  AddItem(set, kUIText, Rect{10, 10, 900, 900})->visibility = kUIHidden;
  ASSERT_TRUE(set.WriteToContent(folderRef()));
  EXPECT_EQ(set.totalBox, (Rect{10, 10, 100, 300}));
  // The right edge of the visible item, 300, plus 2. The height stays at 500 because the item ends
  // far above that, so saving raises a size but does not lower it.
  EXPECT_EQ(set.designWidth, 302);
  EXPECT_EQ(set.designHeight, 500);
  EXPECT_TRUE(fs::exists(path("UI_77")));
}

TEST_F(LayoutTest, SavingToAChosenFile)
{
  // The scripted interface answers the file chooser from the queue filled below, so no dialog has
  // to be operated.
  kvui::startScripted();
  initAppGlobals(nullptr, 0, fourcc("Qjpr"));
  uiset set;
  set.CreateEmpty(1, 78, nullptr);
  SetPText(set.name, "Chosen");
  kvui::script::ChooserAnswer answer;
  answer.folder = folder.string();
  answer.name = "picked";
  kvui::script::chooserAnswer(answer);
  EXPECT_TRUE(set.WriteToFile());
  EXPECT_EQ(kvui::script::lastChooser().request.title, "Save UI file");
  // The set's own name is offered as the file name, though the answer picks another.
  EXPECT_EQ(kvui::script::lastChooser().request.saveName, "Chosen");
  EXPECT_TRUE(fs::exists(path("picked")));
  kvui::script::ChooserAnswer cancel;
  cancel.cancel = true;
  kvui::script::chooserAnswer(cancel);
  std::string why;
  // Cancelling the chooser counts as not written.
  EXPECT_FALSE(set.WriteToFile(&why));
  kvui::stop();
}

// Takes a layout from bytes to a table and back to bytes, first for the sample and then for the
// fixture made by the build.
TEST_F(LayoutTest, TablesRemakeTheSameBytes)
{
  uiset sample;
  buildSample(sample);
  const std::vector<unsigned char> original = UI_LayoutBytes(sample);
  uiLayout read;
  std::string why;
  ASSERT_TRUE(UI_ParseLayout(original.data(), original.size(), &read, &why)) << why;
  // What the program reads (kind defaults applied) is what tables hold.
  uiset first;
  // Loading changes some fields to their kind defaults, so the remade bytes are compared with this
  // set's bytes and not with the original ones.
  first.LoadLayout(read);
  const std::vector<unsigned char> asRead = UI_LayoutBytes(first);
  const std::string table = UI_LayoutToTable(read);
  uiLayout again;
  bool boxGiven = false;
  ASSERT_TRUE(UI_LayoutFromTable(table, &again, &boxGiven, &why)) << why;
  EXPECT_TRUE(boxGiven);
  uiset remade;
  remade.LoadLayout(again);
  EXPECT_EQ(UI_LayoutBytes(remade), asRead);

  // The fixture layout the build made from its table.
  const char* binary = std::getenv("KV_BINARY_DIR");
  const FileRef fixture =
      FileRef::fromPath(std::string(binary ? binary : KV_BINARY_DIR) + "/Resources/UI_9000");
  ASSERT_TRUE(UI_ReadLayoutFile(fixture, &read, &why)) << why;
  // Written layouts carry the application's highlight colour (header
  // bytes 56 to 59): the one the build wrote the fixture with, whatever an
  // earlier test set.
  const std::vector<unsigned char> fixtureBytes = *xReadBuffer(fixture);
  ASSERT_GT(fixtureBytes.size(), 60u);
  gUILib.hiliteColor =
      normalcolor{fixtureBytes[56], fixtureBytes[57], fixtureBytes[58], fixtureBytes[59]};
  // Writing a set uses the global highlight colour, so it has to be in place before UI_LayoutBytes
  // is called below.
  ASSERT_TRUE(UI_LayoutFromTable(UI_LayoutToTable(read), &again, &boxGiven, &why)) << why;
  remade.LoadLayout(again);
  EXPECT_EQ(UI_LayoutBytes(remade), fixtureBytes);
  EXPECT_EQ(remade.count, 28);
}

TEST_F(LayoutTest, CreateReadsTheLayoutFromTheResourcesFolder)
{
  const char* binary = std::getenv("KV_BINARY_DIR");
  // Create takes a number and no folder, so the global resources folder decides where it looks.
  gAppInfos.resourcesFolder =
      FileRef::fromPath(std::string(binary ? binary : KV_BINARY_DIR) + "/Resources");
  uiset set;
  EXPECT_TRUE(set.Create(9000, nullptr));
  EXPECT_EQ(set.setID, 9000);
  EXPECT_EQ(set.count, 28);
  EXPECT_EQ(PText(set.name), "Item fixture");
  // No item has the focus after loading.
  EXPECT_EQ(set.focused, -1);
  EXPECT_FALSE(set.Create(9999, nullptr));  // no such layout
  gAppInfos.resourcesFolder = FileRef{};
}

TEST_F(LayoutTest, TableErrorsNameTheirLine)
{
  const std::string head = std::string("id 5\n") + kUILayoutColumns + "\n";
  // Holds 25 columns and stops before the name, which is column 26 and may be left out. The cases
  // append to this row or replace parts of it.
  const std::string row =
      "0\t2\t0\t0\t0\t0\t0\t0\t128\t255,0,0,0\t255,1,1,1\t0\t0\t10\t10\t12\t1\t0\t1\t'ok  "
      "'\t0\t0\t0\t0\t0";
  struct Case
  {
    std::string text, why;
  };
  // The spliced rows replace single columns. substr(3) skips the layer and the kind "2", so
  // another kind can go in front. The last row also cuts off the final two zeros, which puts "nan"
  // in column 24. Kind 15 is one above the highest known kind.
  const Case cases[] = {
      {"id 5\nwidth -3\n", "line 2: bad key line"},
      {"colour 1,2,3\n", "line 1"},
      {head + row + "\tname\textra\n", "line 3: 27 columns"},
      {head + "0\t2\t0\t0\t0\t0\t0\t0\t128\t255,0,0\t" + row.substr(row.find("255,1")) + "\n",
       "column 10"},
      {head + "0\t15" + row.substr(3) + "\n", "kind 15"},
      {head + row + "\t" + std::string(64, 'x') + "\n", "column 26"},
      {head + "0\t11" + row.substr(3, row.rfind("\t0\t0") - 3) + "\tnan\t0\n", "column 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uiLayout layout;
    std::string why;
    // The output for the total box may be null when the caller does not need it.
    EXPECT_FALSE(UI_LayoutFromTable(c.text, &layout, nullptr, &why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  uiLayout layout;
  std::string why;
  ASSERT_TRUE(UI_LayoutFromTable(head + row + "\t \\x09\\\\\n", &layout, nullptr, &why)) << why;
  EXPECT_EQ(PText(layout.items[0].name), " \t\\");  // escapes; a name may be empty too
  // The quotes in the table keep the trailing blanks, which are part of the code.
  EXPECT_EQ(layout.items[0].word1, fourcc("ok  "));
  ASSERT_TRUE(UI_LayoutFromTable(head + row + "\n", &layout, nullptr, &why)) << why;
  EXPECT_EQ(layout.items[0].name[0], 0);
}

}  // namespace

}  // namespace uilayout_test
