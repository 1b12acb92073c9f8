// The tree files of the folder the browser pages through, listed in one
// walk when the browser enters the folder and kept while it stays there,
// and the browser's pages cut from that listing: any page, and the page
// that holds a given tree, without the folder being walked again. The
// listing's order is the folder's, byte-wise by name; only tree files
// count. A quit (kvquit::requested) ends every walk here between two
// items, with what it found by then: a folder of many items never holds
// the program's end up.
//
// Any thread, one walk a thread: the browser's reader walks for every
// window.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

// The names of the folder's subfolders whose trees the browser offers, in
// the folder's order (byte-wise by name), as many as it holds: each folder
// in it, and each symbolic link in it to a folder, that holds a tree file
// itself or in one of its own subfolders (taken alike). A link that leads
// back to the folder or to one above it (by the folder's path) is not
// taken: through it the browser would go round in circles. A subfolder the
// user may not read is listed too, since it may hold trees. So every
// subfolder listed, once entered, lists at least one subfolder that holds
// trees itself, or says why it cannot be read. Never through the tree
// lister below. `holdsOwnTrees` names a subfolder the caller has just found
// trees in (by its listing of them): it is taken without being listed again.
//
// The listing touches the folder's own disk alone (platform/disks.h) and
// those on the way to it: a link is never followed by the kernel there but
// walked link by link (kvfs::LinkWalk), and a folder another disk is
// mounted on, and a link that leads to another disk, however many links on
// (but for one whose name says it is a tree file), is listed without being
// looked into, as one the user may not read is; whether it holds trees is
// found once it is entered, on its own disk's lanes. `linksTo`, when
// given, gets where each link listed leads, walked as far as the listing
// reads: the place a move into it walks on from. `elsewhere`, when given,
// gets the names of the subfolders listed so, on another disk.
// `unlooked`, when given, gets the subfolders on the folder's disk that
// would be looked into (but holdsOwnTrees), in order, instead: they are
// listed as they are, each in its place, and Browser_SubfolderHoldsTrees
// tells later which of them a look would list.
std::vector<std::string> Browser_ListSubfolders(
    const FileRef& folder, const std::string& holdsOwnTrees = {},
    std::map<std::string, std::string>* linksTo = nullptr,
    std::set<std::string>* elsewhere = nullptr, std::vector<std::string>* unlooked = nullptr);
// The folder's subfolder of that name, looked at as it is now, is one
// Browser_ListSubfolders would list (looked into); one whose disk answers
// with an error may hold trees.
bool Browser_SubfolderHoldsTrees(const FileRef& folder, const std::string& name);

// While one lives, the walks here on its thread also end, between two
// items, once `stop` is raised (a folder no longer wanted): what they
// found by then is dropped by their caller.
class BrowserWalksStop
{
public:
  explicit BrowserWalksStop(const std::atomic<bool>* stop);
  ~BrowserWalksStop();
  BrowserWalksStop(const BrowserWalksStop&) = delete;
  BrowserWalksStop& operator=(const BrowserWalksStop&) = delete;

private:
  const std::atomic<bool>* before_;
};

// What a subfolder that Browser_ListSubfolders listed is when the browser
// comes to use it (a click on its button, the selection a group of buttons
// makes), looked at as it is now by the listing's rules: a folder, or a
// link to one, is entered, unless it is a link that leads back to the
// folder or above it; anything else is refused. One the user may not read
// is entered: its own page says why it cannot be read. One whose disk
// answers with an error (an input/output error, a disk that does not answer
// or is no longer connected) is there all the same: it is unreadable, the
// error (errno) going to `diskError` when given, never gone.
enum class BrowserSubfolderUse
{
  enter,
  notAFolder,  // a file, a pipe, a device, or a link to one
  gone,        // removed, or a link that leads nowhere (ENOENT)
  leadsBack,   // a link to the folder itself
  leadsOut,    // a link to a folder above it
  loops,       // a link that leads round a loop of links
  unreadable,  // its disk, or the one its link leads to, answers with an error
};
BrowserSubfolderUse Browser_SubfolderUse(const FileRef& folder, const std::string& name,
                                         int* diskError = nullptr);
// Why the browser refuses a subfolder, in the program's words ("it is no
// longer a folder"; for one unreadable, the disk's error: "the system
// reported an input/output error"); empty for one it enters.
std::string Browser_SubfolderRefusal(BrowserSubfolderUse use, int diskError = 0);
// The folder holds a tree file itself (links to files followed).
bool Browser_HoldsOwnTrees(const FileRef& folder);
// One of the subfolders that Browser_ListSubfolders would list holds a
// tree file itself (those on another disk are not looked into).
bool Browser_HoldsTreesBelow(const FileRef& folder);
// The folder holds a folder, or a link to one (those on another disk
// taken for folders).
bool Browser_HoldsFolders(const FileRef& folder);

// Lists the tree files (gIOdata's type list) of the folder itself, in
// order: the items the browser's pages show.
using BrowserTreeListProc = std::vector<FileRef> (*)(const FileRef& folder);

// The folder's own tree files, subfolders not walked. A link is walked as
// the subfolders' listing walks it: one that leads to another disk counts
// by its name alone.
std::vector<FileRef> Browser_ListTrees(const FileRef& folder);
// Replaces the lister every BrowserListing uses from then on (null: the
// default, Browser_ListTrees); returns the one it replaces. Tests count or
// make up listings through it.
BrowserTreeListProc Browser_SetTreeListProc(BrowserTreeListProc proc);

class BrowserListing
{
public:
  // Lists the folder (one walk); what was listed before is forgotten.
  void List(const FileRef& folder);
  // Nothing listed: every page is empty.
  void Clear();
  const FileRef& Folder() const { return folder_; }
  int32_t Count() const { return int32_t(names_.size()); }
  // The trees from position `first` on, at most `size` of them, into page
  // (which holds `size` slots; those past the trees are cleared). Returns
  // how many it stored: 0 for a page past the last tree.
  int16_t Page(int32_t first, FileRef* page, int16_t size) const;
  // The position of the listed tree of that name; -1 when the listing
  // does not hold it.
  int32_t Find(const std::string& name) const;

private:
  FileRef folder_;
  // The trees by name, inside folder_.
  std::vector<std::string> names_;
};
