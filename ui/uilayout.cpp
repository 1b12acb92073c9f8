/*
 * Converts UI layouts between the bytes of a layout file and the program's own structures, and
 * loads and saves those files. Reading runs from UI_ReadLayoutFile through UI_ParseLayout to the
 * header and then the records, where a record is checked before its kind's defaults are applied.
 * Saving starts from a live uiset: its two write methods fit the design size to the items, then
 * UI_LayoutBytes builds the file in memory for kvimg::replaceFile. Failures return false with a
 * reason, which a null pointer declines. The save dialog borrows the shared gIOdata.
 */
#include "ui/uilayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/appshell.h"
#include "foundation/bigendian.h"
#include "foundation/fileio.h"
#include "foundation/iodata.h"
#include "foundation/pstrings.h"
#include "platform/stillimage.h"
#include "ui/dialogbase.h"
#include "ui/filedialogs.h"
#include "ui/uilib.h"
#include "ui/uiset.h"

namespace {

constexpr int32_t kMaxNameLength = 63;
constexpr normalcolor kNumberText{255, 0, 0, 40};
constexpr normalcolor kLightGrey{255, 192, 192, 192};
constexpr normalcolor kEditorColor{255, 0, 128, 64};
constexpr ::textLook kNoTextLook{9, 0, 0, 0};

std::string describe(const char* format, long a, long b = 0)
{
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Returns false in every case, so a caller can store the reason and leave in one statement. A null
// why drops the reason.
bool fail(std::string* why, std::string reason)
{
  if (why)
    *why = std::move(reason);
  return false;
}

// Skips the stored alpha byte p[0] and sets 255, so the bytes 00 10 20 30 read as {255, 16, 32,
// 48}.
normalcolor readColor(const unsigned char* p)
{
  return normalcolor{255, p[1], p[2], p[3]};
}

void writeColor(unsigned char* p, normalcolor c)
{
  p[0] = c.flag;
  p[1] = c.red;
  p[2] = c.green;
  p[3] = c.blue;
}

Rect readRect(const unsigned char* p)
{
  return Rect{be::get_i16(p), be::get_i16(p + 2), be::get_i16(p + 4), be::get_i16(p + 6)};
}

void writeRect(unsigned char* p, const Rect& r)
{
  be::put_i16(p, r.top);
  be::put_i16(p + 2, r.left);
  be::put_i16(p + 4, r.bottom);
  be::put_i16(p + 6, r.right);
}

// Least significant byte first: 44 33 22 11 gives 0x11223344. The casts come before the shifts so
// that a byte of 0x80 or more is not shifted into the sign of an int.
uint32_t readLittle32(const unsigned char* p)
{
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void writeLittle32(unsigned char* p, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    p[i] = uint8_t(v >> (8 * i));
}

// A name field of 64 bytes; false when its length byte exceeds 63.
bool readName(const unsigned char* p, StringPtr out)
{
  if (p[0] > kMaxNameLength)
    return false;
  // The length byte is copied too, so up to 64 bytes go to out, which must have the room of a
  // Str63. Bytes after the name keep their old contents.
  std::memcpy(out, p, size_t(p[0]) + 1);
  return true;
}

// A Str63 as stored: a length byte above 63 cannot be right and is held
// to 63.
void writeName(unsigned char* p, ConstStringPtr name)
{
  const uint8_t length = std::min<uint8_t>(name[0], kMaxNameLength);
  p[0] = length;
  std::memcpy(p + 1, name + 1, length);
}

// Kinds whose minimum and maximum must be finite. A pop-up menu is left out because the mask bits
// in its maximum can form the pattern of a NaN.
bool holdsNumberRange(uint8_t kind)
{
  return kind == kUIScroller || kind == kUICheckbox || kind == kUINumber ||
         kind == kUIMultiVector || kind == kUICGradation;
}

// Relies on p pointing at a zeroed record: the gaps at 8 and 48, the opcode of a kind that is not
// a button and the number fields of an item without number information are not written here.
void writeRecord(unsigned char* p, uitem& item)
{
  p[0] = item.layer;
  p[1] = item.kind;
  p[2] = uint8_t(item.style);
  p[3] = uint8_t(item.altStyle);
  p[4] = item.anchor;
  p[5] = uint8_t(item.variant);
  p[6] = item.transparency;
  p[7] = uint8_t(item.columns);
  be::put_i16(p + 10, item.resID);
  writeColor(p + 12, item.color1);
  writeColor(p + 16, item.color2);
  writeRect(p + 20, item.rect);
  const ::textLook* look = item.GetTinf();
  const ::textLook t = look ? *look : kNoTextLook;
  p[28] = uint8_t(t.size);
  p[29] = t.font;
  p[30] = t.face;
  p[31] = t.just;
  if (item.kind == kUITextButton || item.kind == kUIPictButton)
    writeLittle32(p + 32, uint32_t(item.GetOpcode()));
  if (const uiNumberInfo* number = item.GetNinf()) {
    be::put_i16(p + 36, number->entries);
    p[38] = number->mode;
    p[39] = number->arrows;
    be::put_f32(p + 40, number->min);
    be::put_f32(p + 44, number->max);
  }
  // An item's name may be longer than the file's field: cut on a character.
  Str63 name;
  UI_SetName63(name, item.name);
  writeName(p + 56, name);
}

}  // namespace

// The longest result, UI_-32768, takes 9 characters and a terminator, so it fits the 16 bytes.
void UI_LayoutFileName(int16_t id, StringPtr out)
{
  char text[16];
  std::snprintf(text, sizeof text, "UI_%d", int(id));
  SetPString(out, text);
}

bool ReadUISETHeader(const unsigned char* data, size_t size, uiLayout* out, int32_t* count,
                     std::string* why)
{
  // The last field read is the name, which ends at 76 + 64 = 140, so this one test covers the
  // reads below. Later failures can leave out half filled, which is why UI_ParseLayout passes a
  // local layout.
  if (size < kUILayoutHeaderSize)
    return fail(why, describe("%ld bytes: shorter than the 140-byte header", long(size)));
  *count = be::get_i16(data + 2);
  // Every count the 16-bit field can hold is held (kUIMaxItems slots); a
  // negative one names no array at all.
  if (*count < 0)
    return fail(why, describe("item count %ld below 0", *count));
  out->setID = be::get_i16(data);
  out->layersFlag = be::get_u16(data + 4);
  out->designWidth = be::get_i16(data + 8);
  out->designHeight = be::get_i16(data + 10);
  if (out->designWidth < 0 || out->designHeight < 0)
    return fail(why,
                describe("negative design size %ld x %ld", out->designWidth, out->designHeight));
  out->totalBox = readRect(data + 12);
  for (int i = 0; i < 4; ++i)
    out->stateWords[i] = be::get_u32(data + 20 + 4 * i);
  for (int i = 0; i < 5; ++i)
    out->colors[i] = readColor(data + 36 + 4 * i);
  out->hiliteColor = readColor(data + 56);
  if (!readName(data + 76, out->name))
    return fail(why, describe("set name length %ld above 63", data[76]));
  return true;
}

// Shared by the binary and the table reader, so an item comes out the same from both. Stored
// values are overwritten: a number item gets its fixed colours whatever its record says.
void UI_ApplyKindDefaults(e_uiallinfos* info)
{
  info->color1.flag = 255;
  info->color2.flag = 255;
  if (info->kind == kUINumber) {
    info->color1 = kNumberText;
    info->color2 = kLightGrey;
    info->textLook.size = 10;
    info->textLook.font = 1;
  }
  if (info->kind == kUIPopMenu && info->style == 3)
    info->color2 = kLightGrey;
  if (info->kind == kUIBox && info->variant == 0)
    info->altStyle = 2;
  if (info->kind == kUIXEditor)
    info->color2 = kEditorColor;
}

// Changes nothing in the description. ReadUITEMdata turns unknown kinds into boxes before calling
// this, so the kind test takes effect for table rows, where kind 15 is refused.
bool UI_CheckItemRecord(const e_uiallinfos& info, std::string* why)
{
  if (info.kind > kUILastKind)
    return fail(why, describe("kind %ld above 14", info.kind));
  if (info.name[0] > kMaxNameLength)
    return fail(why, describe("name length %ld above 63", info.name[0]));
  if (info.entries < 0)
    return fail(why, describe("negative entries %ld", info.entries));
  if (holdsNumberRange(info.kind) && (!std::isfinite(info.min) || !std::isfinite(info.max)))
    return fail(why, "min or max not finite");
  return true;
}

bool ReadUITEMdata(const unsigned char* p, e_uiallinfos* out, std::string* why)
{
  e_uiallinfos info;
  info.layer = p[0];
  info.kind = p[1];
  info.style = int8_t(p[2]);
  info.altStyle = int8_t(p[3]);
  info.anchor = p[4];
  info.variant = int8_t(p[5]);
  info.transparency = p[6];
  info.columns = int8_t(p[7]);
  info.resID = be::get_i16(p + 10);
  info.color1 = readColor(p + 12);
  info.color2 = readColor(p + 16);
  info.rect = readRect(p + 20);
  info.textLook = ::textLook{int8_t(p[28]), p[29], p[30], p[31]};
  if (info.kind == kUITextButton || info.kind == kUIPictButton)
    info.word1 = readLittle32(p + 32);
  info.entries = be::get_i16(p + 36);
  info.mode = p[38];
  info.arrows = p[39];
  info.min = be::get_f32(p + 40);
  info.max = be::get_f32(p + 44);
  // Tested before the copy because readName would refuse the length without giving a reason, and
  // its result is not looked at below.
  if (p[56] > kMaxNameLength)
    return fail(why, describe("name length %ld above 63", p[56]));
  readName(p + 56, info.name);
  // A kind this program does not know is read as a plain box.
  if (info.kind > kUILastKind)
    info.kind = kUIBox;
  // Runs after an unknown kind has become a box, so such a record is refused neither for its kind
  // nor for a range that is not finite.
  if (!UI_CheckItemRecord(info, why))
    return false;
  UI_ApplyKindDefaults(&info);
  *out = info;
  return true;
}

// Builds the layout in a local and moves it to out after the last record, so a refused file leaves
// out as it was.
bool UI_ParseLayout(const unsigned char* data, size_t size, uiLayout* out, std::string* why)
{
  uiLayout layout;
  int32_t count = 0;
  if (!ReadUISETHeader(data, size, &layout, &count, why))
    return false;
  layout.items.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    // The part of a record past the end of the file reads as zeros: a
    // missing record is an empty box.
    unsigned char record[kUILayoutRecordSize] = {};
    // With 300 bytes and 3 items, record 0 starts at 140 and is whole, record 1 at 260 gets 40
    // bytes and 80 zeros, and record 2 at 380 lies past the end and stays zero.
    const size_t at = kUILayoutHeaderSize + kUILayoutRecordSize * size_t(i);
    if (at < size)
      std::memcpy(record, data + at, std::min(kUILayoutRecordSize, size - at));
    std::string reason;
    if (!ReadUITEMdata(record, &layout.items[size_t(i)], &reason))
      return fail(why, describe("item %ld: ", i) + reason);
  }
  *out = std::move(layout);
  return true;
}

bool UI_ReadLayoutFile(const FileRef& file, uiLayout* out, std::string* why)
{
  auto bytes = xReadBuffer(file);
  if (!bytes)
    return fail(why, "missing or not readable in " + file.parent);
  return UI_ParseLayout(bytes->data(), bytes->size(), out, why);
}

void UI_AlertUnreadableLayout(int16_t id, const std::string& why)
{
  Str63 fileName;
  UI_LayoutFileName(id, fileName);
  const std::string text = "Can't read the layout file \"" +
                           std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0]) +
                           "\": " + why;
  Str255 message;
  // A length byte holds 255 at most, so a text of 300 bytes keeps its first 255.
  message[0] = uint8_t(std::min<size_t>(text.size(), 255));
  std::memcpy(message + 1, text.data(), message[0]);
  do_AlertUser_dlog(kAlertDialogID, 0, message);
}

std::vector<unsigned char> UI_LayoutBytes(const uiset& set)
{
  // A set without an item array is written as a bare header with count 0, whatever its count field
  // says.
  const int16_t count = set.items ? set.count : 0;
  // The vector starts zeroed, which supplies the reserved bytes and those that writeRecord skips.
  // Two items take 140 + 2 * 120 = 380 bytes.
  std::vector<unsigned char> bytes(kUILayoutHeaderSize + kUILayoutRecordSize * size_t(count));
  unsigned char* h = bytes.data();
  be::put_i16(h, set.setID);
  be::put_i16(h + 2, count);
  be::put_u16(h + 4, set.layersOn);
  be::put_i16(h + 8, set.designWidth);
  be::put_i16(h + 10, set.designHeight);
  writeRect(h + 12, set.totalBox);
  for (int i = 0; i < 4; ++i)
    be::put_u32(h + 20 + 4 * i, set.stateWords[i]);
  for (int i = 0; i < 5; ++i)
    writeColor(h + 36 + 4 * i, set.colors[i]);
  writeColor(h + 56, gUILib.hiliteColor);
  writeName(h + 76, set.name);
  for (int16_t i = 0; i < count; ++i)
    writeRecord(h + kUILayoutHeaderSize + kUILayoutRecordSize * size_t(i), *set.Getuitem(i));
  return bytes;
}

bool WriteUISETdata(const std::string& path, const uiset& set, std::string* why)
{
  std::vector<unsigned char> bytes = UI_LayoutBytes(set);
  return kvimg::replaceFile(path, bytes.data(), bytes.size(), why);
}

bool WriteUISET(const FileRef& ref, const uiset& set, bool buildName, std::string* why)
{
  FileRef file = ref;
  if (buildName) {
    Str63 fileName;
    UI_LayoutFileName(set.setID, fileName);
    file = ref.child(std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0]));
  }
  // Tested after the name is built, so with buildName a plain folder reference is enough.
  if (file.name.empty())
    return fail(why, "no file name");
  // Marked as a layout before it takes the name.
  std::vector<unsigned char> bytes = UI_LayoutBytes(set);
  return kvimg::replaceFile(file.path(), bytes.data(), bytes.size(), why,
                            {kUILayoutType, kUILayoutCreator});
}

// ---- Saving from the set -----------------------------------------------------------

namespace {

// The total box is recomputed first because both sizes are taken from it. The design size can grow
// but not shrink: with a width of 800, a box ending at 900 gives 902 and one ending at 500 leaves
// 800.
void fitDesignToItems(uiset& set)
{
  set.CompTotalBox();
  set.designWidth = std::max<int16_t>(set.designWidth, int16_t(set.totalBox.right + 2));
  set.designHeight = std::max<int16_t>(set.designHeight, int16_t(set.totalBox.bottom + 2));
}

}  // namespace

bool uiset::WriteToContent(const FileRef& folder, std::string* why)
{
  fitDesignToItems(*this);
  return WriteUISET(folder, *this, true, why);
}

// The dialog takes its prompt and file type from the shared gIOdata, so both are saved, replaced
// for the call and put back for later users.
bool uiset::WriteToFile(std::string* why)
{
  fitDesignToItems(*this);
  Str255 previousPrompt;
  std::memcpy(previousPrompt, gIOdata.prompt, sizeof previousPrompt);
  const OSType previousType = gIOdata.typeList[0];
  SetPString(gIOdata.prompt, "Save UI file");
  gIOdata.typeList[0] = kUILayoutType;
  const bool chosen = xMASTER_FILE_PUT(name) != 0;
  // Put back before the choice is tested, so a cancelled dialog restores them too.
  std::memcpy(gIOdata.prompt, previousPrompt, sizeof previousPrompt);
  gIOdata.typeList[0] = previousType;
  if (!chosen)
    return fail(why, "no file chosen");
  FileRef file = gIOdata.resultRef.child(HFS_2_UTF8(gIOdata.resultName));
  return WriteUISET(file, *this, false, why);
}
