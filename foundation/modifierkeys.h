// The modifier keys as the last mouse or key event left them: 1 while the key
// was held, 0 otherwise. The window and dialog event handlers store them from
// the event's modifier flags (storeModifierKeys); everything else only reads
// them. All start at 0. A window that loses the focus is told that every key
// was let go (the window layer), so that none stays held past a key let go
// in another program's window (Alt of Alt+Tab); what a click asks with a key
// held is read from that click's own event.
//
// Main thread only. They change whenever the window is answered, also while
// a play or a render runs its frames on other threads, so no render, decode
// or sound thread reads them: a document copy binds its components without
// them (setFuncAfresh), and what a worker needs of them is read on the main
// thread before it starts.
#pragma once

#include <cstdint>

extern uint8_t gctrl;     // control key; while set, the editor's binding keeps a parameter count
extern uint8_t gshift;    // shift key
extern uint8_t gopt;      // option (alt) key
extern uint8_t gcmd;      // command key
extern uint8_t gdbl;      // the last click in a window was a double click
extern uint8_t gAltiVec;  // vector unit flag, cleared at start

// Stores command, shift, option and control from an event's modifier bits
// (kvui::cmdKey ...).
void storeModifierKeys(uint16_t eventModifiers);
