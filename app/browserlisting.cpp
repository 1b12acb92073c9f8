#include "app/browserlisting.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "document/treefile.h"
#include "foundation/folders.h"
#include "foundation/iodata.h"
#include "platform/quitwatch.h"

namespace {

std::atomic<BrowserTreeListProc> gTreeListProc{Browser_ListTrees};

// Folders on disk (device and inode): the folder a listing is made of and
// the folders above it, to keep a link that leads back up from being taken
// for a subfolder.
using FolderChain = std::vector<kvfs::FolderId>;

FolderChain chainOf(const FileRef& folder)
{
  FolderChain chain;
  for (FileRef place = folder;; place = place.parentRef()) {
    kvfs::FolderId id;
    if (kvfs::folderId(place, id))
      chain.push_back(id);
    if (place.name.empty())
      break;
  }
  return chain;
}

bool onChain(const FolderChain& chain, const kvfs::FolderId& id)
{
  return std::find(chain.begin(), chain.end(), id) != chain.end();
}

// The item, listed in a folder whose chain is `chain`, is a subfolder the
// browser takes: a folder, or a link to a folder that is not on the chain.
// Its own id goes to `id`.
bool takenSubfolder(const FileRef& item, const FileInfo& info, const FolderChain& chain,
                    kvfs::FolderId& id)
{
  if (!info.targetIsFolder || !kvfs::folderId(item, id))
    return false;
  return !info.isLink || !onChain(chain, id);
}

// Why a listed item that takenSubfolder does not take is refused.
BrowserSubfolderUse refusalOf(const FileRef& item, const FileInfo& info)
{
  kvfs::FolderId id;
  if (info.targetIsFolder) {
    if (!kvfs::folderId(item, id))
      return BrowserSubfolderUse::gone;
    // Not taken, so a link to a folder on the chain: its own or one above.
    kvfs::FolderId own;
    const bool toItsOwnFolder = kvfs::folderId(item.parentRef(), own) && own == id;
    return toItsOwnFolder ? BrowserSubfolderUse::leadsBack : BrowserSubfolderUse::leadsOut;
  }
  if (!info.isLink)
    return BrowserSubfolderUse::notAFolder;
  // Where the link ends: nowhere, in a loop of links, or at something else.
  std::error_code ec;
  const std::filesystem::file_status end = std::filesystem::status(item.path(), ec);
  if (ec == std::errc::too_many_symbolic_link_levels)
    return BrowserSubfolderUse::loops;
  if (ec || end.type() == std::filesystem::file_type::not_found)
    return BrowserSubfolderUse::gone;
  return BrowserSubfolderUse::notAFolder;
}

// The flag that stops this thread's walks, beside a quit (BrowserWalksStop).
thread_local const std::atomic<bool>* tWalksStop = nullptr;

bool walkStopped()
{
  return kvquit::requested() || (tWalksStop != nullptr && tWalksStop->load());
}

// A tree file among the folder's items (gIOdata's type list is the tree
// type): a file, or a link to one, of that type.
// A quit ends the search (each item may cost a read): nothing found.
bool holdsTreeAmong(const FileRef& folder, const std::vector<FolderEntry>& entries)
{
  for (const FolderEntry& entry : entries) {
    if (walkStopped())
      return false;
    if (!entry.info.targetIsFolder && matchtypeprocptr(folder.child(entry.name), entry.info))
      return true;
  }
  return false;
}

bool holdsOwnTrees(const FileRef& folder)
{
  return holdsTreeAmong(folder, kvfs::listFolder(folder));
}

// One of the folder's subfolders (chain: the folder's, the folder's own id
// last) holds a tree itself.
bool holdsTreesBelow(const FileRef& folder, const std::vector<FolderEntry>& entries,
                     const FolderChain& chain)
{
  for (const FolderEntry& entry : entries) {
    if (walkStopped())
      return false;
    const FileRef item = folder.child(entry.name);
    kvfs::FolderId id;
    if (takenSubfolder(item, entry.info, chain, id) && holdsOwnTrees(item))
      return true;
  }
  return false;
}

}  // namespace

BrowserWalksStop::BrowserWalksStop(const std::atomic<bool>* stop) : before_(tWalksStop)
{
  tWalksStop = stop;
}

BrowserWalksStop::~BrowserWalksStop()
{
  tWalksStop = before_;
}

std::vector<std::string> Browser_ListSubfolders(const FileRef& folder,
                                                const std::string& holdsOwnTrees)
{
  SetTypeList(kTreeFileType);
  FolderChain chain = chainOf(folder);
  std::vector<std::string> names;
  for (FolderEntry& entry : kvfs::listFolder(folder)) {
    if (walkStopped())
      break;
    const FileRef item = folder.child(entry.name);
    kvfs::FolderId id;
    if (!takenSubfolder(item, entry.info, chain, id))
      continue;
    if (!holdsOwnTrees.empty() && entry.name == holdsOwnTrees) {
      names.push_back(std::move(entry.name));
      continue;
    }
    if (kvfs::canListFolder(item) != 0) {
      names.push_back(std::move(entry.name));
      continue;
    }
    // Its own trees first: one listing of it answers most folders.
    const std::vector<FolderEntry> inside = kvfs::listFolder(item);
    chain.push_back(id);
    const bool holds = holdsTreeAmong(item, inside) || holdsTreesBelow(item, inside, chain);
    chain.pop_back();
    if (holds)
      names.push_back(std::move(entry.name));
  }
  return names;
}

BrowserSubfolderUse Browser_SubfolderUse(const FileRef& folder, const std::string& name)
{
  const FileRef item = folder.child(name);
  FileInfo info;
  if (kvfs::getInfo(item, info) != 0)
    return BrowserSubfolderUse::gone;
  kvfs::FolderId id;
  if (takenSubfolder(item, info, chainOf(folder), id))
    return BrowserSubfolderUse::enter;
  return refusalOf(item, info);
}

std::string Browser_SubfolderRefusal(BrowserSubfolderUse use)
{
  switch (use) {
    case BrowserSubfolderUse::notAFolder:
      return "it is no longer a folder";
    case BrowserSubfolderUse::gone:
      return "it is no longer there";
    case BrowserSubfolderUse::leadsBack:
      return "it leads back into its own folder";
    case BrowserSubfolderUse::leadsOut:
      return "it leads out of this folder";
    case BrowserSubfolderUse::loops:
      return "it is a link that leads round in a loop";
    case BrowserSubfolderUse::enter:
      break;
  }
  return {};
}

bool Browser_HoldsOwnTrees(const FileRef& folder)
{
  SetTypeList(kTreeFileType);
  return holdsOwnTrees(folder);
}

bool Browser_HoldsTreesBelow(const FileRef& folder)
{
  SetTypeList(kTreeFileType);
  return holdsTreesBelow(folder, kvfs::listFolder(folder), chainOf(folder));
}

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
  for (FileRef& item : gTreeListProc.load()(folder))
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
