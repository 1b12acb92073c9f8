// Still pictures are decoded once for every tree that names them, and again
// once the file changes; a refused file is refused again, with its reason,
// without a second decode.
#include "document/stillcache.h"

#include <chrono>
#include <gtest/gtest.h>

#include "platform/decoder.h"
#include "platform/movie.h"
#include "platform/movierecording.h"

namespace stillcache_test {

namespace {

// A decode that counts its calls and gives a one-pixel picture of that
// count.
struct CountingDecode
{
  int& decodes;
  bool operator()(kvimg::Pixels* p, std::string*, bool*) const
  {
    ++decodes;
    p->width = p->height = 1;
    p->argb.assign(4, uint8_t(decodes));
    return true;
  }
};

// A decode that counts its calls and refuses the file with `reason`, for
// good or for the moment.
struct CountingRefusal
{
  int& decodes;
  const char* reason;
  bool lasting = true;
  bool operator()(kvimg::Pixels*, std::string* why, bool* isLasting) const
  {
    ++decodes;
    *why = reason;
    *isLasting = lasting;
    return false;
  }
};

StillCache::Key whole(const kvfs::FileStamp& stamp)
{
  return StillCache::Key{stamp, 0, 0};
}

TEST(StillCacheTest, OneDecodeServesEveryRequestUntilTheFileChanges)
{
  StillCache cache;
  int decodes = 0;
  const CountingDecode decode{decodes};
  const kvfs::FileStamp first{1, 2, 100, 5};
  kvfs::FileStamp touched = first;
  touched.modifiedNs += 1;

  const StillCache::Pixels a = cache.pixels(whole(first), decode);
  for (int k = 0; k < 31; ++k)
    EXPECT_EQ(cache.pixels(whole(first), decode), a);
  EXPECT_EQ(decodes, 1);
  const StillCache::Pixels b = cache.pixels(whole(touched), decode);
  EXPECT_EQ(decodes, 2);
  EXPECT_NE(b->argb, a->argb);
  // A page rendered at another size is another decode of the same file.
  EXPECT_NE(cache.pixels(StillCache::Key{first, 64, 48}, decode), a);
  EXPECT_EQ(decodes, 3);

  // A failure that says nothing of the file (a quit) keeps nothing: the
  // next request tries again.
  const kvfs::FileStamp other{1, 3, 100, 5};
  EXPECT_EQ(cache.pixels(whole(other), [](kvimg::Pixels*, std::string*, bool*) { return false; }),
            nullptr);
  EXPECT_NE(cache.pixels(whole(other), decode), nullptr);
  EXPECT_EQ(decodes, 4);
}

// A file refused costs one decode: every later request, at any size, gets
// the same reason at once, until the file changes.
TEST(StillCacheTest, ARefusalIsKeptUntilTheFileChanges)
{
  StillCache cache;
  int decodes = 0;
  const kvfs::FileStamp bomb{1, 7, 270, 5};
  const CountingRefusal refuse{decodes, "it takes too long to draw"};
  std::string why;
  EXPECT_EQ(cache.pixels(whole(bomb), refuse, &why), nullptr);
  EXPECT_EQ(why, "it takes too long to draw");
  EXPECT_EQ(cache.refusal(bomb, false), "it takes too long to draw");
  why.clear();
  EXPECT_EQ(cache.pixels(StillCache::Key{bomb, 52, 39}, refuse, &why), nullptr);
  EXPECT_EQ(why, "it takes too long to draw");
  EXPECT_EQ(decodes, 1);

  kvfs::FileStamp rewritten = bomb;
  rewritten.size = 300;
  EXPECT_EQ(cache.refusal(rewritten, false), "");
  const CountingDecode decode{decodes};
  EXPECT_NE(cache.pixels(whole(rewritten), decode), nullptr);
  EXPECT_EQ(decodes, 2);
}

// A failure of the moment (the machine was busy, the decoder was ended from
// outside) is said, and answers again at once while the page is drawn, but
// the file is tried again once the passing refusals are forgotten.
TEST(StillCacheTest, APassingRefusalIsTriedAgainOnceForgotten)
{
  StillCache cache;
  int decodes = 0;
  const kvfs::FileStamp good{1, 8, 230, 5};
  const CountingRefusal busy{decodes, "it takes too long to draw", false};
  std::string why;
  EXPECT_EQ(cache.pixels(whole(good), busy, &why), nullptr);
  EXPECT_EQ(why, "it takes too long to draw");
  EXPECT_EQ(cache.pixels(whole(good), busy, &why), nullptr);
  EXPECT_EQ(decodes, 1);
  cache.forgetPassingRefusals();
  EXPECT_EQ(cache.refusal(good, false), "");
  const CountingDecode decode{decodes};
  EXPECT_NE(cache.pixels(whole(good), decode), nullptr);
  EXPECT_EQ(decodes, 2);

  // Settled from a decode made elsewhere: the same rules.
  const kvfs::FileStamp damaged{1, 9, 70, 5}, stopped{1, 10, 70, 5};
  cache.settle(whole(damaged), {}, false, "it cannot be read as a picture", true);
  cache.settle(whole(stopped), {}, false, "the picture decoder stopped before it answered", false);
  cache.forgetPassingRefusals();
  EXPECT_EQ(cache.refusal(damaged, false), "it cannot be read as a picture");
  EXPECT_EQ(cache.refusal(stopped, false), "");
}

// A request left unanswered where no decoder may be waited for: the file
// is said to have changed, yet the key stays unknown, so that the next
// batch decodes it, whose answer (pixels or a refusal) replaces what was
// said; a decode in place is not held back by it either.
TEST(StillCacheTest, AMissedRequestIsSaidButLeftToTheNextDecode)
{
  const char* changed = "it changed while it was read";
  const kvfs::FileStamp stamp{1, 11, 90, 5};
  const struct
  {
    const char* what;
    void (*answer)(StillCache&, const StillCache::Key&, int& decodes);
    const char* said;  // the refusal after the answer, empty for pixels
  } cases[] = {
      {"decoded ahead",
       [](StillCache& cache, const StillCache::Key& key, int&) {
         kvimg::Pixels one;
         one.width = one.height = 1;
         one.argb.assign(4, 9);
         cache.settle(key, std::move(one), true, "", true);
       },
       ""},
      {"refused ahead",
       [](StillCache& cache, const StillCache::Key& key, int&) {
         cache.settle(key, {}, false, "it cannot be read as a picture", true);
       },
       "it cannot be read as a picture"},
      {"decoded in place",
       [](StillCache& cache, const StillCache::Key& key, int& decodes) {
         EXPECT_NE(cache.pixels(key, CountingDecode{decodes}), nullptr);
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StillCache cache;
    int decodes = 0;
    const StillCache::Key key{stamp, 64, 48};
    cache.missed(key, changed);
    EXPECT_EQ(cache.refusal(stamp, false), changed);
    EXPECT_EQ(cache.refusal(stamp, true), "");
    EXPECT_FALSE(cache.knows(key));
    c.answer(cache, key, decodes);
    EXPECT_TRUE(cache.knows(key));
    EXPECT_EQ(cache.refusal(stamp, false), c.said);
  }
  // Forgotten with the refusals of the moment.
  StillCache cache;
  cache.missed(whole(stamp), changed);
  cache.forgetPassingRefusals();
  EXPECT_EQ(cache.refusal(stamp, false), "");
}

// A movie refused as being written (a recording under way) is not decoded
// again while its file stays as it was, whatever the page's redraws forget;
// once it has stayed so for the quiet time on the program's clock, it is a
// damaged movie for good. A change to the file starts the count again.
TEST(StillCacheTest, ARecordingLeftAsItWasIsDamagedAfterTheQuietTime)
{
  using namespace std::chrono_literals;
  StillCache cache;
  auto now = std::chrono::steady_clock::time_point{} + 1000h;
  cache.setClock([&now] { return now; });
  const std::string damaged = kvdecode::reasonText(kvdecode::Outcome::unreadable, true);
  const kvfs::FileStamp recording{1, 13, 36, 5};
  const StillCache::Key key{recording, 768, 576, true};
  const auto beingWritten = [&](const StillCache::Key& k) {
    cache.settle(k, {}, false, kvmovie::kBeingWrittenText, false);
  };
  beingWritten(key);
  const struct
  {
    std::chrono::seconds after;  // since the refusal came
    std::string said;
  } looks[] = {
      {0s, kvmovie::kBeingWrittenText},
      {30s, kvmovie::kBeingWrittenText},
      {kvmovie::kRecordingQuiet - 1s, kvmovie::kBeingWrittenText},
      {kvmovie::kRecordingQuiet, damaged},
      {kvmovie::kRecordingQuiet + 3600s, damaged},
  };
  const auto start = now;
  for (const auto& l : looks) {
    SCOPED_TRACE(l.after.count());
    now = start + l.after;
    cache.forgetPassingRefusals();  // as every redraw of the page does
    EXPECT_TRUE(cache.knows(key));  // no decoder is started for it
    EXPECT_EQ(cache.refusal(recording, true), l.said);
    beingWritten(key);  // a decode made meanwhile changes nothing
  }
  // The file written again: decoded anew, and its count starts afresh.
  kvfs::FileStamp grown = recording;
  grown.size = 5000;
  grown.modifiedNs += 1;
  const StillCache::Key grownKey{grown, 768, 576, true};
  EXPECT_FALSE(cache.knows(grownKey));
  beingWritten(grownKey);
  now += kvmovie::kRecordingQuiet - 1s;
  EXPECT_EQ(cache.refusal(grown, true), kvmovie::kBeingWrittenText);
  now += 1s;
  EXPECT_EQ(cache.refusal(grown, true), damaged);
  // A picture that changed while it was read is tried again at once.
  const kvfs::FileStamp picture{1, 14, 36, 5};
  cache.settle(StillCache::Key{picture, 768, 576, false}, {}, false,
               kvdecode::reasonText(kvdecode::Outcome::changed), false);
  cache.forgetPassingRefusals();
  EXPECT_EQ(cache.refusal(picture, false), "");
}

// One file asked for as a picture and as a movie (hard links "tx.pdf" and
// "tx.mov" share their stamp) is refused as each with its own reason, and
// a refusal as one kind answers no request for the other.
TEST(StillCacheTest, ARefusalIsKeptByTheFileAndTheKindAsked)
{
  StillCache cache;
  int decodes = 0;
  const kvfs::FileStamp text{1, 11, 40, 5};
  const StillCache::Key asPicture{text, 768, 576, false}, asMovie{text, 768, 576, true};
  const struct
  {
    const char* step;
    StillCache::Key key;
    const char* reason;  // the decode's, when one is made
    int decodesAfter;
    const char* picture;  // what the cache says then, as a picture and as a movie
    const char* movie;
  } steps[] = {
      {"as a picture", asPicture, "it is not a picture", 1, "it is not a picture", ""},
      {"as a movie", asMovie, "it is not a movie", 2, "it is not a picture", "it is not a movie"},
      {"as a picture again", asPicture, "never asked", 2, "it is not a picture",
       "it is not a movie"},
      {"as a movie again", asMovie, "never asked", 2, "it is not a picture", "it is not a movie"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    // Known beforehand exactly when the step needs no decode.
    EXPECT_EQ(cache.knows(s.key), s.decodesAfter == decodes);
    std::string why;
    EXPECT_EQ(cache.pixels(s.key, CountingRefusal{decodes, s.reason}, &why), nullptr);
    EXPECT_EQ(why, s.key.movie ? s.movie : s.picture);
    EXPECT_EQ(decodes, s.decodesAfter);
    EXPECT_EQ(cache.refusal(text, false), s.picture);
    EXPECT_EQ(cache.refusal(text, true), s.movie);
  }
  // Settled from a batch: the same.
  const kvfs::FileStamp linked{1, 12, 40, 5};
  cache.settle(StillCache::Key{linked, 768, 576, true}, {}, false, "it is not a movie", true);
  EXPECT_FALSE(cache.knows(StillCache::Key{linked, 768, 576, false}));
  cache.settle(StillCache::Key{linked, 768, 576, false}, {}, false, "it is not a picture", true);
  EXPECT_EQ(cache.refusal(linked, false), "it is not a picture");
  EXPECT_EQ(cache.refusal(linked, true), "it is not a movie");
}

// Pixels let go while a document still holds them count against the bound:
// no more than the bound is alive through the cache.
TEST(StillCacheTest, PixelsStillHeldCountAgainstTheBound)
{
  StillCache cache;
  const int64_t quarter = StillCache::kMaxBytes / 4;
  auto large = [&](kvimg::Pixels* p, std::string*, bool*) {
    p->width = 1;
    p->height = int32_t(quarter / 4);
    p->argb.assign(size_t(quarter), 1);
    return true;
  };
  std::vector<StillCache::Pixels> held;
  for (uint64_t inode = 0; inode < 6; ++inode)
    held.push_back(cache.pixels(whole(kvfs::FileStamp{2, inode, 1, 1}), large));
  // Four quarters are alive in the documents: the cache keeps only the last.
  int kept = 0;
  for (uint64_t inode = 0; inode < 6; ++inode)
    kept += cache.knows(whole(kvfs::FileStamp{2, inode, 1, 1})) ? 1 : 0;
  EXPECT_EQ(kept, 1);
}

TEST(StillCacheTest, KeepsOnlyTheRecentlyUsedFiles)
{
  StillCache cache;
  int decodes = 0;
  const CountingDecode decode{decodes};
  for (uint64_t inode = 0; inode < 40; ++inode)
    cache.pixels(whole(kvfs::FileStamp{1, inode, 1, 1}), decode);
  EXPECT_EQ(decodes, 40);
  cache.pixels(whole(kvfs::FileStamp{1, 39, 1, 1}), decode);
  EXPECT_EQ(decodes, 40);
  cache.pixels(whole(kvfs::FileStamp{1, 0, 1, 1}), decode);
  EXPECT_EQ(decodes, 41);
}

}  // namespace

}  // namespace stillcache_test
