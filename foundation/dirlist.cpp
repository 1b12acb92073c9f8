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
// beside its tree) while the main thread adds to it.
std::mutex& historyLock()
{
  static std::mutex lock;
  return lock;
}

}  // namespace

std::vector<FileRef> App_DirlistNow()
{
  const std::lock_guard<std::mutex> hold(historyLock());
  const uint32_t count = std::min(gAppInfos.directoryHistoryCount, kDirectoryHistorySize);
  return std::vector<FileRef>(gAppInfos.directoryHistory, gAppInfos.directoryHistory + count);
}

void App_AddtoDirlist(const FileRef& folder)
{
  const std::lock_guard<std::mutex> hold(historyLock());
  uint32_t count = std::min(gAppInfos.directoryHistoryCount, kDirectoryHistorySize);
  for (uint32_t i = 0; i < count; ++i)
    if (App_SameFolder(gAppInfos.directoryHistory[i], folder))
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
