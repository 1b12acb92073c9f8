// Compiled sub-trees: type codes, logical inputs and outputs, the table of
// embedded trees, and compiled-tree files.
#include "document/compiledtrees.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "document/filedialogs.h"
#include "document/treefile.h"
#include "foundation/appshell.h"
#include "foundation/bigendian.h"
#include "foundation/iodata.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/tempfolder.h"

namespace compiledtrees_test {

namespace {

using Bytes = std::vector<unsigned char>;

// A Pascal string holds its length in the first byte and has no closing zero, so the text is taken
// by that length.
std::string str(ConstStringPtr s)
{
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The two digits of a code are the inputs and the outputs: 2 and 5 give 'st25' and the extension
// ".cp25". A pair without a code gives 0 and leaves the name as it was.
TEST(CompiledTreeTypes, CodesAndExtensions)
{
  struct Case
  {
    int16_t inputs, outputs;
    const char* code;  // "" for none
    const char* name;  // the name after extension
  };
  const Case cases[] = {
      {1, 5, "", "t"},          {2, 5, "st25", "t.cp25"}, {4, 5, "", "t"}, {3, 5, "st35", "t.cp35"},
      {1, 1, "st11", "t.cp11"}, {4, 4, "st44", "t.cp44"}, {0, 1, "", "t"}, {2, 6, "", "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inputs << " x " << c.outputs);
    Str255 name;
    kvsample::setPascal(name, "t");
    OSType code = getTreeFTYPE(c.inputs, c.outputs, name);
    // fourcc takes an array of exactly five characters, so the pointer is cast to one. That holds
    // for the codes in the table, four letters and the closing zero, and the test before it keeps
    // the cast away from rows without a code.
    EXPECT_EQ(code, c.code[0] ? fourcc(reinterpret_cast<const char(&)[5]>(*c.code)) : 0u);
    EXPECT_EQ(str(name), c.name);
  }
  // The name may be null when just the code is wanted.
  EXPECT_EQ(getTreeFTYPE(2, 5, nullptr), fourcc("st25"));
}

TEST(CompiledTreeTypes, FamilyOfEveryCode)
{
  struct Case
  {
    OSType code;
    int16_t family;
  };
  // The last two codes have no family of their own and fall back to family 1.
  for (Case c : {Case{fourcc("st35"), 14}, Case{fourcc("st41"), 15}, Case{fourcc("st12"), 16},
                 Case{fourcc("st24"), 10}, Case{fourcc("st45"), 1}, Case{fourcc("qjKv"), 1}})
    EXPECT_EQ(getTreeRealTYPE(c.code), c.family);
  // Every code of the table goes to a family with the same inputs and outputs
  // (the five-output three-input cell has no family of its own).
  for (int16_t in = 1; in <= 4; in++)
    for (int16_t out = 1; out <= 4; out++) {
      // Goes from a pair of counts to its code and on to a family, whose own counts must be the
      // pair again.
      int16_t family = getTreeRealTYPE(getTreeFTYPE(in, out, nullptr));
      EXPECT_EQ(smalltree_familyInputs(uint16_t(family)), in);
      EXPECT_EQ(smalltree_familyOutputs(uint16_t(family)), out);
    }
}

// Each test gets a fresh world, an empty sub-tree and a temporary folder. section_ is the work
// buffer the save and load calls need, one whole component section long. The alert sound is
// replaced by a counter, so a refused save can be recognised by its alert, and TearDown puts the
// previous sound back.
class CompiledTreeTest : public testing::Test
{
protected:
  void SetUp() override
  {
    world_ = kvsample::makeWorld();
    doc_ = &world_->doc;
    tree_ = std::make_unique<smalltree>();
    previousAlert_ = SetAlertSoundProc([](bool) { ++alerts_; });
    alerts_ = 0;
  }
  void TearDown() override
  {
    SetAlertSoundProc(previousAlert_);
    arb_Clear(doc_, true, true);
    gKovrelinWorld = nullptr;
  }

  // Static, because the alert callback captures nothing and so cannot reach the fixture object.
  // SetUp sets it to 0, or counts would carry over from one test to the next.
  inline static int alerts_ = 0;
  std::unique_ptr<KovrelinWorld> world_;
  sfuncSystem* doc_ = nullptr;
  std::unique_ptr<smalltree> tree_;
  TempFolder folder_;
  Bytes section_ = Bytes(kComponentSectionSize);
  AlertSoundProc previousAlert_ = nullptr;
};

TEST_F(CompiledTreeTest, LogicalInputsAndOutputs)
{
  smalltree* t = tree_.get();
  kvsample::addComponent(t, kFamily21, 12, 0, {}, {6, 8});
  kvsample::addComponent(t, kFamily21, 15, 0, {}, {6, 7});
  kvsample::addComponent(t, kFamily21, 44, 1, {0, 1}, {1, 1});
  int16_t in = 0, out = 0;
  // Codes 6, 7 and 8 are read on level 0, which makes three inputs; code 6 is read twice but
  // counts once. The root is a single member with one output.
  arb_GetTreeLogicalInOuts(t, &in, &out);
  EXPECT_EQ(in, 3);
  EXPECT_EQ(out, 1);

  // Two inputs and a root group of a two-output then a four-output member.
  auto second = std::make_unique<smalltree>();
  kvsample::addComponent(second.get(), kFamily22, 0, 0, {}, {6, 7});
  kvsample::addComponent(second.get(), kFamily22, 1, 1, {0}, {1, 2});
  kvsample::addComponent(second.get(), kFamily24, 0, 1, {0}, {1, 2});
  arb_GetTreeLogicalInOuts(second.get(), &in, &out);
  EXPECT_EQ(in, 2);
  // The root members of two and four outputs give five logical outputs, not their sum of six.
  EXPECT_EQ(out, 5);

  // A one-input member reading a sub-tree inlet does not count.
  auto third = std::make_unique<smalltree>();
  kvsample::addComponent(third.get(), kFamily11, 0, 0, {}, {14});
  // Code 14 is already a sub-tree inlet, not an input of the main tree. The output count may be
  // left out by passing null.
  arb_GetTreeLogicalInOuts(third.get(), &in, nullptr);
  EXPECT_EQ(in, 0);
}

TEST_F(CompiledTreeTest, InletCodesConvertBothWaysOnLevelZeroOnly)
{
  smalltree* t = tree_.get();
  kvsample::addComponent(t, kFamily42, 0, 0, {}, {6, 7, 8, 9});
  kvsample::addComponent(t, kFamily21, 0, 0, {}, {10, 13});
  kvsample::addComponent(t, kFamily21, 44, 1, {0, 1}, {6, 1});
  // Codes 6 to 9 become 14 to 17, a shift of 8. Codes 10 and 13 lie outside that range and stay,
  // and so does the 6 in component 2, because that component is on level 1. Converting back must
  // not touch the 13 either.
  convertCTinput(t);
  EXPECT_EQ(t->funcs[0].inlets[0].source, 14);
  EXPECT_EQ(t->funcs[0].inlets[3].source, 17);
  EXPECT_EQ(t->funcs[1].inlets[0].source, 10);
  EXPECT_EQ(t->funcs[2].inlets[0].source, 6);
  UnconvertCTinput(t);
  EXPECT_EQ(t->funcs[0].inlets[0].source, 6);
  EXPECT_EQ(t->funcs[0].inlets[3].source, 9);
  EXPECT_EQ(t->funcs[1].inlets[1].source, 13);
}

TEST_F(CompiledTreeTest, SaveThenLoadKeepsInletCodes)
{
  gfunc owner{};
  setFunc(&owner, kFamily42, 3, kBindDefaults);
  owner.A = 0.375;
  smalltree_newCT(doc_, &owner, tree_.get());
  EXPECT_EQ(tree_->typeCode, fourcc("st42"));
  EXPECT_EQ(str(tree_->name), "Untitled");

  Str255 name;
  kvsample::setPascal(name, "Sub");
  // The name is extended in place, so afterwards it is the name of the file. Saving returns 0 on
  // success, while smalltree_load below returns 1.
  ASSERT_EQ(smalltree_save(tree_.get(), &owner, folder_.root(), name, section_.data()), 0);
  EXPECT_EQ(str(name), "Sub.cp42");
  FileRef file = folder_.root().child("Sub.cp42");
  EXPECT_EQ(std::filesystem::file_size(file.path()), kComponentSectionSize);
  EXPECT_EQ(smalltree_getversion(file), kTreeVersion);

  auto loaded = std::make_unique<smalltree>();
  ASSERT_EQ(smalltree_load(loaded.get(), file, 0, section_.data()), 1);
  ASSERT_EQ(loaded->count, 1);
  for (int j = 0; j < 4; j++)
    EXPECT_EQ(loaded->funcs[0].inlets[j].source, 14 + j);
  EXPECT_EQ(loaded->funcs[0].A, 0.375);
  EXPECT_EQ(loaded->funcs[0].funcID, 3);
  EXPECT_EQ(str(loaded->name), "Sub");
}

TEST_F(CompiledTreeTest, NewSubTreeIsItsOwnerAsOneComponent)
{
  doc_->animation.keyCount = 5;
  gfunc owner{};
  setFunc(&owner, kFamily22, 1, kBindDefaults);
  owner.A = -1.25;
  owner.B = 2.5;
  owner.C = 0.125;
  // Key 7 lies beyond the document's five keys and has to be copied all the same.
  owner.keyframes[7] = KVparamTriple{1.0, 2.0, 3.0};
  owner.funcID = kCompiledTreeId;  // the member of a compiled-tree owner is id 0
  smalltree_newCT(doc_, &owner, tree_.get());

  const smalltree& t = *tree_;
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(t.rootLevel, 1);
  EXPECT_EQ(t.kind, 5);
  EXPECT_EQ(t.version, 16);
  EXPECT_EQ(t.selected, 0);
  EXPECT_EQ(t.selection1, 0);
  EXPECT_EQ(t.selection2, 0);
  EXPECT_EQ(t.typeCode, fourcc("st22"));
  const gfunc& g = t.funcs[0];
  EXPECT_EQ(g.family, kFamily22);
  EXPECT_EQ(g.funcID, 0);
  EXPECT_EQ(g.index, 0);
  EXPECT_EQ(g.level, 0);
  EXPECT_EQ(g.displayIndex, 0);
  EXPECT_EQ(g.A, -1.25);
  EXPECT_EQ(g.B, 2.5);
  EXPECT_EQ(g.C, 0.125);
  EXPECT_EQ(g.keyframes[7].A, 1.0);
  EXPECT_EQ(g.keyframes[7].B, 2.0);
  EXPECT_EQ(g.keyframes[7].C, 3.0);
  // All four inlets get a sub-tree code, though the family has two inputs. No component inside the
  // tree feeds the member, so its source pointers are null.
  for (int j = 0; j < 4; j++) {
    EXPECT_EQ(g.inlets[j].source, 14 + j);
    EXPECT_EQ(g.sources[j], nullptr);
  }
}

TEST_F(CompiledTreeTest, ConvertSaveWritesInletsAndLeavesTheTreeAsItWas)
{
  smalltree* t = tree_.get();
  kvsample::addComponent(t, kFamily21, 12, 0, {}, {6, 7});
  kvsample::addComponent(t, kFamily11, 20, 1, {0}, {1});
  Str255 name;
  kvsample::setPascal(name, "Main copy");
  // The inlet codes are converted for the file alone: the tree in memory must still read 6 and 7
  // afterwards.
  ASSERT_EQ(smalltree_convertsave(doc_, t, folder_.root(), name, section_.data()), 0);
  EXPECT_EQ(str(name), "Main copy.cp21");
  EXPECT_EQ(t->funcs[0].inlets[0].source, 6);
  EXPECT_EQ(t->funcs[0].inlets[1].source, 7);
  // The bytes are read directly and not through smalltree_load, to check the layout itself. The
  // two inlet codes of the first component lie at bytes 24 and 26, the high byte first.
  Bytes bytes(kComponentSectionSize);
  std::ifstream(folder_.root().child("Main copy.cp21").path(), std::ios::binary)
      .read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  EXPECT_EQ(be::get_u16(&bytes[4 + 20]), 14);
  EXPECT_EQ(be::get_u16(&bytes[4 + 22]), 15);
  EXPECT_EQ(be::get_u16(&bytes[14212]), 1);  // keyframe count at least 1

  // A tree of one input and five outputs has no type: nothing is written.
  auto five = std::make_unique<smalltree>();
  kvsample::addComponent(five.get(), kFamily11, 0, 0, {}, {6});
  kvsample::addComponent(five.get(), kFamily25, 0, 1, {0}, {1});
  kvsample::setPascal(name, "none");
  // The refusal sounds one alert. No extension is added for such a tree, so a file written by
  // mistake would be called just "none".
  EXPECT_NE(smalltree_convertsave(doc_, five.get(), folder_.root(), name, section_.data()), 0);
  EXPECT_EQ(alerts_, 1);
  EXPECT_FALSE(std::filesystem::exists(folder_.root().path() + "/none"));
}

// What the save dialog was asked, and its answer: the proposed name kept or
// replaced, in a chosen folder, or a cancel.
struct DialogScript
{
  bool confirm = true;
  std::string answerName;  // empty: keep the proposed name
  FileRef folder;
  std::vector<std::string> asked;  // "prompt|type|creator|proposed name" per question
};
// Global, because the dialog is installed as a plain function that has no other way to reach its
// script. A test sets it anew before use.
DialogScript gDialog;

// Stands in for the save dialog. It reads the question from gIOdata and the record, notes it, and
// answers by changing the record's folder and name. It returns 1 to save and 0 to cancel. The
// question is noted before the answer is chosen, so cancelled questions count too.
int16_t ScriptedSave(frefinfos& record)
{
  // A type code holds its first letter in the highest byte, so 'st42' is unpacked from the top
  // down, with a closing zero added.
  const char type[5] = {char(gIOdata.typeList[0] >> 24), char(gIOdata.typeList[0] >> 16),
                        char(gIOdata.typeList[0] >> 8), char(gIOdata.typeList[0]), 0};
  const char creator[5] = {char(gIOdata.creator >> 24), char(gIOdata.creator >> 16),
                           char(gIOdata.creator >> 8), char(gIOdata.creator), 0};
  gDialog.asked.push_back(str(gIOdata.prompt) + "|" + type + "|" + creator + "|" +
                          str(record.name));
  if (!gDialog.confirm)
    return 0;
  record.parent = gDialog.folder;
  if (!gDialog.answerName.empty())
    kvsample::setPascal(record.name, gDialog.answerName.c_str());
  return 1;
}

// The two saves that ask: the prompt, the type code and creator 'Qjtt', the
// name proposed with its extension; the file lands where the user chose; a
// cancel writes nothing; a tree without a type code is refused before any
// question.
TEST_F(CompiledTreeTest, SaveDialogsAskAndWriteWhereChosen)
{
  gDialog = DialogScript{};
  gDialog.folder = folder_.root().child("chosen");
  std::filesystem::create_directories(gDialog.folder.path());
  KV_SetFileDialogs(nullptr, ScriptedSave);
  gfunc owner{};
  setFunc(&owner, kFamily42, 3, kBindDefaults);
  smalltree_newCT(doc_, &owner, tree_.get());
  frefinfos file;
  // The record starts in a different folder from the one the dialog answers with, so finding the
  // file in "chosen" shows that the answer was used.
  file.parent = folder_.root();
  kvsample::setPascal(file.name, "Sub");
  ASSERT_EQ(smalltree_save(tree_.get(), &owner, &file, section_.data()), 0);
  EXPECT_TRUE(std::filesystem::exists(gDialog.folder.child("Sub.cp42").path()));

  auto main = std::make_unique<smalltree>();
  kvsample::addComponent(main.get(), kFamily21, 12, 0, {}, {6, 7});
  // The answer replaces the proposed name completely, extension included.
  gDialog.answerName = "Renamed.cp21";
  kvsample::setPascal(file.name, "Main");
  ASSERT_EQ(smalltree_convertsave(doc_, main.get(), &file, section_.data()), 0);
  EXPECT_TRUE(std::filesystem::exists(gDialog.folder.child("Renamed.cp21").path()));
  // The two prompts differ in one capital letter, and the comparison is exact.
  EXPECT_EQ(gDialog.asked, (std::vector<std::string>{
                               "Save Compiled tree as ...|st42|Qjtt|Sub.cp42",
                               "Save compiled tree as ...|st21|Qjtt|Main.cp21",
                           }));

  // ScriptedSave returns before it touches the record, so the answerName left from above plays no
  // part.
  gDialog.confirm = false;
  kvsample::setPascal(file.name, "Cancelled");
  EXPECT_EQ(smalltree_save(tree_.get(), &owner, &file, section_.data()), userCanceledErr);
  EXPECT_FALSE(std::filesystem::exists(gDialog.folder.child("Cancelled.cp42").path()));

  auto five = std::make_unique<smalltree>();
  kvsample::addComponent(five.get(), kFamily11, 0, 0, {}, {6});
  kvsample::addComponent(five.get(), kFamily25, 0, 1, {0}, {1});
  EXPECT_EQ(smalltree_convertsave(doc_, five.get(), &file, section_.data()), paramErr);
  EXPECT_EQ(alerts_, 1);
  // Three questions: the two saves and the cancelled one. The tree without a type code added an
  // alert but no question.
  EXPECT_EQ(gDialog.asked.size(), 3u);
  // The scripted dialog is taken out again, or later tests in the same process would still be
  // answered by it.
  KV_SetFileDialogs(nullptr, nullptr);
}

TEST_F(CompiledTreeTest, LoadingChecksVersionAndTakesTheFileName)
{
  smalltree* t = tree_.get();
  kvsample::addComponent(t, kFamily21, 12, 0, {}, {6, 9});
  // One section serves for the whole table; each round changes just the version number in its
  // first two bytes.
  smalltree_formattofile(t, section_.data());
  struct Case
  {
    const char* file;
    int16_t version;
    int16_t result;
    const char* name;
    int16_t firstCode;
  };
  // Version 14 is too old and is refused. Versions 15 to 19 have their main-tree inlet codes
  // converted on loading, 6 to 14, while version 20 is taken as it stands. The name comes from the
  // file without its extension, and the long one is cut to 30 characters.
  const Case cases[] = {
      {"v14.cp21", 14, 0, "", 0},
      {"v15.cp21", 15, 1, "v15", 14},
      {"v19.cp21", 19, 1, "v19", 14},
      {"v20.cp21", 20, 1, "v20", 6},
      {"A very long compiled tree name that goes on.cp21", 20, 1, "A very long compiled tree name",
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    be::put_i16(section_.data(), c.version);
    FileRef file = folder_.write(c.file, std::string(section_.begin(), section_.end()));
    auto loaded = std::make_unique<smalltree>();
    // Loading gets a buffer of its own, so that section_ stays as it was for the next round.
    Bytes work(kComponentSectionSize);
    ASSERT_EQ(smalltree_load(loaded.get(), file, 0, work.data()), c.result);
    if (c.result == 0)
      continue;
    EXPECT_EQ(str(loaded->name), c.name);
    EXPECT_EQ(loaded->funcs[0].inlets[0].source, c.firstCode);
  }
  // A file shorter than a section and a file that does not exist are both reported by 0, as an old
  // version is.
  FileRef shortFile = folder_.write("short.cp21", std::string(100, '\0'));
  Bytes work(kComponentSectionSize);
  EXPECT_EQ(smalltree_load(tree_.get(), shortFile, 0, work.data()), 0);
  EXPECT_EQ(smalltree_load(tree_.get(), folder_.root().child("missing"), 0, work.data()), 0);
}

TEST_F(CompiledTreeTest, TheTableNeverTakesASeventeenthTree)
{
  // One owner more than the table has places. Each of the others takes the next free place, and
  // its auxIndex and link must name the same entry of the table.
  gfunc owners[kEmbeddedTrees + 1] = {};
  for (int i = 0; i < kEmbeddedTrees; i++) {
    ASSERT_NE(smalltree_Allocate(doc_, &owners[i]), nullptr);
    EXPECT_EQ(owners[i].auxIndex, i);
    EXPECT_EQ(owners[i].link, doc_->embedded[i]);
  }
  // With the table full the call returns null and the owner's link stays null, so the owner never
  // points to a tree that belongs to another.
  EXPECT_EQ(smalltree_Allocate(doc_, &owners[kEmbeddedTrees]), nullptr);
  EXPECT_EQ(owners[kEmbeddedTrees].link, nullptr);
}

}  // namespace

}  // namespace compiledtrees_test
