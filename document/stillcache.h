// Still pictures read once for every tree that names them. A browser page
// shows up to 32 trees, and each of them, and the preview, may name the
// same picture or PDF: the file is decoded (or the PDF opened) once, and
// what it gave serves every later request until the file changes, as its
// identity, size and modification time tell.
//
// Main thread only, as the inputs are loaded there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/qzpdf.h"
#include "platform/files.h"
#include "platform/stillimage.h"

class StillCache
{
public:
  using Pixels = std::shared_ptr<const kvimg::Pixels>;
  using Pdf = std::shared_ptr<QZPDFDocument>;

  // The pixels kept for `stamp`, else those `decode` gives (kept when it
  // succeeds); null when it fails.
  Pixels pixels(const kvfs::FileStamp& stamp, const std::function<bool(kvimg::Pixels*)>& decode);
  // The PDF kept for `stamp`, else the one `open` gives (kept when it opens).
  Pdf pdf(const kvfs::FileStamp& stamp, const std::function<CGPDFDocumentRef()>& open);
  // Lets go of everything kept.
  void clear();

  static StillCache& shared();

private:
  struct Entry
  {
    kvfs::FileStamp stamp;
    Pixels pixels;
    Pdf pdf;
    uint64_t lastUse = 0;
  };
  Entry* find(const kvfs::FileStamp& stamp);
  void keep(Entry entry);
  int64_t bytesKept() const;

  std::vector<Entry> entries_;
  uint64_t clock_ = 0;
};
