// The application's folder history and its recent-files pop-up.
//
// Main thread only.
#pragma once

#include <vector>

#include "foundation/types.h"
#include "platform/files.h"

inline constexpr uint32_t kDirectoryHistorySize = 32;

// Adds the folder to gAppInfos' directory history: nothing when the same
// folder on disk is already there; when the history is full it replaces
// slot 0, else it is appended.
// Same folder on disk (device and inode); by path when either cannot be
// read (a folder that is gone).
bool App_SameFolder(const FileRef& a, const FileRef& b);

void App_AddtoDirlist(const FileRef& folder);
// The folders of the history as they are now, the first added first; any
// thread.
std::vector<FileRef> App_DirlistNow();

// A pop-up menu of gAppInfos' file records (their names as
// xFile_DisplayName shows them, a blank for an empty name) at the global
// point moved 2 pixels up and 4 right; the chosen entry (1-based) or 0.
int16_t App_frefinfosPopUp(Point where);
