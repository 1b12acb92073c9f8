/*
 * Moves pictures between images or off-screen buffers and the program's scrap store. Copying turns
 * an image into PDF or PICT bytes, replaces the store's contents by that one flavour and then
 * offers it to the desktop. Pasting tries the store's picture first and its PDF only when that
 * fails. Opening the pasteboard is the step that takes in new desktop contents, so it comes before
 * the search for a PDF.
 */
#include "imaging/clipboard.h"

#include "foundation/appshell.h"
#include "imaging/accesspix.h"
#include "imaging/deskclip.h"
#include "imaging/pictures.h"
#include "imaging/qzbitmaps.h"
#include "imaging/qzimages.h"
#include "imaging/qzpdf.h"
#include "imaging/scrap.h"

// The scrap store stands behind every pasteboard; the record only pairs the
// create and release calls.
struct QZPasteboard
{};

namespace {

constexpr uint16_t kStatusFailed = 65535;

// Replaces the clipboard's contents by one flavour and offers it to other
// programs; false when the data cannot be stored.
bool PutOnClipboard(OSType flavor, const void* data, int32_t size)
{
  ClearCurrentScrap();
  if (PutScrapFlavor(flavor, size, data) != noErr)
    return false;
  // The result is ignored because the data is already in the store: copying counts as done even
  // when no window system is running.
  QZ_ScrapToDesktop();
  return true;
}

struct PdfFill
{
  CGImageRef image;
  QZRect box;
};

}  // namespace

PasteboardRef QZ_PasteboardCreateClipboard()
{
  QZ_ScrapFromDesktop(false);
  return new QZPasteboard;
}

void QZ_PasteboardRelease(PasteboardRef pasteboard)
{
  delete pasteboard;
}

int32_t QZ_PasteboardItemCount(PasteboardRef pasteboard)
{
  return pasteboard != nullptr && ScrapFlavorCount() > 0 ? 1 : 0;
}

void QZ_CopyImageToClipboard(CGImageRef image, Rect r)
{
  PdfFill fill{image, QZ_RectFromRect(r)};
  std::vector<uint8_t> bytes;
  const bool made = QZ_PDFRecordBytes(
      fill.box,
      [](CGContextRef ctx, void* refCon) {
        const auto* f = static_cast<const PdfFill*>(refCon);
        QZ_ContextDrawImage(ctx, f->box, f->image);
      },
      &fill, &bytes);
  // The store takes signed 32-bit sizes, so the length is checked before the cast.
  if (!made || bytes.size() > size_t(INT32_MAX) ||
      !PutOnClipboard(kQZFlavorPDF, bytes.data(), int32_t(bytes.size())))
    PlayAlertSound();
}

void QZ_CopyImageToClipboardPICT(CGImageRef image)
{
  kvimg::Pixels pixels;
  PicHandle pict = QZ_ImageCopyPixels(image, &pixels) ? KVpict_FromPixels(pixels) : nullptr;
  if (pict == nullptr || !PutOnClipboard(kQZFlavorPICT, *pict, GetHandleSize(pict)))
    PlayAlertSound();
  DisposeHandle(pict);
}

bool PasteboardContainsPDF(PasteboardRef pasteboard, std::vector<uint8_t>* out)
{
  bool found = false;
  for (int32_t item = 1; item <= QZ_PasteboardItemCount(pasteboard); ++item)
    for (int32_t i = 0; i < ScrapFlavorCount(); ++i) {
      if (ScrapFlavorAt(i) != kQZFlavorPDF)
        continue;
      // Set on the flavour alone: when the size or data call fails, the result is still true and
      // *out stays as it was.
      found = true;
      int32_t size = 0;
      if (out == nullptr || GetScrapFlavorSize(kQZFlavorPDF, &size) != noErr)
        continue;
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      if (GetScrapFlavorData(kQZFlavorPDF, &size, bytes.data()) == noErr) {
        bytes.resize(size_t(size));
        *out = std::move(bytes);
      }
    }
  return found;
}

int32_t DrawPDFDatatoGw(const std::vector<uint8_t>& pdf, Offworld* world, int16_t depth, Rect* r)
{
  if (world == nullptr)
    return -1;
  CGPDFDocumentRef doc = QZ_PDFDocumentCreateWithBytes(pdf);
  const int32_t result = doc != nullptr ? QZ_DrawPDFPageToGw(doc, world, depth, r, false) : -1;
  QZ_PDFDocumentRelease(doc);
  return result;
}

void QZ_PasteClipboardImageToGW(Offworld* world, int16_t depth, Rect* r, uint16_t* status)
{
  PasteboardRef pasteboard = QZ_PasteboardCreateClipboard();
  if (pasteboard == nullptr)
    return;
  // Without a PDF, *status keeps its value; GenericPaste relies on this to go on reporting its
  // failed picture attempt.
  std::vector<uint8_t> pdf;
  if (PasteboardContainsPDF(pasteboard, &pdf)) {
    const int32_t result = DrawPDFDatatoGw(pdf, world, depth, r);
    if (status)
      *status = result == 0 ? 0 : kStatusFailed;
  }
  QZ_PasteboardRelease(pasteboard);
}

void GenericPaste(Offworld* world, int16_t depth, Rect* r, uint16_t* status)
{
  uint16_t local = kStatusFailed;
  // A null status is replaced by a local, because the result of the picture attempt decides
  // whether the PDF is tried.
  uint16_t* result = status ? status : &local;
  *result = kStatusFailed;
  if (world == nullptr)
    return;
  // PasteScrap gets the buffer itself, while ScrapPictToGworld gets its address and so can store a
  // new buffer there.
  if (r != nullptr)
    PasteScrap(*world, PackRectTopLeft(*r), PackRectBottomRight(*r), result);
  else
    ScrapPictToGworld(world, depth, result);
  if (*result != 0)
    QZ_PasteClipboardImageToGW(world, depth, r, result);
}

bool GenericHasPicture()
{
  if (ScrapHasPicture())
    return true;
  PasteboardRef pasteboard = QZ_PasteboardCreateClipboard();
  const bool pdf = PasteboardContainsPDF(pasteboard, nullptr);
  QZ_PasteboardRelease(pasteboard);
  return pdf;
}
