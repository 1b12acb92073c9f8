// Building example trees in memory and writing them: components appended
// slot by slot with their links, the value range of a component over the
// view, and the tree writer behind a folder and a file name.
//
// Every builder works on a document the caller has initialised (a fresh
// world per tree); nothing here keeps state of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/gfunc.h"

namespace kvexamples {

// The source of one input: output `outlet` (1..5) of the component in slot
// `slot`; a negative slot leaves the input at its default (the master x, y,
// array 3 and array 4 at level 0, the owner's inlets inside a sub-tree).
struct Link
{
  int slot = -1;
  int16_t outlet = 1;
};

inline constexpr Link kDefaultInput{};

// Appends member (family, id) bound with its defaults to `tree`, fed on its
// inputs 1, 2, ... by `inputs`. Its level is one above the highest of its
// sources (0 without any), and the tree's root level follows. Returns the
// component, or null when the tree is full.
gfunc* addMember(smalltree& tree, uint16_t family, int16_t id,
                 std::initializer_list<Link> inputs = {});

// Sets A, B and C, and the same triple in every keyframe slot, so that a
// tree without keys and a tree whose keys are added later agree.
void setParams(gfunc* g, double a, double b, double c);

// The display name of member (family, id) as its descriptor gives it, with
// the blanks around it removed; empty for a family code that is not
// assigned.
std::string memberName(uint16_t family, int16_t id);

// A file name that holds `name` as it is, cut or cleaned only where a file
// name cannot hold it: '/' and control characters become '-', a name that
// would be "." or ".." or empty gets a '_' in front, and the whole stays
// within the 63 bytes a file reference's name holds, `extension` included
// (whole UTF-8 characters kept).
std::string fileNameFor(std::string_view name, std::string_view extension);

// The values of output `outlet` (1..5) of the component over an evenly
// spaced grid of the document's view; outlet 0 is the output that holds its
// value (the fourth for the connector codes whose value is there, else the
// first). Gives the low and high ends, with the 2% at either end left out
// so that a few extreme samples do not flatten the rest. False when no
// sample has a value. Prepares the document as a render does.
bool valueRange(sfuncSystem* doc, gfunc* g, int outlet, double* low, double* high);

// One of the palettes the examples spread values over (any index; they
// repeat): deep blue to sand, fire, earth, dusk, sea green, greys.
cpalette examplePalette(int index);

// Writes the document with the program's tree writer as folder/fileName
// (the folder made when missing), with default sound settings. False, with the reason on standard
// error, when it cannot.
bool writeTree(sfuncSystem* doc, const std::filesystem::path& folder, const std::string& fileName);

}  // namespace kvexamples
