/*
 * Open and save questions take one path: the shared request block gIOdata is filled first, then
 * the installed dialog runs over it.
 */
#include "document/filedialogs.h"

#include <cstring>

#include "foundation/iodata.h"

namespace {

KVfileDialogProc gOpenDialog = nullptr;
KVfileDialogProc gSaveDialog = nullptr;

int16_t ask(KVfileDialogProc dialog, frefinfos& record, OSType type, OSType creator,
            ConstStringPtr prompt)
{
  // With no dialog installed, neither gIOdata nor the record is touched.
  if (dialog == nullptr)
    return 0;
  SetUpNavUserDatas(&gIOdata, 0, creator, type);
  if (!record.parent.empty())
    xSetDefaultLoc(record.parent, nullptr, 0);
  // The length byte is copied too: a 4-character prompt takes 5 bytes.
  if (prompt != nullptr)
    std::memcpy(gIOdata.prompt, prompt, size_t(prompt[0]) + 1);
  record.type = type;
  return dialog(record) != 0 ? 1 : 0;
}

}  // namespace

void KV_SetFileDialogs(KVfileDialogProc open, KVfileDialogProc save)
{
  gOpenDialog = open;
  gSaveDialog = save;
}

int16_t KV_AskOpenFile(frefinfos& record, OSType type, ConstStringPtr prompt)
{
  // Only a save names a creator; here it is 0.
  return ask(gOpenDialog, record, type, 0, prompt);
}

int16_t KV_AskSaveFile(frefinfos& record, OSType type, OSType creator, ConstStringPtr prompt)
{
  return ask(gSaveDialog, record, type, creator, prompt);
}
