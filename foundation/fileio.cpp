/*
 * Turns names and records into file references and moves bytes through forks. The PBfFile calls
 * are a thin layer over kvfs that adds argument checks and zero filling; the whole-file functions
 * build on them, except xWriteBuffer, which replaces a file in one step. Openers report failure as
 * fork 0, and a caller that gets another number must close it. xEFile_Open passes its result and
 * its search types through gIOdata, shared with the match routines. The type functions settle for
 * stored information first and read a file's contents only when those might decide.
 */
#include "foundation/fileio.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/filerefs.h"
#include "foundation/folders.h"
#include "foundation/iodata.h"
#include "platform/replace.h"

namespace {

std::string pascalToString(ConstStringPtr name)
{
  return std::string(name + 1, name + 1 + name[0]);
}

// Cuts UTF-8 text to at most limit bytes without splitting a character.
std::string cutUtf8(std::string text, size_t limit)
{
  if (text.size() <= limit)
    return text;
  // Steps back while the first byte to be cut off is a continuation byte (binary 10xxxxxx), so the
  // cut falls before a whole character. With a two-byte character at indexes 254 and 255 and a
  // limit of 255, index 255 is a continuation byte, end becomes 254 and both bytes go.
  size_t end = limit;
  while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
    --end;
  text.resize(end);
  return text;
}

void stringToPascal(const std::string& text, StringPtr out)
{
  std::string cut = cutUtf8(text, 255);
  out[0] = uint8_t(cut.size());
  std::memcpy(out + 1, cut.data(), cut.size());
}

}  // namespace

void frefinfos_setName(frefinfos* record, std::string_view name)
{
  const std::string stored = StoredNameOf(name);
  // The copy below relies on StoredNameOf giving at most 63 bytes, the room a Str63 has after its
  // length byte.
  record->name[0] = uint8_t(stored.size());
  std::memcpy(record->name + 1, stored.data(), stored.size());
  record->wholeName.assign(name);
}

std::string frefinfos_name(const frefinfos& record)
{
  const std::string stored = pascalToString(record.name);
  // The whole name counts only while the stored name still stands for it, so code that changes
  // just `name` does not get an outdated whole name back.
  if (!record.wholeName.empty() && StoredNameStandsFor(stored, record.wholeName))
    return record.wholeName;
  return stored;
}

bool App_frefinfos2fSRef(const frefinfos& record, FileRef* out)
{
  if (record.name[0] == 0 || record.parent.empty())
    return false;
  if (out)
    *out = record.parent.child(frefinfos_name(record));
  return true;
}

// --- Fork I/O ------------------------------------------------------------------

int16_t PBfFile_Open(const FileRef& ref, int8_t permission)
{
  return kvfs::openFork(ref, permission);
}

OSErr PBfFile_Close(int16_t fork)
{
  return kvfs::closeFork(fork);
}

OSErr PBfFile_Read(int16_t fork, int32_t count, void* buffer, int32_t offset, bool, int16_t)
{
  if (fork == 0)
    return -1;
  if (count < 0 || offset < 0)
    return paramErr;
  // Receives the number of bytes really read. For 20 bytes at offset 90 of a 100-byte fork it is
  // 10, and the last 10 bytes of the buffer are cleared.
  size_t actual = 0;
  OSErr err = kvfs::readFork(fork, offset, size_t(count), buffer, actual);
  if (err == eofErr) {
    // Every byte past the end reads as zero, an odd last one included.
    std::memset(static_cast<unsigned char*>(buffer) + actual, 0, size_t(count) - actual);
    return 0;
  }
  return err;
}

OSErr PBfFile_Write(int16_t fork, int32_t count, const void* buffer, int32_t offset, bool)
{
  if (fork == 0)
    return -1;
  if (count < 0 || offset < 0)
    return paramErr;
  return kvfs::writeFork(fork, offset, size_t(count), buffer);
}

OSErr PBfFile_SetSize(int16_t fork, int64_t size)
{
  return kvfs::setForkSize(fork, size);
}

OSErr PBfFile_SetSizeAndClose(int16_t fork, int64_t size)
{
  OSErr sizeErr = kvfs::setForkSize(fork, size);
  // Closed even when setting the size failed, so the fork is not left open; the size's error is
  // the one reported.
  OSErr closeErr = kvfs::closeFork(fork);
  return sizeErr != 0 ? sizeErr : closeErr;
}

// --- Whole files ----------------------------------------------------------------

int16_t xFile_Create(const FileRef& folder, const HFSUniStr255& name, OSType type, OSType creator,
                     FileRef* out)
{
  std::string fileName = HFS_2_UTF8(name);
  // The name must be a single path component: a '/' would lead to an item that is not directly in
  // this folder.
  if (fileName.empty() || fileName.find('/') != std::string::npos || !kvfs::isFolder(folder))
    return 0;
  FileRef file = folder.child(fileName);
  // Written in place through its walked folder, marked as made.
  const int16_t fork = kvfs::openForkToWrite(file, {type, creator});
  // The caller's reference is written only on success, so a failed create leaves its old value.
  if (fork != 0 && out)
    *out = file;
  return fork;
}

int16_t xWriteBuffer(const void* buffer, int32_t count, const FileRef& folder, ConstStringPtr name,
                     OSType type, OSType creator)
{
  HFSUniStr255 hfsName;
  PSTRING_2_HFS(name, hfsName);
  const std::string fileName = HFS_2_UTF8(hfsName);
  if (fileName.empty() || fileName.find('/') != std::string::npos || count < 0 ||
      !kvfs::isFolder(folder))
    return 0;
  // The buffer is the whole file: it replaces an older one whole (its mode,
  // links and attributes kept; a failure leaves it as it was), marked
  // before it takes the name.
  return kvfs::replaceFileContents(folder.child(fileName), buffer, size_t(count),
                                   {.codes = {type, creator}}) == 0
             ? 1
             : 0;
}

std::optional<std::vector<unsigned char>> xReadBuffer(const FileRef& ref)
{
  int16_t fork = PBfFile_Open(ref, fsRdPerm);
  if (fork == 0)
    return std::nullopt;
  int64_t size = 0;
  std::optional<std::vector<unsigned char>> block;
  // The limit keeps the cast to int32_t below exact. An empty file still gives a block, with no
  // bytes in it, which callers can tell from the nullopt of a failure.
  if (kvfs::forkSize(fork, size) == 0 && size <= std::numeric_limits<int32_t>::max()) {
    block.emplace(size_t(size), 0);
    if (PBfFile_Read(fork, int32_t(size), block->data(), 0, false, kNoCacheMode) != 0)
      block.reset();
  }
  PBfFile_Close(fork);
  return block;
}

Handle xReadHandle(const FileRef& ref)
{
  std::optional<std::vector<unsigned char>> block = xReadBuffer(ref);
  if (!block)
    return nullptr;
  // Allocated only after the whole file is in memory, so a failed read leaves no handle to dispose
  // of.
  Handle h = NewHandleClear(int32_t(block->size()));
  if (h && !block->empty())
    std::memcpy(*h, block->data(), block->size());
  return h;
}

int16_t xFile_OpenByPName(const FileRef& folder, ConstStringPtr name, FileRef* out)
{
  FileRef item;
  if (!MakeFileFSRef(folder, pascalToString(name), &item))
    return 0;
  if (out)
    *out = item;
  return PBfFile_Open(item, fsRdWrPerm);
}

int16_t xEFile_Open(const frefinfos& record)
{
  // Set even when the open then fails, whereas resultRef changes only once the item is known to
  // exist.
  PSTRING_2_HFS(record.name, gIOdata.resultName);
  FileRef item;
  if (!App_frefinfos2fSRef(record, &item) || !kvfs::exists(item))
    return 0;
  gIOdata.resultRef = item;
  if (kvfs::isFolder(item) && record.isFolder == 1) {
    // matchtypeprocptr looks in gIOdata's type list, so the record's type has to be there before
    // the search starts. This replaces the types an earlier caller had set.
    gIOdata.typeList[0] = record.type;
    gIOdata.typeCount = 1;
    FileRef inside;
    if (IterateFiles_searchproc(item, matchtypeprocptr, &inside, 0, 1, 0) == 1)
      gIOdata.resultRef = inside;
  }
  return PBfFile_Open(gIOdata.resultRef, fsCurPerm);
}

std::string xFile_CreateURL(const frefinfos& record, OSType)
{
  FileRef file;
  if (!App_frefinfos2fSRef(record, &file) || !kvfs::isFolder(record.parent))
    return {};
  if (file.name.find('/') != std::string::npos)
    return {};
  return file.path();
}

OSErr SetFileTypeAndCreator(const FileRef& ref, OSType type, OSType creator)
{
  return kvfs::setTypeAndCreator(ref, type, creator);
}

bool MakeFileFSRef(const FileRef& folder, std::string_view name, FileRef* out)
{
  if (name.empty() || name.find('/') != std::string_view::npos)
    return false;
  FileRef item = folder.child(name);
  if (!kvfs::isFolder(folder) || !kvfs::exists(item))
    return false;
  if (out)
    *out = item;
  return true;
}

bool ParentRef2FSSpec(const FileRef& folder, ConstStringPtr name, FileRef* item)
{
  if (!kvfs::isFolder(folder))
    return false;
  // The item itself need not exist, unlike in MakeFileFSRef, so the reference can serve for a file
  // still to be created.
  if (item)
    *item = folder.child(StoredNameOf(pascalToString(name)));
  return true;
}

OSType sFile_getType(const FileRef& item)
{
  if (!kvfs::exists(item))
    return 0;
  return xFile_getType(item);
}

bool xFile_getpascalName(const FileRef& ref, StringPtr out)
{
  if (ref.empty() || !kvfs::exists(ref)) {
    stringToPascal(" ? ", out);
    return false;
  }
  // A reference without a name of its own shows its parent text instead.
  stringToPascal(ref.name.empty() ? ref.parent : ref.name, out);
  return true;
}

OSType xFile_getType(const FileRef& ref)
{
  FileInfo info;
  if (kvfs::getInfo(ref, info) != 0)
    return 0;
  return xFile_getTypeFromInfo(ref, info);
}

OSType xFile_getTypeFromInfo(const FileRef& ref, const FileInfo& info)
{
  bool contentsMayTell = false;
  // Worked out first because it also tells whether reading is worthwhile. A type found in the
  // contents then wins over the one the name gives, and a 0 from the contents falls back to this
  // value.
  const OSType unread = xFile_getTypeUnread(ref, info, &contentsMayTell);
  if (contentsMayTell)
    if (const OSType fromContents = kvfs::typeFromContents(ref, info))
      return fromContents;
  return unread;
}

OSType xFile_getTypeUnread(const FileRef& ref, const FileInfo& info, bool* contentsMayTell)
{
  // Cleared up front, so the two early returns below, for a folder and for a usable stored type,
  // tell the caller that no reading is needed.
  if (contentsMayTell)
    *contentsMayTell = false;
  if (info.targetIsFolder)
    return fourcc("fold");
  OSType stored = info.fileType;
  if (stored != 0 && stored != fourcc("????"))
    return stored;
  OSType fromName = kvfs::typeFromName(ref.name);
  // The bytes can give a tree's type or, to a name ending ".cpNM", a
  // compiled tree's: to a name that says 'qjKv' already, nothing else.
  if (contentsMayTell)
    *contentsMayTell = fromName != fourcc("qjKv") && kvfs::mayTypeFromContents(info);
  return fromName != 0 ? fromName : stored;
}
