/*
 * Forwards both scrap transfers to the desktop clipboard calls and returns their results.
 */
#include "ui/clipbridge.h"

#include "imaging/deskclip.h"

bool UI_ExportScrapToClipboard()
{
  return QZ_ScrapToDesktop();
}

bool UI_ImportClipboardToScrap()
{
  return QZ_ScrapFromDesktop(true);
}
