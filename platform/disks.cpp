#include "platform/disks.h"

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace kvfs {

namespace {

struct Mount
{
  std::string point;   // unescaped
  std::string device;  // "major:minor"
};

// A mount point as the table writes it: a space, a tab, a line end and a
// backslash as three octal digits after a backslash.
std::string unescaped(std::string_view text)
{
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\\' && k + 3 < text.size() && octal(text[k + 1]) && octal(text[k + 2]) &&
        octal(text[k + 3])) {
      out += char((text[k + 1] - '0') * 64 + (text[k + 2] - '0') * 8 + (text[k + 3] - '0'));
      k += 3;
    } else {
      out += text[k];
    }
  }
  return out;
}

// Each line: mount id, parent id, major:minor, root, mount point, ...;
// lines that do not hold together are left out.
std::vector<Mount> mountsOf(std::string_view table)
{
  std::vector<Mount> mounts;
  size_t at = 0;
  while (at < table.size()) {
    const size_t end = std::min(table.find('\n', at), table.size());
    const std::string_view line = table.substr(at, end - at);
    at = end + 1;
    std::string_view fields[5];
    size_t count = 0;
    for (size_t from = 0; count < 5 && from < line.size();) {
      const size_t space = std::min(line.find(' ', from), line.size());
      if (space > from)
        fields[count++] = line.substr(from, space - from);
      from = space + 1;
    }
    if (count < 5 || fields[2].find(':') == std::string_view::npos)
      continue;
    std::string point = unescaped(fields[4]);
    if (!point.empty() && point.front() == '/')
      mounts.push_back(Mount{std::move(point), std::string(fields[2])});
  }
  return mounts;
}

// The mount point is the path or a folder above it.
bool holds(std::string_view point, std::string_view path)
{
  if (point == "/")
    return path.starts_with('/');
  return path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
}

// Where the table holds no mount at "/", the root's disk stands for it.
void addRoot(std::vector<Mount>& mounts, const std::string& rootDisk)
{
  if (rootDisk.empty() ||
      std::any_of(mounts.begin(), mounts.end(), [](const Mount& m) { return m.point == "/"; }))
    return;
  mounts.insert(mounts.begin(), Mount{"/", rootDisk});
}

std::string diskIn(const std::vector<Mount>& mounts, std::string_view path)
{
  const Mount* found = nullptr;
  for (const Mount& mount : mounts)
    if (holds(mount.point, path) && (!found || mount.point.size() >= found->point.size()))
      found = &mount;
  return found ? found->device : std::string();
}

// The kernel's table, read again only once the kernel says it changed (a
// poll of the open table answers POLLPRI after a mount or an unmount).
class MountTable
{
public:
  std::string diskOf(std::string_view path)
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (fd_ < 0)
      return {};
    pollfd changed{fd_, POLLPRI, 0};
    if (!read_ || (::poll(&changed, 1, 0) > 0 && (changed.revents & (POLLPRI | POLLERR))))
      readAgain();
    return diskIn(mounts_, path);
  }

private:
  void readAgain()
  {
    std::string text;
    char block[16384];
    ssize_t got = 0;
    if (::lseek(fd_, 0, SEEK_SET) == 0)
      while ((got = ::read(fd_, block, sizeof block)) > 0)
        text.append(block, size_t(got));
    mounts_ = mountsOf(text);
    struct stat root;
    if (::stat("/", &root) == 0)
      addRoot(mounts_, diskOfDevice(root.st_dev));
    read_ = true;
  }

  std::mutex lock_;
  int fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  bool read_ = false;
  std::vector<Mount> mounts_;
};

MountTable& mountTable()
{
  // Never freed: any thread may ask until the process ends.
  static MountTable* const table = new MountTable;
  return *table;
}

}  // namespace

std::string diskOfDevice(uint64_t device)
{
  const auto dev = dev_t(device);
  return std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
}

std::string diskOfPath(std::string_view path)
{
  return mountTable().diskOf(path);
}

std::string diskInMountTable(std::string_view mountinfo, std::string_view path,
                             const std::string& rootDisk)
{
  std::vector<Mount> mounts = mountsOf(mountinfo);
  addRoot(mounts, rootDisk);
  return diskIn(mounts, path);
}

}  // namespace kvfs
