// Still pictures read once for every tree that names them. A browser page
// shows up to 32 trees, and each of them, and the preview, may name the
// same picture or PDF: the file is decoded (a PDF page rendered at the size
// it is shown at) once, and what it gave serves every later request until
// the file changes, as its identity, size and modification time tell. A
// file that was refused is refused again at once, with the same reason,
// until it changes: a picture that costs too much costs it once.
//
// Main thread only, as the inputs are loaded there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/stillimage.h"

class StillCache
{
public:
  // What is kept at most: a few files (a page's trees seldom name more).
  static constexpr size_t kMaxEntries = 8;

  using Pixels = std::shared_ptr<const kvimg::Pixels>;
  // Which pixels of a file: the whole picture (0 x 0), or a PDF page
  // rendered at width x height.
  struct Key
  {
    kvfs::FileStamp stamp;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Key&) const = default;
  };
  // A decode: true with the pixels, or false with why (nothing said: a
  // failure that says nothing of the file, such as a quit, not kept).
  using Decode = std::function<bool(kvimg::Pixels*, std::string* why)>;

  // The pixels kept for `key`, else those `decode` gives (kept when it
  // succeeds). Null, with the reason in *why, for a file refused now or
  // before (at any size).
  Pixels pixels(const Key& key, const Decode& decode, std::string* why = nullptr);
  // Why the file was refused, when it was; empty otherwise.
  std::string refusal(const kvfs::FileStamp& stamp) const;
  // Whether a request for `key` is answered without a decode: its pixels
  // are kept, or the file was refused.
  bool knows(const Key& key) const;
  // Lets go of everything kept.
  void clear();

  static StillCache& shared();

private:
  struct Entry
  {
    Key key;
    Pixels pixels;
    uint64_t lastUse = 0;
  };
  struct Refusal
  {
    kvfs::FileStamp stamp;
    std::string why;
  };
  Entry* find(const Key& key);
  void keep(Entry entry);
  void refuse(const kvfs::FileStamp& stamp, const std::string& why);
  int64_t bytesKept() const;

  std::vector<Entry> entries_;
  std::vector<Refusal> refusals_;  // the most recent last
  uint64_t clock_ = 0;
};
