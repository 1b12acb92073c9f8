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
// Main thread only.
#pragma once

#include <functional>

#include "engine/gfunc.h"

// Whether a file one of the document's slots was opened from, or refused,
// changed since.
bool KV_inputsChangedSinceRead(const sfuncSystem* doc);

// What the calling thread does while changed inputs are decoded away from
// it (a play answers its window): called every few milliseconds, true to
// stop the read. Empty: the inputs are decoded on the calling thread.
using KVinputWait = std::function<bool()>;

struct KVinputsReadAgain
{
  int slots = 0;         // slots read again, refused ones included
  bool stopped = false;  // the wait asked for a stop: no slot was read again
};

// Reads every slot whose file changed since it was opened or refused
// again (or refuses it). A stop asked by the wait ends the decoders at once
// and leaves every slot as it was; what was decoded before it is kept for
// the next read. Without a thread to spare the inputs decode on the
// calling thread.
KVinputsReadAgain KV_readChangedInputsAgain(sfuncSystem* doc, const KVinputWait& wait = {});
