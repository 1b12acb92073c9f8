// What a file holds, told by its first bytes: Linux files carry no type code
// and many names give none ("DefaultPicture" has no extension). The answer is
// the type code the picture and movie readers go by: 'PNGf', 'JPEG', 'GIFf',
// 'TIFF', 'BMPf', '8BPS' (Photoshop), 'PDF ', 'PICT', 'qtif' (QuickTime
// image), 'MooV' (QuickTime movie), 'mpg4' (MPEG-4), 'VfW ' (AVI), 'MPEG'
// (MPEG-1/2 program, transport or video stream), 'dvc!' (DV); 0 for anything
// else. It also tells the movie containers the program does not read
// (Matroska, Ogg, ...), so that such a file is refused for what it is. Any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FileInfo;
struct FileRef;

namespace kvfs {
class ReadableFile;
}

namespace kvsniff {

// Bytes of the file's start that the sniff looks at: a PICT's opcode lies
// after its 512-byte header, and a transport stream shows its sync bytes
// over several packets of up to 204 bytes.
inline constexpr size_t kSniffBytes = 1024;

// The type the first `size` bytes show.
uint32_t typeOfBytes(const uint8_t* bytes, size_t size);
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
