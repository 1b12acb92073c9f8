#include "platform/pathwalk.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/disks.h"
#include "platform/files_pvt.h"

namespace kvfs {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
  if (this != &other)
    reset(other.release());
  return *this;
}

int UniqueFd::release()
{
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset(int fd)
{
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = fd;
}

namespace {

std::mutex& walkSeamLock()
{
  static std::mutex lock;
  return lock;
}

std::function<void(const std::string&, const std::string&)>& walkSeamHook()
{
  static std::function<void(const std::string&, const std::string&)> hook;
  return hook;
}

void afterPart(const std::string& folder, const std::string& part)
{
  std::function<void(const std::string&, const std::string&)> hook;
  {
    const std::lock_guard hold(walkSeamLock());
    hook = walkSeamHook();
  }
  if (hook)
    hook(folder, part);
}

// The parts of a path, the first one last (so that a link's parts are
// pushed in front of the rest).
void pushParts(std::vector<std::string>& parts, const std::string& path)
{
  std::vector<std::string> inOrder;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at)
      inOrder.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  parts.insert(parts.end(), inOrder.rbegin(), inOrder.rend());
}

std::string pathJoined(const std::string& folder, const std::string& part)
{
  return folder == "/" ? "/" + part : folder + "/" + part;
}

std::string parentOf(const std::string& folder)
{
  const size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

UniqueFd openRoot()
{
  return UniqueFd(diskCall([] { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }));
}

// What one part of a walk is.
struct PartLook
{
  UniqueFd fd;  // O_PATH, the part itself (a link's own descriptor for a link)
  struct stat st = {};
  std::string linkText;  // a link's target, read through fd
};

// Looks at `part` in the folder without following a link there; a link's
// owner and target both come from the one descriptor. Its status is the
// one the look brought (a far disk is asked once a part). A folder the
// walk will write in (`toWriteIn`) is opened for reading where it may be
// (not on a FUSE disk, where the open is a request of its own), so that it
// need not be opened again. errno tells a failure.
bool lookAtPart(int folder, const std::string& part, PartLook& look, bool toWriteIn)
{
  look.fd = UniqueFd(
      diskCall([&] { return ::openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
  if (!look.fd.valid())
    return false;
  if (diskCall([&] { return detail::statusAsLastSeen(look.fd.get(), look.st); }) != 0)
    return false;
  if (toWriteIn && S_ISDIR(look.st.st_mode) && !detail::onFuseDisk(look.st.st_dev)) {
    UniqueFd readable(
        diskCall([&] { return ::openat(look.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (readable.valid())
      look.fd = std::move(readable);
  }
  if (!S_ISLNK(look.st.st_mode))
    return true;
  std::string target(size_t(look.st.st_size > 0 ? look.st.st_size : 255) + 1, '\0');
  for (;;) {
    const ssize_t n =
        diskCall([&] { return ::readlinkat(look.fd.get(), "", target.data(), target.size()); });
    if (n < 0)
      return false;
    if (size_t(n) < target.size()) {
      target.resize(size_t(n));
      break;
    }
    if (target.size() > 65536) {
      errno = ENAMETOOLONG;
      return false;
    }
    target.resize(target.size() * 2);
  }
  if (target.empty()) {
    errno = ENOENT;
    return false;
  }
  look.linkText = std::move(target);
  return true;
}

// A link is followed for a write only where this user or the system made
// it: another user's link could lead the write to any file this user may
// write (the kernel's protected_symlinks rule, on every part of the way).
bool mayFollowToWrite(const struct stat& link)
{
  return link.st_uid == ::geteuid() || link.st_uid == 0;
}

bool ownersOnly(const struct stat& st)
{
  return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// The folders of a walked path, from the root, each with whether no other
// user could have turned its name in the folder before it elsewhere.
class KeptChain
{
public:
  explicit KeptChain(int root)
  {
    struct stat st;
    ok_ = diskCall([&] { return detail::statusAsLastSeen(root, st); }) == 0;
    root_ = st;
    restart();
  }
  void restart() { chain_.assign(1, Folder{root_, ok_ && ownersOnly(root_)}); }
  void enter(const struct stat& folder)
  {
    const struct stat& parent = chain_.back().st;
    const bool othersWrite = (parent.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool renamedByNoOther =
        !othersWrite || ((parent.st_mode & S_ISVTX) != 0 && ownersOnly(folder));
    chain_.push_back(Folder{folder, chain_.back().kept && renamedByNoOther && ownersOnly(folder)});
  }
  void leave()
  {
    if (chain_.size() > 1)
      chain_.pop_back();
  }
  // The whole path kept, and the last folder keeping this user's names his.
  bool kept() const
  {
    const struct stat& last = chain_.back().st;
    const bool othersWrite = (last.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return chain_.back().kept && (!othersWrite || (last.st_mode & S_ISVTX) != 0);
  }

private:
  struct Folder
  {
    struct stat st;
    bool kept;
  };
  struct stat root_ = {};
  bool ok_ = false;
  std::vector<Folder> chain_;
};

}  // namespace

OSErr walkToWrite(const std::string& path, WalkedTarget& target)
{
  target = WalkedTarget{};
  if (path.empty() || path.front() != '/')
    return kParamErr;
  // A path the system could not name whole is refused as it would be: the
  // libraries that write by path name it so.
  if (path.size() >= PATH_MAX)
    return bdNamErr;
  UniqueFd folder = openRoot();
  if (!folder.valid())
    return errnoToOSErr(errno);
  std::string walked = "/";
  std::vector<std::string> parts;
  pushParts(parts, path);
  if (parts.empty())
    return notAFileErr;
  KeptChain chain(folder.get());
  int links = 0;
  std::string name;
  while (!parts.empty()) {
    const std::string part = std::move(parts.back());
    parts.pop_back();
    const bool last = parts.empty();
    if (part == ".") {
      if (last)
        return notAFileErr;
      continue;
    }
    if (part == "..") {
      if (last)
        return notAFileErr;
      UniqueFd up(diskCall([&] {
        return ::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }));
      if (!up.valid())
        return errnoToOSErr(errno);
      folder = std::move(up);
      walked = parentOf(walked);
      chain.leave();
      continue;
    }
    PartLook look;
    const bool seen = lookAtPart(folder.get(), part, look, parts.size() == 1);
    afterPart(walked, part);
    if (!seen) {
      if (errno == ENOENT && last) {
        name = part;  // a new file
        break;
      }
      return errno == ENOENT && !last ? dirNFErr : errnoToOSErr(errno);
    }
    if (S_ISLNK(look.st.st_mode)) {
      if (!mayFollowToWrite(look.st))
        return kOthersLinkErr;
      if (++links > kMaxLinksWalked)
        return kLinkLoopErr;
      if (look.linkText.front() == '/') {
        folder = openRoot();
        if (!folder.valid())
          return errnoToOSErr(errno);
        walked.assign(1, '/');  // not = "/": gcc 12 warns of it at -O3 (a false overlap)
        chain.restart();
      }
      pushParts(parts, look.linkText);
      if (parts.empty())
        return notAFileErr;  // a link to "/"
      continue;
    }
    if (last) {
      name = part;
      target.item = std::move(look.fd);
      target.itemStatus = look.st;
      break;
    }
    if (!S_ISDIR(look.st.st_mode))
      return dirNFErr;
    folder = std::move(look.fd);
    walked = pathJoined(walked, part);
    chain.enter(look.st);
  }
  // The folder read-only where it may be read (its changes are flushed
  // through it), else as the walk holds it (on a FUSE disk too).
  struct stat folderStatus;
  const bool asHeld =
      (::fcntl(folder.get(), F_GETFL) & O_PATH) == 0 ||
      (diskCall([&] { return detail::statusAsLastSeen(folder.get(), folderStatus); }) == 0 &&
       detail::onFuseDisk(folderStatus.st_dev));
  UniqueFd readable(asHeld ? -1 : diskCall([&] {
    return ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }));
  target.folder = readable.valid() ? std::move(readable) : std::move(folder);
  target.file = FileRef{walked, name};
  target.pathKeptByOwners = chain.kept();
  return 0;
}

LinkWalk::LinkWalk(const std::string& path) : walked_("/")
{
  if (path.empty() || path.front() != '/') {
    error_ = kParamErr;
    return;
  }
  pushParts(parts_, path);
}

std::string LinkWalk::nextDisk() const
{
  if (parts_.empty())
    return {};
  const std::string& part = parts_.back();
  if (part == "." || part == "..")
    return diskOfPath(walked_);
  return diskOfPath(pathJoined(walked_, part));
}

void LinkWalk::step()
{
  const std::string disk = nextDisk();
  if (!folder_.valid() && !parts_.empty()) {
    folder_ = openRoot();
    if (!folder_.valid()) {
      error_ = errnoToOSErr(errno);
      parts_.clear();
      return;
    }
  }
  while (!parts_.empty() && nextDisk() == disk) {
    std::string part = std::move(parts_.back());
    parts_.pop_back();
    if (part == ".")
      continue;
    if (part == "..") {
      UniqueFd up(diskCall([&] {
        return ::openat(folder_.get(), "..", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }));
      if (up.valid()) {
        folder_ = std::move(up);
        walked_ = parentOf(walked_);
        continue;
      }
      parts_.push_back(std::move(part));
      error_ = errnoToOSErr(errno);
      return;
    }
    PartLook look;
    const bool seen = lookAtPart(folder_.get(), part, look, false);
    afterPart(walked_, part);
    if (!seen || (S_ISLNK(look.st.st_mode) && ++links_ > kMaxLinksWalked)) {
      error_ = seen ? kLinkLoopErr : errnoToOSErr(errno);
      parts_.push_back(std::move(part));
      return;
    }
    if (S_ISLNK(look.st.st_mode)) {
      if (look.linkText.front() == '/') {
        folder_.reset();
        walked_.assign(1, '/');
      }
      pushParts(parts_, look.linkText);
      // The link's target may lie on another disk: the next step is
      // handed to that disk's lane.
      if (!folder_.valid())
        return;
      continue;
    }
    walked_ = pathJoined(walked_, part);
    if (!S_ISDIR(look.st.st_mode) && !parts_.empty()) {
      error_ = dirNFErr;
      return;
    }
    folder_ = std::move(look.fd);
  }
}

void LinkWalk::walkAll()
{
  while (!done() && error_ == 0)
    step();
}

std::string LinkWalk::path() const
{
  std::string whole = walked_;
  for (auto part = parts_.rbegin(); part != parts_.rend(); ++part)
    whole = pathJoined(whole, *part);
  return whole;
}

std::string LinkWalk::disk() const
{
  return diskOfPath(path());
}

std::string walkedPath(const std::string& path)
{
  LinkWalk walk(path);
  walk.walkAll();
  return walk.path();
}

void setWalkSeamForTests(std::function<void(const std::string&, const std::string&)> hook)
{
  const std::lock_guard hold(walkSeamLock());
  walkSeamHook() = std::move(hook);
}

}  // namespace kvfs
