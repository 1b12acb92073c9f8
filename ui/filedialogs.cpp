/*
 * Runs the open, save and folder choosers and passes requests and results through the shared
 * record gIOdata. Callers set types, prompt, hook and default location there; the choice comes
 * back in resultRef, which is the item itself after an open but the containing folder after a
 * save, with the name in resultName. While an open or save chooser is up, its events reach
 * xnav_EventProc, which sizes, draws and tracks the custom strip and follows the selection. The
 * locate routines search folders first and may then ask with these dialogs. Settings stay in the
 * record until something replaces them.
 */
#include "ui/filedialogs.h"

#include <algorithm>
#include <cstring>

#include "foundation/appshell.h"
#include "foundation/dirlist.h"
#include "foundation/folders.h"
#include "imaging/cursorkeys.h"
#include "imaging/qzimages.h"
#include "platform/sniff.h"
#include "ui/uipictures.h"

namespace {

constexpr int kMaxSelection = 24;
constexpr int32_t kMinCustomWidth = 256, kMinCustomHeight = 64;

std::string pascalText(ConstStringPtr p)
{
  return p ? std::string(p + 1, p + 1 + p[0]) : std::string();
}

void setPrompt(const char* text)
{
  // The length has to fit the leading byte, so longer text is cut at 255 bytes.
  size_t n = std::min<size_t>(strlen(text), 255);
  gIOdata.prompt[0] = uint8_t(n);
  memcpy(gIOdata.prompt + 1, text, n);
}

// Saves the cursor and leaves an id no cursor has, so that the next
// DChangeCursor always changes the shape.
void resetCursorAfterDialog()
{
  gLastCursorID = gCursorID;
  gCursorID = kCursorAfterDialog;
}

bool chooserFilter(const std::string& path, void*)
{
  FileRef item = FileRef::fromPath(path);
  FileInfo info;
  // An item whose information cannot be read is left out of the list.
  return kvfs::getInfo(item, info) == 0 && xnav_FilterProc(item, info);
}

void chooserEvent(int16_t message, kvui::Chooser* chooser, const kvui::Event* event, void* user)
{
  xnav_EventProc(message, chooser, event, static_cast<NavUserData*>(user));
}

std::vector<std::string> typeNames()
{
  std::vector<std::string> names;
  for (int i = 0; i < std::clamp<int>(gIOdata.typeCount, 0, kIOTypeListSize); ++i) {
    OSType t = gIOdata.typeList[i];
    // The code is split from its high byte down, so 0x50494354 gives "PICT".
    names.push_back({char(t >> 24), char(t >> 16), char(t >> 8), char(t)});
  }
  return names;
}

kvui::ChooserRequest baseRequest(kvui::ChooserKind kind)
{
  kvui::ChooserRequest request;
  request.kind = kind;
  request.title = pascalText(gIOdata.prompt);
  request.clientName = pascalText(gAppInfos.applicationName);
  // Events carry gIOdata as their user data, so the event routine works on the same record the
  // callers filled in.
  request.eventProc = chooserEvent;
  request.eventUser = &gIOdata;
  return request;
}

// The open dialog of NOpenFile; `question`, when given, is said inside it
// as well as in its title.
int16_t openDialog(OSType creator, const std::string& question)
{
  kvui::ChooserRequest request = baseRequest(kvui::ChooserKind::open);
  request.question = question;
  request.multiple = true;
  request.filter = chooserFilter;
  // A folder may stand for a document unless folders are only browsed.
  request.folders = gIOdata.browseFolders == 0;
  // Without a creator the chooser gets no type names, but chooserFilter still applies the type
  // list to what is shown.
  if (creator != 0 && gIOdata.typeCount > 0)
    request.typeNames = typeNames();
  kvui::ChooserReply reply;
  if (!kvui::runChooser(request, &reply) || reply.paths.empty())
    return 0;
  // Several items may be selected, but the first path alone becomes the result. It replaces
  // whatever xnav_BuildSpecList stored while the dialog was up.
  gIOdata.resultRef = FileRef::fromPath(reply.paths.front());
  return 1;
}

bool inRect(const Rect& r, kvui::Point p)
{
  // The right and bottom edges lie outside, so a click at h equal to r.right misses.
  return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

Rect customArea(kvui::Chooser* chooser)
{
  kvui::Rect r = kvui::chooserCustomRect(chooser);
  return Rect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

// The dialog whose event routine runs now; null outside it.
kvui::Chooser* gEventChooser = nullptr;
// Where the last click in the custom area fell (dialog coordinates).
Point gHookClick{};

// The drawing context a hook asks for with xnav_HookContext: a bitmap over
// a copy of the custom area's pixels, copied back when the hook returns.
struct HookDrawing
{
  kvui::Chooser* chooser = nullptr;
  Rect area{};
  std::vector<uint8_t> pixels;  // alpha, red, green, blue; premultiplied
  // Null until the hook first calls xnav_HookContext. It draws into the vector above, which must
  // therefore not be resized or freed while the context lives.
  CGContextRef context = nullptr;
};
HookDrawing gHookDrawing;

// Swaps premultiplied pixels between cairo's native order (blue, green,
// red, alpha in memory) and alpha-first order: the same byte reversal both
// ways.
void swapPixelOrder(const uint8_t* from, uint8_t* to, size_t pixels)
{
  for (size_t i = 0; i < pixels; ++i)
    for (size_t b = 0; b < 4; ++b)
      to[i * 4 + b] = from[i * 4 + 3 - b];
}

// Ends one hook call: pending drawing is flushed into the copy, the copy goes back to the chooser
// and the context is released before its pixels are dropped. A hook that asked for no context
// costs no copying.
void finishHookDrawing()
{
  HookDrawing& d = gHookDrawing;
  if (d.context) {
    QZ_ContextFlush(d.context);
    kvui::Surface surface = kvui::chooserCustomSurface(d.chooser);
    // The surface is fetched again here; if its size no longer matches the copy, the drawing is
    // dropped rather than written past the end.
    if (surface.pixels && size_t(surface.width) * size_t(surface.height) * 4 == d.pixels.size())
      swapPixelOrder(d.pixels.data(), surface.pixels, d.pixels.size() / 4);
    QZ_ContextRelease(d.context);
  }
  d = HookDrawing{};
}

// The type of the file the hook previews: read from the disk only for a
// hook that draws something (the generic one draws nothing). The read is
// the main thread's, and a file on a slow disk held the whole dialog.
OSType typeForHook(const NavUserData* block, const FileRef& file)
{
  return block->previewHook == GenericPreviewHookProc ? 0 : xFile_getType(file);
}

void callHook(NavUserData* block, const Rect& area, OSType type, FileRef* file, bool click)
{
  // The chooser and area must be in place before the hook runs, because xnav_HookContext takes
  // both from here.
  gHookDrawing = HookDrawing{};
  gHookDrawing.area = area;
  gHookDrawing.chooser = gEventChooser;
  block->previewHook(type, file, Point{area.top, area.left}, Point{area.bottom, area.right}, click);
  finishHookDrawing();
}

// Blends UI picture `number` over the custom area's pixels at r (chooser
// coordinates); nothing when the picture or the pixels are missing.
void drawAreaPicture(kvui::Chooser* chooser, const Rect& area, const Rect& r, int16_t number)
{
  kvui::Surface surface = kvui::chooserCustomSurface(chooser);
  CGImageRef image = surface.pixels ? QZ_LoadUIImage(number) : nullptr;
  if (!image)
    return;
  kvimg::Pixels picture;
  bool ok = QZ_ImageCopyPixels(image, &picture);
  QZ_ImageRelease(image);
  if (!ok)
    return;
  // The surface begins at the area's top-left corner, so chooser coordinates are made relative to
  // it.
  const int32_t left = r.left - area.left, top = r.top - area.top;
  // A picture larger than the button is cropped, not scaled.
  const int32_t width = std::min<int32_t>(picture.width, RectWidth(r));
  const int32_t height = std::min<int32_t>(picture.height, RectHeight(r));
  for (int32_t y = 0; y < height; ++y) {
    if (top + y < 0 || top + y >= surface.height)
      continue;
    for (int32_t x = 0; x < width; ++x) {
      if (left + x < 0 || left + x >= surface.width)
        continue;
      const uint8_t* src =
          picture.argb.data() + (size_t(y) * size_t(picture.width) + size_t(x)) * 4;
      uint8_t* dst = surface.pixels + (top + y) * surface.rowBytes + (left + x) * 4;
      // The picture's colours are multiplied by alpha here, and 127 is added to round the
      // division. Colour 200 at alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150.
      const int32_t a = src[0], keep = 255 - a;
      // The surface is premultiplied blue, green, red, alpha.
      dst[0] = uint8_t((src[3] * a + dst[0] * keep + 127) / 255);
      dst[1] = uint8_t((src[2] * a + dst[1] * keep + 127) / 255);
      dst[2] = uint8_t((src[1] * a + dst[2] * keep + 127) / 255);
      dst[3] = uint8_t((255 * a + dst[3] * keep + 127) / 255);
    }
  }
}

// The favourite-folders and recent-files buttons, up or pressed.
void drawAreaButtons(kvui::Chooser* chooser, const Rect& area, bool favouritesDown, bool recentDown)
{
  drawAreaPicture(chooser, area, xnav_FavouritesButton(area),
                  favouritesDown ? kPictFavouritesPressed : kPictFavouritesButton);
  drawAreaPicture(chooser, area, xnav_RecentButton(area),
                  recentDown ? kPictRecentPressed : kPictRecentButton);
}

void drawCustomArea(kvui::Chooser* chooser, NavUserData* block)
{
  // Without a hook the strip is not requested either, so the buttons are left out too.
  if (!block->previewHook)
    return;
  Rect area = customArea(chooser);
  if (!block->saveMode && block->selectionCount >= 1) {
    // The hook gets a pointer to a copy, so changes it makes to the reference do not reach
    // resultRef. When saving, or with nothing selected, it gets type 0 and a null file instead.
    block->workingSpec = block->resultRef;
    callHook(block, area, typeForHook(block, block->resultRef), &block->workingSpec, false);
  } else {
    callHook(block, area, 0, nullptr, false);
  }
  drawAreaButtons(chooser, area, false, false);
}

// The favourite folders as a pop-up: entry 1 the application's folder.
void favouritesPopUp(kvui::Chooser* chooser, NavUserData* block, kvui::Point where)
{
  std::vector<kvui::MenuEntry> entries{{"Application directory"}};
  int count = std::clamp<int>(block->favouriteCount, 0, kIOFavouriteCount);
  for (int i = 1; i < count; ++i)
    entries.push_back(
        {block->favourites[i].name.empty() ? std::string("/") : block->favourites[i].name});
  // Entry numbers run one ahead of the array: entry 1 is favourites[0] and entry 3 is
  // favourites[2]. No choice gives a number below 1 and changes nothing.
  int32_t chosen = kvui::popUpMenu(entries, where);
  if (chosen == 1)
    xnav_setsel(chooser, block->favourites[0], false);
  else if (chosen > 1)
    kvui::chooserShowFolder(chooser, block->favourites[chosen - 1].path());
}

void recentPopUp(kvui::Chooser* chooser, kvui::Point where)
{
  int16_t chosen = App_frefinfosPopUp(Point{int16_t(where.v), int16_t(where.h)});
  if (chosen > 0 && chosen <= std::clamp<int>(gAppInfos.fileRecordCount, 0, 24)) {
    const frefinfos& record = gAppInfos.fileRecords[chosen - 1];
    // For a document that is a folder, record.parent is that folder itself, so it is selected
    // within its own parent; for a plain file the parent folder is opened.
    xnav_setsel(chooser, record.parent, record.isFolder != 0);
  }
}

void clickCustomArea(kvui::Chooser* chooser, NavUserData* block, const kvui::Event& event)
{
  // Kept for xnav_HookClickPoint, and clamped before narrowing so that a far-off coordinate cannot
  // wrap to the other side.
  gHookClick = Point{int16_t(std::clamp<int32_t>(event.local.v, INT16_MIN, INT16_MAX)),
                     int16_t(std::clamp<int32_t>(event.local.h, INT16_MIN, INT16_MAX))};
  Rect area = customArea(chooser);
  // The buttons are tested before the hook, so a click on one of them does not reach it.
  if (inRect(xnav_RecentButton(area), event.local)) {
    drawAreaButtons(chooser, area, false, true);
    recentPopUp(chooser, event.where);
    drawAreaButtons(chooser, area, false, false);
  } else if (inRect(xnav_FavouritesButton(area), event.local)) {
    drawAreaButtons(chooser, area, true, false);
    favouritesPopUp(chooser, block, event.where);
    drawAreaButtons(chooser, area, false, false);
  } else if (block->previewHook && block->saveMode) {
    block->workingSpec = block->resultRef;
    // The hook sees the name as typed so far, and whatever it leaves in the copy is written back
    // to the name field.
    block->workingSpec.name = kvui::chooserSaveName(chooser);
    callHook(block, area, typeForHook(block, block->resultRef), &block->workingSpec, true);
    kvui::setChooserSaveName(chooser, block->workingSpec.name);
  } else if (block->previewHook && block->selectionCount >= 1) {
    block->workingSpec = block->resultRef;
    callHook(block, area, typeForHook(block, block->resultRef), &block->workingSpec, true);
  }
}

// The first item inside the folder of the first listed type, or an empty
// reference.
FileRef firstListedFile(const FileRef& folder)
{
  FileRef found;
  if (IterateFiles_searchproc(folder, matchtypeprocptr, &found, 0, 1, 0) == 1)
    return found;
  return {};
}

// An 'E4MP' file found in a folder standing for a document takes the
// folder's name, unless an item of that name is there already.
FileRef renameToFolderName(const FileRef& file, const FileRef& folder)
{
  // A folder "Song" holding "take1" ends with "Song/Song". If the name is taken or the rename
  // fails, the file keeps its old name and is still used.
  FileRef renamed = folder.child(folder.name);
  if (renamed == file || kvfs::exists(renamed))
    return file;
  return kvfs::renameItem(file, folder.name) == 0 ? renamed : file;
}

void folderAsDocument(const FileRef& folder)
{
  UTF8_2_HFS(folder.name, gIOdata.resultName);
  // Limits the search to the first listed type. When nothing matches, resultRef stays the folder
  // and the two flags below stay as they were.
  gIOdata.typeCount = 1;
  FileRef found = firstListedFile(folder);
  if (found.empty())
    return;
  // xEFILE_GET reads this after the dialog to mark the record as a folder document.
  gIOdata.selectDefault = 1;
  gIOdata.browseFolders = 1;
  if (gIOdata.typeList[0] == fourcc("E4MP"))
    found = renameToFolderName(found, folder);
  gIOdata.resultRef = found;
}

int16_t saveDialog(ConstStringPtr name)
{
  // The strip's drawing and click code reads both fields while the dialog is up, so they must be
  // set before it opens.
  gIOdata.selectionCount = 0;
  gIOdata.saveMode = 1;
  int16_t chosen = NSaveFile(pascalText(name));
  resetCursorAfterDialog();
  return chosen;
}

void copyResultInto(frefinfos& record)
{
  // After a save resultRef is the chosen folder, so it can serve as the parent directly.
  record.parent = gIOdata.resultRef;
  frefinfos_setName(&record, HFS_2_UTF8(gIOdata.resultName));
}

bool parentOf(const FileRef& item, FileRef* folder)
{
  if (item.empty())
    return false;
  *folder = item.parentRef();
  return true;
}

}  // namespace

// ---- Dialogs ---------------------------------------------------------------------

int16_t NOpenFile(OSType creator)
{
  return openDialog(creator, "");
}

int16_t NSaveFile(const std::string& defaultName)
{
  kvui::ChooserRequest request = baseRequest(kvui::ChooserKind::save);
  request.saveName = defaultName;
  request.typeNames = typeNames();
  kvui::ChooserReply reply;
  // A reply without a folder or a name counts as a cancel.
  if (!kvui::runChooser(request, &reply) || reply.folder.empty() || reply.name.empty())
    return 0;
  gIOdata.resultRef = FileRef::fromPath(reply.folder);
  UTF8_2_HFS(reply.name, gIOdata.resultName);
  return 1;
}

OSErr NChooseFolder(const FileRef& startFolder)
{
  // A toolkit that is not running gives -1, which callers can tell from the user's cancel.
  if (!kvui::isStarted())
    return -1;
  kvui::ChooserRequest request = baseRequest(kvui::ChooserKind::folder);
  // The folder dialog has no custom strip and no default location: a
  // preview hook or a location an earlier request left has no part in it.
  // It opens where the caller says, else where the toolkit chooses.
  request.eventProc = nullptr;
  request.eventUser = nullptr;
  request.startFolder = startFolder.path();
  kvui::ChooserReply reply;
  if (!kvui::runChooser(request, &reply) || reply.paths.empty())
    return userCanceledErr;
  gIOdata.resultRef = FileRef::fromPath(reply.paths.front());
  return 0;
}

bool SFGetPICTPreview(FileRef* chosen)
{
  gIOdata.typeList[0] = fourcc("PICT");
  gIOdata.typeCount = 1;
  gIOdata.browseFolders = 1;
  setPrompt("Open PICT file");
  // The reference passed in supplies the starting place and later receives the choice.
  xSetDefaultLocfSS(*chosen, 0);
  return xMASTER_FILE_GET(chosen) == 1;
}

int16_t xMASTER_FILE_GET(FileRef* chosenOut)
{
  DChangeCursor(0);
  gIOdata.selectionCount = 0;
  gIOdata.saveMode = 0;
  int16_t chosen = NOpenFile(gIOdata.creator);
  resetCursorAfterDialog();
  if (!chosen)
    return 0;
  OSType type = xFile_getType(gIOdata.resultRef);
  // Cleared before folderAsDocument, which raises it when it finds a document inside the chosen
  // folder.
  gIOdata.selectDefault = 0;
  if (type == fourcc("fold") && !gIOdata.browseFolders)
    folderAsDocument(gIOdata.resultRef);
  // Must follow folderAsDocument, which still needs the requested type in this slot. The request's
  // first type is lost here, so a caller has to set it again before the next dialog.
  gIOdata.typeList[0] = type;
  UTF8_2_HFS(gIOdata.resultRef.name, gIOdata.resultName);
  if (chosenOut) {
    gIOdata.workingSpec = gIOdata.resultRef;
    *chosenOut = gIOdata.workingSpec;
  }
  return 1;
}

int16_t MASTER_FILE_GET(FileRef* chosen)
{
  xSetDefaultLocfSS(*chosen, 0);
  return xMASTER_FILE_GET(chosen);
}

int16_t xMASTER_FILE_PUT(ConstStringPtr defaultName)
{
  return saveDialog(defaultName);
}

int16_t MASTER_FILE_PUT(FileRef* chosen, bool useDefault)
{
  // Drops a location left by an earlier request, so that without useDefault the dialog gets none.
  gIOdata.defaultLocationPtr = nullptr;
  if (useDefault)
    xSetDefaultLocfSS(*chosen, 0);
  Str63 name = {};
  HFSUniStr255 hfs;
  UTF8_2_HFS(chosen->name, hfs);
  HFS_2_PSTRING(hfs, name);
  if (!xMASTER_FILE_PUT(name))
    return 0;
  FileRef file = gIOdata.resultRef.child(HFS_2_UTF8(gIOdata.resultName));
  // A file that exists is left untouched; a new one is created with the first listed type, and the
  // fork that creation leaves open is closed at once.
  if (!kvfs::exists(file)) {
    int16_t fork = xFile_Create(gIOdata.resultRef, gIOdata.resultName, gIOdata.typeList[0],
                                gAppInfos.creator, &file);
    if (fork == 0)
      return 0;
    PBfFile_Close(fork);
  }
  *chosen = file;
  return 1;
}

int16_t xEFILE_GET(frefinfos& record)
{
  if (!xMASTER_FILE_GET(nullptr))
    return 0;
  // After an open resultRef is the file, so the parent has to be taken from it. For a folder
  // document that parent is the chosen folder.
  record.parent = gIOdata.resultRef.parentRef();
  frefinfos_setName(&record, HFS_2_UTF8(gIOdata.resultName));
  record.state = 3;
  record.type = gIOdata.typeList[0];
  if (gIOdata.selectDefault)
    record.isFolder = 1;
  return 1;
}

int16_t xEFILE_PUT(frefinfos& record)
{
  // A cancelled dialog leaves the record unchanged.
  if (!saveDialog(record.name))
    return 0;
  copyResultInto(record);
  return 1;
}

namespace {

// Ties a file type to its name extension and save prompt. An extension needs at least three
// letters, because xGRAPHIC_FILE_PUT reads exactly three.
struct GraphicKind
{
  const char kind[5];
  const char* extension;  // null: none
  const char* prompt;
};
constexpr GraphicKind kGraphicKinds[] = {
    {"PICT", "pct", "Save Picture as..."},     {"MooV", "mov", "Save Movie as..."},
    {"PDF ", "pdf", "Save PDF as..."},         {"TIFF", "tif", "Save Tiff Picture as..."},
    {"PNGf", "png", "Save PNG Picture as..."}, {"qjKv", nullptr, "Save Kovrelin system as..."},
};

int16_t saveListFolder(frefinfos& record)
{
  xSetDefaultLoc(record.parent, nullptr, record.isFolder);
  setPrompt("Save list into...");
  if (!saveDialog(record.name))
    return 0;
  std::string typed = HFS_2_UTF8(gIOdata.resultName);
  HFSUniStr255 folderName;
  FileRef folder;
  // The list is kept in a folder named with a trailing mark, while the record keeps the plain
  // name: typing "Demo" creates "Demo#" and stores "Demo". If the conversion or the creation
  // fails, the record is not changed.
  if (!UTF8_2_HFS(typed + "#", folderName) ||
      !xFolder_Create(gIOdata.resultRef, folderName, &folder))
    return 0;
  record.parent = folder;
  frefinfos_setName(&record, HFS_2_UTF8(gIOdata.resultName));
  return 1;
}

}  // namespace

int16_t xGRAPHIC_FILE_PUT(frefinfos& record, OSType kind, PreviewHookProcPtr hook)
{
  gIOdata.browseFolders = 0;
  gIOdata.previewHook = hook;
  if (kind == fourcc("list"))
    return saveListFolder(record);
  record.isFolder = 0;
  xSetDefaultLoc(record.parent, record.name, 0);
  // Type and name are changed before the dialog opens and stay changed after a cancel.
  record.type = kind;
  for (const GraphicKind& entry : kGraphicKinds) {
    if (fourcc(entry.kind) != kind)
      continue;
    if (entry.extension) {
      const char* e = entry.extension;
      // Three letters are packed with a padding space, so "pct" is passed as 'pct ' with length 3.
      ConcatExtension(record.name, fourcc({e[0], e[1], e[2], ' ', 0}), 3);
    } else {
      gIOdata.browseFolders = 1;
    }
    setPrompt(entry.prompt);
  }
  if (!saveDialog(record.name))
    return 0;
  copyResultInto(record);
  return 1;
}

// ---- The event routine ------------------------------------------------------------

Point xnav_HookClickPoint()
{
  return gHookClick;
}

// Creates the drawing context on the first request and returns the same one for the rest of that
// hook call. Outside a hook call the chooser is null, and so is the result.
CGContextRef xnav_HookContext()
{
  HookDrawing& d = gHookDrawing;
  if (d.context || !d.chooser)
    return d.context;
  kvui::Surface surface = kvui::chooserCustomSurface(d.chooser);
  // The copy treats the surface as one unbroken run of pixels, so rows with padding are refused.
  if (!surface.pixels || surface.rowBytes != surface.width * 4)
    return nullptr;
  d.pixels.resize(size_t(surface.width) * size_t(surface.height) * 4);
  swapPixelOrder(surface.pixels, d.pixels.data(), d.pixels.size() / 4);
  d.context = QZ_BitmapContextCreate(d.pixels.data(), surface.width, surface.height,
                                     kQZBitmapPremultipliedFirst);
  // Lets the hook draw in dialog coordinates: with the area at left 10, top 300, the point (10,
  // 300) lands on the bitmap's first pixel.
  if (d.context)
    QZ_ContextTranslateCTM(d.context, -d.area.left, -d.area.top);
  return d.context;
}

void xnav_EventProc(int16_t message, kvui::Chooser* chooser, const kvui::Event* event,
                    NavUserData* block)
{
  // callHook takes the chooser from here, so it has to be stored before an event is handled.
  gEventChooser = chooser;
  switch (message) {
    case kvui::kChooserCustomize:
      if (block->previewHook)
        xHandleCustomizeEvent(chooser, block);
      break;
    case kvui::kChooserEvent:
      if (event && event->what == kvui::mouseDown)
        clickCustomArea(chooser, block, *event);
      else if (event && event->what == kvui::updateEvt)
        drawCustomArea(chooser, block);
      break;
    case kvui::kChooserStart:
      if (block->defaultLocationPtr)
        xnav_setsel(chooser, *block->defaultLocationPtr, block->selectDefault != 0);
      break;
    case kvui::kChooserSelectionChanged:
      xnav_BuildSpecList(kvui::chooserSelection(chooser), block);
      break;
    default:
      break;
  }
}

// Settles the strip's size with the chooser. A rectangle whose right and bottom are 0 gets the
// minimum size: left 10, top 300 gives right 266, bottom 364. Otherwise an edge short of the
// minimum is moved out to it, unless it equals the edge given last time, which is accepted as it
// stands.
void xHandleCustomizeEvent(kvui::Chooser* chooser, NavUserData* block)
{
  kvui::Rect r = kvui::chooserCustomRect(chooser);
  int32_t minRight = r.left + kMinCustomWidth, minBottom = r.top + kMinCustomHeight;
  if (r.right == 0 && r.bottom == 0) {
    r.right = minRight;
    r.bottom = minBottom;
  } else {
    if (r.right != block->customRight && r.right < minRight)
      r.right = minRight;
    if (r.bottom != block->customBottom && r.bottom < minBottom)
      r.bottom = minBottom;
  }
  // Remembered for comparison when the chooser sends its next rectangle.
  block->customRight = int16_t(std::clamp<int32_t>(r.right, INT16_MIN, INT16_MAX));
  block->customBottom = int16_t(std::clamp<int32_t>(r.bottom, INT16_MIN, INT16_MAX));
  kvui::setChooserCustomRect(chooser, r);
}

// Counts the selected items and leaves the last one counted in resultRef. With an empty selection
// resultRef keeps its old value, so readers must look at selectionCount first.
void xnav_BuildSpecList(const std::vector<std::string>& selection, NavUserData* block)
{
  int16_t count = 0;
  for (const std::string& path : selection) {
    if (count == kMaxSelection)
      break;
    FileRef item = FileRef::fromPath(path);
    // Folders that are only browsed do not use up any of the 24 places.
    if (block->browseFolders && kvfs::isFolder(item))
      continue;
    block->resultRef = item;
    ++count;
  }
  block->selectionCount = count;
}

bool xnav_FilterProc(const FileRef& item, const FileInfo& info)
{
  // Folders pass whatever types are asked for, so the user can still walk through them.
  if (info.targetIsFolder)
    return true;
  if (xFile_getTypeUnread(item, info, nullptr) == fourcc("fold"))
    return true;
  // Typed as every open dialog types a file: a picture, a movie or a sound
  // of any name is listed where its kind is asked for.
  const int count = std::clamp<int>(gIOdata.typeCount, 0, kIOTypeListSize);
  return kvsniff::isOfListedType(item, info, gIOdata.typeList, size_t(count));
}

void xnav_setsel(kvui::Chooser* chooser, const FileRef& ref, bool inside)
{
  // With inside false a folder is opened to show its contents. With inside true, or for a file,
  // the parent is shown and the item selected in it.
  if (kvfs::isFolder(ref) && !inside) {
    kvui::chooserShowFolder(chooser, ref.path());
    return;
  }
  kvui::chooserShowFolder(chooser, ref.parentRef().path());
  kvui::chooserSelectItem(chooser, ref.path());
}

Rect xnav_RecentButton(const Rect& c)
{
  // Drawing and hit testing both use this rectangle. For an area with top 100, bottom 164 and
  // right 400 the middle is 132, and the button spans 112 to 136 down and 364 to 396 across.
  int16_t m = int16_t((c.top + c.bottom) / 2);
  return Rect{int16_t(m - 20), int16_t(c.right - 36), int16_t(m + 4), int16_t(c.right - 4)};
}

Rect xnav_FavouritesButton(const Rect& c)
{
  int16_t m = int16_t((c.top + c.bottom) / 2);
  // Same height and width as the recent button, ending 4 pixels to its left.
  return Rect{int16_t(m - 20), int16_t(c.right - 72), int16_t(m + 4), int16_t(c.right - 40)};
}

// ---- Locate and search ----------------------------------------------------------------

OSErr xFolder_Locate(const FileRef& folder, FileRef* out, const HFSUniStr255& name, bool ask)
{
  FileRef item = folder.child(HFS_2_UTF8(name));
  if (kvfs::exists(item)) {
    *out = item;
    return 0;
  }
  if (!ask)
    return fnfErr;
  // The folder the user picks is accepted under any name; on a cancel out is not written.
  OSErr err = NChooseFolder();
  if (err == 0)
    *out = gIOdata.resultRef;
  return err;
}

int32_t xFolder_SearchByName(const FileRef& folder, FileRef* out, const HFSUniStr255* name,
                             int32_t depth, bool ask)
{
  // A null name leaves the search name of an earlier call in place.
  if (name)
    gIOdata.searchName = *name;
  if (IterateFolder_searchproc(folder, matchnameprocptr, out, 1, depth) == 1)
    return 1;
  if (ask && NChooseFolder() == 0) {
    *out = gIOdata.resultRef;
    return 1;
  }
  return 0;
}

OSErr xFolder_OpenCreate(const frefinfos& record, FileRef* out)
{
  // out receives the path before the folder is known to exist, so it is set even when creation
  // fails.
  FileRef folder = record.parent.child(pascalText(record.name));
  *out = folder;
  if (kvfs::isFolder(folder))
    return 0;
  return kvfs::createFolder(folder);
}

namespace {

int32_t searchFiles(const FileRef& folder, FileRef* found, int32_t depth)
{
  return IterateFiles_searchproc(folder, matchnametypeprocptr, found, 0, 1, depth);
}

int32_t searchByMode(FileRef* ref, const FileRef& start, int16_t mode, FileRef* found)
{
  // Indexed by mode: modes 1 to 3 search that many levels and mode 4 searches 5. Entry 0 is a
  // filler, since mode 0 does not search.
  static const int32_t depths[] = {0, 1, 2, 3, 5};
  if (mode >= 1 && mode <= 4)
    return searchFiles(start, found, depths[mode]);
  // Tries the start folder and, if that fails, the folder above it, both to depth 5.
  if (mode == 5)
    return searchFiles(start, found, 5) == 1 ? 1 : searchFiles(start.parentRef(), found, 5);
  if (mode == 6) {
    Str255 itemName = {};
    // Mode 6 names the wanted item in the prompt, so the caller's reference must still hold it
    // here.
    xFile_getpascalName(*ref, itemName);
    std::string prompt = "Set directory to search " + pascalText(itemName);
    setPrompt(prompt.c_str());
    if (NChooseFolder() == 0)
      return searchFiles(gIOdata.resultRef, found, 5);
  }
  return 0;
}

// "Where is NAME?": the user points at the file, from the folder the
// search started in. The question is said inside the dialog as well as in
// its title, which a desktop without a window manager does not draw.
int16_t askWhereIs(FileRef* ref, const FileRef& start)
{
  std::string prompt = "Where is " + HFS_2_UTF8(gIOdata.searchName) + "?";
  setPrompt(prompt.c_str());
  gIOdata.previewHook = GenericPreviewHookProc;
  gIOdata.browseFolders = 1;
  // A start that is not a folder clears the default location, so that one from an earlier request
  // is not used.
  if (kvfs::isFolder(start))
    xSetDefaultLoc(start, nullptr, 0);
  else
    gIOdata.defaultLocationPtr = nullptr;
  DChangeCursor(0);
  gIOdata.selectionCount = 0;
  gIOdata.saveMode = 0;
  int16_t chosen = openDialog(0, prompt);
  resetCursorAfterDialog();
  if (!chosen) {
    // Counts failed questions in a row; a successful answer sets it back to 0.
    ++gIOdata.locateFailures;
    return 0;
  }
  *ref = gIOdata.resultRef;
  gIOdata.locateFailures = 0;
  return 1;
}

int16_t locateFolderDocument(frefinfos& record, int16_t mode, int16_t ask)
{
  // Modes other than 1 and 3 go 5 levels deep, including mode 2.
  int32_t depth = mode == 1 ? 1 : mode == 3 ? 3 : 5;
  FileRef found;
  if (IterateFolder_searchproc(record.parent, matchnameprocptr, &found, 1, depth) != 1) {
    if (ask == 2 || NChooseFolder() != 0)
      return 0;
    found = gIOdata.resultRef;
  }
  // For a folder document the parent field holds the document's folder itself, not the folder
  // around it.
  record.parent = found;
  return 1;
}

}  // namespace

int16_t xFile_Locate(FileRef* ref, const FileRef& start, int16_t mode, int16_t ask)
{
  FileRef found;
  // The search writes to a local, so the caller's reference changes only on success.
  if (searchByMode(ref, start, mode, &found) == 1) {
    *ref = found;
    return 1;
  }
  // With ask 2 a failed search ends quietly; other values bring up the question.
  if (ask == 2)
    return 0;
  return askWhereIs(ref, start);
}

int16_t EFile_Locate(frefinfos& record, int16_t mode, int16_t ask)
{
  // The searches below work from this shared name, and askWhereIs shows it, so it must be set
  // first.
  UTF8_2_HFS(frefinfos_name(record), gIOdata.searchName);
  if (record.isFolder)
    return locateFolderDocument(record, mode, ask);
  // The count is capped at the array's size before it serves as a loop limit.
  uint32_t history = std::min(gAppInfos.directoryHistoryCount, kDirectoryHistorySize);
  if (history >= 2) {
    for (uint32_t i = 1; i < history; ++i) {
      const FileRef& folder = gAppInfos.directoryHistory[i];
      FileRef found;
      // Recent folders are tried one level deep and without questions. One with the same name as
      // the record's parent is skipped, as that parent is searched afterwards with the caller's
      // mode.
      if (folder.name == record.parent.name || xFile_Locate(&found, folder, 1, 2) != 1)
        continue;
      return parentOf(found, &record.parent) ? 1 : 0;
    }
  }
  FileRef found;
  if (xFile_Locate(&found, record.parent, mode, ask) != 1)
    return 0;
  parentOf(found, &record.parent);
  // Reached when the history did not supply the file; the folder where it turned up is then added
  // to the directory list.
  App_AddtoDirlist(record.parent);
  return 1;
}
