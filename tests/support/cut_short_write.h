// A write-back over a file cut short at one of its steps, as a crash or a
// quit held by the disk cuts it: what the write had set aside stays.
#pragma once

#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/replace.h"

namespace kvtest {

// Writes `bytes` back over `file` (as it is now) in a process of its own,
// which ends as the write reaches `step`; the write exchanges names where
// `exchanges`, else moves the file aside. Whether the step was reached.
inline bool cutShortWriteAt(const FileRef& file, kvfs::ReplaceStep step, bool exchanges,
                            const std::string& bytes)
{
  kvfs::ReadableFile read;
  if (kvfs::openToRead(file.path(), read) != 0)
    return false;
  const kvfs::FileStamp stamp = read.stamp();
  const pid_t child = ::fork();
  if (child == 0) {
    kvfs::setReplaceSeamForTests(
        {.renameFlagsRefused = !exchanges, .hook = [step](kvfs::ReplaceStep at, const FileRef&) {
           if (at == step)
             ::_exit(0);
         }});
    kvfs::FileReplacement r;
    if (r.begin(file, {.onlyOverRead = true, .read = stamp, .onlyWhole = true}) == 0 &&
        r.write(0, bytes.data(), bytes.size()) == 0)
      r.commit();
    ::_exit(1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace kvtest
