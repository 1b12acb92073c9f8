/*
 * Runs the file dialogs for tables of doubles and hands the chosen file to the reading and writing
 * routines. Types, prompt and preview hook are shared dialog state, so each function sets what it
 * needs before its dialog opens. Cancelling ends a function with 0 before any file is read or
 * written. write_Envelope goes through SFwrite_table, while read_Envelope calls the envelope
 * reader itself.
 */
#include "ui/tabledialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "document/envelopes.h"
#include "foundation/doubletables.h"
#include "foundation/filenames.h"
#include "ui/dialoghalves_pvt.h"
#include "ui/filedialogs.h"

namespace {

// The prompt of a table save dialog: spectra, wave tables and formant
// envelopes have their own; other tables keep the caller's prompt, or a
// general one when there is none.
void setTableSavePrompt(OSType type, OSType extension)
{
  // The extension is tested before the type, so a spectrum extension decides the prompt whatever
  // the type is.
  if (extension == fourcc("sp.L") || extension == fourcc("SPCT"))
    kvdlg::setPrompt("Save spectrum datas");
  else if (type == fourcc("wave"))
    kvdlg::setPrompt("Save Wave Table");
  else if (type == fourcc("fenv"))
    kvdlg::setPrompt("Save Formant envelope");
  else if (gIOdata.prompt[0] == 0)
    kvdlg::setPrompt("Save datas");
}

}  // namespace

int32_t SFread_table(double* dvector, int32_t maximum, frefinfos* record, OSType type)
{
  kvdlg::setTypes({type}, gIOdata.previewHook);
  if (type == fourcc("Qjtb") || type == fourcc("wave"))
    kvdlg::setPrompt("Open Wave Table");
  FileRef chosen;
  if (!xMASTER_FILE_GET(&chosen))
    return 0;
  int32_t count = lowread_table(dvector, maximum, chosen);
  if (record) {
    // Filled even when the read gave no doubles; a cancel has already returned and leaves the
    // record as it was.
    record->parent = chosen.parentRef();
    frefinfos_setName(record, chosen.name);
  }
  return count;
}

int16_t SFwrite_table(const double* dvector, int32_t n, frefinfos* record, OSType type,
                      OSType creator, OSType extension)
{
  if (!record)
    return 0;
  if (extension != 0)
    ConcatExtension(record->name, extension, 4);
  setTableSavePrompt(type, extension);
  record->type = type;
  gIOdata.previewHook = nullptr;
  gIOdata.browseFolders = 1;
  if (!xEFILE_PUT(*record))
    return 0;
  return directwrite_table(dvector, n, *record, type, creator) == noErr ? 1 : 0;
}

int16_t read_Envelope(int32_t n, double* const* tables, int16_t index, FileRef* chosen)
{
  kvdlg::setTypes({kEnvelopeFileType, kWaveTableType, kFormantTableType}, GenericPreviewHookProc);
  kvdlg::setPrompt("Open Envelope");
  FileRef file;
  if (!xMASTER_FILE_GET(&file))
    return 0;
  // Set before the read, so the caller learns the file even when loading it fails.
  if (chosen)
    *chosen = file;
  return read_Envelope(n, tables, index, file);
}

int16_t write_Envelope(int32_t n, double* const* tables, int16_t index)
{
  // Indexes 0 to 3 are accepted; a bad index or a missing table ends here, before the dialog state
  // is touched.
  if (!tables || index < 0 || index > 3 || !tables[index])
    return 0;
  gIOdata.previewHook = GenericPreviewHookProc;
  kvdlg::setPrompt("Save Envelope");
  frefinfos record;
  record.parent = gTablesspec.parentRef();
  frefinfos_setName(&record, write_EnvelopeDefaultName());
  return SFwrite_table(tables[index], n, &record, kEnvelopeFileType, kEnvelopeCreator,
                       kEnvelopeExtension);
}
