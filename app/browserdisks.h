// Which disk a path goes to, told by the kernel's table of mounts
// (/proc/self/mountinfo) and the path's text alone: finding it asks no disk
// anything, so that a disk that no longer answers holds nobody who only asks
// where a path lies. The browser's reader keeps the requests of each disk
// apart by it (app/browserreader.h), and a folder's listing leaves alone
// what lies on another disk than the folder (app/browserlisting.h).
//
// A path's disk is the file system of the mount whose mount point is the
// longest one that is the path or a folder above it (the last one mounted
// there, when several are), named by the file system's device numbers
// ("0:52"): two mounts of one file system are one disk. A symbolic link on
// the way is not followed: a path through a link is on the disk the link's
// own place is on (Browser_LinkLeadsTo tells where a link leads, by its
// text).
//
// Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct BrowserMount
{
  std::string point;   // the mount point, unescaped
  std::string device;  // the file system's device numbers, "major:minor"
};

// The mounts a mountinfo text lists, in its order; lines that do not hold
// together are left out.
std::vector<BrowserMount> Browser_ParseMounts(std::string_view mountinfo);
// The disk of the absolute path (without "." or ".." parts) among the
// mounts; "" when none holds it.
std::string Browser_DiskIn(const std::vector<BrowserMount>& mounts, std::string_view path);
// The same with the kernel's table as it is now (read again once it
// changed); "" where the table cannot be read, which puts every path on one
// disk.
std::string Browser_DiskOf(std::string_view path);
// The names of the mount points right inside `folder` (an absolute path)
// that are on another disk than it: what a listing of the folder must not
// look at to stay on its disk.
std::vector<std::string> Browser_MountsIn(std::string_view folder);
// Where a symbolic link in `folder` whose text is `linkText` leads, by the
// text alone: the absolute path, "." and ".." parts resolved by the text.
std::string Browser_LinkLeadsTo(std::string_view folder, std::string_view linkText);
