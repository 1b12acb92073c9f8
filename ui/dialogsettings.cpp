/*
 * Runs the modal dialogs that edit the export settings: a still picture's size, a movie's format
 * and time range, and the still compression. The picture and movie dialogs are built through
 * runSaved; their constructors bind layout items straight to member fields, and Run loads those
 * fields from the caller's records before the modal loop and writes them back after OK. Events go
 * from PollEvent to Dispatch, which recomputes and redraws the fields that depend on the item
 * touched, while buttons arrive through the command callbacks. In the movie dialog durationMs and
 * rate underlie the time fields, so updatesfps must follow a change of rate. Its OK may open the
 * compression dialog, which shares the global gci.
 */
#include "ui/dialogsettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "document/engineapi.h"
#include "document/inputfresh.h"
#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "document/videoformats.h"
#include "foundation/appshell.h"
#include "foundation/checked.h"
#include "foundation/numbers.h"
#include "foundation/pstrings.h"
#include "imaging/cursorkeys.h"
#include "imaging/ports.h"
#include "imaging/quartz.h"
#include "imaging/windowplacement.h"
#include "imaging/windowport.h"

namespace {

constexpr int16_t kSavePictOKMode = 1;
constexpr int16_t kQTsetupOKMode = 3;
constexpr int16_t kCompressionOKMode = 1;
constexpr double kPreviewGrey = 34.0 / 255.0;

// Picture dialog items.
constexpr int16_t kPictWidthItem = 1;
constexpr int16_t kPictHeightItem = 2;
constexpr int16_t kPictPresetItem = 5;
constexpr int16_t kPictPreviewItem = 6;
constexpr int16_t kPictOptionItem = 7;
constexpr int16_t kPictPreviewBox = 8;
// Equal to the preview button's item number; SetupUiset gives the item this opcode, and Command
// tests for it.
constexpr int32_t kPictPreviewCommand = 6;

// Movie dialog items and commands.
enum : int16_t
{
  kFrameWidthItem = 2,
  kFrameHeightItem = 3,
  kCompressionItem = 5,
  kVideoFormatItem = 6,
  kModeItem = 7,
  kLogicalSizeItem = 9,
  kSizeFormatItem = 10,
  kRateItem = 13,
  kStartMinutesItem = 14,
  kStartSecondsItem = 15,
  kStartFramesItem = 16,
  kStartFrameItem = 17,
  kEndMinutesItem = 18,
  kEndSecondsItem = 19,
  kEndFramesItem = 20,
  kEndFrameItem = 21,
  kDurationItem = 29,
  kSoundOnItem = 31,
  kSoundFileItem = 32,
  kSoundNameItem = 33,
  kPreviewSoundItem = 34,
  kStoreItem = 35,
  kMoviePreviewBox = 36,
};
// Sent by Dispatch itself on an idle event and not bound to a button, so it must differ from the
// item numbers that SetupUiset uses as opcodes.
constexpr int32_t kOneFramePreviewCommand = 77;
constexpr int16_t kStillSequenceMode = 1;
constexpr int16_t kCompressedMovieMode = 0;
constexpr int16_t kOwnSoundKind = 1;
constexpr int16_t kSoundFileKind = 3;
constexpr int16_t kSoundFileMode = 2;

// Compression dialog items.
constexpr int16_t kCodecItem = 1;
constexpr int16_t kQualityItem = 2;

struct PresetSize
{
  uint16_t width, height;
};
// Presets 0 to 12; 3 (the screen) and 13 (custom) are read elsewhere.
constexpr PresetSize kPresetSizes[] = {
    {512, 512},   {1024, 1024}, {2048, 2048}, {0, 0},     {128, 128},  {256, 256},   {1280, 960},
    {2560, 1920}, {640, 480},   {720, 480},   {768, 576}, {1024, 576}, {1920, 1080},
};

// Brings a side into 64..32000 before the cast, so the result fits both uint16_t and int16_t: 40
// gives 64, 40000 gives 32000 and a negative side gives 64.
uint16_t heldSide(int32_t side)
{
  return uint16_t(std::clamp<int32_t>(side, kPictureMinSide, kPictureMaxSide));
}

KVsoundFileGetProc gSoundFileGet = nullptr;

// The packed word of AddSMPTEToString: minutes low, seconds high.
int32_t packedTime(int16_t minutes, int16_t seconds)
{
  // The casts through uint16_t keep a negative minute count from spreading its sign bits into the
  // seconds half. Two minutes and five seconds give 5 * 65536 + 2 = 327682.
  return int32_t(uint32_t(uint16_t(minutes)) | (uint32_t(uint16_t(seconds)) << 16));
}

// Fills the time parts only and leaves field->frame as it was. A caller either has set the frame
// number already, as CallbackDraw does, or must derive it afterwards with smpteFrame.
void setSMPTE(KVsmpteField* field, uint64_t packed)
{
  const KVsmpte t = KV_unpackSMPTE(packed);
  field->hours = 0;
  field->minutes = t.minutes;
  field->seconds = t.seconds;
  field->frames = int16_t(std::clamp<int32_t>(t.frames, 0, INT16_MAX));
}

int32_t smpteFrame(const KVsmpteField& f, double fps)
{
  int32_t frame = 0;
  // Hours take no part in the sum. One minute, 2 seconds and 10 frames at 25 frames per second
  // give 62 * 25 + 10 = 1560.
  kvnum::trunc_i32((f.minutes * 60.0 + f.seconds) * fps + f.frames, frame);
  return frame;
}

void fillInset(Edoc* dialog, uiset* set, int16_t item)
{
  if (!dialog->context || !set)
    return;
  Rect r = set->GetuitemBox(item);
  // The box shrinks by two units on each side, so the fill leaves the item's border area
  // untouched.
  r = Rect{int16_t(r.top + 2), int16_t(r.left + 2), int16_t(r.bottom - 2), int16_t(r.right - 2)};
  QZ_ContextSetRGBFillColor(dialog->context, kPreviewGrey, kPreviewGrey, kPreviewGrey, 1.0);
  QZ_ContextFillRect(dialog->context, QZ_RectFromRect(r));
}

// The rectangle of an item as the two packed words the previews take.
void packedDest(uiset* set, int16_t item, int32_t dest[2])
{
  const Rect r = set->GetuitemBox(item);
  // Left goes in the low half and top in the high half, then right and bottom likewise in the
  // second word. Left 10 and top 20 give 20 * 65536 + 10 = 1310730.
  dest[0] = int32_t(uint32_t(uint16_t(r.left)) | (uint32_t(uint16_t(r.top)) << 16));
  dest[1] = int32_t(uint32_t(uint16_t(r.right)) | (uint32_t(uint16_t(r.bottom)) << 16));
}

// Runs a dialog with the current port saved and restored around it.
template <typename Dialog, typename... Args>
bool runSaved(Args... args)
{
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  bool accepted = false;
  {
    // The inner braces end the dialog's life before SetGWorld, so the saved port is put back last,
    // after whatever the destructor does to the current port.
    Dialog dialog(args...);
    accepted = dialog.Run();
  }
  SetGWorld(savedPort, savedDevice);
  return accepted;
}

}  // namespace

bool PictureSizePreset(uint16_t preset, const KVpictureSettings& settings, uint16_t* width,
                       uint16_t* height)
{
  // For a preset of 14 or more the outputs stay unwritten, so a caller must test the result before
  // using them.
  if (preset >= kPictureSizePresets)
    return false;
  if (preset == kScreenSizePreset) {
    GDHandle main = GetMainDevice();
    // Rect lists top, left, bottom, right, so without a main device the fallback is 640 wide and
    // 480 high.
    const Rect screen = main ? main->gdRect : Rect{0, 0, 480, 640};
    *width = heldSide(screen.right - screen.left);
    *height = heldSide(screen.bottom - screen.top);
  } else if (preset == kCustomSizePreset) {
    *width = heldSide(settings.customWidth);
    *height = heldSide(settings.customHeight);
  } else {
    *width = kPresetSizes[preset].width;
    *height = kPresetSizes[preset].height;
  }
  return true;
}

// Hands back the procedure it replaces, so a caller can restore it later. The pointer is shared by
// all movie dialogs.
KVsoundFileGetProc SetSoundFileGetProc(KVsoundFileGetProc proc)
{
  KVsoundFileGetProc before = gSoundFileGet;
  gSoundFileGet = proc;
  return before;
}

// ---- The picture settings ---------------------------------------------------------

savepict_dlog::savepict_dlog(sfuncSystem* doc, KVpictureSettings* record)
    : IBbasedlog(kSavePictDialogID, kSavePictOKMode, false), document(doc), settings(record)
{
  // Without an item set nothing is bound or shown, and Run then returns false at once.
  if (!set)
    return;
  SetupUiset();
  ShowCenterDialog(true);
  OpenContext();
}

// The items keep pointers to this dialog's members, so an edit lands directly in width, height,
// sizePreset and option, and code that changes one of these must redraw its item.
void savepict_dlog::SetupUiset()
{
  set->SetCallBackCmdptr(do_savepict_Command, this);
  set->Setminmax(kPictWidthItem, kPictureMinSide, kPictureMaxSide);
  set->Setminmax(kPictHeightItem, kPictureMinSide, kPictureMaxSide);
  set->Setminmax(kPictPresetItem, 0, kCustomSizePreset);
  set->SetuitemDataPointer(kPictWidthItem, &width);
  set->SetuitemDataPointer(kPictHeightItem, &height);
  set->SetuitemDataPointer(kPictPresetItem, &sizePreset);
  set->SetuitemDataPointer(kPictOptionItem, &option);
  set->SetOpcode(kPictPreviewItem, kPictPreviewCommand);
}

bool savepict_dlog::Run()
{
  if (!set || !settings)
    return false;
  width = heldSide(settings->width);
  height = heldSide(settings->height);
  // A stored preset above 13 is treated as the custom one, which keeps the value inside the range
  // set for its item.
  sizePreset = std::min<uint16_t>(settings->preset, kCustomSizePreset);
  option = settings->option;
  // ModalDone stops the loop on 1 or 2, so a result left from an earlier run has to be cleared
  // before RunModal.
  keyResult = 0;
  kvui::invalidate(window, nullptr);
  RunModal();
  if (keyResult != 1)
    return false;
  settings->preset = sizePreset;
  settings->width = width;
  settings->height = height;
  settings->option = option;
  changed = 1;
  return true;
}

void savepict_dlog::PollEvent(const kvui::Event& event)
{
  int16_t result = keyResult;
  Dispatch(&event, &result);
  keyResult = result;
}

void savepict_dlog::Dispatch(const kvui::Event* event, int16_t* result)
{
  switch (event->what) {
    case kvui::mouseDown: {
      // The pop-up writes its choice into sizePreset while Act runs, so the old value is taken
      // first for comparison. The uitemchanged test also catches a change the item reports when
      // the number is the same.
      const uint16_t presetBefore = sizePreset;
      if (!Act(PointFromUI(event->local), result) &&
          (sizePreset != presetBefore || set->uitemchanged(kPictPresetItem)))
        PresetChosen();
      break;
    }
    case kvui::keyDown:
    case kvui::autoKey:
      key(int8_t(event->character), result);
      // A key that ends the dialog leaves a nonzero result and must not turn the chosen preset
      // into the custom one.
      if (*result == 0)
        SizeTyped();
      break;
    case kvui::updateEvt:
      Draw();
      break;
    case kvui::nullEvent:
      idle(MouseInPort());
      break;
    default:
      break;
  }
}

void savepict_dlog::PresetChosen()
{
  if (PictureSizePreset(sizePreset, *settings, &width, &height)) {
    set->Drawuitem(kPictWidthItem);
    set->Drawuitem(kPictHeightItem);
  }
}

// Also stores the held size as the record's custom size, because PictureSizePreset reads it from
// there when preset 13 is picked. With fixedSize set, neither the size nor the preset is touched.
void savepict_dlog::SizeTyped()
{
  if (fixedSize)
    return;
  width = heldSide(width);
  height = heldSide(height);
  sizePreset = kCustomSizePreset;
  settings->customWidth = width;
  settings->customHeight = height;
  set->Drawuitem(kPictPresetItem);
}

void savepict_dlog::CallbackDraw()
{
  if (set && (set->uitemchanged(kPictWidthItem) || set->uitemchanged(kPictHeightItem)))
    SizeTyped();
  if (set)
    set->ForceDrawFlush();
}

void savepict_dlog::Command(int32_t command)
{
  if (command == int32_t(fourcc("ok  "))) {
    keyResult = 1;
    return;
  }
  if (command != kPictPreviewCommand || !set)
    return;
  // The grey fill comes before the document test, so the box is cleared even when there is nothing
  // to preview. The preview then uses the size now in the dialog, not the one in the record.
  fillInset(this, set, kPictPreviewBox);
  if (!document)
    return;
  int32_t dest[2];
  packedDest(set, kPictPreviewBox, dest);
  Kovrelin_previewMovie(port, document, kPreviewStill, dest, int16_t(width), int16_t(height));
}

int16_t do_savepict_Command(Edoc* doc, int32_t command, void*)
{
  // The cast relies on SetupUiset having registered this function together with the dialog itself;
  // it must not be registered with another kind of Edoc.
  static_cast<savepict_dlog*>(doc)->Command(command);
  return 0;
}

bool do_savepict_dlog(sfuncSystem* document, KVpictureSettings* settings)
{
  return runSaved<savepict_dlog>(document, settings);
}

// ---- The movie settings -----------------------------------------------------------

QTsetup_dlog::QTsetup_dlog(sfuncSystem* doc, KVmovieInputSettings* in, KVmovieExportSettings* mv)
    : IBbasedlog(kQTsetupDialogID, kQTsetupOKMode, false), document(doc), input(in), movie(mv)
{
  if (!set)
    return;
  SetupUiset();
  ShowCenterDialog(true);
  OpenContext();
  // The first text field takes the focus.
  set->Key(9);
}

void QTsetup_dlog::SetupUiset()
{
  set->SetCallBackCmdptr(do_QTsetup_Command, this);
  set->Setminmax(kRateItem, 1, 60);
  set->Setminmax(kStartMinutesItem, 0, 10);
  set->Setminmax(kStartSecondsItem, 0, 59);
  // The limit of 30 for the frames fields is only a starting value; updatesfps replaces it with
  // the current rate before the dialog runs.
  set->Setminmax(kStartFramesItem, 0, 30);
  set->Setminmax(kEndMinutesItem, 0, 10);
  set->Setminmax(kEndSecondsItem, 0, 59);
  set->Setminmax(kEndFramesItem, 0, 30);
  set->Setminmax(kFrameWidthItem, kPictureMinSide, kPictureMaxSide);
  set->Setminmax(kFrameHeightItem, kPictureMinSide, kPictureMaxSide);
  // Each button's opcode is its own item number, which is why Command can switch on the item
  // constants.
  for (int16_t item : {kCompressionItem, kPreviewSoundItem, kSoundFileItem, kStoreItem})
    set->SetOpcode(item, item);
  struct Binding
  {
    int16_t item;
    void* data;
  };
  const Binding bindings[] = {
      {kFrameWidthItem, &frameWidth},      {kFrameHeightItem, &frameHeight},
      {kVideoFormatItem, &videoFormat},    {kModeItem, &mode},
      {kSizeFormatItem, &sizeFormat},      {kRateItem, &framesPerSecond},
      {kStartMinutesItem, &start.minutes}, {kStartSecondsItem, &start.seconds},
      {kStartFramesItem, &start.frames},   {kStartFrameItem, &start.frame},
      {kEndMinutesItem, &end.minutes},     {kEndSecondsItem, &end.seconds},
      {kEndFramesItem, &end.frames},       {kEndFrameItem, &end.frame},
      {kSoundOnItem, &soundFile},
  };
  for (const Binding& b : bindings)
    set->SetuitemDataPointer(b.item, b.data);
}

int32_t QTsetup_dlog::DurationFrames() const
{
  // The duration is held in milliseconds, so the frame count follows the rate: 4020 ms is 100.5
  // frames at 25 per second but 120.6 at 30.
  return mstoframe(durationMs, rate);
}

bool QTsetup_dlog::Run()
{
  if (!set || !input || !movie)
    return false;
  // Must be set before UpdateValues, whose call to updatesfps reads it to choose the start frame's
  // upper limit.
  fullRange = 1;
  // Any stored mode other than 1 is taken as a compressed movie.
  mode = movie->mode == kStillSequenceMode ? kStillSequenceMode : kCompressedMovieMode;
  updatemainmode();
  UpdateValues();
  ShowDuration();
  showWLsize();
  previewPending = 1;
  keyResult = 0;
  kvui::invalidate(window, nullptr);
  RunModal();
  if (keyResult != 1)
    return false;
  SendValues();
  return true;
}

void QTsetup_dlog::ShowDuration()
{
  const KVsmpte t = KV_unpackSMPTE(msToSMPTE(durationMs, rate));
  Str255 text;
  SetPString(text, "Total duration : ");
  AddSMPTEToString(packedTime(t.minutes, t.seconds),
                   int16_t(std::clamp<int32_t>(t.frames, 0, INT16_MAX)), text);
  set->SetuitemName(kDurationItem, text);
}

void QTsetup_dlog::showWLsize()
{
  Str255 text;
  const std::string line =
      "Logical size : " + std::to_string(input->width) + "x" + std::to_string(input->height);
  SetPString(text, line.c_str());
  set->SetuitemName(kLogicalSizeItem, text);
}

// Picks the sound name and two item flags from the mode first and the input's sound kind second.
// Kind 1 clears both flags, kind 3 clears only the one for the sound switch, and any other kind
// leaves both true and the name unchanged.
void QTsetup_dlog::updatemainmode()
{
  bool showOn = true, showButton = true;
  if (mode == kStillSequenceMode) {
    soundFile = 0;
    showOn = showButton = false;
    SetPString(soundName, "-none-");
  } else if (input->soundKind == kOwnSoundKind) {
    showOn = showButton = false;
    SetPString(soundName, "Kovrelin Sound");
  } else if (input->soundKind == kSoundFileKind) {
    showOn = false;
    std::memcpy(soundName, input->soundFileName, sizeof soundName);
  }
  set->Hideuitem(kSoundOnItem, showOn);
  set->Hideuitem(kSoundFileItem, showButton);
  set->Hideuitem(kCompressionItem, mode != kStillSequenceMode);
  set->SetuitemName(kSoundNameItem, soundName);
}

void QTsetup_dlog::UpdateValues()
{
  frameWidth = int16_t(heldSide(movie->frameWidth));
  frameHeight = int16_t(heldSide(movie->frameHeight));
  soundFile = movie->soundMode > 1 ? 1 : 0;
  framesPerSecond = document ? document->animation.frameRate : input->framesPerSecond;
  // A NaN would slip through std::clamp, since its comparisons are false, so it becomes 25 first.
  // The lower bound of 1 also keeps the division by the rate below from meeting zero.
  framesPerSecond = std::clamp(std::isfinite(framesPerSecond) ? framesPerSecond : 25.0, 1.0, 60.0);
  videoFormat = FindSTDVideoFormatIndex(frameWidth, frameHeight, input->width, input->height,
                                        framesPerSecond);
  // Passing the frame size for both pairs makes this lookup independent of the logical size,
  // unlike the one for videoFormat.
  sizeFormat =
      FindSTDVideoFormatIndex(frameWidth, frameHeight, frameWidth, frameHeight, framesPerSecond);
  const int32_t frames = document ? document->animation.length : 0;
  // The extra half frame keeps truncation from losing a frame. At 30 per second, 100 frames would
  // be 3333 ms, or 99.99 frames; with it they are 3350 ms, or 100.5.
  kvnum::trunc_i32((frames + 0.5) * 1000.0 / framesPerSecond, durationMs);
  // Rate is in hundredths, so 25 becomes 2500. It must be set before the two conversions below,
  // and updatesfps then works out the frame numbers from the resulting parts.
  rate = int32_t(framesPerSecond * 100);
  setSMPTE(&start, fToSMPTE(movie->startFrame, rate));
  setSMPTE(&end, fToSMPTE(movie->endFrame, rate));
  updatesfps();
}

void QTsetup_dlog::updatesfps()
{
  // The rate is checked again here because item 13 writes into framesPerSecond directly.
  framesPerSecond = std::clamp(std::isfinite(framesPerSecond) ? framesPerSecond : 25.0, 1.0, 60.0);
  rate = int32_t(framesPerSecond * 100);
  // Minutes, seconds and frames are kept and the frame numbers recomputed, so ten seconds move
  // from frame 250 at 25 per second to frame 300 at 30.
  start.frame = smpteFrame(start, framesPerSecond);
  end.frame = smpteFrame(end, framesPerSecond);
  set->Setminmax(kStartFramesItem, 0, float(framesPerSecond));
  set->Setminmax(kEndFramesItem, 0, float(framesPerSecond));
  const float frames = float(DurationFrames());
  set->Setminmax(kStartFrameItem, 0, fullRange ? 0 : frames);
  set->Setminmax(kEndFrameItem, 1, frames);
  ShowDuration();
}

void QTsetup_dlog::updateFramesSE(int16_t which)
{
  // A null entry marks the end to be skipped: 1 leaves only the start, 2 only the end, and 0
  // handles both.
  KVsmpteField* fields[2] = {which == 2 ? nullptr : &start, which == 1 ? nullptr : &end};
  for (KVsmpteField* f : fields) {
    if (!f)
      continue;
    if (fullRange) {
      KVsmpte t{f->minutes, f->seconds, f->frames};
      maxSMPTE(&t, rate, durationMs);
      setSMPTE(f, KV_packSMPTE(t));
      f->frame = smpteFrame(*f, framesPerSecond);
    } else {
      *f = KVsmpteField{};
      PlayAlertSound();
    }
  }
  // Relies on items 14 to 21 being consecutive; an unrelated item numbered among them would be
  // redrawn too.
  for (int16_t n = kStartMinutesItem; n <= kEndFrameItem; ++n)
    set->Drawuitem(n);
}

void QTsetup_dlog::resetfulrange()
{
  start = KVsmpteField{};
  end = KVsmpteField{};
  end.frame = DurationFrames();
  setSMPTE(&end, fToSMPTE(end.frame, rate));
  // Cleared before updatesfps so that the start frame's upper limit becomes the duration and not
  // 0.
  fullRange = 0;
  updatesfps();
  for (int16_t n = kStartMinutesItem; n <= kEndFrameItem; ++n)
    set->Drawuitem(n);
}

void QTsetup_dlog::updatesizeandInputs(int16_t formatIndex)
{
  int16_t w = 0, h = 0, dw = 0, dh = 0;
  double formatRate = 0;
  if (!GetSTDVideoFormatInfos(formatIndex, &w, &h, &dw, &dh, &formatRate))
    return;
  // The inputs are reloaded only when the size really differs, so choosing a format of the same
  // size costs no decoding.
  if (w != frameWidth || h != frameHeight) {
    frameWidth = w;
    frameHeight = h;
    // Decoded away from the main thread at the new size, the windows
    // answered meanwhile.
    if (document)
      KV_reloadInputsAnswering(document, KV_windowAnsweringWait());
    set->Drawuitem(kFrameWidthItem);
    set->Drawuitem(kFrameHeightItem);
    showWLsize();
  }
  // A format with a rate of 0 or less leaves the dialog's rate alone.
  if (formatRate > 0 && formatRate != framesPerSecond) {
    framesPerSecond = formatRate;
    updatesfps();
    set->Drawuitem(kRateItem);
  }
}

void QTsetup_dlog::SendValues()
{
  movie->mode = mode;
  movie->frameWidth = frameWidth;
  movie->frameHeight = frameHeight;
  movie->startFrame = start.frame;
  movie->endFrame = end.frame;
  // Converted again from milliseconds at the current rate, so a changed rate keeps the playing
  // time and alters the number of frames.
  if (document)
    document->animation.length = DurationFrames();
  if (soundFile)
    movie->soundMode = kSoundFileMode;
  input->width = frameWidth;
  input->height = frameHeight;
  input->mode = mode;
  input->videoFormat = videoFormat;
  input->framesPerSecond = framesPerSecond;
  if (document)
    document->animation.frameRate = framesPerSecond;
}

bool QTsetup_dlog::doCompressionDialog(CGrafPtr)
{
  return KV_CompressionSettingsDialog();
}

void QTsetup_dlog::PollEvent(const kvui::Event& event)
{
  int16_t result = keyResult;
  Dispatch(&event, &result);
  // The result is held in a local until AcceptOK agrees. If the compression dialog is cancelled or
  // fails, it goes back to 0 and the movie dialog stays open.
  if (result == 1 && !AcceptOK())
    result = 0;
  keyResult = result;
}

bool QTsetup_dlog::AcceptOK()
{
  // Only a compressed movie without a compressor instance needs the extra dialog.
  // KV_CompressionSettingsDialog clears gci on entry, so cancelling it from the compression button
  // makes a later OK ask again.
  if (mode != kCompressedMovieMode || gci)
    return true;
  return doCompressionDialog(port);
}

void QTsetup_dlog::Dispatch(const kvui::Event* event, int16_t* result)
{
  switch (event->what) {
    case kvui::mouseDown:
      if (!Act(PointFromUI(event->local), result))
        ClickedItem(set->hit);
      break;
    case kvui::keyDown:
    case kvui::autoKey: {
      // Taken before key runs, because a key such as Tab may move the focus and the edit belongs
      // to the item that had it.
      const int16_t item = set->focused;
      key(int8_t(event->character), result);
      if (*result == 0)
        TypedInItem(item);
      break;
    }
    case kvui::updateEvt:
      Draw();
      break;
    case kvui::nullEvent:
      idle(MouseInPort());
      // The preview waits for an idle event and runs once per request, so it does not delay the
      // handling of the event that asked for it.
      if (previewPending) {
        Command(kOneFramePreviewCommand);
        previewPending = 0;
      }
      break;
    default:
      break;
  }
}

void QTsetup_dlog::FormatChosen(int16_t formatIndex)
{
  updatesizeandInputs(formatIndex);
}

void QTsetup_dlog::ClickedItem(int16_t item)
{
  switch (item) {
    case kVideoFormatItem:
      FormatChosen(videoFormat);
      break;
    case kModeItem:
      updatemainmode();
      if (!fullRange)
        resetfulrange();
      break;
    case kSizeFormatItem:
      FormatChosen(sizeFormat);
      break;
    case kRateItem:
      updatesfps();
      break;
    case kStartMinutesItem:
    case kStartSecondsItem:
    case kStartFramesItem:
      updateFramesSE(1);
      break;
    case kEndMinutesItem:
    case kEndSecondsItem:
    case kEndFramesItem:
      updateFramesSE(2);
      break;
    case kSoundOnItem:
      set->Hideuitem(kSoundFileItem, soundFile != 0);
      if (soundFile)
        resetfulrange();
      break;
    default:
      break;
  }
}

void QTsetup_dlog::TypedInItem(int16_t item)
{
  switch (item) {
    case kFrameWidthItem:
    case kFrameHeightItem:
    case kStartFrameItem:
    case kEndFrameItem:
      CallbackDraw();
      break;
    case kRateItem:
      updatesfps();
      break;
    case kStartMinutesItem:
    case kStartSecondsItem:
    case kStartFramesItem:
    case kEndMinutesItem:
    case kEndSecondsItem:
    case kEndFramesItem:
      // Items 14 to 16 belong to the start and 18 to 20 to the end, so comparing with 16 is enough
      // to tell them apart.
      updateFramesSE(item <= kStartFramesItem ? 1 : 2);
      break;
    default:
      break;
  }
}

void QTsetup_dlog::CallbackDraw()
{
  if (set->uitemchanged(kStartFrameItem)) {
    if (!fullRange)
      start.frame = 0;
    setSMPTE(&start, fToSMPTE(start.frame, rate));
    for (int16_t n = kStartMinutesItem; n <= kStartFrameItem; ++n)
      set->Drawuitem(n);
  }
  if (set->uitemchanged(kFrameWidthItem) || set->uitemchanged(kFrameHeightItem)) {
    // A size entered by hand no longer stands for the format picked before, so the index goes back
    // to 0.
    sizeFormat = 0;
    set->Drawuitem(kSizeFormatItem);
  }
  if (set->uitemchanged(kEndFrameItem)) {
    // Frame 500 typed into a 100-frame movie becomes 100. The parts are then derived from the held
    // number, which setSMPTE leaves in place.
    end.frame = std::clamp(end.frame, 0, DurationFrames());
    setSMPTE(&end, fToSMPTE(end.frame, rate));
    for (int16_t n = kEndMinutesItem; n <= kEndFrameItem; ++n)
      set->Drawuitem(n);
  }
}

void QTsetup_dlog::ChooseSoundFile()
{
  FileRef chosen;
  if (!gSoundFileGet) {
    PlayAlertSound();
    return;
  }
  // A false return leaves the sound name and the switch as they were.
  if (!gSoundFileGet(&chosen, 0))
    return;
  SetPString(soundName, chosen.name.c_str());
  soundFile = 1;
  set->SetuitemName(kSoundNameItem, soundName);
  set->Drawuitem(kSoundOnItem);
}

void QTsetup_dlog::FillPreviewBox()
{
  fillInset(this, set, kMoviePreviewBox);
}

void QTsetup_dlog::Preview(bool withSound)
{
  FillPreviewBox();
  if (!document)
    return;
  int32_t dest[2];
  packedDest(set, kMoviePreviewBox, dest);
  if (withSound) {
    Point where;
    // Spins until buttontrue turns false before the ranged preview starts; the position it fills
    // in is not used.
    while (buttontrue(&where)) {
    }
    Kovrelin_previewMovieIO(port, document, 0, dest, start.frame, end.frame, frameWidth,
                            frameHeight, 0, 0);
  } else {
    Kovrelin_previewMovie(port, document, kPreviewStill, dest, frameWidth, frameHeight);
  }
}

void QTsetup_dlog::Command(int32_t command)
{
  switch (command) {
    case kCompressionItem:
      doCompressionDialog(port);
      // Set whether or not the compression dialog was accepted, so the box is drawn again at the
      // next idle event.
      previewPending = 1;
      break;
    case kSoundFileItem:
      ChooseSoundFile();
      break;
    case kPreviewSoundItem:
      // Writes the edited length and rate into the document first, so the preview gets a document
      // that matches the dialog.
      SendValues();
      Preview(true);
      break;
    case kStoreItem:
      SendValues();
      break;
    case kOneFramePreviewCommand:
      Preview(false);
      break;
    default:
      break;
  }
}

int16_t do_QTsetup_Command(Edoc* doc, int32_t command, void*)
{
  static_cast<QTsetup_dlog*>(doc)->Command(command);
  return 0;
}

bool do_QTsetup_dlog(sfuncSystem* document, KVmovieInputSettings* input,
                     KVmovieExportSettings* movie)
{
  return runSaved<QTsetup_dlog>(document, input, movie);
}

// ---- The compression settings -----------------------------------------------------

namespace {

// Edits its own copies of the codec index and quality, loaded from gSCSpatialSettings by Run and
// stored there only after OK.
class CompressionDialog : public IBbasedlog
{
public:
  CompressionDialog() : IBbasedlog(kCompressionDialogID, kCompressionOKMode, false)
  {
    if (!set)
      return;
    set->SetuitemDataPointer(kCodecItem, &codec);
    set->Setminmax(kQualityItem, 0, kMaxSpatialQuality);
    set->SetuitemDataPointer(kQualityItem, &quality);
    ShowCenterDialog(true);
    OpenContext();
  }
  bool Run()
  {
    if (!set)
      return false;
    // A codec type that is not in the list leaves index 0, the first entry of the pop-up.
    codec = 0;
    for (int16_t i = 0; i < int16_t(std::size(kCompressionCodecs)); ++i)
      if (kCompressionCodecs[i] == gSCSpatialSettings.codecType)
        codec = i;
    quality = std::clamp<int32_t>(gSCSpatialSettings.spatialQuality, 0, kMaxSpatialQuality);
    keyResult = 0;
    kvui::invalidate(window, nullptr);
    RunModal();
    if (keyResult != 1)
      return false;
    // Starts from a copy of the current settings, so whatever the dialog does not offer keeps its
    // value.
    KVspatialSettings chosen = gSCSpatialSettings;
    // The bound 3 is the last index of the four codecs, so it has to change with the length of
    // kCompressionCodecs.
    chosen.codecType = kCompressionCodecs[std::clamp<int16_t>(codec, 0, 3)];
    chosen.spatialQuality = std::clamp<int32_t>(quality, 0, kMaxSpatialQuality);
    gSCSpatialSettings = chosen;
    return true;
  }

  int16_t codec = 0;
  int32_t quality = 512;

protected:
  // Events go through the base dialog's loop; OK or Cancel ends it.
  bool ModalDone() const override { return keyResult == 1 || keyResult == 2; }
};

}  // namespace

bool KV_CompressionSettingsDialog()
{
  // The previous instance is closed first: a cancelled dialog leaves none.
  gci = nullptr;
  bool accepted = false;
  bool opened = false;
  {
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    {
      CompressionDialog dialog;
      // Kept apart from accepted so that a dialog that could not be made is reported, while Cancel
      // returns false silently.
      opened = dialog.HasSet();
      accepted = opened && dialog.Run();
    }
    SetGWorld(savedPort, savedDevice);
  }
  if (!opened) {
    // A Pascal string: the first byte, 0x23, is the length 35 and must match the text, leading
    // space included. That space also ends the hex escape, which would otherwise take the C as
    // another digit.
    reportText(reinterpret_cast<ConstStringPtr>("\x23 Couln't open Compression component"), 0);
    return false;
  }
  if (!accepted)
    return false;
  // By this point the chosen settings are already in gSCSpatialSettings, so a failure here returns
  // false with the new values in place.
  if (!KV_openCompressor()) {
    reportText(reinterpret_cast<ConstStringPtr>("\x23 Couln't open Compression component"), 0);
    return false;
  }
  return true;
}
