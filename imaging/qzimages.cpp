/*
 * Finds, decodes and writes still pictures, with kvimg::Pixels (four bytes a pixel, alpha first,
 * colours not multiplied by it) as the common form between files and images. A lookup runs
 * FindAndDecode, which hands the name to findGfileExtension through gIOdata.resultName, then turns
 * the pixels into an image or a picture. Bitmap writers gather rows, encode them in memory and
 * only then replace the target; PDF output is recorded from an image instead. QZ_RenderToFile is
 * the shared route for row callbacks, while a QZImageDestination is created, given its image,
 * finalized and released in that order.
 */
#include "imaging/qzimages.h"

#include <algorithm>
#include <cstring>

#include "foundation/appshell.h"
#include "foundation/filenames.h"
#include "foundation/iodata.h"
#include "imaging/pict.h"
#include "imaging/pictures.h"
#include "imaging/psd.h"
#include "imaging/qzpdf.h"
#include "platform/asciicase.h"
#include "platform/decoder.h"
#include "platform/files.h"
#include "platform/replace.h"

namespace {

// Scales a colour byte by alpha, rounded to the nearest value: c = 200, a = 128 gives (25600 +
// 127) / 255 = 100. The result cannot exceed a, which premultiplied pixels require.
uint8_t Premultiply(uint8_t c, uint8_t a)
{
  return uint8_t((c * a + 127) / 255);
}

bool AllOpaque(const kvimg::Pixels& pixels)
{
  // Alpha is byte 0 of each four-byte pixel, so the scan steps by 4 and stops at the first value
  // below 255. An empty buffer counts as opaque.
  for (size_t i = 0; i < pixels.argb.size(); i += 4)
    if (pixels.argb[i] != 255)
      return false;
  return true;
}

// The folder a lookup searches.
FileRef SearchFolder(const frefinfos& record, bool inImageFolder)
{
  return inImageFolder ? kvfs::resourcesFolder() : record.parent;
}

// Whether the folder is the program's own Resources folder, whose pictures
// (the user interface's) the program made itself.
bool IsProgramFolder(const FileRef& folder)
{
  // Either of the two spellings of the folder is enough. The answer decides whether FindAndDecode
  // decodes in this process or through the picture decoder.
  return folder == gAppInfos.resourcesFolder || folder == kvfs::resourcesFolder();
}

// Decodes one of the program's own picture files in its own process: the
// user interface's pictures are read at every start, and a decoder process
// for each would slow the start for nothing.
bool DecodeOwnImageFile(const FileRef& file, kvimg::Pixels* out)
{
  const auto bytes = xReadBuffer(file);
  if (!bytes)
    return false;
  // These two formats are recognised by their contents, so a PICT with another extension still
  // decodes. Anything else goes to the still-image layer, which takes the path rather than these
  // bytes.
  if (kvpict::looksLikePict(bytes->data(), bytes->size()) ||
      kvpsd::looksLikePsd(bytes->data(), bytes->size()))
    return QZ_DecodeImageBytes(bytes->data(), bytes->size(), out, nullptr);
  return kvimg::decodeFile(file.path(), out);
}

bool DecodeFound(const FileRef& file, bool own, kvimg::Pixels* out)
{
  return own ? DecodeOwnImageFile(file, out) : QZ_DecodeImageFile(file, out);
}

// Decodes the file named by gIOdata.resultName in the folder, or the first
// file with one of the other image extensions.
bool FindAndDecode(const frefinfos& record, bool inImageFolder, kvimg::Pixels* out)
{
  // The search works on a copy because its folder may be swapped for the resources folder; the
  // caller's record stays as it was.
  frefinfos search = record;
  search.parent = SearchFolder(record, inImageFolder);
  if (search.parent.empty())
    return false;
  const bool own = IsProgramFolder(search.parent);
  // This must come before findGfileExtension, which takes the name from gIOdata.resultName and not
  // from the record passed to it.
  PSTRING_2_HFS(record.name, gIOdata.resultName);
  FileRef exact;
  const std::string name = HFS_2_UTF8(gIOdata.resultName);
  // An exact file that exists but does not decode is not the end: control falls through to the
  // other extensions. resultRef is set here only once decoding has succeeded.
  if (MakeFileFSRef(search.parent, name, &exact) && kvfs::isRegularFile(exact) &&
      DecodeFound(exact, own, out)) {
    gIOdata.resultRef = exact;
    return true;
  }
  FileRef found;
  // Only the first existing candidate is decoded. findGfileExtension has already stored it in
  // gIOdata.resultRef, so that reference is set even when this decode fails.
  return findGfileExtension(search, &found) && DecodeFound(found, own, out);
}

// The pixels as the rows of one image layout: 32-bit straight alpha.
kvimg::Rows RowsOf(const kvimg::Pixels& pixels, bool alpha)
{
  // The rows point into the pixels' own storage, so the Pixels must outlive the result. Rows are
  // packed: a width of 100 gives 400 row bytes.
  return kvimg::Rows{pixels.argb.data(), pixels.width * 4, pixels.width, pixels.height, 32, alpha};
}

// The still types of image files, each with the extension its files are
// given, another spelling of it that names the same type, and the encoder of
// its bitmap form (none for 'PDF ', which the export writes as a page).
using StillEncoder = bool (*)(const kvimg::Rows&, std::vector<uint8_t>*, std::string*);
// One row ties a type code to its extensions and encoder, so the lookups by type and by name
// cannot disagree.
struct StillKind
{
  OSType type;
  const char* extension;
  const char* alternative;  // or null
  StillEncoder encode;      // or null
};
// The TIFF row must stay and keep its encoder, because EncodeRows falls back on it without
// checking for null.
constexpr StillKind kStillKinds[] = {
    {fourcc("PNGf"), ".png", nullptr, kvimg::encodePng},
    {fourcc("TIFF"), ".tif", ".tiff", kvimg::encodeTiff},
    {fourcc("PICT"), ".pct", ".pict", kvpict::write},
    {fourcc("JPEG"), ".jpg", ".jpeg", kvimg::encodeJpeg},
    {fourcc("BMPf"), ".bmp", nullptr, kvimg::encodeBmp},
    {fourcc("PDF "), ".pdf", nullptr, nullptr},
};

const StillKind* KindOfType(OSType type)
{
  for (const StillKind& kind : kStillKinds)
    if (kind.type == type)
      return &kind;
  return nullptr;
}

// Encodes rows in the format of a file type: the bitmap types of
// QZ_EncodeStill, TIFF for every other. False with the encoder's reason.
bool EncodeRows(OSType type, const kvimg::Rows& rows, std::vector<uint8_t>* bytes,
                std::string* why = nullptr)
{
  // Swapping in TIFF before the lookup guarantees a kind with an encoder, so the next line needs
  // no null check. 'PDF ' has a row but no encoder, and therefore also becomes TIFF here.
  const StillKind* kind = KindOfType(QZ_HasStillEncoder(type) ? type : fourcc("TIFF"));
  return kind->encode(rows, bytes, why);
}

// Says why a write failed, where the caller asked; always false.
bool Refuse(QZWriteFailure* failure, OSErr err, std::string why)
{
  // The failure record is optional, and the constant false lets callers report and return in one
  // expression, as in "err == 0 || Refuse(...)".
  if (failure != nullptr)
    *failure = QZWriteFailure{err, std::move(why)};
  return false;
}

// The record's file, named without a look at the disk: the replacement's
// walk of its path meets whatever stands in the way (a missing folder, a
// link), and its reason is the one the write had.
bool TargetOf(const frefinfos& record, FileRef* target, QZWriteFailure* failure)
{
  if (!App_frefinfos2fSRef(record, target))
    return Refuse(failure, 0, "the file has no name or no folder");
  // A slash would be taken as a path separator, sending the file into another folder than the
  // record's.
  if (target->name.find('/') != std::string::npos)
    return Refuse(failure, 0, "the file's name holds a slash");
  return true;
}

// Replaces the file with the bytes as kvfs::FileReplacement does (mode,
// owner and links kept; a read-only file refused), marked with the codes
// before it takes the name, keeping the file layer's reason on a failure.
// Nothing is left of a failed write and an older file is untouched.
bool ReplaceWith(const FileRef& target, const std::vector<uint8_t>& bytes,
                 const kvfs::TypeCodes& codes, QZWriteFailure* failure)
{
  const OSErr err = kvfs::replaceFileContents(target, bytes.data(), bytes.size(), {.codes = codes});
  // A zero error short-circuits to true; otherwise the code and its text are both kept for the
  // caller.
  return err == 0 || Refuse(failure, err, kvfs::replaceFailureText(err));
}

// A one-page PDF whose media box is the image's size, the image filling it.
bool WritePdf(const FileRef& target, CGImageRef image, const kvfs::TypeCodes& codes,
              QZWriteFailure* failure)
{
  const int32_t w = QZ_ImageGetWidth(image), h = QZ_ImageGetHeight(image);
  if (!kvimg::sizeAllowed(w, h))
    return Refuse(failure, 0, "the picture is too large to write");
  // The drawing callback captures nothing, so the image and its size travel through refCon. This
  // struct lives on the stack and must stay valid until the recording call returns.
  struct Fill
  {
    CGImageRef image;
    double w, h;
  } fill{image, double(w), double(h)};
  std::vector<uint8_t> bytes;
  const bool recorded = QZ_PDFRecordBytes(
      QZRect{0, 0, fill.w, fill.h},
      [](CGContextRef ctx, void* refCon) {
        const auto* f = static_cast<const Fill*>(refCon);
        QZ_ContextDrawImage(ctx, QZRect{0, 0, f->w, f->h}, f->image);
      },
      &fill, &bytes);
  // The target has not been touched yet, so a failed recording leaves an older file alone.
  if (!recorded)
    return Refuse(failure, 0, "the PDF page could not be recorded");
  return ReplaceWith(target, bytes, codes, failure);
}

}  // namespace

// --- Images holding their own pixels

CGImageRef QZ_ImageCreateWithPixels(const kvimg::Pixels& pixels)
{
  // The buffer length must match the dimensions exactly, as the context below reads by width and
  // height: 2 x 3 pixels need 24 bytes. Widening to size_t before multiplying keeps the product
  // from overflowing 32 bits.
  if (!kvimg::sizeAllowed(pixels.width, pixels.height) ||
      pixels.argb.size() != size_t(pixels.width) * size_t(pixels.height) * 4)
    return nullptr;
  // A bitmap context's image is a copy that the image owns.
  const bool opaque = AllOpaque(pixels);
  // Premultiplying happens in place, so it needs a private copy; the caller's pixels are const and
  // stay straight.
  std::vector<uint8_t> block(pixels.argb);
  if (!opaque)
    for (size_t i = 0; i < block.size(); i += 4)
      for (size_t c = 1; c < 4; ++c)
        block[i + c] = Premultiply(block[i + c], block[i]);
  // Opaque pixels skip the multiplication, and their layout tells the context to ignore the alpha
  // byte. The others must be declared premultiplied to match the loop above.
  CGContextRef ctx =
      QZ_BitmapContextCreate(block.data(), pixels.width, pixels.height,
                             opaque ? kQZBitmapSkipFirst : kQZBitmapPremultipliedFirst);
  CGImageRef image = ctx ? QZ_BitmapContextCreateImage(ctx) : nullptr;
  QZ_ContextRelease(ctx);
  return image;
}

bool QZ_ImageCopyPixels(CGImageRef image, kvimg::Pixels* out)
{
  const int32_t w = QZ_ImageGetWidth(image), h = QZ_ImageGetHeight(image);
  if (out == nullptr || !kvimg::sizeAllowed(w, h))
    return false;
  // Starting from zero means fully transparent, so places the image leaves uncovered or
  // translucent keep their true alpha.
  std::vector<uint8_t> block(size_t(w) * h * 4, 0);
  CGContextRef ctx = QZ_BitmapContextCreate(block.data(), w, h, kQZBitmapPremultipliedFirst);
  if (ctx == nullptr)
    return false;
  // The drawing is 1:1, so interpolation could only blur pixels that should be copied as they are.
  QZ_ContextSetInterpolationQuality(ctx, kQZInterpolationNone);
  QZ_ContextDrawImage(ctx, QZRect{0, 0, double(w), double(h)}, image);
  // Drawing has to be flushed into the block before the loop below reads it.
  QZ_ContextFlush(ctx);
  QZ_ContextRelease(ctx);
  // Undoes the premultiplication, rounding to nearest: colour 100 at alpha 128 gives (25500 + 64)
  // / 128 = 199. A colour of 200 premultiplied to 100 thus comes back as 199, so translucent
  // pixels may shift slightly. Alpha 0 holds no colour to recover and would divide by zero, so it
  // gives 0. The cap at 255 covers a colour above its alpha, such as 129 at 128, which would give
  // 257.
  for (size_t i = 0; i < block.size(); i += 4) {
    const uint32_t a = block[i];
    for (size_t c = 1; c < 4; ++c)
      block[i + c] =
          a == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (block[i + c] * 255 + a / 2) / a));
  }
  // The result is filled in only here, so every earlier false return leaves *out as it was.
  out->width = w;
  out->height = h;
  out->argb = std::move(block);
  return true;
}

// --- Decoding

bool QZ_DecodeImageBytes(const uint8_t* data, size_t size, kvimg::Pixels* out, std::string* why,
                         int64_t maxBytes)
{
  // The signature alone picks the reader. If that reader fails, its result is final and the other
  // format is not tried.
  if (kvpict::looksLikePict(data, size))
    return kvpict::read(data, size, out, why, maxBytes);
  if (kvpsd::looksLikePsd(data, size))
    return kvpsd::read(data, size, out, why, maxBytes);
  if (why)
    *why = "neither a PICT nor a Photoshop document";
  return false;
}

bool QZ_DecodeImageFile(const FileRef& file, kvimg::Pixels* out, std::string* why)
{
  if (out == nullptr)
    return false;
  // The file is opened here and handed over already open, which lets a failure to open be told
  // apart from a failure to decode.
  kvfs::ReadableFile opened;
  if (const OSErr err = kvfs::openToRead(file.path(), opened)) {
    if (why)
      *why = "cannot open the file: " + kvfs::readFailureText(err);
    return false;
  }
  const kvdecode::Outcome outcome = kvdecode::decode(opened, kvdecode::Request{}, out);
  if (outcome != kvdecode::Outcome::decoded && why)
    *why = kvdecode::reasonText(outcome);
  return outcome == kvdecode::Outcome::decoded;
}

// --- Lookup and import

bool findGfileExtension(const frefinfos& record, FileRef* out)
{
  // The order of the extensions decides which file wins when several share a base name: "tif" is
  // taken before "png".
  for (const char* extension : kQZImageExtensions) {
    // This rewrites the shared name in place, so after a failed search it holds the last extension
    // tried. A caller that still needs the original name must keep its own copy.
    xConcatExtension(gIOdata.resultName, extension, int16_t(std::strlen(extension)));
    FileRef candidate;
    if (MakeFileFSRef(record.parent, HFS_2_UTF8(gIOdata.resultName), &candidate) &&
        kvfs::isRegularFile(candidate)) {
      gIOdata.resultRef = candidate;
      if (out)
        *out = candidate;
      return true;
    }
  }
  return false;
}

CGImageRef QZ_lookforImageFile(const frefinfos& record, bool inImageFolder)
{
  kvimg::Pixels pixels;
  if (!FindAndDecode(record, inImageFolder, &pixels))
    return nullptr;
  // A successful decode can still end in null here, if the pixels are refused or no context can be
  // made.
  return QZ_ImageCreateWithPixels(pixels);
}

PicHandle QZ_lookforPict(const frefinfos& record)
{
  kvimg::Pixels pixels;
  if (!FindAndDecode(record, false, &pixels))
    return nullptr;
  return KVpict_FromPixels(pixels);
}

bool QZ_LoadImageToAccessPix(AccessPix* out, const frefinfos& record)
{
  if (out == nullptr)
    return false;
  CGImageRef image = QZ_lookforImageFile(record, false);
  if (image == nullptr)
    return false;
  DisposePtr(out->base);
  out->base = nullptr;
  const int32_t w = QZ_ImageGetWidth(image), h = QZ_ImageGetHeight(image);
  CGContextRef ctx = QZ_CreateBitmapContext(int16_t(w), int16_t(h), out, false);
  if (ctx != nullptr) {
    QZ_ContextDrawImage(ctx, QZRect{0, 0, double(w), double(h)}, image);
    QZ_ContextFlush(ctx);
    QZ_ContextRelease(ctx);
    out->owned = nullptr;
  }
  QZ_ImageRelease(image);
  return ctx != nullptr;
}

// --- Writing

OSType QZ_StillTypeOfName(const std::string& name)
{
  // Both spellings are tested because ".tiff" does not end in ".tif". For example "scan.TIFF"
  // matches the alternative and gives 'TIFF'.
  for (const StillKind& kind : kStillKinds)
    if (kvtext::endsWithIgnoringAsciiCase(name, kind.extension) ||
        (kind.alternative != nullptr && kvtext::endsWithIgnoringAsciiCase(name, kind.alternative)))
      return kind.type;
  return 0;
}

const char* QZ_StillExtension(OSType type)
{
  const StillKind* kind = KindOfType(type);
  return kind != nullptr ? kind->extension : nullptr;
}

bool QZ_HasStillEncoder(OSType type)
{
  const StillKind* kind = KindOfType(type);
  return kind != nullptr && kind->encode != nullptr;
}

bool QZ_EncodeStill(OSType type, const kvimg::Rows& rows, std::vector<uint8_t>* bytes)
{
  // Unlike EncodeRows this has no TIFF fallback: an unknown type or 'PDF ' gives false, and the
  // bytes are not touched.
  const StillKind* kind = KindOfType(type);
  return kind != nullptr && kind->encode != nullptr && kind->encode(rows, bytes, nullptr);
}

// Holds the pixels between adding and finalizing. There is room for one image, so a second
// successful add replaces the first, and `added` stays false until a copy has succeeded.
struct QZImageDestination
{
  std::string path;
  OSType type = 0;
  OSType creator = 0;
  kvimg::Pixels pixels;
  QZImageOptions options;
  bool added = false;
};

QZImageDestination* QZ_ImageDestinationCreate(const std::string& path, OSType type, OSType creator)
{
  if (path.empty())
    return nullptr;
  auto* dest = new QZImageDestination;
  dest->path = path;
  dest->type = type;
  dest->creator = creator;
  return dest;
}

void QZ_ImageDestinationAddImage(QZImageDestination* dest, CGImageRef image,
                                 const QZImageOptions* options)
{
  // A failed copy is not reported here. It shows later, when QZ_ImageDestinationFinalize returns
  // false because nothing was added.
  if (dest == nullptr || !QZ_ImageCopyPixels(image, &dest->pixels))
    return;
  dest->added = true;
  dest->options = options ? *options : QZImageOptions{1.0f, !AllOpaque(dest->pixels)};
}

bool QZ_ImageDestinationFinalize(QZImageDestination* dest)
{
  std::vector<uint8_t> bytes;
  // The order of the conditions matters: the bytes are filled by EncodeRows before replaceFile
  // reads them, and a failed encoding never reaches the file.
  return dest != nullptr && dest->added &&
         EncodeRows(dest->type, RowsOf(dest->pixels, dest->options.hasAlpha), &bytes) &&
         kvimg::replaceFile(dest->path, bytes.data(), bytes.size(), nullptr,
                            {dest->type, dest->creator});
}

void QZ_ImageDestinationRelease(QZImageDestination* dest)
{
  delete dest;
}

QZImageOptions QZ_SetFileOptions(QZImageDestination*, float quality, bool hasAlpha)
{
  return QZImageOptions{quality, hasAlpha};
}

bool QZ_RenderToFile(const frefinfos& record, RowSource* source, QZRowCallback rows, bool hasAlpha,
                     OSType creator, QZWriteFailure* failure)
{
  if (source == nullptr || rows == nullptr)
    return Refuse(failure, 0, "no picture to write");
  if (!kvimg::sizeAllowed(source->width, source->height))
    return Refuse(failure, 0, "the picture is too large to write");
  FileRef target;
  if (!TargetOf(record, &target, failure))
    return false;
  const kvfs::TypeCodes codes{record.type, creator};
  // Depth comes from the source buffer's record. Without one, as for gradients, the rows are taken
  // as 32-bit.
  const bool grey = source->access != nullptr && source->access->pixelSize == 8;
  const int32_t bitsPerPixel = grey ? 8 : 32;
  const uint32_t layout =
      grey ? kQZBitmapGrey : (hasAlpha ? kQZBitmapAlphaFirst : kQZBitmapSkipFirst);
  // The caller's RowSource is changed here: its row bytes become the packed width of the output,
  // not the stride of the source buffer. A width of 100 gives 100 for grey and 400 for 32-bit.
  source->rowBytes = source->width * (bitsPerPixel / 8);
  bool written = false;
  if (record.type == fourcc("PDF ")) {
    // This image gets its rows from the callback, so source and the buffer behind it must stay
    // valid until WritePdf has drawn it.
    CGImageRef image = QZ_ImageCreateWithRows(source->width, source->height, bitsPerPixel,
                                              source->rowBytes, layout, rows, source);
    written = image != nullptr ? WritePdf(target, image, codes, failure)
                               : Refuse(failure, 0, "the picture could not be made");
    QZ_ImageRelease(image);
  } else {
    const size_t size = size_t(source->rowBytes) * size_t(source->height);
    std::vector<uint8_t> pixels(size, 0), bytes;
    // The view is made before the rows are read. It refers to the buffer, so it shows what the
    // callback writes into it below.
    const kvimg::Rows view{pixels.data(),  source->rowBytes, source->width,
                           source->height, bitsPerPixel,     hasAlpha && !grey};
    std::string why;
    // The whole picture is requested in one call from offset 0: 100 x 50 at 32 bits asks for 20000
    // bytes. A short count is a failure, so a partly filled buffer is not encoded.
    if (rows(source, pixels.data(), 0, size) != size)
      written = Refuse(failure, 0, "the picture's rows could not be read");
    else if (!EncodeRows(record.type, view, &bytes, &why))
      written = Refuse(failure, 0, why.empty() ? "the picture could not be encoded" : why);
    else
      written = ReplaceWith(target, bytes, codes, failure);
  }
  return written;
}

bool QZ_ExportBits(const frefinfos& record, AccessPix* buffer, bool hasAlpha, OSType creator,
                   QZWriteFailure* failure)
{
  if (buffer == nullptr || buffer->base == nullptr)
    return Refuse(failure, 0, "no picture to write");
  // Row bytes stay 0 because QZ_RenderToFile sets them. A local source is enough, as the file is
  // finished before that call returns.
  RowSource source;
  source.width = buffer->width;
  source.height = buffer->height;
  source.source = buffer->base;
  source.access = buffer;
  return QZ_RenderToFile(record, &source,
                         buffer->pixelSize == 32 ? getbitsrender32 : getbitsrender8, hasAlpha,
                         creator, failure);
}

bool QZ_ExportGW(const frefinfos& record, Offworld world, Rect* r, bool hasAlpha, OSType creator)
{
  AccessPix access;
  if (!AccessPixels(world, &access, r))
    return false;
  bool written = false;
  // Another depth skips the writing but still passes through UnlockPixels below, which balances
  // the successful AccessPixels.
  if (access.pixelSize == 8 || access.pixelSize == 32) {
    RowSource source;
    source.access = &access;
    source.source = access.base;
    source.width = access.width;
    source.height = access.height;
    if (r != nullptr) {
      // The bounds are given as top, left, bottom, right, hence height before width. Cutting to
      // them keeps the start address and size inside the buffer.
      const Rect cut = SectRect(*r, Rect{0, 0, access.height, access.width});
      source.width = RectIsEmpty(cut) ? 0 : RectWidth(cut);
      source.height = RectIsEmpty(cut) ? 0 : RectHeight(cut);
      // Moves to the first pixel of the cut: top 10, left 5, 400 row bytes at 32 bits gives 4000 +
      // 20 = 4020 bytes. The 64-bit casts keep large offsets from overflowing.
      source.source = access.base + int64_t(cut.top) * access.rowBytes +
                      int64_t(cut.left) * (access.pixelSize / 8);
    }
    written =
        QZ_RenderToFile(record, &source, access.pixelSize == 32 ? getbitsrender32 : getbitsrender8,
                        hasAlpha, creator);
  }
  // The pixels stay locked until now because the row callback reads them during the write.
  UnlockPixels(access.pixMap);
  return written;
}

bool QZ_SaveCGImageToXXX(const frefinfos& record, CGImageRef image, OSType creator)
{
  const std::string path = xFile_CreateURL(record, creator);
  // An empty path gives a null destination. No check is needed here, since adding, finalizing and
  // releasing all accept null and the result is false.
  QZImageDestination* dest = QZ_ImageDestinationCreate(path, record.type, creator);
  QZ_ImageDestinationAddImage(dest, image, nullptr);
  const bool written = QZ_ImageDestinationFinalize(dest);
  QZ_ImageDestinationRelease(dest);
  return written;
}

bool QZ_CGImagewritePdf(const std::string& path, CGImageRef image, OSType creator)
{
  return !path.empty() &&
         WritePdf(FileRef::fromPath(path), image, {fourcc("PDF "), creator}, nullptr);
}

bool QZ_RenameAsPdf(frefinfos* record)
{
  Str255 name = {};
  // Names are Pascal strings: byte 0 is the length, so length + 1 bytes are copied. The edits
  // happen on this copy, so refusing a long name leaves the record alone.
  std::memcpy(name, record->name, size_t(record->name[0]) + 1);
  RemoveExtension(name, 0);
  // The count of 3 leaves out the blank that pads the code to four characters, so "a.tif" becomes
  // "a.pdf".
  ConcatExtension(name, fourcc("pdf "), 3);
  // With at most 63 characters, the copy back writes no more than 64 bytes including the length
  // byte.
  if (name[0] > 63)
    return false;
  std::memcpy(record->name, name, size_t(name[0]) + 1);
  record->type = fourcc("PDF ");
  return true;
}

bool QZ_SaveCGImage(frefinfos* record, CGImageRef image)
{
  // The record is renamed before anything is written and keeps its new name and type even if the
  // write then fails.
  if (record == nullptr || !QZ_RenameAsPdf(record))
    return false;
  const std::string path = xFile_CreateURL(*record, kQZApplicationCreator);
  return QZ_CGImagewritePdf(path, image, kQZApplicationCreator);
}

bool Save_CGImage(const FileRef*, CGImageRef)
{
  return false;
}
