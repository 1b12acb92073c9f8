// Pictures as the program records them: PICT version 2 data without the
// 512-byte file header (bytes 0-1 the size's low 16 bits, 2-9 the frame),
// written and read by imaging/pict.h, so that a picture handle and the
// clipboard's 'PICT' flavour hold what any PICT reader understands. The
// pixels are one 32-bit pixel map; the pad bytes travel as its alpha
// component when they are kept.
#include "imaging/pictures.h"

#include <algorithm>
#include <cstring>

#include "foundation/appshell.h"
#include "foundation/handles.h"
#include "imaging/deskclip.h"
#include "imaging/offworld.h"
#include "imaging/pict.h"
#include "imaging/pixels_pvt.h"
#include "imaging/scrap.h"

namespace {

constexpr OSType kPictFlavor = fourcc("PICT");
constexpr uint16_t kScrapNotRead = 65535;

// A decoded picture: its pixels (frame-sized, at the origin) and whether it
// kept pad bytes.
struct PictPixels
{
  kvimg::Pixels pixels;
  bool keepsPad = false;
};

bool ReadPictBytes(const uint8_t* data, size_t size, PictPixels* out)
{
  return kvpict::read(data, size, &out->pixels, nullptr, kvimg::kMaxImageBytes, &out->keepsPad);
}

bool ReadPict(PicHandle pict, PictPixels* out)
{
  const int32_t size = GetHandleSize(pict);
  return pict && *pict && size > 0 &&
         ReadPictBytes(reinterpret_cast<const uint8_t*>(*pict), size_t(size), out);
}

// The pixels as a picture handle (PICT data without the file header); null
// when the writer refuses them (wider than kvpict::kMaxWriteWidth) or memory
// is short.
PicHandle HandleOf(const kvimg::Pixels& pixels, bool keepPad)
{
  const kvimg::Rows rows{
      pixels.argb.data(), pixels.width * 4, pixels.width, pixels.height, 32, keepPad};
  std::vector<uint8_t> file;
  if (!kvpict::write(rows, &file) || file.size() <= kvpict::kFileHeaderSize ||
      file.size() - kvpict::kFileHeaderSize > size_t(INT32_MAX))
    return nullptr;
  const auto size = int32_t(file.size() - kvpict::kFileHeaderSize);
  PicHandle h = NewHandle(size);
  if (h)
    std::memcpy(*h, file.data() + kvpict::kFileHeaderSize, size_t(size));
  return h;
}

// Draws the picture's pixels stretched into box of the buffer.
void DrawPict(const PictPixels& pict, Offworld world, const Rect& box)
{
  const kvimg::Pixels& p = pict.pixels;
  if (p.width == 0 || p.height == 0 || RectIsEmpty(box))
    return;
  const PixMap& pm = world->pixels;
  const Rect area = SectRect(box, pm.bounds);
  kvpix::ColorMatcher match(pm);
  const int32_t boxW = RectWidth(box), boxH = RectHeight(box);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const int32_t sy = int32_t(int64_t(y - box.top) * p.height / boxH);
    for (int32_t x = area.left; x < area.right; ++x) {
      const int32_t sx = int32_t(int64_t(x - box.left) * p.width / boxW);
      const uint8_t* s = p.argb.data() + (int64_t(sy) * p.width + sx) * 4;
      const int32_t col = x - pm.bounds.left, row = y - pm.bounds.top;
      normalcolor c{s[0], s[1], s[2], s[3]};
      if (!pict.keepsPad || pm.pixelSize != 32)
        c.flag = kvpix::ValueToColor(pm, kvpix::ReadValue(pm, col, row)).flag;
      kvpix::WriteValue(pm, col, row, match(c));
    }
  }
}

void DrawInBracket(const PictPixels& pict, Offworld world, const Rect& box)
{
  CGrafPtr savedPort;
  GDHandle savedDevice;
  if (!BeginOffworld_QDDraw(world, &savedPort, &savedDevice))
    return;
  DrawPict(pict, world, box);
  EndOffworld_QDDraw(world, savedPort, savedDevice);
}

void DrawPictHandle(PicHandle pict, Offworld world, const Rect* box)
{
  PictPixels decoded;
  if (!world || !ReadPict(pict, &decoded))
    return;
  const Rect frame{0, 0, int16_t(decoded.pixels.height), int16_t(decoded.pixels.width)};
  DrawInBracket(decoded, world, box ? *box : frame);
}

// Decodes the clipboard's picture (the desktop's picture when another
// program put one there since); false when there is none or it is damaged.
bool ReadScrapPict(PictPixels* out)
{
  QZ_ScrapFromDesktop(false);
  int32_t size = 0;
  if (GetScrapFlavorSize(kPictFlavor, &size) != noErr || size <= 0)
    return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  return GetScrapFlavorData(kPictFlavor, &size, bytes.data()) == noErr &&
         ReadPictBytes(bytes.data(), size_t(size), out);
}

}  // namespace

PicHandle KVpict_FromPixels(const kvimg::Pixels& pixels)
{
  if (!kvimg::sizeAllowed(pixels.width, pixels.height) ||
      pixels.argb.size() != size_t(pixels.width) * size_t(pixels.height) * 4)
    return nullptr;
  return HandleOf(pixels, true);
}

bool KVpict_ToPixels(PicHandle pict, kvimg::Pixels* out)
{
  PictPixels decoded;
  if (!out || !ReadPict(pict, &decoded))
    return false;
  *out = std::move(decoded.pixels);
  return true;
}

void Pict2Offworld(PicHandle pict, Offworld world)
{
  DrawPictHandle(pict, world, nullptr);
}

void Pict2OffworldBox(PicHandle pict, Offworld world, const Rect* box)
{
  if (box)
    DrawPictHandle(pict, world, box);
}

void Offworld2Pict(PicHandle* pict, Offworld world, const Rect* r)
{
  if (!pict)
    return;
  *pict = nullptr;
  if (!world || !r || RectIsEmpty(*r))
    return;
  const PixMap& pm = world->pixels;
  const bool keepPad = pm.pixelSize == 32 && pm.packType == 4 && pm.cmpCount == 4;
  kvimg::Pixels pixels;
  pixels.width = RectWidth(*r);
  pixels.height = RectHeight(*r);
  if (!kvimg::sizeAllowed(pixels.width, pixels.height))
    return;
  pixels.argb.resize(size_t(pixels.width) * size_t(pixels.height) * 4);
  uint8_t* out = pixels.argb.data();
  for (int32_t y = r->top; y < r->bottom; ++y)
    for (int32_t x = r->left; x < r->right; ++x, out += 4) {
      const int32_t col = x - pm.bounds.left, row = y - pm.bounds.top;
      normalcolor c{255, 255, 255, 255};
      if (col >= 0 && row >= 0 && col < RectWidth(pm.bounds) && row < RectHeight(pm.bounds))
        c = kvpix::ValueToColor(pm, kvpix::ReadValue(pm, col, row));
      out[0] = keepPad ? c.flag : 255;
      out[1] = c.red, out[2] = c.green, out[3] = c.blue;
    }
  *pict = HandleOf(pixels, keepPad);
}

bool GworldToScrapPict(Offworld world, const Rect* r, bool keepPadByte)
{
  ClearCurrentScrap();
  PicHandle pict = nullptr;
  if (world) {
    PixMap& pm = world->pixels;
    const int16_t packType = pm.packType, cmpCount = pm.cmpCount;
    if (keepPadByte)
      pm.packType = 4, pm.cmpCount = 4;
    Offworld2Pict(&pict, world, r);
    pm.packType = packType, pm.cmpCount = cmpCount;
  }
  bool ok = pict && PutScrapFlavor(kPictFlavor, GetHandleSize(pict), *pict) == noErr;
  DisposeHandle(pict);
  if (ok)
    QZ_ScrapToDesktop();
  if (!ok)
    PlayAlertSound();
  return ok;
}

bool ScrapHasPicture()
{
  QZ_ScrapFromDesktop(false);
  int32_t size = 0;
  return GetScrapFlavorSize(kPictFlavor, &size) == noErr && size > 0;
}

void ScrapPictToGworld(Offworld* world, int16_t depth, uint16_t* status)
{
  if (status)
    *status = kScrapNotRead;
  PictPixels decoded;
  if (!world || !ReadScrapPict(&decoded))
    return;
  const Rect frame{0, 0, int16_t(decoded.pixels.height), int16_t(decoded.pixels.width)};
  if (!*world &&
      CreateOffworld(PackRectTopLeft(frame), PackRectBottomRight(frame), depth, world) != noErr) {
    PlayAlertSound();
    return;
  }
  DrawInBracket(decoded, *world, frame);
  if (status)
    *status = 0;
}

void ScrapPictToGworldBox(Offworld, const Rect*, uint16_t*) {}

void PasteScrap(Offworld world, int32_t rectTopLeft, int32_t rectBottomRight, uint16_t* status)
{
  if (status)
    *status = kScrapNotRead;
  PictPixels decoded;
  if (!world || !ReadScrapPict(&decoded))
    return;
  DrawInBracket(decoded, world, UnpackRect(rectTopLeft, rectBottomRight));
  if (status)
    *status = 0;
}
