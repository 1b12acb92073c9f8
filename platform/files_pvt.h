// What the file layer's own modules share (files.cpp, replace.cpp): the
// stamp of a status, the writes the failure seam applies to, and the
// names of the type and creator attributes. Not for use outside platform/.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

#include "platform/files.h"

namespace kvfs::detail {

// Nanoseconds since the epoch, held to what int64_t counts.
int64_t nanosecondsSinceEpoch(const timespec& t);
// The stamp of a status (device, inode, size and both times).
FileStamp stampOf(const struct stat& st);
// Why an item that is not a regular file cannot be used as one.
OSErr notRegularFileErr(mode_t mode);
// Writes count bytes at offset, all or a reason; the failure seam applies.
OSErr writeAllAt(int fd, int64_t offset, const void* buffer, size_t count);
// The failure the seam makes the layer's writes meet now.
WriteFault writeFault();
// Whether a call's errno says the file system keeps no extended attributes.
bool withoutAttributes(int error);
// The four bytes of a code, big-endian, as the attributes hold them.
void codeBytes(uint32_t code, unsigned char (&bytes)[4]);

inline constexpr const char* kTypeAttribute = "user.kovrelin.type";
inline constexpr const char* kCreatorAttribute = "user.kovrelin.creator";

}  // namespace kvfs::detail
