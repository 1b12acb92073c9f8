// What a browser window shows of the file system, as a value: the shown and
// top folders, the subfolders of the shown folder that hold trees (the
// buttons show a group of them), the selected one, its trees, the first
// tree of the page, and why a page without trees holds none. Every move
// that reads the disk (a folder shown, a subfolder opened, the parent
// folder, a file shown in its folder) is a function of a copy of it: the
// window runs it on the browser's reader (app/browserreader.h) and takes
// the copy in its own's place once it is read, so that its main thread
// never waits on the file system. Page turns read nothing.
//
// The moves follow the listing's rules (app/browserlisting.h): a subfolder
// is looked at again when it is used, and one that can no longer be
// entered is dropped, with why.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/browserlisting.h"
#include "foundation/fileio.h"
#include "platform/files.h"
#include "platform/filewatch.h"

// The buttons: 22 subfolders, or 21 and one that shows the next ones.
inline constexpr int16_t kBrowserFolderButtons = 22;
inline constexpr int16_t kBrowserFolderPage = 32;

struct BrowserFolder
{
  FileRef shown;
  FileRef top;
  // Every subfolder of the shown folder that holds trees, by name, in the
  // folder's order; the buttons show them from firstListed on.
  std::vector<std::string> listed;
  int32_t firstListed = 0;
  // Where the listed subfolders that are links lead, walked as far as the
  // listing read.
  std::map<std::string, std::string> linksTo;
  // The listed subfolders on another disk than the shown folder (a mount
  // point, a link that leads there): never read by a move of the shown
  // folder, only by one onto them, on their own disk's lanes.
  std::set<std::string> elsewhere;
  // The subfolders beside a named one not looked into yet, in order: the
  // named folder's page comes first, with them listed each in its place, so
  // that its button is where a fresh listing puts it; each of them is then
  // looked into by a task of its own (BrowserFolder_LookAtUnlooked), its
  // button dropped when it is found to hold no trees
  // (BrowserFolder_TakeLooked). A move that uses one before its answer
  // looks into it itself.
  std::vector<std::string> unlooked;
  // The selected subfolder, by its button (0 .. buttons - 1).
  int16_t selected = 0;
  // The selected subfolder's trees, and the first one of the page.
  BrowserListing trees;
  int32_t firstFile = 0;
  // Why the first page holds no tree, read with the folder: empty while
  // it holds trees.
  std::string emptyText;
  // The folder whose listing that text refuses (the shown folder, or the
  // selected subfolder), with its stamp as it was refused: what the window
  // watches for the change that ends the refusal. An empty path when the
  // page refuses nothing.
  kvwatch::WatchedFile refused;

  // How many buttons show subfolders, and whether the last shows the next
  // ones.
  bool MoreFolders() const;
  int16_t ButtonCount() const;
  // The first listed subfolder of the group of buttons that shows listed
  // subfolder `index`.
  int32_t GroupOf(int32_t index) const;
  // Button k's subfolder; empty for a button without one.
  FileRef Button(int16_t k) const;
  // Where the listed subfolder of that name lies: where it leads when it is
  // a link, as far as the listing walked it (the place a move into it
  // walks on from to its disk).
  FileRef PlaceOf(const std::string& name) const;
  bool HasSelection() const { return selected >= 0 && selected < ButtonCount(); }
  // Why the page from firstFile on holds no tree, in the program's words.
  std::string PageText() const;
};

// What a move asks of the window besides the folder it leaves: the tree of
// the page to select, and what to say.
struct BrowserFolderMove
{
  // The move changed nothing (a folder that cannot be read, a file not
  // found in its folder): the window stays as it was.
  bool unchanged = false;
  // The page's trees and selection are those the window had: only the
  // buttons changed (a subfolder not selected was dropped).
  bool pageKept = false;
  // The shown folder is the top folder: the user is asked for another.
  bool askForFolder = false;
  // The tree of the page selected (0 unless a file was shown), and, for a
  // file shown, rendered and named as a click on it would.
  int16_t selectedFile = 0;
  bool showSelected = false;
  // Said in an alert once the folder is shown (or, unchanged, instead).
  std::string alert;
  // With alert: the folder the user named could not be opened, with why.
  FileRef cannotOpen;
  OSErr cannotOpenError = 0;
  // The window's first folder: the remembered one had gone, the examples
  // are shown instead (the user is asked for another).
  bool rememberedGone = false;
};

// The moves. Each reads the disk, and changes `folder` only as the window
// shows it after the move.

// The folder shown, its subfolders listed, the first one's trees on the
// first page (Browser_Init without a question).
BrowserFolderMove BrowserFolder_Show(BrowserFolder& folder, const FileRef& shown);
// A folder the user named: one that cannot be read is said; one that holds
// trees itself is shown as its parent's selected subfolder; else shown.
BrowserFolderMove BrowserFolder_ShowNamed(BrowserFolder& folder, const FileRef& named);
// The record's tree file shown in its folder: the folder's parent shown, the folder
// selected, the page that holds the file, the file selected; a file that
// cannot be shown so is said, and nothing changes.
BrowserFolderMove BrowserFolder_ShowFile(BrowserFolder& folder, const frefinfos& record);
// Up one folder; at the top folder, nothing changes and the user is asked
// for another (askForFolder).
BrowserFolderMove BrowserFolder_Parent(BrowserFolder& folder);
// The selected subfolder's trees listed again, from the first page.
BrowserFolderMove BrowserFolder_ListAgain(BrowserFolder& folder);
// Button k clicked: its subfolder opened (a subfolder without trees of its
// own entered), or, for the last button of a long list, the next group;
// a subfolder that can no longer be entered is dropped and said; one whose
// disk answers with an error is said, its button kept, the window as it
// was.
BrowserFolderMove BrowserFolder_OpenButton(BrowserFolder& folder, int16_t k);
// "More folders..." pressed `times` times: the group of buttons that many
// groups on (the first again after the last), the first usable subfolder
// of it selected; only its trees are listed. Stops where the folder no
// longer has more folders than buttons.
BrowserFolderMove BrowserFolder_MoreFolders(BrowserFolder& folder, int32_t times);
// The shown folder's listed subfolder of that name opened as a click on its
// button opens it: what a click names stays what it means when the move
// waits behind a read. A name no longer listed changes nothing.
BrowserFolderMove BrowserFolder_OpenSubfolder(BrowserFolder& folder, const std::string& name);

// The looks a window has handed over into the subfolders beside a named
// folder: for which shown folder, the names handed over and not answered
// yet (the window takes a name out as its answer comes), and whether they
// are still wanted (false once another folder is shown, or the window
// closed: a look not started then reads nothing).
struct BrowserUnlookedLooks
{
  FileRef shown;
  std::set<std::string> asked;
  std::shared_ptr<std::atomic<bool>> wanted;

  // The looks not started yet read nothing.
  void Drop();
};

// Looks into each subfolder the folder has not looked into yet and `looks`
// has not handed over: one after the other, on its disk's lane for what
// can wait (the subfolders on the shown folder's disk one walk to it, a
// link each by its own), and hands each answer to `take` (the folder shown
// then, the name, whether it holds trees) on the main thread once the
// application loop is back at its top; where reads are in place, each at
// once. Called at each move: a move within the shown folder hands over
// nothing twice, one to another drops what was handed over before.
using BrowserLookedProc =
    std::function<void(const FileRef& shown, const std::string& name, bool holdsTrees)>;
void BrowserFolder_LookAtUnlooked(const BrowserFolder& folder, BrowserUnlookedLooks& looks,
                                  BrowserLookedProc take);
// A subfolder looked into: no longer unlooked, and dropped from the buttons
// when it holds no trees, the selected subfolder kept selected in the group
// and place a fresh listing shows it in. False when nothing shown changed
// (another folder shown, the subfolder looked into before, or holding
// trees; the selected one, whose page shows, is kept).
bool BrowserFolder_TakeLooked(BrowserFolder& folder, const FileRef& shown, const std::string& name,
                              bool holdsTrees);
