// The preferences: the browser window's place, the picture size of the
// default input, the rendering and export preferences and the last browsed
// folder, read at start-up and written when the program quits.
//
// The file "kovrelin-browser.prefs" in the preferences folder has a
// little-endian layout of our own, field by field, ending in a checksum
// (see prefs.cpp). A file that is no whole preferences file (another
// format, bytes of no meaning, an empty file, one cut short or damaged) is
// never read in part: it is set aside, the user told, and the defaults
// stand. A whole file's fields are each checked, and a value out of its
// range takes its default. A file without the checksum, which ends with the
// last folder, is read as well. Writes replace the file as
// kvfs::FileReplacement does: its mode and links are kept, and a write that
// fails leaves the old file whole.
//
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/engineapi.h"
#include "foundation/types.h"
#include "platform/files.h"

struct AppPrefs
{
  // The browser window: its toplevel client area, menu bar included, in
  // root coordinates.
  Rect windowBounds{40, 40, 520, 680};
  // The picture size of the default input.
  Rect pictureSize{0, 0, 480, 640};
  KVrenderPrefs render{};
  // The folder the browser showed last (none before the first close; kept
  // when it has gone since).
  FileRef lastFolder;
};
extern AppPrefs gPrefs;

inline constexpr uint32_t kPrefsFileType = fourcc("mprf");
inline constexpr char kPrefsMagic[4] = {'K', 'V', 'P', '1'};
// The CRC-32 after the record.
inline constexpr size_t kPrefsChecksumSize = 4;

// The defaults: window {40, 40, 520, 680}, picture {0, 0, 480, 640}, the
// rendering defaults, no last folder.
void KVprefs_Defaults(AppPrefs* prefs);
// The file's bytes: the record, then its checksum.
std::vector<uint8_t> KVprefs_Serialise(const AppPrefs& prefs);
// Reads what the bytes hold into prefs (which holds the defaults): false,
// prefs untouched, unless they are a whole file: "KVP1", every field of
// the record whole, then nothing (a file without the checksum) or the
// record's checksum. Values out of their range keep their defaults.
bool KVprefs_Parse(const uint8_t* bytes, size_t size, AppPrefs* prefs);

// Chooses the preferences folder once, at start-up, into
// gAppInfos.preferencesFolder (kvfs::preferencesFolder: "kovrelin" in the
// user's configuration folder). When there is none that can be used (the
// home folder does not exist or cannot be written), says so once on
// standard error: the program then runs on its defaults and writes no
// preferences. True when there is a folder.
bool KVprefs_ChooseFolder();
// The preferences file: the preferences folder's "kovrelin-browser.prefs";
// an empty reference when there is no folder.
FileRef KVprefs_File();
// Reads the file into gPrefs (whose defaults are set); then copies the
// compression settings into the movie toolbox's spatial settings. False
// when no file was read. A file that cannot be read (KVprefs_Parse) is renamed
// "<name>.old", or "<name>.old.1", "<name>.old.2", ... when that name is
// taken, so that no file set aside earlier is lost, and standard error says
// where it went (KVprefs_TakeSetAside keeps it for an alert). One that
// cannot even be set aside is left as it is, and the program then writes
// no preferences over it. The words a quit that had to end during the
// write left beside the file are said on standard error and kept for an
// alert (KVprefs_TakeLastQuitWords), their note removed. The calling
// thread keeps the end signals out meanwhile (kvquit::EndSignalsElsewhere).
bool ReadPreferences();
// The file the last ReadPreferences set aside, once: an empty reference
// afterwards, and when none was.
FileRef KVprefs_TakeSetAside();
// What the last quit said of a write of the preferences it had to end
// ("the program had to end after the disk had not answered for 3.2 s as
// the new file was written"), found by the last ReadPreferences, once:
// empty afterwards, and when there was none.
std::string KVprefs_TakeLastQuitWords();
// Writes gPrefs (the spatial settings copied in first), making the
// preferences folder, and the configuration folder that holds it, when
// they are missing; 0, or the reason it could not (the old file then stays
// as it was). The caller says so to the user. dirNFErr, and nothing
// written, when there is no preferences folder.
OSErr WritePreferences();
// The steps of the preferences' write, each many disk calls (a call by
// path is a request for each part of the path).
enum class PrefsWriteStep
{
  newFile,      // the path walked to the folder, the new file made beside the old one
  folder,       // the preferences folder made (a first write, the walk finding it missing)
  contents,     // its bytes written
  replacement,  // given the old one's mode, flushed to the disk and renamed over it
};
// How long a quit waits for the preferences to be written: as long as the
// disk answers each call within `call`, never by how many calls a step
// needs: a disk far away (a network share at 400 ms a request) is waited
// for, one that holds a call longer (a server gone) is given up. `whole`
// is the last resort the quit's own end is set by: a disk that answers
// every call just within its bound is given up then. Time the program did
// not run (a stop, a machine asleep) counts for neither (kvsys::RunClock).
struct PrefsWriteBounds
{
  std::chrono::milliseconds call{5000};
  std::chrono::milliseconds whole{60000};
};
inline constexpr PrefsWriteBounds kPrefsWriteBounds{};

struct PrefsWriteOutcome
{
  bool finished = true;  // false: given up at `heldAt`
  OSErr err = 0;         // once finished: WritePreferences' answer
  // Once given up: whether a call did not answer within its bound (else
  // the calls answered, too slowly for the whole's), and the step it was
  // given up at.
  bool stalled = false;
  PrefsWriteStep heldAt = PrefsWriteStep::newFile;
  // Whether a file held preferences saved before the write (found at the
  // start, or written since): what a write given up keeps.
  bool savedBefore = false;
  // Given up by the quit's last resort (kvquit's watchdog), the call under
  // way unanswered for `unanswered` (0 while the disk answered).
  bool endedByLastResort = false;
  std::chrono::milliseconds unanswered{0};
};
// WritePreferences with bounds: what goes to the disk is written on a
// thread of its own while the caller waits, as long as the disk answers
// within `bounds` (the writing thread waits on its disk with no answer, a
// call begun or ended, for at most `call` at a time: a call the file layer
// did not mark counts so too; kvfs::DiskCallWatch). A write given up goes
// no further: its temporary file is removed, by this process alone (a
// file of its own name, never another process's), at once where the disk
// lets it (the writer's call may still be held; this waits for the
// removal while the disk answers, within what the whole's bound has left
// and a second more), else by the writer once its call returns, or by the
// next write after the process has gone; the old file stays whole, or the
// new one whole replaces it if the disk finishes a rename given up.
// Without a thread to spare the write runs in place, unbounded. Should
// the quit's last resort end the process during the write, it says so on
// standard error and in a note for the next start (ReadPreferences), and
// removes the temporary file while the disk answers within a second.
PrefsWriteOutcome KVprefs_WriteWithin(const PrefsWriteBounds& bounds);
// What a write given up left, in words true to the call it was given up
// at and to what a file holds: "the preferences could not be saved to
// <file>: the disk did not answer within 5 s as the new file was written;
// the preferences saved before are kept" ("saved before" only where there
// were some); "may not have been saved" when the rename was under way.
std::string KVprefs_GivenUpText(const PrefsWriteOutcome& outcome, const PrefsWriteBounds& bounds);
// For tests: runs on the writing thread at the start of each step, as its
// first disk call (empty: nothing runs).
void KVprefs_SetWriteSeamForTests(std::function<void(PrefsWriteStep)> seam);

// The defaults (window, picture, last folder, rendering), then the file.
void InitPreferencesnGlobals();
