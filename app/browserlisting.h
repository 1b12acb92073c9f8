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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "document/treefile.h"
#include "platform/files.h"
#include "platform/pathwalk.h"

// A tree file read ahead of its box's drawing: its bytes once the read is
// done (the read itself runs on the reader), and what waits for them.
class BrowserReadAhead
{
public:
  using Next = std::function<void(std::shared_ptr<const KVtreeFileBytes>)>;
  // The bytes; null while the read is under way.
  std::shared_ptr<const KVtreeFileBytes> Bytes() const;
  // Has `next` called with the bytes on the reading thread, as the read
  // ends; false, and `next` dropped, when it has ended already (Bytes()).
  bool Then(Next next);
  // The read has ended: each `next` is called, once.
  void Done(KVtreeFileBytes bytes);
  // No longer wanted (the tree is not on the page): a read not started
  // then reads nothing.
  void Drop() { dropped_ = true; }
  bool Dropped() const { return dropped_; }

private:
  std::atomic<bool> dropped_{false};
  mutable std::mutex lock_;
  std::shared_ptr<const KVtreeFileBytes> bytes_;
  std::vector<Next> next_;
};

// A folder the browser has listed, opened for its listing: what follows
// the listing (the looks into its subfolders, its trees' reads) is asked
// of its descriptor, never of its path again, so that a far disk is asked
// for the parts of the path once, and what is read is what was listed.
// The descriptor stays open while the listing holds it, until the listing
// lets it go, and while a read through it runs: no longer, so that a disk
// the folder lies on can be unmounted while the browser shows it. What the
// listing found stays with the listing. Shared by the listing that opened
// it and the reads under way in it.
class BrowserOpenFolder
{
public:
  // Takes the descriptor `fd` of the folder.
  BrowserOpenFolder(FileRef folder, int fd);

  const FileRef& Folder() const { return folder_; }
  // The disk the descriptor lies on (kvfs::diskOfDevice); empty where it
  // cannot be told.
  const std::string& Disk() const { return disk_; }
  // The descriptor, while it is held; null once no one holds it.
  std::shared_ptr<const kvfs::UniqueFd> Descriptor() const { return fd_.lock(); }
  // The listing's own hold on the descriptor let go.
  void LetGo() const;

  // The items its listing found to be regular files (no link), by name:
  // read through the descriptor, on the disk's lanes. Filled by the
  // listing, read once it is done.
  std::set<std::string> files;
  // The trees of the page its listing shows first, read ahead by name
  // (BrowserListing::ReadAhead): taken once by that page's boxes, once by
  // the preview (Browser_TakeReadAhead); a later page or preview reads
  // anew.
  struct Ahead
  {
    std::mutex lock;
    bool settled = false;  // the page's trees known (BrowserListing::ReadAhead)
    std::map<std::string, std::shared_ptr<BrowserReadAhead>> trees;
    bool pageTook = false;
    bool previewTook = false;
  };
  mutable Ahead ahead;

private:
  FileRef folder_;
  std::string disk_;
  mutable std::mutex holdLock_;
  mutable std::shared_ptr<const kvfs::UniqueFd> held_;
  std::weak_ptr<const kvfs::UniqueFd> fd_;
};

// The folder of that path as the newest listing of it that still lives
// holds it open; null when none does.
std::shared_ptr<const BrowserOpenFolder> Browser_ListedFolder(const std::string& path);
// The trees read ahead in the folder for its first page (preview false)
// or its first preview (true), by name: given once for each, then empty.
std::map<std::string, std::shared_ptr<BrowserReadAhead>> Browser_TakeReadAhead(
    const BrowserOpenFolder& open, bool preview);
// The tree file `name` of the open folder, opened through its descriptor
// `held` (the folder's, held open for the read) and read as
// KV_readTreeFileBytes reads a file (its `file` the tree's own path); by
// its path where no descriptor is held.
KVtreeFileBytes Browser_ReadTreeIn(const BrowserOpenFolder& open,
                                   const std::shared_ptr<const kvfs::UniqueFd>& held,
                                   const std::string& name);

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
  // Lists the folder (one walk), held open from then on where the
  // default lister lists it; what was listed before is forgotten. With
  // `readAheadCount`, the trees of a first page of that many are read
  // ahead as soon as the listing tells them (ReadAhead): where the first
  // entries the system gives at once hold no more trees than the page,
  // those of them whose names say so are read ahead from then on, while
  // the listing goes on.
  void List(const FileRef& folder, int32_t readAheadCount = 0);
  // Why the listed folder's items cannot be listed and opened, as
  // kvfs::canListFolder says it (asked of the open folder where it is).
  OSErr CanList() const;
  // Starts reading the `count` trees from position `first` on, each on
  // the reader of the folder's disk, for the page drawn first from the
  // listing, and drops what the listing read ahead besides; once a
  // listing, and only the trees read through the open folder.
  void ReadAhead(int32_t first, int32_t count) const;
  // The folder no longer held open by the listing: it stays open while
  // the reads started from it run.
  void LetGo() const;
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
  // The folder as its listing opened it (none where it did not open, or
  // a lister of the tests' listed it).
  std::shared_ptr<BrowserOpenFolder> open_;
};
