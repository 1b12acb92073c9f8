// How long the program keeps the desktop clipboard it put something on
// (kvui::setClipboard): GTK answers other programs' requests only while the
// program's main loop runs. GTK backend only (platform/clipboard_gtk.cpp).
//
// Main thread only.
#pragma once

#include <cstdint>

namespace kvui {

// True while the desktop clipboard holds what this program put there.
bool clipboardHeld();
// Answers other programs' requests for the clipboard until another program
// takes it (true) or `timeoutMs` pass (0 or less: no limit; false).
bool serveClipboard(int32_t timeoutMs);

}  // namespace kvui
