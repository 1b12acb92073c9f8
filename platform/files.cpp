#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <glib.h>
#include <limits>
#include <mutex>
#include <set>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

#include "platform/pathwalk.h"
#include "platform/quitwatch.h"

namespace fs = std::filesystem;

// --- FileRef ---------------------------------------------------------------

std::string FileRef::path() const
{
  if (name.empty())
    return parent;
  if (parent.empty())
    return name;
  if (parent.back() == '/')
    return parent + name;
  return parent + "/" + name;
}

FileRef FileRef::child(std::string_view childName) const
{
  return FileRef{path(), std::string(childName)};
}

FileRef FileRef::parentRef() const
{
  if (name.empty())
    return *this;
  return fromPath(parent);
}

FileRef FileRef::fromPath(std::string_view text)
{
  if (text.empty())
    return {};
  fs::path p{std::string(text)};
  if (p.is_relative()) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    p = cwd / p;
  }
  p = p.lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/')
    s.pop_back();
  if (s == "/")
    return FileRef{"/", ""};
  size_t slash = s.rfind('/');
  FileRef ref;
  ref.parent = slash == 0 ? "/" : s.substr(0, slash);
  ref.name = s.substr(slash + 1);
  return ref;
}

bool operator==(const FileRef& a, const FileRef& b)
{
  return a.path() == b.path();
}

namespace kvfs {

OSErr errnoToOSErr(int e)
{
  switch (e) {
    case 0:
      return 0;
    case ENOENT:
      return fnfErr;
    case ENOTDIR:
      return dirNFErr;
    case EEXIST:
      return dupFNErr;
    case EACCES:
    case EPERM:
      return permErr;
    case EROFS:
      return wPrErr;
    case ENOSPC:
    case EDQUOT:
      return dskFulErr;
    case EISDIR:
      return notAFileErr;
    case EMFILE:
    case ENFILE:
      return tmfoErr;
    case ENAMETOOLONG:
      return bdNamErr;
    case ELOOP:
      return kLinkLoopErr;
    case EINVAL:
    case EFBIG:
      return kParamErr;
    // EWOULDBLOCK is the same number.
    case EAGAIN:
    case ETIMEDOUT:
      return kNoAnswerErr;
    default:
      return ioErr;
  }
}

namespace {

// Nanoseconds since the epoch, held to what int64_t counts: a file may be
// dated anywhere (touch -d 2300-01-01), and the years before 1678 or past
// 2261 come out as its ends.
int64_t nanosecondsSinceEpoch(const timespec& t)
{
  constexpr int64_t kPerSecond = 1000000000;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (t.tv_sec >= kMax / kPerSecond)
    return kMax;
  if (t.tv_sec < kMin / kPerSecond)
    return kMin;
  return int64_t(t.tv_sec) * kPerSecond + t.tv_nsec;
}

FileStamp stampOf(const struct stat& st)
{
  return FileStamp{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                   nanosecondsSinceEpoch(st.st_mtim), nanosecondsSinceEpoch(st.st_ctim)};
}

// 0 while the open file's size, modification and status change times are
// still the stamp's, else kChangedErr (or why its status cannot be had).
OSErr checkUnchanged(int fd, const FileStamp& stamp)
{
  struct stat st;
  if (::fstat(fd, &st) != 0)
    return errnoToOSErr(errno);
  const FileStamp now = stampOf(st);
  return now.size == stamp.size && now.modifiedNs == stamp.modifiedNs &&
                 now.statusChangedNs == stamp.statusChangedNs
             ? 0
             : kChangedErr;
}

// Reads up to count bytes at offset from a file that the stamp describes,
// never past its size there; actual receives how many were read. 0;
// eofErr when that size came first; kNoAnswerErr for a read that would
// wait; kChangedErr when the file no longer holds the bytes its stamp
// promised, or its size or time changed by the end of the read.
OSErr readBounded(int fd, const FileStamp& stamp, int64_t offset, void* buffer, size_t count,
                  size_t& actual)
{
  actual = 0;
  const int64_t left = std::max<int64_t>(stamp.size - offset, 0);
  const size_t want = uint64_t(left) < count ? size_t(left) : count;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (actual < want) {
    const ssize_t n = ::pread(fd, bytes + actual, want - actual, off_t(offset + int64_t(actual)));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return errnoToOSErr(errno);
    if (n == 0)
      return kChangedErr;
    actual += size_t(n);
  }
  if (const OSErr changed = checkUnchanged(fd, stamp))
    return changed;
  return want < count ? eofErr : 0;
}

// Why an item that is not a regular file cannot be used as one.
OSErr notRegularFileErr(mode_t mode)
{
  return S_ISDIR(mode) ? notAFileErr : kSpecialFileErr;
}

bool statPath(const std::string& path, struct stat& st, bool followLinks)
{
  if (path.empty())
    return false;
  return (followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0;
}

constexpr uint32_t code(const char (&s)[5])
{
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

constexpr const char* kTypeAttribute = "user.kovrelin.type";
constexpr const char* kCreatorAttribute = "user.kovrelin.creator";

// Whether a call's errno says the file system keeps no extended attributes.
bool withoutAttributes(int error)
{
  return error == ENOTSUP || error == EOPNOTSUPP;
}

uint32_t readCodeAttribute(const std::string& path, const char* attribute)
{
  unsigned char value[4];
  ssize_t n = ::getxattr(path.c_str(), attribute, value, sizeof value);
  if (n != 4)
    return 0;
  return (uint32_t(value[0]) << 24) | (uint32_t(value[1]) << 16) | (uint32_t(value[2]) << 8) |
         uint32_t(value[3]);
}

// False only for real failures; a file system without extended attributes
// (ENOTSUP) is not one.
bool writeCodeAttribute(const std::string& path, const char* attribute, uint32_t code)
{
  unsigned char value[4];
  for (int i = 0; i < 4; ++i)
    value[i] = uint8_t(code >> (24 - 8 * i));
  if (::setxattr(path.c_str(), attribute, value, sizeof value, 0) == 0)
    return true;
  return withoutAttributes(errno) || errno == EPERM;
}

// The table of open forks. Fork references are slot index + 1.
struct ForkSlot
{
  int fd = -1;
  bool canWrite = false;
  FileStamp stamp;  // the file as its reads expect it
};

class ForkTable
{
public:
  static constexpr size_t kMaxForks = 4096;

  int16_t add(int fd, bool canWrite, const FileStamp& stamp)
  {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].fd < 0) {
        slots_[i] = ForkSlot{fd, canWrite, stamp};
        return int16_t(i + 1);
      }
    if (slots_.size() >= kMaxForks)
      return 0;
    slots_.push_back(ForkSlot{fd, canWrite, stamp});
    return int16_t(slots_.size());
  }
  void setStamp(int16_t fork, const FileStamp& stamp)
  {
    std::lock_guard lock(mutex_);
    if (fork >= 1 && size_t(fork) <= slots_.size() && slots_[fork - 1].fd >= 0)
      slots_[fork - 1].stamp = stamp;
  }
  bool get(int16_t fork, ForkSlot& out)
  {
    std::lock_guard lock(mutex_);
    if (fork < 1 || size_t(fork) > slots_.size() || slots_[fork - 1].fd < 0)
      return false;
    out = slots_[fork - 1];
    return true;
  }
  int remove(int16_t fork)
  {
    std::lock_guard lock(mutex_);
    if (fork < 1 || size_t(fork) > slots_.size())
      return -1;
    int fd = slots_[fork - 1].fd;
    slots_[fork - 1] = ForkSlot{};
    return fd;
  }

private:
  std::mutex mutex_;
  std::vector<ForkSlot> slots_;
};

ForkTable& forkTable()
{
  static ForkTable table;
  return table;
}

// After a write through the fork: the file as it now stands is the one its
// reads expect.
void restampFork(int16_t fork, int fd)
{
  struct stat st;
  if (::fstat(fd, &st) == 0)
    forkTable().setStamp(fork, stampOf(st));
}

std::atomic<WriteFault> gWriteFault{WriteFault::none};

// Writes count bytes at offset, all or a reason; the failure seam applies.
OSErr writeAllAt(int fd, int64_t offset, const void* buffer, size_t count)
{
  const WriteFault fault = gWriteFault.load();
  if (fault == WriteFault::noSpace)
    return dskFulErr;
  const size_t stored = fault == WriteFault::shortWrite ? count / 2 : count;
  auto* bytes = static_cast<const unsigned char*>(buffer);
  size_t done = 0;
  while (done < stored) {
    ssize_t n = diskCall(
        [&] { return ::pwrite(fd, bytes + done, stored - done, off_t(offset + int64_t(done))); });
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return errnoToOSErr(errno);
    }
    if (n == 0)
      return kShortWriteErr;
    done += size_t(n);
  }
  return done < count ? kShortWriteErr : 0;
}

// A reference from a path as it stands: no "." or ".." is resolved, since a
// ".." after a linked folder means that folder's real parent.
FileRef refOfPath(const std::string& path)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return FileRef{".", path};
  return FileRef{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Copies the extended attributes of the file at `from` (a link there is
// not followed) onto the open file, where the writer has not set them
// itself: the user's (the type and creator codes among them), the access
// and default ACLs (system.posix_acl_*), and those of the system's that
// this process may set (security.*, trusted.* for root). What cannot be
// set is left out: the file is still written.
void copyExtendedAttributes(const std::string& from, int fd)
{
  ssize_t size = diskCall([&] { return ::llistxattr(from.c_str(), nullptr, 0); });
  if (size <= 0)
    return;
  std::string names(size_t(size), '\0');
  size = diskCall([&] { return ::llistxattr(from.c_str(), names.data(), names.size()); });
  for (size_t at = 0; size > 0 && at < size_t(size); at += std::strlen(names.c_str() + at) + 1) {
    const char* name = names.c_str() + at;
    std::vector<char> value(256);
    ssize_t n =
        diskCall([&] { return ::lgetxattr(from.c_str(), name, value.data(), value.size()); });
    if (n < 0 && errno == ERANGE) {
      value.resize(size_t(std::max<ssize_t>(
          diskCall([&] { return ::lgetxattr(from.c_str(), name, nullptr, 0); }), 0)));
      n = diskCall([&] { return ::lgetxattr(from.c_str(), name, value.data(), value.size()); });
    }
    // The user's attributes the writer set itself stay; an ACL the new
    // file took from its folder's default gives way to the file's own.
    const int flags = std::strncmp(name, "user.", 5) == 0 ? XATTR_CREATE : 0;
    if (n >= 0)
      diskCall([&] { return ::fsetxattr(fd, name, value.data(), size_t(n), flags); });
  }
}

}  // namespace

bool exists(const FileRef& ref)
{
  struct stat st;
  return statPath(ref.path(), st, true);
}

bool isLinkLoop(const FileRef& ref)
{
  struct stat st;
  const std::string path = ref.path();
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0 &&
         errno == ELOOP;
}

bool isFolder(const FileRef& ref)
{
  struct stat st;
  return statPath(ref.path(), st, true) && S_ISDIR(st.st_mode);
}

bool isRegularFile(const FileRef& ref)
{
  struct stat st;
  return statPath(ref.path(), st, true) && S_ISREG(st.st_mode);
}

namespace {

// What getInfo tells of an item, from its own status (`st`, links not
// followed) and its path; `statTarget` gives the status of a link's target.
template <typename StatTarget>
void fillInfo(struct stat st, const std::string& path, StatTarget statTarget, FileInfo& info)
{
  info.isFolder = S_ISDIR(st.st_mode);
  info.isLink = S_ISLNK(st.st_mode);
  info.targetIsFolder = info.isFolder;
  info.targetIsFile = S_ISREG(st.st_mode);
  if (info.isLink) {
    const bool reached = statTarget(st);
    info.targetIsFolder = reached && S_ISDIR(st.st_mode);
    info.targetIsFile = reached && S_ISREG(st.st_mode);
  }
  info.size = info.targetIsFile ? int64_t(st.st_size) : 0;
  readTypeAndCreator(path, info.fileType, info.creator);
}

}  // namespace

OSErr getInfo(const FileRef& ref, FileInfo& info)
{
  info = FileInfo{};
  std::string path = ref.path();
  struct stat st;
  if (!statPath(path, st, false))
    return path.empty() ? fnfErr : errnoToOSErr(errno);
  fillInfo(
      st, path, [&](struct stat& target) { return statPath(path, target, true); }, info);
  return 0;
}

OSErr createFolder(const FileRef& ref)
{
  std::string path = ref.path();
  if (path.empty())
    return kParamErr;
  if (diskCall([&] { return ::mkdir(path.c_str(), 0777); }) == 0)
    return 0;
  return errnoToOSErr(errno);
}

namespace {

// Reads the items of a folder (without "." and "..") into a list sorted by
// name byte-wise (std::string compares as unsigned bytes: the old catalog
// order), handing each to `take(dirFd, item, list)`. A quit ends the
// listing between two items (kQuitErr).
template <typename Entry, typename Take>
std::vector<Entry> readFolder(const FileRef& folder, OSErr* err, Take take)
{
  std::vector<Entry> entries;
  const std::string folderPath = folder.path();
  DIR* dir = folderPath.empty() ? nullptr : ::opendir(folderPath.c_str());
  if (!dir) {
    if (err)
      *err = folderPath.empty() ? fnfErr : errnoToOSErr(errno);
    return entries;
  }
  const int dirFd = ::dirfd(dir);
  OSErr failure = 0;
  for (;;) {
    if (kvquit::requested()) {
      failure = kQuitErr;
      break;
    }
    errno = 0;
    const dirent* item = ::readdir(dir);
    if (!item) {
      failure = errno != 0 ? errnoToOSErr(errno) : OSErr(0);
      break;
    }
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
      continue;
    take(dirFd, *item, entries);
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  if (err)
    *err = failure;
  return entries;
}

}  // namespace

std::vector<FolderEntry> listFolder(const FileRef& folder, OSErr* err)
{
  // Each item's status is asked of the open folder by its name alone: a
  // folder of many items is walked from its start once, not once an item.
  const std::string folderPath = folder.path();
  const std::string prefix =
      !folderPath.empty() && folderPath.back() == '/' ? folderPath : folderPath + "/";
  return readFolder<FolderEntry>(
      folder, err, [&](int dirFd, const dirent& item, std::vector<FolderEntry>& entries) {
        const char* name = item.d_name;
        FolderEntry entry;
        entry.name = name;
        struct stat st;
        // An item gone since the folder was read is listed without its
        // status, as before.
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
          fillInfo(
              st, prefix + entry.name,
              [&](struct stat& target) { return ::fstatat(dirFd, name, &target, 0) == 0; },
              entry.info);
        entries.push_back(std::move(entry));
      });
}

std::vector<ListedName> listFolderNames(const FileRef& folder, OSErr* err)
{
  return readFolder<ListedName>(folder, err,
                                [](int, const dirent& item, std::vector<ListedName>& entries) {
                                  ListedKind kind = ListedKind::kUnknown;
                                  if (item.d_type == DT_DIR)
                                    kind = ListedKind::kFolder;
                                  else if (item.d_type == DT_REG)
                                    kind = ListedKind::kFile;
                                  else if (item.d_type == DT_LNK)
                                    kind = ListedKind::kLink;
                                  else if (item.d_type != DT_UNKNOWN)
                                    kind = ListedKind::kOther;
                                  entries.push_back(ListedName{item.d_name, kind});
                                });
}

bool folderId(const FileRef& folder, FolderId& id)
{
  struct stat st;
  if (!statPath(folder.path(), st, true) || !S_ISDIR(st.st_mode))
    return false;
  id = FolderId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  return true;
}

// --- Type and creator codes --------------------------------------------------

uint32_t typeFromName(std::string_view name)
{
  struct Suffix
  {
    const char* text;
    uint32_t type;
  };
  static constexpr Suffix kSuffixes[] = {
      {".pct", code("PICT")}, {".pic", code("PICT")}, {"PICT", code("PICT")},
      {"pict", code("PICT")}, {".bmp", code("BMPf")}, {".jpg", code("JPEG")},
      {".JPG", code("JPEG")}, {".gif", code("GIFf")}, {".tif", code("TIFF")},
      {"TIFF", code("TIFF")}, {".pdf", code("PDF ")}, {".txt", code("TEXT")},
      {".scl", code("TEXT")}, {".aif", code("AIFF")}, {".AIF", code("AIFF")},
      {"aiff", code("AIFF")}, {"AIFF", code("AIFF")}, {".wav", code("WAVE")},
      {".caf", code("caff")}, {".mp3", code("MPG3")}, {".mpg", code("MPEG")},
      {".MPG", code("MPEG")}, {"mpeg", code("MPEG")}, {".m4v", code("mpg4")},
      {".mov", code("MooV")}, {".avi", code("VfW ")}, {".AVI", code("VfW ")},
      {".swf", code("SWFL")}, {"kovr", code("qjKv")}, {"elev", code("qjKv")},
  };
  if (name.size() < 5)
    return 0;
  std::string_view last4 = name.substr(name.size() - 4);
  for (const Suffix& s : kSuffixes)
    if (last4 == s.text)
      return s.type;
  // Audio files: the other spellings and the short ".au".
  static constexpr Suffix kAudioSuffixes[] = {
      {"aifc", code("AIFC")}, {"AIFC", code("AIFC")}, {".aic", code("AIFC")},
      {".WAV", code("WAVE")}, {"wave", code("WAVE")}, {".CAF", code("caff")},
      {".snd", code("NeXT")}, {".m4a", code("m4af")}, {".MP3", code("MPG3")},
  };
  for (const Suffix& s : kAudioSuffixes)
    if (last4 == s.text)
      return s.type;
  if (name.substr(name.size() - 3) == ".au")
    return code("NeXT");
  return 0;
}

bool mayTypeFromContents(const FileInfo& info)
{
  return info.targetIsFile && info.size >= kTreeCodeOffset + 4;
}

bool isContentsType(uint32_t type)
{
  if (type == code("qjKv"))
    return true;
  const int inputs = int((type >> 8) & 0xFF) - '0';
  const int outputs = int(type & 0xFF) - '0';
  return (type >> 16) == ((uint32_t('s') << 8) | 't') && inputs >= 1 && inputs <= 4 &&
         outputs >= 1 && outputs <= 5 && !(outputs == 5 && (inputs == 1 || inputs == 4));
}

uint32_t typeFromContents(const FileRef& ref, const FileInfo& info)
{
  if (!mayTypeFromContents(info))
    return 0;
  ReadableFile file;
  if (openToRead(ref.path(), file) != 0)
    return 0;
  unsigned char bytes[4];
  if (file.readAt(kTreeCodeOffset, bytes, sizeof bytes) != int64_t(sizeof bytes))
    return 0;
  const uint32_t found = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                         (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
  if (found != code("qjKv"))
    return 0;
  // The size as the file stands now: the one the listing saw may be older.
  if (file.size() != kCompiledTreeFileSize)
    return found;
  // A compiled tree: its inputs and outputs are in its name, ".cpNM".
  const std::string& name = ref.name;
  if (name.size() < 6 || name[name.size() - 5] != '.' || (name[name.size() - 4] | 0x20) != 'c' ||
      (name[name.size() - 3] | 0x20) != 'p')
    return 0;
  const uint32_t compiled = (uint32_t('s') << 24) | (uint32_t('t') << 16) |
                            (uint32_t(uint8_t(name[name.size() - 2])) << 8) |
                            uint32_t(uint8_t(name.back()));
  return isContentsType(compiled) ? compiled : 0;
}

OSErr setTypeAndCreator(const FileRef& ref, uint32_t type, uint32_t creator)
{
  std::string path = ref.path();
  struct stat st;
  if (!diskCall([&] { return statPath(path, st, true); }))
    return path.empty() ? fnfErr : errnoToOSErr(errno);
  if (!diskCall([&] { return writeCodeAttribute(path, kTypeAttribute, type); }))
    return errnoToOSErr(errno);
  if (!diskCall([&] { return writeCodeAttribute(path, kCreatorAttribute, creator); }))
    return errnoToOSErr(errno);
  return 0;
}

void readTypeAndCreator(const std::string& path, uint32_t& type, uint32_t& creator)
{
  type = 0;
  creator = 0;
  // The names of the item's attributes first: most files carry none (a
  // file copied from anywhere), and then none is read.
  char names[512];
  const ssize_t size = ::listxattr(path.c_str(), names, sizeof names);
  // A disk without extended attributes (most far disks) says so at once,
  // and so does a file gone or refused: asking for each attribute would
  // cost a call each, answered the same. Only a list too long is asked on.
  if (size == 0 || (size < 0 && errno != ERANGE))
    return;
  auto listed = [&](const char* attribute) {
    // A list too long for the buffer: asked.
    if (size < 0)
      return true;
    for (ssize_t at = 0; at < size; at += ssize_t(::strnlen(names + at, size_t(size - at))) + 1)
      if (std::strncmp(names + at, attribute, size_t(size - at)) == 0)
        return true;
    return false;
  };
  if (listed(kTypeAttribute))
    type = readCodeAttribute(path, kTypeAttribute);
  if (listed(kCreatorAttribute))
    creator = readCodeAttribute(path, kCreatorAttribute);
}

bool keepsStoredCodes(int folderFd)
{
  const std::string path = "/proc/self/fd/" + std::to_string(folderFd);
  return ::listxattr(path.c_str(), nullptr, 0) >= 0 || !withoutAttributes(errno);
}

// --- Data forks ----------------------------------------------------------------

namespace {

// Opens `path` with `flags` without waiting on it (a pipe without a writer,
// a device, a file a lease holds), and keeps the descriptor only for a
// regular file. It stays non-blocking: a regular file whose read would
// wait (a kernel log) then says so instead of holding the reader.
OSErr openRegularFile(const std::string& path, int flags, int& fd, struct stat& st)
{
  fd = -1;
  if (path.empty())
    return fnfErr;
  const int opened = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // A socket, or a device without its driver, cannot be opened at all.
  if (opened < 0)
    return errno == ENXIO || errno == ENODEV ? kSpecialFileErr : errnoToOSErr(errno);
  if (::fstat(opened, &st) != 0) {
    const OSErr reason = errnoToOSErr(errno);
    ::close(opened);
    return reason;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(opened);
    return notRegularFileErr(st.st_mode);
  }
  fd = opened;
  return 0;
}

}  // namespace

ReadableFile::~ReadableFile()
{
  if (fd_ >= 0)
    ::close(fd_);
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), stamp_(other.stamp_)
{}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept
{
  if (this != &other) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    stamp_ = other.stamp_;
  }
  return *this;
}

int ReadableFile::release()
{
  return std::exchange(fd_, -1);
}

bool ReadableFile::changedSinceOpened() const
{
  return isOpen() && checkUnchanged(fd_, stamp_) == kChangedErr;
}

int64_t ReadableFile::readAt(int64_t offset, void* buffer, size_t count, OSErr* err) const
{
  size_t done = 0;
  const OSErr result = fd_ < 0      ? rfNumErr
                       : offset < 0 ? kParamErr
                                    : readBounded(fd_, stamp_, offset, buffer, count, done);
  if (result == 0 || result == eofErr)
    return int64_t(done);
  if (err)
    *err = result;
  return -1;
}

OSErr ReadableFile::readAll(std::vector<unsigned char>& bytes, int64_t maxBytes) const
{
  bytes.clear();
  if (size() > maxBytes)
    return kParamErr;
  bytes.resize(size_t(size()));
  OSErr err = 0;
  return readAt(0, bytes.data(), bytes.size(), &err) < 0 ? err : 0;
}

OSErr openToRead(const std::string& path, ReadableFile& file)
{
  file = ReadableFile();
  int fd = -1;
  struct stat st;
  if (const OSErr err = openRegularFile(path, O_RDONLY, fd, st))
    return err;
  file.fd_ = fd;
  file.stamp_ = stampOf(st);
  return 0;
}

OSErr adoptToRead(int fd, ReadableFile& file)
{
  file = ReadableFile();
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0)
    return ioErr;
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? notAFileErr : kSpecialFileErr;
  }
  file.fd_ = fd;
  file.stamp_ = stampOf(st);
  return 0;
}

std::string readFailureText(OSErr err)
{
  switch (err) {
    case fnfErr:
      return "it is not there";
    case dirNFErr:
      return "a folder on its way is missing";
    case permErr:
      return "permission denied";
    case notAFileErr:
    case kSpecialFileErr:
    case bdNamErr:
      return replaceFailureText(err);
    case tmfoErr:
      return "too many files are open";
    case kNoAnswerErr:
      return "it does not answer";
    case kChangedErr:
      return "it changed while it was read";
    case kLinkLoopErr:
      return "its links lead round in a circle";
    default:
      return "it cannot be read (file-system error " + std::to_string(err) + ")";
  }
}

int16_t openFork(const FileRef& ref, int8_t permission, OSErr* err)
{
  auto fail = [&](OSErr e) -> int16_t {
    if (err)
      *err = e;
    return 0;
  };
  const std::string path = ref.path();
  int flags = O_RDONLY;
  if (permission == fsWrPerm)
    flags = O_WRONLY;
  if (permission == fsRdWrPerm || permission == fsCurPerm)
    flags = O_RDWR;
  int fd = -1;
  struct stat st;
  OSErr opened = openRegularFile(path, flags, fd, st);
  if ((opened == permErr || opened == wPrErr) && permission == fsCurPerm) {
    flags = O_RDONLY;
    opened = openRegularFile(path, flags, fd, st);
  }
  if (opened != 0)
    return fail(opened);
  int16_t fork = forkTable().add(fd, flags != O_RDONLY, stampOf(st));
  if (fork == 0) {
    ::close(fd);
    return fail(tmfoErr);
  }
  if (err)
    *err = 0;
  return fork;
}

OSErr createFile(const FileRef& ref, bool& created)
{
  created = false;
  std::string path = ref.path();
  if (ref.name.empty())
    return kParamErr;
  if (gWriteFault.load() == WriteFault::permissionDenied)
    return permErr;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    created = true;
    return 0;
  }
  return errno == EEXIST ? 0 : errnoToOSErr(errno);
}

OSErr closeFork(int16_t fork)
{
  int fd = forkTable().remove(fork);
  if (fd < 0)
    return rfNumErr;
  return ::close(fd) == 0 ? 0 : errnoToOSErr(errno);
}

OSErr readFork(int16_t fork, int64_t offset, size_t count, void* buffer, size_t& actual)
{
  actual = 0;
  ForkSlot slot;
  if (!forkTable().get(fork, slot))
    return rfNumErr;
  if (offset < 0)
    return kParamErr;
  return readBounded(slot.fd, slot.stamp, offset, buffer, count, actual);
}

OSErr writeFork(int16_t fork, int64_t offset, size_t count, const void* buffer)
{
  ForkSlot slot;
  if (!forkTable().get(fork, slot))
    return rfNumErr;
  if (!slot.canWrite)
    return wrPermErr;
  if (offset < 0)
    return kParamErr;
  const OSErr err = writeAllAt(slot.fd, offset, buffer, count);
  restampFork(fork, slot.fd);
  return err;
}

OSErr forkSize(int16_t fork, int64_t& size)
{
  size = 0;
  ForkSlot slot;
  if (!forkTable().get(fork, slot))
    return rfNumErr;
  size = slot.stamp.size;
  return 0;
}

OSErr setForkSize(int16_t fork, int64_t size)
{
  ForkSlot slot;
  if (!forkTable().get(fork, slot))
    return rfNumErr;
  if (!slot.canWrite)
    return wrPermErr;
  if (size < 0)
    return kParamErr;
  const OSErr err = ::ftruncate(slot.fd, off_t(size)) == 0 ? 0 : errnoToOSErr(errno);
  restampFork(fork, slot.fd);
  return err;
}

OSErr deleteFile(const FileRef& ref)
{
  std::string path = ref.path();
  if (ref.name.empty())
    return kParamErr;
  return ::unlink(path.c_str()) == 0 ? 0 : errnoToOSErr(errno);
}

OSErr renameItem(const FileRef& ref, std::string_view newName)
{
  if (ref.name.empty() || newName.empty() || newName.find('/') != std::string_view::npos)
    return kParamErr;
  FileRef target{ref.parent, std::string(newName)};
  if (::renameat2(AT_FDCWD, ref.path().c_str(), AT_FDCWD, target.path().c_str(),
                  RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errnoToOSErr(errno);
  // A file system that cannot refuse to replace: asked first.
  struct stat st;
  if (::lstat(target.path().c_str(), &st) == 0)
    return dupFNErr;
  return ::rename(ref.path().c_str(), target.path().c_str()) == 0 ? 0 : errnoToOSErr(errno);
}

// --- Replacing a user's file ---------------------------------------------------

namespace {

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

bool namedTemporariesForTests()
{
  const std::lock_guard hold(seamLock());
  return seam().namedTemporaries;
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

// Whether another user may rename or remove in the folder what this user
// made there: the folder is another user's (not the system's), or others
// may write in it without the sticky bit that keeps each one's names his.
bool othersMayRenameIn(const struct stat& folder)
{
  if (folder.st_uid != ::geteuid() && folder.st_uid != 0)
    return true;
  const bool othersWrite = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return othersWrite && (folder.st_mode & S_ISVTX) == 0;
}

// Why a new file could not stand for this one whole: it is another user's,
// or it has other names.
OSErr notWholeReason(const struct stat& st)
{
  if (st.st_uid != ::geteuid())
    return kOthersFileErr;
  return st.st_nlink > 1 ? kHardLinkedErr : 0;
}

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

// The stem of the names of a file's temporary files (".NAME.kvPID-"); the
// name's start only, so that the whole name stays within 255 bytes.
std::string temporaryStem(std::string_view name, pid_t pid)
{
  return "." + std::string(name.substr(0, 200)) + ".kv" + std::to_string(pid) + "-";
}

// ".NAME.kvPID-N-PLACE": N counts this process's temporary files.
std::string nextTemporaryName(std::string_view name)
{
  static std::atomic<unsigned> serial{0};
  return temporaryStem(name, ::getpid()) + std::to_string(serial.fetch_add(1)) + "-" +
         processPlace();
}

bool allDigits(std::string_view text)
{
  return !text.empty() && text.size() <= 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process that made a temporary file, from a name of the pattern whose
// place is this process's own (".NAME.kvPID-N-PLACE"); 0 for any other
// name: a name another machine, boot or pid namespace made, or a user's
// file that merely looks alike.
pid_t makerOfTemporary(std::string_view name)
{
  const std::string& place = processPlace();
  if (name.size() < place.size() + 1 || !name.ends_with("-" + place) || name.front() != '.')
    return 0;
  name.remove_suffix(place.size() + 1);
  const size_t dash = name.rfind('-');
  if (dash == std::string_view::npos || !allDigits(name.substr(dash + 1)))
    return 0;
  const size_t kv = name.rfind(".kv", dash);
  if (kv == std::string_view::npos || kv < 2)
    return 0;
  const std::string_view pid = name.substr(kv + 3, dash - kv - 3);
  if (!allDigits(pid))
    return 0;
  const unsigned long value = std::stoul(std::string(pid));
  return value > 0 && value <= unsigned(std::numeric_limits<pid_t>::max()) ? pid_t(value) : 0;
}

// Removes the temporary files an earlier process of the program left in
// the folder (cut before it could remove them): regular files of this
// user, with no other name, under a name of the pattern that this
// machine, boot and pid namespace made, whose process is gone. Once per
// folder and process: what this process leaves it removes itself.
void removeLeftTemporaries(int folderFd, const struct stat& folder, const std::string& path)
{
  {
    static std::mutex lock;
    static std::set<std::string> swept;
    const std::lock_guard hold(lock);
    const std::string key =
        std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + ":" + path;
    if (!swept.insert(key).second)
      return;
  }
  const int listFd =
      diskCall([&] { return ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0)
      ::close(listFd);
    return;
  }
  const pid_t self = ::getpid();
  while (const dirent* entry = diskCall([&] { return ::readdir(dir); })) {
    if (kvquit::requested())
      break;
    const pid_t maker = makerOfTemporary(entry->d_name);
    if (maker == 0 || maker == self || ::kill(maker, 0) == 0 || errno != ESRCH)
      continue;
    struct stat st;
    if (diskCall([&] { return ::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW); }) ==
            0 &&
        S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1)
      diskCall([&] { return ::unlinkat(folderFd, entry->d_name, 0); });
  }
  ::closedir(dir);
}

}  // namespace

FileReplacement::~FileReplacement()
{
  abandon();
}

OSErr FileReplacement::begin(const FileRef& target, const ReplaceRules& rules)
{
  abandon();
  written_ = FileStamp{};
  rules_ = rules;
  if (target.name.empty())
    return kParamErr;
  auto fail = [this](OSErr err) {
    abandon();
    return err;
  };
  // The folder is opened by a walk, part by part, so that no link on the
  // way leads the write anywhere but where this user or root pointed it.
  const std::string path = target.path();
  WalkedTarget walked;
  if (OSErr err = walkToWrite(path.front() == '/' ? path : FileRef::fromPath(path).path(), walked))
    return err;
  folderFd_ = walked.folder.release();
  const FileRef resolved = walked.file;
  struct stat folder;
  if (diskCall([&] { return ::fstat(folderFd_, &folder); }) != 0)
    return fail(errnoToOSErr(errno));
  if (rules.onlyWhole && othersMayRenameIn(folder))
    return fail(kSharedFolderErr);
  struct stat st;
  hadOriginal_ = diskCall([&] {
                   return ::fstatat(folderFd_, resolved.name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
                 }) == 0;
  if (!hadOriginal_ && errno != ENOENT)
    return fail(errnoToOSErr(errno));
  if (!hadOriginal_ && rules.onlyOverRead)
    return fail(kChangedErr);
  if (hadOriginal_) {
    // A link where the walk followed the links to a file: the folder
    // changed since.
    if (S_ISLNK(st.st_mode))
      return fail(kChangedErr);
    if (!S_ISREG(st.st_mode))
      return fail(notRegularFileErr(st.st_mode));
    if ((st.st_mode & S_IWUSR) == 0)
      return fail(fLckdErr);
    if (diskCall([&] { return ::faccessat(folderFd_, resolved.name.c_str(), W_OK, 0); }) != 0)
      return fail(errno == EACCES || errno == EPERM ? wrPermErr : errnoToOSErr(errno));
    if (const OSErr whole = rules.onlyWhole ? notWholeReason(st) : 0)
      return fail(whole);
    if (rules.onlyOverRead && !(stampOf(st) == rules.read))
      return fail(kChangedErr);
    mode_ = uint32_t(st.st_mode & 07777);
    owner_ = uint32_t(st.st_uid);
    group_ = uint32_t(st.st_gid);
  }
  if (gWriteFault.load() == WriteFault::permissionDenied)
    return fail(permErr);
  final_ = resolved;
  removeLeftTemporaries(folderFd_, folder, resolved.parent);
  if (OSErr err = makeTemporary(hadOriginal_))
    return fail(err);
  return 0;
}

OSErr FileReplacement::makeTemporary(bool hadOriginal)
{
  // Private until commit gives it the old file's mode: the new contents of
  // a private file are never readable by others in between.
  const mode_t createMode = hadOriginal ? 0600 : 0666;
  int fd = -1;
  // A file system without unnamed files (FUSE without them, older
  // kernels) refuses them in one way or another: a named one is made
  // instead, whose failure, if any, tells the reason.
  if (!namedTemporariesForTests() && descriptorPathsWork())
    fd = diskCall(
        [&] { return ::openat(folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, createMode); });
  if (fd < 0) {
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      const std::string name = nextTemporaryName(final_.name);
      fd = diskCall([&] {
        return ::openat(folderFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        createMode);
      });
      if (fd >= 0)
        tempName_ = name;
      else if (errno != EEXIST)
        return errnoToOSErr(errno);
    }
    if (fd < 0)
      return dupFNErr;
  }
  fd_ = fd;
  struct stat st;
  if (diskCall([&] { return ::fstat(fd_, &st); }) != 0)
    return errnoToOSErr(errno);
  device_ = uint64_t(st.st_dev);
  inode_ = uint64_t(st.st_ino);
  temporary_ = descriptorPathsWork() ? FileRef{"/proc/self/fd", std::to_string(fd_)}
                                     : FileRef{final_.parent, tempName_};
  if (!tempName_.empty())
    atStep(ReplaceStep::temporaryNamed, FileRef{final_.parent, tempName_});
  return 0;
}

bool FileReplacement::nameHolds(const std::string& name, uint64_t device, uint64_t inode) const
{
  struct stat st;
  return !name.empty() &&
         diskCall([&] { return ::fstatat(folderFd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) ==
             0 &&
         S_ISREG(st.st_mode) && uint64_t(st.st_dev) == device && uint64_t(st.st_ino) == inode;
}

bool FileReplacement::nameHoldsTemporary() const
{
  return nameHolds(tempName_, device_, inode_);
}

OSErr FileReplacement::nameTemporary()
{
  if (!tempName_.empty())
    return 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = nextTemporaryName(final_.name);
    int linked = diskCall([&] {
      return ::linkat(AT_FDCWD, descriptorPath(fd_).c_str(), folderFd_, name.c_str(),
                      AT_SYMLINK_FOLLOW);
    });
    // The descriptor itself, where the path of /proc is refused (a process
    // that may search every folder may link it so); its failure says less
    // than the first one's (ENOENT to a process that may not), unless the
    // first was a refusal of the path itself.
    const int first = errno;
    if (linked != 0 && (first == ENOENT || first == EPERM || first == EACCES || first == EXDEV)) {
      linked = diskCall([&] { return ::linkat(fd_, "", folderFd_, name.c_str(), AT_EMPTY_PATH); });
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
  return dupFNErr;
}

OSErr FileReplacement::checkTarget(struct stat& st) const
{
  if (diskCall([&] {
        return ::fstatat(folderFd_, final_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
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

namespace {

// Whether the file system refused an exchange as something it cannot do
// (rather than a reason of the files').
bool exchangeUnsupported(int error)
{
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

}  // namespace

OSErr FileReplacement::exchangeIntoPlace(const struct stat& old, bool& exchanged)
{
  exchanged = false;
  if (diskCall([&] {
        return ::renameat2(folderFd_, tempName_.c_str(), folderFd_, final_.name.c_str(),
                           RENAME_EXCHANGE);
      }) != 0)
    return exchangeUnsupported(errno) ? 0 : errno == ENOENT ? kChangedErr : errnoToOSErr(errno);
  exchanged = true;
  // The file replaced is now under the temporary name: it must still be
  // the file compared, as it was read, or another program saved it after
  // the compare; then it goes back to its name and nothing is written.
  struct stat now;
  const bool same = diskCall([&] {
                      return ::fstatat(folderFd_, tempName_.c_str(), &now, AT_SYMLINK_NOFOLLOW);
                    }) == 0 &&
                    S_ISREG(now.st_mode) && now.st_dev == old.st_dev && now.st_ino == old.st_ino &&
                    stampOf(now).size == rules_.read.size &&
                    stampOf(now).modifiedNs == rules_.read.modifiedNs;
  if (!same) {
    if (diskCall([&] {
          return ::renameat2(folderFd_, tempName_.c_str(), folderFd_, final_.name.c_str(),
                             RENAME_EXCHANGE);
        }) != 0)
      return ioErr;  // both files are kept, under the two names
    return kChangedErr;
  }
  diskCall([&] { return ::unlinkat(folderFd_, tempName_.c_str(), 0); });
  tempName_.clear();
  return 0;
}

OSErr FileReplacement::renameIntoPlace(const struct stat& old)
{
  // The name must still hold the file written: another user who may
  // rename in the folder could have put a link to any file in its place.
  if (!nameHoldsTemporary())
    return kSharedFolderErr;
  // A write only over what was read exchanges the two files, so that the
  // file replaced is looked at once more after it left its name.
  if (rules_.onlyOverRead) {
    bool exchanged = false;
    const OSErr err = exchangeIntoPlace(old, exchanged);
    if (err != 0 || exchanged)
      return err;
  }
  if (diskCall([&] {
        return ::renameat(folderFd_, tempName_.c_str(), folderFd_, final_.name.c_str());
      }) != 0)
    return errnoToOSErr(errno);
  tempName_.clear();
  return 0;
}

void FileReplacement::setAttributes()
{
  // The old file's attributes, read where the folder's descriptor leads
  // and without following a link put in its place.
  const std::string folder = descriptorPathsWork() ? descriptorPath(folderFd_) : final_.parent;
  copyExtendedAttributes(folder + "/" + final_.name, fd_);
  // The owner where this process may give it (root), else the group where
  // it is one of the user's; the mode last, since a change of owner clears
  // the set-id bits.
  if (diskCall([&] { return ::fchown(fd_, uid_t(owner_), gid_t(group_)); }) != 0)
    diskCall([&] { return ::fchown(fd_, uid_t(-1), gid_t(group_)); });
  diskCall([&] { return ::fchmod(fd_, mode_t(mode_)); });
}

OSErr FileReplacement::write(int64_t offset, const void* bytes, size_t count)
{
  if (fd_ < 0)
    return rfNumErr;
  if (offset < 0)
    return kParamErr;
  return writeAllAt(fd_, offset, bytes, count);
}

OSErr FileReplacement::copyFrom(const FileRef& source)
{
  if (fd_ < 0)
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
    if (OSErr written = writeAllAt(fd_, at, buffer.data(), size_t(n)))
      return written;
    at += n;
  }
  return 0;
}

OSErr FileReplacement::commit()
{
  if (fd_ < 0)
    return rfNumErr;
  if (hadOriginal_)
    setAttributes();
  OSErr err = gWriteFault.load() == WriteFault::noSpace ? dskFulErr : 0;
  if (err == 0 && diskCall([&] { return ::fsync(fd_); }) != 0)
    err = errnoToOSErr(errno);
  struct stat made;
  if (err == 0 && ::fstat(fd_, &made) != 0)
    err = errnoToOSErr(errno);
  if (err == 0)
    err = nameTemporary();
  struct stat old = {};
  if (err == 0) {
    atStep(ReplaceStep::beforeRename, final_);
    err = checkTarget(old);
  }
  if (err == 0) {
    atStep(ReplaceStep::afterCompare, final_);
    err = renameIntoPlace(old);
  }
  if (err == 0) {
    // The rename is kept through a crash too; and the stamp is the file's
    // as it stands (a rename sets its status change time), unless another
    // program wrote it in between: then its stamp as written, which the
    // file no longer has. Nothing after the rename fails the write: it
    // has happened.
    diskCall([&] { return ::fsync(folderFd_); });
    struct stat now;
    const bool same = ::fstat(fd_, &now) == 0 && now.st_size == made.st_size &&
                      nanosecondsSinceEpoch(now.st_mtim) == nanosecondsSinceEpoch(made.st_mtim);
    written_ = stampOf(same ? now : made);
  }
  abandon();
  return err;
}

void FileReplacement::abandon()
{
  if (fd_ >= 0 && nameHoldsTemporary())
    diskCall([&] { return ::unlinkat(folderFd_, tempName_.c_str(), 0); });
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  tempName_.clear();
  if (folderFd_ >= 0)
    ::close(folderFd_);
  folderFd_ = -1;
  temporary_ = FileRef{};
}

const std::string& temporaryPlace()
{
  return processPlace();
}

bool isOwnTemporaryOf(std::string_view fileName, std::string_view name)
{
  const std::string stem = temporaryStem(fileName, ::getpid());
  return name.starts_with(stem) && makerOfTemporary(name) == ::getpid();
}

OSErr replaceFileContents(const FileRef& target, const void* bytes, size_t count)
{
  FileReplacement replacement;
  OSErr err = replacement.begin(target);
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
      return "it changed since it was read";
    case kHardLinkedErr:
      return "it has other hard links";
    case kOthersFileErr:
      return "it belongs to another user";
    case kSharedFolderErr:
      return "another user may rename what its folder holds";
    case kOthersLinkErr:
      return "it is reached through another user's link";
    case kLinkLoopErr:
      return "its links lead round in a circle";
    case fnfErr:
    case dirNFErr:
      return "a folder on its way does not exist";
    case kNoAnswerErr:
      return "the disk does not answer";
    default:
      return "file-system error " + std::to_string(err);
  }
}

OSErr resolveLinks(const FileRef& ref, FileRef& resolved)
{
  constexpr int kMaxLinks = 40;
  std::string path = ref.path();
  if (path.empty())
    return fnfErr;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT)
        return errnoToOSErr(errno);
      resolved = refOfPath(path);
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      resolved = refOfPath(path);
      return 0;
    }
    std::error_code ec;
    const std::string link = fs::read_symlink(path, ec).string();
    if (ec || link.empty())
      return ec ? errnoToOSErr(ec.value()) : fnfErr;
    path = link.front() == '/' ? link : refOfPath(path).parent + "/" + link;
  }
  return fnfErr;
}

OSErr resolveLinksToWrite(const FileRef& ref, FileRef& resolved)
{
  const std::string path = ref.path();
  if (path.empty())
    return fnfErr;
  WalkedTarget walked;
  if (OSErr err = walkToWrite(path.front() == '/' ? path : FileRef::fromPath(path).path(), walked))
    return err;
  resolved = walked.file;
  return 0;
}

OSErr reachItem(const FileRef& ref)
{
  struct stat st;
  if (statPath(ref.path(), st, true))
    return 0;
  return ref.path().empty() ? fnfErr : errnoToOSErr(errno);
}

OSErr canListFolder(const FileRef& folder)
{
  const std::string path = folder.path();
  if (path.empty())
    return fnfErr;
  return ::access(path.c_str(), R_OK | X_OK) == 0 ? 0 : errnoToOSErr(errno);
}

void setWriteFaultForTests(WriteFault fault)
{
  gWriteFault.store(fault);
}

void setReplaceSeamForTests(ReplaceSeam next)
{
  const std::lock_guard hold(seamLock());
  seam() = std::move(next);
}

// --- Application folders -------------------------------------------------------

FileRef executableFolder()
{
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty())
    return {};
  return FileRef::fromPath(exe.parent_path().string());
}

FileRef resourcesFolder()
{
  FileRef exeFolder = executableFolder();
  if (exeFolder.empty())
    return {};
  FileRef beside = exeFolder.child("Resources");
  if (isFolder(beside))
    return beside;
  FileRef installed = FileRef::fromPath(exeFolder.path() + "/../share/kovrelin/Resources");
  if (isFolder(installed))
    return installed;
  return {};
}

FileRef userConfigFolder(std::string* why)
{
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/')
    return FileRef::fromPath(config);
  const std::string home = g_get_home_dir();
  if (!home.empty() && home.front() == '/')
    return FileRef::fromPath(home).child(".config");
  if (why)
    *why = "the home folder \"" + home + "\" is not an absolute path";
  return {};
}

FileRef preferencesFolderIn(const FileRef& configFolder, std::string* why)
{
  auto refuse = [&](std::string reason) {
    if (why)
      *why = std::move(reason);
    return FileRef{};
  };
  if (configFolder.empty())
    return refuse("there is no configuration folder");
  const FileRef folder = configFolder.child("kovrelin");
  // The nearest of these that exists must be a folder that may be written:
  // the ones below it are made when the preferences are written. Each is
  // looked for once by its path; what follows asks its descriptor.
  const FileRef candidates[] = {folder, configFolder, configFolder.parentRef()};
  for (const FileRef& place : candidates) {
    const std::string path = place.path();
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
      const int reason = errno;
      const bool missing = reason == ENOENT || reason == ENOTDIR;
      if (missing && &place != &candidates[2])
        continue;
      if (missing)
        return refuse(path + " does not exist");
      return refuse(path + " cannot be reached: " + replaceFailureText(errnoToOSErr(reason)));
    }
    struct stat st;
    int reason = ::fstat(fd, &st) != 0 ? errno : 0;
    const bool isFolder = reason == 0 && S_ISDIR(st.st_mode);
    if (isFolder && ::faccessat(fd, ".", W_OK | X_OK, 0) != 0)
      reason = errno;
    ::close(fd);
    if (reason == 0 && !isFolder)
      return refuse(path + " is not a folder");
    if (reason != 0)
      return refuse(path + (isFolder ? " cannot be written: " : " cannot be reached: ") +
                    replaceFailureText(errnoToOSErr(reason)));
    return folder;
  }
  return {};
}

FileRef preferencesFolder(std::string* why)
{
  const FileRef config = userConfigFolder(why);
  return config.empty() ? FileRef{} : preferencesFolderIn(config, why);
}

}  // namespace kvfs
