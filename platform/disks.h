// Which disk a file lies on, told without asking the disk: by the device
// number a stamp of the file already holds, or by the kernel's table of
// mounts (/proc/self/mountinfo) and the path's text. Work kept apart per
// disk uses it, so that a disk that no longer answers holds nobody who only
// asks where a file lies.
//
// A disk is named by its file system's device numbers, "major:minor": a
// path's disk is that of the mount whose mount point is the longest one
// that is the path or a folder above it (the last one mounted there, when
// several are). A symbolic link on the way is not followed: a path through
// a link is on the disk of the link's own place, unless a stamp of the
// file names its device.
//
// Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvfs {

// The disk of a device number as stat gives it (st_dev).
std::string diskOfDevice(uint64_t device);
// The disk of an absolute path (without "." or ".." parts) by the kernel's
// table of mounts as it is now (read again once it changed); "" where the
// table cannot be read or holds no mount above the path.
std::string diskOfPath(std::string_view path);
// The disk of a mount table's text (mountinfo's lines) that holds the path:
// what diskOfPath finds in the kernel's table. A table without a mount at
// "/" (a process whose root, as in a chroot, is a folder of a mount it
// cannot see) has the root's disk, `rootDisk`, hold every path under no
// mount of its own.
std::string diskInMountTable(std::string_view mountinfo, std::string_view path,
                             const std::string& rootDisk = {});

}  // namespace kvfs
