/*
 * Converts names between Pascal strings, UTF-8 and UTF-16, edits their extensions, and supplies
 * the tests that folder searches use to pick items. Both conversion directions work character by
 * character and stop at a whole character when the target is full. Extension lengths are counted
 * in bytes for Pascal strings and in 16-bit units for HFSUniStr255. The match routines take their
 * criteria from gIOdata (type list, search name, strip flag), which must be filled in before a
 * search. They compare names before types where they can, since a type may cost a file read.
 */
#include "foundation/filenames.h"

#include <algorithm>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/iodata.h"

namespace {

constexpr uint32_t kReplacementChar = 0xFFFD;

// Appends the UTF-8 form of one code point; false (nothing appended) when it
// would pass limit bytes.
bool appendUtf8(std::string& out, uint32_t cp, size_t limit)
{
  char buf[4];
  size_t n;
  if (cp < 0x80) {
    buf[0] = char(cp), n = 1;
  } else if (cp < 0x800) {
    // For example U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    buf[0] = char(0xC0 | (cp >> 6)), buf[1] = char(0x80 | (cp & 0x3F)), n = 2;
  } else if (cp < 0x10000) {
    buf[0] = char(0xE0 | (cp >> 12)), buf[1] = char(0x80 | ((cp >> 6) & 0x3F));
    buf[2] = char(0x80 | (cp & 0x3F)), n = 3;
  } else {
    buf[0] = char(0xF0 | (cp >> 18)), buf[1] = char(0x80 | ((cp >> 12) & 0x3F));
    buf[2] = char(0x80 | ((cp >> 6) & 0x3F)), buf[3] = char(0x80 | (cp & 0x3F)), n = 4;
  }
  if (out.size() + n > limit)
    return false;
  out.append(buf, n);
  return true;
}

// UTF-16 to UTF-8, stopping before the first character that would pass limit.
std::string utf16ToUtf8(const HFSUniStr255& name, size_t limit)
{
  std::string out;
  size_t len = std::min<size_t>(name.length, 255);
  for (size_t i = 0; i < len; ++i) {
    uint32_t u = name.unicode[i];
    uint32_t cp = u;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < len && name.unicode[i + 1] >= 0xDC00 &&
        name.unicode[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
      // extra step of i keeps the second half from being taken as a character of its own.
      cp = 0x10000 + ((u - 0xD800) << 10) + (name.unicode[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // Half a pair without its partner has no valid UTF-8 form, so it becomes the replacement
      // character.
      cp = kReplacementChar;
    }
    if (!appendUtf8(out, cp, limit))
      break;
  }
  return out;
}

// Decodes one UTF-8 sequence at s[i]; length 0 when the bytes there are not
// a valid, shortest-form sequence.
uint32_t decodeUtf8(const unsigned char* s, size_t size, size_t i, size_t& length)
{
  unsigned char b = s[i];
  length = 0;
  if (b < 0x80)
    return length = 1, b;
  size_t n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > size)
    return 0;
  // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  uint32_t cp = b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((s[i + k] & 0xC0) != 0x80)
      return 0;
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  // Smallest code point that needs each length. The bytes C0 AF decode to 0x2F, below the 0x80
  // required of two bytes, and are refused, so one character cannot arrive in two spellings.
  static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  length = n;
  return cp;
}

bool utf8ToUtf16(const unsigned char* s, size_t size, HFSUniStr255& out)
{
  out.length = 0;
  for (size_t i = 0; i < size;) {
    size_t n;
    uint32_t cp = decodeUtf8(s, size, i, n);
    // A byte that starts no valid sequence becomes the unit of the same value, so a lone 0xE9
    // turns into U+00E9, and decoding resumes at the very next byte.
    if (n == 0)
      cp = s[i], n = 1;  // a single-byte name survives unit for unit
    size_t units = cp >= 0x10000 ? 2 : 1;
    // Both halves of a pair must fit, or neither is stored. On false, out holds the characters
    // converted so far.
    if (out.length + units > 255)
      return false;
    if (units == 2) {
      out.unicode[out.length++] = uint16_t(0xD800 + ((cp - 0x10000) >> 10));
      out.unicode[out.length++] = uint16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out.unicode[out.length++] = uint16_t(cp);
    }
    i += n;
  }
  return true;
}

// The first n characters of a four-character code, in reading order.
int codeChars(OSType code, int16_t n, unsigned char chars[4])
{
  int count = std::clamp<int>(n, 0, 4);
  for (int i = 0; i < count; ++i)
    chars[i] = uint8_t(code >> (24 - 8 * i));
  return count;
}

void appendBytes(StringPtr name, const unsigned char* bytes, int n)
{
  std::memcpy(name + 1 + name[0], bytes, size_t(n));
  name[0] = uint8_t(name[0] + n);
}

// 1-based position of a '.' that starts an extension of k characters.
bool dotAt(ConstStringPtr name, int k)
{
  // The dot's index is the length less k, because the text starts at index 1: "a.wave" has length
  // 6, and k = 4 finds the dot at index 2.
  int pos = int(name[0]) - k;
  return pos >= 1 && name[pos] == '.';
}

bool unitDotAt(const HFSUniStr255& name, int k)
{
  int pos = int(name.length) - k;
  return pos >= 1 && name.unicode[pos - 1] == '.';
}

// Removes "." and an extension of one of the lengths, tested in order.
bool removeUnitExtension(HFSUniStr255& name, std::initializer_list<int> lengths)
{
  // The order decides when several lengths fit. With shorter ones first, "tune.a.bc" loses ".bc"
  // and becomes "tune.a"; trying 4 first would cut it to "tune".
  for (int k : lengths)
    if (unitDotAt(name, k)) {
      name.length = uint16_t(name.length - k - 1);
      return true;
    }
  return false;
}

bool removeFittingExtension(HFSUniStr255& name)
{
  // Extensions of 5 and 6 units count only in names longer than 9: "solo.backup" (11) becomes
  // "solo", while "a.backup" (8) stays whole.
  if (name.length > 9)
    return removeUnitExtension(name, {2, 3, 4, 5, 6});
  return removeUnitExtension(name, {2, 3, 4});
}

}  // namespace

bool HFS_SameName(const HFSUniStr255& a, const HFSUniStr255& b)
{
  // The length test also keeps the comparison within the 255 units that a name can hold.
  if (a.length != b.length || a.length > 255)
    return false;
  return std::equal(a.unicode, a.unicode + a.length, b.unicode);
}

void HFS_2_PSTRING(const HFSUniStr255& name, StringPtr out)
{
  std::string text = utf16ToUtf8(name, 255);
  out[0] = uint8_t(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

void PSTRING_2_HFS(ConstStringPtr name, HFSUniStr255& out)
{
  // The result can be ignored: at most 255 bytes come in, and no character makes more units than
  // it has bytes, so 255 units are enough.
  utf8ToUtf16(name + 1, name[0], out);
}

void HFS_2_CSTRING(const HFSUniStr255& name, char* out, size_t capacity)
{
  if (capacity == 0)
    return;
  std::string text = utf16ToUtf8(name, capacity - 1);
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
}

std::string HFS_2_UTF8(const HFSUniStr255& name)
{
  return utf16ToUtf8(name, SIZE_MAX);
}

bool UTF8_2_HFS(std::string_view text, HFSUniStr255& out)
{
  return utf8ToUtf16(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
}

void ConcatExtension(StringPtr name, OSType code, int16_t n)
{
  unsigned char chars[4];
  int count = codeChars(code, n, chars);
  // With n of 0 or less, count is 0, the comparison holds trivially and the name stays as it is.
  if (name[0] >= count && std::memcmp(name + 1 + name[0] - count, chars, size_t(count)) == 0)
    return;
  if (name[0] + 1 + count > 255)
    return;
  appendBytes(name, reinterpret_cast<const unsigned char*>("."), 1);
  appendBytes(name, chars, count);
}

void ReplaceExtension(StringPtr name, OSType code, int16_t n)
{
  unsigned char chars[4];
  int count = codeChars(code, n, chars);
  bool replaced = false;
  for (int k : {4, 3, 2})
    if (dotAt(name, k)) {
      // Drops only the k characters and keeps the dot, which is why the length test below adds a
      // byte for a dot only when none was found.
      name[0] = uint8_t(name[0] - k);
      replaced = true;
      break;
    }
  if (name[0] + (replaced ? 0 : 1) + count > 255)
    return;
  if (!replaced)
    appendBytes(name, reinterpret_cast<const unsigned char*>("."), 1);
  appendBytes(name, chars, count);
}

int16_t RemoveNGetExtension(StringPtr name, int16_t n, OSType& extension)
{
  // Places the extension does not fill keep their '*': "song.ab" gives 'ab**', leaves "song" and
  // returns 4.
  extension = fourcc("****");
  int found = 0;
  if (n >= 1) {
    if (dotAt(name, n))
      found = n;
  } else {
    for (int k : {4, 3, 2, 1})
      if (dotAt(name, k)) {
        found = k;
        break;
      }
  }
  if (found == 0)
    return 0;
  int dot = name[0] - found;  // 1-based position of the '.'
  // Only four characters fit the code; when n asks for a longer extension, the rest is removed
  // from the name without being reported.
  for (int i = 0; i < std::min(found, 4); ++i) {
    int shift = 24 - 8 * i;
    extension = (extension & ~(OSType(0xFF) << shift)) | (OSType(name[dot + 1 + i]) << shift);
  }
  name[0] = uint8_t(dot - 1);
  return name[0];
}

int16_t RemoveExtension(StringPtr name, int16_t n)
{
  OSType ignored;
  return RemoveNGetExtension(name, n, ignored);
}

bool xRemoveExtension(HFSUniStr255& name)
{
  return removeFittingExtension(name);
}

void xConcatExtension(HFSUniStr255& name, const char* chars, int16_t n)
{
  // An old extension of 2 to 4 units goes first, so "take.aif" with "wave" becomes "take.wave".
  removeUnitExtension(name, {2, 3, 4});
  int count = std::max<int>(n, 0);
  if (name.length + 1 + count > 255)
    return;
  name.unicode[name.length++] = '.';
  // Cast through uint8_t because a negative char would otherwise be sign-extended, 0xE9 becoming
  // the unit 0xFFE9.
  for (int i = 0; i < count; ++i)
    name.unicode[name.length++] = uint8_t(chars[i]);
}

// --- Match routines -------------------------------------------------------------

namespace {

bool typeListed(OSType type)
{
  // The count is held between 0 and the list's size, so a stray value in gIOdata cannot send the
  // search outside the array.
  int count = std::min<int>(gIOdata.typeCount, kIOTypeListSize);
  return std::find(gIOdata.typeList, gIOdata.typeList + std::max(count, 0), type) !=
         gIOdata.typeList + std::max(count, 0);
}

// The list holds a type that a file's bytes can give (a tree or a compiled
// tree).
bool contentsTypeListed()
{
  int count = std::clamp<int>(gIOdata.typeCount, 0, kIOTypeListSize);
  return std::any_of(gIOdata.typeList, gIOdata.typeList + count, kvfs::isContentsType);
}

// The item's type is in the list. Its bytes are read only when they can
// change the answer: when they might make it a listed tree, or a tree in
// place of the listed type its name gives.
bool itemTypeListed(const FileRef& item, const FileInfo& info)
{
  bool contentsMayTell = false;
  const OSType unread = xFile_getTypeUnread(item, info, &contentsMayTell);
  const bool listed = typeListed(unread);
  if (!contentsMayTell || (!listed && !contentsTypeListed()))
    return listed;
  return typeListed(xFile_getTypeFromInfo(item, info));
}

bool nameMatches(const FileRef& item, bool stripExtension)
{
  HFSUniStr255 name;
  // A name that does not fit 255 units matches nothing, rather than being compared in its cut
  // form.
  if (!UTF8_2_HFS(item.name, name))
    return false;
  if (stripExtension)
    removeFittingExtension(name);
  // Compared unit for unit, so case matters, and so does the difference between composed and
  // decomposed accents.
  return HFS_SameName(name, gIOdata.searchName);
}

}  // namespace

bool matchtypeprocptr(const FileRef& item, const FileInfo& info)
{
  return gIOdata.typeCount >= 1 && itemTypeListed(item, info);
}

bool matchnameprocptr(const FileRef& item, const FileInfo&)
{
  return nameMatches(item, false);
}

bool matchnametypeprocptr(const FileRef& item, const FileInfo& info)
{
  // The name first: it is known without reading the file.
  return nameMatches(item, gIOdata.stripExtension != 0) && matchtypeprocptr(item, info);
}

bool nameMayMatch(MatchProcPtr match, const FileRef& item)
{
  // Recognises the match routines by address, for a caller that has the name but no FileInfo yet.
  // True means only that the name does not rule the item out, so the full match must still run; a
  // routine not listed here gets true for every name.
  if (match == matchnameprocptr)
    return nameMatches(item, false);
  if (match == matchnametypeprocptr)
    return nameMatches(item, gIOdata.stripExtension != 0);
  return true;
}
