#include "app/browserlisting.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/services.h"
#include "document/treefile.h"
#include "foundation/folders.h"
#include "foundation/iodata.h"
#include "platform/disks.h"
#include "platform/pathwalk.h"
#include "platform/quitwatch.h"

namespace {

std::atomic<BrowserTreeListProc> gTreeListProc{Browser_ListTrees};

// Folders on disk (device and inode): the folder a listing is made of and
// the folders above it, to keep a link that leads back up from being taken
// for a subfolder, and the subfolders a look has gone down into. Only a
// link needs it: the folders above are asked for (one look by path each, a
// far disk asked for every part of each path) the first time a link is
// met, never for a listing of folders and files alone.
class FolderChain
{
public:
  explicit FolderChain(FileRef folder) : folder_(std::move(folder)) {}

  bool holds(const kvfs::FolderId& id)
  {
    if (std::find(below_.begin(), below_.end(), id) != below_.end())
      return true;
    if (!above_)
      above_ = idsUpFrom(folder_);
    return std::find(above_->begin(), above_->end(), id) != above_->end();
  }
  void enter(const kvfs::FolderId& id) { below_.push_back(id); }
  void leave() { below_.pop_back(); }

private:
  static std::vector<kvfs::FolderId> idsUpFrom(const FileRef& folder)
  {
    std::vector<kvfs::FolderId> ids;
    for (FileRef place = folder;; place = place.parentRef()) {
      kvfs::FolderId id;
      if (kvfs::folderId(place, id))
        ids.push_back(id);
      if (place.name.empty())
        break;
    }
    return ids;
  }

  FileRef folder_;
  std::optional<std::vector<kvfs::FolderId>> above_;
  std::vector<kvfs::FolderId> below_;
};

// The item, listed in a folder whose chain is `chain`, is a subfolder the
// browser takes: a folder, or a link to a folder that is not on the chain.
// Its own id goes to `id`.
bool takenSubfolder(const FileRef& item, const FileInfo& info, FolderChain& chain,
                    kvfs::FolderId& id)
{
  if (!info.targetIsFolder || !kvfs::folderId(item, id))
    return false;
  return !info.isLink || !chain.holds(id);
}

// What an item that cannot be reached is, by the error (errno) its disk
// answered with: gone only where nothing is there (the item, or what its
// link leads to); a link that leads round a loop; else unreadable, the
// error kept in `diskError` (an input/output error, a disk that does not
// answer or is no longer connected, no permission on the way).
BrowserSubfolderUse unreachable(int error, int* diskError)
{
  if (error == ENOENT || error == ENOTDIR)
    return BrowserSubfolderUse::gone;
  if (error == ELOOP)
    return BrowserSubfolderUse::loops;
  if (diskError != nullptr)
    *diskError = error;
  return BrowserSubfolderUse::unreadable;
}

// The error (errno) a look at what the item leads to answers with; 0 when
// it answers.
int reachError(const FileRef& item)
{
  struct stat st;
  return ::stat(item.path().c_str(), &st) == 0 ? 0 : errno;
}

// The same of the item itself, a link not followed.
int lookError(const FileRef& item)
{
  struct stat st;
  return ::lstat(item.path().c_str(), &st) == 0 ? 0 : errno;
}

// Why a disk that answered with `error` (errno) keeps a subfolder from
// being opened, in the program's words.
std::string diskErrorText(int error)
{
  if (error == ENOTCONN)
    return "its disk is no longer connected";
  return App_FileFailureText(kvfs::errnoToOSErr(error), false);
}

// Why a listed item that takenSubfolder does not take is refused.
BrowserSubfolderUse refusalOf(const FileRef& item, const FileInfo& info, int* diskError)
{
  kvfs::FolderId id;
  if (info.targetIsFolder) {
    if (!kvfs::folderId(item, id))
      return unreachable(reachError(item), diskError);
    // Not taken, so a link to a folder on the chain: its own or one above.
    kvfs::FolderId own;
    const bool toItsOwnFolder = kvfs::folderId(item.parentRef(), own) && own == id;
    return toItsOwnFolder ? BrowserSubfolderUse::leadsBack : BrowserSubfolderUse::leadsOut;
  }
  if (!info.isLink)
    return BrowserSubfolderUse::notAFolder;
  // Where the link ends: nowhere, in a loop of links, on a disk that
  // answers with an error, or at something else.
  if (const int error = reachError(item))
    return unreachable(error, diskError);
  return BrowserSubfolderUse::notAFolder;
}

// The flag that stops this thread's walks, beside a quit (BrowserWalksStop).
thread_local const std::atomic<bool>* tWalksStop = nullptr;

bool walkStopped()
{
  return kvquit::requested() || (tWalksStop != nullptr && tWalksStop->load());
}

// One item of a folder as the browser's walks see it. An item on another
// disk than the folder (a mount point in it, a link that leads to another
// disk) is not looked at: a walk of the folder touches its own disk alone,
// so that a disk beside it that does not answer never holds it up.
struct WalkItem
{
  std::string name;
  FileInfo info;
  bool elsewhere = false;  // on another disk: only what its place tells is known
  std::string leadsTo;     // a link: where it leads, walked as far as the folder's disks
};

// The disks a listing of the folder may read: the folder's own (by its
// open descriptor: its path may pass a link) and those of the folders on
// the way to it, which answered as it was opened.
std::vector<std::string> disksOnTheWay(int folderFd, const std::string& folder)
{
  std::vector<std::string> disks;
  struct stat st;
  if (::fstat(folderFd, &st) == 0)
    disks.push_back(kvfs::diskOfDevice(uint64_t(st.st_dev)));
  for (size_t slash = 0; slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    std::string disk = kvfs::diskOfPath(slash == 0 ? std::string("/") : folder.substr(0, slash));
    if (std::find(disks.begin(), disks.end(), disk) == disks.end())
      disks.push_back(std::move(disk));
  }
  std::string own = kvfs::diskOfPath(folder);
  if (std::find(disks.begin(), disks.end(), own) == disks.end())
    disks.push_back(std::move(own));
  return disks;
}

// The text of the link `name` in the open folder, read through the link's
// own descriptor; empty when it cannot be read.
std::string linkText(int folderFd, const char* name)
{
  const kvfs::UniqueFd link(::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!link.valid())
    return {};
  char text[4096];
  const ssize_t length = ::readlinkat(link.get(), "", text, sizeof text);
  if (length <= 0 || size_t(length) >= sizeof text)
    return {};
  return std::string(text, size_t(length));
}

// Follows the link `name` in the open folder as far as the disks the
// listing may read, link by link (a link to a link too): its status where
// it ends on one of them, else elsewhere, with where it leads.
void followLink(int folderFd, const std::string& folder, const std::vector<std::string>& disks,
                WalkItem& item)
{
  const std::string text = linkText(folderFd, item.name.c_str());
  if (text.empty())
    return;
  kvfs::LinkWalk walk(text.front() == '/' ? text : folder + "/" + text);
  while (!walk.done() && std::find(disks.begin(), disks.end(), walk.nextDisk()) != disks.end() &&
         !walkStopped())
    walk.step();
  item.leadsTo = walk.path();
  if (!walk.done()) {
    item.elsewhere = true;
    return;
  }
  struct stat st;
  // A link that leads nowhere, or round a loop, leads to nothing.
  const bool reached =
      walk.error() == 0 && ::fstatat(AT_FDCWD, item.leadsTo.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  FileInfo& info = item.info;
  info.targetIsFolder = reached && S_ISDIR(st.st_mode);
  info.targetIsFile = reached && S_ISREG(st.st_mode);
  info.size = info.targetIsFile ? int64_t(st.st_size) : 0;
}

// The stored type of a file in the open folder (none on a disk that keeps
// none), asked through a descriptor of its own opened in the open folder:
// a look by its path would ask a far disk for every part of the path again.
void readStoredType(int folderFd, const std::string& folder, bool typesKept, WalkItem& item)
{
  if (!typesKept)
    return;
  FileInfo& info = item.info;
  const kvfs::UniqueFd file(
      info.isLink ? -1 : ::openat(folderFd, item.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  const std::string path =
      file.valid() ? "/proc/self/fd/" + std::to_string(file.get()) : folder + "/" + item.name;
  kvfs::readTypeAndCreator(path, info.fileType, info.creator);
}

// The item's status, asked of the open folder by its name, without
// following a link; a link is followed by a walk of its own (followLink).
void lookAt(int folderFd, const std::string& folder, const std::vector<std::string>& disks,
            bool typesKept, WalkItem& item)
{
  struct stat st;
  // An item gone since the folder was read is listed without its status.
  if (::fstatat(folderFd, item.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return;
  FileInfo& info = item.info;
  info.isFolder = S_ISDIR(st.st_mode);
  info.isLink = S_ISLNK(st.st_mode);
  info.targetIsFolder = info.isFolder;
  info.targetIsFile = S_ISREG(st.st_mode);
  info.size = info.targetIsFile ? int64_t(st.st_size) : 0;
  if (info.isLink) {
    followLink(folderFd, folder, disks, item);
    if (item.elsewhere)
      return;
  }
  // Only a file's stored type tells whether it is a tree: a folder's is
  // never asked of a far disk.
  if (!info.targetIsFolder)
    readStoredType(folderFd, folder, typesKept, item);
}

// A file the folder's listing says is a regular file, whose name says it
// is a tree: its size, the one thing a status would add, matters only to a
// file whose type its bytes may tell, so a far disk is asked nothing but
// its stored type, where the disk keeps types.
bool namedTreeFile(const dirent& entry)
{
  return entry.d_type == DT_REG && kvfs::typeFromName(entry.d_name) == kTreeFileType;
}

// The folder's items, sorted by name byte-wise, each looked at but those on
// another disk; a walk no longer wanted ends between two items, with what
// it found by then.
std::vector<WalkItem> itemsOf(const FileRef& folder)
{
  std::vector<WalkItem> items;
  const std::string path = folder.path();
  DIR* dir = path.empty() ? nullptr : ::opendir(path.c_str());
  if (!dir)
    return items;
  const std::string disk = kvfs::diskOfPath(path);
  const std::string inside = path == "/" ? std::string() : path;
  const std::vector<std::string> disks = disksOnTheWay(::dirfd(dir), path);
  const bool typesKept = kvfs::keepsStoredCodes(::dirfd(dir));
  while (!walkStopped()) {
    const dirent* entry = ::readdir(dir);
    if (!entry)
      break;
    WalkItem item;
    item.name = entry->d_name;
    if (item.name == "." || item.name == "..")
      continue;
    // A folder another disk is mounted on (known by the mount table alone:
    // a look at it would ask that disk).
    const bool mayBeMount = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
    if (mayBeMount && kvfs::diskOfPath(inside + "/" + item.name) != disk) {
      item.elsewhere = true;
      item.info.isFolder = item.info.targetIsFolder = true;
    } else if (entry->d_type == DT_DIR) {
      // The folder's listing tells a folder already: a far disk is asked
      // nothing more for it.
      item.info.isFolder = item.info.targetIsFolder = true;
    } else if (namedTreeFile(*entry)) {
      item.info.targetIsFile = true;
      readStoredType(::dirfd(dir), inside, typesKept, item);
    } else {
      lookAt(::dirfd(dir), inside, disks, typesKept, item);
    }
    items.push_back(std::move(item));
  }
  ::closedir(dir);
  std::sort(items.begin(), items.end(),
            [](const WalkItem& a, const WalkItem& b) { return a.name < b.name; });
  return items;
}

// An item on another disk that may be a subfolder with trees: a folder
// mounted there, or a link whose name does not say it is a tree file.
bool maybeSubfolder(const WalkItem& item)
{
  return item.info.isFolder || kvfs::typeFromName(item.name) != kTreeFileType;
}

// A tree file among the folder's items (gIOdata's type list is the tree
// type): a file, or a link to one, of that type; a link to another disk
// whose name says so.
// A quit ends the search (each item may cost a read): nothing found.
bool holdsTreeAmong(const FileRef& folder, const std::vector<WalkItem>& items)
{
  for (const WalkItem& item : items) {
    if (walkStopped())
      return false;
    if (item.elsewhere
            ? !maybeSubfolder(item)
            : !item.info.targetIsFolder && matchtypeprocptr(folder.child(item.name), item.info))
      return true;
  }
  return false;
}

bool holdsOwnTrees(const FileRef& folder)
{
  return holdsTreeAmong(folder, itemsOf(folder));
}

// One of the folder's subfolders (chain: the folder's, the folder's own id
// last) holds a tree itself; those on another disk are not looked into.
bool holdsTreesBelow(const FileRef& folder, const std::vector<WalkItem>& items, FolderChain& chain)
{
  for (const WalkItem& item : items) {
    if (walkStopped())
      return false;
    const FileRef child = folder.child(item.name);
    // A folder that is no link is looked into as it is: its listing says
    // whether it is still there.
    kvfs::FolderId id;
    const bool taken =
        (item.info.isFolder && !item.info.isLink) || takenSubfolder(child, item.info, chain, id);
    if (!item.elsewhere && taken && holdsOwnTrees(child))
      return true;
  }
  return false;
}

}  // namespace

BrowserWalksStop::BrowserWalksStop(const std::atomic<bool>* stop) : before_(tWalksStop)
{
  tWalksStop = stop;
}

BrowserWalksStop::~BrowserWalksStop()
{
  tWalksStop = before_;
}

namespace {

// The subfolder (its id `id`, of a folder whose chain is `chain`) holds a
// tree itself or in one of its own subfolders, or may (it cannot be read).
bool mayHoldTrees(const FileRef& item, const kvfs::FolderId& id, FolderChain& chain)
{
  if (kvfs::canListFolder(item) != 0)
    return true;
  // Its own trees first: one listing of it answers most folders.
  const std::vector<WalkItem> inside = itemsOf(item);
  chain.enter(id);
  const bool holds = holdsTreeAmong(item, inside) || holdsTreesBelow(item, inside, chain);
  chain.leave();
  return holds;
}

}  // namespace

std::vector<std::string> Browser_ListSubfolders(const FileRef& folder,
                                                const std::string& holdsOwnTrees,
                                                std::map<std::string, std::string>* linksTo,
                                                std::set<std::string>* elsewhere,
                                                std::vector<std::string>* unlooked)
{
  SetTypeList(kTreeFileType);
  FolderChain chain(folder);
  std::vector<std::string> names;
  const auto take = [&](WalkItem& item) {
    if (linksTo && item.info.isLink)
      (*linksTo)[item.name] = item.leadsTo;
    names.push_back(std::move(item.name));
  };
  for (WalkItem& entry : itemsOf(folder)) {
    if (walkStopped())
      break;
    // On another disk: listed without a look, as a folder that cannot be
    // read is, since it may hold trees.
    if (entry.elsewhere) {
      if (maybeSubfolder(entry)) {
        if (elsewhere)
          elsewhere->insert(entry.name);
        take(entry);
      }
      continue;
    }
    // A folder that is no link is listed as it is: it is looked into,
    // and its place asked for, once it is looked at by itself.
    if (unlooked && entry.info.isFolder && entry.name != holdsOwnTrees) {
      unlooked->push_back(entry.name);
      take(entry);
      continue;
    }
    // The folder the caller has just listed trees in, no link: taken
    // without a look at it (a far disk would be asked for its whole path).
    if (entry.info.isFolder && !holdsOwnTrees.empty() && entry.name == holdsOwnTrees) {
      take(entry);
      continue;
    }
    const FileRef item = folder.child(entry.name);
    kvfs::FolderId id;
    if (!takenSubfolder(item, entry.info, chain, id))
      continue;
    if (!holdsOwnTrees.empty() && entry.name == holdsOwnTrees) {
      take(entry);
      continue;
    }
    if (unlooked) {
      unlooked->push_back(entry.name);
      take(entry);
      continue;
    }
    if (mayHoldTrees(item, id, chain))
      take(entry);
  }
  return names;
}

bool Browser_SubfolderHoldsTrees(const FileRef& folder, const std::string& name)
{
  SetTypeList(kTreeFileType);
  const FileRef item = folder.child(name);
  FileInfo info;
  FolderChain chain(folder);
  kvfs::FolderId id;
  if (kvfs::getInfo(item, info) == 0 && takenSubfolder(item, info, chain, id))
    return mayHoldTrees(item, id, chain);
  // One its disk answers with an error for may hold trees, as one the user
  // may not read.
  return Browser_SubfolderUse(folder, name) == BrowserSubfolderUse::unreadable;
}

BrowserSubfolderUse Browser_SubfolderUse(const FileRef& folder, const std::string& name,
                                         int* diskError)
{
  const FileRef item = folder.child(name);
  FileInfo info;
  if (kvfs::getInfo(item, info) != 0) {
    // An item that answers just after it did not is on a disk that errs.
    const int error = lookError(item);
    return unreachable(error != 0 ? error : EIO, diskError);
  }
  kvfs::FolderId id;
  FolderChain chain(folder);
  if (takenSubfolder(item, info, chain, id))
    return BrowserSubfolderUse::enter;
  return refusalOf(item, info, diskError);
}

std::string Browser_SubfolderRefusal(BrowserSubfolderUse use, int diskError)
{
  switch (use) {
    case BrowserSubfolderUse::notAFolder:
      return "it is no longer a folder";
    case BrowserSubfolderUse::gone:
      return "it is no longer there";
    case BrowserSubfolderUse::unreadable:
      return diskErrorText(diskError);
    case BrowserSubfolderUse::leadsBack:
      return "it leads back into its own folder";
    case BrowserSubfolderUse::leadsOut:
      return "it leads out of this folder";
    case BrowserSubfolderUse::loops:
      return "it is a link that leads round in a loop";
    case BrowserSubfolderUse::enter:
      break;
  }
  return {};
}

bool Browser_HoldsOwnTrees(const FileRef& folder)
{
  SetTypeList(kTreeFileType);
  return holdsOwnTrees(folder);
}

bool Browser_HoldsTreesBelow(const FileRef& folder)
{
  SetTypeList(kTreeFileType);
  FolderChain chain(folder);
  return holdsTreesBelow(folder, itemsOf(folder), chain);
}

bool Browser_HoldsFolders(const FileRef& folder)
{
  for (const WalkItem& item : itemsOf(folder))
    if (item.elsewhere ? maybeSubfolder(item) : item.info.targetIsFolder)
      return true;
  return false;
}

std::vector<FileRef> Browser_ListTrees(const FileRef& folder)
{
  SetTypeList(kTreeFileType);
  std::vector<FileRef> trees;
  for (const WalkItem& item : itemsOf(folder)) {
    if (walkStopped())
      break;
    // A link to another disk counts by its name: its read waits on its own
    // disk's lanes, never on the folder's.
    FileRef tree = folder.child(item.name);
    if (item.elsewhere ? !maybeSubfolder(item)
                       : !item.info.targetIsFolder && matchtypeprocptr(tree, item.info))
      trees.push_back(std::move(tree));
  }
  return trees;
}

BrowserTreeListProc Browser_SetTreeListProc(BrowserTreeListProc proc)
{
  const BrowserTreeListProc previous = gTreeListProc;
  gTreeListProc = proc ? proc : Browser_ListTrees;
  return previous;
}

void BrowserListing::List(const FileRef& folder)
{
  folder_ = folder;
  names_.clear();
  // The items of the folder itself: their names are enough to rebuild them.
  for (FileRef& item : gTreeListProc.load()(folder))
    names_.push_back(std::move(item.name));
}

void BrowserListing::Clear()
{
  folder_ = FileRef{};
  names_.clear();
}

int16_t BrowserListing::Page(int32_t first, FileRef* page, int16_t size) const
{
  const int32_t count = Count();
  const int32_t start = std::clamp(first, 0, count);
  const int16_t stored = int16_t(std::clamp(count - start, 0, int32_t(size)));
  for (int16_t k = 0; k < size; ++k)
    page[k] = k < stored ? folder_.child(names_[size_t(start + k)]) : FileRef{};
  return stored;
}

int32_t BrowserListing::Find(const std::string& name) const
{
  const auto found = std::find(names_.begin(), names_.end(), name);
  return found == names_.end() ? -1 : int32_t(found - names_.begin());
}
