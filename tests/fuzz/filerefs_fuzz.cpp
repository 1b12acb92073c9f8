// Fuzz target for the file-reference table: every input is a file whose
// table block is read at offset 0 into the application's table, as a
// document's table is read. A damaged block must leave the table empty; a
// table that was read must be written as a block and read back the same,
// each record's name taken as the recent-files menu takes it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/filerefs.h"
#include "foundation/appshell.h"
#include "foundation/fileio.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

int16_t usedRecords()
{
  return gAppInfos.fileRecordCount;
}

bool sameRecord(const frefinfos& a, const frefinfos& b)
{
  return a.type == b.type && a.state == b.state && a.parent == b.parent &&
         std::memcmp(a.name, b.name, size_t(a.name[0]) + 1) == 0;
}

// Reads the block of the file at offset 0: the offset past it, or -1.
int32_t readTable(const FileRef& file)
{
  const int16_t fork = PBfFile_Open(file, fsRdPerm);
  if (fork == 0)
    return -2;
  const int32_t end = App_frefinfosRead(fork, 0);
  PBfFile_Close(fork);
  return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const FileRef input = kvfuzz::writeInput("table", data, size);
  if (input.empty())
    return 0;
  const int32_t end = readTable(input);
  if (end == -2)
    return 0;
  const int16_t used = usedRecords();
  if (end < 0 && used != 0)
    std::abort();  // a damaged block left records behind
  for (int16_t i = 0; i < used; ++i)
    App_Getfrefinfos_Name(i);

  frefinfos records[kFileRecordCount];
  std::copy(std::begin(gAppInfos.fileRecords), std::end(gAppInfos.fileRecords), records);
  const FileRef copy = kvfuzz::writeInput("copy", nullptr, 0);
  const int16_t fork = PBfFile_Open(copy, fsRdWrPerm);
  if (fork == 0)
    return 0;
  const int32_t written = App_frefinfosWrite(fork, 0);
  PBfFile_Close(fork);
  if (written < 0 || readTable(copy) != written || usedRecords() != used)
    std::abort();  // the table does not survive being written
  for (int16_t i = 0; i < used; ++i)
    if (!sameRecord(records[i], gAppInfos.fileRecords[i]))
      std::abort();
  return 0;
}
