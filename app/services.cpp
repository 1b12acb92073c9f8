/*
 * Connects the lower layers to the user: it builds alert and failure texts, asks for a name, and
 * keeps the status line and the abort flag. App_InstallServices registers two small adapters, so
 * that reports and name requests made through those hooks end in App_reportText and
 * App_GetObjetName. The parameter string, the active flag and the abort flag live in gAppInfos:
 * App_OSTask sets the active flag, which App_ProcessAborted then consults. Texts are
 * length-prefixed Str255 buffers, joined by the append helpers.
 */
#include "app/services.h"

#include <algorithm>
#include <cstring>

#include "foundation/appshell.h"
#include "foundation/numbers.h"
#include "foundation/pstrings.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "ui/twindow.h"
#include "ui/uiset.h"

namespace {

constexpr int16_t kMenuBarBottom = 19;
constexpr int32_t kOkCommand = int32_t(fourcc("ok  "));
constexpr int32_t kCancelCommand = int32_t(fourcc("cncl"));
constexpr int16_t kNameOkItem = 1, kNameCancelItem = 2, kNameEditItem = 3, kNamePromptItem = 4;

// Appends bytes to a Str255, cut at 255.
void append(StringPtr s, const char* bytes, size_t n)
{
  // The length byte is at most 255, so this cannot go below zero. A full string has room 0 and
  // stays as it is.
  size_t room = 255 - s[0];
  n = std::min(n, room);
  std::memcpy(s + 1 + s[0], bytes, n);
  s[0] = uint8_t(s[0] + n);
}

void append(StringPtr s, ConstStringPtr p)
{
  append(s, reinterpret_cast<const char*>(p + 1), p[0]);
}

// "name value" with two decimals into the parameter string; the flag is
// cleared.
void nameAndValue(ConstStringPtr name, double value)
{
  StringPtr out = gAppInfos.paramString;
  // The old text is dropped before name is read, so name must not be the parameter string itself.
  out[0] = 0;
  append(out, name);
  append(out, " ", 1);
  Str255 number;
  CExToStr(&value, 2, number);
  append(out, number);
  gAppInfos.paramStringFlag = 0;
}

void showParamString(bool show)
{
  // Without a command handler the text stays in the parameter string and nothing is told of it.
  if (show && gAppInfos.commandHandler)
    gAppInfos.commandHandler(kShowParamCommand, nullptr);
}

void reportThroughAlert(ConstStringPtr text, int32_t number)
{
  App_reportText(text, number);
}

bool nameThroughDialog(StringPtr name, int16_t prompt)
{
  return App_GetObjetName(name, prompt);
}

// ---- The name dialog ----------------------------------------------------------------

class NameDialog : public TWindow
{
public:
  NameDialog() : TWindow(kModalWindowClass, 0, &kBounds, kObjectNameListID, false) {}

  static int16_t Command(Edoc* doc, int32_t command, void*)
  {
    auto* self = static_cast<NameDialog*>(doc);
    if (command == kOkCommand)
      self->answer = 1;
    else if (command == kCancelCommand)
      self->answer = 0;
    return 0;
  }

  static int32_t Step(const kvui::Event& event, void* user)
  {
    // A command raised inside HandleEvent sets answer through Command, so the same call already
    // returns it. Until then answer is -1 and the loop is told that the event was not handled.
    auto* self = static_cast<NameDialog*>(user);
    if (event.what != kvui::nullEvent)
      self->HandleEvent(event);
    return self->answer >= 0 ? self->answer : kvui::kEventNotHandled;
  }

  int32_t Act(Point where) override
  {
    if (set)
      set->Act(where);
    return 0;
  }

  void Draw() override
  {
    // The window draws first so that the items land on top of it.
    TWindow::Draw();
    if (set && context) {
      set->Draw(&portRect);
      FlushContext();
    }
  }

  static constexpr Rect kBounds{0, 0, 206, 428};
  // -1 while the dialog is open, 0 for cancel, 1 for OK.
  int32_t answer = -1;
  Str255 edited = {};
};

}  // namespace

// A text of Error with number -43 gives Error="-43". A very long text crowds out the number, since
// the cut is at the end.
int16_t App_reportText(ConstStringPtr text, int32_t number)
{
  Str255 message = {};
  append(message, text);
  Str255 digits;
  NumToString(number, digits);
  append(message, "=\"", 2);
  append(message, digits);
  append(message, "\"", 1);
  return do_AlertUser_dlog(kReportAlertID, 0, message);
}

std::string App_FileFailureText(OSErr err, bool writing)
{
  // Entries of string list 130.
  enum : int16_t
  {
    // The entries count up from 1 in the order of the string list, so a new one goes in at the
    // same place in both.
    kReadOnlyFile = 1,
    kFolderNotWritable,
    kDiskFull,
    kShortWrite,
    kPermissionDenied,
    kReadOnlyDisk,
    kNoFolder,
    kInputOutput,
    kNameTooLong,
    kFolderInPlace,
    kSpecialFileInPlace,
    kNoAnswer,
    kChangedWhileRead,
    kOthersLinkOnTheWay,
    kSharedFolder,
    kOthersFile,
    kHardLinked,
    kLinkLoop,
    kDiskDidNotAnswer,
    kOthersFolder,
    kNamesTaken,
    kHiddenAttributes,
    kSavedMeanwhile,
    kTakenByOtherUser,
    kNameTaken,
    kNoSafeName,
    kNoOpenFiles,
  };
  struct Reason
  {
    OSErr err;
    int16_t entry;
  };
  static constexpr Reason kReasons[] = {
      {fLckdErr, kReadOnlyFile},
      {wrPermErr, kPermissionDenied},
      {dskFulErr, kDiskFull},
      {kvfs::kShortWriteErr, kShortWrite},
      {wPrErr, kReadOnlyDisk},
      {fnfErr, kNoFolder},
      {dirNFErr, kNoFolder},
      {bdNamErr, kNameTooLong},
      {notAFileErr, kFolderInPlace},
      {kvfs::kSpecialFileErr, kSpecialFileInPlace},
      {kvfs::kNoAnswerErr, kNoAnswer},
      {kvfs::kChangedErr, kChangedWhileRead},
      {kvfs::kOthersLinkErr, kOthersLinkOnTheWay},
      {kvfs::kSharedFolderErr, kSharedFolder},
      {kvfs::kOthersFileErr, kOthersFile},
      {kvfs::kHardLinkedErr, kHardLinked},
      {kvfs::kLinkLoopErr, kLinkLoop},
      {kvfs::kOthersFolderErr, kOthersFolder},
      {kvfs::kNamesTakenErr, kNamesTaken},
      {kvfs::kHiddenAttributesErr, kHiddenAttributes},
      {kvfs::kTakenByOtherUserErr, kTakenByOtherUser},
      {kvfs::kNameTakenErr, kNameTaken},
      {kvfs::kNoSafeNameErr, kNoSafeName},
      {kvfs::kNoOpenFilesErr, kNoOpenFiles},
  };
  // Stands for a code that neither the table nor the tests around it know.
  int16_t entry = kInputOutput;
  if (err == permErr)
    entry = writing ? kFolderNotWritable : kPermissionDenied;
  for (const Reason& r : kReasons)
    if (r.err == err)
      entry = r.entry;
  // These two codes have a reading text in the table, so the writing text must replace it after
  // the loop.
  if (err == kvfs::kNoAnswerErr && writing)
    entry = kDiskDidNotAnswer;
  if (err == kvfs::kChangedErr && writing)
    entry = kSavedMeanwhile;
  Str255 text;
  GetIndString(text, kFileFailureListID, entry);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void App_InstallServices()
{
  SetReportTextProc(reportThroughAlert);
  SetObjectNameProc(nameThroughDialog);
}

bool App_ProcessAborted(bool watchMenuBar)
{
  if (kvui::isKeyDown(kvui::kKeyEscape)) {
    // Drops the waiting key presses, so that the Escape is not handled again as ordinary input
    // once the work has stopped.
    kvui::flushEvents(kvui::eventMask(kvui::keyDown));
    gAppInfos.aborted = 1;
    return true;
  }
  if (watchMenuBar && gAppInfos.applicationActive && kvui::mouseLocation().v <= kMenuBarBottom) {
    gAppInfos.aborted = 1;
    return true;
  }
  // The flag is not cleared here: after one abort each later call returns true until other code
  // resets it.
  return gAppInfos.aborted != 0;
}

void SetParamString_percent(ConstStringPtr name, int32_t value)
{
  StringPtr out = gAppInfos.paramString;
  out[0] = 0;
  append(out, name);
  append(out, " ", 1);
  Str255 number;
  NumToString(value, number);
  append(out, number);
  append(out, "%", 1);
}

void ShowParamString_percent(ConstStringPtr name, double value, bool show)
{
  // The value is taken as a percentage already: 12.5 shows as 12.50%, and 0.5 as 0.50%.
  nameAndValue(name, value);
  append(gAppInfos.paramString, "%", 1);
  showParamString(show);
}

void ShowParamString_variable(ConstStringPtr name, double value, bool show, uint32_t suffix)
{
  nameAndValue(name, value);
  if (suffix != 0) {
    // The lowest byte comes first and the top byte is ignored: 0x206D6D appends "mm" and a space.
    // Three bytes are appended whatever they hold, so a shorter unit needs padding with spaces.
    const char unit[3] = {char(suffix & 0xFF), char((suffix >> 8) & 0xFF),
                          char((suffix >> 16) & 0xFF)};
    append(gAppInfos.paramString, unit, 3);
  }
  showParamString(show);
}

// On entry name holds the text to edit, and it changes only on OK. The new name may be longer than
// the old, so the buffer must hold a whole Str255.
bool App_GetObjetName(StringPtr name, int16_t prompt)
{
  auto* dialog = new NameDialog;
  // The prompt is the highest item used, so the set needs at least five entries for the numbers
  // below to be in range. A dialog that fails this counts as cancelled.
  if (!dialog->window || !dialog->set || dialog->set->count <= kNamePromptItem) {
    delete dialog;
    return false;
  }
  uiset* set = dialog->set;
  dialog->callback = NameDialog::Command;
  set->SetCallBackCmdptr(NameDialog::Command, dialog);
  set->SetOpcode(kNameOkItem, kOkCommand);
  set->SetOpcode(kNameCancelItem, kCancelCommand);
  if (prompt > 0) {
    Str255 text;
    GetIndString(text, kObjectNameListID, prompt);
    // With no prompt number, or an empty string, the item keeps the text it came with.
    if (text[0])
      set->SetuitemNameNR(kNamePromptItem, text);
  }
  std::memcpy(dialog->edited, name, size_t(name[0]) + 1);
  // The item works on the dialog's own buffer, which is read back after the loop; a cancel thus
  // leaves the caller's name alone.
  if (uitem* item = set->Getuitem(kNameEditItem); item && item->kind == kUIEditText)
    static_cast<uitem_editText*>(item)->text = dialog->edited;
  set->focused = kNameEditItem;
  // Centred on the main screen.
  std::vector<kvui::Screen> screens = kvui::screens();
  if (!screens.empty()) {
    const kvui::Rect& s = screens.front().bounds;
    // 428 and 206 are the width and height in kBounds and must follow it. A third of the spare
    // height goes above: a 1920 by 1080 screen at the origin gives left 746 and top 291.
    dialog->MoveTopLeftOfContentTo(int16_t(s.left + (s.right - s.left - 428) / 2),
                                   int16_t(s.top + (s.bottom - s.top - 206) / 3));
  }
  dialog->Show();
  kvui::invalidate(dialog->window, nullptr);
  int32_t answer = kvui::runModalLoop(dialog->window, NameDialog::Step, dialog);
  bool ok = answer == 1;
  if (ok)
    std::memcpy(name, dialog->edited, size_t(dialog->edited[0]) + 1);
  delete dialog;
  return ok;
}

// Returns 0 when no event waits, and also for a suspend; a resume returns 1. Another message gives
// its top byte less one, so 0xFA in that byte returns 249.
int16_t App_OSTask()
{
  kvui::Event event;
  if (!kvui::nextEvent(kvui::eventMask(kvui::osEvt), &event))
    return 0;
  constexpr uint32_t kSuspendResumeMessage = 0x01;
  if ((event.message >> 24) == kSuspendResumeMessage) {
    gAppInfos.applicationActive = uint8_t(event.message & 1);
    return int16_t(event.message & 1);
  }
  return int16_t(int32_t(event.message >> 24) - 1);
}

void App_RedrawLoop(int32_t n)
{
  // Pumps n + 1 times: once for 0, not at all for a negative n.
  for (int32_t i = 0; i <= n; ++i)
    kvui::pump();
}
