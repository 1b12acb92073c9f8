/*
 * Turns a decode request into command-line arguments and back, and an answer into one block of
 * bytes and back. requestArguments and answerRecord write what parseRequest and parseAnswer read,
 * so the two sides of a pair must change together, field by field. Decoder::start puts the
 * program's path before the arguments, which is why parsing begins at argv[1]. Both parsers take
 * only an exact count of arguments or bytes, and leave *out as it was when they return false.
 */
#include "platform/decodewire.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kvdecode {

namespace {

// The first argument names the version of the request's layout.
constexpr const char* kRequestVersion = "kvd2";
constexpr char kAnswerMagic[4] = {'K', 'V', 'D', 'A'};
// The four magic bytes and five 4-byte numbers: status, width, height, detail length and track
// count.
constexpr size_t kAnswerHead = 24;

bool parseNumber(const char* text, int64_t min, int64_t max, int64_t* out)
{
  const char* end = text + std::strlen(text);
  int64_t value = 0;
  const auto [at, error] = std::from_chars(text, end, value);
  // The whole text must be the number: "12x" stops short of the end, and an empty text or one too
  // large for int64_t gives an error.
  if (error != std::errc() || at != end || value < min || value > max)
    return false;
  *out = value;
  return true;
}

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
  // Highest byte first, whatever the machine's own order: 0x01020304 goes out as 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(uint8_t(v >> shift));
}

void putU16(std::vector<uint8_t>& out, uint16_t v)
{
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void putU64(std::vector<uint8_t>& out, uint64_t v)
{
  putU32(out, uint32_t(v >> 32));
  putU32(out, uint32_t(v));
}

uint32_t getU32(const uint8_t* p)
{
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int16_t getI16(const uint8_t* p)
{
  // Passing through 16 bits brings the sign back: FF FE is 0xFFFE, which becomes -2.
  return int16_t(uint16_t(p[0] << 8 | p[1]));
}

int64_t getI64(const uint8_t* p)
{
  return int64_t(uint64_t(getU32(p)) << 32 | getU32(p + 4));
}

// Writes 52 bytes, at the offsets getTrack reads. kTrackBytes must equal that sum, or parseAnswer
// refuses every answer that holds a track.
void putTrack(std::vector<uint8_t>& out, const kvmovie::Track& t)
{
  putU32(out, uint32_t(t.kind));
  putU32(out, t.handlerType);
  putU32(out, t.codecType);
  putU32(out, uint32_t(t.timeScale));
  putU64(out, uint64_t(t.duration));
  putU64(out, uint64_t(t.sampleCount));
  putU32(out, uint32_t(t.width));
  putU32(out, uint32_t(t.height));
  putU16(out, uint16_t(t.depth));
  putU16(out, uint16_t(t.channels));
  putU32(out, uint32_t(t.sampleRate));
  putU16(out, uint16_t(t.bytesPerSample));
  // Fills the record up to 52 bytes; getTrack does not read these two.
  putU16(out, 0);
}

// False for a kind the movie layer does not name.
bool getTrack(const uint8_t* p, kvmovie::Track* t)
{
  const uint32_t kind = getU32(p);
  // Checked before the cast, so that no number above the last accepted kind becomes a TrackKind.
  if (kind > uint32_t(kvmovie::TrackKind::Other))
    return false;
  t->kind = kvmovie::TrackKind(kind);
  t->handlerType = getU32(p + 4);
  t->codecType = getU32(p + 8);
  t->timeScale = int32_t(getU32(p + 12));
  t->duration = getI64(p + 16);
  t->sampleCount = getI64(p + 24);
  t->width = int32_t(getU32(p + 32));
  t->height = int32_t(getU32(p + 36));
  t->depth = getI16(p + 40);
  t->channels = getI16(p + 42);
  t->sampleRate = int32_t(getU32(p + 44));
  t->bytesPerSample = getI16(p + 48);
  return true;
}

}  // namespace

std::vector<std::string> requestArguments(const WireRequest& r)
{
  std::vector<std::string> args = {kRequestVersion,
                                   std::to_string(r.parent),
                                   std::to_string(r.fileBytes),
                                   std::to_string(r.maxPixels),
                                   std::to_string(r.memoryBytes),
                                   std::to_string(r.cpuSeconds)};
  if (r.movie) {
    args.insert(args.end(), {"movie", std::to_string(r.width), std::to_string(r.height), r.name});
    return args;
  }
  // One side missing is enough to ask for the whole picture, since parseRequest refuses "scaled"
  // with a side below 1.
  if (!r.page && (r.width <= 0 || r.height <= 0)) {
    args.push_back("picture");
    return args;
  }
  if (!r.page) {
    args.insert(args.end(), {"scaled", std::to_string(r.width), std::to_string(r.height)});
    return args;
  }
  // A page may go out as 0 x 0, its size in points; parseRequest therefore allows 0 here alone.
  args.insert(args.end(), {"page", std::to_string(r.width), std::to_string(r.height),
                           r.onWhite ? "white" : "clear"});
  return args;
}

bool parseRequest(int argc, const char* const* argv, WireRequest* out)
{
  // Four times this bound still fits in int64_t.
  constexpr int64_t kLarge = INT64_MAX / 4;
  WireRequest r;
  // The count is tested first, so argv[1] to argv[7] exist: the version, five numbers and the
  // kind.
  if (argc < 8 || std::strcmp(argv[1], kRequestVersion) != 0 ||
      !parseNumber(argv[2], 1, INT32_MAX, &r.parent) ||
      !parseNumber(argv[3], 0, kLarge, &r.fileBytes) ||
      !parseNumber(argv[4], 1, kLarge, &r.maxPixels) ||
      !parseNumber(argv[5], 1, kLarge, &r.memoryBytes) ||
      !parseNumber(argv[6], 1, 3600, &r.cpuSeconds))
    return false;
  const std::string kind = argv[7];
  if (kind == "picture" && argc == 8) {
    *out = r;
    return true;
  }
  int64_t w = 0, h = 0;
  // The exact count comes before argv[8] is touched, and the INT32_MAX bound lets the casts below
  // keep the value.
  if (kind == "scaled" && argc == 10 && parseNumber(argv[8], 1, INT32_MAX, &w) &&
      parseNumber(argv[9], 1, INT32_MAX, &h)) {
    r.width = int32_t(w);
    r.height = int32_t(h);
    *out = r;
    return true;
  }
  if (kind == "movie" && argc == 11 && parseNumber(argv[8], 1, INT32_MAX, &w) &&
      parseNumber(argv[9], 1, INT32_MAX, &h)) {
    r.movie = true;
    r.width = int32_t(w);
    r.height = int32_t(h);
    r.name = argv[10];
    *out = r;
    return true;
  }
  if (kind != "page" || argc != 11 || !parseNumber(argv[8], 0, INT32_MAX, &w) ||
      !parseNumber(argv[9], 0, INT32_MAX, &h) ||
      (std::strcmp(argv[10], "white") != 0 && std::strcmp(argv[10], "clear") != 0))
    return false;
  r.page = true;
  r.width = int32_t(w);
  r.height = int32_t(h);
  r.onWhite = std::strcmp(argv[10], "white") == 0;
  *out = r;
  return true;
}

std::vector<uint8_t> answerRecord(const WireAnswer& a)
{
  // Detail and tracks are cut to the limits above which parseAnswer would refuse the whole answer.
  const std::string detail = a.detail.substr(0, kMaxDetail);
  const size_t tracks = std::min(a.tracks.size(), kMaxTracks);
  std::vector<uint8_t> out(kAnswerMagic, kAnswerMagic + 4);
  putU32(out, uint32_t(a.status));
  putU32(out, uint32_t(a.width));
  putU32(out, uint32_t(a.height));
  putU32(out, uint32_t(detail.size()));
  putU32(out, uint32_t(tracks));
  out.insert(out.end(), detail.begin(), detail.end());
  for (size_t t = 0; t < tracks; ++t)
    putTrack(out, a.tracks[t]);
  return out;
}

bool parseAnswer(const uint8_t* data, size_t size, WireAnswer* out)
{
  if (data == nullptr || size < kAnswerHead || std::memcmp(data, kAnswerMagic, 4) != 0)
    return false;
  const uint32_t status = getU32(data + 4);
  const uint32_t detailLength = getU32(data + 16);
  const uint32_t trackCount = getU32(data + 20);
  // Both lengths are bounded before they enter the sum, which must match exactly: 5 bytes of
  // detail and 2 tracks make 24 + 5 + 2 * 52 = 133. A status added after pictureKindNotRead is
  // refused until this bound moves.
  if (status > uint32_t(WireStatus::pictureKindNotRead) || detailLength > kMaxDetail ||
      trackCount > kMaxTracks || size != kAnswerHead + detailLength + trackCount * kTrackBytes)
    return false;
  // Filled apart from *out, so that a bad kind in a later track leaves the caller's answer
  // untouched.
  std::vector<kvmovie::Track> tracks(trackCount);
  const uint8_t* trackData = data + kAnswerHead + detailLength;
  for (uint32_t t = 0; t < trackCount; ++t)
    if (!getTrack(trackData + t * kTrackBytes, &tracks[t]))
      return false;
  out->status = WireStatus(status);
  out->width = int32_t(getU32(data + 8));
  out->height = int32_t(getU32(data + 12));
  out->detail.assign(reinterpret_cast<const char*>(data + kAnswerHead), detailLength);
  out->tracks = std::move(tracks);
  return true;
}

}  // namespace kvdecode
