// The application's folder history and its recent-files pop-up.
//
// The history is added to on the main thread by path alone, never asking
// the disk; whoever reads it (App_DirlistNow, on the browser's reader)
// asks the disk which of its paths lead to the same folder.
#pragma once

#include <vector>

#include "foundation/types.h"
#include "platform/files.h"

inline constexpr uint32_t kDirectoryHistorySize = 32;

// Same folder on disk (device and inode); by path when either cannot be
// read (a folder that is gone). Asks the disk: never on the main thread.
bool App_SameFolder(const FileRef& a, const FileRef& b);

// Adds the folder to gAppInfos' directory history by its path, without a
// file call: nothing when the path is already there; when the history is
// full it replaces slot 0, else it is appended. Main thread.
void App_AddtoDirlist(const FileRef& folder);
// The folders of the history as they are now, the first added first, each
// folder on disk once (the first path the history reached it by), however
// many paths lead to it. Asks the disk, the history's lock not held
// meanwhile: any thread but the main one.
std::vector<FileRef> App_DirlistNow();

// A pop-up menu of gAppInfos' file records (their names as
// xFile_DisplayName shows them, a blank for an empty name) at the global
// point moved 2 pixels up and 4 right; the chosen entry (1-based) or 0.
// Main thread.
int16_t App_frefinfosPopUp(Point where);
