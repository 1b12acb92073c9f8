#include "foundation/dirlist.h"

#include <algorithm>
#include <mutex>

#include "foundation/appshell.h"
#include "foundation/displaynames.h"
#include "platform/ui.h"

bool App_SameFolder(const FileRef& a, const FileRef& b)
{
  kvfs::FolderId idA, idB;
  if (kvfs::folderId(a, idA) && kvfs::folderId(b, idB))
    return idA == idB;
  return a == b;
}

namespace {

// The history is read by the browser's reader (its search for an input not
// beside its tree) while the main thread adds to it; held only to copy or
// change the paths, never across a file call.
std::mutex& historyLock()
{
  static std::mutex lock;
  return lock;
}

// The paths of the history as they are now, copied under its lock.
std::vector<FileRef> historyPaths()
{
  const std::lock_guard<std::mutex> hold(historyLock());
  const uint32_t count = std::min(gAppInfos.directoryHistoryCount, kDirectoryHistorySize);
  return std::vector<FileRef>(gAppInfos.directoryHistory, gAppInfos.directoryHistory + count);
}

// A folder of the history with its id on disk, when it could be read.
struct FolderSeen
{
  FileRef path;
  bool known = false;
  kvfs::FolderId id;
};

// As App_SameFolder compares them, each folder's id taken once.
bool sameFolder(const FolderSeen& a, const FolderSeen& b)
{
  return a.known && b.known ? a.id == b.id : a.path == b.path;
}

}  // namespace

std::vector<FileRef> App_DirlistNow()
{
  std::vector<FolderSeen> seen;
  for (const FileRef& path : historyPaths()) {
    FolderSeen folder;
    folder.path = path;
    folder.known = kvfs::folderId(path, folder.id);
    if (std::none_of(seen.begin(), seen.end(),
                     [&folder](const FolderSeen& kept) { return sameFolder(kept, folder); }))
      seen.push_back(folder);
  }
  std::vector<FileRef> folders;
  for (const FolderSeen& folder : seen)
    folders.push_back(folder.path);
  return folders;
}

void App_AddtoDirlist(const FileRef& folder)
{
  const std::lock_guard<std::mutex> hold(historyLock());
  const uint32_t count = std::min(gAppInfos.directoryHistoryCount, kDirectoryHistorySize);
  if (std::find(gAppInfos.directoryHistory, gAppInfos.directoryHistory + count, folder) !=
      gAppInfos.directoryHistory + count)
    return;
  if (count == kDirectoryHistorySize) {
    gAppInfos.directoryHistory[0] = folder;
    return;
  }
  gAppInfos.directoryHistory[count] = folder;
  gAppInfos.directoryHistoryCount = count + 1;
}

int16_t App_frefinfosPopUp(Point where)
{
  std::vector<kvui::MenuEntry> entries;
  int count = std::clamp<int>(gAppInfos.fileRecordCount, 0, 24);
  for (int i = 0; i < count; ++i) {
    const unsigned char* name = gAppInfos.fileRecords[i].name;
    kvui::MenuEntry entry;
    entry.text = name[0] ? xFile_DisplayName(std::string(name + 1, name + 1 + name[0])) : " ";
    entries.push_back(entry);
  }
  if (entries.empty())
    return 0;
  return int16_t(kvui::popUpMenu(entries, kvui::Point{where.v - 2, where.h + 4}));
}
