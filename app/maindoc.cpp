#include "app/maindoc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/appevents.h"
#include "app/browserreader.h"
#include "app/dispatch.h"
#include "app/filerefs.h"
#include "app/inputsearch.h"
#include "app/playback.h"
#include "app/prefs.h"
#include "app/services.h"
#include "app/treereasons.h"
#include "document/engineapi.h"
#include "document/inputfresh.h"
#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "document/stillcache.h"
#include "document/treefile.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/appshell.h"
#include "foundation/displaynames.h"
#include "foundation/fileio.h"
#include "foundation/filerefs.h"
#include "foundation/folders.h"
#include "foundation/iodata.h"
#include "foundation/modifierkeys.h"
#include "foundation/numbers.h"
#include "foundation/pstrings.h"
#include "imaging/windowport.h"
#include "platform/menubar.h"
#include "platform/ui.h"
#include "ui/atsutext.h"
#include "ui/dialogbase.h"
#include "ui/filedialogs.h"
#include "ui/qztext.h"
#include "ui/registry.h"
#include "ui/uidrawshapes.h"
#include "ui/uiset.h"

namespace {

// What the file name item says, and a page without trees shows, while a
// folder is read.
constexpr const char* kReadingText = "Reading\xE2\x80\xA6";

constexpr int32_t kFirstThumbnailOpcode = 51;  // item + 47
constexpr int32_t kFirstSubfolderOpcode = 95;  // item + 57
constexpr int32_t kLastThumbnailOpcode = 89;
constexpr int32_t kLastSubfolderOpcode = 116;

// Second colours of the subfolder items: flag, red, green, blue.
constexpr normalcolor kSubfolderSelected{255, 60, 255, 200};
constexpr normalcolor kSubfolderOther{255, 204, 204, 204};
// The grey of a thumbnail's box when its file cannot be shown.
constexpr float kRefusedGrey = 85.0f / 255.0f;

// Commands the browser takes and does nothing with.
constexpr OSType kIgnoredCommands[] = {
    fourcc("clea"), fourcc("copy"), fourcc("cut "), fourcc("dall"), fourcc("dupl"),
    fourcc("past"), fourcc("pref"), fourcc("redo"), fourcc("rndM"), fourcc("rndr"),
    fourcc("sall"), fourcc("swin"), fourcc("undo"),
};

bool isIgnored(int32_t command)
{
  for (OSType c : kIgnoredCommands)
    if (int32_t(c) == command)
      return true;
  return false;
}

bool anyDocument()
{
  for (Edoc* doc : gDocRegistry)
    if (doc)
      return true;
  return false;
}

// Whether the window that work was held for is still open: the ticket
// tells it from another window opened since at its address.
bool isOpen(const DocTicket& browser)
{
  return App_IsRegistered(browser);
}

// Holds a browser command that arrives inside another running handler (see
// App_HoldNestedCommand): it runs later on the same browser, if that is
// still open. Messages and resizes only draw, and run at once.
bool holdNested(IB_MainDoc* browser, int32_t command, void* data)
{
  if (command == 504 || command == int32_t(fourcc("wsiz")))
    return false;
  // Item commands carry the browser itself; other data is the caller's.
  if (data && data != browser)
    return false;
  return App_HoldNestedCommand([browser, ticket = App_TicketOf(browser), command] {
    if (!isOpen(ticket))
      return;
    if (command == int32_t(fourcc("clos")))
      browser->Close();
    else
      IB_MainDoc_Command(browser, command, nullptr);
  });
}

// The example trees the program ships: beside it in a build folder, in
// share/kovrelin when installed; else the program's own folder.
FileRef examplesFolder()
{
  const FileRef program = gAppInfos.applicationFolder;
  for (const FileRef& examples :
       {program.child("examples"),
        FileRef::fromPath(program.path() + "/../share/kovrelin/examples")})
    if (kvfs::isFolder(examples))
      return examples;
  return program;
}

Rect intersection(const Rect& a, const Rect& b)
{
  return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
              std::min(a.right, b.right)};
}

bool meets(const Rect& a, const Rect& b)
{
  Rect r = intersection(a, b);
  return r.top < r.bottom && r.left < r.right;
}

void packRect(const Rect& r, int32_t dest[2])
{
  dest[0] = PackRectTopLeft(r);
  dest[1] = PackRectBottomRight(r);
}

// "2 of the 5 trees were not updated: the file is read-only (1), the disk
// is full (1)." The reasons in the order they were met.
std::string writeBackReport(int32_t tried,
                            const std::vector<std::pair<std::string, int32_t>>& failures)
{
  int32_t failed = 0;
  for (const auto& f : failures)
    failed += f.second;
  std::string text = tried == 1
                         ? "The tree was not updated: "
                         : std::to_string(failed) + " of the " + std::to_string(tried) +
                               (failed == 1 ? " trees was" : " trees were") + " not updated: ";
  for (size_t k = 0; k < failures.size(); ++k) {
    text += (k ? ", " : "") + failures[k].first;
    if (failures.size() > 1)
      text += " (" + std::to_string(failures[k].second) + ")";
  }
  return text + ".";
}

// The text cut to at most `limit` bytes at a character boundary.
std::string utf8Prefix(const std::string& text, size_t limit)
{
  if (text.size() <= limit)
    return text;
  size_t cut = limit;
  while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
    --cut;
  return text.substr(0, cut);
}

// The item's name as the browser shows it, as a Pascal string.
void pascalName(const FileRef& item, Str255 out)
{
  xFile_DisplayPName(item.name, out);
}

}  // namespace

void Browser_SayWhy(const std::string& text)
{
  Str255 message;
  SetPString(message, utf8Prefix(text, 255).c_str());
  do_AlertUser_dlog(kAlertDialogID, 0, message);
}

void Browser_SayCannotOpen(const FileRef& item, OSErr err)
{
  Browser_SayWhy(Browser_QuotedName(item.path()) +
                 " cannot be opened: " + App_FileFailureText(err, false) + ".");
}

std::string Browser_QuotedName(const std::string& name)
{
  // Long enough to know the file by, short enough for the alert's 255 bytes.
  constexpr size_t kShownName = 120;
  const std::string display = xFile_DisplayName(name);
  const std::string shown =
      display.size() > kShownName ? utf8Prefix(display, kShownName) + "\xE2\x80\xA6" : display;
  return "\xE2\x80\x9C" + shown + "\xE2\x80\x9D";
}

IB_MainDoc::IB_MainDoc(int32_t windowClass, uint32_t attributes, const Rect* bounds,
                       int16_t layoutID, bool fullScreen)
    : TWindow(windowClass, attributes, bounds, layoutID, fullScreen)
{
  callback = IB_MainDoc_Command;
  if (!window)
    return;
  if (set)
    set->SetCallBackCmdptr(IB_MainDoc_Command, this);
  SetupUiset();
  kvmenu::attachMenuBar(window);
  Kovrelin_SoundinfosInit(&soundSettings);
  previewDocument_ = PageDrawing::NewDocument();
  PageDrawing::Window reports;
  reports.boxDone = [this](int box) { ShowDrawnBox(box); };
  reports.previewRead = [this](bool ok, const std::string& failure, PageDrawing::Document document,
                               const sSoundfunc& sound) {
    PreviewRead(ok, failure, std::move(document), sound);
  };
  reports.written = [this] { ++writeBackTried_; };
  reports.notWritten = [this](int box, const std::string& reason) {
    ++writeBackTried_;
    NoteNotWritten(box, reason);
  };
  drawing_ = std::make_unique<PageDrawing>(std::move(reports));
  RefreshPortRect();
  ResizeUI(portRect);
  ShowStartFolder();
  UpdateWindow();
  redrawNeeded = 1;
}

void IB_MainDoc::ShowStartFolder()
{
  // The preferences' last folder while it is one, else the examples: looked
  // at on the reader, the window shown at once and saying "Reading...".
  const FileRef remembered = gPrefs.lastFolder;
  // Older than any request: whatever the user names meanwhile is shown
  // instead.
  const FolderRequest first{remembered.empty() ? gAppInfos.applicationFolder : remembered, 0};
  MoveFolder(
      [remembered](BrowserFolder& f) {
        if (!remembered.empty() && kvfs::isFolder(remembered))
          return BrowserFolder_Show(f, remembered);
        // A file named at a quit before it was shown: its folder.
        if (!remembered.empty() && kvfs::exists(remembered) &&
            kvfs::isFolder(remembered.parentRef()))
          return BrowserFolder_ShowNamed(f, remembered.parentRef());
        BrowserFolderMove move = BrowserFolder_Show(f, examplesFolder());
        move.rememberedGone = !remembered.empty();
        return move;
      },
      FolderMoveKind::outright, first);
  folderAsked_ = remembered;
}

void IB_MainDoc::AskForGoneFolderLater()
{
  // Asked once the program runs its loop, the window shown by then, and
  // once every item named meanwhile (the command line, a hand-over) has
  // been looked at, however long each look takes: a folder shown from them
  // asks nothing.
  const std::shared_ptr<std::atomic<bool>> closed = closed_;
  Browser_WhenLooksAnswered([this, closed] {
    if (!closed->load())
      AskForGoneFolder();
  });
}

void IB_MainDoc::AskForGoneFolder()
{
  if (!folderGone_)
    return;
  // A folder still read may be one the user named: asked once it is taken.
  if (folderRead_) {
    askGoneOnTake_ = true;
    return;
  }
  folderGone_ = false;
  // A cancel keeps the examples shown meanwhile.
  Browser_Init(true);
}

IB_MainDoc::~IB_MainDoc()
{
  StoreInPreferences();
  // The page's decoders and renders end with the window, and the sound of
  // its last play.
  drawing_.reset();
  Playback_ForgetWindow(this);
  Playback_AwaitSoundEnd();
  previewDocument_.reset();
  // A folder still read is dropped, and so is one waiting for a play's end.
  closed_->store(true);
  unlookedLooks_.Drop();
  if (folderRead_)
    folderRead_->store(true);
}

Rect IB_MainDoc::WindowBounds() const
{
  kvui::Rect content = kvui::windowContent(window);
  content.top -= kvmenu::menuBarHeight(window);
  return RectFromUI(content);
}

void IB_MainDoc::StoreInPreferences()
{
  if (stored_)
    return;
  stored_ = true;
  if (window) {
    gPrefs.windowBounds = WindowBounds();
    kvui::hideWindow(window);
  }
  // What the user named and is still looked at, or a folder the user
  // asked for and still being read, is the one shown.
  if (!Browser_ItemNamedUnread().empty())
    gPrefs.lastFolder = Browser_ItemNamedUnread();
  else if (folderRead_ && !folderAsked_.empty())
    gPrefs.lastFolder = folderAsked_;
  else if (!shownFolder.empty())
    gPrefs.lastFolder = shownFolder;
  if (gCurDoc == this)
    gCurDoc = nullptr;
}

void IB_MainDoc::SetupUiset()
{
  if (!set)
    return;
  set->SetOpcodeNptr(kItemPreviousPage, 94, nullptr);
  set->SetOpcodeNptr(kItemPreview, int32_t(fourcc("rndS")), this);
  set->SetOpcodeNptr(kItemNextPage, 93, nullptr);
  for (int16_t k = 0; k < kBrowserPageFiles; ++k)
    set->SetOpcodeNptr(int16_t(kItemFirstThumbnail + k), kFirstThumbnailOpcode + k, this);
  set->SetOpcodeNptr(kItemPlay, 90, nullptr);
  set->SetOpcodeNptr(kItemOpenInEditor, 199, nullptr);
  for (int16_t k = 0; k < kBrowserSubfolders; ++k)
    set->SetOpcodeNptr(int16_t(kItemFirstSubfolder + k), kFirstSubfolderOpcode + k, this);
  set->SetOpcodeNptr(kItemParentFolder, 92, nullptr);
  set->SetuitemAltStyle(kItemFileName, 0);
}

void IB_MainDoc::UpdateWindow()
{
  // The layout is the operation's while one runs: updated once it is over.
  if (Playback_isBusy()) {
    PutOff(kPutOffLayout);
    return;
  }
  Str255 text;
  SetPString(text, kBrowserTitle);
  std::memcpy(title, text, sizeof title);
  kvui::setWindowTitle(window, kBrowserTitle);
  RefreshPortRect();
  if (set)
    set->layoutRect = portRect;
  redrawNeeded = 1;
}

void IB_MainDoc::ShowFolder(const FileRef& shown, BrowserRequest request)
{
  if (!MoveFolder([shown](BrowserFolder& f) { return BrowserFolder_Show(f, shown); },
                  FolderMoveKind::outright, {shown, request}))
    return;
  folderGone_ = false;
  folderAsked_ = shown;
}

void IB_MainDoc::Browser_Init(bool ask)
{
  if (ask) {
    SetPString(gIOdata.prompt, "Set directory to browse...");
    // A cancel leaves everything as it was: folder, page and selection.
    if (NChooseFolder(shownFolder) != 0 || gIOdata.resultRef.empty())
      return;
    ShowTreeFolder(gIOdata.resultRef);
    return;
  }
  ShowFolder(shownFolder);
}

bool IB_MainDoc::Wants(BrowserRequest request) const
{
  // Moves waiting behind the one read were asked after it.
  const BrowserRequest waiting = waitingMoves_.empty() ? 0 : waitingMoves_.back().request.number;
  return request >= std::max(newestRequest_, waiting);
}

bool IB_MainDoc::MoveFolder(FolderMoveProc move, FolderMoveKind kind, const FolderRequest& request)
{
  // An answer to a request older than one asked or taken since (a look at
  // a named item that took longer than a later one's) changes nothing.
  if (!Wants(request.number))
    return false;
  // Items named before and still looked at are no longer wanted.
  Browser_DropLooksBefore(request.number);
  // A within move ("More folders...", the parent folder) behind another
  // starts from the folder that one leaves: it waits for it, so that a
  // burst of clicks on "More folders..." goes through the groups one after
  // the other. Any other move starts from the folder the window shows,
  // whose buttons were clicked: it drops the answer of the one still read,
  // and of those waiting, and stops its walks between two items.
  if (kind == FolderMoveKind::within && folderRead_ && folderReadWithin_) {
    waitingMoves_.push_back(WaitingMove{std::move(move), 0, request});
    return true;
  }
  if (kind != FolderMoveKind::within)
    waitingMoves_.clear();
  folderReadWithin_ = kind == FolderMoveKind::within;
  ReadFolder(std::move(move), request, kind == FolderMoveKind::named);
  return true;
}

void IB_MainDoc::ReadFolder(FolderMoveProc move, const FolderRequest& request, bool named)
{
  if (folderRead_)
    folderRead_->store(true);
  folderAsked_ = FileRef{};
  newestRequest_ = std::max(newestRequest_, request.number);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  folderRead_ = stop;
  auto next = std::make_shared<BrowserFolder>(folderModel_);
  if (Browser_ReadsInPlace()) {
    const BrowserFolderMove moved = move(*next);
    folderRead_.reset();
    TakeFolder(std::move(*next), moved, named);
    return;
  }
  ShowReading();
  const BrowserRequest number = request.number;
  // Once the read takes long, the window says which folder it waits for,
  // while it still waits for it: the lanes may find the read long just as
  // it ends, and their word then comes after the folder was taken.
  auto sayFolder = [this, stop, where = request.where] {
    kvui::postFromThread([this, stop, where] {
      if (!stop->load() && folderRead_ == stop)
        SayReading(where);
    });
  };
  Browser_ReadOn(
      Browser_DiskOfPlace(request.where),
      [this, next, move = std::move(move), stop, named, number] {
        // Dropped while it waited: nothing is read for it.
        if (stop->load())
          return;
        BrowserFolderMove moved;
        {
          const BrowserWalksStop walks(stop.get());
          moved = move(*next);
        }
        kvui::postFromThread([this, next, moved, stop, named, number] {
          // Dropped when another move came since, or the window closed
          // (which raises the flag). Moves waiting for it start from it.
          if (stop->load() || number < newestRequest_)
            return;
          folderRead_.reset();
          TakeFolderWhenFree(std::move(*next), moved, named, number);
        });
      },
      true, std::move(sayFolder));
}

void IB_MainDoc::ShowReading()
{
  // The old page's reads are abandoned: the folder's read goes before
  // them, and its page is drawn anew once read (or again, when the move
  // changes nothing).
  if (drawing_)
    drawing_->EndAll();
  RestartDrawing();
  SayReading(FileRef{});
}

void IB_MainDoc::SayReading(const FileRef& place)
{
  std::string text = kReadingText;
  if (!place.empty())
    text = "Reading " + Browser_QuotedName(place.name.empty() ? place.path() : place.name) +
           "\xE2\x80\xA6";
  if (set) {
    Str255 name;
    SetPString(name, utf8Prefix(text, 255).c_str());
    set->SetuitemNameNR(kItemFileName, name);
  }
  if (filesOnPage == 0)
    emptyPageText = text;
  RedrawAll();
}

void IB_MainDoc::ShowNotReading()
{
  RestartDrawing();
  // The name of the selected tree, which "Reading..." stood in for.
  if (set) {
    Str255 name = {0};
    if (HasSelectedFile())
      pascalName(pageFiles[selectedFile], name);
    set->SetuitemNameNR(kItemFileName, name);
  }
  if (filesOnPage == 0)
    emptyPageText = EmptyPageText();
  RedrawAll();
}

void IB_MainDoc::TakeFolderWhenFree(BrowserFolder next, const BrowserFolderMove& move, bool named,
                                    BrowserRequest request)
{
  // The page, the buttons and the preview are a play's or a render's while
  // one runs: the folder is taken once the application loop is back at its
  // top, unless something newer was asked meanwhile.
  if (Playback_isBusy()) {
    auto held = std::make_shared<BrowserFolder>(std::move(next));
    const std::shared_ptr<std::atomic<bool>> closed = closed_;
    kvui::postTopLevelCommand([this, held, move, named, closed, request] {
      if (!closed->load() && request >= newestRequest_)
        TakeFolder(std::move(*held), move, named);
    });
    return;
  }
  TakeFolder(std::move(next), move, named);
}

void IB_MainDoc::StartWaitingMove()
{
  if (waitingMoves_.empty() || folderRead_)
    return;
  WaitingMove waiting = std::move(waitingMoves_.front());
  waitingMoves_.pop_front();
  folderReadWithin_ = true;
  if (waiting.moreFolders > 0) {
    ReadFolder([times = waiting.moreFolders](
                   BrowserFolder& f) { return BrowserFolder_MoreFolders(f, times); },
               waiting.request, false);
    return;
  }
  ReadFolder(std::move(waiting.move), waiting.request, false);
}

void IB_MainDoc::MoreFolders()
{
  const FolderRequest request{folderModel_.shown, Browser_NewRequest()};
  if (folderRead_ && folderReadWithin_) {
    Browser_DropLooksBefore(request.number);
    if (waitingMoves_.empty() || waitingMoves_.back().moreFolders == 0)
      waitingMoves_.push_back(WaitingMove{});
    ++waitingMoves_.back().moreFolders;
    waitingMoves_.back().request = request;
    return;
  }
  MoveFolder([](BrowserFolder& f) { return BrowserFolder_MoreFolders(f, 1); },
             FolderMoveKind::within, request);
}

void IB_MainDoc::TakeFolder(BrowserFolder next, const BrowserFolderMove& move, bool named)
{
  TakeFolderNow(std::move(next), move, named);
  FollowRefusal();
  if (move.rememberedGone) {
    folderGone_ = true;
    AskForGoneFolderLater();
  } else if (std::exchange(askGoneOnTake_, false)) {
    AskForGoneFolder();
  }
  StartWaitingMove();
}

void IB_MainDoc::TakeFolderNow(BrowserFolder next, const BrowserFolderMove& move, bool named)
{
  if (move.askForFolder) {
    // The window says what it shows while the question is asked, and after
    // a cancel.
    ShowNotReading();
    Browser_Init(true);
    return;
  }
  if (move.unchanged) {
    ShowNotReading();
    if (!move.cannotOpen.empty())
      Browser_SayCannotOpen(move.cannotOpen, move.cannotOpenError);
    else if (!move.alert.empty())
      Browser_SayWhy(move.alert);
    return;
  }
  if (named)
    folderGone_ = false;
  folderModel_ = std::move(next);
  ShowSubfolderGroup();
  if (move.pageKept) {
    HighlightSubfolder();
    // The file name's line said "Reading..." for the move.
    ShowNotReading();
  } else {
    if (set)
      previewBox = set->GetuitemBox(kItemPreview);
    ShowPage();
    selectedFile = move.selectedFile;
  }
  // The subfolders beside a named one are looked into once its page
  // shows, one after the other: the button of one without trees goes as
  // it answers. One answered is no longer asked, so that a fresh listing
  // of the same folder (named again) looks into it again.
  BrowserFolder_LookAtUnlooked(
      folderModel_, unlookedLooks_,
      [this, closed = closed_](const FileRef& shown, const std::string& name, bool holdsTrees) {
        if (closed->load())
          return;
        if (unlookedLooks_.shown == shown)
          unlookedLooks_.asked.erase(name);
        if (!BrowserFolder_TakeLooked(folderModel_, shown, name, holdsTrees))
          return;
        ShowSubfolderGroup();
        HighlightSubfolder();
        RedrawAll();
      });
  if (!move.alert.empty())
    Browser_SayWhy(move.alert);
  if (move.showSelected) {
    ShowSelectedFile();
    if (window)
      kvui::selectWindow(window);
  }
}

void IB_MainDoc::FollowRefusal()
{
  const kvwatch::WatchedFile& refused = folderModel_.refused;
  if (refused.path.empty()) {
    refusalWatch_ = {};
    return;
  }
  // The shown folder refused lists no subfolder: it is shown again whole;
  // a refused subfolder has its trees listed again.
  const bool shownRefused = refused.path == folderModel_.shown.path() + "/";
  refusalWatch_ = kvwatch::Watch({refused}, [this, shownRefused] {
    if (shownRefused)
      ShowFolder(folderModel_.shown);
    else
      ListAgain();
  });
}

bool IB_MainDoc::FolderReadsInPlace(bool inPlace)
{
  return Browser_SetReadsInPlace(inPlace);
}

void IB_MainDoc::ShowSubfolderGroup()
{
  const BrowserFolder& f = folderModel_;
  shownFolder = f.shown;
  topFolder = f.top;
  folder = f.shown;
  subfolderCount = f.ButtonCount();
  selectedSubfolder = f.selected;
  firstFile = f.firstFile;
  for (int16_t k = 0; k < kBrowserSubfolders; ++k)
    subfolders[k] = f.Button(k);
  if (!set)
    return;
  Str255 name;
  for (int16_t k = 0; k < kBrowserSubfolders; ++k) {
    name[0] = 0;
    if (k < subfolderCount)
      pascalName(subfolders[k], name);
    else if (k == kBrowserSubfolders - 1 && f.MoreFolders())
      SetPString(name, kMoreFoldersName);
    set->SetuitemNameNR(int16_t(kItemFirstSubfolder + k), name);
  }
}

void IB_MainDoc::ShowPage()
{
  selectedFile = 0;
  previewValid = 0;
  previewFailure.clear();
  waitingCommand_ = 0;
  // Nothing of the page left is drawn on the new one.
  if (drawing_)
    drawing_->EndAll();
  RestartDrawing();
  firstFile = folderModel_.firstFile;
  filesOnPage = folderModel_.trees.Page(firstFile, pageFiles, kBrowserPageFiles);
  emptyPageText = filesOnPage > 0 ? std::string() : EmptyPageText();
  HighlightSubfolder();
  if (set) {
    Str255 name = {0};
    if (filesOnPage > 0)
      pascalName(pageFiles[0], name);
    set->SetuitemNameNR(kItemFileName, name);
  }
  RedrawAll();
}

std::string IB_MainDoc::EmptyPageText() const
{
  return folderModel_.PageText();
}

void IB_MainDoc::HighlightSubfolder()
{
  // A subfolder is marked while its files are listed (an empty page past
  // the last one included).
  const bool listing = selectedSubfolder >= 0 && selectedSubfolder < subfolderCount &&
                       (filesOnPage > 0 || firstFile > 0);
  const int16_t shown = listing ? selectedSubfolder : int16_t(-1);
  if (set)
    for (int16_t k = 0; k < kBrowserSubfolders; ++k)
      set->SetuitemColors(int16_t(kItemFirstSubfolder + k), nullptr,
                          k == shown ? &kSubfolderSelected : &kSubfolderOther);
  highlightedSubfolder = selectedSubfolder;
}

void IB_MainDoc::RestartDrawing()
{
  pageStale_ = true;
  previewStale_ = true;
}

void IB_MainDoc::PutOff(uint8_t work)
{
  putOff_ |= work;
  Playback_WhenDoneFor(this, [this] { DoPutOffWork(); });
}

void IB_MainDoc::DoPutOffWork()
{
  const uint8_t work = putOff_;
  putOff_ = 0;
  if (work & kPutOffLayout)
    UpdateWindow();
  if (work & kPutOffSize) {
    RefreshPortRect();
    ResizeUI(portRect);
  }
  if (work & kPutOffDrawing)
    RedrawAll();
}

void IB_MainDoc::RedrawAll()
{
  redrawNeeded = 1;
  if (window)
    kvui::invalidate(window, nullptr);
}

void IB_MainDoc::Browser_nextpage()
{
  if (subfolderCount <= 0)
    return;
  if (filesOnPage < kBrowserPageFiles) {
    PlayAlertSound();
    return;
  }
  folderModel_.firstFile += kBrowserPageFiles;
  ShowPage();
}

void IB_MainDoc::Browser_lastpage()
{
  if (subfolderCount <= 0)
    return;
  folderModel_.firstFile = std::max(0, folderModel_.firstFile - kBrowserPageFiles);
  ShowPage();
}

void IB_MainDoc::Browser_draw(const Rect& update)
{
  // The page an Alt-held click asked for is drawn anew with its trees
  // written back; no other drawing writes (a resize, a hand-over, a folder
  // read). While a play or a render runs, what is on screen is drawn again
  // and nothing is started: the page and the preview are drawn once it has
  // ended. While a folder is read the page stays blank: the page before is
  // not read and rendered again beside the read, which ends by drawing the
  // page it shows (ShowPage, ShowNotReading).
  if (Playback_isBusy() && (pageStale_ || previewStale_))
    PutOff(kPutOffDrawing);
  const bool drawsPage = !Playback_isBusy() && !folderRead_;
  const bool writeBack = drawsPage && TakeWriteBack();
  if (drawsPage && (pageStale_ || writeBack)) {
    pageStale_ = false;
    writeBackTried_ = 0;
    writeBackFailures_.clear();
    writeBackFirstBoxes_.clear();
    drawing_->StartPage(pageFiles, thumbnailBoxes, filesOnPage, writeBack);
  }
  for (int16_t k = 0; k < filesOnPage && k < kBrowserPageFiles; ++k)
    if (meets(thumbnailBoxes[k], update))
      draw_kv_icon(k);
  if (filesOnPage == 0 && !emptyPageText.empty()) {
    const Rect area = thumbnailArea();
    if (meets(area, update))
      DrawPageText(area, emptyPageText);
  }
  if (meets(previewBox, update))
    Browser_drawpreview();
}

void IB_MainDoc::AskWriteBack()
{
  // The page the click shows: the one of the folder read it started, or,
  // with nothing to read, the one it showed at once.
  writeBackAsked_ = folderRead_ ? folderRead_ : std::make_shared<std::atomic<bool>>(false);
}

bool IB_MainDoc::TakeWriteBack()
{
  // While the asked folder is read, the page on screen is still the one
  // before: it is not written. A move asked since (a hand-over, another
  // click) raised the read's flag: nothing is written for it.
  if (!writeBackAsked_ || writeBackAsked_ == folderRead_)
    return false;
  const bool asked = !writeBackAsked_->load();
  writeBackAsked_.reset();
  return asked;
}

void IB_MainDoc::NoteNotWritten(int box, const std::string& reason)
{
  // The trees are read several at once: the reasons are said in the order
  // of the boxes that first gave them, whichever read ended first.
  size_t k = 0;
  while (k < writeBackFailures_.size() && writeBackFailures_[k].first != reason)
    ++k;
  if (k == writeBackFailures_.size()) {
    writeBackFailures_.emplace_back(reason, 0);
    writeBackFirstBoxes_.push_back(box);
  }
  ++writeBackFailures_[k].second;
  writeBackFirstBoxes_[k] = std::min(writeBackFirstBoxes_[k], box);
  // Ordered by that box.
  for (size_t j = k; j > 0 && writeBackFirstBoxes_[j] < writeBackFirstBoxes_[j - 1]; --j) {
    std::swap(writeBackFirstBoxes_[j], writeBackFirstBoxes_[j - 1]);
    std::swap(writeBackFailures_[j], writeBackFailures_[j - 1]);
  }
}

void IB_MainDoc::ReportWriteBack()
{
  if (writeBackFailures_.empty())
    return;
  const std::string text = writeBackReport(writeBackTried_, writeBackFailures_);
  writeBackFailures_.clear();
  writeBackFirstBoxes_.clear();
  // Said once the drawing is over: an alert's own loop must not run inside
  // the window's drawing.
  kvui::postTopLevelCommand([ticket = App_TicketOf(this), text] {
    if (isOpen(ticket))
      Browser_SayWhy(text);
  });
}

void IB_MainDoc::Browser_drawpreview()
{
  // A play draws into the preview box from the preview document: neither is
  // touched under it (a resize during the play is drawn once it is over).
  // Another window's play leaves this window's own alone.
  if (!HasSelectedFile() || Playback_playsIn(this))
    return;
  // A file already found unreadable is not read (and beeped at) again; no
  // preview is read again while a play or a render runs: it may be the
  // document they use; nor while a folder is read, whose page follows.
  if (previewStale_ && previewFailure.empty() && !Playback_isBusy() && !folderRead_) {
    draw_kv_preview(pageFiles[selectedFile]);
    return;
  }
  DrawPreviewBox();
}

void IB_MainDoc::ClearPreview()
{
  if (set && context)
    set->Draw(&previewBox);
}

void IB_MainDoc::draw_kv_preview(const FileRef& file)
{
  previewStale_ = false;
  waitingCommand_ = 0;
  previewValid = 0;
  previewFailure.clear();
  ClearPreview();
  drawing_->StartPreview(file, previewBox, soundSettings);
}

void IB_MainDoc::PreviewRead(bool ok, const std::string& failure, PageDrawing::Document document,
                             const sSoundfunc& sound)
{
  // The sound of the last play reads the document it played until it has
  // ended.
  Playback_AwaitSoundEnd();
  previewDocument_ = std::move(document);
  soundSettings = sound;
  previewValid = ok ? 1 : 0;
  previewFailure = failure;
  const int32_t command = waitingCommand_;
  waitingCommand_ = 0;
  if (!ok) {
    ClearPreview();
    if (command != 0)
      kvui::postTopLevelCommand([this, ticket = App_TicketOf(this), failure] {
        if (isOpen(ticket) && HasSelectedFile())
          Browser_SayWhy(Browser_QuotedName(pageFiles[selectedFile].name) +
                         " cannot be shown: " + failure + ".");
      });
    return;
  }
  AskForMissingInputs(pageFiles[selectedFile]);
  if (command != 0)
    kvui::postTopLevelCommand([this, ticket = App_TicketOf(this), command] {
      if (isOpen(ticket))
        IB_MainDoc_Command(this, command, nullptr);
    });
}

void IB_MainDoc::ShowDrawnBox(int box)
{
  if (!window)
    return;
  if (!context)
    OpenContext();
  if (box == PageDrawing::kPreview) {
    // A play draws into the preview box: its frames stay.
    if (!Playback_playsIn(this))
      DrawPreviewBox();
  } else if (box >= 0 && box < filesOnPage) {
    draw_kv_icon(int16_t(box));
  }
  if (context)
    FlushContext();
  if (!drawing_->Busy())
    ReportWriteBack();
}

void IB_MainDoc::DrawPreviewBox()
{
  const PageDrawing::Box* shown = drawing_->Shown(PageDrawing::kPreview);
  if (shown == nullptr || !shown->done)
    return;
  if (shown->pixels.base != nullptr) {
    int32_t dest[2];
    packRect(previewBox, dest);
    AccessPix pixels = shown->pixels;
    Kovrelin_ShowPreviewBuffer(port, &pixels, dest);
  } else if (shown->label != nullptr) {
    DrawRefusedBox(previewBox, shown->label);
  }
}

void IB_MainDoc::AskForMissingInputs(const FileRef& file)
{
  // Told for every tree previewed, so that a folder shown in between makes
  // the cancels of the file's folder forgotten.
  const std::vector<std::string> names = KV_inputsNotFound(&PreviewDocument());
  if (!App_MayAskForInputs(file.parentRef(), names))
    return;
  // Asked once the drawing or the command under way is over: the question's
  // alerts run loops that draw this window, which reads the world's tree.
  // And once every item named to the program (on the command line, handed
  // over) is answered, with no folder read under way: the folder named
  // replaces this one, whose question is then no longer wanted.
  Browser_WhenLooksAnswered([this, ticket = App_TicketOf(this), file, names] {
    if (!isOpen(ticket) || folderRead_ || !HasSelectedFile() || !(pageFiles[selectedFile] == file))
      return;
    // A file chosen is read again by the preview and by the thumbnails.
    if (App_AskForInputs(file.parentRef(), names)) {
      RestartDrawing();
      RedrawAll();
    }
  });
}

bool IB_MainDoc::SelectedTreeReady(int32_t command)
{
  if (!HasSelectedFile()) {
    SayNoTreeSelected();
    return false;
  }
  if (previewValid)
    return true;
  if (previewFailure.empty()) {
    // Still being read: the command runs once it is.
    if (previewStale_)
      draw_kv_preview(pageFiles[selectedFile]);
    waitingCommand_ = command;
    return false;
  }
  Browser_SayWhy(Browser_QuotedName(pageFiles[selectedFile].name) +
                 " cannot be shown: " + previewFailure + ".");
  return false;
}

bool IB_MainDoc::FinishFolderReadForTests(int32_t timeoutMs)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (folderRead_) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    kvui::waitForThreadPost(20);
    kvui::pump();
  }
  return true;
}

bool IB_MainDoc::FinishDrawingForTests(int32_t timeoutMs)
{
  const auto start = std::chrono::steady_clock::now();
  if (!FinishFolderReadForTests(timeoutMs))
    return false;
  kvui::pump();
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  return drawing_->WaitUntilDone(std::chrono::milliseconds(timeoutMs) - spent);
}

bool IB_MainDoc::DrawingStartedForTests() const
{
  return drawing_->Shown(0) != nullptr || drawing_->Shown(PageDrawing::kPreview) != nullptr;
}

void IB_MainDoc::ListAgain()
{
  const FileRef selected = folderModel_.Button(folderModel_.selected);
  MoveFolder(BrowserFolder_ListAgain, FolderMoveKind::within,
             {selected.empty() ? folderModel_.shown : selected, Browser_NewRequest()});
}

void IB_MainDoc::draw_kv_icon(int16_t k)
{
  const PageDrawing::Box* shown = drawing_->Shown(k);
  if (shown == nullptr || !shown->done)
    return;
  if (shown->pixels.base != nullptr) {
    int32_t dest[2];
    packRect(thumbnailBoxes[k], dest);
    AccessPix pixels = shown->pixels;
    Kovrelin_ShowPreviewBuffer(port, &pixels, dest);
  } else if (shown->label != nullptr) {
    DrawRefusedBox(thumbnailBoxes[k], shown->label);
  }
}

void IB_MainDoc::DrawRefusedBox(const Rect& box, const char* label)
{
  backgroundColor[0] = 1.0f;
  backgroundColor[1] = backgroundColor[2] = backgroundColor[3] = kRefusedGrey;
  look.just = 1;
  DrawThumbnailLabel(box, label);
}

void IB_MainDoc::DrawPageText(const Rect& area, const std::string& text)
{
  // Centred, a little above the middle of the thumbnails' place.
  const textLook pageLook{12, look.font, 0, 1};
  Rect inner = area;
  inner.top = int16_t(area.top + std::max(0, RectHeight(area) / 2 - 2 * pageLook.size));
  DrawCentredText(pageLook, text, inner);
}

void IB_MainDoc::DrawCentredText(const textLook& textStyle, const std::string& text,
                                 const Rect& inner)
{
  Str255 line;
  SetPString(line, utf8Prefix(text, 255).c_str());
  const normalcolor colour{255, uint8_t(textColor[1] * 255.0f + 0.5f),
                           uint8_t(textColor[2] * 255.0f + 0.5f),
                           uint8_t(textColor[3] * 255.0f + 0.5f)};
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(port, nullptr);
  ATSU_drawString(&textStyle, line, inner, colour);
  SetGWorld(saved, device);
}

Rect IB_MainDoc::thumbnailArea() const
{
  Rect area = thumbnailBoxes[0];
  for (const Rect& box : thumbnailBoxes) {
    area.top = std::min(area.top, box.top);
    area.left = std::min(area.left, box.left);
    area.bottom = std::max(area.bottom, box.bottom);
    area.right = std::max(area.right, box.right);
  }
  return area;
}

// The grey box with the label wrapped inside it: a thumbnail is too narrow
// for "Format too old" on one line.
void IB_MainDoc::DrawThumbnailLabel(const Rect& box, const char* label)
{
  const Str255 none = {0};
  Draw_TextBox(this, none, box);
  // Two lines of the look, centred in the box's height.
  const int16_t lines = int16_t(2 * (look.size + look.size / 4 + 1));
  Rect inner = box;
  inner.top = int16_t(box.top + std::max(0, (RectHeight(box) - lines) / 2));
  DrawCentredText(look, label, inner);
}

void IB_MainDoc::Draw()
{
  if (!window)
    return;
  if (!context)
    OpenContext();
  if (!set)
    return;
  // Everything when asked to; otherwise what was invalidated since (an
  // item that was pressed, a thumbnail of a new page).
  Rect bounds = portRect;
  kvui::Rect invalid;
  if (!redrawNeeded) {
    if (!kvui::updateRect(window, &invalid))
      return;
    bounds = intersection(portRect, RectFromUI(invalid));
    if (!meets(bounds, bounds))
      return;
  }
  set->Draw(&bounds);
  Browser_draw(bounds);
  FlushContext();
  redrawNeeded = 0;
}

int32_t IB_MainDoc::Act(Point where)
{
  if (!set)
    return 0;
  // A click during a play or a render stops it. In the window it works in
  // it does nothing else: it renders, selects and opens nothing (a later
  // click does). In another window it does what it does there (its Play
  // plays that window's tree, its Open says what it says), held until the
  // operation has ended, as only one runs at a time.
  if (Playback_isBusy()) {
    Playback_Stop();
    if (Playback_usesWindow(this))
      return 0;
  }
  set->Act(where);
  if (set->hit == kItemOpenInEditor)
    IB_MainDoc_Command(this, int32_t(fourcc("open")), nullptr);
  return 0;
}

int16_t IB_MainDoc::Key(uint32_t character)
{
  // A key during a play or a render stops it, and is used up so.
  if (Playback_isBusy()) {
    Playback_Stop();
    return 0;
  }
  if (set && set->Key(int8_t(character)) && context)
    FlushContext();
  return 0;
}

void IB_MainDoc::ResizeUI(Rect portBounds)
{
  if (Playback_isBusy()) {
    PutOff(kPutOffSize);
    return;
  }
  if (set) {
    set->ResizeUI(portBounds, 1, nullptr);
    previewBox = set->GetuitemBox(kItemPreview);
    for (int16_t k = 0; k < kBrowserPageFiles; ++k)
      thumbnailBoxes[k] = set->GetuitemBox(int16_t(kItemFirstThumbnail + k));
  }
  // Rendered again at the boxes' new size.
  RestartDrawing();
  InvalidateArea(&portBounds);
  redrawNeeded = 1;
}

void IB_MainDoc::Idle(Point where)
{
  // The buttons keep their looks while a play or a render runs: Play stays
  // lit however the pointer moves.
  if (Playback_isBusy())
    return;
  if (set && kvui::frontWindow() == window)
    set->PreHilite(where);
}

void IB_MainDoc::DoDisplayMessage()
{
  if (!window)
    return;
  if (!context)
    OpenContext();
  if (!context)
    return;
  constexpr int16_t kBand = 32;
  Rect band = portRect;
  band.top = int16_t(std::max<int32_t>(band.top, band.bottom - kBand));
  QZ_ContextSetRGBFillColor(context, 0, 0, 0, 0.5);
  QZ_ContextFillRect(context, QZ_RectFromRect(band));
  // The number and "%" go after the text only for the drawing: the string
  // keeps its length.
  StringPtr text = gAppInfos.paramString;
  const uint8_t length = text[0];
  if (gAppInfos.paramStringFlag == 1) {
    Str255 number;
    NumToString(gAppInfos.paramStringNumber, number);
    number[++number[0]] = '%';
    uint8_t room = uint8_t(255 - length);
    uint8_t n = std::min<uint8_t>(number[0], room);
    std::memcpy(text + 1 + length, number + 1, n);
    text[0] = uint8_t(length + n);
  }
  const textLook messageLook{24, 1, 0, 1};
  QZ_drawString(context, &messageLook, text, band, 1, 1, 1, 1);
  text[0] = length;
  FlushContext();
}

void IB_MainDoc::SelectFile(int16_t k)
{
  // An empty place of the page selects nothing: the tree named stays the
  // selected one, which the commands act on. The selected thumbnail again,
  // even with option, does nothing either.
  if (k < 0 || k >= filesOnPage || k == selectedFile)
    return;
  // A Play or Render that waits for the tree selected before was asked of
  // that tree, not of this one.
  waitingCommand_ = 0;
  selectedFile = k;
  ShowSelectedFile();
  if (gopt)
    PlaySelected();
}

void IB_MainDoc::ShowSelectedFile()
{
  const int16_t k = selectedFile;
  Str255 name;
  pascalName(pageFiles[k], name);
  std::memcpy(gAppInfos.paramString, name, size_t(name[0]) + 1);
  if (set)
    set->SetuitemName(kItemFileName, name);
  if (!context)
    OpenContext();
  draw_kv_preview(pageFiles[k]);
  if (context)
    FlushContext();
}

bool IB_MainDoc::HasSelectedFile() const
{
  return selectedFile >= 0 && selectedFile < filesOnPage;
}

void IB_MainDoc::PlaySelected()
{
  if (!SelectedTreeReady(90))
    return;
  const bool inputsChanged = KV_inputsChangedSinceRead(&PreviewDocument());
  ShowPlaying(true);
  play_kv_anim(this, &soundSettings, &PreviewDocument(), pageFiles[selectedFile], true, previewBox);
  ShowPlaying(false);
  ShowInputsAsNow(inputsChanged);
  if (previewStale_)
    RedrawAll();
}

void IB_MainDoc::ShowPlaying(bool playing)
{
  uitem* play = set ? set->Getuitem(kItemPlay) : nullptr;
  if (!play)
    return;
  // Lit: its text in the highlight colour, as under the pointer.
  play->editing = playing ? 2 : 0;
  // At the play's end Play shows plain even where the pointer rests on it:
  // the pointer is taken as hovering it already, so that it lights up again
  // only once the pointer has left it and come back. (While any window
  // plays no hover is followed, so the pointer may have come onto it
  // unseen, from another window's play.)
  if (!playing && set->hovered < 0)
    set->hovered = kItemPlay;
  if (!context)
    OpenContext();
  set->Drawuitemptr(play);
  if (context)
    FlushContext();
}

void IB_MainDoc::SayNoTreeSelected()
{
  Browser_SayWhy("No tree is selected: this page holds none.");
}

void IB_MainDoc::RenderSelected()
{
  if (!SelectedTreeReady(int32_t(fourcc("rndS"))))
    return;
  const bool inputsChanged = KV_inputsChangedSinceRead(&PreviewDocument());
  ScreenRender(&PreviewDocument(), this);
  ShowInputsAsNow(inputsChanged);
}

void IB_MainDoc::ShowInputsAsNow(bool inputsChanged)
{
  if (!inputsChanged)
    return;
  RestartDrawing();
  RedrawAll();
}

void IB_MainDoc::SendToPlodex()
{
  if (!HasSelectedFile()) {
    SayNoTreeSelected();
    return;
  }
  std::vector<uint8_t> data = AE_liilData(pageFiles[selectedFile]);
  if (data.empty())
    return;
  if (SendAppOpcode(data.data(), int16_t(data.size()), kPlodexCreator) != 0) {
    Browser_SayWhy("Plodex is not running: the tree cannot be sent to it.");
    return;
  }
  OpenApplication(kPlodexCreator);
}

void IB_MainDoc::OpenInTreeEditor()
{
  if (!HasSelectedFile()) {
    SayNoTreeSelected();
    return;
  }
  if (gopt) {
    SendToPlodex();
    return;
  }
  frefinfos record;
  if (App_FSSpec2frefinfos(pageFiles[selectedFile], &record) &&
      OpenEfileSelection(record, kTreeEditorCreator) != 0)
    Browser_SayWhy("Kovrelin is not running: the tree cannot be opened in it.");
}

void IB_MainDoc::ShowFile(const frefinfos& record, BrowserRequest request)
{
  MoveFolder([record](BrowserFolder& f) { return BrowserFolder_ShowFile(f, record); },
             FolderMoveKind::named, {record.parent, request});
}

void IB_MainDoc::ShowTreeFolder(const FileRef& shown, BrowserRequest request)
{
  if (MoveFolder([shown](BrowserFolder& f) { return BrowserFolder_ShowNamed(f, shown); },
                 FolderMoveKind::named, {shown, request}))
    folderAsked_ = shown;
}

void IB_MainDoc::ParentFolder()
{
  MoveFolder(BrowserFolder_Parent, FolderMoveKind::within,
             {folderModel_.shown.parentRef(), Browser_NewRequest()});
}

void IB_MainDoc::OpenSubfolder(int16_t k)
{
  if (k == kBrowserFolderButtons - 1 && folderModel_.MoreFolders()) {
    MoreFolders();
    return;
  }
  // The button means the subfolder it shows, by name: while a folder is
  // read the buttons still show the one before, from which the click
  // opens it.
  const FileRef clicked = folderModel_.Button(k);
  if (clicked.empty())
    return;
  MoveFolder(
      [name = clicked.name](BrowserFolder& f) { return BrowserFolder_OpenSubfolder(f, name); },
      FolderMoveKind::clicked, {folderModel_.PlaceOf(clicked.name), Browser_NewRequest()});
}

bool IB_MainDoc::ActsOnPage(int32_t command)
{
  return (command >= kFirstThumbnailOpcode && command <= kLastThumbnailOpcode) || command == 93 ||
         command == 94;
}

int16_t IB_MainDoc::DoDocCommand(int32_t command, void* data)
{
  // While a folder is read the page is blank: none of its boxes can be
  // clicked, nor its pages turned. (Play waits for the tree the folder
  // read selects, as for any tree not yet read.)
  if (folderRead_ && ActsOnPage(command))
    return 0;
  if (command >= kFirstThumbnailOpcode && command <= kLastThumbnailOpcode) {
    SelectFile(int16_t(command - kFirstThumbnailOpcode));
    return 0;
  }
  // A folder or page button clicked with Alt held (the event's own state)
  // lists its page anew and writes its trees back.
  const bool listsPage = (command >= kFirstSubfolderOpcode && command <= kLastSubfolderOpcode) ||
                         command == 93 || command == 94;
  if (listsPage)
    writeBackAsked_.reset();
  if (command >= kFirstSubfolderOpcode && command <= kLastSubfolderOpcode)
    OpenSubfolder(int16_t(command - kFirstSubfolderOpcode));
  if (command == 93)
    Browser_nextpage();
  if (command == 94)
    Browser_lastpage();
  if (listsPage) {
    if (gopt)
      AskWriteBack();
    return 0;
  }
  switch (command) {
    case 92:
      ParentFolder();
      return 0;
    case 90:
      PlaySelected();
      return 0;
    case 91:
      SendToPlodex();
      return 0;
    case int32_t(fourcc("broi")):
      Browser_Init(true);
      return 0;
    case int32_t(fourcc("open")):
      OpenInTreeEditor();
      return 0;
    case int32_t(fourcc("ofsr")):
      // Without a record there is nothing to show: left to the others.
      if (!data)
        return kEdocNotHandled;
      ShowFile(*static_cast<const frefinfos*>(data), Browser_RequestOfCommand());
      return 0;
    default:
      return kEdocNotHandled;
  }
}

int16_t IB_MainDoc_Command(Edoc* doc, int32_t command, void* data)
{
  auto* browser = static_cast<IB_MainDoc*>(doc);
  // Not closed now: a held close reports that it did not close yet.
  if (holdNested(browser, command, data))
    return command == int32_t(fourcc("clos")) ? 1 : 0;
  if (command == 504) {
    browser->DoDisplayMessage();
    return 0;
  }
  if (command == int32_t(fourcc("abou")))
    return DoGeneralCommand(command, nullptr);
  if (isIgnored(command))
    return 0;
  if (command == int32_t(fourcc("clos"))) {
    delete browser;
    // The menus live in the browsers' windows: without one the program
    // could never be reached again, so closing the last one ends it, also
    // while the start still pumps its events before the loop runs.
    if (!anyDocument())
      kvui::quitApplicationLoop();
    return 0;
  }
  if (command == int32_t(fourcc("wsiz"))) {
    browser->UpdateWindow();
    return 0;
  }
  if (command == int32_t(fourcc("rndS"))) {
    browser->RenderSelected();
    return 0;
  }
  return browser->DoDocCommand(command, data);
}
