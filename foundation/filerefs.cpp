/*
 * Finds the items on disk that possibly cut record names stand for, and checks or remakes file
 * references. Findfrefinfos looks up a record's whole name when it agrees with the stored one, and
 * otherwise hands the stored name to FindStoredName, which scans the folder only if that name is
 * long enough to have been cut. Candidates go through the caller's accept routine, and out is
 * written only on success.
 */
#include "foundation/filerefs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits.h>
#include <sys/statvfs.h>
#include <vector>

namespace {

// A name an item of a folder may have: not empty, no folder separator, no
// NUL, neither "." nor "..".
bool plainItemName(std::string_view name)
{
  // The explicit length 2 keeps the NUL in the searched set; without it the view would end there
  // and hold only the slash.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool accepted(MatchProcPtr accept, const FileRef& item, const FileInfo& info)
{
  return !accept || accept(item, info);
}

// The folder's item of exactly that name, when `accept` takes it.
bool findExact(const FileRef& folder, std::string_view name, MatchProcPtr accept, FileRef* out)
{
  if (!plainItemName(name))
    return false;
  const FileRef item = folder.child(name);
  FileInfo info;
  if (kvfs::getInfo(item, info) != 0 || !accepted(accept, item, info))
    return false;
  *out = item;
  return true;
}

void noteChoice(const FileRef& folder, std::string_view stored, const FileRef& taken, size_t fits)
{
  std::fprintf(stderr,
               "kovrelin-browser: the name \"%.*s\" kept in 63 bytes fits %zu items of %s; "
               "\"%s\" was taken\n",
               int(stored.size()), stored.data(), fits, folder.path().c_str(), taken.name.c_str());
}

}  // namespace

std::string StoredNameOf(std::string_view name)
{
  size_t n = std::min(name.size(), kStoredNameBytes);
  // name[n] is the first byte left out. While it is a UTF-8 continuation byte the cut lies inside
  // a character, so it moves back: with a three-byte character at bytes 62 to 64, n goes from 63
  // to 62 and the whole character is dropped.
  if (n < name.size())
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
      --n;
  return std::string(name.substr(0, n));
}

bool StoredNameStandsFor(std::string_view stored, std::string_view name)
{
  if (stored == name)
    return true;
  return stored.size() >= kCutStoredNameMinimum && stored.size() <= kStoredNameBytes &&
         name.size() > stored.size() && name.substr(0, stored.size()) == stored;
}

bool FindStoredName(const FileRef& folder, std::string_view stored, MatchProcPtr accept,
                    FileRef* out)
{
  if (stored.empty() || folder.empty())
    return false;
  // A name too short to have been cut can only be the item's own.
  if (stored.size() < kCutStoredNameMinimum)
    return findExact(folder, stored, accept, out);
  std::vector<FileRef> fits;
  for (const FolderEntry& entry : kvfs::listFolder(folder)) {
    const FileRef item = folder.child(entry.name);
    if (StoredNameStandsFor(stored, entry.name) && accepted(accept, item, entry.info))
      fits.push_back(item);
  }
  if (fits.empty())
    return false;
  // Names sort byte-wise, so an item of the very name comes first.
  *out = fits.front();
  if (fits.size() > 1)
    noteChoice(folder, stored, *out, fits.size());
  return true;
}

bool Findfrefinfos(const frefinfos& record, MatchProcPtr accept, FileRef* out)
{
  const std::string stored(reinterpret_cast<const char*>(record.name + 1), record.name[0]);
  // A whole name that does not agree with the stored one is ignored. One that agrees is final: if
  // its item is missing or refused, no similarly named item is taken instead.
  if (!record.wholeName.empty() && StoredNameStandsFor(stored, record.wholeName))
    return findExact(record.parent, record.wholeName, accept, out);
  return FindStoredName(record.parent, stored, accept, out);
}

bool myequalspec(const FileRef& a, const FileRef& b)
{
  return a.parent == b.parent && a.name == b.name;
}

OSErr rebuild_spec(FileRef* file)
{
  if (!file || file->empty() || !kvfs::exists(*file))
    return fnfErr;
  char resolved[PATH_MAX];
  // Only the parent is resolved, so an item that is itself a link keeps its own name and is not
  // replaced by its target.
  if (!realpath(file->parent.c_str(), resolved))
    return fnfErr;
  if (file->name.empty()) {
    *file = FileRef::fromPath(resolved);
    return 0;
  }
  *file = FileRef::fromPath(resolved).child(file->name);
  return 0;
}

bool openfolderspec(FileRef* file)
{
  // For a folder b in /a the result is /a/b/b, which need not exist.
  if (!file || file->empty() || file->name.empty() || !kvfs::isFolder(*file))
    return false;
  *file = file->child(file->name);
  return true;
}

int64_t GetDiskFreeSpace(const FileRef& onVolume)
{
  struct statvfs info = {};
  std::string path = onVolume.path();
  if (path.empty() || statvfs(path.c_str(), &info) != 0)
    return -1;
  unsigned long long bytes = (unsigned long long)info.f_bavail * info.f_frsize;
  // Held to INT64_MAX so that a huge count cannot turn negative and pass for the error value.
  return bytes > (unsigned long long)INT64_MAX ? INT64_MAX : int64_t(bytes);
}
