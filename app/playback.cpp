#include "app/playback.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/dispatch.h"
#include "app/prefs.h"
#include "app/treereasons.h"
#include "document/animation.h"
#include "document/campath.h"
#include "document/engineapi.h"
#include "document/inputfresh.h"
#include "document/inputslots.h"
#include "document/movies.h"
#include "document/treefile.h"
#include "engine/render.h"
#include "engine/world.h"
#include "foundation/appshell.h"
#include "foundation/numbers.h"
#include "foundation/pstrings.h"
#include "imaging/cursorkeys.h"
#include "imaging/qzbitmaps.h"
#include "imaging/windowplacement.h"
#include "platform/quitwatch.h"
#include "platform/threadstart.h"
#include "platform/ui.h"
#include "sound/rtaudio.h"
#include "sound/treesound.h"
#include "ui/edoc.h"
#include "ui/twindow.h"
#include "ui/uipopupwindow.h"

namespace {

constexpr int32_t kSpaceKeyCode = 49;
constexpr int16_t kBorderlessWindowClass = 3;
constexpr normalcolor kBlack{255, 0, 0, 0};
constexpr normalcolor kWhite{255, 255, 255, 255};
// The progress band of a movie export, and the status line of a silent
// play: black at alpha 0.75.
constexpr normalcolor kProgressBackground{191, 0, 0, 0};

// The status line's band at the window's bottom, as Edoc::TextDisplay
// fills it.
constexpr int16_t kStatusBandHeight = 26;

// The operation under way (none when nothing runs) and the window it works
// in (null for none).
enum class Operation
{
  none,
  play,
  screenRender,
  movieFrame,
};
Operation gOperation = Operation::none;
const Edoc* gOperationOwner = nullptr;
// What handlers put off until the operation under way has ended, in the
// order asked: at most one entry a window (null: of no window).
struct PutOff
{
  const Edoc* window = nullptr;
  std::function<void()> work;
};
std::vector<PutOff> gWhenDone;
// Where the play under way's sound goes; null: as the real-time output
// says.
std::atomic<PlaybackDeviceProbe> gDeviceProbe{nullptr};

// Does what was put off, one entry at a time, so that a window forgotten
// meanwhile is skipped; what it puts off again is done too. An operation
// that one of them starts leaves the rest to its own end.
void doPutOffWork()
{
  while (gOperation == Operation::none && !gWhenDone.empty()) {
    std::function<void()> work = std::move(gWhenDone.front().work);
    gWhenDone.erase(gWhenDone.begin());
    work();
  }
}

// Marks an operation from its start to its end, however it ends. One runs
// at a time; one started inside another (a movie frame made during a play)
// leaves the outer one marked when it ends.
class OperationScope
{
public:
  OperationScope(Operation operation, const Edoc* owner)
      : outer_(gOperation), outerOwner_(gOperationOwner)
  {
    gOperation = operation;
    gOperationOwner = owner;
  }
  ~OperationScope()
  {
    gOperation = outer_;
    gOperationOwner = outerOwner_;
    if (gOperation != Operation::none)
      return;
    App_SettleStop();
    doPutOffWork();
  }
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

private:
  Operation outer_;
  const Edoc* outerOwner_;
};

void packRect(const Rect& r, int32_t out[2])
{
  out[0] = PackRectTopLeft(r);
  out[1] = PackRectBottomRight(r);
}

// Lets the window layer deliver events until the predicate turns false, or
// a quit is asked for (a key or button held then is not waited for).
template <typename Held>
void waitWhile(Held held)
{
  while (held() && !kvquit::requested()) {
    kvui::pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void waitForMouseUp()
{
  waitWhile([] { return kvui::isButtonDown(); });
}

// A Pascal string of the text (cut to 255 bytes, never inside a character).
void setPascal(Str255 out, const char* text)
{
  size_t n = 0;
  while (text[n] != '\0' && n < 255)
    ++n;
  if (text[n] != '\0')
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80)
      --n;
  out[0] = uint8_t(n);
  for (size_t i = 0; i < n; ++i)
    out[i + 1] = uint8_t(text[i]);
}

// Says in the owner's status line which inputs the default picture stands
// in for in the play; true when it did.
bool sayStandIns(Edoc* owner, const sfuncSystem* doc)
{
  const std::string text = Playback_PlayNoticeText(doc);
  if (!owner || text.empty())
    return false;
  Str255 line;
  setPascal(line, text.c_str());
  owner->TextDisplay(line, kProgressBackground, kWhite);
  return true;
}

// The owner's status line is drawn again at once from what the window
// shows under it: what the play said there is no longer true. Not left to
// the window's next update, which the play under way holds until its end:
// a line said while the inputs were read would stay through the play.
void clearStatusLine(Edoc* owner)
{
  auto* window = dynamic_cast<TWindow*>(owner);
  if (!window)
    return;
  const Rect& port = window->portRect;
  const Rect band{int16_t(port.bottom - kStatusBandHeight), port.left, port.bottom, port.right};
  window->InvalidateArea(&band);
  window->Draw();
}

kvaudio::DeviceState soundDeviceState()
{
  const PlaybackDeviceProbe probe = gDeviceProbe.load();
  return probe ? probe() : RT_deviceState();
}

// How often a sound play's device is looked at while it plays.
constexpr std::chrono::milliseconds kDeviceLookEvery{100};

// Says in the owner's status line where the sound of the play under way
// goes, as the play finds it and as it changes: a device that answers
// late, goes away, stops answering or comes back. A thread of its own
// looks at the device and posts what changed to the main thread, which
// says it while the play pumps the window's events; the watch never
// waits on the device. Main thread; the play's document and owner stay
// as they are while it lives.
class DeviceWatch
{
public:
  DeviceWatch(Edoc* owner, const sfuncSystem* doc) : owner_(owner), doc_(doc), id_(++count_)
  {
    if (!owner_)
      return;
    current_ = this;
    const kvaudio::DeviceState found = soundDeviceState();
    show(found);
    // Without a thread to spare, what the play found at its start is said.
    kvsys::startThread(thread_, [this, found] { watch(found); });
  }
  ~DeviceWatch()
  {
    if (!owner_)
      return;
    {
      const std::lock_guard hold(lock_);
      ended_ = true;
    }
    endWatch_.notify_all();
    if (thread_.joinable())
      thread_.join();
    current_ = nullptr;
    if (said_)
      clearStatusLine(owner_);
  }
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

private:
  // The watch's thread: looks at the device until the play ends, posting
  // each change. It waits only on the watch's own end.
  void watch(kvaudio::DeviceState seen)
  {
    std::unique_lock hold(lock_);
    while (!endWatch_.wait_for(hold, kDeviceLookEvery, [this] { return ended_; })) {
      const kvaudio::DeviceState now = soundDeviceState();
      if (now == seen)
        continue;
      seen = now;
      kvui::postFromThread([id = id_, now] {
        if (current_ && current_->id_ == id)
          current_->show(now);
      });
    }
  }

  // Says the state in the owner's status line: its text, or, once it needs
  // none after one was said, what the play said there before (the inputs
  // the default picture stands in for) or what the window shows there.
  void show(kvaudio::DeviceState state)
  {
    if (const char* text = Playback_DeviceText(state)) {
      Str255 line;
      setPascal(line, text);
      owner_->TextDisplay(line, kProgressBackground, kWhite);
      said_ = true;
      return;
    }
    if (!said_)
      return;
    said_ = false;
    if (!sayStandIns(owner_, doc_))
      clearStatusLine(owner_);
  }

  // The watch of the play under way, and how many there were (main
  // thread): a post finds its own watch by its number, never a later one's.
  static inline DeviceWatch* current_ = nullptr;
  static inline uint64_t count_ = 0;
  Edoc* owner_;
  const sfuncSystem* doc_;
  const uint64_t id_;
  bool said_ = false;
  std::mutex lock_;
  std::condition_variable endWatch_;
  bool ended_ = false;
  std::thread thread_;
};

// How long a read of the inputs runs before the owner's status line says
// what the play or the render waits for, and how often it says it again
// (an update of the window meanwhile draws the line anew).
constexpr std::chrono::milliseconds kSayReadingAfter{250};
constexpr std::chrono::milliseconds kSayReadingEvery{1000};

// Says in the owner's status line what the operation waits for.
void sayReading(Edoc* owner)
{
  Str255 line;
  setPascal(line, kReadingInputsText);
  owner->TextDisplay(line, kProgressBackground, kWhite);
}

// Reads again the inputs whose files changed since they were read, on a
// worker, the window answered meanwhile and the owner's status line saying
// so once it takes a while; false when a stop was asked during it (then
// neither the play nor the render starts, and the read's answer is
// dropped when it comes, even from a disk that hangs): Escape, a press of
// the mouse, a command waiting (a quit, a close, a click or key in a
// browser window) or a quit. A press held from before the read (the click
// that asked for the render) stops nothing. *saidReading tells whether the
// status line said it.
bool readInputsAsNow(sfuncSystem* doc, Edoc* owner, bool* saidReading)
{
  using Clock = std::chrono::steady_clock;
  bool heldFromBefore = gKVabort.mouseDown.load() != 0;
  Clock::time_point sayAt = Clock::now() + kSayReadingAfter;
  *saidReading = false;
  const auto stopAsked = [&] {
    KV_pumpRenderEvents();
    if (owner && Clock::now() >= sayAt) {
      sayReading(owner);
      *saidReading = true;
      sayAt = Clock::now() + kSayReadingEvery;
    }
    const bool pressed = gKVabort.mouseDown.load() != 0;
    heldFromBefore = heldFromBefore && pressed;
    return (pressed && !heldFromBefore) || KV_isKeyDown(kKeyCodeEscape) ||
           gKVabort.commandPending.load() != 0 || kvquit::requested();
  };
  return !KV_readChangedInputsAgain(doc, stopAsked).stopped;
}

}  // namespace

bool Playback_isBusy()
{
  return gOperation != Operation::none;
}

void Playback_WhenDone(std::function<void()> work)
{
  Playback_WhenDoneFor(nullptr, std::move(work));
}

void Playback_WhenDoneFor(const Edoc* window, std::function<void()> work)
{
  if (!work)
    return;
  if (!Playback_isBusy()) {
    work();
    return;
  }
  if (window != nullptr)
    for (PutOff& waiting : gWhenDone)
      if (waiting.window == window) {
        waiting.work = std::move(work);
        return;
      }
  gWhenDone.push_back(PutOff{window, std::move(work)});
}

void Playback_ForgetWindow(const Edoc* window)
{
  if (window == nullptr)
    return;
  std::erase_if(gWhenDone, [window](const PutOff& waiting) { return waiting.window == window; });
}

bool Playback_usesWindow(const Edoc* owner)
{
  return Playback_isBusy() && owner != nullptr && gOperationOwner == owner;
}

bool Playback_isPlaying()
{
  return gOperation == Operation::play;
}

bool Playback_playsIn(const Edoc* owner)
{
  return Playback_isPlaying() && Playback_usesWindow(owner);
}

void Playback_setDeviceProbeForTests(PlaybackDeviceProbe probe)
{
  gDeviceProbe.store(probe);
}

const char* Playback_DeviceText(kvaudio::DeviceState state)
{
  switch (state) {
    case kvaudio::DeviceState::none:
      return kSilentPlayText;
    case kvaudio::DeviceState::notAnswering:
      return kDeviceSilentPlayText;
    case kvaudio::DeviceState::gone:
      return kDeviceGonePlayText;
    case kvaudio::DeviceState::opening:
    case kvaudio::DeviceState::playing:
      break;
  }
  return nullptr;
}

void Playback_Stop()
{
  if (Playback_isBusy())
    gKVabort.commandPending.store(1);
}

void Playback_AwaitSoundEnd()
{
  RT_awaitEnded();
}

int16_t Playback_channelsForKind(uint16_t outputKind)
{
  switch (outputKind) {
    case 1:
    case 2:
    case 4:
    case 15:
      return 0;
    default:
      return 2;
  }
}

std::string Playback_StandInText(const sfuncSystem* doc)
{
  std::vector<std::string> inputs;
  for (const KVrefusedInput& refused : KV_refusedInputs(doc)) {
    const char* label = Browser_InputRefusalLabel(refused.why);
    inputs.push_back(refused.name + ": " + (label ? label : refused.why));
  }
  if (inputs.size() <= 1)
    return inputs.empty() ? std::string() : inputs[0];
  const size_t more = inputs.size() - 1;
  return inputs[0] + ", and " + std::to_string(more) + (more == 1 ? " more input" : " more inputs");
}

std::string Playback_PlayNoticeText(const sfuncSystem* doc)
{
  const std::string inputs = Playback_StandInText(doc);
  return inputs.empty() ? inputs : inputs + ". " + kStandsInText;
}

std::string Playback_ScreenRenderText(double milliseconds, const sfuncSystem* doc)
{
  const std::string time = "Time " + std::to_string(long(milliseconds));
  const std::string notice = Playback_PlayNoticeText(doc);
  return notice.empty() ? time : time + " \xC2\xB7 " + notice;
}

void play_kv_anim(Edoc* owner, sSoundfunc* settings, sfuncSystem* doc, const FileRef& file,
                  bool previewValid, Rect box)
{
  if (!gKovrelinWorld || doc == nullptr)
    return;
  const OperationScope playing(Operation::play, owner);
  waitForMouseUp();
  // The document changes below: the sound of a play before reads it until
  // it has ended.
  Playback_AwaitSoundEnd();
  int32_t dest[2];
  packRect(box, dest);
  if (!previewValid) {
    if (arb_READ(doc, file, true, true, settings) != kTreeReadOK)
      return;
    Kovrelin_SetPreviewMetrics(doc, dest, 1);  // heard as its preview would show it
  } else {
    // Played as its input files are now, not as they were when it was read;
    // a stop asked while they are read plays nothing.
    bool saidReading = false;
    const bool read = readInputsAsNow(doc, owner, &saidReading);
    if (saidReading && (!read || Playback_PlayNoticeText(doc).empty()))
      clearStatusLine(owner);
    if (!read)
      return;
  }
  // What the play changes as it animates is put back after it.
  const KVanimatedState asRead = Anim_SaveState(doc);
  const bool saidStandIns = sayStandIns(owner, doc);
  if (doc->movie.soundTree == 1)
    Play_Sound(owner, settings, doc, box);
  else
    Kovrelin_previewMovie(owner ? owner->port : nullptr, doc, doc->animation.mode, dest,
                          kPlaybackWidth, kPlaybackHeight);
  // The tree is left as it was before the play: its parameters, view and
  // palette as read, its movies at their first frame.
  Anim_RestoreState(doc, asRead);
  KV_showFirstMovieFrames(doc);
  if (saidStandIns)
    clearStatusLine(owner);
}

void Play_Sound(Edoc* owner, sSoundfunc* settings, sfuncSystem* doc, Rect box)
{
  if (!gKovrelinWorld)
    return;
  // The sound of a play stopped before fills from the runtime until it has
  // ended.
  RT_awaitEnded();
  KVSoundruntime* runtime = &gKovrelinWorld->soundRuntime;
  Kovrelin_SoundSetup(doc, runtime, settings);
  if (!runtime->system)
    return;
  Anim_Start(runtime->system, doc->animation.mode, kAnimUpdateMovie);

  const gfunc* output = KV_soundOutput(runtime->system);
  const int16_t channels = Playback_channelsForKind(output ? output->family : 0);

  waitWhile([] { return kvui::isKeyDown(kSpaceKeyCode) || kvui::isButtonDown(); });

  gRTEffect.recordToFile = 0;
  RT_idleplay_Start(previewplay_KVSound, runtime, channels, runtime->length, kPlaybackFillFrames,
                    kPlaybackRingSlots, 0);
  int32_t dest[2];
  packRect(box, dest);
  {
    const DeviceWatch watch(owner, doc);
    Kovrelin_previewMovie(owner ? owner->port : nullptr, doc, doc->animation.mode, dest,
                          kPlaybackWidth, kPlaybackHeight);
  }
  // The play's end is shown at once: the sound fades out and its output
  // closes behind it.
  RT_idleplay_StopSoon();
}

void ScreenRender(sfuncSystem* doc, Edoc* owner)
{
  if (!gKovrelinWorld || doc == nullptr)
    return;
  const OperationScope rendering(Operation::screenRender, owner);
  // The screen that shows the window it was asked from.
  GDHandle screen = DeviceOfWindow(owner ? owner->window : nullptr);
  if (!screen)
    return;
  const Rect bounds = screen->gdRect;
  const int16_t width = RectWidth(bounds);
  const int16_t height = RectHeight(bounds);
  if (width <= 0 || height <= 0)
    return;
  // Rendered with its input files as they are now (read again once the
  // sound of a play before no longer reads them); a stop asked while they
  // are read renders nothing.
  Playback_AwaitSoundEnd();
  bool saidReading = false;
  const bool read = readInputsAsNow(doc, owner, &saidReading);
  if (saidReading)
    clearStatusLine(owner);
  if (!read)
    return;
  // A render shows the tree as read, whatever frame a play before left in
  // its movie inputs.
  KV_showFirstMovieFrames(doc);

  auto* popup = new IBPopUpdlog(kBorderlessWindowClass, kBlack);
  if (!popup->window) {
    delete popup;
    return;
  }
  popup->ShowOver(bounds, false);

  gAppInfos.aborted = 0;
  gKovrelinWorld->screenRender = 1;
  gKVabort.aborted = 0;
  const uint8_t abortEnabled = gKVabort.abortEnabled;
  gKVabort.abortEnabled = 1;

  renderjob job;
  AccessPix buffer{};
  int32_t dest[2];
  packRect(Rect{0, 0, height, width}, dest);
  Kovrelin_SetUpQuartzRender(popup->port, &job, doc, dest, width, height, &buffer);
  job.rowDone = StdScreenproc;
  job.abortProc = KVeventabort;
  // A quit (SIGTERM, SIGHUP, the display gone) stops it at the next row: the
  // render asks the window's events only every 64 rows.
  job.cancel = &kvquit::requestedFlag();

  const double start = GetMillisecondTime();
  Kovrelin_RenderToContext(&job, doc, 1);
  const double elapsed = GetMillisecondTime() - start;
  if (buffer.base)
    DisposePtr(buffer.base);
  gKVabort.abortEnabled = abortEnabled;
  gAppInfos.aborted = uint8_t(job.result != 0 || gKVabort.aborted != 0);

  Str255 message;
  setPascal(message, Playback_ScreenRenderText(elapsed, doc).c_str());
  popup->TextDisplay(message, kBlack, kWhite);

  if (!gAppInfos.aborted) {
    popup->FlushContext();
    // Any click or key closes the finished render.
    WaitForButtonOrKey();
    waitForMouseUp();
  }
  delete popup;
}

void QT_AddMovieframe(int32_t frame, Offworld gw, KVmovieExport* record, void* owner)
{
  if (!gKovrelinWorld || !record)
    return;
  auto* frameOwner = static_cast<KVmovieFrameOwner*>(owner);
  if (frameOwner && frameOwner->progress) {
    char text[64];
    std::snprintf(text, sizeof text, "%ld of %ld", long(frame),
                  long(record->lastFrame - record->firstFrame));
    Str255 message;
    setPascal(message, text);
    frameOwner->progress->TextDisplay(message, kProgressBackground, kWhite);
  }

  const OperationScope making(Operation::movieFrame, nullptr);
  sfuncSystem* doc = &gKovrelinWorld->doc;
  const int16_t mode = doc->animation.mode;
  if (frame == record->firstFrame)
    Anim_Start(doc, mode, kAnimUpdateForced);
  Anim_SetTime_fromframe(doc, mode, double(frame));
  Anim_Paramlists(doc, mode, kAnimUpdateForced, 16, 1);

  renderjob job;
  SetUpRender(doc, &job, nullptr, nullptr, nullptr, KVeventabort);
  const Rect movie{0, 0, record->height, record->width};
  const Rect area = gw ? gw->pixels.bounds : movie;
  MapRenderMetrics(&job, record->width, record->height, &gPrefs.pictureSize, &area, Point{0, 0});
  const int16_t aborted = Kovrelin_RenderGWorld(&job, gw, 1);
  gAppInfos.aborted = uint8_t(aborted != 0);
  if (aborted != 0)
    record->status |= kMovieExportError;
}
