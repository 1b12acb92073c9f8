// The program's start-up, main loop and shutdown.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "app/prefs.h"
#include "platform/ui.h"

inline constexpr uint32_t kAppCreator = 0x516A7072;  // 'Qjpr'

// Starts the program on the paths given (folders to show), runs it until
// 'quit' and shuts it down; the exit status. A preferences file set aside
// at the start is said in an alert once the browser shows. With no display,
// or too little room for the threads it needs (a user's limit on
// processes), it says so on one line and answers 1; when another instance
// runs, the paths go to it and the answer is 0. The end of the session
// (SIGTERM, SIGHUP, SIGINT, the display lost) ends the program as Quit
// does, the preferences written, whatever it is doing; see
// KVapp_ExitStatus. A signal before the paths are handed over ends the
// start at once, with 0.
int KVapp_main(const std::vector<std::string>& paths);

// The exit status after the application loop ended that way: 0 for Quit,
// the close of the last window and a signal asking the program to end (an
// orderly end the desktop asked for); 1 when the display was lost (the
// program could not go on, as any program of the desktop whose display
// vanished).
int KVapp_ExitStatus(kvui::SessionEnd why);

// "Open documents": each folder is shown in the current browser (a new one
// when there is none), which comes to the front; the paths that do not
// exist are named in one alert; one that cannot be reached or read (a
// folder of mode 000, or a file inside one) is said in an alert with the
// system's reason, and the browser stays as it was. Files are left to the
// browser's pages.
void KVapp_OpenDocuments(const std::vector<std::string>& paths);
// A start without paths (the desktop's launcher, a dock, the program run
// again): the browser the user last used comes to the front, de-minimized,
// as the request's own activation; a new browser when none is open.
void KVapp_PresentBrowser();
// The alert's text for paths that do not exist: one named, or as many as
// the alert holds and a count of the others.
std::string KVapp_MissingText(const std::vector<std::string>& paths);

// The start-up steps between the window layer and the main loop: memory
// pool, UI library, dialogs and services, the preferences folder and file,
// application events, menus, the world record and its default picture;
// then the first browser.
void KVapp_Startup();
// The quit's first part (KVapp_WithdrawThenSave), then the UI library shut
// down. False, with nothing after the preferences done, when a worker of
// the windows is still in a call (a slow disk): the program must then end
// at once, as the kernel finishes that call, never waiting for it.
bool KVapp_Shutdown();
// The quit's first part: every window taken off the screen, before
// anything that can wait; the bus name let go; then the preferences
// written while the disk answers within `bounds` (none written when there
// is no folder for them, said at the start). The process ends by itself
// within the bounds and a grace (kvquit::endWithin), whatever a thread
// waits for. A failure is said: an alert after a Quit when the disk gave
// its reason, else a line on standard error; what was said is returned,
// empty when the preferences were saved.
std::string KVapp_WithdrawThenSave(int status, const PrefsWriteBounds& bounds);
