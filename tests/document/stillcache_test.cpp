// Still pictures are decoded once for every tree that names them, and again
// once the file changes; a refused file is refused again, with its reason,
// without a second decode.
#include "document/stillcache.h"

#include <gtest/gtest.h>

namespace stillcache_test {

namespace {

// A decode that counts its calls and gives a one-pixel picture of that
// count.
struct CountingDecode
{
  int& decodes;
  bool operator()(kvimg::Pixels* p, std::string*) const
  {
    ++decodes;
    p->width = p->height = 1;
    p->argb.assign(4, uint8_t(decodes));
    return true;
  }
};

// A decode that counts its calls and refuses the file with `reason`.
struct CountingRefusal
{
  int& decodes;
  const char* reason;
  bool operator()(kvimg::Pixels*, std::string* why) const
  {
    ++decodes;
    *why = reason;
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
  EXPECT_EQ(cache.pixels(whole(other), [](kvimg::Pixels*, std::string*) { return false; }),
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
  EXPECT_EQ(cache.refusal(bomb), "it takes too long to draw");
  why.clear();
  EXPECT_EQ(cache.pixels(StillCache::Key{bomb, 52, 39}, refuse, &why), nullptr);
  EXPECT_EQ(why, "it takes too long to draw");
  EXPECT_EQ(decodes, 1);

  kvfs::FileStamp rewritten = bomb;
  rewritten.size = 300;
  EXPECT_EQ(cache.refusal(rewritten), "");
  const CountingDecode decode{decodes};
  EXPECT_NE(cache.pixels(whole(rewritten), decode), nullptr);
  EXPECT_EQ(decodes, 2);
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
