#include "platform/decodewire.h"

#include <charconv>
#include <cstring>

namespace kvdecode {

namespace {

// The first argument names the version of the request's layout.
constexpr const char* kRequestVersion = "kvd1";
constexpr char kAnswerMagic[4] = {'K', 'V', 'D', 'A'};
constexpr size_t kAnswerHead = 20;

bool parseNumber(const char* text, int64_t min, int64_t max, int64_t* out)
{
  const char* end = text + std::strlen(text);
  int64_t value = 0;
  const auto [at, error] = std::from_chars(text, end, value);
  if (error != std::errc() || at != end || value < min || value > max)
    return false;
  *out = value;
  return true;
}

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(uint8_t(v >> shift));
}

uint32_t getU32(const uint8_t* p)
{
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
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
  if (!r.page && (r.width <= 0 || r.height <= 0)) {
    args.push_back("picture");
    return args;
  }
  if (!r.page) {
    args.insert(args.end(), {"scaled", std::to_string(r.width), std::to_string(r.height)});
    return args;
  }
  args.insert(args.end(), {"page", std::to_string(r.width), std::to_string(r.height),
                           r.onWhite ? "white" : "clear"});
  return args;
}

bool parseRequest(int argc, const char* const* argv, WireRequest* out)
{
  constexpr int64_t kLarge = INT64_MAX / 4;
  WireRequest r;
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
  if (kind == "scaled" && argc == 10 && parseNumber(argv[8], 1, INT32_MAX, &w) &&
      parseNumber(argv[9], 1, INT32_MAX, &h)) {
    r.width = int32_t(w);
    r.height = int32_t(h);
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
  const std::string detail = a.detail.substr(0, kMaxDetail);
  std::vector<uint8_t> out(kAnswerMagic, kAnswerMagic + 4);
  putU32(out, uint32_t(a.status));
  putU32(out, uint32_t(a.width));
  putU32(out, uint32_t(a.height));
  putU32(out, uint32_t(detail.size()));
  out.insert(out.end(), detail.begin(), detail.end());
  return out;
}

bool parseAnswer(const uint8_t* data, size_t size, WireAnswer* out)
{
  if (data == nullptr || size < kAnswerHead || std::memcmp(data, kAnswerMagic, 4) != 0)
    return false;
  const uint32_t status = getU32(data + 4);
  const uint32_t detailLength = getU32(data + 16);
  if (status > uint32_t(WireStatus::changed) || detailLength > kMaxDetail ||
      size != kAnswerHead + detailLength)
    return false;
  out->status = WireStatus(status);
  out->width = int32_t(getU32(data + 8));
  out->height = int32_t(getU32(data + 12));
  out->detail.assign(reinterpret_cast<const char*>(data + kAnswerHead), detailLength);
  return true;
}

}  // namespace kvdecode
