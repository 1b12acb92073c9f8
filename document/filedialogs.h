// The application's file dialogs as the document layer asks them (the UI
// library that runs them lies above it): the shell installs its open and
// save dialogs at start-up, and the document code sets up the request block
// (type, creator, prompt) and asks through them.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/fileio.h"
#include "foundation/iodata.h"
#include "foundation/types.h"

// A dialog over the request block gIOdata: 1 when the user chose, with the
// choice in the record (its folder and name), else 0.
using KVfileDialogProc = int16_t (*)(frefinfos& record);

// Installs the open and save dialogs (null: none, every question then
// answers 0).
void KV_SetFileDialogs(KVfileDialogProc open, KVfileDialogProc save);

// Asks for a file of `type` to open, with the prompt, starting in the
// record's folder when it has one; 1 and the choice in the record, or 0.
int16_t KV_AskOpenFile(frefinfos& record, OSType type, ConstStringPtr prompt);
// Asks where to save a file of `type` and `creator`, proposing the record's
// name and folder, with the prompt; 1 and the choice in the record, or 0.
int16_t KV_AskSaveFile(frefinfos& record, OSType type, OSType creator, ConstStringPtr prompt);
