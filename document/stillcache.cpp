#include "document/stillcache.h"

#include <algorithm>

namespace {

// What is kept at most: a few files (a page's trees seldom name more), and
// no more pixels than a few large pictures hold.
constexpr size_t kMaxEntries = 8;
constexpr int64_t kMaxBytes = int64_t(512) << 20;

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

StillCache::Entry* StillCache::find(const kvfs::FileStamp& stamp)
{
  for (Entry& e : entries_)
    if (e.stamp == stamp) {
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

StillCache::Pixels StillCache::pixels(const kvfs::FileStamp& stamp,
                                      const std::function<bool(kvimg::Pixels*)>& decode)
{
  if (Entry* e = find(stamp); e != nullptr && e->pixels)
    return e->pixels;
  auto decoded = std::make_shared<kvimg::Pixels>();
  if (!decode(decoded.get()))
    return nullptr;
  keep(Entry{stamp, decoded, nullptr});
  return decoded;
}

StillCache::Pdf StillCache::pdf(const kvfs::FileStamp& stamp,
                                const std::function<CGPDFDocumentRef()>& open)
{
  if (Entry* e = find(stamp); e != nullptr && e->pdf)
    return e->pdf;
  Pdf opened(open(), QZ_PDFDocumentRelease);
  if (!opened)
    return nullptr;
  keep(Entry{stamp, nullptr, opened});
  return opened;
}

void StillCache::clear()
{
  entries_.clear();
}
