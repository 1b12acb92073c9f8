#include "imaging/deskclip.h"

#include <string>
#include <vector>

#include "imaging/clipboard.h"
#include "imaging/pict.h"
#include "imaging/scrap.h"
#include "platform/stillimage.h"
#include "platform/ui.h"

namespace {

constexpr const char* kMimePNG = "image/png";
constexpr const char* kMimePDF = "application/pdf";
// Image types asked for, in order, when the desktop offers no PNG.
constexpr const char* kOtherImageTypes[] = {"image/bmp", "image/jpeg", "image/tiff", "image/gif"};

// What the desktop clipboard held when the program last offered or took it.
struct DesktopContents
{
  std::vector<uint8_t> image;
  std::vector<uint8_t> pdf;
  bool operator==(const DesktopContents&) const = default;
};

DesktopContents& LastSeen()
{
  static DesktopContents seen;
  return seen;
}

bool ScrapFlavor(OSType flavor, std::vector<uint8_t>* out)
{
  int32_t size = 0;
  if (GetScrapFlavorSize(flavor, &size) != noErr || size <= 0)
    return false;
  out->resize(size_t(size));
  return GetScrapFlavorData(flavor, &size, out->data()) == noErr && size_t(size) == out->size();
}

kvimg::Rows RowsOf(const kvimg::Pixels& p)
{
  return kvimg::Rows{p.argb.data(), p.width * 4, p.width, p.height, 32, true};
}

// The desktop's image: its PNG, else the first other image type it offers.
std::vector<uint8_t> DesktopImage()
{
  std::vector<uint8_t> bytes;
  if (kvui::clipboardBlock(kMimePNG, &bytes) && !bytes.empty())
    return bytes;
  for (const char* type : kOtherImageTypes)
    if (kvui::clipboardBlock(type, &bytes) && !bytes.empty())
      return bytes;
  return {};
}

DesktopContents ReadDesktop()
{
  DesktopContents now;
  now.image = DesktopImage();
  if (!kvui::clipboardBlock(kMimePDF, &now.pdf) || now.pdf.size() > size_t(INT32_MAX))
    now.pdf.clear();
  return now;
}

// The image as a picture for the store (alpha kept as pad bytes); empty
// when it cannot be decoded or is wider than a PICT describes.
std::vector<uint8_t> PictOf(const std::vector<uint8_t>& image)
{
  kvimg::Pixels pixels;
  std::vector<uint8_t> pict;
  if (image.empty() || !kvimg::decodeBytes(image.data(), image.size(), &pixels) ||
      !kvpict::write(RowsOf(pixels), &pict) || pict.size() > size_t(INT32_MAX))
    pict.clear();
  return pict;
}

}  // namespace

bool QZ_ScrapToDesktop()
{
  if (!kvui::isStarted())
    return false;
  DesktopContents offer;
  std::vector<uint8_t> pict;
  if (ScrapFlavor(kQZFlavorPICT, &pict)) {
    kvimg::Pixels pixels;
    if (!kvpict::read(pict.data(), pict.size(), &pixels) ||
        !kvimg::encodePng(RowsOf(pixels), &offer.image))
      return false;
  }
  ScrapFlavor(kQZFlavorPDF, &offer.pdf);
  std::vector<kvui::ClipBlock> blocks;
  if (!offer.image.empty())
    blocks.push_back({kMimePNG, offer.image});
  if (!offer.pdf.empty())
    blocks.push_back({kMimePDF, offer.pdf});
  if (blocks.empty())
    return false;
  kvui::setClipboard(blocks);
  LastSeen() = std::move(offer);
  return true;
}

bool QZ_ScrapFromDesktop(bool evenUnchanged)
{
  if (!kvui::isStarted())
    return false;
  DesktopContents now = ReadDesktop();
  if (!evenUnchanged && now == LastSeen())
    return false;
  const std::vector<uint8_t> pict = PictOf(now.image);
  if (pict.empty() && now.pdf.empty())
    return false;
  ClearCurrentScrap();
  if (!pict.empty())
    PutScrapFlavor(kQZFlavorPICT, int32_t(pict.size()), pict.data());
  if (!now.pdf.empty())
    PutScrapFlavor(kQZFlavorPDF, int32_t(now.pdf.size()), now.pdf.data());
  LastSeen() = std::move(now);
  return true;
}
