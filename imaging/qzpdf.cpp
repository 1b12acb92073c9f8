/*
 * Records drawing into PDF bytes in memory and draws a document's first page back into contexts
 * and pixel buffers. Writing runs create, begin page, draw, end page, close; cairo hands its
 * output to the caller's vector through a stream callback. Reading wraps a kvimg::PdfDocument once
 * its page size has proved readable, then replays the page as vectors. Calls with a result report
 * failure as null, false or -1.
 */
#include "imaging/qzpdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <memory>

#include "imaging/accesspix.h"
#include "imaging/quartz_pvt.h"
#include "imaging/qzbitmaps.h"
#include "imaging/qzimages.h"
#include "platform/stillimage.h"

struct QZPDFWriter
{
  // Borrowed from the caller and also the stream callback's closure, so it must stay alive and in
  // place until the writer is closed.
  std::vector<uint8_t>* bytes = nullptr;
  cairo_surface_t* surface = nullptr;
  // Non-null between BeginPage and EndPage, which is how a second page is refused while one is
  // open.
  CGContextRef page = nullptr;
};

struct QZPDFDocument
{
  kvimg::PdfDocument* pdf = nullptr;
};

namespace {

// Sides from 1 to kMaxImageSide pass, so a width of 0.5 is refused; the origin may be negative,
// down to -kMaxImageSide.
bool validMediaBox(const QZRect& box)
{
  const double values[] = {box.x, box.y, box.width, box.height};
  for (double v : values)
    if (!std::isfinite(v))
      return false;
  return box.width >= 1 && box.height >= 1 && box.width <= kvimg::kMaxImageSide &&
         box.height <= kvimg::kMaxImageSide && std::fabs(box.x) <= kvimg::kMaxImageSide &&
         std::fabs(box.y) <= kvimg::kMaxImageSide;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
  auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Draws page 1 onto a context's cairo handle over the page's rectangle of
// the y-up user space: poppler draws the page y down from its top-left.
void DrawPageVectors(void* cairo, void* info)
{
  const auto* doc = static_cast<const QZPDFDocument*>(info);
  double w = 0, h = 0;
  if (!kvimg::pdfPageSize(doc->pdf, &w, &h))
    return;
  auto* cr = static_cast<cairo_t*>(cairo);
  cairo_save(cr);
  // A page point (x, y) measured downwards lands at (x, h - y): with h = 792 the page's top edge
  // goes to 792 and its bottom edge to 0.
  cairo_translate(cr, 0, h);
  cairo_scale(cr, 1, -1);
  kvimg::pdfDrawPage(doc->pdf, cr);
  cairo_restore(cr);
}

}  // namespace

QZPDFWriter* QZ_PDFWriterCreate(std::vector<uint8_t>* bytes, QZRect mediaBox)
{
  if (bytes == nullptr || !validMediaBox(mediaBox))
    return nullptr;
  bytes->clear();
  auto writer = std::make_unique<QZPDFWriter>();
  writer->bytes = bytes;
  writer->surface =
      cairo_pdf_surface_create_for_stream(appendBytes, bytes, mediaBox.width, mediaBox.height);
  // On failure cairo returns a surface in an error state rather than null, and that one is
  // destroyed like any other.
  if (cairo_surface_status(writer->surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(writer->surface);
    return nullptr;
  }
  return writer.release();
}

CGContextRef QZ_PDFWriterBeginPage(QZPDFWriter* writer, QZRect mediaBox)
{
  if (writer == nullptr || writer->page != nullptr || !validMediaBox(mediaBox))
    return nullptr;
  // The size has to be set before anything is drawn on the page.
  cairo_pdf_surface_set_size(writer->surface, mediaBox.width, mediaBox.height);
  writer->page = QZ_ContextOnCairoSurface(writer->surface, mediaBox.width, mediaBox.height);
  // The media box's origin sits at the page's bottom-left corner.
  QZ_ContextTranslateCTM(writer->page, -mediaBox.x, -mediaBox.y);
  return writer->page;
}

void QZ_PDFWriterEndPage(QZPDFWriter* writer)
{
  if (writer == nullptr || writer->page == nullptr)
    return;
  QZ_ContextRelease(writer->page);
  writer->page = nullptr;
  cairo_surface_show_page(writer->surface);
}

bool QZ_PDFWriterClose(QZPDFWriter* writer)
{
  if (writer == nullptr)
    return false;
  QZ_PDFWriterEndPage(writer);
  // Finishing sends cairo's remaining output through appendBytes, so the status and the byte count
  // are read after it, and before the surface is destroyed.
  cairo_surface_finish(writer->surface);
  const bool ok =
      cairo_surface_status(writer->surface) == CAIRO_STATUS_SUCCESS && !writer->bytes->empty();
  cairo_surface_destroy(writer->surface);
  if (!ok)
    writer->bytes->clear();
  delete writer;
  return ok;
}

bool QZ_PDFRecordBytes(QZRect mediaBox, QZPDFDrawProc proc, void* refCon,
                       std::vector<uint8_t>* bytes)
{
  QZPDFWriter* writer = QZ_PDFWriterCreate(bytes, mediaBox);
  if (writer == nullptr)
    return false;
  CGContextRef page = QZ_PDFWriterBeginPage(writer, mediaBox);
  if (page != nullptr && proc != nullptr)
    proc(page, refCon);
  QZ_PDFWriterEndPage(writer);
  // Close stands first so that it runs, and frees the writer, even when no page was obtained. Its
  // own EndPage call then finds no open page and does nothing.
  return QZ_PDFWriterClose(writer) && page != nullptr;
}

int32_t PDF_WriteDocument(frefinfos* record, QZRect mediaBox, QZPDFDrawProc proc, void* refCon)
{
  if (record == nullptr || !QZ_RenameAsPdf(record))
    return -1;
  const std::string path = xFile_CreateURL(*record, kQZApplicationCreator);
  std::vector<uint8_t> bytes;
  if (path.empty() || !QZ_PDFRecordBytes(mediaBox, proc, refCon, &bytes) ||
      !kvimg::replaceFile(path, bytes.data(), bytes.size(), nullptr,
                          {record->type, kQZApplicationCreator}))
    return -1;
  return 0;
}

namespace {

// The document of an opened PDF whose first page has a size we can draw.
CGPDFDocumentRef documentOf(kvimg::PdfDocument* pdf)
{
  if (pdf == nullptr)
    return nullptr;
  double w = 0, h = 0;
  // This function owns pdf from here on, so a refused document is closed rather than leaked.
  if (!kvimg::pdfPageSize(pdf, &w, &h)) {
    kvimg::pdfClose(pdf);
    return nullptr;
  }
  return new QZPDFDocument{pdf};
}

}  // namespace

CGPDFDocumentRef QZ_PDFDocumentCreateWithBytes(std::vector<uint8_t> bytes)
{
  return documentOf(kvimg::pdfOpen(std::move(bytes)));
}

CGPDFDocumentRef PDF_Record(QZRect mediaBox, QZPDFDrawProc proc, void* refCon)
{
  std::vector<uint8_t> bytes;
  if (!QZ_PDFRecordBytes(mediaBox, proc, refCon, &bytes))
    return nullptr;
  return QZ_PDFDocumentCreateWithBytes(std::move(bytes));
}

CGPDFDocumentRef PDF_ReadDocument(const FileRef* file)
{
  return file != nullptr ? documentOf(kvimg::pdfOpenFile(file->path())) : nullptr;
}

void QZ_PDFDocumentRelease(CGPDFDocumentRef doc)
{
  if (doc == nullptr)
    return;
  kvimg::pdfClose(doc->pdf);
  delete doc;
}

bool QZ_PDFDocumentMediaBox(CGPDFDocumentRef doc, QZRect* box)
{
  double w = 0, h = 0;
  if (doc == nullptr || box == nullptr || !kvimg::pdfPageSize(doc->pdf, &w, &h))
    return false;
  *box = QZRect{0, 0, w, h};
  return true;
}

void PDF_Draw(CGContextRef ctx, CGPDFDocumentRef doc)
{
  // The box itself is not used: the call rejects a null document or one without a usable page
  // size.
  QZRect page;
  if (ctx == nullptr || !QZ_PDFDocumentMediaBox(doc, &page))
    return;
  QZ_ContextDrawWithCairo(ctx, DrawPageVectors, doc);
}

int32_t QZ_DrawPDFPageToGw(CGPDFDocumentRef doc, Offworld* world, int16_t depth, const Rect* r,
                           bool onWhite)
{
  QZRect page;
  if (world == nullptr || !QZ_PDFDocumentMediaBox(doc, &page))
    return -1;
  if (r == nullptr && *world == nullptr) {
    // Rect runs top, left, bottom, right, and the casts drop fractions: a 612.5 x 792 page makes a
    // world 612 wide and 792 high.
    const Rect bounds{0, 0, int16_t(page.height), int16_t(page.width)};
    if (CreateOffworld(PackRectTopLeft(bounds), PackRectBottomRight(bounds), depth, world) != 0)
      *world = nullptr;
  }
  // With a world and no rectangle, the page fills the whole world.
  const Rect target = r != nullptr ? *r : (*world ? (*world)->pixels.bounds : Rect{});
  const int32_t width = RectWidth(target), height = RectHeight(target);
  AccessPix bitmap;
  CGContextRef ctx = nullptr;
  if (*world != nullptr && width > 0 && height > 0)
    ctx = QZ_CreateBitmapContext(int16_t(width), int16_t(height), &bitmap, false);
  if (ctx == nullptr)
    return -1;
  // White goes down while user space is still in pixels; after the scaling below, the same
  // rectangle would be measured in page units.
  if (onWhite) {
    QZ_ContextSetRGBFillColor(ctx, 1, 1, 1, 1);
    QZ_ContextFillRect(ctx, QZRect{0, 0, double(width), double(height)});
  }
  // A 612 x 792 page in a 306 x 198 target is scaled by 0.5 across and 0.25 down.
  QZ_ContextScaleCTM(ctx, width / page.width, height / page.height);
  PDF_Draw(ctx, doc);
  QZ_ContextFlush(ctx);
  WriteScreenBits(&bitmap, *world, Rect{0, 0, int16_t(height), int16_t(width)}, target);
  QZ_KillBitmapContext(&ctx, nullptr);
  return 0;
}
