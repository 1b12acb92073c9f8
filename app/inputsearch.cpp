#include "app/inputsearch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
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
// when it can), the file's stamp as the check first found it, and whether
// the file held still through the check (the same stamp before and after
// its opening, which did not say it changed either). A verdict on a file
// that moved says nothing of what the file holds now.
struct ChosenVerdict
{
  std::string why;
  kvfs::FileStamp stamp;
  bool still = false;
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
    verdict.still = !saysChanged(verdict.why) && KV_fileStampNow(file) == verdict.stamp;
    if (verdict.still)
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

// Told of each check of a file that arrived (tests only).
std::function<void(const std::string&, const kvfs::FileStamp&, bool)> gArrivalJudgedHook;

// While the question for a missing file is up, its places are watched, and
// the files checked before from the stamp they were checked at: a file that
// arrives at one, or one checked before that changes since, is checked
// once still (the file watch's quiet time), away from the main thread, the
// question up meanwhile. Only a file that held still through its check and can feed
// the input answers the question, as if the user had chosen it; any other
// answers nothing and is said nowhere (a copy under way may have stopped
// half written, a file may have moved under its check), and is watched
// again from the stamp it was judged at, so that it is judged once more
// when it changes and is still again.
class ArrivalWatch : public std::enable_shared_from_this<ArrivalWatch>
{
public:
  explicit ArrivalWatch(std::vector<std::string> paths) : paths_(std::move(paths))
  {
    watches_.resize(paths_.size());
  }

  // Watches each path from its stamp in `judged`, else as missing.
  void start(const std::map<std::string, kvfs::FileStamp>& judged)
  {
    for (size_t k = 0; k < paths_.size(); ++k) {
      const auto seen = judged.find(paths_[k]);
      watch(k, seen != judged.end() ? seen->second : kvfs::FileStamp{});
    }
  }

  // The path this watch answered the question with; empty while it did not.
  const std::string& answered() const { return answered_; }

private:
  void watch(size_t k, const kvfs::FileStamp& stamp)
  {
    watches_[k] = kvwatch::Watch({{paths_[k], stamp}}, [weak = weak_from_this(), k] {
      if (const std::shared_ptr<ArrivalWatch> arrival = weak.lock())
        arrival->arrived(k);
    });
  }

  // The file changed and is still: checked on a thread of its own, its
  // verdict handed back through the main loop, dropped once the question
  // is over.
  void arrived(size_t k)
  {
    if (!answered_.empty() || kvquit::requested())
      return;
    auto check = [weak = weak_from_this(), k, file = FileRef::fromPath(paths_[k])] {
      ChosenVerdict verdict = checkChosen(file);
      kvui::postFromThread([weak, k, verdict = std::move(verdict)] {
        if (const std::shared_ptr<ArrivalWatch> arrival = weak.lock())
          arrival->judged(k, verdict);
      });
    };
    // Without a thread to spare the question is answered with the file,
    // whose check after the question then runs where it may.
    if (!kvsys::startDetachedThread(check) && kvui::answerChooser({paths_[k]}))
      answered_ = paths_[k];
  }

  void judged(size_t k, const ChosenVerdict& verdict)
  {
    if (!answered_.empty() || kvquit::requested())
      return;
    const bool answers = verdict.still && verdict.why.empty();
    if (answers && kvui::answerChooser({paths_[k]}))
      answered_ = paths_[k];
    else
      watch(k, verdict.stamp);
    if (gArrivalJudgedHook)
      gArrivalJudgedHook(paths_[k], verdict.stamp, answers);
  }

  const std::vector<std::string> paths_;
  std::vector<kvwatch::Watch> watches_;
  std::string answered_;
};

// The paths watched while the question is up: the places the name was
// looked for, and the files judged before.
std::vector<std::string> watchedPaths(std::vector<std::string> places,
                                      const std::map<std::string, kvfs::FileStamp>& judged)
{
  for (const auto& entry : judged)
    if (std::find(places.begin(), places.end(), entry.first) == places.end())
      places.push_back(entry.first);
  return places;
}

// "Where is NAME?" until the user chooses a file that opens as a picture or
// a movie, or one arrives where the name was looked for; false on a cancel,
// after the last refused choice, or once a quit is asked for (the chosen
// file's decode then ends at once, and nothing more is said or asked). Only
// a refusal of the user's own choice, made on a file that held still, is
// said and counts: a file that moved while it was checked, or one that
// arrived by itself, is asked for again without a word, and answers the
// question by itself once it is still and can be used.
bool askUser(const std::string& name, const FileRef& folder, FileRef* chosen)
{
  const std::vector<std::string> places = placesOf(name, folder);
  // The files checked and not taken, with the stamp each was checked at.
  std::map<std::string, kvfs::FileStamp> judged;
  int refusals = 0;
  while (refusals < kChoices && !kvquit::requested()) {
    // Set again each time: the alert between two questions may use the block.
    Str255 pascalName;
    SetPString(pascalName, name.c_str());
    PSTRING_2_HFS(pascalName, gIOdata.searchName);
    SetGraphicTypeList();
    FileRef file;
    bool arrived = false;
    {
      const auto arrival = std::make_shared<ArrivalWatch>(watchedPaths(places, judged));
      arrival->start(judged);
      // Mode 0 searches nothing: only the dialog is left.
      if (xFile_Locate(&file, folder, 0, 0) != 1)
        return false;
      arrived = arrival->answered() == file.path();
    }
    // Read away from the main thread, the windows answered meanwhile.
    const std::optional<ChosenVerdict> verdict = checkChosenAnswering(file);
    if (!verdict || kvquit::requested())
      return false;
    if (verdict->still && verdict->why.empty()) {
      *chosen = file;
      return true;
    }
    judged[file.path()] = verdict->stamp;
    if (!verdict->still || arrived)
      continue;
    ++refusals;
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

void App_setArrivalJudgedHookForTests(
    std::function<void(const std::string& path, const kvfs::FileStamp& stamp, bool answers)> hook)
{
  gArrivalJudgedHook = std::move(hook);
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
