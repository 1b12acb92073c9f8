/*
 * Keeps a table of 24 file records in gAppInfos, saves it to and loads it from an open fork, shows
 * it as the recent-files menu, and searches for files that are no longer in place. The records in
 * use are packed from slot 0, as many as the shared count says, and menu item n stands for slot n
 * - 1. Choosing a recent file puts its type into gIOdata and then hands a copy of the record to
 * the command handler. The searches depend on gIOdata too: its search name must be the wanted one
 * before they start.
 */
#include "app/filerefs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/menus.h"
#include "foundation/appshell.h"
#include "foundation/dirlist.h"
#include "foundation/filenames.h"
#include "foundation/filerefs.h"
#include "foundation/iodata.h"
#include "foundation/modifierkeys.h"
#include "foundation/pstrings.h"
#include "platform/menubar.h"
#include "ui/filedialogs.h"

namespace {

constexpr char kTableMagic[4] = {'K', 'V', 'F', 'T'};
// The bytes of a record before its path, 72 in all: type at 0, state at 4, folder flag at 5, name
// at 6, path length at 70. App_frefinfosRead picks the fields out by these offsets, so they must
// follow the order in which App_frefinfosWrite puts them.
constexpr size_t kRecordFixedBytes = 4 + 1 + 1 + 64 + 2;

int16_t& count()
{
  return gAppInfos.fileRecordCount;
}

int16_t clampedCount()
{
  // Slots are indexed up to this number, so a count out of range must not get through: 30 gives
  // 24, -1 gives 0.
  return int16_t(std::clamp<int>(count(), 0, kFileRecordCount));
}

void put16(std::vector<uint8_t>& b, uint16_t v)
{
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
  put16(b, uint16_t(v));
  put16(b, uint16_t(v >> 16));
}

uint16_t get16(const uint8_t* p)
{
  return uint16_t(p[0] | (p[1] << 8));
}

uint32_t get32(const uint8_t* p)
{
  // The upper half is widened before the shift; as a plain int, a half of 0x8000 or more would run
  // into the sign bit.
  return uint32_t(get16(p)) | (uint32_t(get16(p + 2)) << 16);
}

bool readAt(int16_t fork, int64_t offset, size_t n, void* out)
{
  size_t actual = 0;
  // Fewer bytes than asked for is a failure too, so a block cut short is not taken for a whole
  // one.
  return kvfs::readFork(fork, offset, n, out, actual) == 0 && actual == n;
}

bool sameFolderOnDisk(const FileRef& a, const FileRef& b)
{
  kvfs::FolderId ia, ib;
  // A folder whose identity cannot be read counts as different, so resolveName searches it rather
  // than skipping it.
  return kvfs::folderId(a, ia) && kvfs::folderId(b, ib) && ia == ib;
}

// The records' names agree as myequalstring compares them, whole names
// where the records know them.
bool sameName(const frefinfos& a, const frefinfos& b)
{
  Str255 nameA, nameB;
  SetPString(nameA, frefinfos_name(a).c_str());
  SetPString(nameB, frefinfos_name(b).c_str());
  return myequalstring(nameA, nameB);
}

// One place of a file search: the item of the folder that the name (one a
// record may have kept in 63 bytes) stands for, of a listed type; else
// xFile_Locate's search for gIOdata's search name from there.
bool locateIn(const std::string& name, FileRef* file, const FileRef& place, int16_t mode,
              int16_t ask)
{
  if (FindStoredName(place, name, matchtypeprocptr, file))
    return true;
  return xFile_Locate(file, place, mode, ask) == 1;
}

// The search of App_resolveFile for the name: its folder, the history, the
// application's folder. Only the last place may ask, so that a missing file
// is asked for once, whether the history is empty or not.
bool resolveName(const std::string& name, FileRef* file, const FileRef& folder, int16_t mode,
                 int16_t ask)
{
  if (locateIn(name, file, folder, mode, 2))
    return true;
  for (const FileRef& place : App_DirlistNow()) {
    if (sameFolderOnDisk(place, gAppInfos.applicationFolder) || sameFolderOnDisk(place, folder))
      continue;
    if (locateIn(name, file, place, 2, 2))
      return true;
  }
  return locateIn(name, file, gAppInfos.applicationFolder, 4, ask);
}

void rebuildRecentMenu(AppMenus* menus, int16_t checked)
{
  int16_t id = gAppInfos.recentMenuID;
  if (id == 0 || !menus)
    return;
  // The marks go on after the rebuild, on the items it made. Items count from 1, so a `checked` of
  // 0 leaves every item unmarked.
  menus->RebuildMenu(id);
  for (int16_t item = 1; item <= kvmenu::itemCount(id); ++item)
    kvmenu::setItemMark(id, item, item == checked ? kvmenu::kCheckMark : 0);
  kvmenu::drawMenuBar();
}

}  // namespace

bool App_FSSpec2frefinfos(const FileRef& file, frefinfos* out)
{
  if (file.name.empty() || !kvfs::exists(file))
    return false;
  out->type = xFile_getType(file);
  out->parent = file.parentRef();
  frefinfos_setName(out, file.name);
  return true;
}

bool App_frefinfos2fSSpec(const frefinfos& record, FileRef* out)
{
  FileRef file;
  if (!App_frefinfos2fSRef(record, &file) || !kvfs::exists(file))
    return false;
  if (out)
    *out = file;
  return true;
}

int32_t App_frefinfosWrite(int16_t refNum, int32_t offset)
{
  std::vector<uint8_t> block(std::begin(kTableMagic), std::end(kTableMagic));
  put16(block, uint16_t(kFileRecordCount));
  for (int16_t i = 0; i < kFileRecordCount; ++i) {
    const frefinfos& r = gAppInfos.fileRecords[i];
    put32(block, r.type);
    block.push_back(r.state);
    block.push_back(r.isFolder);
    block.insert(block.end(), r.name, r.name + 64);
    std::string path = r.parent.path();
    // The length field has 16 bits. A longer path is written as empty, which App_frefinfosRead
    // drops, rather than with a wrong length that would misplace every record after it.
    if (path.size() > 0xFFFF)
      path.clear();
    put16(block, uint16_t(path.size()));
    block.insert(block.end(), path.begin(), path.end());
  }
  if (offset < 0 || kvfs::writeFork(refNum, offset, block.size(), block.data()) != 0)
    return -1;
  return offset + int32_t(block.size());
}

int32_t App_frefinfosRead(int16_t refNum, int32_t offset)
{
  // The table is emptied first and filled only after all 24 records have parsed, so each return of
  // -1 leaves it empty, even when the damage is in the last record.
  App_Initfrefinfos();
  uint8_t header[6];
  if (offset < 0 || !readAt(refNum, offset, sizeof header, header) ||
      std::memcmp(header, kTableMagic, 4) != 0 || get16(header + 4) != kFileRecordCount)
    return -1;
  int64_t at = offset + int64_t(sizeof header);
  std::vector<frefinfos> found;
  for (int16_t i = 0; i < kFileRecordCount; ++i) {
    uint8_t fixed[kRecordFixedBytes];
    if (!readAt(refNum, at, sizeof fixed, fixed))
      return -1;
    at += int64_t(sizeof fixed);
    uint16_t length = get16(fixed + 70);
    std::string path(length, '\0');
    if (length && !readAt(refNum, at, length, path.data()))
      return -1;
    at += length;
    frefinfos r;
    r.type = get32(fixed);
    r.state = fixed[4];
    r.isFolder = fixed[5];
    std::memcpy(r.name, fixed + 6, 64);
    if (r.name[0] > 63)
      return -1;
    r.parent = FileRef::fromPath(path);
    FileRef file;
    // The block keeps names in 63 bytes: the file is looked up by the name
    // kept and the record gets its whole name. Records of files that are
    // gone are dropped.
    if (r.name[0] == 0 || path.empty() || !Findfrefinfos(r, nullptr, &file))
      continue;
    r.wholeName = file.name;
    r.type = xFile_getType(file);
    // The saved state is not kept: at 0 or 1 the record could not be opened from the menu and
    // App_removefrefinfos would take it.
    r.state = 3;
    found.push_back(r);
  }
  for (const frefinfos& r : found)
    App_newfrefinfos(r);
  return int32_t(at);
}

void App_Initfrefinfos()
{
  count() = 0;
  for (frefinfos& r : gAppInfos.fileRecords) {
    r.state = 0;
    r.name[0] = 0;
  }
}

bool App_newfrefinfos(const frefinfos& record)
{
  int16_t n = clampedCount();
  if (n >= kFileRecordCount)
    return false;
  gAppInfos.fileRecords[n] = record;
  count() = int16_t(n + 1);
  return true;
}

void App_removefrefinfos()
{
  int16_t n = clampedCount();
  for (int16_t i = 0; i < n; ++i) {
    if (gAppInfos.fileRecords[i].state > 1)
      continue;
    // With 5 records and i = 2, slots 3 and 4 move to 2 and 3, slot 4 is blanked and the count
    // becomes 4. One call removes one record at most.
    for (int16_t j = i; j + 1 < n; ++j)
      gAppInfos.fileRecords[j] = gAppInfos.fileRecords[j + 1];
    gAppInfos.fileRecords[n - 1] = frefinfos{};
    count() = int16_t(n - 1);
    return;
  }
}

bool App_Getfrefinfos_Name(int16_t index)
{
  // An index outside the table still answers true and leaves the parameter string as it was, so
  // the result does not tell whether a name was copied.
  if (index < 0 || index >= kFileRecordCount)
    return true;
  const unsigned char* name = gAppInfos.fileRecords[index].name;
  uint8_t n = std::min<uint8_t>(name[0], 63);
  gAppInfos.paramString[0] = n;
  std::memcpy(gAppInfos.paramString + 1, name + 1, n);
  return true;
}

// Records are matched by name alone, not by folder: a file of the same name from another folder
// takes over the slot, and the menu order stays.
void App_setupfrefinfos(AppMenus* menus, const frefinfos& record)
{
  int16_t n = clampedCount();
  int16_t place = -1;
  for (int16_t i = 0; i < n; ++i)
    if (sameName(gAppInfos.fileRecords[i], record))
      place = i;
  if (place >= 0) {
    gAppInfos.fileRecords[place] = record;
  } else {
    n = int16_t(std::min<int>(n + 1, kFileRecordCount));
    // Runs from the end down, so that each record is copied before its slot is overwritten. On a
    // full table n stays 24 and slot 23 takes slot 22's record, which drops the oldest.
    for (int16_t i = int16_t(n - 1); i > 0; --i)
      gAppInfos.fileRecords[i] = gAppInfos.fileRecords[i - 1];
    gAppInfos.fileRecords[0] = record;
    count() = n;
    place = 0;
  }
  rebuildRecentMenu(menus, int16_t(place + 1));
}

void App_Openfrefinfos(AppMenus* menus, int16_t index)
{
  if (index < 0 || index >= clampedCount())
    return;
  frefinfos& r = gAppInfos.fileRecords[index];
  if (r.state <= 1)
    return;
  if (gopt) {
    // App_removefrefinfos takes no index and goes by the state, hence the 0. With shift, 10
    // records and index 3, the removal leaves 9 and the count is then cut to 3, keeping slots 0 to
    // 2.
    r.state = 0;
    App_removefrefinfos();
    if (gshift)
      count() = std::min(count(), index);
    rebuildRecentMenu(menus, 0);
    return;
  }
  gIOdata.typeList[0] = r.type;
  if (gIOdata.typeCount < 1)
    gIOdata.typeCount = 1;
  if (gAppInfos.commandHandler) {
    // The handler gets a copy because a call to App_setupfrefinfos or App_removefrefinfos while it
    // runs would shift other records into this slot.
    frefinfos copy = r;
    gAppInfos.commandHandler(int32_t(fourcc("ofsr")), &copy);
  }
}

void App_AdjustfrefinfosMenuMark(AppMenus* menus, int32_t command)
{
  if (gAppInfos.recentMenuID == 0 || !menus)
    return;
  // Command 888000 is item 1 and 888003 is item 4. A command below the base is clamped to 0, which
  // checks nothing.
  int32_t item = command - kRecentFilesCommandBase + 1;
  rebuildRecentMenu(menus, int16_t(std::clamp<int32_t>(item, 0, kFileRecordCount)));
}

void Adjustfrefinfos_MenuMark() {}

bool App_resolveFile(FileRef* file, const FileRef& folder, int16_t mode, int16_t ask)
{
  return resolveName(HFS_2_UTF8(gIOdata.searchName), file, folder, mode, ask);
}

// The search fills a local reference, so when nothing is found both *spec and *out keep what they
// held. `out` may be null.
bool App_resolveSFile(FileRef* spec, const FileRef& folder, FileRef* out, int16_t mode, int16_t ask)
{
  if (kvfs::exists(*spec)) {
    if (out)
      *out = *spec;
    return true;
  }
  Str255 name;
  const size_t n = std::min<size_t>(spec->name.size(), 255);
  name[0] = uint8_t(n);
  std::memcpy(name + 1, spec->name.data(), n);
  // xFile_Locate reads its name from gIOdata, not from an argument, so this must come before
  // resolveName. It replaces the earlier search name even when the search fails.
  PSTRING_2_HFS(name, gIOdata.searchName);
  // The name itself, not its UTF-16 form: a name cut inside a character
  // has none.
  FileRef found;
  if (!resolveName(spec->name, &found, folder, mode, ask))
    return false;
  *spec = found;
  if (out)
    *out = found;
  return true;
}

void RemapFSSpec(FileRef*, const void*, int16_t) {}
