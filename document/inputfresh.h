// Inputs used as they are now. A document's picture and movie slots hold
// what their files held when they were read; a play or a full-screen
// render that comes later looks at those files again first, so that a
// movie another program replaced, rewrote or cut short meanwhile is not
// shown as its old first frame for a whole play, and a file refused then
// and mended since is shown. A changed file (other contents, gone, or now
// a pipe or a device) is read again: its pictures and movies' first frames
// decoded anew by the decoders, several at once, away from the calling
// thread, which answers its window meanwhile and may stop the read. One
// that can no longer be used gives its slot the default picture and is
// among the document's refused inputs (KV_refusedInputs), with why, for
// the play or the render to say. An input found nowhere when the tree was
// read is not looked for again.
//
// Where a wait answers a window, nothing is decoded on the calling thread
// (QTnoDecodeInPlace): a slot opens only what a round decoded ahead. A
// file that changed again after its round was decoded is read in another
// round, up to kInputReadRounds; one still changing then is refused as
// changed ("Picture changed", "Movie changed"), the default picture
// standing in for it, and is read again by the next look.
//
// The files are looked at and opened again on a worker, on copies of what
// the slots keep, while the calling thread answers its window; only what
// the worker made is taken into the slots, on the calling thread, once it
// has ended. A stop asked while a disk hangs returns at once, the worker
// left to drop what it makes when its call returns.
//
// Main thread only (the document's thread).
#pragma once

#include <functional>
#include <string>

#include "engine/gfunc.h"
#include "platform/files.h"

// Whether a file one of the document's slots was opened from, or refused,
// changed since, or was refused as changed while it was read. The stamps
// are taken on a worker, waited for a tenth of a second at most: a disk
// that does not answer by then may have changed (true).
bool KV_inputsChangedSinceRead(const sfuncSystem* doc);

// What the calling thread does while changed inputs are decoded away from
// it (a play answers its window): called every few milliseconds, true to
// stop the read. Empty: the inputs are decoded on the calling thread.
using KVinputWait = std::function<bool()>;
// A wait that answers the program's windows (their events handed to
// their handlers, as a modal loop does) and stops for a quit
// (kvquit::requested: an end signal, the display lost, or the user's Quit
// that a handler it answered held): for a read that no operation's own
// wait serves (a chosen file's check, the settings' reload).
KVinputWait KV_windowAnsweringWait();

// The rounds of decodes a read of changed inputs goes through while files
// keep changing under it.
inline constexpr int kInputReadRounds = 4;

struct KVinputsReadAgain
{
  int slots = 0;         // slots read again, refused ones included
  bool stopped = false;  // the wait asked for a stop
};

// Reads every slot whose file changed since it was opened or refused, or
// that was refused as changed, again (or refuses it). With a wait, the
// files are looked at, decoded and opened on a worker while the wait is
// called; a stop it asks for ends the decoders at once and leaves every
// slot as it was (what was decoded before it is kept in the still cache
// for the next read), and returns within a fraction of a second even while
// the worker waits on a disk. Without a wait, or a thread to spare, all of
// it runs on the calling thread.
KVinputsReadAgain KV_readChangedInputsAgain(sfuncSystem* doc, const KVinputWait& wait = {});

// Opens every file-fed slot of the document again (as Kovrelin_ReloadInput
// does), at the render size as it is now: with a wait, each file is looked
// at, its still decoded and the file opened on a worker while the wait
// answers, then read again, in rounds, while it changes; only what the
// worker made is taken into the slots, here. The slots without a file of
// their own are given the default picture. Nothing is reopened after a
// stop, which returns within a fraction of a second even while the worker
// waits on a disk. Without a wait, or a thread to spare, all of it runs on
// the calling thread.
void KV_reloadInputsAnswering(sfuncSystem* doc, const KVinputWait& wait);

// Why the file cannot feed an input slot (KV_inputRefusal), its picture or
// first frame decoded ahead, in rounds while it keeps changing: with a
// wait, all of it on a worker while the wait answers. After a stop, which
// returns at once even while the worker waits on a disk, the decoder's
// "not decoded" reason.
std::string KV_inputRefusalAnswering(const FileRef& file, const KVinputWait& wait);
