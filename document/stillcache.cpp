/*
 * Answers requests for decoded stills from memory and decodes only what it does not know. Pixels
 * are kept per exact key (file stamp, size and kind), refusals per stamp and kind, so one refusal
 * answers for every size. pixels() runs a decode itself, settle() takes in one made elsewhere, and
 * missed() notes a request left unanswered until an answer replaces it. One recursive lock guards
 * the lists, and the private helpers expect their caller to hold it.
 */
#include "document/stillcache.h"

#include <algorithm>

#include "platform/decoder.h"
#include "platform/movie.h"
#include "platform/movierecording.h"

namespace {

// The reasons of many refused files, which cost nothing to keep.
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

// The pointer leads into a vector, so it is good only until entries_ changes.
StillCache::Entry* StillCache::find(const Key& key)
{
  for (Entry& e : entries_)
    if (e.key == key) {
      e.lastUse = ++uses_;
      return &e;
    }
  return nullptr;
}

int64_t StillCache::bytesKept() const
{
  int64_t bytes = 0;
  for (const Entry& e : entries_)
    bytes += bytesOf(e.pixels);
  for (const auto& alive : letGo_)
    bytes += bytesOf(alive.lock());
  return bytes;
}

void StillCache::keep(Entry entry)
{
  entry.lastUse = ++uses_;
  entries_.push_back(std::move(entry));
  std::erase_if(letGo_, [](const auto& alive) { return alive.expired(); });
  // The least recently used go first, never the one just kept.
  while (entries_.size() > 1 && (entries_.size() > kMaxEntries || bytesKept() > kMaxBytes)) {
    // The search leaves out the last element, the entry just pushed: with last uses 5, 3 and 9,
    // the one with 3 goes.
    auto oldest =
        std::min_element(entries_.begin(), entries_.end() - 1,
                         [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    // Pixels held elsewhere outlive the erase and still count in bytesKept(), so dropping them
    // frees nothing and the loop may go on to the next oldest.
    if (oldest->pixels.use_count() > 1)
      letGo_.push_back(oldest->pixels);
    entries_.erase(oldest);
  }
}

void StillCache::refuse(const Key& key, const std::string& why, bool lasting)
{
  Refusal refused{key.stamp, key.movie, why, lasting, std::nullopt};
  if (!lasting && key.movie && why == kvmovie::kBeingWrittenText)
    refused.recordingSeen = clock_();
  refusals_.push_back(std::move(refused));
  if (refusals_.size() > kMaxRefusals)
    refusals_.erase(refusals_.begin());
}

void StillCache::endQuietRecordings()
{
  // Runs at each refusal lookup, so no timer is needed; a refusal exactly kRecordingQuiet old
  // already counts as over.
  const auto now = clock_();
  for (Refusal& r : refusals_)
    if (r.recordingSeen && now - *r.recordingSeen >= kvmovie::kRecordingQuiet) {
      r.why = kvdecode::reasonText(kvdecode::Outcome::unreadable, true);
      r.lasting = true;
      r.recordingSeen.reset();
    }
}

void StillCache::setClock(Clock clock)
{
  const Held hold(lock_);
  clock_ = std::move(clock);
}

const StillCache::Refusal* StillCache::findRefusal(const kvfs::FileStamp& stamp, bool movie,
                                                   bool withMissed)
{
  endQuietRecordings();
  for (const Refusal& r : refusals_)
    if (r.stamp == stamp && r.movie == movie && (withMissed || !r.missed))
      return &r;
  return nullptr;
}

std::string StillCache::refusal(const kvfs::FileStamp& stamp, bool movie)
{
  const Held hold(lock_);
  const Refusal* r = findRefusal(stamp, movie, true);
  return r != nullptr ? r->why : std::string();
}

bool StillCache::knows(const Key& key)
{
  const Held hold(lock_);
  // Unlike find(), this scan leaves lastUse alone, so asking does not delay eviction.
  for (const Entry& e : entries_)
    if (e.key == key)
      return true;
  return findRefusal(key.stamp, key.movie, false) != nullptr;
}

void StillCache::missed(const Key& key, const std::string& why)
{
  const Held hold(lock_);
  if (findRefusal(key.stamp, key.movie, true) != nullptr)
    return;
  refuse(key, why, false);
  // refuse() appends, so back() is the new refusal even when the oldest was dropped to make room.
  refusals_.back().missed = true;
}

StillCache::Pixels StillCache::pixels(const Key& key, const Decode& decode, std::string* why)
{
  std::unique_lock<std::recursive_mutex> hold(lock_);
  if (Entry* e = find(key); e != nullptr)
    return e->pixels;
  const Refusal* known = findRefusal(key.stamp, key.movie, false);
  std::string reason = known != nullptr ? known->why : std::string();
  if (reason.empty()) {
    forgetMissed(key);
    auto decoded = std::make_shared<kvimg::Pixels>();
    bool lasting = true;
    // A decode may take seconds: the cache answers others meanwhile.
    hold.unlock();
    const bool ok = decode(decoded.get(), &reason, &lasting);
    hold.lock();
    if (ok) {
      // Another thread may have kept the same key while the lock was open; its pixels win, so the
      // key gets no second entry.
      if (Entry* e = find(key); e != nullptr)
        return e->pixels;
      keep(Entry{key, decoded, {}});
      return decoded;
    }
    if (!reason.empty() && findRefusal(key.stamp, key.movie, true) == nullptr)
      refuse(key, reason, lasting);
  }
  if (why != nullptr)
    *why = reason;
  return nullptr;
}

StillCache::Pixels StillCache::kept(const Key& key, Tracks* tracks)
{
  const Held hold(lock_);
  Entry* e = find(key);
  if (e == nullptr)
    return nullptr;
  if (tracks != nullptr)
    *tracks = e->tracks;
  return e->pixels;
}

void StillCache::settle(const Key& key, kvimg::Pixels decoded, bool ok, const std::string& why,
                        bool lasting, Tracks tracks)
{
  const Held hold(lock_);
  // The unanswered note must go first: refusal() below would return its text, and the decoder's
  // own reason would then not be kept.
  forgetMissed(key);
  if (ok && find(key) == nullptr)
    keep(Entry{key, std::make_shared<const kvimg::Pixels>(std::move(decoded)), std::move(tracks)});
  else if (!ok && !why.empty() && refusal(key.stamp, key.movie).empty())
    refuse(key, why, lasting);
}

void StillCache::forgetMissed(const Key& key)
{
  // Size plays no part: an answer at 100 x 80 also clears a note left for 200 x 160.
  std::erase_if(refusals_, [&key](const Refusal& r) {
    return r.missed && r.stamp == key.stamp && r.movie == key.movie;
  });
}

void StillCache::forgetPassingRefusals()
{
  const Held hold(lock_);
  std::erase_if(refusals_, [](const Refusal& r) { return !r.lasting && !r.recordingSeen; });
}

void StillCache::clear()
{
  const Held hold(lock_);
  entries_.clear();
  letGo_.clear();
  refusals_.clear();
}
