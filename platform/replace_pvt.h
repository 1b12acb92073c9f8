// What the replacement's two modules share (replace.cpp, the steps of a
// write; replace_asides.cpp, the names of the files a write makes beside
// the one it replaces and what a later run does with those it left). Not
// for use outside platform/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "platform/files.h"
#include "platform/pathwalk.h"

namespace kvfs::detail {

// --- Names ------------------------------------------------------------------

// A temporary file, while it has a name: ".NAME.kvPID-RANDOM-PLACE" (see
// replace.h). Its stem (".NAME.kvPID-") and a whole name.
std::string temporaryStem(std::string_view fileName, pid_t pid);
std::string temporaryName(std::string_view fileName, std::string_view random);
// Sixteen hex digits drawn from the system's random source (or, under the
// test seam's foreseen names, from a count).
std::string randomPart();
// The twelve hex digits that stand for this process's machine, boot and
// pid namespace.
const std::string& processPlace();
// The process that made a temporary file of this place, from its name; 0
// for any other name.
pid_t makerOfTemporary(std::string_view name);

// What a file set aside by a write over what was read holds, as its name
// says.
enum class AsideKind
{
  // The user's file, moved from its name while the new one takes it: the
  // only copy until the new file holds the name.
  onlyCopy,
  // The program's new file, named so before it is exchanged with the file
  // at the name; once exchanged, the file it superseded.
  newFile,
};

// What a file kept beside the file's name is, as the name it is kept
// under says: "NAME (another program's save)", "NAME (another user's
// file)", "NAME (yours, its name taken)".
enum class KeptBeside : int
{
  save,        // another program's save of the user's (his own file)
  othersFile,  // a file of another user that had the name
  yours,       // the user's file, whose name another item took meanwhile
};

// What a later run compares a file set aside with: its inode, size and
// modification time (none of which a rename changes), hashed.
uint32_t identityToken(uint64_t inode, int64_t size, int64_t modifiedNs);
uint32_t identityToken(const struct stat& st);

// The name of a file set aside from `fileName`:
// ".NAME.kvKIND-PID-RANDOM-MACHINE-BOOT-NS-NEW-READ", KIND "only" or
// "new", PID this process, RANDOM sixteen hex digits, MACHINE, BOOT and NS
// eight hex digits each for this machine, boot and pid namespace ("x"s
// where the system does not say), NEW the token of the new file and READ
// that of the file as it was read.
std::string asideName(std::string_view fileName, AsideKind kind, uint32_t newToken,
                      uint32_t readToken);

// Whether `name` is one a write of the program gives a file it makes
// beside another (a temporary file, a file set aside, of any machine,
// boot or version of the program).
bool isNameOfAWrite(std::string_view name);

// --- What a later run does -----------------------------------------------------

// At the first replacement in a folder (not during a quit): the temporary
// files an earlier process of this place left are removed, and the files
// it set aside are looked at, each by what its name says it holds: the
// user's only copy goes back to its name where that name is free and no
// live write holds it aside (its maker gone, on this boot or an earlier
// one); a superseded copy or the program's new file is removed once its
// maker is gone; a file a later run cannot tell (another machine or pid
// namespace, a name cut short, a file changed since) is left, and said on
// standard error. Once per folder and run; `namesRead`, where given, are
// the folder's names of writes as a listing just read them, else they are
// read. The names of the user's files put back.
std::vector<std::string> sweepLeftFiles(int folderFd, const struct stat& folder,
                                        const std::string& path,
                                        const std::vector<std::string>* namesRead = nullptr);

// A lock on a folder that a write holds (shared) while its file is set
// aside, so that a later run's put-back (exclusive, never waited for)
// never lands in a name a live write holds aside. Where the folder's
// descriptor cannot be locked (an O_PATH one, a network disk that refuses
// locks on folders) it is not held, and unsupported() says so.
class FolderLock
{
public:
  FolderLock(int folderFd, bool exclusive);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return held_; }
  bool unsupported() const { return unsupported_; }

private:
  int fd_;
  UniqueFd opened_;  // the folder opened to be locked, where it was held by O_PATH
  bool held_ = false;
  bool unsupported_ = false;
};

// --- The seam ----------------------------------------------------------------------

// Whether the test seam asks for foreseen names; if so `value` is the next
// count.
bool foreseenRandom(uint64_t& value);

}  // namespace kvfs::detail
