#include "foundation/folders.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/iodata.h"
#include "platform/quitwatch.h"

namespace {

// The folders on the way down from the walk's start, to keep a link that
// points back up from sending a walk round in circles.
using FolderChain = std::vector<kvfs::FolderId>;

// Enters folder unless it is already on the chain; the caller leaves it.
bool enterFolder(const FileRef& folder, FolderChain& chain)
{
  kvfs::FolderId id;
  if (!kvfs::folderId(folder, id))
    return false;
  if (std::find(chain.begin(), chain.end(), id) != chain.end())
    return false;
  chain.push_back(id);
  return true;
}

// The status of a listed item, asked only when the walk needs it: a folder
// the listing names as such, entered rather than offered to the match, is
// known without it.
FileInfo infoOf(const FileRef& item, kvfs::ListedKind kind, bool enteredOnly)
{
  FileInfo info;
  if (kind == kvfs::ListedKind::kFolder && enteredOnly) {
    info.isFolder = info.targetIsFolder = true;
    return info;
  }
  // An item gone since the folder was read is taken without its status.
  kvfs::getInfo(item, info);
  return info;
}

// Whether a walk may pass over an item unread: the match refuses its name,
// and it is not a folder the walk would enter (at depth 0 it enters none).
bool passedOverByName(MatchProcPtr match, const FileRef& item, kvfs::ListedKind kind, int32_t depth)
{
  const bool mayBeFolder = kind == kvfs::ListedKind::kFolder || kind == kvfs::ListedKind::kLink ||
                           kind == kvfs::ListedKind::kUnknown;
  return !(mayBeFolder && depth != 0) && !nameMayMatch(match, item);
}

// Only folders (links are not) are offered to the match: the status of an
// item the listing names as of another kind is never asked.
int32_t collectFolders(const FileRef& folder, MatchProcPtr match, FileRef* out, int32_t maximum,
                       int32_t depth, FolderChain& chain)
{
  if (maximum < 1 || !enterFolder(folder, chain))
    return 0;
  int32_t stored = 0;
  for (const kvfs::ListedName& entry : kvfs::listFolderNames(folder)) {
    if (stored >= maximum || kvquit::requested())
      break;
    if (entry.kind != kvfs::ListedKind::kFolder && entry.kind != kvfs::ListedKind::kUnknown)
      continue;
    FileRef item = folder.child(entry.name);
    FileInfo info;
    kvfs::getInfo(item, info);  // one gone since the listing is no folder
    if (!info.isFolder)
      continue;
    if (match(item, info))
      out[stored++] = item;
    if (depth != 0)
      stored += collectFolders(item, match, out + stored, maximum - stored, depth - 1, chain);
  }
  chain.pop_back();
  return stored;
}

// Where a walk puts the items it accepts: it passes over the first toSkip
// of them (counted over the whole walk, so that a caller can take them page
// by page whatever else lies between them), then stores up to `maximum`
// into the array or, without one, appends them to the list.
struct FileSink
{
  int32_t toSkip = 0;
  int32_t maximum = 0;
  FileRef* array = nullptr;
  std::vector<FileRef>* list = nullptr;
  int32_t stored = 0;

  bool full() const { return stored >= maximum; }
  void take(FileRef&& item)
  {
    if (toSkip > 0) {
      --toSkip;
      return;
    }
    if (array)
      array[stored] = std::move(item);
    else
      list->push_back(std::move(item));
    ++stored;
  }
};

void collectFiles(const FileRef& folder, MatchProcPtr match, FileSink& sink, int32_t depth,
                  FolderChain& chain)
{
  if (sink.full() || !enterFolder(folder, chain))
    return;
  for (const kvfs::ListedName& entry : kvfs::listFolderNames(folder)) {
    if (sink.full() || kvquit::requested())
      break;
    FileRef item = folder.child(entry.name);
    // A search for one name in folders of thousands of files asks nothing
    // of the files of other names.
    if (passedOverByName(match, item, entry.kind, depth))
      continue;
    const FileInfo info = infoOf(item, entry.kind, depth != 0);
    // A link stands for its target, as an alias did.
    if (info.targetIsFolder && depth != 0) {
      collectFiles(item, match, sink, depth - 1, chain);
      continue;
    }
    if (match(item, info))
      sink.take(std::move(item));
  }
  chain.pop_back();
}

}  // namespace

bool xFolder_Create(const FileRef& parent, const HFSUniStr255& name, FileRef* out)
{
  std::string folderName = HFS_2_UTF8(name);
  if (folderName.empty() || folderName.find('/') != std::string::npos)
    return false;
  FileRef folder = parent.child(folderName);
  OSErr err = kvfs::createFolder(folder);
  if (err != 0 && !(err == dupFNErr && kvfs::isFolder(folder)))
    return false;
  if (out)
    *out = folder;
  return true;
}

int32_t IterateFolder_searchproc(const FileRef& folder, MatchProcPtr match, FileRef* out,
                                 int32_t maximum, int32_t depth)
{
  FolderChain chain;
  return collectFolders(folder, match, out, maximum, depth, chain);
}

int32_t IterateFiles_searchproc(const FileRef& folder, MatchProcPtr match, FileRef* out,
                                int32_t skip, int32_t maximum, int32_t depth)
{
  FolderChain chain;
  FileSink sink{.toSkip = skip, .maximum = maximum, .array = out};
  collectFiles(folder, match, sink, depth, chain);
  return sink.stored;
}

std::vector<FileRef> ListFiles_searchproc(const FileRef& folder, MatchProcPtr match, int32_t depth)
{
  std::vector<FileRef> items;
  FolderChain chain;
  FileSink sink{.maximum = INT32_MAX, .list = &items};
  collectFiles(folder, match, sink, depth, chain);
  return items;
}

int32_t xBuildFileList(const FileRef& folder, OSType type, FileRef* out, int32_t maximum,
                       int32_t depth)
{
  SetTypeList(type);
  return IterateFiles_searchproc(folder, matchtypeprocptr, out, 0, maximum, depth);
}

bool folderhastypeprocptr(const FileRef& folder)
{
  FileRef found;
  return IterateFiles_searchproc(folder, matchtypeprocptr, &found, 0, 1, 1) > 0;
}
