// Paths walked part by part, never trusted by their text.
//
// The kernel follows every symbolic link on a path it is given by name. A
// writer that opened its folder so could be led by another user's link,
// put anywhere on the way, to any file this user may write; a reader that
// picked a disk's lane by the path's text could be led through a local
// link onto a far disk that does not answer. A walk opens each part of
// the path relative to the descriptor of the part before it, without
// following a link (O_PATH | O_NOFOLLOW); a link met on the way is looked
// at through a descriptor of its own (its owner by fstat, its target by
// readlinkat on that descriptor), never by its name again, so that a link
// exchanged for another between two looks cannot pass for the one looked
// at. What it leads to is then walked from the folder the link lies in.
//
// Two walks share that step:
// - walkToWrite, which opens the folder a file is written in, following a
//   link only where this user or the system (root) made it;
// - LinkWalk, which finds the disk a path's links end on, one disk at a
//   time, so that each stretch runs on the lane of the disk it reads.
//
// Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/files.h"

namespace kvfs {

// A descriptor that closes with the object.
class UniqueFd
{
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void reset(int fd = -1);

private:
  int fd_ = -1;
};

// The most links one walk follows before it calls the path a loop (the
// kernel's own count).
inline constexpr int kMaxLinksWalked = 40;

// Where a file is written: its folder, opened by a walk, and the name in it
// that the links end at.
struct WalkedTarget
{
  UniqueFd folder;  // read-only where the folder may be read, else O_PATH
  FileRef file;     // the folder's walked path (no link in it) and the name
  // The item at the name as the walk found it, where there was one (no
  // link: an O_PATH descriptor of the item itself), with its status.
  UniqueFd item;
  struct stat itemStatus = {};
  // Whether the folder's path, as its text (file.parent), leads to the
  // folder whatever another user does: every folder on it is this user's
  // or root's, and none lets another user rename the part after it (no
  // write for others, or the sticky bit over a part of this user or root);
  // the folder itself keeps what this user makes in it his. Where this
  // process cannot name its open files (no /proc), only such a path may
  // stand for the descriptor.
  bool pathKeptByOwners = false;
};

// Walks an absolute path to the folder of the file it names, following
// every link on the way, the path's last part too, only where this user
// or root owns the link (kOthersLinkErr otherwise). The last part need not
// exist. Results: 0; kOthersLinkErr; kLinkLoopErr (more than 40 links);
// fnfErr or dirNFErr (a folder on the way is missing, or is no folder);
// permErr; and the layer's other reasons.
OSErr walkToWrite(const std::string& path, WalkedTarget& target);

// The disk a path's links end on, walked one disk at a time: each stretch
// reads only the disk it lies on (the walk's next part is on that disk),
// so that a caller hands each stretch to that disk's lane and a disk that
// does not answer holds only the walks that lead onto it.
//
//   LinkWalk walk(path);
//   while (!walk.done()) { lanes.run(walk.nextDisk(), ...walk.step()...); }
//   walk.disk(), walk.path()
//
// A step follows any link (a reader may read where any link leads). A part
// that is missing, or that may not be searched, ends the walk there: the
// rest of the path is kept as text, on the disk of the last part reached.
class LinkWalk
{
public:
  explicit LinkWalk(const std::string& path);
  LinkWalk(LinkWalk&&) noexcept = default;
  LinkWalk& operator=(LinkWalk&&) noexcept = default;

  // Walked to the end, or stopped at a part that could not be looked at.
  bool done() const { return parts_.empty() || error_ != 0; }
  // The disk the next step reads: that of the part walked so far and the
  // next part, by the table of mounts (asking no disk). "" once done.
  std::string nextDisk() const;
  // Walks the parts that lie on nextDisk(), and stops before a part on
  // another disk (a mount point), at the end, or at a part that cannot be
  // looked at.
  void step();
  // Walks every stretch on this thread.
  void walkAll();
  // The path as walked: absolute, every link replaced by what it leads to,
  // and what was not reached appended as text.
  std::string path() const;
  // The disk of path(), by the table of mounts: the disk the walk ended on.
  std::string disk() const;
  // 0, or why the walk stopped before the end (fnfErr, permErr,
  // kLinkLoopErr, ...).
  OSErr error() const { return error_; }

private:
  UniqueFd folder_;                 // O_PATH descriptor of walked_
  std::string walked_;              // the parts walked, without a link
  std::vector<std::string> parts_;  // still to walk, the next one last
  int links_ = 0;
  OSErr error_ = 0;
};

// The path with its links replaced, walked on this thread (LinkWalk's).
std::string walkedPath(const std::string& path);

// --- Seam for tests ----------------------------------------------------------

// Called on the walking thread after each part a walk looked at, with the
// path walked so far and that part: a test exchanges a link there to show
// that a walk never looks at a name twice. Stays until set again; never
// set by the program.
void setWalkSeamForTests(std::function<void(const std::string& folder, const std::string& part)>);

}  // namespace kvfs
