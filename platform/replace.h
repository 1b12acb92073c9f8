// Replacing a user's file: every step of a write, from the first look at
// the file to the last, in one place.
//
// Every writer that replaces a file the user may already have (tree files,
// preferences, exports, sound and movie files) writes the new contents into
// a temporary file beside the file and has it take the file's name, so that
// a failure at any point leaves the old file whole, byte for byte:
//
//   kvfs::FileReplacement r;
//   OSErr err = r.begin(target);      // refused: the reason, nothing made
//   ... write r.temporary() (its forks, r.write, or a library by path) ...
//   if (err == 0) err = r.commit();   // else the destructor removes it
//
// A write is held by descriptors from its first look to its last:
// - the folder is opened by a walk of the path, part by part, each part
//   relative to the last one's descriptor without following a link
//   (kvfs::walkToWrite): a link anywhere on the way, the last part too, is
//   followed only where this user or the system made it;
// - the file replaced is opened once, relative to the folder's descriptor
//   without following a link, and every later look at it (its status, its
//   bytes for a write over what was read, its attributes and ACLs, the look
//   after the rename) goes through that descriptor;
// - the temporary file is made exclusively in the folder: unnamed
//   (O_TMPFILE) where the file system has it, else under a name with a
//   random part no one else can foresee (see temporaryPlace), made with
//   O_EXCL and O_NOFOLLOW; a name taken is passed over for another. It is
//   written, given the old file's owner, mode, attributes and ACLs and the
//   writer's type and creator codes, and flushed, all through the
//   descriptor that made it: temporary() names that descriptor
//   (/proc/self/fd/N), so that a library that writes by path writes the
//   same file whatever another user does to the folder's names meanwhile.
//   Where the system has no /proc, a write is made only where the path's
//   text leads to the walked folder whatever another user does (every
//   folder on it this user's or root's, none letting another rename the
//   next), and temporary() names the file by that path (else
//   kNoOpenFilesErr).
//
// A write only over what was read (the browser's write-back) keeps every
// save another program makes meanwhile, and every file it moves: where
// the file system exchanges two names (RENAME_EXCHANGE), the files are
// exchanged and the file replaced looked at once more under the name the
// new file had; where it cannot (FUSE and network disks), the file is
// first moved aside under a name of its own, looked at there, and the new
// file given the name only by a call that cannot replace another (a
// rename that must not replace, or a hard link): on a disk that has
// neither the write is not made (kNoSafeNameErr), since any rename there
// could replace a save landing at the name. Where the name was taken while
// the user's file was aside, the user's own save supersedes it
// (kChangedErr); anything else (another user's file, kTakenByOtherUserErr;
// an item of the user's that is no save, kNameTakenErr) keeps the user's
// file beside it. A save that landed after the last compare goes back to
// its name, or is kept beside it. What is kept beside has a name that
// says what it is (keptAs(): "NAME (another program's save)", "NAME
// (another user's file)", "NAME (yours, its name taken)"), never one the
// sweep of temporaries removes. The look after the rename compares the
// file's inode, size, modification time and its status change time as
// the look after its move found it, which no program can set back.
//
// A file set aside says in its name what it holds (replace_pvt.h): the
// user's only copy, moved from the name, or the program's new file (once
// exchanged, the copy it superseded), each with this machine's, boot's and
// pid namespace's marks and the tokens of the new file and of the file as
// it was read. A later run puts the only copy back at its name where that
// name is free and no live write holds it aside (the folder's lock), on
// this boot or after a reboot, and removes a superseded copy or the new
// file once its process is gone; what it cannot tell it leaves and says
// on standard error.
//
// The file replaced is the one at the end of the target's symbolic links
// (a link to a link too): the links stay and point at the new contents. A
// link is followed only where this user or the system made it
// (kOthersLinkErr otherwise). The new file takes the old one's permission
// bits, its extended attributes (its ACLs, and the system's that this
// process may set) and its owner and group where this process may set
// them. A file whose owner's write bit is off is the user's way of saying
// "keep it": it is refused (fLckdErr), as is one this user may not write
// (wrPermErr), whose owner a replacement would change. The temporary file
// never outlives the FileReplacement; those an earlier process of the
// program left (its pattern and this machine's, boot's and pid
// namespace's mark, its process gone) are removed at the first
// replacement in their folder, where the files set aside are looked at
// too.
//
// Every disk call is marked on the thread's kvfs::DiskCallClock, the
// closes of the descriptors too, so that a caller bounding the write sees
// each call that does not answer.
//
// Reasons: fLckdErr (read-only file), wrPermErr (the user may not write the
// file), permErr (the folder does not let a file be made), wPrErr (read-only
// file system), dskFulErr (disk full), kShortWriteErr (a short write),
// notAFileErr and kSpecialFileErr (a folder, a pipe or a device has the
// file's name), bdNamErr (name or path too long), kChangedErr (the file
// moved since it was read, under onlyOverRead), kTakenByOtherUserErr and
// kNameTakenErr (another item took the name while the file was aside),
// kNoSafeNameErr (a disk without rename flags or hard links, under
// onlyOverRead), kNoOpenFilesErr (no /proc, and a path others could turn),
// kNamesTakenErr (every name tried for the temporary file was taken),
// kHiddenAttributesErr (under onlyWhole: the disk does not show the
// file's attributes), the refusals of onlyWhole, ioErr and the others of
// the layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "platform/files.h"
#include "platform/pathwalk.h"

namespace kvfs {

namespace detail {
enum class KeptBeside : int;
}

// What a replacement asks of the file beyond the rules above.
struct ReplaceRules
{
  // The file is written only over the bytes the caller read: the file
  // opened must be the one `read` describes (device, inode, size and both
  // times), and so must the file at the name just before the new one takes
  // it, else nothing is written (kChangedErr) and the file stays as
  // another program left it.
  bool onlyOverRead = false;
  FileStamp read = {};
  // Only a file the replacement keeps whole: this user's own, with no
  // other hard link, in a folder where no other user may rename or remove
  // what this user made (the owner this user or the system, and no write
  // for others without the sticky bit), on a disk that shows the file's
  // attributes and ACLs. For a write the user did not aim at one file (the
  // browser's write-back); anything else is refused with its reason and
  // left as it is.
  bool onlyWhole = false;
  // The type and creator codes the new file is marked with (0: none set),
  // set on the temporary file before it takes the name.
  TypeCodes codes = {};
  // On a disk far away (FUSE or network), what earlier writes left in the
  // folder is left to a later write there (a write at the quit: the window
  // has gone, and each look there is a request that waits).
  bool leaveLeftovers = false;
};

class FileReplacement
{
public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Checks that the target may be replaced and makes the empty temporary
  // file beside the file the links end at. A target that does not exist
  // yet becomes a new file (with the mode new files get).
  OSErr begin(const FileRef& target, const ReplaceRules& rules = {});
  // The file to write the new contents into, by the descriptor that made
  // it (empty before begin succeeded).
  const FileRef& temporary() const { return temporary_; }
  // The file that the new contents replace: the target, links followed,
  // as a name (for words and for the file watch; never opened by it).
  const FileRef& finalTarget() const { return final_; }
  // Under onlyOverRead, the file replaced, open for reading through the
  // descriptor the walk found it by: the file as it was read, whose reads
  // fail once it changes. Not open for other writes.
  const ReadableFile& original() const { return original_; }
  // Makes a companion file beside the temporary one, named `prefix` and
  // the temporary file's name, for a library that writes a second file
  // beside the one it is given, named after it (a Sound Designer II
  // file's resource fork, "._NAME"): temporaryByName() then names the
  // temporary file by its name in the folder, so that the library makes
  // both there. The commit gives the companion `prefix` and the file's
  // name (the old companion replaced) once the file has its name. Refused
  // where another user may rename in the folder (the library opens the
  // names by their text), or where the old companion is not the user's
  // own file (another user's link or file, a pipe); not for a write over
  // what was read.
  OSErr makeCompanion(std::string_view prefix);
  // The temporary file by its name in the walked folder, through the
  // folder's descriptor (empty while it has no name).
  FileRef temporaryByName() const;
  // Writes count bytes at offset into the temporary file; all or a reason.
  OSErr write(int64_t offset, const void* bytes, size_t count);
  // Writes the whole of the file at `source` into the temporary file, or
  // into its companion.
  OSErr copyFrom(const FileRef& source);
  OSErr copyCompanionFrom(const FileRef& source);
  // Gives the temporary file the old file's mode, owner, group, extended
  // attributes and the rules' codes, flushes it to the disk and gives it
  // the file's name. On a failure the temporary file is removed and the
  // old file is as it was.
  OSErr commit();
  // Removes the temporary file; the old file stays as it was.
  void abandon();
  // After a commit of a write over what was read: the new file's stamp,
  // taken through the descriptor that wrote it (the file this replacement
  // made, whatever stands at the name by the time anyone looks).
  const FileStamp& written() const { return written_; }
  // After a commit that kept a file beside the file's name (another
  // program's save it could not put back, the user's file whose name
  // another item took, a file it could not put back as its disk failed):
  // the name in the same folder it was kept under; empty otherwise.
  const std::string& keptAs() const { return keptAs_; }

private:
  struct Look
  {
    enum Is
    {
      asRead,   // the file begin opened, as it was read
      changed,  // another file, or that file written since
      unknown,  // the disk failed to answer
    } is;
    OSErr error = 0;          // why, when unknown
    bool othersFile = false;  // changed: the file there is another user's
    // What the write says of it.
    OSErr reason() const;
    // What it is kept beside as.
    detail::KeptBeside keptAs() const;
  };

  OSErr openOriginal(UniqueFd named, const struct stat& st);
  int reopenToRead(const UniqueFd& named, const struct stat& st) const;
  OSErr checkOriginal(const struct stat& st) const;
  int originalFd() const;
  OSErr makeTemporary();
  bool nameHolds(const std::string& name, const struct stat& file) const;
  bool nameHoldsTemporary() const;
  uint32_t readToken() const;
  OSErr nameTemporary();
  OSErr nameTemporaryAsAside();
  OSErr probeLinks();
  OSErr checkTarget(struct stat& st) const;
  OSErr takerReason() const;
  Look lookAt(const std::string& name);
  Look lookAtOriginal() const;
  OSErr restoreAside(const std::string& aside, const Look& look);
  OSErr keepAgainstTaker(const std::string& aside);
  OSErr putBackOverNewFile(const std::string& aside);
  OSErr placeIntoName();
  OSErr placeCompanion();
  OSErr exchangeIntoPlace(bool& exchanged);
  OSErr moveAsideIntoPlace();
  OSErr giveNameNoReplace(const std::string& from, bool& taken);
  void keepBeside(const std::string& name, detail::KeptBeside kept);
  bool renameFlagsRefused() const;
  void setAttributes();
  void closeAll();

  FileRef final_;
  FileRef temporary_;
  ReplaceRules rules_;
  UniqueFd folder_;
  struct stat folderStat_ = {};
  UniqueFd fd_;                    // the temporary file
  ReadableFile original_;          // the file replaced, where it may be read
  UniqueFd originalPath_;          // else its O_PATH descriptor
  struct stat originalStat_ = {};  // its status as begin found it
  struct stat asideStatus_ = {};   // its status as the look after its move found it
  struct stat made_ = {};          // the temporary file as made, then as flushed
  std::string tempName_;           // its name in the folder, empty while it has none
  bool temporaryIsAside_ = false;  // that name is the new file's kind of aside
  // What the disk was seen to do: a hard link made, a rename that must not
  // replace made.
  bool linksWork_ = false;
  bool noReplaceWorks_ = false;
  UniqueFd companionFd_;         // the companion file, while it is the replacement's
  std::string companionPrefix_;  // its prefix
  std::string companionOf_;      // the temporary file's name it was made beside
  bool hadOriginal_ = false;
  uint32_t mode_ = 0;
  uint32_t owner_ = 0;
  uint32_t group_ = 0;
  FileStamp written_;
  std::string keptAs_;
};

// A replacement's temporary file, while it has a name, is called
// ".NAME.kvPID-RANDOM-PLACE": NAME the start of the file's name, PID the
// process that made it, RANDOM sixteen hex digits drawn for each name from
// the system's random source, and PLACE twelve hex digits that stand for
// the machine, the boot and the pid namespace of that process, in which
// alone a process id names a process. A folder's temporaries of this PLACE
// whose process is gone are removed at the first replacement in the
// folder; no other name is ever removed.
// This process's PLACE.
const std::string& temporaryPlace();
// Whether `name` is one this process gives the temporary files of a
// replacement of the file called `fileName`.
bool isOwnTemporaryOf(std::string_view fileName, std::string_view name);

// Whether `name` is one a write of the program gives a file it makes
// beside the file it replaces (a temporary file, a file set aside, of any
// machine, boot or version of the program): not a user's file to show.
bool isNameOfAWrite(std::string_view name);

// What writes of earlier runs left in a folder (open at `folderFd`, its
// path `path`), as a listing of it saw them (`names`, those isNameOfAWrite
// tells), looked at as the first write there would: the user's only copy
// set aside goes back to its free name, what a write made goes once its
// process has, the rest is left and said. Once per folder and run, and
// not during a quit. The names put back, for the listing to show.
std::vector<std::string> putBackLeftFiles(int folderFd, const std::string& path,
                                          const std::vector<std::string>& names);

// Why the folder (its status) does not keep what this user makes in it
// his: it is another user's, not the system's (kOthersFolderErr), or others
// may write in it without the sticky bit that keeps each one's names his
// (kSharedFolderErr); 0 when it does. A write in place by name, which
// another user could lead through a link put at that name, is made only
// where this is 0.
OSErr sharedFolderReason(const struct stat& folder);

// Replaces the file's contents with the bytes, as FileReplacement does,
// under the rules (the codes among them).
OSErr replaceFileContents(const FileRef& target, const void* bytes, size_t count,
                          const ReplaceRules& rules = {});
// A failure of the replacement in a few words, for the layers' own reasons
// ("the file is read-only"); the program's alerts take their words from
// its string resources.
std::string replaceFailureText(OSErr err);

// --- Seams for tests ----------------------------------------------------------

// Where a replacement lets a test act on the folder as another program
// or another user would:
// - walked: the folder has just been walked to (`file` is the target, links
//   followed); after this no step names the folder's path again;
// - temporaryNamed: the temporary file has just been given a name in the
//   folder (`file` is that name: at once for a named temporary file, at
//   the commit for an unnamed one);
// - beforeRename: the file is about to be replaced (`file` is the target:
//   after this the stamp is compared and the rename made);
// - afterCompare: the stamp has just been compared (`file` is the target:
//   the rename comes next);
// - setAside: the file replaced has just left the name, moved aside or
//   exchanged (`file` is the name it now has: the looks at it come next);
// - renamed: the new file has just taken the name (`file` is the target).
// With namedTemporaries the temporary file is made under a name at once,
// as on a file system without O_TMPFILE; with renameFlagsRefused every
// rename with a flag (an exchange, a rename that must not replace) is
// refused as a FUSE or network disk refuses it; with foreseenNames the
// random part of each name is drawn from a counter from 0 (a test makes
// the names in advance, as another user who could foresee them would).
// Called on the replacing thread; stays until set again. Never set by the
// program.
enum class ReplaceStep
{
  walked,
  temporaryNamed,
  beforeRename,
  afterCompare,
  setAside,
  renamed,
};
struct ReplaceSeam
{
  bool namedTemporaries = false;
  bool renameFlagsRefused = false;
  bool foreseenNames = false;
  std::function<void(ReplaceStep step, const FileRef& file)> hook = {};
};
void setReplaceSeamForTests(ReplaceSeam seam);
// The name a temporary file of `fileName` would get with the random part
// given (for tests that take names in advance).
std::string temporaryNameForTests(std::string_view fileName, uint64_t random);

}  // namespace kvfs
