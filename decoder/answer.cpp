#include "decoder/answer.h"

#include <memory>
#include <new>
#include <vector>

#include "decoder/announced.h"
#include "decoder/datalength.h"
#include "decoder/filewindow.h"
#include "decoder/jpegdecode.h"
#include "decoder/scaledown.h"
#include "foundation/types.h"
#include "imaging/pict.h"
#include "imaging/psd.h"
#include "imaging/qtif.h"
#include "platform/files.h"
#include "platform/sniff.h"

namespace kvdecoder {

namespace {

using kvdecode::WireAnswer;
using kvdecode::WireRequest;
using kvdecode::WireStatus;

WireAnswer refused(WireStatus status, std::string detail)
{
  return WireAnswer{status, 0, 0, std::move(detail), {}};
}

// A failed decode: past the limits, or unreadable for the reason given.
WireAnswer failed(const std::string& why)
{
  return refused(why == kvimg::kTooLargeText ? WireStatus::tooLarge : WireStatus::unreadable, why);
}

WireAnswer decoded(const kvimg::Pixels& pixels)
{
  return WireAnswer{WireStatus::decoded, pixels.width, pixels.height, {}, {}};
}

kvimg::ReadLimits limitsOf(const WireRequest& request)
{
  return kvimg::ReadLimits{request.fileBytes, request.maxPixels};
}

// The first page at the size asked for (its own size for 0 x 0).
WireAnswer answerPage(const kvfs::ReadableFile& file, const WireRequest& request,
                      kvimg::Pixels* out)
{
  std::string why;
  std::unique_ptr<kvimg::PdfDocument, void (*)(kvimg::PdfDocument*)> doc(
      kvimg::pdfOpenOpenFile(file, &why, limitsOf(request)), kvimg::pdfClose);
  if (!doc)
    return failed(why);
  int32_t w = request.width, h = request.height;
  if ((w == 0 || h == 0) && !kvimg::pdfPagePixels(doc.get(), &w, &h))
    return refused(WireStatus::unreadable, "PDF page size out of range");
  if (!kvimg::sizeAllowed(w, h) || int64_t(w) * h > request.maxPixels)
    return refused(WireStatus::tooLarge, kvimg::kTooLargeText);
  if (!kvimg::pdfRenderPage(doc.get(), w, h, request.onWhite, out, &why))
    return failed(why);
  return decoded(*out);
}

// The readers that take the whole file in memory.
using BytesReader = bool (*)(const uint8_t*, size_t, kvimg::Pixels*, std::string*, int64_t);

bool readQuickTimeImage(const uint8_t* data, size_t size, kvimg::Pixels* out, std::string* why,
                        int64_t)
{
  return kvqtif::read(data, size, out, why);
}

bool readPict(const uint8_t* data, size_t size, kvimg::Pixels* out, std::string* why,
              int64_t maxBytes)
{
  return kvpict::read(data, size, out, why, maxBytes);
}

BytesReader bytesReaderOf(const uint8_t* head, size_t n)
{
  const OSType type = kvsniff::typeOfBytes(head, n);
  if (type == fourcc("8BPS"))
    return kvpsd::read;
  if (type == fourcc("qtif"))
    return readQuickTimeImage;
  if (type == fourcc("PICT") || (type == 0 && kvpict::looksLikePict(head, n)))
    return readPict;
  return nullptr;
}

// A JPEG, read by libjpeg itself and judged as it decodes.
WireAnswer answerJpeg(const kvfs::ReadableFile& file, const WireRequest& request,
                      kvimg::Pixels* out)
{
  FileWindow window(file);
  const JpegRead read = readJpeg(window, out, request.maxPixels);
  switch (read.status) {
    case JpegRead::Status::decoded:
      return decoded(*out);
    case JpegRead::Status::codingNotRead:
      return refused(WireStatus::pictureKindNotRead, read.detail);
    case JpegRead::Status::tooLarge:
      return refused(WireStatus::tooLarge, read.detail);
    case JpegRead::Status::noMemory:
      return refused(WireStatus::noMemory, read.detail);
    default:
      return refused(WireStatus::unreadable, read.detail);
  }
}

WireAnswer answerPicture(const kvfs::ReadableFile& file, const WireRequest& request,
                         const uint8_t* head, size_t n, kvimg::Pixels* out)
{
  if (announcedSize(file, request.maxPixels) == Announced::tooLarge)
    return refused(WireStatus::tooLarge, kvimg::kTooLargeText);
  if (kvsniff::typeOfBytes(head, n) == fourcc("JPEG"))
    return answerJpeg(file, request, out);
  if (const char* endsEarly = endsEarlyText(dataLength(file)))
    return refused(WireStatus::unreadable, endsEarly);
  std::string why;
  const BytesReader reader = bytesReaderOf(head, n);
  if (reader == nullptr)
    return kvimg::decodeOpenFile(file, out, &why, limitsOf(request)) ? decoded(*out) : failed(why);
  std::vector<uint8_t> bytes(size_t(file.size()));
  if (file.readAt(0, bytes.data(), bytes.size()) != file.size())
    return refused(WireStatus::unreadable, "the file cannot be read whole");
  return reader(bytes.data(), bytes.size(), out, &why, request.maxPixels * 4) ? decoded(*out)
                                                                              : failed(why);
}

// A picture larger than the size asked for, made that size: the whole
// picture then never leaves the decoder. One no larger (in pixels) goes
// whole: the program draws it into its slot itself.
WireAnswer scaledAnswer(const WireRequest& request, kvimg::Pixels* out)
{
  if (request.width <= 0 || request.height <= 0 ||
      int64_t(out->width) * out->height <= int64_t(request.width) * request.height)
    return decoded(*out);
  kvimg::Pixels scaled;
  const int32_t width = std::min(request.width, out->width);
  const int32_t height = std::min(request.height, out->height);
  if (!scaleDown(*out, width, height, &scaled))
    return refused(WireStatus::unreadable, "the picture cannot be made smaller");
  *out = std::move(scaled);
  return decoded(*out);
}

// Whether the first bytes show a kind of picture the program reads.
bool showsPictureRead(const uint8_t* head, size_t n)
{
  return kvsniff::isPictureType(kvsniff::typeOfBytes(head, n)) || kvpict::looksLikePict(head, n);
}

// Why bytes that show no picture the program reads are refused, before
// any reader sees them (the libraries would read other kinds, or guess): a
// kind of picture not read (WebP, SVG, ...), a kind of movie not read, or
// no picture at all (text, a page, a movie).
WireAnswer refusedForItsKind(const uint8_t* head, size_t n)
{
  if (const char* kind = kvsniff::pictureKindNotReadOfBytes(head, n))
    return refused(WireStatus::pictureKindNotRead, kind);
  if (const char* container = kvsniff::containerNotReadOfBytes(head, n))
    return refused(WireStatus::kindNotRead, container);
  return refused(WireStatus::notAPicture, "its bytes show no picture");
}

}  // namespace

WireAnswer answerRequest(const kvfs::ReadableFile& file, const WireRequest& request,
                         kvimg::Pixels* out)
{
  if (file.size() != request.fileBytes)
    return refused(WireStatus::changed, "the file's size changed");
  if (file.size() == 0)
    return refused(WireStatus::notAPicture, "the file is empty");
  try {
    uint8_t head[kvsniff::kSniffBytes];
    const int64_t read = file.readAt(0, head, sizeof head);
    const size_t n = read > 0 ? size_t(read) : 0;
    const bool pdf = kvsniff::typeOfBytes(head, n) == fourcc("PDF ");
    if (request.page && !pdf)
      return refused(WireStatus::unreadable, "not a PDF");
    if (pdf && request.page)
      return answerPage(file, request, out);
    if (!showsPictureRead(head, n))
      return refusedForItsKind(head, n);
    const WireAnswer answer = answerPicture(file, request, head, n, out);
    return answer.status == WireStatus::decoded ? scaledAnswer(request, out) : answer;
  } catch (const std::bad_alloc&) {
    *out = kvimg::Pixels{};
    return refused(WireStatus::noMemory, "an allocation failed");
  }
}

}  // namespace kvdecoder
