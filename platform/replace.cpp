#include "platform/replace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <set>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/files_pvt.h"
#include "platform/quitwatch.h"

namespace kvfs {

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

// A 64-bit FNV-1a hash.
uint64_t hashed(std::string_view text, uint64_t hash = 14695981039346656037ull)
{
  for (const char c : text) {
    hash ^= uint8_t(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string firstLineOf(const char* file)
{
  std::string line;
  if (FILE* in = std::fopen(file, "re")) {
    char text[256];
    if (std::fgets(text, sizeof text, in))
      line = text;
    std::fclose(in);
  }
  return line;
}

// What a process id means something in: this machine (its host name), this
// boot (the kernel's boot id, new at every start) and this pid namespace.
// Hashed into twelve hex digits, it marks the names of this process's
// temporary files, so that a later run on the same machine, boot and
// namespace may tell by the process id whether their maker is gone, and no
// other may.
const std::string& processPlace()
{
  static const std::string place = [] {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    char ns[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
    uint64_t hash = hashed(host);
    hash = hashed(firstLineOf("/proc/sys/kernel/random/boot_id"), hash);
    hash = hashed(n > 0 ? std::string_view(ns, size_t(n)) : std::string_view("no namespace"), hash);
    char text[13];
    std::snprintf(text, sizeof text, "%012llx", (unsigned long long)(hash >> 16));
    return std::string(text);
  }();
  return place;
}

// Sixteen random hex digits, from the system's random source: the part of
// a temporary file's name that another user cannot foresee and take first.
// Where the source does not answer at once (early at boot), the clock and
// a count stand in, mixed, which no other process sees.
std::string randomPart()
{
  static std::atomic<uint64_t> serial{0};
  uint64_t value = 0;
  bool foreseen = false;
  {
    const std::lock_guard hold(seamLock());
    foreseen = seam().foreseenNames;
    if (foreseen)
      value = foreseenSerial()++;
  }
  if (!foreseen && ::getrandom(&value, sizeof value, GRND_NONBLOCK) != ssize_t(sizeof value)) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    value = hashed(std::to_string(now.tv_nsec) + ":" + std::to_string(serial.fetch_add(1)) + ":" +
                   std::to_string(uintptr_t(&now)));
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)value);
  return text;
}

// The stem of the names of a file's temporary files (".NAME.kvPID-"); the
// name's start only, so that the whole name stays within 255 bytes.
std::string temporaryStem(std::string_view name, pid_t pid)
{
  return "." + std::string(name.substr(0, 200)) + ".kv" + std::to_string(pid) + "-";
}

std::string temporaryName(std::string_view name, std::string_view random)
{
  return temporaryStem(name, ::getpid()) + std::string(random) + "-" + processPlace();
}

// The name a file replaced is moved aside under while the new one takes
// its place (".NAME.kvold-PID-RANDOM-PLACE"): of a pattern the sweep never
// removes, so that a write cut short there (a crash, a disk that fails)
// leaves the user's file where a look finds it, and a later run puts it
// back at its name where that name is free.
std::string asideName(std::string_view name)
{
  return "." + std::string(name.substr(0, 200)) + ".kvold-" + std::to_string(::getpid()) + "-" +
         randomPart() + "-" + processPlace();
}

bool isAsideName(std::string_view fileName, std::string_view name)
{
  return name.starts_with("." + std::string(fileName.substr(0, 200)) + ".kvold-");
}

// The name another program's save is kept under beside the file, where it
// could not be put back at the file's name: "notes (another program's
// save).kv", then with " 2", " 3"... before the extension.
std::string keptName(std::string_view name, int attempt)
{
  const size_t dot = name.rfind('.');
  const bool extension = dot != std::string_view::npos && dot > 0 && name.size() - dot <= 8;
  const std::string_view stem = name.substr(0, extension ? dot : name.size());
  std::string kept = std::string(stem.substr(0, 180)) + " (another program's save";
  if (attempt > 1)
    kept += " " + std::to_string(attempt);
  kept += ")";
  if (extension)
    kept += name.substr(dot);
  return kept;
}

bool digitsOf(std::string_view text, bool hex, size_t most)
{
  return !text.empty() && text.size() <= most && std::all_of(text.begin(), text.end(), [&](char c) {
    return (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f');
  });
}

// The process that made a temporary file, from a name of the pattern whose
// place is this process's own (".NAME.kvPID-PART-PLACE", PART the random
// digits, or the count of an earlier version of the program); 0 for any
// other name: a name another machine, boot or pid namespace made, or a
// user's file that merely looks alike.
pid_t makerOfTemporary(std::string_view name)
{
  const std::string& place = processPlace();
  if (name.size() < place.size() + 1 || !name.ends_with("-" + place) || name.front() != '.')
    return 0;
  name.remove_suffix(place.size() + 1);
  const size_t dash = name.rfind('-');
  if (dash == std::string_view::npos || !digitsOf(name.substr(dash + 1), true, 16))
    return 0;
  const size_t kv = name.rfind(".kv", dash);
  if (kv == std::string_view::npos || kv < 2)
    return 0;
  const std::string_view pid = name.substr(kv + 3, dash - kv - 3);
  if (!digitsOf(pid, false, 10))
    return 0;
  const unsigned long value = std::stoul(std::string(pid));
  return value > 0 && value <= unsigned(std::numeric_limits<pid_t>::max()) ? pid_t(value) : 0;
}

// The name a file set aside by a process gone here was taken from
// (".NAME.kvold-PID-RANDOM-PLACE", this PLACE, PID gone): empty for any
// other name, and for a NAME cut to fit.
std::string asideOfProcessGone(std::string_view name)
{
  const size_t kv = name.rfind(".kvold-");
  if (name.size() < 2 || name.front() != '.' || kv == std::string_view::npos || kv < 2 ||
      kv - 1 >= 200)
    return {};
  const std::string_view rest = name.substr(kv + 7);
  const size_t dash = rest.find('-');
  const std::string& place = processPlace();
  if (dash == std::string_view::npos || !digitsOf(rest.substr(0, dash), false, 10) ||
      !rest.ends_with("-" + place))
    return {};
  const unsigned long pid = std::stoul(std::string(rest.substr(0, dash)));
  if (pid == 0 || pid > unsigned(std::numeric_limits<pid_t>::max()) || pid_t(pid) == ::getpid() ||
      ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
    return {};
  return std::string(name.substr(1, kv - 1));
}

// A file an earlier process set aside and could not put back (cut short,
// or its disk failing): back at its name where that name is still free.
void putBackAside(int folderFd, const char* aside, const std::string& name)
{
  struct stat st;
  if (diskCall([&] { return ::fstatat(folderFd, aside, &st, AT_SYMLINK_NOFOLLOW); }) != 0 ||
      !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    return;
  if (diskCall([&] { return ::linkat(folderFd, aside, folderFd, name.c_str(), 0); }) == 0)
    diskCall([&] { return ::unlinkat(folderFd, aside, 0); });
  else if (errno != EEXIST && diskCall([&] {
                                return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
                              }) != 0 &&
           errno == ENOENT)
    diskCall([&] { return ::renameat(folderFd, aside, folderFd, name.c_str()); });
}

// Removes the temporary files an earlier process of the program left in
// the folder (cut before it could remove them): regular files of this
// user, with no other name, under a name of the pattern that this
// machine, boot and pid namespace made, whose process is gone. Once per
// folder and process: what this process leaves it removes itself.
void removeLeftTemporaries(int folderFd, const struct stat& folder, const std::string& path)
{
  // A write at the quit (the preferences) leaves them to the next run: the
  // window has gone, and each call may be a far disk's request.
  if (kvquit::requested())
    return;
  {
    static std::mutex lock;
    static std::set<std::string> swept;
    const std::lock_guard hold(lock);
    const std::string key =
        std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + ":" + path;
    if (!swept.insert(key).second)
      return;
  }
  // The walk's own descriptor where it may be read (its listing is the
  // folder's, and a far disk is asked nothing to open it again).
  const bool readable = (::fcntl(folderFd, F_GETFL) & O_PATH) == 0;
  const int listFd = readable ? ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : diskCall([&] {
    return ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  });
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0)
      diskCall([&] { return ::close(listFd); });
    return;
  }
  const pid_t self = ::getpid();
  while (const dirent* entry = diskCall([&] { return ::readdir(dir); })) {
    if (kvquit::requested())
      break;
    if (const std::string name = asideOfProcessGone(entry->d_name); !name.empty()) {
      putBackAside(folderFd, entry->d_name, name);
      continue;
    }
    const pid_t maker = makerOfTemporary(entry->d_name);
    if (maker == 0 || maker == self || ::kill(maker, 0) == 0 || errno != ESRCH)
      continue;
    struct stat st;
    if (diskCall([&] { return ::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW); }) ==
            0 &&
        S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1)
      diskCall([&] { return ::unlinkat(folderFd, entry->d_name, 0); });
  }
  diskCall([&] { return ::closedir(dir); });
}

// --- Attributes -------------------------------------------------------------------

// The extended attributes of a file reached through a descriptor (an
// O_PATH one too, through its /proc name).
struct AttributeSource
{
  int fd;
  bool readable;

  ssize_t list(char* names, size_t size) const
  {
    if (readable || !descriptorPathsWork())
      return diskCall([&] { return ::flistxattr(fd, names, size); });
    return diskCall([&] { return ::listxattr(descriptorPath(fd).c_str(), names, size); });
  }
  ssize_t get(const char* name, void* value, size_t size) const
  {
    if (readable || !descriptorPathsWork())
      return diskCall([&] { return ::fgetxattr(fd, name, value, size); });
    return diskCall([&] { return ::getxattr(descriptorPath(fd).c_str(), name, value, size); });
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
  struct stat folder;
  if (diskCall([&] { return ::fstat(folder_.get(), &folder); }) != 0)
    return fail(errnoToOSErr(errno));
  if (const OSErr shared = rules.onlyWhole ? sharedFolderReason(folder) : 0)
    return fail(shared);
  if (OSErr err = openOriginal(std::move(walked.item), walked.itemStatus))
    return fail(err);
  if (detail::writeFault() == WriteFault::permissionDenied)
    return fail(permErr);
  removeLeftTemporaries(folder_.get(), folder, final_.parent);
  if (OSErr err = makeTemporary())
    return fail(err);
  return 0;
}

// Takes the file the write replaces as the walk found it at the name
// (`named`, an O_PATH descriptor of the item itself, no link), and checks
// it: the one descriptor every later look at it goes through. A write over
// what was read opens it again for reading through that descriptor (a
// pipe or a device is never opened), so that both are the same file.
OSErr FileReplacement::openOriginal(UniqueFd named, const struct stat& st)
{
  if (!named.valid())
    return rules_.onlyOverRead ? kChangedErr : 0;
  // A link at the last part: another process put it there during the walk.
  if (S_ISLNK(st.st_mode))
    return kChangedErr;
  if (!S_ISREG(st.st_mode))
    return detail::notRegularFileErr(st.st_mode);
  UniqueFd readable(descriptorPathsWork() && rules_.onlyOverRead ? diskCall([&] {
    return ::open(descriptorPath(named.get()).c_str(),
                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  })
                                                                 : -1);
  struct stat again;
  if (readable.valid() &&
      (diskCall([&] { return ::fstat(readable.get(), &again); }) != 0 || !sameFile(again, st)))
    return kChangedErr;
  // Other writes hold the file by the descriptor that names it (a file
  // this user may write but not read, mode 200, is replaced too); a write
  // over what was read reads it again, and one it can no longer read
  // changed since.
  if (!readable.valid() && rules_.onlyOverRead)
    return kChangedErr;
  originalStat_ = st;
  hadOriginal_ = true;
  if (readable.valid()) {
    if (OSErr err = adoptToRead(readable.release(), original_))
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
  const int fd = original_.isOpen() ? original_.fd() : originalPath_.get();
  const int writable =
      descriptorPathsWork()
          ? diskCall([&] { return ::access(descriptorPath(fd).c_str(), W_OK); })
          : diskCall([&] { return ::faccessat(folder_.get(), final_.name.c_str(), W_OK, 0); });
  if (writable != 0)
    return errno == EACCES || errno == EPERM ? wrPermErr : errnoToOSErr(errno);
  if (rules_.onlyWhole) {
    if (const OSErr whole = notWholeReason(st))
      return whole;
    if (attributesHidden({fd, original_.isOpen()}))
      return kHiddenAttributesErr;
  }
  if (rules_.onlyOverRead && !(stampOf(st) == rules_.read))
    return kChangedErr;
  return 0;
}

OSErr FileReplacement::makeTemporary()
{
  // Private until commit gives it the old file's mode: the new contents of
  // a private file are never readable by others in between.
  const mode_t createMode = hadOriginal_ ? 0600 : 0666;
  int fd = -1;
  // A file system without unnamed files (FUSE without them, older
  // kernels) refuses them in one way or another: a named one is made
  // instead, whose failure, if any, tells the reason.
  if (!seamNow().namedTemporaries && descriptorPathsWork())
    fd = diskCall(
        [&] { return ::openat(folder_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, createMode); });
  if (fd < 0) {
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
      const std::string name = temporaryName(final_.name, randomPart());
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
  if (diskCall([&] { return ::fstat(fd_.get(), &made_); }) != 0)
    return errnoToOSErr(errno);
  temporary_ = descriptorPathsWork() ? FileRef{"/proc/self/fd", std::to_string(fd_.get())}
                                     : FileRef{final_.parent, tempName_};
  if (!tempName_.empty())
    atStep(ReplaceStep::temporaryNamed, FileRef{final_.parent, tempName_});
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

OSErr FileReplacement::nameTemporary()
{
  if (!tempName_.empty())
    return 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // A write over what was read names it as it will be moved aside: the
    // file that leaves the name in an exchange takes that name, which the
    // sweep never removes.
    const std::string name =
        rules_.onlyOverRead ? asideName(final_.name) : temporaryName(final_.name, randomPart());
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
    tempName_ = name;
    atStep(ReplaceStep::temporaryNamed, FileRef{final_.parent, tempName_});
    return 0;
  }
  return kNamesTakenErr;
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

// Gives `from` the file's name where no file holds it: a rename that must
// not replace, else a hard link and the removal of the old name, else, on
// a disk that has neither, a plain rename once the name is found free.
// `taken` tells that another file holds the name.
OSErr FileReplacement::giveNameNoReplace(const std::string& from, bool& taken)
{
  taken = false;
  const char* to = final_.name.c_str();
  int result = renameFlagsRefused() ? (errno = EINVAL, -1) : diskCall([&] {
    return ::renameat2(folder_.get(), from.c_str(), folder_.get(), to, RENAME_NOREPLACE);
  });
  if (result == 0)
    return 0;
  if (errno == EEXIST) {
    taken = true;
    return 0;
  }
  if (!renameFlagUnsupported(errno))
    return errnoToOSErr(errno);
  result = diskCall([&] { return ::linkat(folder_.get(), from.c_str(), folder_.get(), to, 0); });
  if (result == 0) {
    diskCall([&] { return ::unlinkat(folder_.get(), from.c_str(), 0); });
    return 0;
  }
  if (errno == EEXIST) {
    taken = true;
    return 0;
  }
  if (!linkUnsupported(errno))
    return errnoToOSErr(errno);
  struct stat st;
  if (diskCall([&] { return ::fstatat(folder_.get(), to, &st, AT_SYMLINK_NOFOLLOW); }) == 0) {
    taken = true;
    return 0;
  }
  if (errno != ENOENT)
    return errnoToOSErr(errno);
  return diskCall([&] { return ::renameat(folder_.get(), from.c_str(), folder_.get(), to); }) == 0
             ? 0
             : errnoToOSErr(errno);
}

// Keeps the file under `name` (another program's save) beside the file,
// under a name that says whose it is, which the sweep of temporaries never
// removes: a hard link, else a rename to a name found free. On a disk that
// refuses both it stays under `name`, and keptAs() says so.
void FileReplacement::keepBeside(const std::string& name)
{
  for (int attempt = 1; attempt <= 20; ++attempt) {
    const std::string kept = keptName(final_.name, attempt);
    if (diskCall([&] {
          return ::linkat(folder_.get(), name.c_str(), folder_.get(), kept.c_str(), 0);
        }) == 0) {
      diskCall([&] { return ::unlinkat(folder_.get(), name.c_str(), 0); });
      keptAs_ = kept;
      return;
    }
    if (errno == EEXIST)
      continue;
    // No hard links on this disk: a rename to a name found free.
    struct stat st;
    if (diskCall(
            [&] { return ::fstatat(folder_.get(), kept.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) == 0)
      continue;
    if (diskCall([&] {
          return ::renameat(folder_.get(), name.c_str(), folder_.get(), kept.c_str());
        }) == 0) {
      keptAs_ = kept;
      return;
    }
    break;
  }
  keptAs_ = name;
}

// Puts the file under `name` (the file replaced, holding another
// program's save) back at the file's name over the new file, or keeps it
// beside where the name cannot be had (the new file then keeps the name).
// Always kChangedErr.
OSErr FileReplacement::putBack(const std::string& name)
{
  if (diskCall([&] {
        return ::renameat(folder_.get(), name.c_str(), folder_.get(), final_.name.c_str());
      }) != 0)
    keepBeside(name);
  return kChangedErr;
}

// What stands under a name the file replaced was moved to: the file begin
// opened, still as it was read; another file (another program's save, by
// a rename or into the file itself); or not known, the disk having failed
// to answer (`error` says how).
FileReplacement::Look FileReplacement::lookAt(const std::string& name) const
{
  struct stat st;
  if (diskCall([&] { return ::fstatat(folder_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) !=
      0)
    return errno == ENOENT ? Look{Look::changed} : Look{Look::unknown, errnoToOSErr(errno)};
  if (!S_ISREG(st.st_mode) || !sameFile(st, originalStat_))
    return Look{Look::changed};
  return lookAtOriginal();
}

// Whether the file begin opened still holds what was read: nothing wrote
// into it through a descriptor of its own since the compare.
FileReplacement::Look FileReplacement::lookAtOriginal() const
{
  const int fd = original_.isOpen() ? original_.fd() : originalPath_.get();
  struct stat now;
  if (diskCall([&] { return ::fstat(fd, &now); }) != 0)
    return Look{Look::unknown, errnoToOSErr(errno)};
  const FileStamp stamp = stampOf(now);
  const bool asRead = stamp.size == rules_.read.size && stamp.modifiedNs == rules_.read.modifiedNs;
  return Look{asRead ? Look::asRead : Look::changed};
}

// The file under `aside`, moved from the file's name, goes back there as
// no file took the name meanwhile, else beside it (keepBeside). What it
// says: kChangedErr for another program's save, the disk's reason where a
// look failed.
OSErr FileReplacement::restoreAside(const std::string& aside, const Look& look)
{
  bool taken = false;
  if (giveNameNoReplace(aside, taken) != 0 || taken)
    keepBeside(aside);
  return look.is == Look::unknown ? look.error : kChangedErr;
}

// The write over what was read, where the disk exchanges two names: the
// new file takes a name of the moved-aside pattern (which the sweep of
// temporaries never removes), the two files change places, and the file
// that left the name is looked at under that name. It must be the file
// begin opened, still as it was read; else another program saved it after
// the compare, and it goes back to its name. Where a look fails, it goes
// back too, and the disk's reason is said. `exchanged` is false where the
// disk cannot exchange.
OSErr FileReplacement::exchangeIntoPlace(bool& exchanged)
{
  exchanged = false;
  if (renameFlagsRefused())
    return 0;
  if (!isAsideName(final_.name, tempName_)) {
    const std::string aside = asideName(final_.name);
    if (diskCall([&] {
          return ::renameat(folder_.get(), tempName_.c_str(), folder_.get(), aside.c_str());
        }) != 0)
      return errnoToOSErr(errno);
    tempName_ = aside;
  }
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
      }) == 0) {
    tempName_ = left;  // the new file again, removed with the replacement
    return look.is == Look::unknown ? look.error : kChangedErr;
  }
  // Over the new file, else beside it.
  if (diskCall([&] {
        return ::renameat(folder_.get(), left.c_str(), folder_.get(), final_.name.c_str());
      }) != 0)
    keepBeside(left);
  return look.is == Look::unknown ? look.error : kChangedErr;
}

// The write over what was read, where the disk cannot exchange two names
// (FUSE and network disks): the file at the name is moved aside under a
// name of its own, which catches whatever file held the name at that
// moment, and looked at there; the new file then takes the name only
// where no file took it meanwhile, and the file moved aside is looked at
// once more before it goes. The name is free for the few calls in
// between. Whatever cannot be put back stays under a name the sweep never
// removes.
OSErr FileReplacement::moveAsideIntoPlace()
{
  const std::string aside = asideName(final_.name);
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
  if (taken) {
    // A save that took the name meanwhile stays, and the file moved aside,
    // which it replaced, goes.
    diskCall([&] { return ::unlinkat(folder_.get(), aside.c_str(), 0); });
    return kChangedErr;
  }
  tempName_.clear();
  atStep(ReplaceStep::renamed, final_);
  // A write into the file moved aside, by a program that held it open: it
  // goes back over the new file. Where that cannot be told, it stays aside.
  const Look after = lookAtOriginal();
  if (after.is == Look::changed)
    return putBack(aside);
  if (after.is == Look::asRead)
    diskCall([&] { return ::unlinkat(folder_.get(), aside.c_str(), 0); });
  return 0;
}

OSErr FileReplacement::placeIntoName()
{
  // The name must still hold the file written: another user who may
  // rename in the folder could have put a link to any file in its place.
  if (!nameHoldsTemporary())
    return kSharedFolderErr;
  if (rules_.onlyOverRead) {
    bool exchanged = false;
    OSErr err = exchangeIntoPlace(exchanged);
    if (err == 0 && !exchanged)
      err = moveAsideIntoPlace();
    // A save by a rename just after the new file took the name: it stays,
    // and is said.
    if (err == 0 && !nameHolds(final_.name, made_))
      err = kChangedErr;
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

void FileReplacement::setAttributes()
{
  // The old file's attributes, read through the descriptor begin opened it
  // by.
  const bool readable = original_.isOpen();
  const AttributeSource old{readable ? original_.fd() : originalPath_.get(), readable};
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

OSErr FileReplacement::copyFrom(const FileRef& source)
{
  if (!fd_.valid())
    return rfNumErr;
  ReadableFile in;
  if (OSErr err = openToRead(source.path(), in))
    return err;
  std::vector<unsigned char> buffer(size_t(1) << 20);
  for (int64_t at = 0; at < in.size();) {
    OSErr err = 0;
    const int64_t n = in.readAt(at, buffer.data(), buffer.size(), &err);
    if (n <= 0)
      return n < 0 ? err : kChangedErr;
    if (OSErr written = detail::writeAllAt(fd_.get(), at, buffer.data(), size_t(n)))
      return written;
    at += n;
  }
  return 0;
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
  // reports (its device and inode are those it was made with).
  if (err == 0 && rules_.onlyOverRead && diskCall([&] { return ::fstat(fd_.get(), &made_); }) != 0)
    err = errnoToOSErr(errno);
  if (err == 0)
    err = nameTemporary();
  if (err == 0) {
    struct stat old = {};
    atStep(ReplaceStep::beforeRename, final_);
    err = checkTarget(old);
  }
  if (err == 0) {
    atStep(ReplaceStep::afterCompare, final_);
    err = placeIntoName();
  }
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
  if (original_.isOpen()) {
    const int held = original_.release();
    diskCall([&] { return ::close(held); });
  }
  closeMarked(originalPath_);
  closeMarked(folder_);
}

void FileReplacement::abandon()
{
  if (fd_.valid() && nameHoldsTemporary())
    diskCall([&] { return ::unlinkat(folder_.get(), tempName_.c_str(), 0); });
  tempName_.clear();
  closeAll();
  temporary_ = FileRef{};
}

// --- Names and words ------------------------------------------------------------------

const std::string& temporaryPlace()
{
  return processPlace();
}

bool isOwnTemporaryOf(std::string_view fileName, std::string_view name)
{
  const std::string stem = temporaryStem(fileName, ::getpid());
  return name.starts_with(stem) && makerOfTemporary(name) == ::getpid();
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
  return temporaryName(fileName, text);
}

}  // namespace kvfs
