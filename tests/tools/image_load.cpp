// Loads an image file as the program loads its UI images and pictures
// (QZ_LoadImageToAccessPix: the exact name first, then the other image
// extensions) and writes it as PNG without alpha through the picture export,
// so that independent tools can compare what was read.
//
// Usage: image_load FILE OUT.png [SCALE]
// With SCALE, FILE must be a PDF: its first page is drawn as the program
// draws PDF pages into picture buffers (QZ_DrawPDFPageToGw, as vectors) on
// white, SCALE times its size in points (rounded up to whole pixels).
// Exit status 0 on success, 1 when no image was found or read or OUT could
// not be written, 2 for bad arguments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/appshell.h"
#include "foundation/pstrings.h"
#include "imaging/offworld.h"
#include "imaging/qzbitmaps.h"
#include "imaging/qzimages.h"
#include "imaging/qzpdf.h"
#include "tests/support/filerecord.h"
#include "tests/tools/toolargs.h"

namespace {

// The PDF's first page drawn on white into a new buffer `scale` times its
// size (whole pixels), as picture inputs draw a PDF page into their buffer.
Offworld drawPdf(const std::string& path, double scale)
{
  const FileRef file = FileRef::fromPath(path);
  CGPDFDocumentRef doc = PDF_ReadDocument(&file);
  QZRect page;
  Offworld world = nullptr;
  if (doc != nullptr && QZ_PDFDocumentMediaBox(doc, &page)) {
    const double w = std::ceil(page.width * scale), h = std::ceil(page.height * scale);
    const Rect bounds{0, 0, int16_t(std::min(h, 32767.0)), int16_t(std::min(w, 32767.0))};
    if (w > kQZMaxContextSide || h > kQZMaxContextSide ||
        CreateOffworld(PackRectTopLeft(bounds), PackRectBottomRight(bounds), 32, &world) != 0 ||
        QZ_DrawPDFPageToGw(doc, &world, 32, &bounds, true) != 0)
      KillOffworld(&world);
  }
  QZ_PDFDocumentRelease(doc);
  return world;
}

int loadPdf(const char* in, const char* out, double scale)
{
  Offworld world = drawPdf(in, scale);
  if (world == nullptr) {
    std::fprintf(stderr, "image_load: no PDF page drawn from %s\n", in);
    return 1;
  }
  const bool written =
      QZ_ExportGW(recordOfPath(out, fourcc("PNGf")), world, nullptr, false, kQZApplicationCreator);
  KillOffworld(&world);
  if (!written) {
    std::fprintf(stderr, "image_load: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

}  // namespace

constexpr kvtool::Usage kUsage{"image_load", "usage: image_load FILE OUT.png [SCALE]\n"};

int main(int argc, char** argv)
{
  if (const auto done = kUsage.screen(argc, argv))
    return *done;
  if (argc != 3 && argc != 4)
    return kUsage.bad();
  double scale = 0;
  std::string why;
  if (argc == 4 && !kvtool::parseDouble(argv[3], "scale", 0.001, 1000, &scale, &why))
    return kUsage.bad(why);
  SetAlertSoundProc([](bool) {});
  if (argc == 4)
    return loadPdf(argv[1], argv[2], scale);
  AccessPix pixels;
  if (!QZ_LoadImageToAccessPix(&pixels, recordOfPath(argv[1], 0))) {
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
