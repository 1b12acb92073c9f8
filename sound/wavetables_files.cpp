/*
 * Loads a wave table from a file into a caller's array of n doubles and draws a preview of such
 * files in the open dialog. read_WaveTable puts the accepted types and the preview hook into the
 * shared gIOdata, runs the dialog, then hands the chosen file to WaveTable_ReadFile. Tables of
 * type kEnvelopeFileType count as 0..1 and wave tables as -1..1, so loading and preview each
 * convert the type that does not fit. Separately, the held modifier keys choose the action text
 * left in gAppInfos.paramString.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "document/envelopes.h"
#include "foundation/appshell.h"
#include "foundation/doubletables.h"
#include "foundation/iodata.h"
#include "foundation/modifierkeys.h"
#include "foundation/pstrings.h"
#include "foundation/vectors.h"
#include "imaging/ports.h"
#include "imaging/qzbitmaps.h"
#include "sound/wavetables.h"
#include "ui/filedialogs.h"
#include "ui/uidrawshapes.h"

namespace {

constexpr normalcolor kCurveColour{255, 0, 0, 0};
constexpr normalcolor kPreviewBackground{255, 255, 255, 255};

void setWaveTableRequest()
{
  gIOdata.typeList[0] = kEnvelopeFileType;
  gIOdata.typeList[1] = kWaveTableType;
  gIOdata.typeCount = 2;
  gIOdata.previewHook = TablePreviewHookProc;
  SetPString(gIOdata.prompt, "Open Wave Table");
}

// The preview's values: a 'Qjtb' table as it is, a wave table mapped from
// -1..1 to 0..1; none for another type or without a file.
std::vector<double> previewValues(OSType type, const FileRef* file)
{
  std::vector<double> values;
  if (!file || (type != kEnvelopeFileType && type != kWaveTableType))
    return values;
  values.assign(size_t(type == kWaveTableType ? kTablePreviewWaveCount : kTablePreviewQjtbCount),
                0.0);
  // A negative result becomes 0 before the cast, which would otherwise turn it into a huge size; a
  // failed read thus gives an empty preview.
  values.resize(size_t(std::max(lowread_table(values.data(), int32_t(values.size()), *file), 0)));
  if (type == kWaveTableType)
    for (double& v : values)
      v = 0.5 * v + 0.5;
  return values;
}

}  // namespace

bool WaveTable_ReadFile(double* table, int32_t n, const FileRef& file)
{
  if (!table || n <= 0)
    return false;
  std::vector<double> values(size_t(n), 0.0);
  const int32_t count = lowread_table(values.data(), n, file);
  if (count <= 0)
    return false;
  // All work happens in local buffers, so every failure leaves the caller's table untouched.
  std::vector<double> mapped(static_cast<size_t>(n));
  dvector_resample(values.data(), mapped.data(), count, n);
  // Stretches 0..1 to -1..1, the inverse of the preview's mapping: 0 becomes -1, 0.25 becomes -0.5
  // and 1 stays 1.
  if (xFile_getType(file) == kEnvelopeFileType)
    for (double& v : mapped)
      v = 2 * v - 1;
  // A value that is not a finite number, in the file or once mapped, makes
  // the file damaged: the table is left as it was.
  if (!std::all_of(mapped.begin(), mapped.end(), [](double v) { return std::isfinite(v); }))
    return false;
  std::copy(mapped.begin(), mapped.end(), table);
  return true;
}

bool read_WaveTable(double* table, int32_t n, frefinfos* record)
{
  if (!table || n <= 0 || !record)
    return false;
  // Must come before the dialog opens, since the request travels through gIOdata and not through
  // arguments.
  setWaveTableRequest();
  if (!xEFILE_GET(*record))
    return false;
  FileRef file;
  return App_frefinfos2fSRef(*record, &file) && WaveTable_ReadFile(table, n, file);
}

int32_t TablePreviewHookProc(OSType type, FileRef* file, Point topLeft, Point bottomRight,
                             bool click)
{
  if (click)
    return 0;
  // The open dialog's own context while it runs the hook; otherwise one on
  // the current port.
  CGContextRef ctx = xnav_HookContext();
  // Stays null when the dialog supplied the context, so the end of the function closes only a
  // context opened here.
  CGrafPtr port = nullptr;
  if (!ctx) {
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    ctx = port ? QZ_OpenContext(port) : nullptr;
    if (!ctx)
      return 0;
  }
  const int32_t centreH = (int32_t(topLeft.h) + bottomRight.h) / 2;
  const int32_t centreV = (int32_t(topLeft.v) + bottomRight.v) / 2;
  const Rect frame{
      int16_t(centreV - kTablePreviewHeight / 2), int16_t(centreH - kTablePreviewWidth / 2),
      int16_t(centreV + kTablePreviewHeight / 2), int16_t(centreH + kTablePreviewWidth / 2)};
  const std::vector<double> values = previewValues(type, file);
  dvector_normdrawFC(ctx, values.data(), int32_t(values.size()), frame, kCurveColour,
                     kPreviewBackground);
  if (port)
    QZ_CloseContext(ctx, port);
  return 0;
}

void SetWaveEnvActionName(ConstStringPtr name)
{
  const char* action = "Blend with ";
  // With several keys held the first test wins: gopt, then gctrl, then gcmd.
  if (gopt)
    action = "Multiply with ";
  else if (gctrl)
    action = "Modulate with ";
  else if (gcmd)
    action = "FadeIn with ";
  SetPString(gAppInfos.paramString, action);
  if (name)
    CConcatPStrings(gAppInfos.paramString, name);
}
