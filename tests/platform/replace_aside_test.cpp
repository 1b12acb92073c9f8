// What a write over what was read leaves when it is cut short, and what a
// later run does with it: the user's only copy goes back to its name (on
// this boot or after a reboot, never while a live write holds the name
// aside), a superseded copy and the program's own new file go, and what a
// later run cannot tell stays and is said. The random part of every name a
// write gives a file cannot be foreseen from any state of the program.
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/files.h"
#include "platform/replace.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/cut_short_write.h"

namespace replace_aside_test {

namespace {

namespace fs = std::filesystem;

const std::string kOld = "the tree as it was read";
const std::string kNew = "the tree written back";

kvfs::FileStamp stampNow(const FileRef& file)
{
  kvfs::ReadableFile f;
  return kvfs::openToRead(file.path(), f) == 0 ? f.stamp() : kvfs::FileStamp{};
}

// The names in the folder that hold ".kv".
std::vector<std::string> leftIn(const FileRef& folder)
{
  std::vector<std::string> left;
  for (const std::string& name : namesIn(folder))
    if (name.find(".kv") != std::string::npos)
      left.push_back(name);
  return left;
}

// The file the write cut short set aside under `kind`'s name: ".kvonly"
// for the user's only copy, ".kvnew" for the program's new file (once
// exchanged, the copy it superseded).
std::string asideIn(const FileRef& folder, const std::string& kind)
{
  for (const std::string& name : leftIn(folder))
    if (name.find(kind + "-") != std::string::npos)
      return name;
  return {};
}

// A write-back of kNew over the tree in a process of its own, which ends
// as the write reaches `step` (a crash, a quit held by the disk): what it
// had set aside stays. The step must be reached. The name of the file set
// aside of the kind the step leaves (asideIn), "" where there is none.
std::string cutShortAt(const FileRef& tree, kvfs::ReplaceStep step, bool exchanges)
{
  EXPECT_TRUE(kvtest::cutShortWriteAt(tree, step, exchanges, kNew)) << "the step was not reached";
  return asideIn(tree.parentRef(), exchanges ? ".kvnew" : ".kvonly");
}

// An aside name with one of its marks changed: counted from its end, 3
// the pid namespace, 4 the boot, 5 the machine.
std::string withMarkChanged(const std::string& name, int fromEnd)
{
  size_t end = name.size();
  for (int k = 1; k < fromEnd; ++k)
    end = name.rfind('-', end - 1);
  const size_t start = name.rfind('-', end - 1) + 1;
  std::string changed = name;
  changed[start] = changed[start] == '0' ? '1' : '0';
  return changed;
}

// The first write in the folder of a later run (another file's): the one
// that looks at what an earlier run left. What it said on standard error.
std::string laterRunWritesIn(const FileRef& folder)
{
  testing::internal::CaptureStderr();
  const std::string picture = "a picture";
  EXPECT_EQ(kvfs::replaceFileContents(folder.child("picture.png"), picture.data(), picture.size()),
            0);
  return testing::internal::GetCapturedStderr();
}

// The first listing of the folder in a later run (the browser's, at its
// start): what it put back, and what was said on standard error.
std::pair<std::vector<std::string>, std::string> laterRunListsIn(const FileRef& folder)
{
  std::vector<std::string> names;
  for (const std::string& name : namesIn(folder))
    if (kvfs::isNameOfAWrite(name))
      names.push_back(name);
  testing::internal::CaptureStderr();
  const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::vector<std::string> putBack = kvfs::putBackLeftFiles(fd, folder.path(), names);
  ::close(fd);
  return {putBack, testing::internal::GetCapturedStderr()};
}

// Cut short after the move aside, the tree's name is free and the only copy
// of the user's tree is aside: a later run puts it back, on the same boot
// (its maker gone) and after a reboot; a run that cannot tell (another pid
// namespace, another machine) leaves it and says so. Cut short after an
// exchange, the name holds the new file and the copy aside is superseded:
// a later run removes it, and a tree the user deleted meanwhile stays
// deleted. Cut short before the exchange, the program's own new file goes,
// and a second name of the new file at the tree's name goes too. The later
// run's first look is a write in the folder, or a listing of it.
TEST(ReplaceAside, ALaterRunPutsBackOnlyTheOnlyCopy)
{
  struct Case
  {
    const char* name;
    kvfs::ReplaceStep step;
    bool exchanges;
    int changedMark;            // 0 none, else as withMarkChanged counts
    bool userDeletes;           // the user deletes the tree after the cut
    const char* treeNow;        // null: no tree
    bool said;                  // left and said
    bool linkedAtName = false;  // cut between linking the new file in and removing its name
  };
  const Case cases[] = {
      {"moved aside, same boot", kvfs::ReplaceStep::setAside, false, 0, false, kOld.c_str(), false},
      {"moved aside, another boot", kvfs::ReplaceStep::setAside, false, 4, false, kOld.c_str(),
       false},
      {"moved aside, another pid namespace", kvfs::ReplaceStep::setAside, false, 3, false, nullptr,
       true},
      {"moved aside, another machine", kvfs::ReplaceStep::setAside, false, 5, false, nullptr, true},
      {"moved aside, the new file at the name", kvfs::ReplaceStep::renamed, false, 0, false,
       kNew.c_str(), false},
      {"exchanged, the tree then deleted", kvfs::ReplaceStep::renamed, true, 0, true, nullptr,
       false},
      {"exchanged, another boot, the tree then deleted", kvfs::ReplaceStep::renamed, true, 4, true,
       nullptr, false},
      {"exchanged", kvfs::ReplaceStep::renamed, true, 0, false, kNew.c_str(), false},
      {"named as the new file, not yet exchanged", kvfs::ReplaceStep::beforeRename, true, 0, false,
       kOld.c_str(), false},
      {"the new file linked at the name, its own name left", kvfs::ReplaceStep::beforeRename, true,
       0, false, kNew.c_str(), false, true},
  };
  for (const bool byListing : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (byListing ? ", then listed" : ", then a write"));
      TempFolder tmp;
      const FileRef folder = tmp.folder("trees");
      const FileRef tree = tmp.write("trees/tree.kovr", kOld);
      std::string aside = cutShortAt(tree, c.step, c.exchanges);
      ASSERT_FALSE(aside.empty());
      if (c.changedMark != 0) {
        const std::string changed = withMarkChanged(aside, c.changedMark);
        fs::rename(folder.child(aside).path(), folder.child(changed).path());
        aside = changed;
      }
      if (c.userDeletes)
        fs::remove(tree.path());
      if (c.linkedAtName) {
        fs::remove(tree.path());
        fs::create_hard_link(folder.child(aside).path(), tree.path());
      }
      std::string said;
      if (byListing) {
        const auto [putBack, saidByListing] = laterRunListsIn(folder);
        said = saidByListing;
        const bool wentBack = c.step == kvfs::ReplaceStep::setAside && !c.said;
        EXPECT_EQ(putBack,
                  wentBack ? std::vector<std::string>{"tree.kovr"} : std::vector<std::string>{});
      } else {
        said = laterRunWritesIn(folder);
      }
      if (c.treeNow)
        EXPECT_EQ(TempFolder::read(tree), c.treeNow);
      else
        EXPECT_FALSE(fs::exists(tree.path()));
      EXPECT_EQ(leftIn(folder),
                c.said ? std::vector<std::string>{aside} : std::vector<std::string>{});
      EXPECT_EQ(said.find(aside) != std::string::npos, c.said) << said;
      if (c.said) {
        EXPECT_EQ(TempFolder::read(folder.child(aside)), kOld);
      }
    }
}

// What a write cut short leaves is known by its name, whatever made it
// (another machine, boot or version of the program), so that the browser
// never shows it as a file of the user's; the user's own look-alikes are
// not.
TEST(ReplaceAside, WhatAWriteLeavesIsKnownByItsName)
{
  TempFolder tmp;
  const FileRef tree = tmp.write("trees/tree.kovr", kOld);
  cutShortAt(tree, kvfs::ReplaceStep::setAside, false);
  std::vector<std::string> left = leftIn(tmp.ref("trees"));
  ASSERT_EQ(left.size(), 2u);  // the only copy and the new file
  left.push_back(withMarkChanged(left.front(), 5));
  left.push_back(".tree.kovr.kv123-00000000000000ab-0123456789ab");
  left.push_back(".tree.kovr.kvold-123-00000000000000ab-0123456789ab");
  for (const std::string& name : left)
    EXPECT_TRUE(kvfs::isNameOfAWrite(name)) << name;
  for (const char* name : {"tree.kovr", ".tree.kovr", ".tree.kovr.kv123", "tree.kv1-2-3",
                           ".holiday.kvonly-notes", ".tree.kovr.kv123-0123456789abcdef"})
    EXPECT_FALSE(kvfs::isNameOfAWrite(name)) << name;
}

// A later run never puts a copy back into a name that a live write holds
// aside (the folder's lock held): it waits for a run after the write; a
// copy whose name another file took since, a copy an exchange left that
// was written since, and a file an earlier version of the program set
// aside under a name that does not say what it holds, are each left and
// said.
TEST(ReplaceAside, WhatALaterRunCannotPutBackSafelyItLeaves)
{
  {
    SCOPED_TRACE("a live write holds the folder");
    TempFolder tmp;
    const FileRef tree = tmp.write("trees/tree.kovr", kOld);
    cutShortAt(tree, kvfs::ReplaceStep::setAside, false);
    const int held = ::open(tmp.ref("trees").path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_SH), 0);
    laterRunWritesIn(tmp.ref("trees"));
    EXPECT_FALSE(fs::exists(tree.path()));
    ::close(held);
    // A run after the write (the folder looked at afresh).
    fs::rename(tmp.ref("trees").path(), tmp.ref("again").path());
    laterRunWritesIn(tmp.ref("again"));
    EXPECT_EQ(TempFolder::read(tmp.ref("again/tree.kovr")), kOld);
  }
  struct Case
  {
    const char* name;
    kvfs::ReplaceStep step;
    bool exchanges;
    // Done meanwhile; the name of the file that stays.
    std::string (*meanwhile)(const FileRef& tree, const FileRef& aside);
  };
  const Case cases[] = {
      {"another file took the only copy's name", kvfs::ReplaceStep::setAside, false,
       [](const FileRef& tree, const FileRef& aside) {
         std::ofstream(tree.path()) << "another tree";
         return aside.name;
       }},
      {"the copy an exchange left was written since", kvfs::ReplaceStep::renamed, true,
       [](const FileRef&, const FileRef& aside) {
         std::ofstream(aside.path(), std::ios::app) << " and a save";
         return aside.name;
       }},
      {"an earlier version's copy", kvfs::ReplaceStep::setAside, false,
       [](const FileRef&, const FileRef& aside) {
         const std::string earlier = ".tree.kovr.kvold-1-2-3";
         fs::rename(aside.path(), aside.parentRef().child(earlier).path());
         return earlier;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder tmp;
    const FileRef folder = tmp.folder("trees");
    const FileRef tree = tmp.write("trees/tree.kovr", kOld);
    const std::string aside = cutShortAt(tree, c.step, c.exchanges);
    ASSERT_FALSE(aside.empty());
    const std::string stays = c.meanwhile(tree, folder.child(aside));
    const std::string said = laterRunWritesIn(folder);
    EXPECT_EQ(leftIn(folder), std::vector<std::string>{stays});
    // The name ends with a right double quotation mark (U+201D).
    EXPECT_NE(said.find(stays + "\xE2\x80\x9D in " + folder.path() + " is left as it is"),
              std::string::npos)
        << said;
    EXPECT_NE(TempFolder::read(tree), kOld);
  }
}

// The random part of every name a write gives a file, of its temporary
// file and of the files a write over what was read sets aside, whichever
// way the disk goes: two processes that start from the same state of this
// one draw none alike, so that no name can be foreseen from what ran
// before, whatever the order of the tests.
TEST(ReplaceAside, NoNameCanBeForeseenFromAnyStateOfTheProgram)
{
  auto drawnInAChild = [](const FileRef& folder) {
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe[0]);
      std::string names;
      const auto seamFor = [&](bool exchanges) {
        kvfs::setReplaceSeamForTests({.namedTemporaries = true,
                                      .renameFlagsRefused = !exchanges,
                                      .hook = [&](kvfs::ReplaceStep step, const FileRef& f) {
                                        if (step == kvfs::ReplaceStep::temporaryNamed ||
                                            step == kvfs::ReplaceStep::setAside)
                                          names += f.name + "\n";
                                      }});
      };
      const FileRef tree = folder.child("tree.kovr");
      for (int k = 0; k < 4; ++k) {
        seamFor(true);
        kvfs::replaceFileContents(folder.child("picture.png"), kNew.data(), kNew.size());
        for (const bool exchanges : {true, false}) {
          seamFor(exchanges);
          kvfs::replaceFileContents(tree, kOld.data(), kOld.size(),
                                    {.onlyOverRead = true, .read = stampNow(tree)});
        }
      }
      const ssize_t n = ::write(pipe[1], names.data(), names.size());
      ::_exit(n == ssize_t(names.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
      all.append(buffer, size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return all;
  };
  // The random part: sixteen hex digits between two dashes.
  auto randomParts = [](const std::string& names) {
    std::vector<std::string> parts;
    std::istringstream lines(names);
    for (std::string name; std::getline(lines, name);) {
      size_t found = std::string::npos;
      for (size_t at = name.find('-'); at != std::string::npos; at = name.find('-', at + 1))
        if (name.size() > at + 17 && name[at + 17] == '-' &&
            name.find_first_not_of("0123456789abcdef", at + 1) == at + 17)
          found = at + 1;
      EXPECT_NE(found, std::string::npos) << name;
      if (found != std::string::npos)
        parts.push_back(name.substr(found, 16));
    }
    return parts;
  };
  TempFolder tmp;
  std::vector<std::string> first, second;
  for (std::vector<std::string>* parts : {&first, &second}) {
    const FileRef folder = tmp.folder(parts == &first ? "a" : "b");
    tmp.write((parts == &first ? "a" : "b") + std::string("/tree.kovr"), kOld);
    *parts = randomParts(drawnInAChild(folder));
  }
  ASSERT_GE(first.size(), 16u);
  EXPECT_EQ(first.size(), second.size());
  std::set<std::string> all(first.begin(), first.end());
  all.insert(second.begin(), second.end());
  EXPECT_EQ(all.size(), first.size() + second.size()) << "a name drawn twice";
}

}  // namespace

}  // namespace replace_aside_test
