// How the program finds a picture or movie file that a tree names as an
// input when it is not beside the tree: a file the user chose for that name
// earlier in the run, then App_resolveSFile's search (the tree's folder, the
// folders files were found in, the application's folder), and last, when
// the reader may ask, the "Where is NAME?" dialog.
//
// The dialog asks for a name at most once while trees of one folder are
// read: a cancel is kept for that name until the browser shows, or a tree
// of, another folder.
// A chosen file that is not a picture or a movie is refused with its reason
// in an alert and asked for once more (two refusals count as a cancel). A
// usable one stands for that name in every tree for the rest of the run,
// and its folder joins the folders searched.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/files.h"

// The input slots' resolver (KV_SetInputResolver): `spec` names the file
// (its name in the tree's folder), `folder` is the tree's folder; `ask` 2
// never shows a dialog. True, with *spec and *out the file, when found.
bool App_resolveInput(FileRef* spec, const FileRef& folder, FileRef* out, int16_t mode,
                      int16_t ask);
// The browser shows trees of `folder`: the cancels given while trees of
// another folder were read are forgotten.
void App_InputsOfFolder(const FileRef& folder);
// How many files the user has chosen in the dialog during the run.
uint32_t App_InputsChosen();
// Forgets the chosen files and the cancels.
void App_ForgetInputAnswers();
