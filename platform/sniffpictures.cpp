// The kinds of picture the program does not read, told by their first bytes
// (and a TGA by its footer): a file of one of them is refused for what it
// is rather than called no picture.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "platform/sniff.h"
#include "platform/sniff_pvt.h"

namespace kvsniff {

namespace {

// The kinds known by a signature alone (HEIF and AVIF by their brands, the
// others below by their headers).
constexpr Signature kPicturesNotRead[] = {
    {"JPEG XL", "\xFF\x0A", 2},  // a bare code stream
    {"JPEG XL", "\x00\x00\x00\x0CJXL \x0D\x0A\x87\x0A", 12},
    {"JPEG 2000", "\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12},
    {"JPEG 2000", "\xFF\x4F\xFF\x51", 4},  // a bare code stream
    {"OpenEXR", "\x76\x2F\x31\x01", 4},
    {"QOI", "qoif", 4},
    {"GIMP XCF", "gimp xcf ", 9},
};

bool isBlank(uint8_t c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isDigit(uint8_t c)
{
  return c >= '0' && c <= '9';
}

// An SVG drawing: its first element, after any XML declaration, comment or
// document type, is <svg> (a page that draws one inside is a page). A
// UTF-8 byte-order mark may come first.
bool isSvg(const Head& h)
{
  const auto find = [&h](const char* text, size_t from) {
    const std::string_view all(reinterpret_cast<const char*>(h.data()), h.size());
    const size_t found = all.find(text, from);
    return found == std::string_view::npos ? h.size() : found + std::strlen(text);
  };
  size_t at = h.has("\xEF\xBB\xBF") ? 3 : 0;
  while (at < h.size()) {
    const uint8_t c = h.at(at);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++at;
    } else if (h.has("<?", at)) {
      at = find("?>", at);
    } else if (h.has("<!--", at)) {
      at = find("-->", at);
    } else if (h.has("<!", at)) {
      // A document type, with its internal subset in brackets.
      const size_t close = find(">", at), bracket = find("[", at);
      at = bracket < close ? find("]>", at) : close;
    } else {
      const uint8_t after = h.at(at + 4);
      return h.has("<svg", at) && (after == ' ' || after == '>' || after == '/' || after == ':' ||
                                   after == '\t' || after == '\r' || after == '\n');
    }
  }
  return false;
}

// The next number of a PNM header at *at: blanks and comment lines, at
// least one blank, then decimal digits; 0 when there is none.
uint32_t pnmNumber(const Head& h, size_t* at)
{
  constexpr uint32_t kMaxValue = 1u << 24;
  bool blank = false;
  for (;;) {
    if (isBlank(h.at(*at))) {
      blank = true;
      ++*at;
    } else if (h.at(*at) == '#') {
      while (*at < h.size() && h.at(*at) != '\n')
        ++*at;
    } else {
      break;
    }
  }
  uint32_t value = 0;
  size_t digits = 0;
  for (; isDigit(h.at(*at)) && value <= kMaxValue; ++*at, ++digits)
    value = value * 10 + uint32_t(h.at(*at) - '0');
  return blank && digits > 0 && value <= kMaxValue ? value : 0;
}

// A PNM picture (PBM, PGM, PPM: "P1" to "P6"): its width, its height and,
// but for a bitmap, its largest sample value (at most 65,535), each a
// number after blanks, then one blank. A PAM ("P7") names its fields on
// lines of their own up to "ENDHDR".
bool isPnm(const Head& h)
{
  const uint8_t form = h.at(1);
  if (h.at(0) != 'P' || form < '1' || form > '7')
    return false;
  if (form == '7') {
    const std::string_view all(reinterpret_cast<const char*>(h.data()), h.size());
    return h.has("P7\n") && all.find("\nWIDTH ") != all.npos && all.find("\nHEIGHT ") != all.npos &&
           all.find("\nENDHDR") != all.npos;
  }
  const bool bitmap = form == '1' || form == '4';
  size_t at = 2;
  const uint32_t width = pnmNumber(h, &at), height = pnmNumber(h, &at);
  const uint32_t largest = bitmap ? 1 : pnmNumber(h, &at);
  return width > 0 && height > 0 && largest > 0 && largest <= 0xFFFF && isBlank(h.at(at));
}

// A TGA picture has no signature: its 18-byte header must hold together.
// A colour map is there or not (and then described by zeros); a mapped
// picture has one of 8 or 16-bit indices, a true-colour picture 15 to 32
// bits, a grey one 8 or 16; it has pixels; the two bits of interleaving
// no writer sets are clear; the header, the picture's identification and
// the map fit the file.
bool isTga(const Head& h)
{
  constexpr size_t kHeaderBytes = 18;
  if (!h.holds(0, kHeaderBytes))
    return false;
  const uint8_t idLength = h.at(0), hasMap = h.at(1), kind = h.at(2);
  const uint16_t mapLength = h.u16le(5), width = h.u16le(12), height = h.u16le(14);
  const uint8_t entryBits = h.at(7), depth = h.at(16), descriptor = h.at(17);
  const bool mapped = kind == 1 || kind == 9, trueColour = kind == 2 || kind == 10,
             grey = kind == 3 || kind == 11;
  const bool entryKnown = entryBits == 15 || entryBits == 16 || entryBits == 24 || entryBits == 32;
  const bool mapHolds =
      hasMap == 1 ? mapLength > 0 && entryKnown : hasMap == 0 && h.has("\0\0\0\0\0", 3) && !mapped;
  const bool depthKnown =
      (mapped && (depth == 8 || depth == 16)) ||
      (trueColour && (depth == 15 || depth == 16 || depth == 24 || depth == 32)) ||
      (grey && (depth == 8 || depth == 16));
  const uint64_t mapBytes = hasMap == 1 ? uint64_t(mapLength) * ((entryBits + 7) / 8) : 0;
  return mapHolds && depthKnown && width > 0 && height > 0 && (descriptor & 0xC0) == 0 &&
         (descriptor & 0x0F) <= 8 && h.fits(kHeaderBytes + idLength + mapBytes);
}

// A TGA picture of the format's second version ends with a footer whose
// last 18 bytes are its signature.
bool endsAsTga(const kvfs::ReadableFile& file)
{
  constexpr char kSignature[] = "TRUEVISION-XFILE.";  // and its zero
  constexpr int64_t kBytes = sizeof kSignature;
  uint8_t tail[kBytes];
  return file.size() >= kBytes && file.readAt(file.size() - kBytes, tail, kBytes) == kBytes &&
         std::memcmp(tail, kSignature, kBytes) == 0;
}

// An icon (ICO) or cursor (CUR) file: zero, its kind (1 icon, 2 cursor),
// how many pictures, then a 16-byte entry for each: its reserved byte 0
// (or 255, as some writers put), an icon's one plane or none and a depth
// that exists, the picture's size, and where it lies: after the entries
// and within the file. Every entry the bytes hold is looked at.
const char* iconKind(const Head& h)
{
  constexpr size_t kEntryBytes = 16, kHeaderBytes = 6;
  const uint16_t kind = h.u16le(2), count = h.u16le(4);
  if (h.u16le(0) != 0 || (kind != 1 && kind != 2) || count == 0 || !h.holds(kHeaderBytes, 16))
    return nullptr;
  const uint64_t entriesEnd = kHeaderBytes + uint64_t(count) * kEntryBytes;
  for (size_t k = 0; k < count && h.holds(kHeaderBytes + k * kEntryBytes, kEntryBytes); ++k) {
    const size_t at = kHeaderBytes + k * kEntryBytes;
    const uint8_t reserved = h.at(at + 3);
    const uint16_t planes = h.u16le(at + 4), depth = h.u16le(at + 6);
    const uint32_t bytes = h.u32le(at + 8), offset = h.u32le(at + 12);
    const bool iconFields = planes <= 1 && (depth == 0 || depth == 1 || depth == 4 || depth == 8 ||
                                            depth == 16 || depth == 24 || depth == 32);
    if ((reserved != 0 && reserved != 0xFF) || (kind == 1 && !iconFields) || bytes == 0 ||
        offset < entriesEnd || !h.fits(uint64_t(offset) + bytes))
      return nullptr;
  }
  return kind == 1 ? "ICO" : "CUR";
}

// A macOS icon file: "icns", the file's length (at least its 8-byte
// header, within the file, and no more than an icon's: text's letters
// there would say hundreds of megabytes), then its first element's type in
// letters.
bool isIcns(const Head& h)
{
  constexpr uint32_t kMaxIcnsBytes = 1u << 28;
  const uint32_t length = h.u32be(4);
  if (!h.has("icns") || length < 8 || length > kMaxIcnsBytes || !h.fits(length))
    return false;
  for (size_t at = 8; at < std::min<size_t>(12, length); ++at)
    if (h.at(at) < ' ' || h.at(at) > '~')
      return false;
  return true;
}

// An X pixmap: the comment "/* XPM */" then the C array that holds it (an
// XPM2 file opens with "! XPM2").
bool isXpm(const Head& h)
{
  if (h.has("! XPM2") && isBlank(h.at(6)))
    return true;
  if (!h.has("/* XPM */"))
    return false;
  size_t at = 9;
  while (isBlank(h.at(at)))
    ++at;
  return h.has("static", at) || h.has("char", at) || h.has("const", at);
}

// An X bitmap: C text that defines its width, then its height, as
// "#define NAME_width N".
bool isXbm(const Head& h)
{
  const std::string_view all(reinterpret_cast<const char*>(h.data()), h.size());
  if (!all.starts_with("#define "))
    return false;
  const size_t width = all.find("_width ");
  const size_t lineEnd = all.find('\n');
  if (width == all.npos || lineEnd == all.npos || width > lineEnd || !isDigit(h.at(width + 7)))
    return false;
  return all.compare(lineEnd + 1, 8, "#define ") == 0 &&
         all.find("_height ", lineEnd) < all.find('\n', lineEnd + 1);
}

}  // namespace

const char* pictureKindNotReadOfBytes(const uint8_t* bytes, size_t size, uint64_t length)
{
  const Head h(bytes, size, length);
  if (h.has("RIFF") && h.has("WEBP", 8))
    return "WebP";
  if (h.has("RIFF") && h.has("ACON", 8))
    return "ANI";  // an animated cursor
  if (const char* kind = pictureBrandKind(h))
    return kind;
  for (const Signature& c : kPicturesNotRead)
    if (size >= c.length && std::memcmp(bytes, c.magic, c.length) == 0)
      return c.name;
  if (isSvg(h))
    return "SVG";
  if (isPnm(h))
    return "PNM";
  if (isXpm(h))
    return "XPM";
  if (isXbm(h))
    return "XBM";
  if (isIcns(h))
    return "ICNS";
  // The kinds without a signature of their own, where the bytes show no
  // other kind.
  if (showsTypeRead(h))
    return nullptr;
  if (const char* icon = iconKind(h))
    return icon;
  return isTga(h) ? "TGA" : nullptr;
}

const char* pictureKindNotReadOfFile(const kvfs::ReadableFile& file)
{
  uint8_t head[kSniffBytes];
  const int64_t n = file.readAt(0, head, sizeof head);
  if (n <= 0)
    return nullptr;
  const uint64_t length = uint64_t(file.size());
  if (const char* kind = pictureKindNotReadOfBytes(head, size_t(n), length))
    return kind;
  return !showsTypeRead(Head(head, size_t(n), length)) && endsAsTga(file) ? "TGA" : nullptr;
}

}  // namespace kvsniff
