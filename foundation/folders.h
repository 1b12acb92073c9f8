// Folder creation and folder walks that collect the items a match routine
// accepts. Listings are taken in name order, byte-wise. A negative depth
// means no depth limit; a folder already being walked (reached again through
// a symbolic link) is not entered twice. A quit (kvquit::requested) ends a
// walk between two items, with what it collected by then.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/filenames.h"
#include "platform/files.h"

// Creates the folder, or takes the existing one; true on success, with its
// reference in out when asked.
bool xFolder_Create(const FileRef& parent, const HFSUniStr255& name, FileRef* out);

// Collects sub-folders (not following links) that match accepts into out,
// at most maximum; with depth not 0 also from inside each sub-folder, down
// depth levels. Returns the number stored.
int32_t IterateFolder_searchproc(const FileRef& folder, MatchProcPtr match, FileRef* out,
                                 int32_t maximum, int32_t depth);

// Collects items that match accepts into out, at most maximum, after passing
// over the first skip items it accepts (counted over the whole walk, in its
// order; other items do not count). Links are followed. A folder is walked
// into when depth is not 0 (and then not offered itself). Returns the number
// stored.
int32_t IterateFiles_searchproc(const FileRef& folder, MatchProcPtr match, FileRef* out,
                                int32_t skip, int32_t maximum, int32_t depth);

// Every item that match accepts, in the order IterateFiles_searchproc walks
// them (links followed, folders walked into down depth levels): one walk,
// however many items the folder holds.
std::vector<FileRef> ListFiles_searchproc(const FileRef& folder, MatchProcPtr match, int32_t depth);

// Sets gIOdata's type list to type alone and collects items of that type.
int32_t xBuildFileList(const FileRef& folder, OSType type, FileRef* out, int32_t maximum,
                       int32_t depth);

// True when the folder or one of its direct sub-folders holds a file of one
// of gIOdata's types.
bool folderhastypeprocptr(const FileRef& folder);
