#include "document/inputfresh.h"

#include "document/inputslots.h"
#include "platform/files.h"

namespace {

// Whether slot s holds a file of its own that is no longer as it was when
// the slot opened it: other contents, or it no longer opens as a file.
bool changedSinceRead(const sfuncSystem* doc, int s)
{
  FileRef file;
  kvfs::FileStamp then;
  if (!KV_slotFileStamp(doc, s, &file, &then))
    return false;
  kvfs::ReadableFile now;
  return kvfs::openToRead(file.path(), now) != 0 || !(now.stamp() == then);
}

}  // namespace

bool KV_inputsChangedSinceRead(const sfuncSystem* doc)
{
  for (int s = 0; s < kInputSlots; ++s)
    if (changedSinceRead(doc, s))
      return true;
  return false;
}

int KV_readChangedInputsAgain(sfuncSystem* doc)
{
  int readAgain = 0;
  for (int s = 0; s < kInputSlots; ++s)
    if (changedSinceRead(doc, s)) {
      KV_reopenSlotFile(doc, s);
      ++readAgain;
    }
  return readAgain;
}
