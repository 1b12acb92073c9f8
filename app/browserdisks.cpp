#include "app/browserdisks.h"

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

// A mount point as the table writes it: a space, a tab, a line end and a
// backslash as three octal digits after a backslash.
std::string unescaped(std::string_view text)
{
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    const bool octal = text[k] == '\\' && k + 3 < text.size();
    if (octal && text[k + 1] >= '0' && text[k + 1] <= '3' && text[k + 2] >= '0' &&
        text[k + 2] <= '7' && text[k + 3] >= '0' && text[k + 3] <= '7') {
      out += char((text[k + 1] - '0') * 64 + (text[k + 2] - '0') * 8 + (text[k + 3] - '0'));
      k += 3;
    } else {
      out += text[k];
    }
  }
  return out;
}

// The line's first `count` fields, split at spaces.
std::vector<std::string_view> fields(std::string_view line, size_t count)
{
  std::vector<std::string_view> out;
  size_t at = 0;
  while (out.size() < count && at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at)
      out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The mount point holds the path: it is the path or a folder above it.
bool holds(std::string_view point, std::string_view path)
{
  if (point == "/")
    return !path.empty() && path.front() == '/';
  return path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
}

// The kernel's table, read again only once the kernel says it changed (a
// poll of the open table answers POLLPRI after a mount or an unmount).
class MountTable
{
public:
  std::string DiskOf(std::string_view path)
  {
    const std::lock_guard<std::mutex> hold(lock_);
    return current() ? Browser_DiskIn(mounts_, path) : std::string();
  }

  std::vector<std::string> MountsIn(std::string_view folder)
  {
    const std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> names;
    if (!current())
      return names;
    const std::string disk = Browser_DiskIn(mounts_, folder);
    const std::string prefix = folder == "/" ? std::string("/") : std::string(folder) + "/";
    for (const BrowserMount& mount : mounts_) {
      if (!mount.point.starts_with(prefix) || mount.point.size() == prefix.size())
        continue;
      const std::string name = mount.point.substr(prefix.size());
      if (name.find('/') == std::string::npos && Browser_DiskIn(mounts_, mount.point) != disk)
        names.push_back(name);
    }
    return names;
  }

private:
  // The table is as the kernel has it now; false where it cannot be read.
  bool current()
  {
    if (fd_ < 0)
      return false;
    pollfd changed{fd_, POLLPRI, 0};
    if (!read_ || (::poll(&changed, 1, 0) > 0 && (changed.revents & (POLLPRI | POLLERR))))
      readAgain();
    return true;
  }

  void readAgain()
  {
    std::string text;
    char block[16384];
    ssize_t got = 0;
    if (::lseek(fd_, 0, SEEK_SET) == 0)
      while ((got = ::read(fd_, block, sizeof block)) > 0)
        text.append(block, size_t(got));
    mounts_ = Browser_ParseMounts(text);
    read_ = true;
  }

  std::mutex lock_;
  int fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  bool read_ = false;
  std::vector<BrowserMount> mounts_;
};

MountTable& mountTable()
{
  // Lives as long as the program: readers ask it until the process ends.
  static MountTable* table = new MountTable;
  return *table;
}

}  // namespace

std::vector<BrowserMount> Browser_ParseMounts(std::string_view mountinfo)
{
  // Each line: mount id, parent id, major:minor, root, mount point, ...
  std::vector<BrowserMount> mounts;
  size_t at = 0;
  while (at < mountinfo.size()) {
    const size_t end = std::min(mountinfo.find('\n', at), mountinfo.size());
    const std::vector<std::string_view> f = fields(mountinfo.substr(at, end - at), 5);
    at = end + 1;
    if (f.size() < 5 || f[2].find(':') == std::string_view::npos)
      continue;
    std::string point = unescaped(f[4]);
    if (point.empty() || point.front() != '/')
      continue;
    mounts.push_back(BrowserMount{std::move(point), std::string(f[2])});
  }
  return mounts;
}

std::string Browser_DiskIn(const std::vector<BrowserMount>& mounts, std::string_view path)
{
  const BrowserMount* found = nullptr;
  for (const BrowserMount& mount : mounts)
    if (holds(mount.point, path) && (!found || mount.point.size() >= found->point.size()))
      found = &mount;
  return found ? found->device : std::string();
}

std::string Browser_DiskOf(std::string_view path)
{
  return mountTable().DiskOf(path);
}

std::vector<std::string> Browser_MountsIn(std::string_view folder)
{
  return mountTable().MountsIn(folder);
}

std::string Browser_LinkLeadsTo(std::string_view folder, std::string_view linkText)
{
  if (linkText.empty())
    return std::string(folder);
  const std::string joined = linkText.front() == '/'
                                 ? std::string(linkText)
                                 : std::string(folder) + "/" + std::string(linkText);
  return FileRef::fromPath(joined).path();
}
