// Still pictures are decoded once for every tree that names them, and again
// once the file changes.
#include "document/stillcache.h"

#include <gtest/gtest.h>

namespace stillcache_test {

namespace {

// A decode that counts its calls and gives a one-pixel picture of that
// count.
struct CountingDecode
{
  int& decodes;
  bool operator()(kvimg::Pixels* p) const
  {
    ++decodes;
    p->width = p->height = 1;
    p->argb.assign(4, uint8_t(decodes));
    return true;
  }
};

TEST(StillCacheTest, OneDecodeServesEveryRequestUntilTheFileChanges)
{
  StillCache cache;
  int decodes = 0;
  const CountingDecode decode{decodes};
  const kvfs::FileStamp first{1, 2, 100, 5};
  kvfs::FileStamp touched = first;
  touched.modifiedNs += 1;

  const StillCache::Pixels a = cache.pixels(first, decode);
  for (int k = 0; k < 31; ++k)
    EXPECT_EQ(cache.pixels(first, decode), a);
  EXPECT_EQ(decodes, 1);
  const StillCache::Pixels b = cache.pixels(touched, decode);
  EXPECT_EQ(decodes, 2);
  EXPECT_NE(b->argb, a->argb);

  // A failed decode keeps nothing: the next request tries again.
  const kvfs::FileStamp other{1, 3, 100, 5};
  EXPECT_EQ(cache.pixels(other, [](kvimg::Pixels*) { return false; }), nullptr);
  EXPECT_NE(cache.pixels(other, decode), nullptr);
  EXPECT_EQ(decodes, 3);
}

TEST(StillCacheTest, KeepsOnlyTheRecentlyUsedFiles)
{
  StillCache cache;
  int decodes = 0;
  const CountingDecode decode{decodes};
  for (uint64_t inode = 0; inode < 40; ++inode)
    cache.pixels(kvfs::FileStamp{1, inode, 1, 1}, decode);
  EXPECT_EQ(decodes, 40);
  cache.pixels(kvfs::FileStamp{1, 39, 1, 1}, decode);
  EXPECT_EQ(decodes, 40);
  cache.pixels(kvfs::FileStamp{1, 0, 1, 1}, decode);
  EXPECT_EQ(decodes, 41);
}

}  // namespace

}  // namespace stillcache_test
