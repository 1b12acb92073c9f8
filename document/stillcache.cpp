#include "document/stillcache.h"

#include <algorithm>

namespace {

// No more pixels are kept than a few large pictures hold; the reasons of
// many more refused files, which cost nothing to keep.
constexpr int64_t kMaxBytes = int64_t(512) << 20;
constexpr size_t kMaxRefusals = 256;

int64_t bytesOf(const StillCache::Pixels& pixels)
{
  return pixels ? int64_t(pixels->argb.size()) : 0;
}

}  // namespace

StillCache& StillCache::shared()
{
  static StillCache cache;
  return cache;
}

StillCache::Entry* StillCache::find(const Key& key)
{
  for (Entry& e : entries_)
    if (e.key == key) {
      e.lastUse = ++clock_;
      return &e;
    }
  return nullptr;
}

int64_t StillCache::bytesKept() const
{
  int64_t bytes = 0;
  for (const Entry& e : entries_)
    bytes += bytesOf(e.pixels);
  return bytes;
}

void StillCache::keep(Entry entry)
{
  entry.lastUse = ++clock_;
  entries_.push_back(std::move(entry));
  // The least recently used go first, never the one just kept.
  while (entries_.size() > 1 && (entries_.size() > kMaxEntries || bytesKept() > kMaxBytes)) {
    auto oldest =
        std::min_element(entries_.begin(), entries_.end() - 1,
                         [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    entries_.erase(oldest);
  }
}

void StillCache::refuse(const kvfs::FileStamp& stamp, const std::string& why)
{
  refusals_.push_back(Refusal{stamp, why});
  if (refusals_.size() > kMaxRefusals)
    refusals_.erase(refusals_.begin());
}

std::string StillCache::refusal(const kvfs::FileStamp& stamp) const
{
  for (const Refusal& r : refusals_)
    if (r.stamp == stamp)
      return r.why;
  return {};
}

bool StillCache::knows(const Key& key) const
{
  for (const Entry& e : entries_)
    if (e.key == key)
      return true;
  return !refusal(key.stamp).empty();
}

StillCache::Pixels StillCache::pixels(const Key& key, const Decode& decode, std::string* why)
{
  if (Entry* e = find(key); e != nullptr)
    return e->pixels;
  std::string reason = refusal(key.stamp);
  if (reason.empty()) {
    auto decoded = std::make_shared<kvimg::Pixels>();
    if (decode(decoded.get(), &reason)) {
      keep(Entry{key, decoded});
      return decoded;
    }
    if (!reason.empty())
      refuse(key.stamp, reason);
  }
  if (why != nullptr)
    *why = reason;
  return nullptr;
}

void StillCache::clear()
{
  entries_.clear();
  refusals_.clear();
}
