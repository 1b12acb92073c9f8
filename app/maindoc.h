// The browser window, IB_MainDoc: the program's only document window. This
// is its frame: the window with its menu bar and the items of layout 128
// with their opcodes, the shown and top folders, the command callback with
// the commands it answers or ignores, closing (which keeps the window's
// place and the shown folder in the preferences) and retitling after a
// resize; the folder browser: up to 22 subfolders of the shown folder that
// hold tree files (with more, 21 at a time and a last button that shows the
// next ones, every one of them in turn however many there are), their tree
// files 32 to a page as thumbnails, the chosen file rendered large in the
// preview box; a page without trees says why in a line of text in the
// thumbnails' place. Every change of folder, page or selection redraws the
// whole window; what the browser refuses to do it says in the program's
// alert. The thumbnails and the preview are drawn by the window's page
// drawing (app/pagedrawing.h) away from the main thread, and shown as they
// arrive; the selected tree is read into the window's own preview document,
// which its Play and Render to Screen use.
//
// Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/browserfolder.h"
#include "app/browserlisting.h"
#include "app/browserlooks.h"
#include "app/pagedrawing.h"
#include "document/soundfunc.h"
#include "engine/gfunc.h"
#include "foundation/fileio.h"
#include "platform/files.h"
#include "ui/twindow.h"

inline constexpr int16_t kBrowserLayoutID = 128;
inline constexpr uint32_t kBrowserAttributes = 31;
inline constexpr int16_t kBrowserSubfolders = kBrowserFolderButtons;
inline constexpr int16_t kBrowserPageFiles = kBrowserFolderPage;
inline constexpr const char* kBrowserTitle = "Kovrelin Browser";
// The last subfolder button's name when the shown folder has more
// subfolders with trees than the buttons hold.
inline constexpr const char* kMoreFoldersName = "More folders\xE2\x80\xA6";

// Items of layout 128.
enum : int16_t
{
  kItemPreviousPage = 1,
  kItemPreview = 2,
  kItemNextPage = 3,
  kItemFirstThumbnail = 4,  // 4..35
  kItemPlay = 36,
  kItemOpenInEditor = 37,
  kItemFirstSubfolder = 38,  // 38..59
  kItemParentFolder = 60,
  kItemFileName = 61,
};

class IB_MainDoc : public TWindow
{
public:
  // The window (class 6 document, attributes, bounds: the toplevel client
  // area with the menu bar) over layout `layoutID`, hidden; shows the last
  // folder of the preferences (the application's folder when it is gone).
  IB_MainDoc(int32_t windowClass, uint32_t attributes, const Rect* bounds, int16_t layoutID,
             bool fullScreen);
  // Hides the window and keeps its place and the shown folder in gPrefs.
  ~IB_MainDoc() override;
  // Where the window stands: the toplevel's inside (the content and the
  // menu bar above it), global, as the constructor takes it.
  Rect WindowBounds() const;

  void CallbackDraw() override {}
  void Draw() override;
  int32_t Act(Point where) override;
  int16_t Key(uint32_t character) override;
  void ResizeUI(Rect portBounds) override;
  void Idle(Point where) override;

  // The browser's own opcodes; -9874 for one it does not know.
  int16_t DoDocCommand(int32_t command, void* data);
  // The items' opcodes and data pointers.
  void SetupUiset();
  // Command 504: the parameter string of gAppInfos (with its number and
  // "%" when its flag is 1) in white over the window's bottom 32 pixels,
  // darkened by half.
  void DoDisplayMessage();
  // The 'wsiz' steps: title, port bounds, redraw.
  void UpdateWindow();
  // Every request for a folder is numbered (Browser_NewRequest,
  // app/browserlooks.h), and the window takes an answer only while it
  // asked for nothing newer since, nor took anything newer: whether it
  // still wants the answer to `request`.
  bool Wants(BrowserRequest request) const;
  // Shows the folder: it becomes the shown and the top folder, listed.
  void ShowFolder(const FileRef& shown, BrowserRequest request = Browser_NewRequest());
  // A folder the user named (command line, open request, folder dialog):
  // one that cannot be read is said in an alert with the system's reason,
  // and the browser stays as it was; else shown as ShowFolder does; but a folder that holds tree
  // files itself is shown as its parent's selected subfolder, in the group of buttons that holds
  // it, so that its own trees appear, the first one selected. Nothing when
  // the window took or asked for something newer than `request`.
  void ShowTreeFolder(const FileRef& folder, BrowserRequest request = Browser_NewRequest());

  // With ask, the folder dialog chooses the folder, shown as
  // ShowTreeFolder shows it; a cancel changes nothing. Without, the shown
  // folder becomes the top folder and is listed.
  void Browser_Init(bool ask);
  // With true, folders are read in place, the main thread waiting for the
  // disk, and shown at once (tests of the window's logic); returns the
  // setting it replaces. Otherwise every folder move reads on the browser's
  // reader, the window answering meanwhile and saying "Reading...".
  static bool FolderReadsInPlace(bool inPlace);
  // Next page, cut from the selected subfolder's listing; a beep when the
  // page is not full (a full last page leads to one empty page).
  void Browser_nextpage();
  // Previous page.
  void Browser_lastpage();
  // Starts the page's drawing when the page shown is not the one at work
  // (or, with option held, again, to write the trees back), then draws the
  // thumbnails and the preview that meet the update rectangle as far as
  // they are done.
  void Browser_draw(const Rect& update);
  // Draws the selected file's preview as far as it is done; starts it when
  // the preview at work is another's.
  void Browser_drawpreview();
  // Draws thumbnail k as its drawing left it: the render, or why the tree
  // cannot be shown ("Format too old", "Damaged"..., "Picture too slow" for
  // a picture input that costs too much), or nothing yet (the empty box).
  void draw_kv_icon(int16_t k);
  // The grey box of a file that cannot be shown, with its label.
  void DrawThumbnailLabel(const Rect& box, const char* label);
  // The line of a page without trees, centred in the thumbnails' place.
  void DrawPageText(const Rect& area, const std::string& text);
  // Draws the text in the window's text colour with the look, centred
  // across `inner` from its top.
  void DrawCentredText(const textLook& textStyle, const std::string& text, const Rect& inner);
  // Starts the preview of the file: read into the window's preview document
  // (preview valid = 1 once it could be; a file that cannot be read leaves
  // the box empty and its reason in previewFailure) and rendered in the
  // preview box as it arrives. An input file found nowhere is asked for
  // afterwards (AskForMissingInputs).
  void draw_kv_preview(const FileRef& file);
  // The window's preview document holds the selected tree; otherwise false:
  // with a selected file that cannot be read the reason is said in an
  // alert, and with one still being read `command` runs once it is.
  bool SelectedTreeReady(int32_t command);
  // Waits until the folder being read is shown, then until the page and
  // the preview are drawn (tests, benchmarks): false when the time ran out
  // first.
  bool FinishDrawingForTests(int32_t timeoutMs = 60000);
  bool FinishFolderReadForTests(int32_t timeoutMs = 60000);
  // Whether a thumbnail's or the preview's drawing was started since the
  // page was last left (tests).
  bool DrawingStartedForTests() const;
  // The selected subfolder's trees listed again, its first page shown.
  void ListAgain();
  // 'rndS' (the Render menu, a click on the preview): the selected tree
  // rendered over the whole screen; nothing without one.
  void RenderSelected();

  FileRef shownFolder;
  FileRef topFolder;
  FileRef subfolders[kBrowserSubfolders];
  FileRef pageFiles[kBrowserPageFiles];
  Rect thumbnailBoxes[kBrowserPageFiles] = {};
  Rect previewBox = {};
  int16_t subfolderCount = 0;
  int16_t filesOnPage = 0;
  int16_t selectedSubfolder = 0;
  int16_t highlightedSubfolder = 0;
  int16_t selectedFile = 0;
  // The trees of the selected subfolder before the page's first (other
  // files do not count): a multiple of 32, of any size a folder may hold.
  int32_t firstFile = 0;
  int16_t previewValid = 0;
  int16_t redrawNeeded = 0;
  // Why the selected file could not be read (empty when it could).
  std::string previewFailure;
  // What a page without trees says in the thumbnails' place, and why
  // (empty while the page holds trees).
  std::string emptyPageText;
  sSoundfunc soundSettings{};
  // The selected tree, as this window's commands use it: read with the
  // preview, empty until then.
  sfuncSystem& PreviewDocument() { return *previewDocument_; }

private:
  // Commands 51..89: the thumbnail k becomes the selected file, rendered.
  void SelectFile(int16_t k);
  // Command 92: up one folder, or at the top folder the folder dialog.
  void ParentFolder();
  // Renders the selected file in the preview and names it.
  void ShowSelectedFile();
  // After the preview read `file`: the input files it names that were
  // found nowhere are asked for (App_AskForInputs) once the command or
  // drawing under way is over, while the file is still the selected one.
  void AskForMissingInputs(const FileRef& file);
  // A tree is selected, and named: always, unless the page holds none.
  bool HasSelectedFile() const;
  // Command 90 (and option-click on a thumbnail): plays the selected file,
  // the Play button lit while it plays.
  void PlaySelected();
  // The Play button's look: lit (the highlight colour) while a play runs,
  // else plain.
  void ShowPlaying(bool playing);
  // After a play or a full-screen render that read input files of the
  // selected tree again (they changed since the page was drawn): the page
  // and the preview are drawn again, with the files as they are now.
  void ShowInputsAsNow(bool inputsChanged);
  // Why Play, Render to Screen, Open and Send to Plodex do nothing: no tree
  // is selected, which happens only on a page without trees.
  void SayNoTreeSelected();
  // The preview box as the layout draws it, without a tree.
  void ClearPreview();
  // Command 91: hands the selected file to Plodex and brings it forward;
  // an alert when Plodex is not running.
  void SendToPlodex();
  // 'open': the selected file to the tree editor (with option: to Plodex);
  // an alert when it is not running.
  void OpenInTreeEditor();
  // 'ofsr': shows the record's file: its folder's parent shown, its folder
  // selected in the group of buttons that holds it, the page that holds
  // the file, the file selected and rendered, the window brought forward.
  // A record that names no file changes nothing; a file that cannot be
  // shown so (not a tree file, gone by the time its folder is listed, not
  // among its folder's trees) changes nothing and is named in an alert.
  void ShowFile(const frefinfos& record, BrowserRequest request);
  // Commands 95..116; the last button of a folder with more subfolders
  // than buttons shows the next ones. A subfolder is looked at as it is
  // when its button is clicked: one that can no longer be entered is
  // dropped from the buttons and refused in an alert with its reason.
  void OpenSubfolder(int16_t k);
  // The command acts on the page or its selected tree.
  static bool ActsOnPage(int32_t command);
  // The buttons, the shown and top folders and the page's first tree as
  // the folder holds them.
  void ShowSubfolderGroup();
  // Reads the folder that `move` makes of a copy of the window's on the
  // browser's reader, on the lanes of the disk of `where` (the folder it
  // goes to), saying "Reading..." meanwhile, and the folder's name once the
  // read takes long; then takes it (once a play or render under way has
  // ended). A newer request, or the window's close, drops it; a request
  // older than one the window asked or took is dropped at once. With named,
  // a folder the user named: the remembered folder that had gone is no
  // longer asked for.
  using FolderMoveProc = std::function<BrowserFolderMove(BrowserFolder&)>;
  enum class FolderMoveKind
  {
    within,    // from the folder the moves being read leave: "More
               // folders...", the parent folder
    clicked,   // a subfolder clicked: from the folder the buttons show
    outright,  // a folder shown as it is
    named,     // a folder or file the user named
  };
  struct FolderRequest
  {
    FileRef where;
    BrowserRequest number = 0;
  };
  // False, with nothing done, for a request older than one asked or taken.
  bool MoveFolder(FolderMoveProc move, FolderMoveKind kind, const FolderRequest& request);
  // Reads the move at once, the one read before dropped.
  void ReadFolder(FolderMoveProc move, const FolderRequest& request, bool named);
  // The page's drawing ended, and "Reading..." said.
  void ShowReading();
  // "Reading..." in the file name's item (and a page without trees'
  // place); with a place, "Reading “name”...".
  void SayReading(const FileRef& place);
  // The file name's item names the selected tree again, and a page without
  // trees says why, after a read that changed nothing.
  void ShowNotReading();
  void TakeFolderWhenFree(BrowserFolder next, const BrowserFolderMove& move, bool named,
                          BrowserRequest request);
  // Takes the folder read, then starts the move waiting for it.
  void TakeFolder(BrowserFolder next, const BrowserFolderMove& move, bool named);
  void TakeFolderNow(BrowserFolder next, const BrowserFolderMove& move, bool named);
  // A page that says a folder cannot be read is read again by itself once
  // that folder changes (its mode, owner or ACL made it readable, or it
  // went), as a refused tree's box is.
  void FollowRefusal();
  void StartWaitingMove();
  // "More folders..." pressed: the next group of subfolder buttons.
  void MoreFolders();
  // The selected subfolder's item gets the highlight colour, when the page
  // holds files; the other items the plain one.
  void HighlightSubfolder();
  // Why the page holds no tree, in the program's words: the shown folder
  // lists no subfolder ("This folder holds no trees.", or it cannot be
  // read, or its trees are shown from its parent, or none lies within two
  // levels below it), the selected subfolder cannot be read or holds its
  // trees in its own subfolders, or the page lies past the last tree.
  std::string EmptyPageText() const;
  // The rectangle that holds the 32 thumbnail boxes.
  Rect thumbnailArea() const;
  // The whole window is drawn again at the next update.
  void RedrawAll();
  // Cuts the page from the first file on out of the listing, no file
  // selected, and asks for its redraw.
  void ShowPage();
  // The destructor's steps, once.
  void StoreInPreferences();
  // At start-up, when the remembered folder is gone: the folder dialog,
  // unless a folder was shown since (named on the command line or sent).
  // The window's first folder: the remembered one, or the examples when it
  // has gone (then asked for).
  void ShowStartFolder();
  void AskForGoneFolderLater();
  void AskForGoneFolder();
  // A tree of a re-listing that was not written back, and why.
  void NoteNotWritten(int box, const std::string& reason);
  // At the end of a drawing that re-listed trees: one alert naming how
  // many were not written back and why, when any was not.
  void ReportWriteBack();
  // The page the click being answered lists is to be written back; and
  // whether the page drawn now is that page (the ask is then used up).
  void AskWriteBack();
  bool TakeWriteBack();
  // Page drawing's reports: a box done, the preview's tree read.
  void ShowDrawnBox(int box);
  void PreviewRead(bool ok, const std::string& failure, PageDrawing::Document document,
                   const sSoundfunc& sound);
  // The preview box as its drawing left it.
  void DrawPreviewBox();
  // The grey box of a tree that cannot be shown, with its label.
  void DrawRefusedBox(const Rect& box, const char* label);
  // The page and the preview are drawn again from the start at the next
  // drawing (their files or boxes changed, or an input file was found).
  void RestartDrawing();
  // What a handler met while a play or a render runs and left for its end
  // (the boxes, the layout, the page and the preview are the operation's
  // meanwhile): a new layout, a new size, the page and the preview to draw.
  enum : uint8_t
  {
    kPutOffLayout = 1,
    kPutOffSize = 2,
    kPutOffDrawing = 4,
  };
  // Adds `work` to what the window put off, done once the operation under
  // way has ended (at once when none runs), whatever ran meanwhile.
  void PutOff(uint8_t work);
  // Does what was put off, once.
  void DoPutOffWork();
  bool stored_ = false;
  uint8_t putOff_ = 0;
  bool folderGone_ = false;
  // The gone folder is asked for once the folder being read is taken.
  bool askGoneOnTake_ = false;
  std::unique_ptr<PageDrawing> drawing_;
  PageDrawing::Document previewDocument_;
  bool pageStale_ = true;
  bool previewStale_ = true;
  // A command that waits for the preview's tree (a Play clicked while it
  // is read); 0 for none.
  int32_t waitingCommand_ = 0;
  // The trees a re-listing tried to write back during the drawing under
  // way, and the reasons of those it could not, each with its count.
  int32_t writeBackTried_ = 0;
  std::vector<std::pair<std::string, int32_t>> writeBackFailures_;
  // The first box that gave each of those reasons.
  std::vector<int> writeBackFirstBoxes_;
  // A write-back an Alt-held click asked for: the flag of the folder read
  // that click started (raised when another move replaces it), done by the
  // drawing of the page that read shows, then forgotten.
  std::shared_ptr<std::atomic<bool>> writeBackAsked_;
  // What the window shows of the file system: the folders, the listed
  // subfolders and the selected one's trees.
  BrowserFolder folderModel_;
  // The folder move being read, raised to drop it; and, raised when the
  // window closes, whether it has.
  std::shared_ptr<std::atomic<bool>> folderRead_;
  // The newest request the window asked for or took (moves waiting behind
  // the one read apart): an answer to an older one is dropped.
  BrowserRequest newestRequest_ = 0;
  // The move being read goes from the folder another move left (a
  // within move): the next within move waits for it.
  bool folderReadWithin_ = false;
  // The folder the user asked to be shown by the move being read (none
  // for a move within the shown folder): the preferences keep it when the
  // window closes meanwhile.
  FileRef folderAsked_;
  // Moves within the shown folder asked while another is read, in order;
  // presses of "More folders..." in a row wait as one move of as many
  // groups (a burst of them draws no page it passes).
  struct WaitingMove
  {
    FolderMoveProc move;      // none for presses of "More folders..."
    int32_t moreFolders = 0;  // how many presses
    FolderRequest request;    // the last press's
  };
  std::deque<WaitingMove> waitingMoves_;
  std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
  // The looks handed over into the subfolders beside a named folder.
  BrowserUnlookedLooks unlookedLooks_;
  // The watch on the folder the page says cannot be read.
  kvwatch::Watch refusalWatch_;
};

// The browser's command callback.
int16_t IB_MainDoc_Command(Edoc* doc, int32_t command, void* data);

// The program's alert with the text (cut to 255 bytes): why something the
// user asked for was not done.
void Browser_SayWhy(const std::string& text);
// "“path” cannot be opened: permission denied." with the reason of err.
void Browser_SayCannotOpen(const FileRef& item, OSErr err);
// The name in typographic quotes, cut with an ellipsis when it is long.
std::string Browser_QuotedName(const std::string& name);
