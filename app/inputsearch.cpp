#include "app/inputsearch.h"

#include <map>
#include <mutex>
#include <set>

#include "app/filerefs.h"
#include "app/maindoc.h"
#include "document/inputfresh.h"
#include "document/inputmedia.h"
#include "document/inputslots.h"
#include "foundation/dirlist.h"
#include "foundation/filenames.h"
#include "foundation/iodata.h"
#include "foundation/pstrings.h"
#include "platform/quitwatch.h"
#include "ui/filedialogs.h"

namespace {

// The files the user chose, by the name the trees give them; the browser's
// reader looks them up while the main thread adds to them.
std::map<std::string, FileRef> gChosen;
std::mutex gChosenLock;
// The names not to ask for again while the trees of gShownFolder are shown.
FileRef gShownFolder;
std::set<std::string> gCancelled;
// A refused choice is asked for once more: two choices in all.
constexpr int kChoices = 2;

bool chosenEarlier(const std::string& name, FileRef* file)
{
  FileRef chosen;
  {
    const std::lock_guard<std::mutex> hold(gChosenLock);
    auto it = gChosen.find(name);
    if (it == gChosen.end())
      return false;
    chosen = it->second;
  }
  if (!kvfs::isRegularFile(chosen))
    return false;
  *file = chosen;
  return true;
}

void showFolder(const FileRef& folder)
{
  if (folder == gShownFolder)
    return;
  gShownFolder = folder;
  gCancelled.clear();
}

// "Where is NAME?" until the user chooses a file that opens as a picture or
// a movie; false on a cancel, after the last refused choice, or once a quit
// is asked for (the chosen file's decode then ends at once, and nothing more
// is said or asked).
bool askUser(const std::string& name, const FileRef& folder, FileRef* chosen)
{
  for (int k = 0; k < kChoices && !kvquit::requested(); ++k) {
    // Set again each time: the alert between two questions may use the block.
    Str255 pascalName;
    SetPString(pascalName, name.c_str());
    PSTRING_2_HFS(pascalName, gIOdata.searchName);
    SetGraphicTypeList();
    // Mode 0 searches nothing: only the dialog is left.
    FileRef file;
    if (xFile_Locate(&file, folder, 0, 0) != 1)
      return false;
    // Decoded away from the main thread, the windows answered meanwhile.
    const std::string why = KV_inputRefusalAnswering(file, KV_windowAnsweringWait());
    if (kvquit::requested())
      return false;
    if (why.empty()) {
      *chosen = file;
      return true;
    }
    Browser_SayWhy(Browser_QuotedName(file.name) + " cannot be used for " +
                   Browser_QuotedName(name) + ": " + why + ".");
  }
  return false;
}

}  // namespace

bool App_resolveInput(FileRef* spec, const FileRef& folder, FileRef* out, int16_t mode, int16_t ask)
{
  FileRef file;
  // A file the search finds by name elsewhere is taken only when it holds
  // the kind of input the name asks for; otherwise the name is asked for,
  // as one found nowhere.
  if (!chosenEarlier(spec->name, &file) &&
      !(App_resolveSFile(spec, folder, &file, mode, ask) && KV_holdsKindNamed(file, spec->name)))
    return false;
  *spec = file;
  if (out)
    *out = file;
  return true;
}

bool App_MayAskForInputs(const FileRef& folder, const std::vector<std::string>& names)
{
  showFolder(folder);
  for (const std::string& name : names)
    if (gCancelled.count(name) == 0)
      return true;
  return false;
}

bool App_AskForInputs(const FileRef& folder, const std::vector<std::string>& names)
{
  showFolder(folder);
  bool chose = false;
  for (const std::string& name : names) {
    if (kvquit::requested())
      break;
    FileRef file;
    if (gCancelled.count(name) != 0 || chosenEarlier(name, &file))
      continue;
    if (!askUser(name, folder, &file)) {
      gCancelled.insert(name);
      continue;
    }
    {
      const std::lock_guard<std::mutex> hold(gChosenLock);
      gChosen[name] = file;
    }
    App_AddtoDirlist(file.parentRef());
    chose = true;
  }
  if (chose)
    KV_forgetInputSearches();
  return chose;
}

void App_ForgetInputAnswers()
{
  {
    const std::lock_guard<std::mutex> hold(gChosenLock);
    gChosen.clear();
  }
  gCancelled.clear();
  gShownFolder = FileRef{};
  KV_forgetInputSearches();
}
