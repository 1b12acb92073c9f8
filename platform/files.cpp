#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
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
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

#include "platform/disks.h"
#include "platform/files_pvt.h"
#include "platform/pathwalk.h"
#include "platform/quitwatch.h"
#include "platform/replace.h"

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

namespace detail {

namespace {
std::atomic<WriteFault> gWriteFault{WriteFault::none};
}  // namespace

WriteFault writeFault()
{
  return gWriteFault.load();
}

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

int statusAsLastSeen(int fd, struct stat& st)
{
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &sx) != 0)
    return errno == ENOSYS ? ::fstat(fd, &st) : -1;
  st = {};
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_mode = sx.stx_mode;
  st.st_nlink = sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
  st.st_size = off_t(sx.stx_size);
  st.st_blksize = blksize_t(sx.stx_blksize);
  st.st_blocks = blkcnt_t(sx.stx_blocks);
  st.st_atim = timespec{time_t(sx.stx_atime.tv_sec), long(sx.stx_atime.tv_nsec)};
  st.st_mtim = timespec{time_t(sx.stx_mtime.tv_sec), long(sx.stx_mtime.tv_nsec)};
  st.st_ctim = timespec{time_t(sx.stx_ctime.tv_sec), long(sx.stx_ctime.tv_nsec)};
  return 0;
}

std::string fileSystemTypeOf(dev_t device)
{
  std::string found;
  const std::string id = diskOfDevice(device);
  if (FILE* table = std::fopen("/proc/self/mountinfo", "re")) {
    char line[4096];
    while (std::fgets(line, sizeof line, table)) {
      // "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [FIELDS...] - TYPE SOURCE ..."
      const std::string_view text = line;
      const size_t third = text.find(' ', text.find(' ') + 1) + 1;
      const size_t type = text.find(" - ");
      if (third == 0 || type == std::string_view::npos ||
          text.substr(third, text.find(' ', third) - third) != id)
        continue;
      const std::string_view rest = text.substr(type + 3);
      found = std::string(rest.substr(0, rest.find(' ')));
    }
    std::fclose(table);
  }
  return found;
}

bool onFuseDisk(dev_t device)
{
  return fileSystemTypeOf(device).starts_with("fuse");
}

bool onFarDisk(dev_t device)
{
  const std::string type = fileSystemTypeOf(device);
  static constexpr std::string_view kNetworkTypes[] = {"nfs", "nfs4", "cifs",      "smb3",
                                                       "9p",  "ceph", "glusterfs", "afs"};
  return type.starts_with("fuse") || std::find(std::begin(kNetworkTypes), std::end(kNetworkTypes),
                                               type) != std::end(kNetworkTypes);
}

bool othersMayMakeNames(const struct stat& folder)
{
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
         (folder.st_uid != ::geteuid() && folder.st_uid != 0);
}

// Why an item that is not a regular file cannot be used as one.
OSErr notRegularFileErr(mode_t mode)
{
  return S_ISDIR(mode) ? notAFileErr : kSpecialFileErr;
}

// Whether a call's errno says the file system keeps no extended attributes.
bool withoutAttributes(int error)
{
  return error == ENOTSUP || error == EOPNOTSUPP;
}

void codeBytes(uint32_t code, unsigned char (&bytes)[4])
{
  for (int i = 0; i < 4; ++i)
    bytes[i] = uint8_t(code >> (24 - 8 * i));
}

// Writes count bytes at offset, all or a reason; the failure seam applies.
OSErr writeAllAt(int fd, int64_t offset, const void* buffer, size_t count)
{
  const WriteFault fault = writeFault();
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

}  // namespace detail

using namespace detail;

namespace {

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
  codeBytes(code, value);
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

// A reference from a path as it stands: no "." or ".." is resolved, since a
// ".." after a linked folder means that folder's real parent.
FileRef refOfPath(const std::string& path)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return FileRef{".", path};
  return FileRef{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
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

namespace {

// Opens the item the walk found at the name again, for writing, as the
// same file: through its descriptor's /proc name, else by its name
// without following a link, kept only where it is that file. Only a
// regular file is ever opened (a pipe's or a device's open alone may act),
// and, where other users may make names in the folder, only this user's
// own with no other name (another user's file, or his hard link to this
// user's). The reason otherwise.
OSErr reopenToWrite(const WalkedTarget& walked, const struct stat& folder, int& fd)
{
  fd = -1;
  const struct stat& st = walked.itemStatus;
  if (S_ISLNK(st.st_mode))
    return kChangedErr;  // put there during the walk
  if (!S_ISREG(st.st_mode))
    return notRegularFileErr(st.st_mode);
  const bool othersMakeNames = othersMayMakeNames(folder);
  if (othersMakeNames && st.st_uid != ::geteuid())
    return kOthersFileErr;
  if (othersMakeNames && st.st_nlink > 1)
    return kHardLinkedErr;
  constexpr int kFlags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const bool throughProc = ::access("/proc/self/fd", X_OK) == 0;
  if (!throughProc && sharedFolderReason(folder) != 0)
    return kNoOpenFilesErr;
  const std::string item = "/proc/self/fd/" + std::to_string(walked.item.get());
  const int opened = diskCall([&] {
    return throughProc
               ? ::open(item.c_str(), kFlags)
               : ::openat(walked.folder.get(), walked.file.name.c_str(), kFlags | O_NOFOLLOW);
  });
  if (opened < 0)
    return errno == ELOOP ? kChangedErr : errnoToOSErr(errno);
  struct stat again;
  if (diskCall([&] { return ::fstat(opened, &again); }) != 0 || again.st_dev != st.st_dev ||
      again.st_ino != st.st_ino) {
    diskCall([&] { return ::close(opened); });
    return kChangedErr;
  }
  fd = opened;
  return 0;
}

}  // namespace

int16_t openForkToWrite(const FileRef& ref, const TypeCodes& codes, bool* created, OSErr* err)
{
  auto fail = [&](OSErr e) -> int16_t {
    if (err)
      *err = e;
    return 0;
  };
  if (ref.name.empty())
    return fail(kParamErr);
  if (writeFault() == WriteFault::permissionDenied)
    return fail(permErr);
  const std::string path = ref.path();
  WalkedTarget walked;
  if (const OSErr walkErr =
          walkToWrite(path.front() == '/' ? path : FileRef::fromPath(path).path(), walked))
    return fail(walkErr);
  struct stat folder;
  if (diskCall([&] { return ::fstat(walked.folder.get(), &folder); }) != 0)
    return fail(errnoToOSErr(errno));
  // The item at the name is looked at before anything opens it for
  // writing; a name that was free is made afresh, exclusively.
  const bool made = !walked.item.valid();
  int fd = -1;
  if (made) {
    fd = diskCall([&] {
      return ::openat(walked.folder.get(), walked.file.name.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                      0666);
    });
    if (fd < 0)
      return fail(errno == EEXIST ? kChangedErr : errnoToOSErr(errno));
  } else if (const OSErr reopened = reopenToWrite(walked, folder, fd)) {
    return fail(reopened);
  }
  struct stat st;
  if (diskCall([&] { return ::fstat(fd, &st); }) != 0) {
    const OSErr reason = errnoToOSErr(errno);
    diskCall([&] { return ::close(fd); });
    return fail(reason);
  }
  if (made)
    for (const auto& mark :
         {std::pair{kTypeAttribute, codes.type}, std::pair{kCreatorAttribute, codes.creator}}) {
      unsigned char value[4];
      codeBytes(mark.second, value);
      if (mark.second != 0)
        diskCall([&] { return ::fsetxattr(fd, mark.first, value, sizeof value, 0); });
    }
  const int16_t fork = forkTable().add(fd, true, stampOf(st));
  if (fork == 0) {
    diskCall([&] { return ::close(fd); });
    return fail(tmfoErr);
  }
  if (created)
    *created = made;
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
  if (writeFault() == WriteFault::permissionDenied)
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

// --- Links and reach ---------------------------------------------------------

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

// --- Application folders -------------------------------------------------------

FileRef executablePath()
{
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty())
    return FileRef::fromPath(exe.string());
  // Without /proc: the name the program was started by, as the kernel
  // handed it over, its links resolved from the folder it started in (the
  // program never changes its folder).
  static const std::string started = [] {
    const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    char resolved[PATH_MAX];
    return name && ::realpath(name, resolved) ? std::string(resolved) : std::string();
  }();
  return started.empty() ? FileRef{} : FileRef::fromPath(started);
}

FileRef executableFolder()
{
  const FileRef exe = executablePath();
  return exe.empty() ? FileRef{} : exe.parentRef();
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
