// How the program finds a picture or movie file that a tree names as an
// input when it is not beside the tree, and how it asks the user for one
// found nowhere.
//
// Reading a tree never asks: the input slots' resolver (App_resolveInput)
// takes a file the user chose for that name earlier in the run, else
// App_resolveSFile's search (the tree's folder, the folders files were
// found in, the application's folder), taking a file found there only when
// it holds the kind of input its name asks for (a picture or a movie), and
// the default picture stands in for a file found nowhere. The browser then asks, once the read and
// the drawing are over ("Where is NAME?"), for a name at most once while it shows the trees of one
// folder: a cancel holds for that name until it shows another folder. A chosen file that is not a
// picture or a movie is refused with its reason in an alert and asked for once more (two refusals
// count as a cancel). A usable one stands for that name in every tree for
// the rest of the run, and its folder joins the folders searched.
//
// While the question is up, the places the name was looked for (beside the
// tree and the search's folders) are watched, and the files checked before
// too: a file that arrives at one, or changes since its check, is checked
// once it is still, the question still up, and answers the question as if
// the user had chosen it only when it held still through its check and can
// be used. The chosen file is opened (its stamp, head, kind and decode) on a
// thread of its own, the windows answered meanwhile. Only a refusal of the
// user's own choice, checked on a file that held still, is said (and
// counts): a choice that moved while it was checked is asked for again
// without a word, and a file that arrived by itself and cannot be used
// leaves the question up; either answers by itself once it is still and
// can be used. A copy under way is never refused aloud for what it held
// half written.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"

// The input slots' resolver (KV_SetInputResolver): `spec` names the file
// (its name in the tree's folder), `folder` is the tree's folder; `ask` is
// App_resolveSFile's. True, with *spec and *out the file, when found.
bool App_resolveInput(FileRef* spec, const FileRef& folder, FileRef* out, int16_t mode,
                      int16_t ask);
// The browser shows trees of `folder` (the cancels given for another folder
// are forgotten): true when one of the names (inputs found nowhere) may be
// asked for.
bool App_MayAskForInputs(const FileRef& folder, const std::vector<std::string>& names);
// Asks for each name that may be asked for and has no file chosen yet; true
// when the user chose a file for one. Shows dialogs and alerts: never from
// inside a read or a drawing. A quit asked for meanwhile (kvquit::requested)
// ends the chosen file's decode and the questions: no alert, no other
// question follows.
bool App_AskForInputs(const FileRef& folder, const std::vector<std::string>& names);
// Forgets the chosen files and the cancels.
void App_ForgetInputAnswers();
// For tests: called on the main thread once a file that arrived where a
// question's name is looked for was checked, with the stamp it was checked
// at and whether it answers the question (null: none).
void App_setArrivalJudgedHookForTests(
    std::function<void(const std::string& path, const kvfs::FileStamp& stamp, bool answers)> hook);
