#include "app/browserlisting.h"

#include <algorithm>

#include "document/treefile.h"
#include "foundation/folders.h"
#include "foundation/iodata.h"

namespace {

BrowserTreeListProc gTreeListProc = Browser_ListTrees;

}  // namespace

std::vector<FileRef> Browser_ListTrees(const FileRef& folder)
{
  SetTypeList(kTreeFileType);
  return ListFiles_searchproc(folder, matchtypeprocptr, 0);
}

BrowserTreeListProc Browser_SetTreeListProc(BrowserTreeListProc proc)
{
  const BrowserTreeListProc previous = gTreeListProc;
  gTreeListProc = proc ? proc : Browser_ListTrees;
  return previous;
}

void BrowserListing::List(const FileRef& folder)
{
  folder_ = folder;
  names_.clear();
  // The items of the folder itself: their names are enough to rebuild them.
  for (FileRef& item : gTreeListProc(folder))
    names_.push_back(std::move(item.name));
}

void BrowserListing::Clear()
{
  folder_ = FileRef{};
  names_.clear();
}

int16_t BrowserListing::Page(int32_t first, FileRef* page, int16_t size) const
{
  const int32_t count = Count();
  const int32_t start = std::clamp(first, 0, count);
  const int16_t stored = int16_t(std::clamp(count - start, 0, int32_t(size)));
  for (int16_t k = 0; k < size; ++k)
    page[k] = k < stored ? folder_.child(names_[size_t(start + k)]) : FileRef{};
  return stored;
}

int32_t BrowserListing::Find(const std::string& name) const
{
  const auto found = std::find(names_.begin(), names_.end(), name);
  return found == names_.end() ? -1 : int32_t(found - names_.begin());
}
