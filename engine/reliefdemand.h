// Which components a relief pass has to run. A relief pass wants one
// output of the output component, its altitude; a component none of whose
// outputs reach that altitude, through the inputs that each member on the
// way reads for the outputs wanted of it (KV_reliefReads), is left
// out of the pass and keeps the outputs of its last run, which nothing
// reads in that pass. So the pass gives the same altitude, bit for bit.
#pragma once

#include <cstdint>

struct sfuncSystem;

// Bit s set: slot s of the document's main tree runs in a relief pass whose
// output component is in slot `outSlot`. With the global shade on, the
// components after the output component (the post components, which then
// run after the second pass) want every output too. Every slot runs in a
// tree with Looper components and in one where a component reads a later
// slot (its previous batch).
uint32_t KV_reliefSlots(const sfuncSystem* doc, int outSlot);
