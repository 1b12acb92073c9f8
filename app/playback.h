// The browser's playback and full-screen render: the selected tree played
// as an animation in the preview box, or as sound with the animation beside
// it; a window's document rendered over the whole screen and timed; and the
// frame procedure of a movie export, on the world's document
// (gKovrelinWorld). A browser window plays and renders its own document.
//
// Main thread only; a sound play is stopped before Play_Sound returns, and
// its sound fades out behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "document/moviefiles.h"
#include "document/soundfunc.h"
#include "engine/gfunc.h"
#include "foundation/types.h"
#include "imaging/ports.h"
#include "platform/audio.h"
#include "platform/files.h"

class Edoc;

// Size of the animation preview the browser plays into its box.
inline constexpr int16_t kPlaybackWidth = 160;
inline constexpr int16_t kPlaybackHeight = 120;
// Frames a sound fill asks for and ring slots of a browser sound play.
inline constexpr uint32_t kPlaybackFillFrames = 2048;
inline constexpr uint8_t kPlaybackRingSlots = 3;

// What a play or a full-screen render says in the owner's status line
// while it waits for its inputs to be read again (a slow or hanging disk).
inline constexpr const char* kReadingInputsText = "Reading the inputs\xE2\x80\xA6";

// Plays `file` (read into `doc` first unless the preview is valid, when doc
// holds it already, and only its input files that changed since are read
// again, on a worker, the window answered meanwhile and its status line
// saying so once it takes a while: kReadingInputsText; a stop then returns
// at once, whatever the disk does): as sound when the document is a sound tree, else its animation
// in `box` of the owner's window (none: nothing is shown). A file that
// cannot be read plays nothing. The inputs the default picture stands in
// for are named in the owner's status line while it plays
// (Playback_PlayNoticeText). Playback_isPlaying, and Playback_playsIn for
// the owner, hold until it returns.
void play_kv_anim(Edoc* owner, sSoundfunc* settings, sfuncSystem* doc, const FileRef& file,
                  bool previewValid, Rect box);
// Sets the sound up from `doc`, plays it on the real-time output while the
// animation runs in `box`, and stops it when the animation ends, without
// waiting for the sound to fade out (Playback_AwaitSoundEnd). The play
// never waits for the sound device: the animation starts at once, and the
// sound is heard once the device answers. Where the sound goes is said in
// the owner's status line as this play finds it, and again as it changes
// while it plays (Playback_DeviceText); the window draws that line again
// once the play has ended.
void Play_Sound(Edoc* owner, sSoundfunc* settings, sfuncSystem* doc, Rect box);
inline constexpr const char* kSilentPlayText = "No sound device: the sound plays silently.";
inline constexpr const char* kDeviceSilentPlayText =
    "The sound device does not answer: the sound plays silently.";
inline constexpr const char* kDeviceGonePlayText =
    "The sound device went away: the sound plays silently.";
// What a play says of where its sound goes: none opened (kSilentPlayText),
// it did not answer in time or stopped answering (kDeviceSilentPlayText), it
// went away (kDeviceGonePlayText); null while a device takes the sound or
// is still waited for.
const char* Playback_DeviceText(kvaudio::DeviceState state);
// The long operations of a browser: a play, a full-screen render and a
// movie export's frames. Each answers the windows while it runs (repaints,
// the keys and clicks that stop it, a quit, a close), but keeps its world:
// a handler run meanwhile draws only what is already on screen and never
// frees, changes or reads again a document, its inputs, a preview, a page
// or a window's layout; what would waits until the operation has ended
// (Playback_WhenDone), or stops it first (Playback_Stop).
//
// Whether any of them runs now.
bool Playback_isBusy();
// Runs `work` as soon as the operation under way has ended (at once when
// none runs): what a handler put off meanwhile. Not through the loop's top:
// a command waiting there ends a full-screen render's wait for a click.
// Work put off is done whatever ran meanwhile; one that starts another
// operation leaves the rest to that one's end.
void Playback_WhenDone(std::function<void()> work);
// The same for `window`: one entry a window, kept in its place; a later
// request before the end replaces its work (the window keeps the set of
// what it put off, and its work does all of it).
void Playback_WhenDoneFor(const Edoc* window, std::function<void()> work);
// Drops what `window` put off: called as it closes.
void Playback_ForgetWindow(const Edoc* window);
// Whether the operation under way works in the owner's window (its
// document, its preview box): a click there only stops it.
bool Playback_usesWindow(const Edoc* owner);
// Whether a play (an animation, or a sound with its animation) runs now.
bool Playback_isPlaying();
// Whether the play under way plays in the owner's window (never for null).
bool Playback_playsIn(const Edoc* owner);
// For tests: where a sound play's sound goes, asked of `probe` instead of
// the real-time output (null: of the output again). It is asked on a
// thread that watches the play as well as on the main thread.
using PlaybackDeviceProbe = kvaudio::DeviceState (*)();
void Playback_setDeviceProbeForTests(PlaybackDeviceProbe probe);
// Ends the operation under way: a play after its current frame, its sound
// with it; a full-screen render at its next row, as Escape does. The click
// or key that asked is used up by it. The stop (`gKVabort.commandPending`)
// is lowered as the operation ends, unless a held command waits: the next
// operation never sees it. Nothing without an operation.
void Playback_Stop();
// Waits until the sound of a play that has ended has stopped reading the
// document it played (its ring task fills from a copy that shares the
// document's inputs): before that document changes or goes. At most one
// fill of the sound, the fade no longer awaited.
void Playback_AwaitSoundEnd();
// The channel argument of a play for the output kind of the runtime's
// root: 0 (mono) for kinds 1, 2, 4 and 15, else 2 (stereo).
int16_t Playback_channelsForKind(uint16_t outputKind);

// Renders the document over the whole screen in a borderless black pop-up,
// its input files that changed since it was read read again first, as a
// play reads them; shows
// "Time " and the milliseconds taken, with the inputs the default picture
// stood in for (Playback_ScreenRenderText), and waits for a click; an
// aborted render (Escape, Command-period, a command or a quit waiting)
// closes the pop-up at once. The owner is the window whose document it
// renders (Playback_usesWindow), if any.
void ScreenRender(sfuncSystem* doc, Edoc* owner = nullptr);

// The inputs of the document's tree that were there but refused, which the
// default picture stands in for, as a play or a render names them: each
// input's name and the label of why ("cut.mov: Movie damaged"; the reason
// itself when it has no label), the first with how many more ("..., and 2
// more inputs"); empty when none. An input found nowhere is not named: the
// default picture stands in for it as the user chose when asked where it is.
std::string Playback_StandInText(const sfuncSystem* doc);
inline constexpr const char* kStandsInText = "The default picture stands in.";
// What a play says of them: "cut.mov: Movie damaged. The default picture
// stands in."; empty when none.
std::string Playback_PlayNoticeText(const sfuncSystem* doc);
// The line of a finished full-screen render: "Time 1964", and what a play
// says of the inputs after a middle dot.
std::string Playback_ScreenRenderText(double milliseconds, const sfuncSystem* doc);

// The owner a movie export names in its userData: the document whose
// progress pop-up (null when none) shows the frame being made.
struct KVmovieFrameOwner
{
  Edoc* progress = nullptr;
};

// Frame procedure of a movie export: renders frame `frame` of the world's
// document into `gw` at the export's size. The render's abort result goes
// to gAppInfos.aborted and, when set, into the record's status.
void QT_AddMovieframe(int32_t frame, Offworld gw, KVmovieExport* record, void* owner);
