// Small checks and conversions on file references and the free space of
// the volume that holds an item; the names that records store in 63 bytes
// and the items they stand for.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/fileio.h"
#include "foundation/filenames.h"
#include "platform/files.h"

// Records keep a name in 63 bytes. A longer name is cut to them at a
// character boundary, which leaves at least 60 bytes.
inline constexpr size_t kStoredNameBytes = 63;
inline constexpr size_t kCutStoredNameMinimum = 60;

// The name as a record stores it: cut to 63 bytes at a character boundary.
std::string StoredNameOf(std::string_view name);
// True when a record that stores `stored` may name `name`: the same name,
// or, for a stored name of 60 bytes or more, the start of a longer name
// (cut at a character boundary, or inside a character by a writer that cut
// bytes).
bool StoredNameStandsFor(std::string_view stored, std::string_view name);
// The item of `folder` that a stored, possibly cut name stands for, among
// the items `accept` takes (every item when it is null): the item of that
// very name, else the first, in name order, of the items whose names the
// stored one may have been cut from. When several items fit, a note on
// standard error names the one taken. False when none fits.
bool FindStoredName(const FileRef& folder, std::string_view stored, MatchProcPtr accept,
                    FileRef* out);
// The item a record names: by its whole name when it knows it (that item
// or none), else by its stored name as FindStoredName finds it.
bool Findfrefinfos(const frefinfos& record, MatchProcPtr accept, FileRef* out);

// True when both name the same item: same folder and same name, byte for
// byte.
bool myequalspec(const FileRef& a, const FileRef& b);
// Remakes the reference from the item on disk: its folder with links and
// "." / ".." resolved, its own name kept. fnfErr (the reference unchanged)
// when the item or its folder does not exist.
OSErr rebuild_spec(FileRef* file);
// Turns the reference of a folder into the reference of an item of the same
// name inside it, so that the caller can name other items there; true when
// it changed, false when it names no folder.
bool openfolderspec(FileRef* file);
// Free bytes on the volume that holds the item (statvfs: free blocks times
// the block size, the blocks an ordinary user may use); -1 on error.
int64_t GetDiskFreeSpace(const FileRef& onVolume);
