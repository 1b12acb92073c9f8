// Shared libraries opened at their first use rather than when the program
// starts: for the large ones few runs use (FFmpeg for movies, poppler for
// PDF pictures), each of which brings many libraries of its own.
#pragma once

#include <span>
#include <string>
#include <vector>

// For a table of the functions of an X-macro list of names: a member of
// each name and type (KV_LIBRARY_POINTER), the names as text
// (KV_LIBRARY_NAME), and, with `table` and the iterator `next` over
// loadLibraryFunctions's addresses in scope, the members filled in the
// list's order (KV_LIBRARY_TAKE).
#define KV_LIBRARY_POINTER(name) decltype(&::name) name = nullptr;
#define KV_LIBRARY_NAME(name) #name,
#define KV_LIBRARY_TAKE(name) table.name = reinterpret_cast<decltype(&::name)>(*next++);

namespace kvsys {

struct LibraryFunctions
{
  std::vector<void*> addresses;  // of each function asked for, in its order
  std::string failure;           // empty when every one was found
};

// Opens the libraries `sonames` (in order; they stay loaded for the rest of
// the process) and looks up each of `names` in them. `what` names the
// libraries in the failure's text ("the movie libraries").
LibraryFunctions loadLibraryFunctions(std::span<const char* const> sonames,
                                      std::span<const char* const> names, const char* what);

}  // namespace kvsys
