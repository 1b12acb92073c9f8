// The "Catalog" examples: one tree per member of the component catalog, one
// folder per family, chosen to show the member at thumbnail size.
//
// The trees come from one table-driven builder. A member is fed by what its
// family's input connector code expects (x and y, then slow ramps for a third
// and fourth input, colour members for colour inputs, packed colours for the
// packed compositing members) and shown by what its outputs are: a value
// through a palette spread over the range it takes on the view, a moved
// point through a pattern it deforms, a colour directly. A short table of
// members overrides the feed where a member needs more (loops, height
// fields, packed inputs); a compiled-tree member owns a short chain of its
// family's members (a feed, a member, a member that changes it).
#pragma once

#include <cstdint>
#include <string>

#include "engine/gfunc.h"

namespace kvexamples {

// Where a member's catalog tree goes: the family's folder ("f21") and the
// file name ("15 Ripples.kovr").
struct CatalogPlace
{
  std::string folder;
  std::string fileName;
};

// Builds the catalog tree of member `id` of family `family` into the
// document (freshly initialised, empty tree) and says where it goes. A
// value output whose range on the view is a single value is noted on
// standard error with the member's name. False when the member is not built
// (a placeholder) or the tree cannot be made.
bool buildCatalogTree(sfuncSystem* doc, uint16_t family, int16_t id, CatalogPlace* place);

}  // namespace kvexamples
