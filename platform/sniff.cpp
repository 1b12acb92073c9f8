#include "platform/sniff.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/asciicase.h"
#include "platform/files.h"
#include "platform/sniff_pvt.h"
#include "platform/stillimage.h"

namespace kvsniff {

namespace {

// An MPEG transport stream: packets of 188 bytes, each opening with the
// sync byte 0x47; an M2TS (Blu-ray, AVCHD) packet puts a 4-byte time stamp
// before it (192 bytes), and some streams carry 16 bytes of error
// correction after it (204).
struct Packing
{
  size_t packet;
  size_t sync;  // where the sync byte lies in the packet
};
constexpr Packing kPackings[] = {{188, 0}, {192, 4}, {204, 0}};
constexpr size_t kTsPacketBytes = 188;

// Whether the transport packet at `at` (its sync byte) decodes as the start
// of a program table (the program association table: PID 0, table 0, a
// section of the long form) or of a stream's packet (a PES header: start
// code and a stream id), the first things a demuxer looks for. Text never
// holds the zero bytes either needs, nor a run of one letter a packet
// header with a payload ('G' repeated leaves the adaptation field control
// at its reserved value 0).
bool packetStartsTableOrStream(const Head& h, size_t at)
{
  const uint8_t flags = h.at(at + 1), control = h.at(at + 3);
  const bool transportError = (flags & 0x80) != 0;
  const bool unitStart = (flags & 0x40) != 0;
  const unsigned pid = unsigned(flags & 0x1F) << 8 | h.at(at + 2);
  const unsigned adaptation = (control >> 4) & 3;  // 1 payload, 2 adaptation, 3 both
  if (transportError || !unitStart || (adaptation & 1) == 0)
    return false;
  size_t payload = at + 4;
  if (adaptation == 3)
    payload += 1 + size_t(h.at(payload));
  const size_t end = at + kTsPacketBytes;
  if (pid == 0) {
    const size_t table = payload + 1 + size_t(h.at(payload));  // after the pointer field
    const unsigned sectionLength = unsigned(h.at(table + 1) & 0x0F) << 8 | h.at(table + 2);
    return table + 3 <= std::min(end, h.size()) && h.at(table) == 0x00 &&
           (h.at(table + 1) & 0xC0) == 0x80 && sectionLength >= 9 && sectionLength <= 1021;
  }
  return payload + 4 <= std::min(end, h.size()) && h.at(payload) == 0 && h.at(payload + 1) == 0 &&
         h.at(payload + 2) == 1 && h.at(payload + 3) >= 0xBC;
}

// Whether the packets' headers hold together, as a stream's do wherever it
// is cut: no transport error, an adaptation field control that is not the
// reserved 0, an adaptation field of a length its packet holds, and on
// each stream a continuity counter that counts on by one (or repeats, as
// a packet sent twice does) from packet to packet. Text where every 188th byte is a 'G' has none of
// this ('G' repeated leaves the field control at 0).
class PacketHeaders
{
public:
  PacketHeaders() { counters_.fill(kUnseen); }

  bool next(const Head& h, size_t at)
  {
    if (!h.holds(at, 4))
      return true;  // a packet cut by the end of the bytes at hand
    const uint8_t flags = h.at(at + 1), control = h.at(at + 3);
    const unsigned pid = unsigned(flags & 0x1F) << 8 | h.at(at + 2);
    const unsigned adaptation = (control >> 4) & 3, counter = control & 0x0F;
    if ((flags & 0x80) != 0 || adaptation == 0)
      return false;
    constexpr size_t kAfterHeader = kTsPacketBytes - 5;  // 183
    const size_t fieldLength = h.at(at + 4);
    if (h.holds(at, 5) && ((adaptation == 2 && fieldLength != kAfterHeader) ||
                           (adaptation == 3 && fieldLength >= kAfterHeader)))
      return false;
    constexpr unsigned kNullPid = 0x1FFF;
    if ((adaptation & 1) == 0 || pid == kNullPid)
      return true;
    const uint8_t last = counters_[pid];
    counters_[pid] = uint8_t(counter);
    return last == kUnseen || counter == last || counter == ((last + 1) & 0x0F);
  }

private:
  static constexpr uint8_t kUnseen = 0xFF;
  std::array<uint8_t, 0x2000> counters_;  // the last counter seen on each PID
};

// What the bytes show of a transport stream: every packet whose sync byte
// lies within them must have it, and there must be at least three; it is a
// stream when one of them starts a program table or a stream, or when
// there are at least eight and their headers hold together (a stream that
// begins in the middle of a frame: its demuxer decides). Sync bytes alone
// are only the letter 'G' (0x47) where it falls, or packets whose headers
// say nothing.
enum class TransportSync
{
  none,
  withoutStart,
  stream,
};

TransportSync transportSync(const Head& h)
{
  constexpr size_t kMinPackets = 3, kMinPacketsWithoutStart = 8;
  TransportSync found = TransportSync::none;
  for (const Packing& p : kPackings) {
    size_t packets = 0;
    bool decodes = false, headersHold = true;
    PacketHeaders headers;
    for (size_t at = p.sync; at < h.size(); at += p.packet, ++packets) {
      if (h.at(at) != 0x47)
        break;
      decodes = decodes || packetStartsTableOrStream(h, at);
      headersHold = headersHold && headers.next(h, at);
    }
    const bool allWithinRead = p.sync + packets * p.packet >= h.size();
    if (packets >= kMinPackets && allWithinRead) {
      if (decodes || (headersHold && packets >= kMinPacketsWithoutStart))
        return TransportSync::stream;
      found = TransportSync::withoutStart;
    }
  }
  return found;
}

bool isTransportStream(const Head& h)
{
  return transportSync(h) == TransportSync::stream;
}

// The movie containers no demuxer of the program reads, by their
// signatures.
constexpr Signature kContainersNotRead[] = {
    {"Matroska", "\x1A\x45\xDF\xA3", 4},  // EBML header; WebM is Matroska too
    {"Ogg", "OggS\x00", 5},
    {"Flash video", "FLV\x01", 4},
    {"ASF", "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16},
    {"RealMedia", ".RMF\x00\x00\x00", 7},
    // The key of an MXF header partition pack.
    {"MXF", "\x06\x0E\x2B\x34\x02\x05\x01\x01\x0D\x01\x02\x01\x01", 13},
    {"IVF", "DKIF\x00\x00\x20\x00", 8},  // version 0, a 32-byte header
    {"NUT", "nut/multimedia container", 24},
    {"Smacker", "SMK2", 4},
    {"Smacker", "SMK4", 4},
};

// The brands of the ISO file format's pictures (HEIF and AVIF): an 'ftyp'
// box as a movie's, but a picture inside.
struct Brand
{
  const char* code;
  const char* kind;
};
constexpr Brand kPictureBrands[] = {
    {"avif", "AVIF"}, {"avis", "AVIF"}, {"heic", "HEIF"}, {"heix", "HEIF"}, {"heim", "HEIF"},
    {"heis", "HEIF"}, {"hevc", "HEIF"}, {"hevx", "HEIF"}, {"mif1", "HEIF"}, {"msf1", "HEIF"},
};

// The types a QuickTime or MPEG-4 file's first box may have, a movie's or
// a QuickTime image's.
constexpr const char* kFirstMovieBoxes[] = {"moov", "mdat", "wide", "free", "skip", "pnot", "uuid"};
constexpr const char* kFirstImageBoxes[] = {"idsc", "idat"};

// Whether the box at `at` (its size, then its type) has a size that fits
// the file: 0 runs to the file's end, 1 puts a 64-bit size after the type;
// any other is at least the 8 bytes of its own header.
bool boxFits(const Head& h, size_t at)
{
  const uint32_t size = h.u32be(at);
  if (size == 0)
    return true;
  if (size == 1) {
    const uint64_t large = h.u64be(at + 8);
    return h.holds(at, 16) && large >= 16 && large <= kLengthUnknown - at && h.fits(at + large);
  }
  return size >= 8 && h.fits(at + uint64_t(size));
}

// An 'ftyp' box that holds together: a size that fits, room for its major
// brand and version and a whole number of compatible brands after them,
// and a major brand written in letters, digits or spaces.
bool ftypHolds(const Head& h)
{
  constexpr uint32_t kMaxFtypBytes = 4096;
  const uint32_t size = h.u32be(0);
  if (!h.has("ftyp", 4) || size < 16 || size > kMaxFtypBytes || size % 4 != 0 || !boxFits(h, 0))
    return false;
  for (size_t at = 8; at < 12; ++at)
    if (h.at(at) < ' ' || h.at(at) > '~')
      return false;
  return true;
}

// Whether the file opens with a box that holds together, of one of `types`.
template <size_t N>
bool opensWithBox(const Head& h, const char* const (&types)[N])
{
  return boxFits(h, 0) && std::any_of(std::begin(types), std::end(types),
                                      [&h](const char* type) { return isType(h, 4, type); });
}

}  // namespace

// A generic HEIF brand ('mif1') whose compatible brands name AVIF is AVIF.
const char* pictureBrandKind(const Head& h)
{
  if (!ftypHolds(h))
    return nullptr;
  for (const Brand& major : kPictureBrands) {
    if (!isType(h, 8, major.code))
      continue;
    const size_t boxEnd = std::min<size_t>(h.u32be(0), 256);
    for (size_t at = 16; at + 4 <= boxEnd; at += 4)
      if (isType(h, at, "avif"))
        return "AVIF";
    return major.kind;
  }
  return nullptr;
}

namespace {

// QuickTime and MPEG-4 files are a chain of boxes: size, then the type. An
// 'ftyp' of a picture's brand is no movie.
uint32_t movieBoxType(const Head& h)
{
  if (ftypHolds(h)) {
    if (pictureBrandKind(h) != nullptr)
      return 0;
    return h.has("qt  ", 8) ? code("MooV") : code("mpg4");
  }
  return opensWithBox(h, kFirstMovieBoxes) ? code("MooV") : 0;
}

// A QuickTime image: a chain of boxes as a movie, opening with the picture's
// description ('idsc') or its data ('idat').
bool isQuickTimeImage(const Head& h)
{
  return opensWithBox(h, kFirstImageBoxes);
}

// A PICT file: 512 bytes of application header, the picture's size and
// frame, then the version opcode (version 2: 0x0011 0x02FF; version 1:
// 0x11 0x01).
bool isPict(const Head& h)
{
  return h.has("\x00\x11\x02\xFF", 522) || h.has("\x11\x01", 522);
}

// A BMP whose header holds together: "BM", reserved fields of zero, a
// known size of the second header and the pixels after both headers. Its
// planes and depth are the reader's to judge: a BMP with wrong ones is a
// damaged BMP.
bool isBmp(const Head& h)
{
  constexpr uint32_t kFileHeaderBytes = 14;
  if (!h.has("BM") || h.u32le(6) != 0)
    return false;
  const uint32_t info = h.u32le(14), pixels = h.u32le(10);
  const bool known = info == 12 || info == 40 || info == 52 || info == 56 || info == 64 ||
                     info == 108 || info == 124;
  return known && pixels >= kFileHeaderBytes + info;
}

// A GIF whose head holds together: its logical screen a size a picture
// may have (text's letters there make one of tens of thousands of pixels a
// side), then, after the global colour table, a block GIF knows: an image
// (','), an extension ('!') or the trailer (';').
bool isGif(const Head& h)
{
  constexpr size_t kScreenEnd = 13;
  if (!h.has("GIF87a") && !h.has("GIF89a"))
    return false;
  const uint8_t flags = h.at(10);
  const size_t block = kScreenEnd + ((flags & 0x80) != 0 ? 3 * (size_t(2) << (flags & 7)) : 0);
  const uint8_t first = h.at(block);
  return kvimg::sizeAllowed(h.u16le(6), h.u16le(8)) && h.holds(block, 1) &&
         (first == ',' || first == '!' || first == ';');
}

// A Photoshop file: "8BPS", version 1 (or 2, a large document), six
// reserved bytes of zero.
bool isPhotoshop(const Head& h)
{
  return h.has("8BPS") && (h.u16be(4) == 1 || h.u16be(4) == 2) && h.has("\0\0\0\0\0\0", 6);
}

// A DV stream starts with the header block of a DIF sequence: section 0,
// sequence 0, block 0, then the system byte of 525 or 625 lines.
bool isDv(const Head& h)
{
  return h.has("\x1F\x07\x00") && (h.at(3) & 0x7F) == 0x3F;
}

// A Flash movie: "FWS", "CWS" (zlib) or "ZWS" (LZMA), a version and the
// movie's length once uncompressed. Uncompressed, the file is that long;
// zlib's data opens with its two-byte header; LZMA's gives its own
// length, which the file holds, and its properties.
bool isFlash(const Head& h)
{
  constexpr uint32_t kHeaderBytes = 8;
  constexpr uint8_t kLastVersion = 50;
  const uint8_t version = h.at(3);
  const uint32_t length = h.u32le(4);
  if (version < 1 || version > kLastVersion || length <= kHeaderBytes)
    return false;
  if (h.has("FWS"))
    return h.fits(length);
  if (h.has("CWS")) {
    const uint8_t method = h.at(8), flags = h.at(9);
    return (method & 0x0F) == 8 && (method >> 4) <= 7 && (flags & 0x20) == 0 &&
           (unsigned(method) << 8 | flags) % 31 == 0;
  }
  constexpr uint32_t kLzmaHeaderBytes = 17;  // SWF header, packed length, properties
  constexpr uint8_t kLzmaPropertiesEnd = 225;
  const uint32_t packed = h.u32le(8);
  return h.has("ZWS") && packed >= 5 && h.fits(uint64_t(packed) + kLzmaHeaderBytes) &&
         h.at(12) < kLzmaPropertiesEnd;
}

// An MPEG-4 video stream's first start code: a visual object sequence
// (0xB0), a visual object (0xB5), a video object layer (0x20 to 0x2F), or
// a video object (0x00 to 0x1F) with its layer's start code next.
bool startsMpeg4Video(const Head& h)
{
  if (!h.has("\x00\x00\x01"))
    return false;
  const uint8_t start = h.at(3);
  if (start == 0xB0 || start == 0xB5 || (start >= 0x20 && start <= 0x2F))
    return true;
  return start <= 0x1F && h.has("\x00\x00\x01", 4) && (h.at(7) & 0xF0) == 0x20;
}

// An MPEG-1/2 video stream opens with its sequence header.
bool startsMpegVideo(const Head& h)
{
  return h.has("\x00\x00\x01\xB3");
}

// An MPEG audio frame of layer III: eleven sync bits, a version that is not
// the reserved one, layer III, and a bit rate and sample rate that exist.
bool isMp3Frame(const Head& h)
{
  const uint8_t b1 = h.at(1), b2 = h.at(2);
  const bool sync = h.at(0) == 0xFF && (b1 & 0xE0) == 0xE0;
  const bool version = ((b1 >> 3) & 3) != 1;
  const bool layer3 = ((b1 >> 1) & 3) == 1;
  return sync && version && layer3 && (b2 >> 4) != 15 && ((b2 >> 2) & 3) != 3;
}

// The sound an MPEG-4 file holds for the sound files' list: the audio brands
// are 'm4af', a QuickTime movie none, any other MPEG-4 'mp4f'.
uint32_t mpeg4SoundType(const Head& h)
{
  if (!h.has("ftyp", 4) || h.has("qt  ", 8))
    return 0;
  for (const char* brand : {"M4A ", "M4B ", "M4P "})
    if (h.at(8) == uint8_t(brand[0]) && h.at(9) == uint8_t(brand[1]) &&
        h.at(10) == uint8_t(brand[2]) && h.at(11) == uint8_t(brand[3]))
      return code("m4af");
  return code("mp4f");
}

// The types that the first bytes or a tree's code can give: a file without
// a stored type is read only when the list holds one of them (or its name's).
constexpr uint32_t kTypesBytesShow[] = {
    code("PNGf"), code("JPEG"), code("GIFf"), code("TIFF"), code("BMPf"), code("8BPS"),
    code("PDF "), code("VfW "), code("MPEG"), code("dvc!"), code("qtif"), code("MooV"),
    code("mpg4"), code("PICT"), code("AIFF"), code("AIFC"), code("WAVE"), code("caff"),
    code("NeXT"), code("MPG3"), code("m4af"), code("mp4f"), code("SWFL"),
};

bool bytesCanShow(uint32_t type)
{
  return kvfs::isContentsType(type) ||
         std::find(std::begin(kTypesBytesShow), std::end(kTypesBytesShow), type) !=
             std::end(kTypesBytesShow);
}

// The types a file's bytes show: a tree's code, else what its first bytes
// are as a picture or movie and as a sound; none when they show nothing.
struct ShownTypes
{
  uint32_t media = 0;
  uint32_t sound = 0;
  bool any() const { return media != 0 || sound != 0; }
};

ShownTypes typesShownBy(const FileRef& ref, const FileInfo& info)
{
  ShownTypes shown;
  if (const uint32_t tree = kvfs::typeFromContents(ref, info)) {
    shown.media = tree;
    return shown;
  }
  if (!info.targetIsFile)
    return shown;
  kvfs::ReadableFile file;
  if (kvfs::openToRead(ref.path(), file) != 0)
    return shown;
  uint8_t head[kSniffBytes];
  const int64_t n = file.readAt(0, head, sizeof head);
  if (n <= 0)
    return shown;
  shown.media = typeOfBytes(head, size_t(n), uint64_t(file.size()));
  shown.sound = soundTypeOfBytes(head, size_t(n));
  if (shown.sound == code("m4af"))
    shown.media = 0;
  return shown;
}

}  // namespace

bool showsTypeRead(const Head& h)
{
  return typeOfBytes(h.data(), h.size(), h.length()) != 0;
}

uint32_t typeOfBytes(const uint8_t* bytes, size_t size, uint64_t length)
{
  const Head h(bytes, size, length);
  if (h.has("\x89PNG\r\n\x1A\n"))
    return code("PNGf");
  if (h.has("\xFF\xD8\xFF"))
    return code("JPEG");
  if (isGif(h))
    return code("GIFf");
  if (h.has("II*\x00") || h.has("MM\x00*"))
    return code("TIFF");
  if (isBmp(h))
    return code("BMPf");
  if (isPhotoshop(h))
    return code("8BPS");
  if (h.has("%PDF-"))
    return code("PDF ");
  if (h.has("RIFF") && h.has("AVI ", 8))
    return code("VfW ");
  if (h.has("\x00\x00\x01\xBA") || startsMpegVideo(h) || isTransportStream(h))
    return code("MPEG");
  if (startsMpeg4Video(h))
    return code("mpg4");
  if (isFlash(h))
    return code("SWFL");
  if (isDv(h))
    return code("dvc!");
  if (isQuickTimeImage(h))
    return code("qtif");
  if (const uint32_t movie = movieBoxType(h))
    return movie;
  if (isPict(h))
    return code("PICT");
  return 0;
}

const char* containerNotReadOfBytes(const uint8_t* bytes, size_t size)
{
  for (const Signature& c : kContainersNotRead)
    if (size >= c.length && std::memcmp(bytes, c.magic, c.length) == 0)
      return c.name;
  return nullptr;
}

const char* containerNotReadOfFile(const kvfs::ReadableFile& file)
{
  uint8_t head[kSniffBytes];
  const int64_t n = file.readAt(0, head, sizeof head);
  return n > 0 ? containerNotReadOfBytes(head, size_t(n)) : nullptr;
}

bool startsRawStream(RawStream stream, const uint8_t* bytes, size_t size)
{
  const Head h(bytes, size);
  return stream == RawStream::mpeg4Video ? startsMpeg4Video(h) : startsMpegVideo(h);
}

bool nameSaysMovie(std::string_view name)
{
  static constexpr std::string_view kMovieExtensions[] = {
      "mp4",  "m4v", "mov", "qt",  "avi",  "mpg",  "mpeg", "mpe", "m1v", "m2v", "vob",  "ts",
      "m2ts", "mts", "m2t", "mkv", "webm", "ogv",  "ogm",  "flv", "f4v", "wmv", "asf",  "dv",
      "dif",  "3gp", "3g2", "mxf", "rm",   "rmvb", "ivf",  "nut", "smk", "swf", "divx",
  };
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot - 1 > 4)
    return false;
  const std::string_view extension = name.substr(dot + 1);
  return std::any_of(
      std::begin(kMovieExtensions), std::end(kMovieExtensions),
      [&](std::string_view known) { return kvtext::equalsIgnoringAsciiCase(extension, known); });
}

uint32_t soundTypeOfBytes(const uint8_t* bytes, size_t size)
{
  const Head h(bytes, size);
  if (h.has("FORM") && h.has("AIFF", 8))
    return code("AIFF");
  if (h.has("FORM") && h.has("AIFC", 8))
    return code("AIFC");
  if ((h.has("RIFF") || h.has("RIFX") || h.has("RF64")) && h.has("WAVE", 8))
    return code("WAVE");
  if (h.has("caff"))
    return code("caff");
  if (h.has(".snd") || h.has("dns."))
    return code("NeXT");
  if (h.has("ID3") || isMp3Frame(h))
    return code("MPG3");
  return mpeg4SoundType(h);
}

uint32_t typeOfFile(const std::string& path)
{
  kvfs::ReadableFile file;
  return kvfs::openToRead(path, file) == 0 ? typeOfOpenFile(file) : 0;
}

uint32_t typeOfOpenFile(const kvfs::ReadableFile& file)
{
  std::vector<uint8_t> head(kSniffBytes);
  int64_t n = file.readAt(0, head.data(), head.size());
  // Sync bytes without a packet that starts anything: the packets are
  // followed further, where a stream cut mid-way shows its next start.
  if (n == int64_t(kSniffBytes) &&
      transportSync(Head(head.data(), head.size())) == TransportSync::withoutStart) {
    head.resize(kStreamSniffBytes);
    n = file.readAt(0, head.data(), head.size());
  }
  return n > 0 ? typeOfBytes(head.data(), size_t(n), uint64_t(file.size())) : 0;
}

bool isOfListedType(const FileRef& ref, const FileInfo& info, const uint32_t* listed, size_t count)
{
  const uint32_t* end = listed + count;
  const auto isListed = [listed, end](uint32_t type) {
    return type != 0 && std::find(listed, end, type) != end;
  };
  const uint32_t stored = info.fileType;
  if (stored != 0 && stored != code("????"))
    return isListed(stored);
  const uint32_t fromName = kvfs::typeFromName(ref.name);
  // Bytes that show a type make the name's answer no answer; when neither
  // the name's type nor any type bytes can show is listed, the answer is no
  // whatever the bytes hold.
  if (!isListed(fromName) && std::none_of(listed, end, bytesCanShow))
    return false;
  const ShownTypes shown = typesShownBy(ref, info);
  if (shown.any())
    return isListed(shown.media) || isListed(shown.sound);
  return isListed(fromName);
}

namespace {

constexpr uint32_t kPictureTypes[] = {code("8BPS"), code("BMPf"), code("GIFf"), code("JPEG"),
                                      code("PDF "), code("PICS"), code("PICT"), code("PNGf"),
                                      code("TIFF"), code("qtif")};
constexpr uint32_t kMovieTypes[] = {code("MPEG"), code("MooV"), code("VfW "),
                                    code("SWFL"), code("dvc!"), code("mpg4")};

}  // namespace

bool isPictureType(uint32_t type)
{
  return std::find(std::begin(kPictureTypes), std::end(kPictureTypes), type) !=
         std::end(kPictureTypes);
}

bool isMovieType(uint32_t type)
{
  return std::find(std::begin(kMovieTypes), std::end(kMovieTypes), type) != std::end(kMovieTypes);
}

}  // namespace kvsniff
