// Loads an image file as the program loads its UI images and pictures
// (QZ_LoadImageToAccessPix: the exact name first, then the other image
// extensions) and writes it as PNG without alpha through the picture export,
// so that independent tools can compare what was read.
//
// Usage: image_load FILE OUT.png [SCALE]
// With SCALE, FILE must be a PDF: its first page is drawn as the program
// draws PDF pages (PDF_Draw, as vectors) on white, SCALE times its size in
// points.
// Exit status 0 on success, 1 when no image was found or read or OUT could
// not be written, 2 for bad arguments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/appshell.h"
#include "foundation/pstrings.h"
#include "imaging/qzbitmaps.h"
#include "imaging/qzimages.h"
#include "imaging/qzpdf.h"
#include "tests/support/filerecord.h"

namespace {

// The PDF's first page drawn `scale` times its size into *pixels.
bool drawPdf(const std::string& path, double scale, AccessPix* pixels)
{
  const FileRef file = FileRef::fromPath(path);
  CGPDFDocumentRef doc = PDF_ReadDocument(&file);
  QZRect page;
  if (doc == nullptr || !QZ_PDFDocumentMediaBox(doc, &page)) {
    QZ_PDFDocumentRelease(doc);
    return false;
  }
  const double w = std::ceil(page.width * scale), h = std::ceil(page.height * scale);
  CGContextRef ctx = w <= kQZMaxContextSide && h <= kQZMaxContextSide
                         ? QZ_CreateBitmapContext(int16_t(w), int16_t(h), pixels, false)
                         : nullptr;
  if (ctx != nullptr) {
    QZ_ContextSetRGBFillColor(ctx, 1, 1, 1, 1);
    QZ_ContextFillRect(ctx, QZRect{0, 0, w, h});
    QZ_ContextScaleCTM(ctx, scale, scale);
    PDF_Draw(ctx, doc);
    QZ_ContextFlush(ctx);
    QZ_ContextRelease(ctx);
    pixels->owned = nullptr;
  }
  QZ_PDFDocumentRelease(doc);
  return ctx != nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
  const double scale = argc == 4 ? std::atof(argv[3]) : 0;
  if ((argc != 3 && argc != 4) || (argc == 4 && !(scale > 0))) {
    std::fprintf(stderr, "usage: image_load FILE OUT.png [SCALE]\n");
    return 2;
  }
  SetAlertSoundProc([](bool) {});
  AccessPix pixels;
  const bool read = argc == 4 ? drawPdf(argv[1], scale, &pixels)
                              : QZ_LoadImageToAccessPix(&pixels, recordOfPath(argv[1], 0));
  if (!read) {
    std::fprintf(stderr, "image_load: no image found or read for %s\n", argv[1]);
    return 1;
  }
  const bool written =
      QZ_ExportBits(recordOfPath(argv[2], fourcc("PNGf")), &pixels, false, kQZApplicationCreator);
  DisposePtr(pixels.base);
  if (!written) {
    std::fprintf(stderr, "image_load: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
