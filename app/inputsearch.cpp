#include "app/inputsearch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "app/filerefs.h"
#include "app/maindoc.h"
#include "document/inputfresh.h"
#include "document/inputmedia.h"
#include "document/inputslots.h"
#include "foundation/appshell.h"
#include "foundation/dirlist.h"
#include "foundation/filenames.h"
#include "foundation/iodata.h"
#include "foundation/pstrings.h"
#include "platform/filewatch.h"
#include "platform/quitwatch.h"
#include "platform/threadstart.h"
#include "platform/ui.h"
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

// The file chosen earlier for the name, while it is there: asks the disk,
// on the browser's reader. A chosen file that has gone is forgotten, so
// that the name may be asked for again.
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
  if (!kvfs::isRegularFile(chosen)) {
    const std::lock_guard<std::mutex> hold(gChosenLock);
    if (auto it = gChosen.find(name); it != gChosen.end() && it->second == chosen)
      gChosen.erase(it);
    return false;
  }
  *file = chosen;
  return true;
}

// Whether a file was chosen for the name, by the table alone: the main
// thread asks it, and never waits on a disk.
bool choseFor(const std::string& name)
{
  const std::lock_guard<std::mutex> hold(gChosenLock);
  return gChosen.count(name) != 0;
}

void showFolder(const FileRef& folder)
{
  if (folder == gShownFolder)
    return;
  gShownFolder = folder;
  gCancelled.clear();
}

// What a check of a chosen file found: why it cannot feed an input (empty
// when it can), and the file's stamp as the check first found it.
struct ChosenVerdict
{
  std::string why;
  kvfs::FileStamp stamp;
};

bool saysChanged(const std::string& why)
{
  return why == KV_inputChangedText(KVinputKind::Picture) ||
         why == KV_inputChangedText(KVinputKind::Movie);
}

// The chosen file opened as a slot opens it (its picture or first frame
// decoded, the calling thread waiting), again while it changes under the
// read. Every file system call of it runs on the calling thread.
ChosenVerdict checkChosen(const FileRef& file)
{
  ChosenVerdict verdict;
  for (int round = 0; round < kInputReadRounds && !kvquit::requested(); ++round) {
    verdict.stamp = KV_fileStampNow(file);
    verdict.why = KV_inputRefusal(file);
    if (!saysChanged(verdict.why))
      break;
  }
  return verdict;
}

// A check handed to a thread of its own and its answer.
struct ChosenCheck
{
  std::mutex lock;
  std::condition_variable done;
  std::optional<ChosenVerdict> verdict;
};

// How long a quit waits for the check to end its decoders (they end at
// once on a quit) before the program goes on ending; a check stuck in a
// call to a slow disk is left behind.
constexpr std::chrono::milliseconds kCheckEndOnQuit{500};
// How often the windows are answered while the check runs.
constexpr std::chrono::milliseconds kAnswerInterval{10};

// checkChosen away from the main thread, which answers the windows
// meanwhile; nothing once a quit is asked for: the program then ends
// without waiting for a disk that does not answer.
std::optional<ChosenVerdict> checkChosenAnswering(const FileRef& file)
{
  auto check = std::make_shared<ChosenCheck>();
  auto work = [check, file] {
    ChosenVerdict verdict = checkChosen(file);
    const std::lock_guard<std::mutex> hold(check->lock);
    check->verdict = std::move(verdict);
    check->done.notify_all();
  };
  // Without a thread to spare it runs here.
  if (!kvsys::startDetachedThread(work))
    work();
  const KVinputWait answer = KV_windowAnsweringWait();
  std::unique_lock<std::mutex> hold(check->lock);
  while (!check->verdict) {
    hold.unlock();
    const bool quit = answer();
    hold.lock();
    if (quit) {
      check->done.wait_for(hold, kCheckEndOnQuit, [&] { return check->verdict.has_value(); });
      return std::nullopt;
    }
    check->done.wait_for(hold, kAnswerInterval, [&] { return check->verdict.has_value(); });
  }
  return check->verdict;
}

// The places a missing input is looked for by name: beside the tree, the
// folders files were found in, the application's and the resources'
// folders; each path once. By the paths alone, never asking a disk (the
// main thread, the only one that adds to the folder history, reads it):
// two paths to one folder are both watched.
std::vector<std::string> placesOf(const std::string& name, const FileRef& folder)
{
  std::vector<FileRef> folders{folder};
  const uint32_t history = std::min(gAppInfos.directoryHistoryCount, kDirectoryHistorySize);
  folders.insert(folders.end(), gAppInfos.directoryHistory, gAppInfos.directoryHistory + history);
  folders.insert(folders.end(),
                 {gAppInfos.applicationFolder, kvfs::resourcesFolder(), kvfs::executableFolder()});
  std::vector<std::string> paths;
  for (const FileRef& place : folders) {
    if (place.empty())
      continue;
    const std::string path = place.child(name).path();
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
      paths.push_back(path);
  }
  return paths;
}

// While the question for a missing file is up, its places are watched: a
// file that arrives at one (or one refused before that changes since) and
// is then still answers the question, as if the user had chosen it.
std::vector<kvwatch::Watch> watchForArrival(const std::vector<std::string>& paths,
                                            const std::map<std::string, kvfs::FileStamp>& refused)
{
  std::vector<kvwatch::Watch> watches;
  for (const std::string& path : paths) {
    const auto seen = refused.find(path);
    const kvfs::FileStamp stamp = seen != refused.end() ? seen->second : kvfs::FileStamp{};
    watches.emplace_back(std::vector<kvwatch::WatchedFile>{{path, stamp}},
                         [path] { kvui::answerChooser({path}); });
  }
  return watches;
}

// "Where is NAME?" until the user chooses a file that opens as a picture or
// a movie, or one arrives where the name was looked for; false on a cancel,
// after the last refused choice, or once a quit is asked for (the chosen
// file's decode then ends at once, and nothing more is said or asked).
bool askUser(const std::string& name, const FileRef& folder, FileRef* chosen)
{
  const std::vector<std::string> places = placesOf(name, folder);
  std::map<std::string, kvfs::FileStamp> refused;
  for (int k = 0; k < kChoices && !kvquit::requested(); ++k) {
    // Set again each time: the alert between two questions may use the block.
    Str255 pascalName;
    SetPString(pascalName, name.c_str());
    PSTRING_2_HFS(pascalName, gIOdata.searchName);
    SetGraphicTypeList();
    FileRef file;
    {
      const std::vector<kvwatch::Watch> arrival = watchForArrival(places, refused);
      // Mode 0 searches nothing: only the dialog is left.
      if (xFile_Locate(&file, folder, 0, 0) != 1)
        return false;
    }
    // Read away from the main thread, the windows answered meanwhile.
    const std::optional<ChosenVerdict> verdict = checkChosenAnswering(file);
    if (!verdict || kvquit::requested())
      return false;
    if (verdict->why.empty()) {
      *chosen = file;
      return true;
    }
    refused[file.path()] = verdict->stamp;
    Browser_SayWhy(Browser_QuotedName(file.name) + " cannot be used for " +
                   Browser_QuotedName(name) + ": " + verdict->why + ".");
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
    if (gCancelled.count(name) != 0 || choseFor(name))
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
