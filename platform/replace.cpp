#include "platform/replace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/files_pvt.h"
#include "platform/quitwatch.h"
#include "platform/replace_pvt.h"

namespace kvfs {

using detail::AsideKind;
using detail::identityToken;
using detail::KeptBeside;
using detail::stampOf;

namespace {

// --- Seams ------------------------------------------------------------------

std::mutex& seamLock()
{
  static std::mutex lock;
  return lock;
}

ReplaceSeam& seam()
{
  static ReplaceSeam state;
  return state;
}

// The next random part a seam with foreseen names hands out.
uint64_t& foreseenSerial()
{
  static uint64_t serial = 0;
  return serial;
}

ReplaceSeam seamNow()
{
  const std::lock_guard hold(seamLock());
  return seam();
}

void atStep(ReplaceStep step, const FileRef& file)
{
  std::function<void(ReplaceStep, const FileRef&)> hook;
  {
    const std::lock_guard hold(seamLock());
    hook = seam().hook;
  }
  if (hook)
    hook(step, file);
}

// --- Descriptors --------------------------------------------------------------

// Whether /proc/self/fd names this process's descriptors: then a file is
// reached through the descriptor that made it, whatever happens to its name.
bool descriptorPathsWork()
{
  static const bool works = ::access("/proc/self/fd", X_OK) == 0;
  return works;
}

std::string descriptorPath(int fd)
{
  return "/proc/self/fd/" + std::to_string(fd);
}

// Closes a descriptor as one disk call: a far disk answers a close (its
// flush) as it answers any other request.
void closeMarked(UniqueFd& fd)
{
  if (fd.valid()) {
    const int held = fd.release();
    diskCall([&] { return ::close(held); });
  }
}

bool sameFile(const struct stat& a, const struct stat& b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// --- Refusals -------------------------------------------------------------------

}  // namespace

OSErr sharedFolderReason(const struct stat& folder)
{
  if (folder.st_uid != ::geteuid() && folder.st_uid != 0)
    return kOthersFolderErr;
  const bool othersWrite = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return othersWrite && (folder.st_mode & S_ISVTX) == 0 ? kSharedFolderErr : 0;
}

namespace {

// Why a new file could not stand for this one whole: it is another user's,
// or it has other names.
OSErr notWholeReason(const struct stat& st)
{
  if (st.st_uid != ::geteuid())
    return kOthersFileErr;
  return st.st_nlink > 1 ? kHardLinkedErr : 0;
}

// --- Names ------------------------------------------------------------------------

// The name a file is kept under beside the file, where it could not have
// the file's name: "notes (another program's save).kv", "notes (another
// user's file).kv" or "notes (yours, its name taken).kv", then with " 2",
// " 3"... before the extension.
std::string keptName(std::string_view name, KeptBeside kept, int attempt)
{
  const size_t dot = name.rfind('.');
  const bool extension = dot != std::string_view::npos && dot > 0 && name.size() - dot <= 8;
  const std::string_view stem = name.substr(0, extension ? dot : name.size());
  static constexpr const char* kSaid[] = {" (another program's save", " (another user's file",
                                          " (yours, its name taken"};
  std::string text = std::string(stem.substr(0, 180)) + kSaid[int(kept)];
  if (attempt > 1)
    text += " " + std::to_string(attempt);
  text += ")";
  if (extension)
    text += name.substr(dot);
  return text;
}

// --- Attributes -------------------------------------------------------------------

// The extended attributes of a file reached through a descriptor (an
// O_PATH one too, through its /proc name; where the system has none, by
// the file's path, which begin took only where it is the user's and
// root's alone).
struct AttributeSource
{
  int fd;
  bool readable;
  std::string path;

  ssize_t list(char* names, size_t size) const
  {
    if (readable)
      return diskCall([&] { return ::flistxattr(fd, names, size); });
    if (descriptorPathsWork())
      return diskCall([&] { return ::listxattr(descriptorPath(fd).c_str(), names, size); });
    return diskCall([&] { return ::llistxattr(path.c_str(), names, size); });
  }
  ssize_t get(const char* name, void* value, size_t size) const
  {
    if (readable)
      return diskCall([&] { return ::fgetxattr(fd, name, value, size); });
    if (descriptorPathsWork())
      return diskCall([&] { return ::getxattr(descriptorPath(fd).c_str(), name, value, size); });
    return diskCall([&] { return ::lgetxattr(path.c_str(), name, value, size); });
  }
};

// Whether the disk keeps no attributes the file could show: a network or
// FUSE disk that refuses to list them (sshfs) may still hold them on its
// server, where a new file would not have them.
bool attributesHidden(const AttributeSource& file)
{
  return file.list(nullptr, 0) < 0 && detail::withoutAttributes(errno);
}

// The names of a file's extended attributes, as the disk lists them.
struct AttributeNames
{
  std::string names;      // each ended by a zero
  bool keptNone = false;  // the disk keeps none (it refuses to list them)
};

AttributeNames listAttributes(const AttributeSource& from)
{
  AttributeNames list;
  // Most files have a short list: one call asks for it.
  list.names.resize(1024);
  ssize_t size = from.list(list.names.data(), list.names.size());
  if (size < 0 && errno == ERANGE) {
    size = from.list(nullptr, 0);
    list.names.resize(size_t(std::max<ssize_t>(size, 0)));
    size = size > 0 ? from.list(list.names.data(), list.names.size()) : size;
  }
  list.keptNone = size < 0 && detail::withoutAttributes(errno);
  list.names.resize(size_t(std::max<ssize_t>(size, 0)));
  return list;
}

// Copies the listed extended attributes of `from` onto the open file,
// where the writer has not set them itself: the user's (the type and
// creator codes among them), the access and default ACLs
// (system.posix_acl_*), and those of the system's that this process may
// set (security.*, trusted.* for root). What cannot be set is left out:
// the file is still written.
void copyExtendedAttributes(const AttributeSource& from, const AttributeNames& list, int fd)
{
  const std::string& names = list.names;
  for (size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
    const char* name = names.c_str() + at;
    std::vector<char> value(256);
    ssize_t n = from.get(name, value.data(), value.size());
    if (n < 0 && errno == ERANGE) {
      value.resize(size_t(std::max<ssize_t>(from.get(name, nullptr, 0), 0)));
      n = from.get(name, value.data(), value.size());
    }
    // The user's attributes the writer set itself stay; an ACL the new
    // file took from its folder's default gives way to the file's own.
    const int flags = std::strncmp(name, "user.", 5) == 0 ? XATTR_CREATE : 0;
    if (n >= 0)
      diskCall([&] { return ::fsetxattr(fd, name, value.data(), size_t(n), flags); });
  }
}

// Marks the open file with a code; false where the disk keeps no
// attributes.
bool setCode(int fd, const char* attribute, uint32_t code)
{
  unsigned char bytes[4];
  detail::codeBytes(code, bytes);
  return diskCall([&] { return ::fsetxattr(fd, attribute, bytes, sizeof bytes, 0); }) == 0 ||
         !detail::withoutAttributes(errno);
}

// Whether the file system refused a rename's flag as something it cannot
// do (rather than a reason of the files').
bool renameFlagUnsupported(int error)
{
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// Whether the file system refused a hard link as something it cannot do.
bool linkUnsupported(int error)
{
  return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
         error == EXDEV || error == EMLINK;
}

// The most names tried for one temporary file before the folder is said
// to hold them all.
constexpr int kNameAttempts = 64;

}  // namespace

bool detail::foreseenRandom(uint64_t& value)
{
  const std::lock_guard hold(seamLock());
  if (!seam().foreseenNames)
    return false;
  value = foreseenSerial()++;
  return true;
}

// --- The replacement ----------------------------------------------------------------

FileReplacement::~FileReplacement()
{
  abandon();
}

OSErr FileReplacement::begin(const FileRef& target, const ReplaceRules& rules)
{
  abandon();
  written_ = FileStamp{};
  keptAs_.clear();
  rules_ = rules;
  hadOriginal_ = false;
  linksWork_ = noReplaceWorks_ = temporaryIsAside_ = false;
  mode_ = owner_ = group_ = 0;
  if (target.name.empty())
    return kParamErr;
  auto fail = [this](OSErr err) {
    abandon();
    return err;
  };
  // The folder is opened by a walk, part by part, so that no link on the
  // way leads the write anywhere but where this user or root pointed it;
  // from here on only its descriptor is used.
  const std::string path = target.path();
  WalkedTarget walked;
  if (OSErr err = walkToWrite(path.front() == '/' ? path : FileRef::fromPath(path).path(), walked))
    return err;
  folder_ = std::move(walked.folder);
  final_ = walked.file;
  atStep(ReplaceStep::walked, final_);
  if (diskCall([&] { return detail::statusAsLastSeen(folder_.get(), folderStat_); }) != 0)
    return fail(errnoToOSErr(errno));
  // Without /proc a library reaches the temporary file only by the
  // path's text: only where no other user could turn it elsewhere.
  if (!descriptorPathsWork() && !walked.pathKeptByOwners)
    return fail(kNoOpenFilesErr);
  if (const OSErr shared = rules.onlyWhole ? sharedFolderReason(folderStat_) : 0)
    return fail(shared);
  // What an earlier write left in the folder, at the first write there,
  // whether or not this one may go on.
  if (!rules.leaveLeftovers || !detail::onFarDisk(folderStat_.st_dev))
    detail::sweepLeftFiles(folder_.get(), folderStat_, final_.parent);
  if (OSErr err = openOriginal(std::move(walked.item), walked.itemStatus))
    return fail(err);
  if (detail::writeFault() == WriteFault::permissionDenied)
    return fail(permErr);
  if (OSErr err = makeTemporary())
    return fail(err);
  return 0;
}

// The file at the name opened again for reading, as the same file the walk
// found there (`named`): through its descriptor, else by its name without
// following a link, kept only where it is that file. -1 where it cannot.
int FileReplacement::reopenToRead(const UniqueFd& named, const struct stat& st) const
{
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd readable(
      descriptorPathsWork()
          ? diskCall([&] { return ::open(descriptorPath(named.get()).c_str(), kFlags); })
          : diskCall(
                [&] { return ::openat(folder_.get(), final_.name.c_str(), kFlags | O_NOFOLLOW); }));
  struct stat again;
  if (!readable.valid() || diskCall([&] { return ::fstat(readable.get(), &again); }) != 0 ||
      !S_ISREG(again.st_mode) || !sameFile(again, st))
    return -1;
  return readable.release();
}

// Takes the file the write replaces as the walk found it at the name
// (`named`, an O_PATH descriptor of the item itself, no link), and checks
// it: the one descriptor every later look at it goes through. A write over
// what was read opens it again for reading (a pipe or a device is never
// opened), so that both are the same file.
OSErr FileReplacement::openOriginal(UniqueFd named, const struct stat& st)
{
  if (!named.valid())
    return rules_.onlyOverRead ? kChangedErr : 0;
  // A link at the last part: another process put it there during the walk.
  if (S_ISLNK(st.st_mode))
    return kChangedErr;
  if (!S_ISREG(st.st_mode))
    return detail::notRegularFileErr(st.st_mode);
  // Other writes hold the file by the descriptor that names it (a file
  // this user may write but not read, mode 200, is replaced too); a write
  // over what was read reads it again, and one it can no longer read
  // changed since.
  const int readable = rules_.onlyOverRead ? reopenToRead(named, st) : -1;
  if (readable < 0 && rules_.onlyOverRead)
    return kChangedErr;
  originalStat_ = st;
  hadOriginal_ = true;
  if (readable >= 0) {
    if (OSErr err = adoptToRead(readable, original_))
      return err;
  } else {
    originalPath_ = std::move(named);
  }
  if (OSErr err = checkOriginal(st))
    return err;
  mode_ = uint32_t(st.st_mode & 07777);
  owner_ = uint32_t(st.st_uid);
  group_ = uint32_t(st.st_gid);
  return 0;
}

OSErr FileReplacement::checkOriginal(const struct stat& st) const
{
  if ((st.st_mode & S_IWUSR) == 0)
    return fLckdErr;
  // The owner may write a file whose owner's write bit is on (no access
  // list takes that from him): only another user's file is asked.
  const int writable =
      st.st_uid == ::geteuid() ? 0
      : descriptorPathsWork()
          ? diskCall([&] { return ::access(descriptorPath(originalFd()).c_str(), W_OK); })
          : diskCall([&] { return ::faccessat(folder_.get(), final_.name.c_str(), W_OK, 0); });
  if (writable != 0)
    return errno == EACCES || errno == EPERM ? wrPermErr : errnoToOSErr(errno);
  if (rules_.onlyWhole) {
    if (const OSErr whole = notWholeReason(st))
      return whole;
    if (attributesHidden({originalFd(), original_.isOpen(), final_.path()}))
      return kHiddenAttributesErr;
  }
  if (rules_.onlyOverRead && !(stampOf(st) == rules_.read))
    return kChangedErr;
  return 0;
}

int FileReplacement::originalFd() const
{
  return original_.isOpen() ? original_.fd() : originalPath_.get();
}

OSErr FileReplacement::makeTemporary()
{
  // Private until commit gives it the old file's mode: the new contents of
  // a private file are never readable by others in between; a file others
  // may read is made readable as it is (no write but the owner's), so that
  // most need no change of mode afterwards.
  const mode_t createMode = !hadOriginal_            ? 0666
                            : (mode_ & S_IROTH) != 0 ? mode_t(mode_ & 0644)
                                                     : mode_t(0600);
  int fd = -1;
  // A file system without unnamed files (FUSE, older kernels) refuses them
  // in one way or another: a named one is made instead, whose failure, if
  // any, tells the reason. On a FUSE disk it is not asked.
  if (!seamNow().namedTemporaries && descriptorPathsWork() &&
      !detail::onFuseDisk(folderStat_.st_dev))
    fd = diskCall(
        [&] { return ::openat(folder_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, createMode); });
  if (fd < 0) {
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
      const std::string name = detail::temporaryName(final_.name, detail::randomPart());
      fd = diskCall([&] {
        return ::openat(folder_.get(), name.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
      });
      if (fd >= 0)
        tempName_ = name;
      else if (errno != EEXIST)
        return errnoToOSErr(errno);
    }
    if (fd < 0)
      return kNamesTakenErr;
  }
  fd_.reset(fd);
  if (diskCall([&] { return detail::statusAsLastSeen(fd_.get(), made_); }) != 0)
    return errnoToOSErr(errno);
  temporary_ = descriptorPathsWork() ? FileRef{"/proc/self/fd", std::to_string(fd_.get())}
                                     : FileRef{final_.parent, tempName_};
  if (!tempName_.empty())
    atStep(ReplaceStep::temporaryNamed, FileRef{final_.parent, tempName_});
  return 0;
}

FileRef FileReplacement::temporaryByName() const
{
  if (tempName_.empty())
    return {};
  return descriptorPathsWork() ? FileRef{descriptorPath(folder_.get()), tempName_}
                               : FileRef{final_.parent, tempName_};
}

// Whose a file that holds the file's name is, for the words of a write
// that found it there: the user's own regular file is his save
// (kChangedErr); another user's file is his (kTakenByOtherUserErr);
// anything else of the user's is an item that took the name
// (kNameTakenErr). A name found free again says a change too.
OSErr FileReplacement::takerReason() const
{
  struct stat st;
  if (diskCall([&] {
        return ::fstatat(folder_.get(), final_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
      }) != 0)
    return kChangedErr;
  if (st.st_uid != ::geteuid())
    return kTakenByOtherUserErr;
  return S_ISREG(st.st_mode) ? kChangedErr : kNameTakenErr;
}

OSErr FileReplacement::makeCompanion(std::string_view prefix)
{
  if (!fd_.valid() || prefix.empty())
    return rfNumErr;
  if (rules_.onlyOverRead)
    return kParamErr;
  // The library opens both names by their text: only where no other
  // user may rename what this user makes in the folder.
  if (const OSErr shared = sharedFolderReason(folderStat_))
    return shared;
  // The companion of the file replaced must be the user's own file, or
  // none: it is replaced with the file.
  const std::string finalName = std::string(prefix) + final_.name;
  struct stat st;
  if (diskCall([&] {
        return ::fstatat(folder_.get(), finalName.c_str(), &st, AT_SYMLINK_NOFOLLOW);
      }) == 0) {
    if (S_ISLNK(st.st_mode))
      return st.st_uid == ::geteuid() || st.st_uid == 0 ? kSpecialFileErr : kOthersLinkErr;
    if (!S_ISREG(st.st_mode))
      return detail::notRegularFileErr(st.st_mode);
    if (st.st_uid != ::geteuid())
      return kOthersFileErr;
  } else if (errno != ENOENT) {
    return errnoToOSErr(errno);
  }
  if (tempName_.empty())
    if (const OSErr err = nameTemporary())
      return err;
  const std::string name = std::string(prefix) + tempName_;
  const int fd = diskCall([&] {
    return ::openat(folder_.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    hadOriginal_ ? 0600 : 0666);
  });
  if (fd < 0)
    return errno == EEXIST ? kNamesTakenErr : errnoToOSErr(errno);
  companionFd_.reset(fd);
  companionPrefix_ = prefix;
  return 0;
}

bool FileReplacement::nameHolds(const std::string& name, const struct stat& file) const
{
  struct stat st;
  return !name.empty() && diskCall([&] {
                            return ::fstatat(folder_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
                          }) == 0 &&
         S_ISREG(st.st_mode) && sameFile(st, file);
}

bool FileReplacement::nameHoldsTemporary() const
{
  return nameHolds(tempName_, made_);
}

uint32_t FileReplacement::readToken() const
{
  return identityToken(rules_.read.inode, rules_.read.size, rules_.read.modifiedNs);
}

// Gives the unnamed temporary file a name in the folder: for a write over
// what was read, the name of the new file's kind of aside (which later
// runs take for what it is, whatever the exchange leaves under it).
OSErr FileReplacement::nameTemporary()
{
  if (!tempName_.empty())
    return 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name =
        rules_.onlyOverRead
            ? detail::asideName(final_.name, AsideKind::newFile, identityToken(made_), readToken())
            : detail::temporaryName(final_.name, detail::randomPart());
    int linked = diskCall([&] {
      return ::linkat(AT_FDCWD, descriptorPath(fd_.get()).c_str(), folder_.get(), name.c_str(),
                      AT_SYMLINK_FOLLOW);
    });
    // The descriptor itself, where the path of /proc is refused (a process
    // that may search every folder may link it so); its failure says less
    // than the first one's (ENOENT to a process that may not), unless the
    // first was a refusal of the path itself.
    const int first = errno;
    if (linked != 0 && (first == ENOENT || first == EPERM || first == EACCES || first == EXDEV)) {
      linked = diskCall(
          [&] { return ::linkat(fd_.get(), "", folder_.get(), name.c_str(), AT_EMPTY_PATH); });
      if (linked != 0 && errno == ENOENT)
        errno = first;
    } else if (linked != 0) {
      errno = first;
    }
    if (linked != 0 && errno == EEXIST)
      continue;
    if (linked != 0)
      return errnoToOSErr(errno);
    linksWork_ = true;
    tempName_ = name;
    temporaryIsAside_ = rules_.onlyOverRead;
    atStep(ReplaceStep::temporaryNamed, FileRef{final_.parent, tempName_});
    return 0;
  }
  return kNamesTakenErr;
}

// A named temporary file of a write over what was read takes the name of
// the new file's kind of aside before it is exchanged: by a rename that
// must not replace (which also tells that the disk refuses to replace),
// else by a plain rename to that name, which no one could foresee.
OSErr FileReplacement::nameTemporaryAsAside()
{
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string aside =
        detail::asideName(final_.name, AsideKind::newFile, identityToken(made_), readToken());
    const char* from = tempName_.c_str();
    int result = renameFlagsRefused() ? (errno = EINVAL, -1) : diskCall([&] {
      return ::renameat2(folder_.get(), from, folder_.get(), aside.c_str(), RENAME_NOREPLACE);
    });
    noReplaceWorks_ = result == 0;
    if (result != 0 && renameFlagUnsupported(errno))
      result =
          diskCall([&] { return ::renameat(folder_.get(), from, folder_.get(), aside.c_str()); });
    if (result != 0 && errno == EEXIST)
      continue;
    if (result != 0)
      return errnoToOSErr(errno);
    tempName_ = aside;
    temporaryIsAside_ = true;
    return 0;
  }
  return kNamesTakenErr;
}

// Whether the disk makes hard links, where that is not known yet: a link
// of the temporary file to a name no one could foresee, removed at once.
// 0 where it does, kNoSafeNameErr where it cannot, else the disk's reason.
OSErr FileReplacement::probeLinks()
{
  if (linksWork_)
    return 0;
  const std::string probe = detail::temporaryName(final_.name, detail::randomPart());
  if (diskCall([&] {
        return ::linkat(folder_.get(), tempName_.c_str(), folder_.get(), probe.c_str(), 0);
      }) != 0)
    return linkUnsupported(errno) ? kNoSafeNameErr : errnoToOSErr(errno);
  diskCall([&] { return ::unlinkat(folder_.get(), probe.c_str(), 0); });
  linksWork_ = true;
  return 0;
}

// The compare just before the rename: the name must still hold the file
// begin opened (or none, for a new file), as it was read where the write
// is only over what was read.
OSErr FileReplacement::checkTarget(struct stat& st) const
{
  if (diskCall([&] {
        return ::fstatat(folder_.get(), final_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
      }) != 0) {
    st = {};
    return errno != ENOENT ? errnoToOSErr(errno) : (rules_.onlyOverRead ? kChangedErr : 0);
  }
  if (S_ISLNK(st.st_mode))
    return kChangedErr;
  if (rules_.onlyOverRead && !(stampOf(st) == rules_.read))
    return kChangedErr;
  return rules_.onlyWhole ? notWholeReason(st) : 0;
}

bool FileReplacement::renameFlagsRefused() const
{
  return seamNow().renameFlagsRefused;
}

// Gives `from` the file's name where no item holds it: a rename that must
// not replace, else a hard link and the removal of the old name. Never a
// rename that could replace: on a disk that has neither, kNoSafeNameErr.
// `taken` tells that another item holds the name.
OSErr FileReplacement::giveNameNoReplace(const std::string& from, bool& taken)
{
  taken = false;
  const char* to = final_.name.c_str();
  const int result = renameFlagsRefused() ? (errno = EINVAL, -1) : diskCall([&] {
    return ::renameat2(folder_.get(), from.c_str(), folder_.get(), to, RENAME_NOREPLACE);
  });
  if (result == 0 || errno == EEXIST) {
    taken = result != 0;
    return 0;
  }
  if (!renameFlagUnsupported(errno))
    return errnoToOSErr(errno);
  if (diskCall([&] { return ::linkat(folder_.get(), from.c_str(), folder_.get(), to, 0); }) == 0) {
    linksWork_ = true;
    diskCall([&] { return ::unlinkat(folder_.get(), from.c_str(), 0); });
    return 0;
  }
  if (errno == EEXIST) {
    taken = true;
    return 0;
  }
  return linkUnsupported(errno) ? kNoSafeNameErr : errnoToOSErr(errno);
}

// Keeps the file under `name` beside the file, under a name that says
// what it is, which the sweep of temporaries never removes: a rename that
// must not replace, else a hard link. On a disk that refuses both it
// stays under `name`; keptAs() says where it is.
void FileReplacement::keepBeside(const std::string& name, KeptBeside kept)
{
  keptAs_ = name;
  for (int attempt = 1; attempt <= 20; ++attempt) {
    const std::string besideName = keptName(final_.name, kept, attempt);
    const char* to = besideName.c_str();
    int result = renameFlagsRefused() ? (errno = EINVAL, -1) : diskCall([&] {
      return ::renameat2(folder_.get(), name.c_str(), folder_.get(), to, RENAME_NOREPLACE);
    });
    if (result != 0 && errno != EEXIST) {
      if (!renameFlagUnsupported(errno))
        return;
      result =
          diskCall([&] { return ::linkat(folder_.get(), name.c_str(), folder_.get(), to, 0); });
      if (result == 0)
        diskCall([&] { return ::unlinkat(folder_.get(), name.c_str(), 0); });
      else if (errno != EEXIST)
        return;
    }
    if (result == 0) {
      keptAs_ = besideName;
      return;
    }
  }
}

// What a look found under a name, and what a file that is not the one
// read is kept beside as.
OSErr FileReplacement::Look::reason() const
{
  if (is == unknown)
    return error;
  return othersFile ? kTakenByOtherUserErr : kChangedErr;
}

KeptBeside FileReplacement::Look::keptAs() const
{
  return is == changed && othersFile ? KeptBeside::othersFile
         : is == changed             ? KeptBeside::save
                                     : KeptBeside::yours;
}

// What stands under a name the file replaced was moved to: the file begin
// opened, still as it was read (its inode, size and modification time);
// another file (another program's save, by a rename or into the file
// itself); or not known, the disk having failed to answer (`error` says
// how). Its status is kept for the look after the new file took the name.
FileReplacement::Look FileReplacement::lookAt(const std::string& name)
{
  struct stat st;
  if (diskCall([&] { return ::fstatat(folder_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) !=
      0)
    return errno == ENOENT ? Look{Look::changed} : Look{Look::unknown, errnoToOSErr(errno)};
  asideStatus_ = st;
  const bool othersFile = st.st_uid != ::geteuid();
  if (!S_ISREG(st.st_mode) || !sameFile(st, originalStat_))
    return Look{Look::changed, 0, othersFile};
  const FileStamp stamp = stampOf(st);
  const bool asRead = stamp.size == rules_.read.size && stamp.modifiedNs == rules_.read.modifiedNs;
  return Look{asRead ? Look::asRead : Look::changed, 0, othersFile};
}

// Whether the file moved aside still holds what was read, through the
// descriptor begin opened it by: besides its size and modification time,
// its status change time as the look at it after the move found it, which
// any write into it sets and no program can set back.
FileReplacement::Look FileReplacement::lookAtOriginal() const
{
  struct stat now;
  if (diskCall([&] { return ::fstat(originalFd(), &now); }) != 0)
    return Look{Look::unknown, errnoToOSErr(errno)};
  const FileStamp stamp = stampOf(now);
  const bool asRead = sameFile(now, originalStat_) && stamp.size == rules_.read.size &&
                      stamp.modifiedNs == rules_.read.modifiedNs &&
                      stamp.statusChangedNs == stampOf(asideStatus_).statusChangedNs;
  return Look{asRead ? Look::asRead : Look::changed};
}

// The file under `aside`, moved from the file's name, goes back there as
// no item took the name meanwhile, else beside it. What it says: the
// look's reason for a file that changed or could not be looked at, the
// taker's where an item took the name.
OSErr FileReplacement::restoreAside(const std::string& aside, const Look& look)
{
  bool taken = false;
  const OSErr err = giveNameNoReplace(aside, taken);
  if (err == 0 && !taken)
    return look.is == Look::asRead ? kChangedErr : look.reason();
  keepBeside(aside, look.keptAs());
  if (err != 0)
    return look.is == Look::unknown ? look.error : err;
  return look.is == Look::asRead ? takerReason() : look.reason();
}

// The name taken while the user's file was set aside: by the user's own
// save, which supersedes it (it goes); by anything else, whose it is is
// said, and the user's file is kept beside it.
OSErr FileReplacement::keepAgainstTaker(const std::string& aside)
{
  const OSErr reason = takerReason();
  if (reason == kChangedErr) {
    diskCall([&] { return ::unlinkat(folder_.get(), aside.c_str(), 0); });
    return kChangedErr;
  }
  keepBeside(aside, KeptBeside::yours);
  return reason;
}

// The write over what was read, where the disk exchanges two names: the
// new file takes the new file's kind of aside name, the two files change
// places, and the file that left the name is looked at under that name.
// It must be the file begin opened, still as it was read; else another
// program saved it after the compare, and the exchange is undone. Where a
// look fails, it is undone too, and the disk's reason is said. `exchanged`
// is false where the disk cannot exchange.
OSErr FileReplacement::exchangeIntoPlace(bool& exchanged)
{
  exchanged = false;
  if (!temporaryIsAside_)
    if (const OSErr err = nameTemporaryAsAside())
      return err;
  if (renameFlagsRefused())
    return 0;
  if (diskCall([&] {
        return ::renameat2(folder_.get(), tempName_.c_str(), folder_.get(), final_.name.c_str(),
                           RENAME_EXCHANGE);
      }) != 0)
    return renameFlagUnsupported(errno) ? 0 : errno == ENOENT ? kChangedErr : errnoToOSErr(errno);
  exchanged = true;
  const std::string left = std::exchange(tempName_, {});
  atStep(ReplaceStep::setAside, FileRef{final_.parent, left});
  atStep(ReplaceStep::renamed, final_);
  const Look look = lookAt(left);
  if (look.is == Look::asRead) {
    diskCall([&] { return ::unlinkat(folder_.get(), left.c_str(), 0); });
    return 0;
  }
  if (diskCall([&] {
        return ::renameat2(folder_.get(), left.c_str(), folder_.get(), final_.name.c_str(),
                           RENAME_EXCHANGE);
      }) == 0)
    tempName_ = left;  // the new file again, removed with the replacement
  else
    keepBeside(left, look.keptAs());
  return look.reason();
}

// The write over what was read, where the disk cannot exchange two names
// (FUSE and network disks): the file at the name is moved aside under a
// name of its own, which catches whatever file held the name at that
// moment, and looked at there; the new file then takes the name only
// where no item took it meanwhile (a rename that must not replace, or a
// hard link), and the file moved aside is looked at once more before it
// goes. The name is free for the few calls in between: a later run's
// put-back waits while the folder's lock is held. Whatever cannot be put
// back stays under a name the sweep never removes, which says that it is
// the user's only copy.
OSErr FileReplacement::moveAsideIntoPlace()
{
  // A disk that can neither refuse to replace nor link could give the new
  // file the name only by a rename that might replace a save landing
  // there: the file is left as it is.
  if (const OSErr err = noReplaceWorks_ ? 0 : probeLinks())
    return err;
  const detail::FolderLock lock(folder_.get(), false);
  const std::string aside =
      detail::asideName(final_.name, AsideKind::onlyCopy, identityToken(made_), readToken());
  if (diskCall([&] {
        return ::renameat(folder_.get(), final_.name.c_str(), folder_.get(), aside.c_str());
      }) != 0)
    return errno == ENOENT ? kChangedErr : errnoToOSErr(errno);
  atStep(ReplaceStep::setAside, FileRef{final_.parent, aside});
  const Look look = lookAt(aside);
  if (look.is != Look::asRead)
    return restoreAside(aside, look);
  bool taken = false;
  if (const OSErr err = giveNameNoReplace(tempName_, taken)) {
    // The new file could not take the name: the old one takes it back.
    restoreAside(aside, look);
    return err;
  }
  if (taken)
    return keepAgainstTaker(aside);
  tempName_.clear();
  atStep(ReplaceStep::renamed, final_);
  // A write into the file moved aside, by a program that held it open: it
  // goes back to its name. Where that cannot be told, it stays aside,
  // where a later run compares it with the file read.
  const Look after = lookAtOriginal();
  if (after.is == Look::changed)
    return putBackOverNewFile(aside);
  if (after.is == Look::asRead)
    diskCall([&] { return ::unlinkat(folder_.get(), aside.c_str(), 0); });
  return 0;
}

// The file under `aside`, holding a save, goes back to the file's name in
// place of the new file, never replacing what else may have taken the
// name: whatever holds the name is moved to a name of the new file's
// kind, the save takes the name where none took it meanwhile, and what was
// moved goes where it is the new file (else it is kept beside, a save
// too). Always kChangedErr.
OSErr FileReplacement::putBackOverNewFile(const std::string& aside)
{
  const std::string moved =
      detail::asideName(final_.name, AsideKind::newFile, identityToken(made_), readToken());
  if (diskCall([&] {
        return ::renameat(folder_.get(), final_.name.c_str(), folder_.get(), moved.c_str());
      }) != 0) {
    keepBeside(aside, KeptBeside::save);
    return kChangedErr;
  }
  bool taken = false;
  if (giveNameNoReplace(aside, taken) != 0 || taken)
    keepBeside(aside, KeptBeside::save);
  struct stat st;
  const bool newFile = diskCall([&] {
                         return ::fstatat(folder_.get(), moved.c_str(), &st, AT_SYMLINK_NOFOLLOW);
                       }) == 0 &&
                       sameFile(st, made_);
  if (newFile) {
    diskCall([&] { return ::unlinkat(folder_.get(), moved.c_str(), 0); });
  } else {
    const std::string keptSave = std::exchange(keptAs_, {});
    keepBeside(moved, st.st_uid == ::geteuid() ? KeptBeside::save : KeptBeside::othersFile);
    if (!keptSave.empty())
      keptAs_ = keptSave;
  }
  return kChangedErr;
}

OSErr FileReplacement::placeIntoName()
{
  // The name must still hold the file written: another user who may
  // rename in the folder could have put a link to any file in its place.
  // A plain write in a folder where no other user may rename (a far
  // disk's request saved) need not look.
  const bool plainInOwnFolder =
      !rules_.onlyOverRead && !rules_.onlyWhole && sharedFolderReason(folderStat_) == 0;
  if (!plainInOwnFolder && !nameHoldsTemporary())
    return kSharedFolderErr;
  if (rules_.onlyOverRead) {
    bool exchanged = false;
    OSErr err = exchangeIntoPlace(exchanged);
    if (err == 0 && !exchanged)
      err = moveAsideIntoPlace();
    // A save by a rename just after the new file took the name: it stays,
    // and is said.
    if (err == 0 && !nameHolds(final_.name, made_))
      err = takerReason();
    return err;
  }
  if (diskCall([&] {
        return ::renameat(folder_.get(), tempName_.c_str(), folder_.get(), final_.name.c_str());
      }) != 0)
    return errnoToOSErr(errno);
  tempName_.clear();
  atStep(ReplaceStep::renamed, final_);
  return 0;
}

// The companion file, written by the library, takes its name beside the
// file (the old companion replaced) with the file's mode.
OSErr FileReplacement::placeCompanion()
{
  if (!companionFd_.valid())
    return 0;
  if (hadOriginal_)
    diskCall([&] { return ::fchmod(companionFd_.get(), mode_t(mode_)); });
  if (diskCall([&] { return ::fsync(companionFd_.get()); }) != 0)
    return errnoToOSErr(errno);
  const std::string from = companionPrefix_ + companionOf_;
  const std::string to = companionPrefix_ + final_.name;
  if (diskCall(
          [&] { return ::renameat(folder_.get(), from.c_str(), folder_.get(), to.c_str()); }) != 0)
    return errnoToOSErr(errno);
  companionFd_.reset();
  return 0;
}

void FileReplacement::setAttributes()
{
  // The old file's attributes, read through the descriptor begin opened it
  // by.
  const AttributeSource old{originalFd(), original_.isOpen(), final_.path()};
  const AttributeNames oldNames = hadOriginal_ ? listAttributes(old) : AttributeNames{};
  // The writer's codes first, the old file's own giving way to them; on a
  // disk that keeps no attributes (the old file's list refused, or the
  // first code) nothing more is asked of it.
  bool kept = !oldNames.keptNone;
  if (kept && rules_.codes.type != 0)
    kept = setCode(fd_.get(), detail::kTypeAttribute, rules_.codes.type);
  if (kept && rules_.codes.creator != 0)
    setCode(fd_.get(), detail::kCreatorAttribute, rules_.codes.creator);
  if (!hadOriginal_)
    return;
  copyExtendedAttributes(old, oldNames, fd_.get());
  // The owner where this process may give it (root), else the group where
  // it is one of the user's; the mode last, since a change of owner clears
  // the set-id bits.
  // Each only where the new file differs: a far disk answers every call.
  if ((uint32_t(made_.st_uid) != owner_ || uint32_t(made_.st_gid) != group_) &&
      diskCall([&] { return ::fchown(fd_.get(), uid_t(owner_), gid_t(group_)); }) != 0)
    diskCall([&] { return ::fchown(fd_.get(), uid_t(-1), gid_t(group_)); });
  if (uint32_t(made_.st_mode & 07777) != mode_ || made_.st_uid != uid_t(owner_))
    diskCall([&] { return ::fchmod(fd_.get(), mode_t(mode_)); });
}

OSErr FileReplacement::write(int64_t offset, const void* bytes, size_t count)
{
  if (!fd_.valid())
    return rfNumErr;
  if (offset < 0)
    return kParamErr;
  return detail::writeAllAt(fd_.get(), offset, bytes, count);
}

namespace {

// Writes the whole of the file at `source` into the open file.
OSErr copyInto(int fd, const FileRef& source)
{
  ReadableFile in;
  if (OSErr err = openToRead(source.path(), in))
    return err;
  std::vector<unsigned char> buffer(size_t(1) << 20);
  for (int64_t at = 0; at < in.size();) {
    OSErr err = 0;
    const int64_t n = in.readAt(at, buffer.data(), buffer.size(), &err);
    if (n <= 0)
      return n < 0 ? err : kChangedErr;
    if (OSErr written = detail::writeAllAt(fd, at, buffer.data(), size_t(n)))
      return written;
    at += n;
  }
  return 0;
}

}  // namespace

OSErr FileReplacement::copyFrom(const FileRef& source)
{
  return fd_.valid() ? copyInto(fd_.get(), source) : rfNumErr;
}

OSErr FileReplacement::copyCompanionFrom(const FileRef& source)
{
  return companionFd_.valid() ? copyInto(companionFd_.get(), source) : rfNumErr;
}

OSErr FileReplacement::commit()
{
  if (!fd_.valid())
    return rfNumErr;
  setAttributes();
  OSErr err = detail::writeFault() == WriteFault::noSpace ? dskFulErr : 0;
  if (err == 0 && diskCall([&] { return ::fsync(fd_.get()); }) != 0)
    err = errnoToOSErr(errno);
  // The new file as written, for the stamp a write over what was read
  // reports and the names it sets files aside under (its device and inode
  // are those it was made with).
  if (err == 0 && rules_.onlyOverRead && diskCall([&] { return ::fstat(fd_.get(), &made_); }) != 0)
    err = errnoToOSErr(errno);
  if (err == 0)
    err = nameTemporary();
  if (err == 0) {
    struct stat old = {};
    atStep(ReplaceStep::beforeRename, final_);
    if (rules_.onlyOverRead || rules_.onlyWhole || detail::othersMayMakeNames(folderStat_))
      err = checkTarget(old);
  }
  companionOf_ = tempName_;
  if (err == 0) {
    atStep(ReplaceStep::afterCompare, final_);
    err = placeIntoName();
  }
  if (err == 0)
    err = placeCompanion();
  // The rename is kept through a crash too. Nothing after the rename fails
  // the write: it has happened.
  if (err == 0)
    diskCall([&] { return ::fsync(folder_.get()); });
  if (err == 0 && rules_.onlyOverRead) {
    // The stamp is the file's as it stands (a rename sets its status change
    // time), unless another program wrote it in between: then its stamp as
    // written, which the file no longer has.
    struct stat now;
    const bool same =
        diskCall([&] { return ::fstat(fd_.get(), &now); }) == 0 && now.st_size == made_.st_size &&
        detail::nanosecondsSinceEpoch(now.st_mtim) == detail::nanosecondsSinceEpoch(made_.st_mtim);
    written_ = stampOf(same ? now : made_);
  }
  abandon();
  return err;
}

void FileReplacement::closeAll()
{
  closeMarked(fd_);
  closeMarked(companionFd_);
  if (original_.isOpen()) {
    const int held = original_.release();
    diskCall([&] { return ::close(held); });
  }
  closeMarked(originalPath_);
  closeMarked(folder_);
}

void FileReplacement::abandon()
{
  if (companionFd_.valid()) {
    struct stat companion;
    const std::string name = companionPrefix_ + (companionOf_.empty() ? tempName_ : companionOf_);
    if (diskCall([&] { return ::fstat(companionFd_.get(), &companion); }) == 0 &&
        nameHolds(name, companion))
      diskCall([&] { return ::unlinkat(folder_.get(), name.c_str(), 0); });
  }
  if (fd_.valid() && nameHoldsTemporary())
    diskCall([&] { return ::unlinkat(folder_.get(), tempName_.c_str(), 0); });
  tempName_.clear();
  companionOf_.clear();
  companionPrefix_.clear();
  closeAll();
  temporary_ = FileRef{};
}

// --- Names and words ------------------------------------------------------------------

const std::string& temporaryPlace()
{
  return detail::processPlace();
}

bool isOwnTemporaryOf(std::string_view fileName, std::string_view name)
{
  const std::string stem = detail::temporaryStem(fileName, ::getpid());
  return name.starts_with(stem) && detail::makerOfTemporary(name) == ::getpid();
}

bool isNameOfAWrite(std::string_view name)
{
  return detail::isNameOfAWrite(name);
}

std::vector<std::string> putBackLeftFiles(int folderFd, const std::string& path,
                                          const std::vector<std::string>& names)
{
  struct stat folder;
  if (names.empty() || kvquit::requested() ||
      diskCall([&] { return detail::statusAsLastSeen(folderFd, folder); }) != 0)
    return {};
  return detail::sweepLeftFiles(folderFd, folder, path, &names);
}

OSErr replaceFileContents(const FileRef& target, const void* bytes, size_t count,
                          const ReplaceRules& rules)
{
  FileReplacement replacement;
  OSErr err = replacement.begin(target, rules);
  if (err == 0)
    err = replacement.write(0, bytes, count);
  if (err == 0)
    err = replacement.commit();
  return err;
}

std::string replaceFailureText(OSErr err)
{
  switch (err) {
    case fLckdErr:
      return "the file is read-only";
    case wrPermErr:
    case permErr:
      return "permission denied";
    case dskFulErr:
      return "the disk is full";
    case kShortWriteErr:
      return "a short write";
    case wPrErr:
      return "read-only file system";
    case notAFileErr:
      return "it is a folder, not a file";
    case kSpecialFileErr:
      return "it is a pipe or a device, not a file";
    case bdNamErr:
      return "the name or its path is too long";
    case kChangedErr:
      return "another program changed it meanwhile; its change is kept";
    case kTakenByOtherUserErr:
      return "another user's file took its name meanwhile";
    case kNameTakenErr:
      return "another item took its name meanwhile";
    case kNoSafeNameErr:
      return "its disk can neither refuse to replace a name nor link a file, so a save landing "
             "meanwhile could be lost";
    case kNoOpenFilesErr:
      return "the system does not show the program's open files (/proc), and other users could "
             "turn its path elsewhere";
    case kHardLinkedErr:
      return "it has other hard links";
    case kOthersFileErr:
      return "it belongs to another user";
    case kOthersFolderErr:
      return "its folder belongs to another user";
    case kSharedFolderErr:
      return "other users may rename or remove what its folder holds";
    case kOthersLinkErr:
      return "it is reached through another user's link";
    case kLinkLoopErr:
      return "its links lead round in a circle";
    case kNamesTakenErr:
      return "other users hold every name its temporary file could take";
    case kHiddenAttributesErr:
      return "its disk does not show its attributes and access lists, which a new file would lose";
    case fnfErr:
    case dirNFErr:
      return "a folder on its way does not exist";
    case kNoAnswerErr:
      return "the disk does not answer";
    default:
      return "file-system error " + std::to_string(err);
  }
}

void setReplaceSeamForTests(ReplaceSeam next)
{
  const std::lock_guard hold(seamLock());
  seam() = std::move(next);
  foreseenSerial() = 0;
}

std::string temporaryNameForTests(std::string_view fileName, uint64_t random)
{
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)random);
  return detail::temporaryName(fileName, text);
}

}  // namespace kvfs
