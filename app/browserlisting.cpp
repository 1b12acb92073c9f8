#include "app/browserlisting.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

#include "app/browserreader.h"
#include "app/services.h"
#include "document/treefile.h"
#include "foundation/folders.h"
#include "foundation/iodata.h"
#include "platform/disks.h"
#include "platform/pathwalk.h"
#include "platform/quitwatch.h"
#include "platform/replace.h"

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

// The disks a listing of the folder may read: the folder's own (its open
// descriptor's, `own`: its path may pass a link) and those of the folders
// on the way to it, which answered as it was opened.
std::vector<std::string> disksOnTheWay(const std::string& own, const std::string& folder)
{
  std::vector<std::string> disks;
  if (!own.empty())
    disks.push_back(own);
  for (size_t slash = 0; slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    std::string disk = kvfs::diskOfPath(slash == 0 ? std::string("/") : folder.substr(0, slash));
    if (std::find(disks.begin(), disks.end(), disk) == disks.end())
      disks.push_back(std::move(disk));
  }
  std::string byPath = kvfs::diskOfPath(folder);
  if (std::find(disks.begin(), disks.end(), byPath) == disks.end())
    disks.push_back(std::move(byPath));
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

// The kernel's call that lists the extended attributes of a name in an
// open folder (listxattrat, Linux 6.13); older headers do not name it (465
// on x86-64 and ARM64 alike).
#ifdef SYS_listxattrat
constexpr long kListAttributesAt = SYS_listxattrat;
#else
constexpr long kListAttributesAt = 465;
#endif

// Set once the kernel did not know the call (one older than 6.13, or a
// filter of calls that answers so): the files' attributes are then asked
// through descriptors of their own.
std::atomic<bool> gNoListAttributesAt{false};

// The file `name` of the open folder, no link, carries no extended
// attribute at all, as the folder's descriptor tells in one call: most
// files, and so most trees, are known to have no stored codes without a
// descriptor of their own. False where it carries some, or the kernel
// cannot tell so.
bool carriesNoAttributes(int folderFd, const std::string& name)
{
  if (gNoListAttributesAt.load(std::memory_order_relaxed))
    return false;
  // Asked for the list's length alone.
  const long size =
      ::syscall(kListAttributesAt, folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW, nullptr, 0);
  if (size < 0 && errno == ENOSYS)
    gNoListAttributesAt.store(true, std::memory_order_relaxed);
  return size == 0;
}

// The stored type of a file in the open folder (none on a disk that keeps
// none), asked through a descriptor of its own opened in the open folder:
// a look by its path would ask a far disk for every part of the path again.
// A file without attributes is known so by the folder's descriptor alone.
void readStoredType(int folderFd, const std::string& folder, bool typesKept, WalkItem& item)
{
  if (!typesKept)
    return;
  FileInfo& info = item.info;
  if (!info.isLink && carriesNoAttributes(folderFd, item.name))
    return;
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

// The device and inode of an open descriptor, as the kernel last knew
// them: asking no disk (a far disk's attributes are not fetched again for
// what never changes while it is open). False where they cannot be had.
bool identityOf(int fd, kvfs::FolderId& id)
{
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &sx) == 0) {
    id =
        kvfs::FolderId{uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor)), uint64_t(sx.stx_ino)};
    return true;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0)
    return false;
  id = kvfs::FolderId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  return true;
}

// Holds the folder `fd` opened (null with errno set where it did not).
std::shared_ptr<BrowserOpenFolder> heldOpen(const FileRef& folder, int fd)
{
  return fd < 0 ? nullptr : std::make_shared<BrowserOpenFolder>(folder, fd);
}

// The folder opened for its listing by its path, as opendir opens it;
// without `followLink`, only where its path's last part is no link.
std::shared_ptr<BrowserOpenFolder> openFolder(const FileRef& folder, bool followLink = true)
{
  const std::string path = folder.path();
  if (path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  const int noFollow = followLink ? 0 : O_NOFOLLOW;
  return heldOpen(folder,
                  ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | noFollow | O_CLOEXEC));
}

// The open folder, where its id can be told (into `id`); else null.
std::shared_ptr<BrowserOpenFolder> withIdentity(std::shared_ptr<BrowserOpenFolder> open,
                                                kvfs::FolderId& id)
{
  const std::shared_ptr<const kvfs::UniqueFd> fd = open ? open->Descriptor() : nullptr;
  return fd && identityOf(fd->get(), id) ? open : nullptr;
}

// The folder `name` of the open folder, no link, opened through the open
// folder's descriptor: a far disk is asked for that name alone. Null
// where it cannot be (a link put there since, no permission to read it).
std::shared_ptr<BrowserOpenFolder> openFolderIn(const BrowserOpenFolder& parent,
                                                const std::string& name)
{
  const std::shared_ptr<const kvfs::UniqueFd> fd = parent.Descriptor();
  if (!fd) {
    errno = EBADF;
    return nullptr;
  }
  return heldOpen(parent.Folder().child(name),
                  ::openat(fd->get(), name.c_str(),
                           O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Why the open folder's items cannot be listed and opened, as
// kvfs::canListFolder says it, asked of the descriptor (one request of a
// far disk, where its path would ask one for each of its parts); by the
// path where the system cannot ask a descriptor (a kernel before 5.8).
OSErr canListOpen(const BrowserOpenFolder& open)
{
  if (const std::shared_ptr<const kvfs::UniqueFd> fd = open.Descriptor()) {
    if (::faccessat(fd->get(), "", R_OK | X_OK, AT_EMPTY_PATH) == 0)
      return 0;
    if (errno != ENOSYS && errno != EINVAL && errno != EPERM)
      return kvfs::errnoToOSErr(errno);
  }
  return kvfs::canListFolder(open.Folder());
}

// Hands each entry of the open folder (but "." and ".."), from where its
// descriptor stands, to `take`, read from the descriptor itself: no status
// of the folder is asked; `batchRead` is called after each batch of
// entries the system gave at once. Ends once a walk is no longer wanted,
// between two entries.
template <class Take, class BatchRead>
void forEachEntry(int fd, Take take, BatchRead batchRead)
{
  std::vector<char> block(32768);
  while (!walkStopped()) {
    const ssize_t got = ::getdents64(fd, block.data(), block.size());
    if (got <= 0)
      return;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block.data() + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      if (walkStopped())
        return;
      take(*entry);
    }
    batchRead();
  }
}

// What a listing is told of the items read so far, once the first batch of
// entries the system gave at once is read: most folders' whole listing.
using FirstBatchProc = std::function<void(const std::vector<WalkItem>&)>;

// What a look at an entry of an open folder needs to know of the folder:
// its descriptor, its disk by the mount table, its path ("" for the root),
// the disks its listing may read, whether the disk keeps stored codes.
struct FolderLook
{
  int fd = -1;
  std::string disk;
  std::string inside;
  std::vector<std::string> disks;
  bool typesKept = false;
};

// The entry as the browser's walks see it.
WalkItem lookAtEntry(const FolderLook& folder, const dirent64& entry)
{
  WalkItem item;
  item.name = entry.d_name;
  // A folder another disk is mounted on (known by the mount table alone:
  // a look at it would ask that disk).
  const bool mayBeMount = entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN;
  if (mayBeMount && kvfs::diskOfPath(folder.inside + "/" + item.name) != folder.disk) {
    item.elsewhere = true;
    item.info.isFolder = item.info.targetIsFolder = true;
  } else if (entry.d_type == DT_DIR) {
    // The folder's listing tells a folder already: a far disk is asked
    // nothing more for it.
    item.info.isFolder = item.info.targetIsFolder = true;
  } else if (entry.d_type == DT_REG && kvfs::typeFromName(item.name) == kTreeFileType) {
    // A file whose name says it is a tree: its size, the one thing a
    // status would add, matters only to a file whose type its bytes may
    // tell, so a far disk is asked nothing but its stored type, where the
    // disk keeps types.
    item.info.targetIsFile = true;
    readStoredType(folder.fd, folder.inside, folder.typesKept, item);
  } else {
    lookAt(folder.fd, folder.inside, folder.disks, folder.typesKept, item);
  }
  return item;
}

// The open folder's items, sorted by name byte-wise, each looked at but
// those on another disk; a walk no longer wanted ends between two items,
// with what it found by then. The items found to be regular files (no
// link) are noted in open.files. Reads the folder's entries from where
// its descriptor stands: once, after it was opened. `firstBatch`, when
// given, is told the items of the first batch.
std::vector<WalkItem> itemsOf(BrowserOpenFolder& open, const FirstBatchProc& firstBatch = {})
{
  std::vector<WalkItem> items;
  const std::shared_ptr<const kvfs::UniqueFd> held = open.Descriptor();
  if (!held)
    return items;
  FolderLook folder;
  folder.fd = held->get();
  const std::string path = open.Folder().path();
  folder.disk = kvfs::diskOfPath(path);
  folder.inside = path == "/" ? std::string() : path;
  folder.disks = disksOnTheWay(open.Disk(), path);
  folder.typesKept = kvfs::keepsStoredCodes(folder.fd);
  bool first = true;
  std::vector<std::string> namesOfWrites;
  auto add = [&](const dirent64& entry) {
    WalkItem item = lookAtEntry(folder, entry);
    if (item.info.targetIsFile && !item.info.isLink && !item.elsewhere)
      open.files.insert(item.name);
    items.push_back(std::move(item));
  };
  forEachEntry(
      folder.fd,
      [&](const dirent64& entry) {
        // What a write of the program left beside a file is no item of the
        // user's: looked at once the listing is read.
        if (kvfs::isNameOfAWrite(entry.d_name)) {
          namesOfWrites.emplace_back(entry.d_name);
          return;
        }
        add(entry);
      },
      [&] {
        if (std::exchange(first, false) && firstBatch)
          firstBatch(items);
      });
  // A write cut short (a crash, the session's end) may have left the
  // user's only copy of a file aside: the first look at the folder in a
  // run puts it back at its name, where the listing shows it.
  for (const std::string& name : kvfs::putBackLeftFiles(folder.fd, path, namesOfWrites)) {
    dirent64 entry{};
    entry.d_type = DT_UNKNOWN;
    if (name.size() >= sizeof entry.d_name)
      continue;
    std::memcpy(entry.d_name, name.c_str(), name.size() + 1);
    add(entry);
  }
  std::sort(items.begin(), items.end(),
            [](const WalkItem& a, const WalkItem& b) { return a.name < b.name; });
  return items;
}

// The folder's items, the folder opened by its path.
std::vector<WalkItem> itemsOf(const FileRef& folder)
{
  const std::shared_ptr<BrowserOpenFolder> open = openFolder(folder);
  return open ? itemsOf(*open) : std::vector<WalkItem>{};
}

// An item on another disk that may be a subfolder with trees: a folder
// mounted there, or a link whose name does not say it is a tree file.
bool maybeSubfolder(const WalkItem& item)
{
  return item.info.isFolder || kvfs::typeFromName(item.name) != kTreeFileType;
}

// The folder's item is a tree file (gIOdata's type list is the tree
// type): a file, or a link to one, of that type; a link to another disk
// whose name says so (its read waits on its own disk's lanes, never on the
// folder's).
bool isTree(const FileRef& folder, const WalkItem& item)
{
  return item.elsewhere
             ? !maybeSubfolder(item)
             : !item.info.targetIsFolder && matchtypeprocptr(folder.child(item.name), item.info);
}

// A tree file among the folder's items.
// A quit ends the search (each item may cost a read): nothing found.
bool holdsTreeAmong(const FileRef& folder, const std::vector<WalkItem>& items)
{
  for (const WalkItem& item : items) {
    if (walkStopped())
      return false;
    if (isTree(folder, item))
      return true;
  }
  return false;
}

bool holdsOwnTrees(const FileRef& folder)
{
  return holdsTreeAmong(folder, itemsOf(folder));
}

// The listed item of the open folder `parent` (when given) is a subfolder
// that holds a tree itself: one that is a folder and no link is looked
// into through the open folder, any other by its path.
bool subfolderHoldsOwnTrees(const BrowserOpenFolder* parent, const FileRef& child,
                            const WalkItem& item)
{
  if (parent && item.info.isFolder && !item.info.isLink)
    if (const std::shared_ptr<BrowserOpenFolder> sub = openFolderIn(*parent, item.name))
      return holdsTreeAmong(sub->Folder(), itemsOf(*sub));
  return holdsOwnTrees(child);
}

// One of the folder's subfolders (chain: the folder's, the folder's own id
// last) holds a tree itself; those on another disk are not looked into.
// `open`, when given, is the folder held open.
bool holdsTreesBelow(const BrowserOpenFolder* open, const FileRef& folder,
                     const std::vector<WalkItem>& items, FolderChain& chain)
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
    if (!item.elsewhere && taken && subfolderHoldsOwnTrees(open, child, item))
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

// The subfolder `item` (its id `id`, of a folder whose chain is `chain`),
// held open as `sub` (null where it did not open), holds a tree itself or
// in one of its own subfolders, or may (it cannot be read).
bool mayHoldTrees(const std::shared_ptr<BrowserOpenFolder>& sub, const FileRef& item,
                  const kvfs::FolderId& id, FolderChain& chain)
{
  // One that cannot be opened is listed when it may not be read.
  if (!sub)
    return kvfs::canListFolder(item) != 0;
  if (canListOpen(*sub) != 0)
    return true;
  // Its own trees first: one listing of it answers most folders.
  const std::vector<WalkItem> inside = itemsOf(*sub);
  chain.enter(id);
  const bool holds =
      holdsTreeAmong(item, inside) || holdsTreesBelow(sub.get(), item, inside, chain);
  chain.leave();
  return holds;
}

// A listed item of the open folder that is a folder and no link, opened
// through the open folder, with its id; null where it did not open (it is
// then looked at by its path).
std::shared_ptr<BrowserOpenFolder> openListedFolder(const BrowserOpenFolder& open,
                                                    const WalkItem& entry, kvfs::FolderId& id)
{
  if (!entry.info.isFolder || entry.info.isLink)
    return nullptr;
  return withIdentity(openFolderIn(open, entry.name), id);
}

// The open folder's own tree files by name, in order, subfolders not
// walked. A link is walked as the subfolders' listing walks it: one that
// leads to another disk counts by its name. `firstBatch`, when given, is
// told the items of the first batch of entries read.
std::vector<std::string> treesIn(BrowserOpenFolder& open, const FirstBatchProc& firstBatch = {})
{
  SetTypeList(kTreeFileType);
  std::vector<std::string> trees;
  for (WalkItem& item : itemsOf(open, firstBatch)) {
    if (walkStopped())
      break;
    if (isTree(open.Folder(), item))
      trees.push_back(std::move(item.name));
  }
  return trees;
}

// Starts reading ahead each of the trees of the open folder named, not
// read ahead yet, on the reader of the folder's disk. Each read holds the
// folder open until it has run, and reads only while the listing, or a box
// that took the read, wants it, and while the tree has not been dropped.
void readAhead(const std::shared_ptr<BrowserOpenFolder>& open,
               const std::vector<std::string>& names)
{
  const std::shared_ptr<const kvfs::UniqueFd> fd = open->Descriptor();
  if (!fd || open->Disk().empty())
    return;
  std::vector<std::pair<std::string, std::shared_ptr<BrowserReadAhead>>> reads;
  {
    BrowserOpenFolder::Ahead& ahead = open->ahead;
    const std::lock_guard<std::mutex> hold(ahead.lock);
    for (const std::string& name : names) {
      std::shared_ptr<BrowserReadAhead>& read = ahead.trees[name];
      if (!read) {
        read = std::make_shared<BrowserReadAhead>();
        reads.emplace_back(name, read);
      }
    }
  }
  const std::weak_ptr<const BrowserOpenFolder> weak = open;
  for (auto& read : reads)
    Browser_ReadAsideOn(open->Disk(), [weak, fd, name = read.first, ahead = read.second] {
      const std::shared_ptr<const BrowserOpenFolder> folder = weak.lock();
      ahead->Done(folder && !ahead->Dropped() ? Browser_ReadTreeIn(*folder, fd, name)
                                              : KVtreeFileBytes{});
    });
}

// The trees of a first batch of entries to read ahead for the first page
// of `count` trees: where the batch holds no more trees than the page, each
// of them, read ahead before the listing ends (it most often lists no
// more); only the trees whose names say so, which are known without a
// read.
std::vector<std::string> firstPageAmong(const BrowserOpenFolder& open,
                                        const std::vector<WalkItem>& items, int32_t count)
{
  std::vector<std::string> trees;
  for (const WalkItem& item : items) {
    if (open.files.contains(item.name) && kvfs::typeFromName(item.name) == kTreeFileType &&
        isTree(open.Folder(), item))
      trees.push_back(item.name);
    // More than a page: none is read ahead, and the rest need no look.
    if (int32_t(trees.size()) > count)
      return {};
  }
  // In the page's order: the first, the preview's, read first.
  std::sort(trees.begin(), trees.end());
  return trees;
}

// The folders the listings hold open, by path: the newest listing of each.
struct ListedFolders
{
  std::mutex lock;
  std::map<std::string, std::weak_ptr<const BrowserOpenFolder>> byPath;
};

ListedFolders& listedFolders()
{
  // Never freed: any thread may ask until the process ends.
  static ListedFolders* const listed = new ListedFolders;
  return *listed;
}

void noteListed(const std::shared_ptr<const BrowserOpenFolder>& open)
{
  ListedFolders& listed = listedFolders();
  const std::lock_guard<std::mutex> hold(listed.lock);
  std::erase_if(listed.byPath, [](const auto& entry) { return entry.second.expired(); });
  listed.byPath[open->Folder().path()] = open;
}

// Whether /proc shows this process's descriptors as folders to open a
// name in (it may not be mounted).
bool descriptorsShown()
{
  static const bool shown = ::access("/proc/self/fd", X_OK) == 0;
  return shown;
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
  const std::shared_ptr<BrowserOpenFolder> open = openFolder(folder);
  if (!open)
    return names;
  for (WalkItem& entry : itemsOf(*open)) {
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
    // A folder that is no link is looked into through this folder's
    // descriptor; a link, or one that did not open so, by its path.
    std::shared_ptr<BrowserOpenFolder> sub = openListedFolder(*open, entry, id);
    if (!sub && !takenSubfolder(item, entry.info, chain, id))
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
    // A link is opened by its path, as the kernel follows it.
    if (!sub && entry.info.isLink)
      sub = openFolder(item);
    if (mayHoldTrees(sub, item, id, chain))
      take(entry);
  }
  return names;
}

bool Browser_SubfolderHoldsTrees(const FileRef& folder, const std::string& name)
{
  SetTypeList(kTreeFileType);
  const FileRef item = folder.child(name);
  FolderChain chain(folder);
  kvfs::FolderId id;
  // A folder that is no link, opened at once: its descriptor tells what
  // the looks at its path would (a far disk asked for the path once).
  if (const std::shared_ptr<BrowserOpenFolder> sub = withIdentity(openFolder(item, false), id))
    return mayHoldTrees(sub, item, id, chain);
  FileInfo info;
  if (kvfs::getInfo(item, info) == 0 && takenSubfolder(item, info, chain, id))
    return mayHoldTrees(openFolder(item), item, id, chain);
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
  const std::shared_ptr<BrowserOpenFolder> open = openFolder(folder);
  return open && holdsTreesBelow(open.get(), folder, itemsOf(*open), chain);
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
  std::vector<FileRef> trees;
  if (const std::shared_ptr<BrowserOpenFolder> open = openFolder(folder))
    for (const std::string& name : treesIn(*open))
      trees.push_back(folder.child(name));
  return trees;
}

BrowserTreeListProc Browser_SetTreeListProc(BrowserTreeListProc proc)
{
  const BrowserTreeListProc previous = gTreeListProc;
  gTreeListProc = proc ? proc : Browser_ListTrees;
  return previous;
}

void BrowserListing::List(const FileRef& folder, int32_t readAheadCount)
{
  folder_ = folder;
  names_.clear();
  open_.reset();
  const BrowserTreeListProc lister = gTreeListProc.load();
  if (lister != Browser_ListTrees) {
    // The items of the folder itself: their names are enough to rebuild them.
    for (FileRef& item : lister(folder))
      names_.push_back(std::move(item.name));
    return;
  }
  open_ = openFolder(folder);
  if (!open_)
    return;
  FirstBatchProc readFirstPage;
  if (readAheadCount > 0)
    readFirstPage = [open = open_, readAheadCount](const std::vector<WalkItem>& items) {
      readAhead(open, firstPageAmong(*open, items, readAheadCount));
    };
  names_ = treesIn(*open_, readFirstPage);
  noteListed(open_);
}

OSErr BrowserListing::CanList() const
{
  return open_ ? canListOpen(*open_) : kvfs::canListFolder(folder_);
}

void BrowserListing::ReadAhead(int32_t first, int32_t count) const
{
  if (!open_)
    return;
  std::vector<std::string> page;
  {
    BrowserOpenFolder::Ahead& ahead = open_->ahead;
    const std::lock_guard<std::mutex> hold(ahead.lock);
    if (std::exchange(ahead.settled, true))
      return;
    const int32_t end = std::min(Count(), first + count);
    for (int32_t k = std::max(first, 0); k < end; ++k)
      // A link's read waits on the lanes of the disk it leads to.
      if (open_->files.contains(names_[size_t(k)]))
        page.push_back(names_[size_t(k)]);
    // Those read ahead from the first entries that are not on the page are
    // dropped (a read not started then reads nothing).
    std::erase_if(ahead.trees, [&](const auto& tree) {
      const bool onPage = std::find(page.begin(), page.end(), tree.first) != page.end();
      if (!onPage)
        tree.second->Drop();
      return !onPage;
    });
  }
  readAhead(open_, page);
}

void BrowserListing::LetGo() const
{
  if (open_)
    open_->LetGo();
}

void BrowserListing::Clear()
{
  folder_ = FileRef{};
  names_.clear();
  open_.reset();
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

std::shared_ptr<const KVtreeFileBytes> BrowserReadAhead::Bytes() const
{
  const std::lock_guard<std::mutex> hold(lock_);
  return bytes_;
}

bool BrowserReadAhead::Then(Next next)
{
  const std::lock_guard<std::mutex> hold(lock_);
  if (bytes_)
    return false;
  next_.push_back(std::move(next));
  return true;
}

void BrowserReadAhead::Done(KVtreeFileBytes bytes)
{
  std::vector<Next> next;
  auto read = std::make_shared<const KVtreeFileBytes>(std::move(bytes));
  {
    const std::lock_guard<std::mutex> hold(lock_);
    bytes_ = read;
    next.swap(next_);
  }
  for (Next& call : next)
    call(read);
}

std::shared_ptr<const BrowserOpenFolder> Browser_ListedFolder(const std::string& path)
{
  ListedFolders& listed = listedFolders();
  const std::lock_guard<std::mutex> hold(listed.lock);
  const auto found = listed.byPath.find(path);
  return found == listed.byPath.end() ? nullptr : found->second.lock();
}

std::map<std::string, std::shared_ptr<BrowserReadAhead>> Browser_TakeReadAhead(
    const BrowserOpenFolder& open, bool preview)
{
  BrowserOpenFolder::Ahead& ahead = open.ahead;
  const std::lock_guard<std::mutex> hold(ahead.lock);
  bool& took = preview ? ahead.previewTook : ahead.pageTook;
  if (took)
    return {};
  took = true;
  // Taken by both: the listing keeps none of the bytes.
  if (ahead.pageTook && ahead.previewTook)
    return std::exchange(ahead.trees, {});
  return ahead.trees;
}

BrowserOpenFolder::BrowserOpenFolder(FileRef folder, int fd)
    : folder_(std::move(folder)), held_(std::make_shared<const kvfs::UniqueFd>(fd)), fd_(held_)
{
  kvfs::FolderId id;
  if (identityOf(fd, id))
    disk_ = kvfs::diskOfDevice(id.device);
}

void BrowserOpenFolder::LetGo() const
{
  std::shared_ptr<const kvfs::UniqueFd> held;
  const std::lock_guard<std::mutex> hold(holdLock_);
  held_.swap(held);
}

KVtreeFileBytes Browser_ReadTreeIn(const BrowserOpenFolder& open,
                                   const std::shared_ptr<const kvfs::UniqueFd>& held,
                                   const std::string& name)
{
  const FileRef file = open.Folder().child(name);
  if (!held || !descriptorsShown())
    return KV_readTreeFileBytes(file);
  // The name opened in the folder held open: a far disk is asked for it
  // alone, not for every part of the folder's path again.
  KVtreeFileBytes tree =
      KV_readTreeFileBytes(FileRef{"/proc/self/fd/" + std::to_string(held->get()), name});
  tree.file = file;
  return tree;
}
