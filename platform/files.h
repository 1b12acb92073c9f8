// The file-system layer: file references, data forks, Finder-style type and
// creator codes and the application's folders, over POSIX files.
//
// A file reference (`FileRef`) names an item by its parent folder and its
// name; it may name an item that does not exist yet (a file about to be
// created). Its one serialised form is the absolute path in UTF-8.
//
// A fork reference is a small positive number handed out by kvfs::openFork;
// 0 means "not open". Only data forks exist. Forks may be used from any
// thread; the table behind them is locked.
//
// Type and creator codes are four-character codes held big-endian in a
// uint32_t ('TIFF' is 0x54494646).
//
// Results follow the old File Manager: 0 for success, a negative code below
// for a failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diskcalls.h"

struct stat;

using OSErr = int16_t;

// File Manager result codes that the file layer hands back.
inline constexpr OSErr dskFulErr = -34;
inline constexpr OSErr ioErr = -36;
inline constexpr OSErr bdNamErr = -37;  // a name, or the whole path, longer than the system allows
inline constexpr OSErr eofErr = -39;
inline constexpr OSErr tmfoErr = -42;
inline constexpr OSErr fnfErr = -43;
inline constexpr OSErr wPrErr = -44;
inline constexpr OSErr fLckdErr = -45;  // the file is read-only: its owner's write bit is off
inline constexpr OSErr dupFNErr = -48;
inline constexpr OSErr rfNumErr = -51;
// The bad-parameter code (-50) is foundation/handles.h's paramErr; the
// platform layer spells it kvfs::kParamErr.
inline constexpr OSErr permErr = -54;
inline constexpr OSErr wrPermErr = -61;
inline constexpr OSErr dirNFErr = -120;
inline constexpr OSErr notAFileErr = -1302;  // a folder where a file is expected
inline constexpr OSErr errFSNoMoreItems = -1417;

// Fork permissions as the old File Manager numbered them.
inline constexpr int8_t fsCurPerm = 0;  // read/write when allowed, else read
inline constexpr int8_t fsRdPerm = 1;
inline constexpr int8_t fsWrPerm = 2;
inline constexpr int8_t fsRdWrPerm = 3;

// A reference to a file or folder: the absolute path of its parent folder and
// its name (UTF-8). The root folder has parent "/" and an empty name.
struct FileRef
{
  std::string parent;
  std::string name;

  // An empty reference names nothing.
  bool empty() const { return parent.empty() && name.empty(); }
  // The absolute path ("" for an empty reference).
  std::string path() const;
  // The reference of an item inside this folder.
  FileRef child(std::string_view childName) const;
  // The reference of the folder that holds this item.
  FileRef parentRef() const;

  // The serialised form: the absolute path.
  std::string serialise() const { return path(); }
  // A reference from a path; a relative path is taken from the current
  // folder, "." and ".." parts are resolved lexically. An empty text gives an
  // empty reference.
  static FileRef fromPath(std::string_view path);
};

bool operator==(const FileRef& a, const FileRef& b);

// What a folder listing or a catalog query tells about one item.
struct FileInfo
{
  bool isFolder = false;        // the item itself is a folder (symbolic links are not)
  bool isLink = false;          // a symbolic link: the old system's alias
  bool targetIsFolder = false;  // the item, links followed, is a folder
  bool targetIsFile = false;    // the item, links followed, is a regular file
  int64_t size = 0;             // the regular file's size in bytes, links followed (else 0)
  uint32_t fileType = 0;        // the stored type code, 0 when none was stored
  uint32_t creator = 0;         // the stored creator code, 0 when none was stored
};

struct FolderEntry
{
  std::string name;
  FileInfo info;
};

namespace kvfs {

inline constexpr OSErr kParamErr = -50;
// The system took fewer bytes than asked and named no reason (a code of our
// own: the old File Manager had none for it).
inline constexpr OSErr kShortWriteErr = -2100;
// A pipe, a device or a socket where a file is expected (ours too).
inline constexpr OSErr kSpecialFileErr = -2101;
// A file whose open or read would wait (a kernel log read before it has
// more, a file a lease holds, a file system that does not answer): refused
// at once, never waited on (ours).
inline constexpr OSErr kNoAnswerErr = -2102;
// A file whose size or modification time changed while it was read: what
// was read may be half old, half new (ours).
inline constexpr OSErr kChangedErr = -2103;
// A quit was asked for before a folder's listing was done: the listing
// holds only the items read by then (ours).
inline constexpr OSErr kQuitErr = -2104;
// A symbolic link whose links lead round in a circle, never to a file
// (ours: the old system's aliases could not).
inline constexpr OSErr kLinkLoopErr = -2105;
// Refusals of a replacement that may only replace a file whole (ours):
// the file has other names (hard links), which a new file would part from
// it; it belongs to another user, whose file a new one would take; the
// folder lets another user rename or remove what it holds, who could swap
// a name under the write; a symbolic link on the way was made by another
// user, who may point it at any file.
inline constexpr OSErr kHardLinkedErr = -2106;
inline constexpr OSErr kOthersFileErr = -2107;
inline constexpr OSErr kSharedFolderErr = -2108;
inline constexpr OSErr kOthersLinkErr = -2109;
// The folder belongs to another user, who may rename or remove what it
// holds (ours).
inline constexpr OSErr kOthersFolderErr = -2110;
// Every name tried for a replacement's temporary file was taken: other
// users hold them (ours).
inline constexpr OSErr kNamesTakenErr = -2111;
// The disk does not show the file's extended attributes and ACLs (a
// network disk that may keep them on its server): a new file would lose
// them, so a replacement that may only keep the file whole refuses (ours).
inline constexpr OSErr kHiddenAttributesErr = -2112;
// While a write over what was read had the file moved aside, a file of
// another user took its name (kTakenByOtherUserErr), or an item of the
// user's own that is no save (a link, a folder: kNameTakenErr); the
// user's file is kept beside it (ours).
inline constexpr OSErr kTakenByOtherUserErr = -2113;
inline constexpr OSErr kNameTakenErr = -2114;
// The disk can neither refuse to replace a name (rename flags) nor give a
// file a second name (hard links): a write over what was read could not
// give the new file the name without risking a save landing there, and
// is not made (ours).
inline constexpr OSErr kNoSafeNameErr = -2115;
// The system does not show this process's open files (/proc), through
// which a write is held, and the path's text could be turned elsewhere by
// another user (a folder on the way that is not this user's or root's
// alone): the write is not made (ours).
inline constexpr OSErr kNoOpenFilesErr = -2116;

// The layer's code for a system error number (errno).
OSErr errnoToOSErr(int e);

// --- Queries -------------------------------------------------------------

bool exists(const FileRef& ref);         // links followed
bool isFolder(const FileRef& ref);       // links followed
bool isRegularFile(const FileRef& ref);  // links followed
// A symbolic link there whose links lead round in a circle: it is there,
// but names no file.
bool isLinkLoop(const FileRef& ref);
// Fills info for an existing item; fnfErr when it does not exist.
OSErr getInfo(const FileRef& ref, FileInfo& info);

// Creates a folder; dupFNErr when an item of that name exists already.
OSErr createFolder(const FileRef& ref);

// The items of a folder (without "." and ".."), sorted by name byte-wise.
// err receives 0, or the reason the folder could not be read. A quit
// (kvquit::requested) ends the listing between two items: a folder of
// many items never holds the program's end up (err: kQuitErr).
std::vector<FolderEntry> listFolder(const FileRef& folder, OSErr* err = nullptr);

// What a folder's listing says of an item's kind without asking its status:
// kUnknown where the file system does not say (a link is never followed).
enum class ListedKind : uint8_t
{
  kFolder,
  kFile,
  kLink,
  kOther,
  kUnknown
};
struct ListedName
{
  std::string name;
  ListedKind kind = ListedKind::kUnknown;
};
// The names of a folder's items, sorted, ended and failing as listFolder's,
// with the kind the listing gives: no item's status is asked and no stored
// code read, for walks that look closer at few of the items.
std::vector<ListedName> listFolderNames(const FileRef& folder, OSErr* err = nullptr);

// Identity of a folder on disk (device and inode), to notice loops of links.
struct FolderId
{
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FolderId&) const = default;
};
bool folderId(const FileRef& folder, FolderId& id);

// --- Type and creator codes ----------------------------------------------

// The type code that a name's last four characters give ('qjKv' for tree
// documents ending "kovr" or "elev"); 0 when the table has no entry or the
// name is shorter than five bytes. Case matters. Audio names: .aif, .aiff,
// .aifc, .wav, .caf, .au and .snd ('NeXT'), .m4a, .mp3.
uint32_t typeFromName(std::string_view name);

// The type a file's own bytes give, the platform's stand-in for the stored
// type code that a file copied from anywhere lacks: the code 'qjKv' at byte
// 14,220, where the desktop's MIME magic looks for a tree, gives 'qjKv';
// the same code in a file of exactly one component section (14,264 bytes)
// is a compiled tree, 'stNM' when its name ends ".cpNM" in any case (N
// inputs 1 to 4, M outputs 1 to 5, as the compiled-tree types run), else no
// type. Only a regular file long enough to hold the code is read (info as
// getInfo gives it), with one read of its 4 bytes, the file opened as
// openToRead opens it (never waited on); 0 for anything else.
uint32_t typeFromContents(const FileRef& ref, const FileInfo& info);
// Whether typeFromContents would read the item: a regular file (links
// followed) of at least 14,224 bytes.
bool mayTypeFromContents(const FileInfo& info);
// A type that typeFromContents can give ('qjKv' or a compiled-tree code).
bool isContentsType(uint32_t type);
inline constexpr int64_t kTreeCodeOffset = 14220;
inline constexpr int64_t kCompiledTreeFileSize = 14264;

// Stores the type and creator codes on the item as extended attributes
// (user.kovrelin.type, user.kovrelin.creator). A file system without
// extended attributes is tolerated: the codes are then not kept, and the
// result is still 0. Other failures (missing item) give their code.
OSErr setTypeAndCreator(const FileRef& ref, uint32_t type, uint32_t creator);
// The codes a writer marks a new file with (0: none).
struct TypeCodes
{
  uint32_t type = 0;
  uint32_t creator = 0;
};
// Reads the stored codes; each is 0 when none was stored.
void readTypeAndCreator(const std::string& path, uint32_t& type, uint32_t& creator);
// Whether the disk of the open folder `folderFd` may keep stored codes: a
// disk without extended attributes (most far disks) says so of the folder
// itself, and then none of its files need be asked.
bool keepsStoredCodes(int folderFd);

// --- Reading a file a user or a tree names ------------------------------------

// What identifies a file's contents as read: a reader that keeps what it
// decoded can tell by it whether the file has changed since. The status
// change time is set by the system at every write, and no user can set it
// back: a file rewritten in place whose modification time was set back
// (touch -r) still has a stamp of its own.
struct FileStamp
{
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;       // modification time, nanoseconds since the epoch
  int64_t statusChangedNs = 0;  // status change time, nanoseconds since the epoch
  bool operator==(const FileStamp&) const = default;
};

// A regular file open for reading; the descriptor closes with the object.
// Its reads never wait (the descriptor keeps O_NONBLOCK), never reach past
// the size the file had when it was opened, and check after each read that
// the file is still as it was then (its stamp): a file another program
// writes meanwhile is refused, not read half old, half new.
class ReadableFile
{
public:
  ReadableFile() = default;
  ~ReadableFile();
  ReadableFile(ReadableFile&& other) noexcept;
  ReadableFile& operator=(ReadableFile&& other) noexcept;
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const FileStamp& stamp() const { return stamp_; }
  int64_t size() const { return stamp_.size; }
  // Hands the descriptor over to a library that closes it itself (it stays
  // non-blocking; the bounds of readAt are then the library's to keep).
  int release();
  // Reads up to count bytes at offset, never past size(): the number read
  // (fewer than count only at that size), or -1 with the reason in *err when
  // given: kNoAnswerErr (the read would wait), kChangedErr (the file grew,
  // shrank or was written since it was opened), ioErr and the like.
  int64_t readAt(int64_t offset, void* buffer, size_t count, OSErr* err = nullptr) const;
  // The whole file as it was when opened, when it holds at most maxBytes
  // bytes: 0, kParamErr for a larger file, or readAt's reasons.
  OSErr readAll(std::vector<unsigned char>& bytes, int64_t maxBytes) const;
  // Whether the file's size, modification time or status change time is
  // no longer what it was when opened (another program wrote it since);
  // false when its status cannot be had.
  bool changedSinceOpened() const;

private:
  friend OSErr openToRead(const std::string& path, ReadableFile& file);
  friend OSErr adoptToRead(int fd, ReadableFile& file);
  int fd_ = -1;
  FileStamp stamp_;
};

// Opens the file at `path` (links followed) for reading, the one way every
// reader of a user's file opens it: the open never waits (a pipe without a
// writer, a device, a socket), and only a regular file is kept open.
// Results: 0; fnfErr (missing, or a dangling link), dirNFErr, permErr (no
// permission), notAFileErr (a folder), kSpecialFileErr (a pipe, a socket or
// a device), bdNamErr, tmfoErr, ioErr.
OSErr openToRead(const std::string& path, ReadableFile& file);
// Takes over a descriptor that a reader was handed already open (the
// picture decoder's standard input): kept when it is a regular file, as
// openToRead keeps one; otherwise closed, with openToRead's result.
OSErr adoptToRead(int fd, ReadableFile& file);
// Why openToRead or a read refused a file, in a few words ("it is a pipe
// or a device, not a file", "it does not answer", "it changed while it was
// read").
std::string readFailureText(OSErr err);

// --- Data forks -----------------------------------------------------------

// Opens the data fork of an existing regular file; 0 on any failure (err
// receives the reason when asked). Folders (notAFileErr), devices and pipes
// (kSpecialFileErr) are refused, and a file whose open would wait
// (kNoAnswerErr). Its reads are bounded as ReadableFile's are: never
// waited on, never past the size it had when opened or was given by this
// fork's own writes, and refused once another program changed it.
int16_t openFork(const FileRef& ref, int8_t permission, OSErr* err = nullptr);
// Creates the file when it is missing (exclusive create) and reports whether
// it did; an existing item is left as it is.
OSErr createFile(const FileRef& ref, bool& created);
// Opens the file for writing in place, made where it is missing (with
// `codes`, and `created` set): its folder walked as a replacement walks it
// (a link on the way followed only where this user or root made it), the
// item at the name looked at before anything opens it: only a regular
// file, opened again as that same file (never a pipe or a device, whose
// open alone may act; never a link put at its name), and where other
// users may make names in the folder (the sticky bit too) only this
// user's own with no other hard link (kOthersFileErr, kHardLinkedErr).
// A fork as openFork gives, or 0 with the reason.
int16_t openForkToWrite(const FileRef& ref, const TypeCodes& codes, bool* created = nullptr,
                        OSErr* err = nullptr);
OSErr closeFork(int16_t fork);
// Reads up to count bytes at offset; actual receives how many were read.
// Returns eofErr when the end of the fork came first, kNoAnswerErr for a
// read that would wait, kChangedErr when another program changed the file
// since it was opened.
OSErr readFork(int16_t fork, int64_t offset, size_t count, void* buffer, size_t& actual);
// Writes count bytes at offset; all or an error.
OSErr writeFork(int16_t fork, int64_t offset, size_t count, const void* buffer);
// The size the fork's reads are bounded by: the file's at the opening, or
// as this fork's own writes left it.
OSErr forkSize(int16_t fork, int64_t& size);
OSErr setForkSize(int16_t fork, int64_t size);

// Removes a file (not a folder).
OSErr deleteFile(const FileRef& ref);
// Renames an item inside its folder; an item of the new name is never
// replaced (dupFNErr), even one made at the same moment by another program.
OSErr renameItem(const FileRef& ref, std::string_view newName);

// --- Links and reach ------------------------------------------------------

// The file a path names once its symbolic links are followed (a link to a
// link too); the path itself when it is no link. The file need not exist.
// ELOOP-like chains (more than 40 links) give fnfErr.
OSErr resolveLinks(const FileRef& ref, FileRef& resolved);
// resolveLinks for a write: a link that neither this user nor the system
// made is not followed (kOthersLinkErr).
OSErr resolveLinksToWrite(const FileRef& ref, FileRef& resolved);

// Why the item cannot be reached (links followed): 0 when it exists, else
// fnfErr when it does not, permErr when a folder on its way may not be
// searched, and the like.
OSErr reachItem(const FileRef& ref);
// Why the folder's items cannot be listed and opened: 0 when it may be read
// and searched, else the reason (permErr for a folder of mode 000).
OSErr canListFolder(const FileRef& folder);

// --- Failure seam for tests ------------------------------------------------

// A failure the file layer makes its writes meet, for tests that must see
// a write fail without a full disk or a second user. noSpace fails every
// write through the layer (forks, FileReplacement::write) and every
// FileReplacement::commit with dskFulErr; permissionDenied makes creating
// files (createFile, FileReplacement::begin) and listing folders fail with
// permErr; shortWrite lets a write store half its bytes, then report
// kShortWriteErr. Stays until set to none. Never set by the program.
enum class WriteFault
{
  none,
  noSpace,
  permissionDenied,
  shortWrite,
};
void setWriteFaultForTests(WriteFault fault);

// --- Application folders --------------------------------------------------

// The running executable (from /proc/self/exe; where the system has no
// /proc, the name it was started by, its links resolved), and the folder
// that holds it; empty references where neither can be told.
FileRef executablePath();
FileRef executableFolder();
// The run-time resources: Resources/ beside the executable, else
// ../share/kovrelin/Resources under it; an empty reference when neither
// exists.
FileRef resourcesFolder();
// The user's configuration folder by the desktop's rules, as GLib
// implements them: $XDG_CONFIG_HOME, else .config in the home folder, which
// GLib takes from HOME, or from the password database when HOME is unset. A
// relative XDG_CONFIG_HOME counts as unset, as the rules say; a relative
// home gives no folder (an empty reference, and `why` says so). Never the
// current folder. XDG_CONFIG_HOME is read at every call; the home folder
// once per process, as GLib reads it.
FileRef userConfigFolder(std::string* why = nullptr);
// The preferences folder inside a configuration folder: its "kovrelin",
// when it can be used: it is a folder this process may write in, or it can
// be made (with the configuration folder when that is missing too) in a
// folder this process may write in. Otherwise an empty reference, and `why`
// says why in words: "/home/ann does not exist", "/home/ann/.config is not
// a folder", "/home/ann cannot be written: permission denied". Nothing is
// made here.
FileRef preferencesFolderIn(const FileRef& configFolder, std::string* why = nullptr);
// preferencesFolderIn(userConfigFolder()).
FileRef preferencesFolder(std::string* why = nullptr);

}  // namespace kvfs
