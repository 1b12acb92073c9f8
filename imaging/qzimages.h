// Image files: finding an image file by name (trying the known image
// extensions), importing it as an image or as a picture, loading it into a
// bitmap buffer, and writing pixel buffers, off-screen buffers and images as
// TIFF, PNG, PICT, JPEG, BMP or one-page PDF files.
//
// Import reads PICT (imaging/pict.h), Photoshop documents (imaging/psd.h),
// QuickTime images, the first page of a PDF at its page size, and what the
// still-image layer decodes (PNG, TIFF, JPEG, GIF, BMP), every file from
// outside in the picture decoder process (platform/decoder.h); the
// program's own pictures (its Resources folder) in its own process. A file
// that is damaged or too costly is refused with a null or false result.
//
// Every writer builds the whole file in memory and writes it through a
// temporary file renamed into place (kvfs::FileReplacement): true means the
// complete file is there; on failure nothing is left and an older file of
// the same name is untouched. Type and creator are set after a success.
//
// Main thread only: the lookups share gIOdata's result name and reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/types.h"
#include "imaging/accesspix.h"
#include "imaging/offworld.h"
#include "imaging/quartz.h"
#include "imaging/qzbitmaps.h"
#include "platform/stillimage.h"

// The creator code of the files the application makes itself.
inline constexpr OSType kQZApplicationCreator = fourcc("Qjpr");

// The image-file extensions tried after the exact name, in this order.
inline constexpr const char* kQZImageExtensions[] = {"tif", "png", "pdf", "pct", "psd", "tiff"};

// --- Images holding their own pixels

// An image owning a copy of straight-alpha pixels (opaque pixels are kept
// exactly; others are stored premultiplied). Null for an empty or oversized
// picture.
CGImageRef QZ_ImageCreateWithPixels(const kvimg::Pixels& pixels);
// The image drawn 1:1 into straight-alpha pixels of its size; false for a
// null image or one beyond the picture limits.
bool QZ_ImageCopyPixels(CGImageRef image, kvimg::Pixels* out);

// --- Decoding

// Decodes a PICT or Photoshop document held in memory; false for any other
// bytes and for a damaged or oversized picture (maxBytes of 32-bit pixels).
bool QZ_DecodeImageBytes(const uint8_t* data, size_t size, kvimg::Pixels* out, std::string* why,
                         int64_t maxBytes = kvimg::kMaxImageBytes);
// Decodes any supported image file (QuickTime images too), chosen by its
// contents, in the picture decoder; false with the reason in the program's
// words ("it takes too long to draw").
bool QZ_DecodeImageFile(const FileRef& file, kvimg::Pixels* out, std::string* why = nullptr);

// --- Lookup and import

// With the record's name already in gIOdata.resultName: replaces the name's
// extension by each of kQZImageExtensions in turn (xConcatExtension) and
// looks for the file in the record's folder; the first that exists goes to
// *out (and gIOdata.resultRef). False when none exists.
bool findGfileExtension(const frefinfos& record, FileRef* out);
// The image of the record's file: the exact name first, then the other
// extensions; with inImageFolder the file is looked for in the resources
// folder instead of the record's folder. Null when nothing is found or
// imported. The caller releases the image.
CGImageRef QZ_lookforImageFile(const frefinfos& record, bool inImageFolder);
// The same search, giving a picture in the program's picture format
// (imaging/pictures.h); null when nothing is found or imported.
PicHandle QZ_lookforPict(const frefinfos& record);
// Imports the record's image and draws it into a new bitmap buffer of its
// size (no premultiplied alpha), replacing the block *out held; *out keeps
// the pixels (free with DisposePtr) and its owned field is cleared. False,
// with *out untouched, when no image was imported or it is longer than a
// context draws (kQZMaxContextSide).
bool QZ_LoadImageToAccessPix(AccessPix* out, const frefinfos& record);

// --- Writing

// The still types written: 'PNGf' PNG, 'TIFF' TIFF, 'PICT' PICT, 'JPEG'
// JPEG and 'BMPf' BMP (both opaque), and 'PDF ' a one-page PDF.
// The type that a file name's extension names (case ignored): ".png",
// ".tif" or ".tiff", ".pct" or ".pict", ".jpg" or ".jpeg", ".bmp", ".pdf";
// 0 for any other name.
OSType QZ_StillTypeOfName(const std::string& name);
// The extension a file of the type is given (".png", ".tif", ".pct", ".jpg",
// ".bmp", ".pdf"); null for any other type.
const char* QZ_StillExtension(OSType type);
// Whether the type has a bitmap encoder (every still type but 'PDF ').
bool QZ_HasStillEncoder(OSType type);
// The rows as the bytes of a file of the type; false for a type without a
// bitmap encoder or when encoding fails.
bool QZ_EncodeStill(OSType type, const kvimg::Rows& rows, std::vector<uint8_t>* bytes);

// Options of the written bitmap formats.
struct QZImageOptions
{
  float quality = 1.0f;  // lossless formats only: kept for the record
  bool hasAlpha = false;
};

// A file being written: its format (a type with a bitmap encoder, else
// TIFF), its path and the one image added to it.
struct QZImageDestination;
// The file is marked with `type` and `creator` as it is written.
QZImageDestination* QZ_ImageDestinationCreate(const std::string& path, OSType type,
                                              OSType creator = 0);
// Adds the image's pixels; with no options, alpha is kept when any pixel is
// not opaque.
void QZ_ImageDestinationAddImage(QZImageDestination* dest, CGImageRef image,
                                 const QZImageOptions* options);
// Encodes and writes the file; true when the complete file was written.
bool QZ_ImageDestinationFinalize(QZImageDestination* dest);
void QZ_ImageDestinationRelease(QZImageDestination* dest);

// The options for the given quality and alpha flag; the destination is not
// touched.
QZImageOptions QZ_SetFileOptions(QZImageDestination* dest, float quality, bool hasAlpha);

// Why a picture file was not written. `err` is the file layer's reason when
// the file could not be replaced (a read-only file, a folder missing on the
// way, another user's link, a full disk: kvfs::FileReplacement's reasons),
// taken from the write itself; 0 when the picture could not be made (too
// large, no encoder, its encoding failed). `why` says it in a few words
// either way: kvfs::replaceFailureText's for a reason of the file layer.
struct QZWriteFailure
{
  OSErr err = 0;
  std::string why;
};

// Writes the rows that `rows` delivers from `source` as the record's file
// type: 'PDF ' a one-page PDF of width x height points filled by the image,
// the types of QZ_EncodeStill in their format, anything else TIFF. An 8-bit
// source gives grey without alpha (RGB for JPEG and BMP); a 32-bit one RGB,
// plus unassociated alpha when hasAlpha is set (never for JPEG and BMP).
// Then type and creator are set. False for a picture over 32767 pixels
// a side or 1 GiB, or when the file could not be written whole; then
// *failure (when given) says why.
bool QZ_RenderToFile(const frefinfos& record, RowSource* source, QZRowCallback rows, bool hasAlpha,
                     OSType creator, QZWriteFailure* failure = nullptr);
// The whole buffer through QZ_RenderToFile; a 32-bit buffer with its
// bottom-up flag set is written last row first.
bool QZ_ExportBits(const frefinfos& record, AccessPix* buffer, bool hasAlpha, OSType creator,
                   QZWriteFailure* failure = nullptr);
// r (clipped into the buffer in place) or the whole buffer; false when the
// buffer's pixels cannot be reached or are neither 8 nor 32 bits deep.
bool QZ_ExportGW(const frefinfos& record, Offworld world, Rect* r, bool hasAlpha, OSType creator);
// Writes the image in the record's format (a type of QZ_EncodeStill, else
// TIFF), then sets type and creator.
bool QZ_SaveCGImageToXXX(const frefinfos& record, CGImageRef image, OSType creator);
// A one-page PDF at `path` whose media box is the image's size, the image
// filling it, marked as a PDF of `creator`.
bool QZ_CGImagewritePdf(const std::string& path, CGImageRef image, OSType creator = 0);
// Renames the record to end in ".pdf" with type 'PDF ' and writes the image
// there as QZ_CGImagewritePdf does, under the application's creator.
bool QZ_SaveCGImage(frefinfos* record, CGImageRef image);
// The record's name without its extension and with ".pdf", its type 'PDF ';
// false (the record unchanged) when the name would pass 63 bytes.
bool QZ_RenameAsPdf(frefinfos* record);
// Writes nothing: false.
bool Save_CGImage(const FileRef* file, CGImageRef image);
