#include "platform/sniff.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace kvsniff {

namespace {

constexpr uint32_t code(const char (&s)[5])
{
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

class Head
{
public:
  Head(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  // The bytes of `magic` (its length given, so that it may hold zeros) at
  // `at`.
  template <size_t N>
  bool has(const char (&magic)[N], size_t at = 0) const
  {
    const size_t n = N - 1;
    return size_ >= at + n && std::memcmp(bytes_ + at, magic, n) == 0;
  }
  uint8_t at(size_t i) const { return i < size_ ? bytes_[i] : 0; }
  size_t size() const { return size_; }
  const uint8_t* data() const { return bytes_; }

private:
  const uint8_t* bytes_;
  size_t size_;
};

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

// What the bytes show of a transport stream: every packet whose sync byte
// lies within them must have it, and there must be at least three; it is a
// stream when one of them starts a program table or a stream. Sync bytes
// alone are only the letter 'G' (0x47) where it falls, or a stream cut
// where no packet starts anything.
enum class TransportSync
{
  none,
  withoutStart,
  stream,
};

TransportSync transportSync(const Head& h)
{
  constexpr size_t kMinPackets = 3;
  TransportSync found = TransportSync::none;
  for (const Packing& p : kPackings) {
    size_t packets = 0;
    bool decodes = false;
    for (size_t at = p.sync; at < h.size(); at += p.packet, ++packets) {
      if (h.at(at) != 0x47)
        break;
      decodes = decodes || packetStartsTableOrStream(h, at);
    }
    const bool allWithinRead = p.sync + packets * p.packet >= h.size();
    if (packets >= kMinPackets && allWithinRead) {
      if (decodes)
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
struct ContainerSignature
{
  const char* name;
  const char* magic;
  size_t length;
};

constexpr ContainerSignature kContainersNotRead[] = {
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

// The kinds of picture no reader of the program reads, by their
// signatures (HEIF and AVIF by their brands, SVG by its first element).
constexpr ContainerSignature kPicturesNotRead[] = {
    {"JPEG XL", "\xFF\x0A", 2},  // a bare code stream
    {"JPEG XL", "\x00\x00\x00\x0CJXL \x0D\x0A\x87\x0A", 12},
    {"JPEG 2000", "\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12},
    {"JPEG 2000", "\xFF\x4F\xFF\x51", 4},  // a bare code stream
    {"OpenEXR", "\x76\x2F\x31\x01", 4},
    {"QOI", "qoif", 4},
    {"GIMP XCF", "gimp xcf ", 9},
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

bool isType(const Head& h, size_t at, const char* type)
{
  return h.at(at) == uint8_t(type[0]) && h.at(at + 1) == uint8_t(type[1]) &&
         h.at(at + 2) == uint8_t(type[2]) && h.at(at + 3) == uint8_t(type[3]);
}

// The picture an 'ftyp' box's major brand names, by its kind; a generic
// HEIF brand ('mif1') whose compatible brands name AVIF is AVIF.
const char* pictureBrandKind(const Head& h)
{
  if (!h.has("ftyp", 4))
    return nullptr;
  for (const Brand& major : kPictureBrands) {
    if (!isType(h, 8, major.code))
      continue;
    const size_t boxEnd = std::min<size_t>(h.at(3) | size_t(h.at(2)) << 8, 256);
    for (size_t at = 16; at + 4 <= boxEnd; at += 4)
      if (isType(h, at, "avif"))
        return "AVIF";
    return major.kind;
  }
  return nullptr;
}

// QuickTime and MPEG-4 files are a chain of boxes: size, then the type. An
// 'ftyp' of a picture's brand is no movie.
uint32_t movieBoxType(const Head& h)
{
  if (h.has("ftyp", 4)) {
    if (pictureBrandKind(h) != nullptr)
      return 0;
    return h.has("qt  ", 8) ? code("MooV") : code("mpg4");
  }
  for (const char* type : {"moov", "mdat", "wide", "free", "skip", "pnot"})
    if (isType(h, 4, type))
      return code("MooV");
  return 0;
}

// A QuickTime image: a chain of boxes as a movie, opening with the picture's
// description ('idsc') or its data ('idat').
bool isQuickTimeImage(const Head& h)
{
  return h.has("idsc", 4) || h.has("idat", 4);
}

// A PICT file: 512 bytes of application header, the picture's size and
// frame, then the version opcode (version 2: 0x0011 0x02FF; version 1:
// 0x11 0x01).
bool isPict(const Head& h)
{
  return h.has("\x00\x11\x02\xFF", 522) || h.has("\x11\x01", 522);
}

// A DV stream starts with the header block of a DIF sequence: section 0,
// sequence 0, block 0, then the system byte of 525 or 625 lines.
bool isDv(const Head& h)
{
  return h.has("\x1F\x07\x00") && (h.at(3) & 0x7F) == 0x3F;
}

// A Flash movie: "FWS" (or compressed, "CWS" and "ZWS"), then its version.
bool isFlash(const Head& h)
{
  const bool signature = h.has("FWS") || h.has("CWS") || h.has("ZWS");
  return signature && h.at(3) >= 1 && h.at(3) <= 63;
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

// An SVG drawing: its first element, after any XML declaration, comment or
// document type, is <svg> (a page that draws one inside is a page). A
// UTF-8 byte-order mark may come first.
bool isSvg(const Head& h)
{
  const auto find = [&h](const char* text, size_t from) {
    const std::string_view all(reinterpret_cast<const char*>(h.data()), h.size());
    const size_t found = all.find(text, from);
    return found == std::string_view::npos ? h.size() : found + std::strlen(text);
  };
  size_t at = h.has("\xEF\xBB\xBF") ? 3 : 0;
  while (at < h.size()) {
    const uint8_t c = h.at(at);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++at;
    } else if (h.has("<?", at)) {
      at = find("?>", at);
    } else if (h.has("<!--", at)) {
      at = find("-->", at);
    } else if (h.has("<!", at)) {
      // A document type, with its internal subset in brackets.
      const size_t close = find(">", at), bracket = find("[", at);
      at = bracket < close ? find("]>", at) : close;
    } else {
      const uint8_t after = h.at(at + 4);
      return h.has("<svg", at) && (after == ' ' || after == '>' || after == '/' || after == ':' ||
                                   after == '\t' || after == '\r' || after == '\n');
    }
  }
  return false;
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
  shown.media = typeOfBytes(head, size_t(n));
  shown.sound = soundTypeOfBytes(head, size_t(n));
  if (shown.sound == code("m4af"))
    shown.media = 0;
  return shown;
}

}  // namespace

uint32_t typeOfBytes(const uint8_t* bytes, size_t size)
{
  const Head h(bytes, size);
  if (h.has("\x89PNG\r\n\x1A\n"))
    return code("PNGf");
  if (h.has("\xFF\xD8\xFF"))
    return code("JPEG");
  if (h.has("GIF87a") || h.has("GIF89a"))
    return code("GIFf");
  if (h.has("II*\x00") || h.has("MM\x00*"))
    return code("TIFF");
  if (h.has("BM"))
    return code("BMPf");
  if (h.has("8BPS"))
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
  for (const ContainerSignature& c : kContainersNotRead)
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

const char* pictureKindNotReadOfBytes(const uint8_t* bytes, size_t size)
{
  const Head h(bytes, size);
  if (h.has("RIFF") && h.has("WEBP", 8))
    return "WebP";
  if (const char* kind = pictureBrandKind(h))
    return kind;
  for (const ContainerSignature& c : kPicturesNotRead)
    if (size >= c.length && std::memcmp(bytes, c.magic, c.length) == 0)
      return c.name;
  return isSvg(h) ? "SVG" : nullptr;
}

const char* pictureKindNotReadOfFile(const kvfs::ReadableFile& file)
{
  uint8_t head[kSniffBytes];
  const int64_t n = file.readAt(0, head, sizeof head);
  return n > 0 ? pictureKindNotReadOfBytes(head, size_t(n)) : nullptr;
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
  std::string extension(name.substr(dot + 1));
  for (char& c : extension)
    c = char(std::tolower(uint8_t(c)));
  return std::find(std::begin(kMovieExtensions), std::end(kMovieExtensions), extension) !=
         std::end(kMovieExtensions);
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
  return n > 0 ? typeOfBytes(head.data(), size_t(n)) : 0;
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
