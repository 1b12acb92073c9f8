// What a file holds, told by its first bytes: Linux files carry no type code
// and many names give none ("DefaultPicture" has no extension). The answer is
// the type code the picture and movie readers go by: 'PNGf', 'JPEG', 'GIFf',
// 'TIFF', 'BMPf', '8BPS' (Photoshop), 'PDF ', 'PICT', 'qtif' (QuickTime
// image), 'MooV' (QuickTime movie), 'mpg4' (MPEG-4 file or video stream),
// 'VfW ' (AVI), 'MPEG' (MPEG-1/2 program, transport or video stream), 'dvc!'
// (DV), 'SWFL' (Flash); 0 for anything else. It also tells the movie containers and the kinds of
// picture the program does not read (Matroska, Ogg, WebP, SVG, ...), so that
// such a file is refused for what it is, and whether a name says movie to a
// user. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct FileInfo;
struct FileRef;

namespace kvfs {
class ReadableFile;
}

namespace kvsniff {

// Bytes of the file's start that the sniff looks at: a PICT's opcode lies
// after its 512-byte header, and a transport stream shows its sync bytes
// over many packets of up to 204 bytes.
inline constexpr size_t kSniffBytes = 4096;
// Bytes a file's transport packets are followed over when its first
// kSniffBytes show their sync bytes but no packet that starts a table or a
// stream, nor headers that hold together: typeOfFile reads that far then.
inline constexpr size_t kStreamSniffBytes = 65536;

// The length of a file whose first bytes alone are at hand: it holds at
// least those.
inline constexpr uint64_t kLengthUnknown = UINT64_MAX;

// The type the first `size` bytes of a file of `length` bytes show. A
// signature counts only with a head that holds together: a QuickTime box
// only with a size that fits the file and a known type after it, a BMP only
// with reserved fields of zero and its pixels after its headers, a GIF only
// with a screen size within the picture limits (kvimg::sizeAllowed) and a
// known block after its colour table, a Flash movie only with a version and
// a length that fit, a transport stream only with a packet that starts a
// table or a stream or with packet headers that hold together; text that
// begins with a signature's letters is text. A length unknown lets any
// size fit.
uint32_t typeOfBytes(const uint8_t* bytes, size_t size, uint64_t length = kLengthUnknown);
// The type the file's first bytes show; 0 when it cannot be read or is no
// regular file (a pipe or a device is never waited on), when its read would
// wait, or when it changed while read. Only the bytes the file held when
// opened are read.
uint32_t typeOfFile(const std::string& path);
// The same for a file already open.
uint32_t typeOfOpenFile(const kvfs::ReadableFile& file);

// The movie container the first `size` bytes show when it is one the
// program does not read: "Matroska" (WebM too), "Ogg", "Flash video",
// "ASF" (WMV, WMA), "RealMedia", "MXF", "IVF", "NUT", "Smacker"; null for
// anything else.
const char* containerNotReadOfBytes(const uint8_t* bytes, size_t size);
// The same for a file already open (its first kSniffBytes).
const char* containerNotReadOfFile(const kvfs::ReadableFile& file);

// The kind of picture the first `size` bytes of a file of `length` bytes
// show when it is one the program does not read: "WebP", "SVG", "HEIF"
// (HEIC), "AVIF", "JPEG XL", "JPEG 2000", "OpenEXR", "QOI", "GIMP XCF",
// "PNM" (PBM, PGM, PPM, PAM), "TGA", "ICO", "CUR", "ICNS", "ANI", "XPM",
// "XBM"; null for anything else. Those without a signature of their own
// (TGA, ICO, CUR) count only with a header that holds together and only
// where the bytes show no kind the program reads.
const char* pictureKindNotReadOfBytes(const uint8_t* bytes, size_t size,
                                      uint64_t length = kLengthUnknown);
// The same for a file already open (its first kSniffBytes); a TGA is known
// by its footer too.
const char* pictureKindNotReadOfFile(const kvfs::ReadableFile& file);

// The streams without a container that a demuxer reads from their first
// byte on: MPEG-4 video (visual object sequence, visual object, video
// object or its layer) and MPEG-1/2 video (a sequence header).
enum class RawStream
{
  mpeg4Video,
  mpegVideo,
};
// Whether the first `size` bytes open with a start code of the stream: a
// demuxer of such a stream takes any bytes, so the bytes must say it.
bool startsRawStream(RawStream stream, const uint8_t* bytes, size_t size);

// Whether a file's name says movie to a user, by its extension in any case:
// ".mp4", ".m4v", ".mov", ".qt", ".avi", ".mpg", ".mpeg", ".ts", ".m2ts",
// ".mts", ".mkv", ".webm", ".ogv", ".flv", ".wmv", ".dv", ".swf" and their
// like. It chooses the words for a file that holds neither a picture nor a
// movie ("not a movie" rather than "not a picture"); the type a name gives
// (kvfs::typeFromName) is another, older table.
bool nameSaysMovie(std::string_view name);

// Whether a type is one of the pictures or one of the movies a tree's input
// slot opens: pictures '8BPS', 'BMPf', 'GIFf', 'JPEG', 'PDF ', 'PICS',
// 'PICT', 'PNGf', 'TIFF', 'qtif'; movies 'MPEG', 'MooV', 'VfW ', 'SWFL',
// 'dvc!', 'mpg4'.
bool isPictureType(uint32_t type);
bool isMovieType(uint32_t type);

// The sound the first `size` bytes show, as the sound files' type list
// names it: 'AIFF', 'AIFC', 'WAVE' (RIFF, RIFX or RF64), 'caff', 'NeXT'
// (either byte order), 'MPG3' (an ID3 tag or an MPEG layer III frame),
// 'm4af' (MPEG-4 of an audio brand), 'mp4f' (any other MPEG-4: its sound is
// read through the movie layer); 0 for anything else.
uint32_t soundTypeOfBytes(const uint8_t* bytes, size_t size);

// Whether the file is of one of the `count` listed types, typed as the open
// dialogs' filter types every file: by its stored type when it has one
// (neither 0 nor '????'); else by what its bytes show, a tree's code
// (kvfs::typeFromContents) or else its first bytes, taken both as a picture
// or movie (typeOfBytes) and as a sound (soundTypeOfBytes; an MPEG-4 file of
// an audio brand is a sound only); else by its name (kvfs::typeFromName).
// The bytes are read only when they can change the answer.
bool isOfListedType(const FileRef& ref, const FileInfo& info, const uint32_t* listed, size_t count);

}  // namespace kvsniff
