// Trees that name an input file, and movies to feed them, for the tests of
// what the browser does with a tree's inputs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

#include "document/engineapi.h"
#include "document/treefile.h"
#include "foundation/fileio.h"
#include "tests/document/sample_tree.h"

namespace kvinputtree {

// Writes, as `treeName` in `folder`, a tree of picture members, member k
// reading input slot k, named inputNames[k]; `scratch` is emptied before
// and after.
inline FileRef writeTreeNaming(sfuncSystem* scratch, const FileRef& folder, const char* treeName,
                               std::initializer_list<const char*> inputNames)
{
  Kovrelin_kill(scratch);
  int16_t slot = 0;
  for (const char* name : inputNames) {
    gfunc* g = kvsample::addComponent(&scratch->tree, kFamily21, 30, 0, {},
                                      {kSourceMasterX, kSourceMasterY});
    g->auxIndex = slot;
    kvsample::setPascal(scratch->inputs[slot].file.name, name);
    scratch->inputs[slot].movieMode = 3;
    ++slot;
  }
  arb_ServiceChanges(scratch, false);
  frefinfos ref;
  ref.parent = folder;
  kvsample::setPascal(ref.name, treeName);
  EXPECT_EQ(arb_WRITE(scratch, &ref, nullptr), 0);
  Kovrelin_kill(scratch);
  return folder.child(treeName);
}

// A movie of `frames` frames (one unless said) made by ffmpeg from the
// lavfi source `source` ("testsrc=size=64x48", "color=c=red:size=32x24"),
// written beside `path` and renamed into place: a file replaced so is
// another file, as a movie another program saves anew is.
inline void writeMovie(const std::string& path, const std::string& source, int frames = 1)
{
  const std::string written = path + ".new.mov";
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i " + source + " -frames:v " +
                         std::to_string(frames) + " -c:v mjpeg '" + written + "'")
                            .c_str()),
            0);
  std::filesystem::rename(written, path);
}

}  // namespace kvinputtree
