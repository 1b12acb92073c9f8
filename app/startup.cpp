#include "app/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/appevents.h"
#include "app/browserlooks.h"
#include "app/dispatch.h"
#include "app/filerefs.h"
#include "app/inputsearch.h"
#include "app/maindoc.h"
#include "app/menus.h"
#include "app/pagedrawing.h"
#include "app/prefs.h"
#include "app/services.h"
#include "document/engineapi.h"
#include "document/filedialogs.h"
#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "document/startworld.h"
#include "engine/palettes.h"
#include "engine/world.h"
#include "foundation/appshell.h"
#include "foundation/mempool.h"
#include "imaging/offworld.h"
#include "platform/ipc.h"
#include "platform/menubar.h"
#include "platform/quitwatch.h"
#include "platform/resources.h"
#include "platform/sessionbus.h"
#include "platform/threadstart.h"
#include "platform/ui.h"
#include "sound/audiofiles.h"
#include "sound/rtaudio.h"
#include "sound/treesound.h"
#include "ui/dialogalerts.h"
#include "ui/dialogsettings.h"
#include "ui/filedialogs.h"
#include "ui/registry.h"
#include "ui/uilib.h"

namespace {

// The colour the UI library gets: flag 255, red 0, green 255, blue 0.
constexpr normalcolor kShadowColor{255, 0, 255, 0};

// How long the end of the program may take beside the preferences' write
// before the process is ended as it stands: the workers' end (500 ms) and
// the freeing of what is left.
constexpr std::chrono::milliseconds kShutdownGrace{1200};
// What may follow the preferences' bounds before the rest of the end: a
// write given up has its temporary file removed (a second at most).
constexpr std::chrono::milliseconds kGivenUpGrace{1000};

void onOpenRequest(const std::vector<std::string>& paths, void*)
{
  if (!App_HoldNestedCommand([paths] { KVapp_OpenDocuments(paths); }))
    KVapp_OpenDocuments(paths);
}

// The desktop ends the session: the program ends as its Quit does (the
// browsers close and keep their place and folder, then the preferences are
// written). The windows go at once, whatever the quit then waits for (a
// play that waits on a disk first ends).
void onSessionEnd(kvui::SessionEnd)
{
  kvui::withdrawEveryWindow();
  DoGeneralCommand(int32_t(fourcc("quit")), nullptr);
}

// The threads and processes the libraries may start of their own at once,
// beside the main thread, all counted by the user's limit on processes:
// GLib's main-context and bus workers, pango's font threads (two at once),
// dconf's worker, SDL's audio device watcher, GIO's pool of workers (a file
// chooser's listing keeps six busy at once, and the pool grows to ten),
// and the dconf service the session bus starts for the program's settings
// (a process of three threads). GLib ends the program (a GLib-ERROR and
// SIGTRAP) when the system refuses one of its own; the program's own
// threads and decoders are kept out of their room, and are done without
// where they do not fit.
constexpr int kLibraryThreads = 19;

// Whether the system leaves room for the libraries' threads (a user's limit
// on processes counts every thread); when it does not, says why on one
// line: the limit itself too low for the program, or the user's other
// programs taking the room it leaves.
bool roomForTheLibraryThreads()
{
  const int running = kvsys::threadsOfThisProcess();
  int room = 0;
  if (kvsys::leaveRoomForLibraryThreads(kLibraryThreads, &room))
    return true;
  const long limit = kvsys::processLimit();
  const kvsys::RoomShortfall shortfall =
      kvsys::roomShortfall(limit, running, room, kLibraryThreads);
  if (limit < 0)
    std::fprintf(stderr,
                 "kovrelin-browser: the system refuses the threads needed to start (too many "
                 "processes run); end some and start again\n");
  else if (shortfall.limitTooLow)
    std::fprintf(stderr,
                 "kovrelin-browser: the user's limit on processes is too low to start: at most %ld "
                 "may run, threads included (ulimit -u), and the program needs %ld; raise the "
                 "limit\n",
                 limit, shortfall.needed);
  else
    std::fprintf(stderr,
                 "kovrelin-browser: too many processes run for this user to start: other "
                 "programs take %ld of the %ld that may run, threads included (ulimit -u), and "
                 "the program needs %ld; end some, or raise the limit\n",
                 shortfall.takenByOthers, limit, shortfall.needed);
  return false;
}

void fillApplicationRecord()
{
  AppInfos& a = gAppInfos;
  a.port = gUILib.port;
  a.scratchRegion = gUILib.region;
  for (int k = 0; k < kUIListImageCount; ++k)
    a.uiImages[k] = gUILib.images[k];
  a.applicationBundle = kvfs::executablePath();
  a.applicationFile = a.applicationBundle;
  a.resourceFile = kvres::currentStore();
  a.shadowColor = kShadowColor;
}

void makeWorld()
{
  auto* world =
      static_cast<KovrelinWorld*>(AddMemObject(&gMemPool, int32_t(sizeof(KovrelinWorld))));
  auto* library = static_cast<cpalettelib*>(AddMemObject(&gMemPool, int32_t(sizeof(cpalettelib))));
  Kovrelin_startWorld(world, library, &gPrefs.render, gAppInfos.resourcesFolder,
                      &gPrefs.pictureSize);
  // A tree's input files that moved are looked for through the file
  // references, the folders files were last found in and the files the
  // user chose for them.
  KV_SetInputResolver(App_resolveInput);
  // The document layer's open and save questions are the UI library's
  // dialogs.
  KV_SetFileDialogs(xEFILE_GET, xEFILE_PUT);
}

// Writes the preferences while the disk answers within the bounds; one that
// cannot be written keeps the old file and is said: in an alert after the
// user's Quit, when the disk gave its reason; on standard error when the
// session ended from outside and nobody is there to answer an alert, and
// when the disk did not answer (the windows are gone, and stay gone). What
// it said, empty when the preferences were saved.
std::string SavePreferences(int status, const PrefsWriteBounds& bounds)
{
  if (KVprefs_File().empty())
    return {};  // said at the start: the settings are not kept
  const PrefsWriteOutcome outcome = KVprefs_WriteWithin(bounds);
  if (!outcome.finished) {
    const std::string text = KVprefs_GivenUpText(outcome, bounds);
    std::fprintf(stderr, "kovrelin-browser: %s\n", text.c_str());
    return text;
  }
  if (outcome.err == 0)
    return {};
  const std::string reason = App_FileFailureText(outcome.err, true);
  if (kvui::sessionEnd() == kvui::SessionEnd::none) {
    // The user's answer is waited for: no disk holds the end meanwhile.
    kvquit::cancelEnd();
    Browser_SayWhy("The preferences could not be saved: " + reason + ".");
    kvquit::endWithin(kShutdownGrace, status);
    return reason;
  }
  std::fprintf(stderr, "kovrelin-browser: the preferences could not be saved to %s: %s\n",
               KVprefs_File().path().c_str(), reason.c_str());
  return reason;
}

// A preferences file that could not be read and was set aside at this start
// is said in an alert once the browser shows, and so is a write the last
// quit had to end.
void sayWhatBecameOfThePreferences()
{
  const std::string lastQuit = KVprefs_TakeLastQuitWords();
  if (!lastQuit.empty())
    Browser_SayWhy("The preferences were not saved at the last quit: " + lastQuit + ".");
  const FileRef aside = KVprefs_TakeSetAside();
  if (aside.empty())
    return;
  Browser_SayWhy("The preferences could not be read. They were set aside as " +
                 Browser_QuotedName(aside.name) + " in " + Browser_QuotedName(aside.parent) +
                 "; the defaults are used.");
}

}  // namespace

std::string KVapp_MissingText(const std::vector<std::string>& paths)
{
  // The names listed fit the alert's 255 bytes with the sentence around them.
  constexpr size_t kListRoom = 190;
  if (paths.size() == 1)
    return Browser_QuotedName(paths[0]) + " does not exist.";
  std::vector<std::string> listed;
  size_t used = 0;
  for (const std::string& path : paths) {
    std::string quoted = Browser_QuotedName(path);
    if (!listed.empty() && used + quoted.size() > kListRoom)
      break;
    used += quoted.size() + 2;
    listed.push_back(std::move(quoted));
  }
  const size_t others = paths.size() - listed.size();
  std::string text;
  for (size_t k = 0; k < listed.size(); ++k) {
    const bool last = k + 1 == listed.size();
    if (k > 0)
      text += last && others == 0 ? " and " : ", ";
    text += listed[k];
  }
  if (others > 0)
    text += " and " + std::to_string(others) + (others == 1 ? " other" : " others");
  return text + " do not exist.";
}

namespace {

// What an item handed to the program is, as the browser's reader found it:
// whether it can be reached (0, or why not) and whether it is a folder.
struct HandedItem
{
  FileRef item;
  OSErr reach = 0;
  bool folder = false;
};

HandedItem lookAtHanded(const FileRef& item)
{
  HandedItem handed{item};
  handed.reach = kvfs::reachItem(item);
  handed.folder = handed.reach == 0 && kvfs::isFolder(item);
  return handed;
}

void openHanded(const std::vector<HandedItem>& items, BrowserRequest request)
{
  Browser_ForgetItemNamed(request);
  // The last window closed while the items were looked at: the program
  // ends, and opens none for them.
  if (kvui::isApplicationLoopEnding())
    return;
  // Every missing item is named in one alert, after the folders are shown.
  std::vector<std::string> missing;
  for (const HandedItem& handed : items) {
    const FileRef& item = handed.item;
    if (handed.reach == fnfErr || handed.reach == dirNFErr) {
      missing.push_back(item.path());
      continue;
    }
    if (handed.reach != 0) {
      Browser_SayCannotOpen(item, handed.reach);
      continue;
    }
    if (!handed.folder)
      continue;
    if (!gCurDoc)
      DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
    auto* browser = static_cast<IB_MainDoc*>(gCurDoc);
    if (!browser || !browser->window || !browser->Wants(request))
      continue;
    browser->ShowTreeFolder(item, request);
    kvui::selectWindow(browser->window);
  }
  if (!missing.empty())
    Browser_SayWhy(KVapp_MissingText(missing));
}

}  // namespace

void KVapp_OpenDocuments(const std::vector<std::string>& paths)
{
  // Looked at on the browser's reader, each item on the lanes of its own
  // disk: a path on a slow disk never holds the window, nor a path on
  // another. Numbered as asked: a look answered after a later one's is
  // dropped.
  const BrowserRequest request = Browser_NewRequest();
  std::vector<FileRef> items;
  for (const std::string& path : paths)
    items.push_back(FileRef::fromPath(path));
  if (!items.empty())
    Browser_NoteItemNamed(items.back(), request);
  Browser_LookAtEach<HandedItem>(request, items, lookAtHanded, openHanded);
}

namespace {

// The browser the user last used: the current one, else the front-most
// (the current one closed and no other has been used since); null when
// none is open.
IB_MainDoc* lastUsedBrowser()
{
  if (auto* current = dynamic_cast<IB_MainDoc*>(gCurDoc); current && current->window)
    return current;
  for (kvui::WindowRef w : kvui::windows()) {
    if (!kvui::isWindowVisible(w))
      continue;
    for (Edoc* doc : gDocRegistry)
      if (auto* browser = dynamic_cast<IB_MainDoc*>(doc); browser && browser->window == w)
        return browser;
  }
  return nullptr;
}

}  // namespace

void KVapp_PresentBrowser()
{
  if (IB_MainDoc* browser = lastUsedBrowser())
    kvui::selectWindow(browser->window);
  else
    DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
}

void KVapp_Startup()
{
  kvui::setCursor(kvui::kCursorArrow);
  InitMovieToolbox();
  finit(&gMemPool, MemPoolStartupSize({sizeof(KovrelinWorld), size_t(kGWTempBufferSize),
                                       sizeof(cpalettelib), Kovrelin_SoundPoolSize()}));
  init_EUILIB(DoGeneralCommand, kAppCreator, kShadowColor, 0);
  InstallAlertDialogs();
  SetSoundFileGetProc(MASTER_SOUNDFILE_GET);
  App_InstallServices();
  fillApplicationRecord();
  KVprefs_ChooseFolder();

  InitPreferencesnGlobals();
  gAppInfos.preferencesLoaded = 1;

  InstallAppEvents();
  kvui::setSessionEndObserver(onSessionEnd);
  installAEHandlers();
  gMenu.InstallMenus(3);
  makeWorld();
  Kovrelin_SoundInit(0);

  // The first browser comes through the ordinary command path.
  AppEventHandler(AppEvent{fourcc("cmds"), 1, fourcc("new "), 0, 0});
}

std::string KVapp_WithdrawThenSave(int status, const PrefsWriteBounds& bounds)
{
  // The windows go first, before anything that can wait: nothing a thread
  // waits for from here (a disk that does not answer, a worker stuck in a
  // call) keeps one on screen. Whatever it waits for, the program ends
  // within the preferences' bounds and a grace.
  kvui::withdrawEveryWindow();
  kvquit::endWithin(bounds.whole + kGivenUpGrace + kShutdownGrace, status);
  // The bus name next: a start from now on shows its own window instead of
  // handing its folders to a program that ends, and reads the preferences
  // whole, as they were or as written (a write replaces the file whole).
  kvipc::releaseNameAtOnce();
  kvipc::stop();
  std::string said = SavePreferences(status, bounds);
  kvquit::endWithin(kShutdownGrace, status);
  return said;
}

bool KVapp_Shutdown()
{
  const int status = KVapp_ExitStatus(kvui::sessionEnd());
  KVapp_WithdrawThenSave(status, kPrefsWriteBounds);
  // No worker still decodes, reads or renders for a window as the program
  // ends; one stuck in a call on a slow disk is not waited for.
  if (!PageDrawing::EndEverything(std::chrono::milliseconds(500)))
    return false;
  // The world's document holds the last previewed tree and its inputs
  // (a movie input its decoder).
  if (gKovrelinWorld)
    Kovrelin_kill(&gKovrelinWorld->doc);
  RT_kill(&gRTEffect);
  App_ClearRegistry();
  kvmenu::clear();
  Kill_EUILIB();
  return true;
}

int KVapp_main(const std::vector<std::string>& paths)
{
  if (!roomForTheLibraryThreads())
    return 1;
  // Nothing is shown, read or kept until the paths are handed over: a
  // signal until then ends the start at once (the hand-over to a running
  // instance waits for its answer, and runs no event loop to hear it).
  kvui::setEndSignalsEndAtOnce(true);
  // GTK's start joins the session bus (the accessibility bridge), as do
  // GIO's first file and the registration below: a bus that never answers
  // is found out first, and kept off for this run.
  kvipc::settleSessionBus();
  if (!kvui::startGtk()) {
    std::fprintf(stderr,
                 "kovrelin-browser: no display to open its windows on (DISPLAY is not set or "
                 "cannot be reached)\n");
    return 1;
  }
  std::vector<std::string> absolute;
  for (const std::string& p : paths)
    absolute.push_back(FileRef::fromPath(p).path());
  kvipc::Role role = kvipc::start(kAppCreator, absolute, onOpenRequest, nullptr);
  kvui::setEndSignalsEndAtOnce(false);
  if (role == kvipc::Role::remote) {
    kvui::stop();
    return 0;
  }
  KVapp_Startup();
  // What the command line names is looked at on the browser's reader, as a
  // hand-over is, the window shown at once meanwhile; a remembered folder
  // that has gone is asked for only once it has been.
  KVapp_OpenDocuments(absolute);
  sayWhatBecameOfThePreferences();
  AEOpenDocument(absolute);
  // Requests of other starts wait until here: one that came while the
  // program started would otherwise run half-way through it (the UI
  // library pumps its events) and open a browser before the first one.
  kvipc::acceptRequests();
  kvui::runApplicationLoop();
  const int status = KVapp_ExitStatus(kvui::sessionEnd());
  if (!KVapp_Shutdown()) {
    // What the workers still hold is left to the process's end: freeing it
    // under them could end the program with a fault instead of its status.
    std::fflush(nullptr);
    kvquit::exitNow(status);
  }
  kvui::stop();
  // A thread still held in a call on a disk that does not answer keeps the
  // process until the call returns: the display is let go before.
  kvui::closeDisplay();
  return status;
}

int KVapp_ExitStatus(kvui::SessionEnd why)
{
  return why == kvui::SessionEnd::displayLost ? 1 : 0;
}
