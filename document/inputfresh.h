// Inputs used as they are now. A document's picture and movie slots hold
// what their files held when the tree was read; a play or a full-screen
// render that comes later looks at those files again first, so that a
// movie another program replaced, rewrote or cut short meanwhile is not
// shown as its old first frame for a whole play. A changed file (other
// contents, gone, or now a pipe or a device) is read again: a picture
// decoded anew, a movie's first frame asked of the movie decoder, within
// its bounds. One that can no longer be used gives its slot the default
// picture and is among the document's refused inputs (KV_refusedInputs),
// with why, for the play or the render to say.
//
// Main thread only. The movie decoder is waited for as a tree read outside
// a page waits for it; a quit ends the wait.
#pragma once

#include "engine/gfunc.h"

// Whether a file one of the document's slots was opened from changed since.
bool KV_inputsChangedSinceRead(const sfuncSystem* doc);
// Reads every slot whose file changed since it was opened again (or refuses
// it); the number of slots read again, refused ones included.
int KV_readChangedInputsAgain(sfuncSystem* doc);
