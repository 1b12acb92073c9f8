// What the file layer's own modules share (files.cpp, replace.cpp,
// pathwalk.cpp): the stamp of a status, the writes the failure seam
// applies to, and the names of the type and creator attributes. Not for
// use outside platform/.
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
// The status of the item an open descriptor names as the kernel last had
// it (statx's AT_STATX_DONT_SYNC): of an item just looked up or made, the
// status that look or make brought, without asking a far disk again; the
// disk is asked where the kernel holds none. 0 or -1 with errno, as fstat.
int statusAsLastSeen(int fd, struct stat& st);
// The type of the file system of a device ("ext4", "fuse.farfs", "nfs4"),
// by the kernel's table of mounts as it is now (no call on the disk; the
// last one mounted where several are); "" where it cannot be told.
std::string fileSystemTypeOf(dev_t device);
// Whether the device is a FUSE disk's: such a disk makes no unnamed files,
// and a folder there is not opened for its flush (the server keeps its
// names as it answers, and each open is a request of its own).
bool onFuseDisk(dev_t device);
// Whether the device is a disk far away (FUSE or a network file system),
// whose every look may be a request that waits.
bool onFarDisk(dev_t device);
// Whether users other than this one and root may make names in the folder
// (its status): its group or others may write in it, the sticky bit or
// not, or it is another user's.
bool othersMayMakeNames(const struct stat& folder);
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
