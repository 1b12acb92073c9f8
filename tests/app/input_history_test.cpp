// A tree's input picture that was moved to a folder the program found files
// in before is found there when the tree is read (the shell's search through
// its folder history, installed for the document layer).
#include <gtest/gtest.h>

#include "app/filerefs.h"
#include "document/engineapi.h"
#include "document/inputslots.h"
#include "document/treefile.h"
#include "foundation/appshell.h"
#include "foundation/dirlist.h"
#include "platform/stillimage.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/tempfolder.h"

namespace {

void writePicture(const FileRef& file)
{
  std::vector<uint8_t> argb(8 * 6 * 4, 200);
  ASSERT_TRUE(kvimg::encodeFile(file.path(), kvimg::Format::Png, argb.data(), 8 * 4, 8, 6, false));
}

TEST(InputHistory, MovedPictureIsFoundInAHistoryFolder)
{
  TempFolder tmp;
  auto world = kvsample::makeWorld();
  sfuncSystem* doc = &world->doc;
  KV_installInputHooks();
  const AlertSoundProc previousAlert = SetAlertSoundProc([](bool) {});
  writePicture(tmp.root().child("DefaultPicture"));
  if (gDefaultPictureGW == nullptr)
    ASSERT_EQ(Kovrelin_opendefaultpicture(tmp.root()), 0);
  const KVinputResolveProc previous = KV_SetInputResolver(App_resolveSFile);

  // The tree and its picture side by side; then the picture moves away to
  // a folder of the history.
  const FileRef trees = tmp.folder("trees"), pictures = tmp.folder("pictures");
  writePicture(trees.child("input.png"));
  gfunc* g =
      kvsample::addComponent(&doc->tree, kFamily21, 30, 0, {}, {kSourceMasterX, kSourceMasterY});
  g->auxIndex = 4;
  arb_ServiceChanges(doc, false);
  kvsample::setPascal(doc->inputs[4].file.name, "input.png");
  frefinfos ref;
  ref.parent = trees;
  kvsample::setPascal(ref.name, "tree.kovr");
  ASSERT_EQ(arb_WRITE(doc, &ref, nullptr), 0);
  std::filesystem::rename(trees.child("input.png").path(), pictures.child("input.png").path());
  gAppInfos.directoryHistoryCount = 0;
  App_AddtoDirlist(pictures);

  Kovrelin_kill(doc);
  ASSERT_EQ(arb_READ(doc, trees.child("tree.kovr"), true, true, nullptr, nullptr), kTreeReadOK);
  EXPECT_EQ(doc->inputs[4].sourceKind, kInputOwnFile);
  EXPECT_NE(doc->inputs[4].picture, nullptr);
  EXPECT_NE(doc->inputs[4].picture, gDefaultPictureGW);

  // Without the history the default picture stands in.
  gAppInfos.directoryHistoryCount = 0;
  Kovrelin_kill(doc);
  ASSERT_EQ(arb_READ(doc, trees.child("tree.kovr"), true, true, nullptr, nullptr), kTreeReadOK);
  EXPECT_EQ(doc->inputs[4].picture, gDefaultPictureGW);

  Kovrelin_kill(doc);
  KV_SetInputResolver(previous);
  SetAlertSoundProc(previousAlert);
  gKovrelinWorld = nullptr;
}

}  // namespace
