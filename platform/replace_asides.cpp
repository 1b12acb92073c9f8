// The names a replacement gives the files it makes beside the one it
// replaces, and what a later run does with those an earlier one left.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/diskcalls.h"
#include "platform/files_pvt.h"
#include "platform/quitwatch.h"
#include "platform/replace_pvt.h"

namespace kvfs::detail {

namespace {

// A 64-bit FNV-1a hash.
uint64_t fnv1a(std::string_view text, uint64_t hash = 14695981039346656037ull)
{
  for (const char c : text) {
    hash ^= uint8_t(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string hexDigits(uint64_t value, int digits)
{
  char text[17];
  std::snprintf(text, sizeof text, "%0*llx", digits, (unsigned long long)value);
  return std::string(text, size_t(digits));
}

std::string firstLineOfFile(const char* file)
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

// What a process id means something in, as the system says it: the
// machine (its host name and machine id), the boot (the kernel's boot id,
// new at every start) and the pid namespace. Empty where the system does
// not say (no /proc): then no later run can tell whether this process is
// gone, and none acts on what it left.
struct ProcessMarks
{
  std::string host;
  std::string machineId;
  std::string boot;
  std::string pidNamespace;
};

const ProcessMarks& processMarks()
{
  static const ProcessMarks marks = [] {
    ProcessMarks m;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    m.host = host;
    m.machineId = firstLineOfFile("/etc/machine-id");
    m.boot = firstLineOfFile("/proc/sys/kernel/random/boot_id");
    char ns[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
    if (n > 0)
      m.pidNamespace.assign(ns, size_t(n));
    return m;
  }();
  return marks;
}

constexpr std::string_view kUnknownMark = "xxxxxxxx";

std::string markOf(std::string_view text)
{
  return text.empty() ? std::string(kUnknownMark) : hexDigits(fnv1a(text) >> 32, 8);
}

// The three marks of an aside name: machine, boot, pid namespace.
struct PlaceMarks
{
  std::string machine;
  std::string boot;
  std::string pidNamespace;
};

const PlaceMarks& ownPlaceMarks()
{
  static const PlaceMarks marks = [] {
    const ProcessMarks& m = processMarks();
    return PlaceMarks{markOf(m.host + "\n" + m.machineId), markOf(m.boot), markOf(m.pidNamespace)};
  }();
  return marks;
}

bool isDigits(std::string_view text, bool hex, size_t most)
{
  return !text.empty() && text.size() <= most && std::all_of(text.begin(), text.end(), [&](char c) {
    return (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f');
  });
}

std::optional<pid_t> pidOf(std::string_view digits)
{
  if (!isDigits(digits, false, 10))
    return std::nullopt;
  const unsigned long value = std::stoul(std::string(digits));
  if (value == 0 || value > unsigned(std::numeric_limits<pid_t>::max()))
    return std::nullopt;
  return pid_t(value);
}

// Whether the process of this machine, boot and pid namespace is gone.
bool processGone(pid_t pid)
{
  return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The longest start of a file's name an aside name holds whole; a longer
// name is cut there, and a later run cannot tell it.
constexpr size_t kAsideNameRoom = 159;

constexpr std::string_view kOnlyCopyWord = ".kvonly";
constexpr std::string_view kNewFileWord = ".kvnew";

// An aside name, read.
struct AsideMark
{
  std::string fileName;  // the file it was set aside from; empty where cut
  AsideKind kind = AsideKind::newFile;
  pid_t pid = 0;
  PlaceMarks place;
  uint32_t newToken = 0;
  uint32_t readToken = 0;
};

// Splits the last `count` fields off `name` at its dashes, the last one
// last; false where it has fewer.
bool lastFields(std::string_view& name, std::array<std::string_view, 7>& fields)
{
  for (size_t k = fields.size(); k-- > 0;) {
    const size_t dash = name.rfind('-');
    if (dash == std::string_view::npos)
      return false;
    fields[k] = name.substr(dash + 1);
    name = name.substr(0, dash);
  }
  return true;
}

std::optional<AsideMark> readAsideName(std::string_view name)
{
  std::array<std::string_view, 7> f;  // pid, random, machine, boot, ns, new, read
  if (name.size() < 2 || name.front() != '.' || !lastFields(name, f))
    return std::nullopt;
  AsideMark mark;
  if (name.ends_with(kOnlyCopyWord))
    mark.kind = AsideKind::onlyCopy;
  else if (!name.ends_with(kNewFileWord))
    return std::nullopt;
  name.remove_suffix(mark.kind == AsideKind::onlyCopy ? kOnlyCopyWord.size() : kNewFileWord.size());
  name.remove_prefix(1);
  const std::optional<pid_t> pid = pidOf(f[0]);
  const auto mark8 = [](std::string_view s) {
    return s == kUnknownMark || (isDigits(s, true, 8) && s.size() == 8);
  };
  if (name.empty() || !pid || !isDigits(f[1], true, 16) || !mark8(f[2]) || !mark8(f[3]) ||
      !mark8(f[4]) || !isDigits(f[5], true, 8) || !isDigits(f[6], true, 8))
    return std::nullopt;
  mark.fileName = name.size() < kAsideNameRoom ? std::string(name) : std::string();
  mark.pid = *pid;
  mark.place = PlaceMarks{std::string(f[2]), std::string(f[3]), std::string(f[4])};
  mark.newToken = uint32_t(std::stoul(std::string(f[5]), nullptr, 16));
  mark.readToken = uint32_t(std::stoul(std::string(f[6]), nullptr, 16));
  return mark;
}

// Whether the maker of a file set aside is gone, as far as this run can
// tell: on another boot of this machine it is; on this boot, in this pid
// namespace, its process id says. `why` says what cannot be told.
enum class Maker
{
  gone,
  living,
  unknown,
};
Maker makerOf(const AsideMark& mark, const char*& why)
{
  const PlaceMarks& own = ownPlaceMarks();
  why = nullptr;
  if (mark.place.machine != own.machine) {
    why = "it was set aside on another machine, whose writes this run cannot see";
    return Maker::unknown;
  }
  if (own.boot == kUnknownMark || mark.place.boot == kUnknownMark) {
    why = "the system does not say which boot set it aside";
    return Maker::unknown;
  }
  if (mark.place.boot != own.boot)
    return Maker::gone;
  if (own.pidNamespace == kUnknownMark || mark.place.pidNamespace != own.pidNamespace) {
    why = "it was set aside by a process of another process namespace, which may still run";
    return Maker::unknown;
  }
  return processGone(mark.pid) ? Maker::gone : Maker::living;
}

// Said once a process for each file: a file left because this run cannot
// tell what it holds.
void sayLeft(const std::string& folder, const std::string& name, const char* why)
{
  static std::mutex lock;
  static std::set<std::string> said;
  {
    const std::lock_guard hold(lock);
    if (!said.insert(folder + "/" + name).second)
      return;
  }
  // The name between quotation marks (U+201C, U+201D).
  std::fprintf(stderr, "kovrelin: \xE2\x80\x9C%s\xE2\x80\x9D in %s is left as it is: %s\n",
               name.c_str(), folder.c_str(), why);
}

// Gives the file `from` the name `to` only where no item holds it: a hard
// link (and the old name removed), else a rename that must not replace.
// 0, EEXIST where the name is held, or why neither could be made.
int linkIntoFreeName(int folderFd, const char* from, const char* to)
{
  if (diskCall([&] { return ::linkat(folderFd, from, folderFd, to, 0); }) == 0) {
    diskCall([&] { return ::unlinkat(folderFd, from, 0); });
    return 0;
  }
  const int linkError = errno;
  if (linkError == EEXIST)
    return EEXIST;
  if (diskCall([&] { return ::renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE); }) == 0)
    return 0;
  return errno == EEXIST ? EEXIST : linkError;
}

// Whether another file set aside from `fileName` belongs to a write that
// may still run (its maker living, or not to be told).
bool heldAsideByAnother(const std::vector<std::string>& names, const std::string& fileName,
                        const std::string& self)
{
  return std::any_of(names.begin(), names.end(), [&](const std::string& other) {
    const std::optional<AsideMark> mark = other == self ? std::nullopt : readAsideName(other);
    const char* why = nullptr;
    return mark && mark->fileName == fileName && makerOf(*mark, why) != Maker::gone;
  });
}

// The user's only copy, its maker gone, back at its name where that name
// is free and no live write holds it aside. Whether it went back.
bool putBackOnlyCopy(int folderFd, const std::string& folder, const std::string& aside,
                     const AsideMark& mark, const std::vector<std::string>& names)
{
  const FolderLock lock(folderFd, true);
  if (!lock.held() && !lock.unsupported())
    return false;  // a live write holds a file of this folder aside: a later run
  if (lock.unsupported() && heldAsideByAnother(names, mark.fileName, aside))
    return false;
  const int result = linkIntoFreeName(folderFd, aside.c_str(), mark.fileName.c_str());
  if (result != 0 && result != EEXIST)
    sayLeft(folder, aside,
            "it holds the only copy of a file whose name is free, and its disk can put it back "
            "only by a rename that could replace another file");
  return result == 0;
}

// A file set aside by a process gone: what its name says it holds decides.
// Whether the user's file went back to its name.
bool lookAtAside(int folderFd, const std::string& folder, const std::string& aside,
                 const AsideMark& mark, const std::vector<std::string>& names)
{
  struct stat st;
  if (diskCall([&] { return ::fstatat(folderFd, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) != 0 ||
      !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink > 2)
    return false;
  const char* why = nullptr;
  const Maker maker = makerOf(mark, why);
  if (maker == Maker::living)
    return false;
  if (maker == Maker::unknown) {
    sayLeft(folder, aside, why);
    return false;
  }
  if (st.st_nlink == 2) {
    // The new file linked into the file's name, its own name not yet
    // removed: a second name of the file there, which goes.
    struct stat atName;
    if (mark.kind == AsideKind::newFile && !mark.fileName.empty() &&
        diskCall([&] {
          return ::fstatat(folderFd, mark.fileName.c_str(), &atName, AT_SYMLINK_NOFOLLOW);
        }) == 0 &&
        atName.st_dev == st.st_dev && atName.st_ino == st.st_ino)
      diskCall([&] { return ::unlinkat(folderFd, aside.c_str(), 0); });
    return false;
  }
  const uint32_t token = identityToken(st);
  if (mark.kind == AsideKind::newFile) {
    // The program's new file, or the file its exchange superseded; any
    // other is a file this run cannot tell (a save that landed then).
    if (token == mark.newToken || token == mark.readToken)
      diskCall([&] { return ::unlinkat(folderFd, aside.c_str(), 0); });
    else
      sayLeft(folder, aside, "it may hold another program's save, which this run cannot tell");
    return false;
  }
  if (mark.fileName.empty()) {
    sayLeft(folder, aside, "its name is cut short: the file it came from cannot be told");
    return false;
  }
  struct stat atName;
  if (diskCall([&] {
        return ::fstatat(folderFd, mark.fileName.c_str(), &atName, AT_SYMLINK_NOFOLLOW);
      }) != 0) {
    return errno == ENOENT && putBackOnlyCopy(folderFd, folder, aside, mark, names);
  }
  // The new file took the name before its maker ended: this copy, as it
  // was read, is superseded.
  if (S_ISREG(atName.st_mode) && identityToken(atName) == mark.newToken &&
      token == mark.readToken) {
    diskCall([&] { return ::unlinkat(folderFd, aside.c_str(), 0); });
    return false;
  }
  sayLeft(folder, aside,
          "it holds a copy of a file whose name another file has taken since, which this run "
          "cannot tell");
  return false;
}

// A file set aside by an earlier version of the program
// (".NAME.kvold-..."), whose name does not say what it holds.
bool isEarlierAside(std::string_view name)
{
  return name.size() > 1 && name.front() == '.' && name.find(".kvold-") != std::string_view::npos;
}

std::vector<std::string> namesOfFolder(int folderFd)
{
  std::vector<std::string> names;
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
    return names;
  }
  while (const dirent* entry = diskCall([&] { return ::readdir(dir); })) {
    if (kvquit::requested())
      break;
    const std::string_view name = entry->d_name;
    if (name.starts_with('.') && name.find(".kv") != std::string_view::npos)
      names.emplace_back(name);
  }
  diskCall([&] { return ::closedir(dir); });
  return names;
}

void removeTemporaryOfProcessGone(int folderFd, const std::string& name)
{
  const pid_t maker = makerOfTemporary(name);
  if (maker == 0 || !processGone(maker))
    return;
  struct stat st;
  if (diskCall([&] { return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) == 0 &&
      S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1)
    diskCall([&] { return ::unlinkat(folderFd, name.c_str(), 0); });
}

// Whether the user's regular file of one name may be said of.
bool ownRegularFile(int folderFd, const std::string& name)
{
  struct stat st;
  return diskCall([&] { return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) ==
             0 &&
         S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

// --- Names ------------------------------------------------------------------

const std::string& processPlace()
{
  static const std::string place = [] {
    const ProcessMarks& m = processMarks();
    // Where the system does not say the boot or the namespace, a place of
    // this process alone: no later run takes its files for its own.
    if (m.boot.empty() || m.pidNamespace.empty())
      return randomPart().substr(0, 12);
    uint64_t hash = fnv1a(m.host);
    hash = fnv1a(m.boot, hash);
    hash = fnv1a(m.pidNamespace, hash);
    return hexDigits(hash >> 16, 12);
  }();
  return place;
}

std::string randomPart()
{
  static std::atomic<uint64_t> serial{0};
  uint64_t value = 0;
  if (!foreseenRandom(value) &&
      ::getrandom(&value, sizeof value, GRND_NONBLOCK) != ssize_t(sizeof value)) {
    // Early at boot the source may not answer at once: the clock, a count
    // and an address stand in, mixed, which no other process sees.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    value = fnv1a(std::to_string(now.tv_nsec) + ":" + std::to_string(serial.fetch_add(1)) + ":" +
                  std::to_string(uintptr_t(&now)));
  }
  return hexDigits(value, 16);
}

std::string temporaryStem(std::string_view fileName, pid_t pid)
{
  return "." + std::string(fileName.substr(0, 200)) + ".kv" + std::to_string(pid) + "-";
}

std::string temporaryName(std::string_view fileName, std::string_view random)
{
  return temporaryStem(fileName, ::getpid()) + std::string(random) + "-" + processPlace();
}

pid_t makerOfTemporary(std::string_view name)
{
  const std::string& place = processPlace();
  if (name.size() < place.size() + 1 || !name.ends_with("-" + place) || name.front() != '.')
    return 0;
  name.remove_suffix(place.size() + 1);
  const size_t dash = name.rfind('-');
  if (dash == std::string_view::npos || !isDigits(name.substr(dash + 1), true, 16))
    return 0;
  const size_t kv = name.rfind(".kv", dash);
  if (kv == std::string_view::npos || kv < 2)
    return 0;
  return pidOf(name.substr(kv + 3, dash - kv - 3)).value_or(0);
}

uint32_t identityToken(uint64_t inode, int64_t size, int64_t modifiedNs)
{
  const uint64_t hash =
      fnv1a(std::to_string(inode) + ":" + std::to_string(size) + ":" + std::to_string(modifiedNs));
  return uint32_t(hash >> 32) ^ uint32_t(hash);
}

uint32_t identityToken(const struct stat& st)
{
  return identityToken(uint64_t(st.st_ino), int64_t(st.st_size), nanosecondsSinceEpoch(st.st_mtim));
}

std::string asideName(std::string_view fileName, AsideKind kind, uint32_t newToken,
                      uint32_t readToken)
{
  const PlaceMarks& place = ownPlaceMarks();
  return "." + std::string(fileName.substr(0, kAsideNameRoom)) +
         std::string(kind == AsideKind::onlyCopy ? kOnlyCopyWord : kNewFileWord) + "-" +
         std::to_string(::getpid()) + "-" + randomPart() + "-" + place.machine + "-" + place.boot +
         "-" + place.pidNamespace + "-" + hexDigits(newToken, 8) + "-" + hexDigits(readToken, 8);
}

bool isNameOfAWrite(std::string_view name)
{
  if (readAsideName(name) || (isEarlierAside(name) && name.find(".kvold-") > 1))
    return true;
  // ".NAME.kvPID-RANDOM-PLACE", of any place.
  const size_t placeDash = name.rfind('-');
  if (name.size() < 2 || name.front() != '.' || placeDash == std::string_view::npos ||
      !isDigits(name.substr(placeDash + 1), true, 12) || name.size() - placeDash - 1 != 12)
    return false;
  const size_t randomDash = name.rfind('-', placeDash - 1);
  const size_t kv =
      randomDash == std::string_view::npos ? randomDash : name.rfind(".kv", randomDash);
  return kv != std::string_view::npos && kv >= 2 &&
         isDigits(name.substr(randomDash + 1, placeDash - randomDash - 1), true, 16) &&
         pidOf(name.substr(kv + 3, randomDash - kv - 3)).has_value();
}

// --- What a later run does -----------------------------------------------------

std::vector<std::string> sweepLeftFiles(int folderFd, const struct stat& folder,
                                        const std::string& path,
                                        const std::vector<std::string>* namesRead)
{
  std::vector<std::string> putBack;
  // A write at the quit (the preferences) leaves them to the next run: the
  // window has gone, and each call may be a far disk's request.
  if (kvquit::requested())
    return putBack;
  {
    static std::mutex lock;
    static std::set<std::string> swept;
    const std::lock_guard hold(lock);
    const std::string key =
        std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + ":" + path;
    if (!swept.insert(key).second)
      return putBack;
  }
  const std::vector<std::string> names = namesRead ? *namesRead : namesOfFolder(folderFd);
  for (const std::string& name : names) {
    if (kvquit::requested())
      break;
    if (const std::optional<AsideMark> mark = readAsideName(name)) {
      if (lookAtAside(folderFd, path, name, *mark, names))
        putBack.push_back(mark->fileName);
    } else if (isEarlierAside(name) && ownRegularFile(folderFd, name))
      sayLeft(path, name,
              "an earlier version of the program set it aside, and its name does not say whether "
              "it is the only copy of a file");
    else
      removeTemporaryOfProcessGone(folderFd, name);
  }
  return putBack;
}

FolderLock::FolderLock(int folderFd, bool exclusive) : fd_(folderFd)
{
  // A folder held by an O_PATH descriptor (a FUSE disk's) is locked
  // through one of its own.
  if ((::fcntl(folderFd, F_GETFL) & O_PATH) != 0) {
    opened_.reset(
        diskCall([&] { return ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    fd_ = opened_.valid() ? opened_.get() : folderFd;
  }
  const int operation = exclusive ? LOCK_EX | LOCK_NB : LOCK_SH;
  int result = -1;
  do
    result = diskCall([&] { return ::flock(fd_, operation); });
  while (result != 0 && errno == EINTR);
  held_ = result == 0;
  unsupported_ = !held_ && errno != EWOULDBLOCK;
}

FolderLock::~FolderLock()
{
  if (held_)
    ::flock(fd_, LOCK_UN);
  if (opened_.valid()) {
    const int held = opened_.release();
    diskCall([&] { return ::close(held); });
  }
}

}  // namespace kvfs::detail
