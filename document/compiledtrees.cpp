// Compiled sub-trees: type codes, logical inputs and outputs, the document's
// table of embedded trees, inlet codes, sections and compiled-tree files.

#include "document/compiledtrees.h"

#include <algorithm>
#include <string>
#include <vector>

#include "document/filedialogs.h"
#include "document/treefile.h"
#include "document/treefile_pvt.h"
#include "engine/catalog.h"
#include "engine/treemanage.h"
#include "engine/treesection.h"
#include "foundation/appshell.h"
#include "foundation/bigendian.h"
#include "foundation/fileio.h"
#include "foundation/filenames.h"
#include "foundation/handles.h"

namespace {

// Gates the inlet conversion on reading. smalltree_formatdata leaves inlet codes as the section
// has them, so each caller, smalltree_GetInFile and smalltree_load, has to compare the version
// with this and run convertCTinput itself.
constexpr int16_t kFirstCurrentInletVersion = 20;  // below it inlets are codes 6..9
constexpr int16_t kFirstBalancedVersion = 16;
constexpr int16_t kNewTreeVersion = 16;
constexpr int kOldInletFirst = 6;
constexpr int kOldInletLast = 9;
// Maps 6 to 14 and 9 to 17. The old and new ranges do not overlap, so running convertCTinput on
// codes already moved leaves them alone.
constexpr int kInletShift = kSourceSubtreeInlet1 - kOldInletFirst;  // 8

// One cell of the type-code table: the code and the family that stands for it.
struct TreeType
{
  int inputs;
  int outputs;
  uint16_t family;
};

// No pair of counts and no family occurs twice, so getTreeFTYPE and getTreeRealTYPE can both stop
// at the first match. Keep it so when adding a row, or one direction of the lookup will hide an
// entry.
constexpr TreeType kTreeTypes[] = {
    {1, 1, 1},  {1, 2, 16}, {1, 3, 17}, {1, 4, 18}, {2, 1, 2}, {2, 2, 3},
    {2, 3, 7},  {2, 4, 10}, {2, 5, 13}, {3, 1, 4},  {3, 2, 5}, {3, 3, 8},
    {3, 4, 11}, {3, 5, 14}, {4, 1, 15}, {4, 2, 6},  {4, 3, 9}, {4, 4, 12},
};

constexpr OSType typeCode(char first, char second, int inputs, int outputs)
{
  // Two inputs and three outputs with 's', 't' give the bytes 's' 't' '2' '3', first character
  // highest. Each count must be a single digit, since it is simply added to '0'.
  return (OSType(uint8_t(first)) << 24) | (OSType(uint8_t(second)) << 16) |
         (OSType(uint8_t('0' + inputs)) << 8) | OSType(uint8_t('0' + outputs));
}

bool isOneInputFamily(uint16_t family)
{
  return KV_familyInputs(family) == 1;
}

unsigned char* sectionNameField(unsigned char* section)
{
  return section + kSectionNameOffset;
}

void writeSectionName(const smalltree* tree, unsigned char* section)
{
  kvtreefile::writePascal(tree->name, sectionNameField(section), kSectionNameSize);
}

void setPascal(StringPtr out, size_t capacity, const std::string& text)
{
  // The capacity includes the length byte, so it must be at least 1; a capacity of 0 would wrap
  // around. Longer text is cut by bytes, without regard to UTF-8 characters.
  size_t n = std::min(text.size(), capacity - 1);
  out[0] = uint8_t(n);
  std::copy_n(text.data(), n, out + 1);
}

// Cuts a Pascal string to at most `max` bytes without splitting a UTF-8
// character.
void cutPascal(StringPtr s, size_t max)
{
  size_t n = s[0];
  if (n <= max)
    return;
  n = max;
  // s[n + 1] is the first byte dropped; while it is a continuation byte, the cut lies inside a
  // character and moves back. With max 30 and a two-byte character at 30 and 31, s[31] is a
  // continuation, n becomes 29, and s[30] is a lead byte, so 29 bytes stay.
  while (n > 0 && (s[n + 1] & 0xC0) == 0x80)
    n--;
  s[0] = uint8_t(n);
}

OSErr writeCompiledTreeFile(const unsigned char* section, const FileRef& folder,
                            ConstStringPtr name, OSType type)
{
  // Only a result of 1 counts as success; every other outcome is reported as the same ioErr.
  int16_t ok = xWriteBuffer(section, int32_t(kComponentSectionSize), folder, name, type,
                            kCompiledTreeCreator);
  return ok == 1 ? 0 : ioErr;
}

// Takes a sub-tree back from its owner and the document's table and frees it:
// a component whose section is refused stays without a sub-tree rather than
// owning an empty one.
void releaseSubtree(sfuncSystem* doc, gfunc* owner)
{
  auto* tree = static_cast<smalltree*>(owner->link);
  // The table entry is cleared before the tree is freed, so the table never points at freed memory
  // and smalltree_Allocate can use the entry again.
  std::replace(std::begin(doc->embedded), std::end(doc->embedded), tree,
               static_cast<smalltree*>(nullptr));
  arb_DisposeSubTree(tree);
  owner->link = nullptr;
  // 0 is also the number of the table's first entry, so it is the null link, not this value, that
  // marks a component without a sub-tree.
  owner->auxIndex = 0;
}

}  // namespace

// ---- Type codes ------------------------------------------------------------

OSType getTreeFTYPE(int16_t inputs, int16_t outputs, StringPtr name)
{
  for (const TreeType& t : kTreeTypes) {
    if (t.inputs != inputs || t.outputs != outputs)
      continue;
    // The caller's name is changed in place, and only once a pair has matched; when 0 is returned
    // the name is as it was. Type 'st23' goes with extension "cp23".
    if (name)
      ConcatExtension(name, typeCode('c', 'p', inputs, outputs), 4);
    return typeCode('s', 't', inputs, outputs);
  }
  return 0;
}

int16_t getTreeRealTYPE(OSType type)
{
  for (const TreeType& t : kTreeTypes)
    if (typeCode('s', 't', t.inputs, t.outputs) == type)
      return int16_t(t.family);
  // This is also the answer for 'st11', so a caller cannot tell an unknown code from a tree with
  // one input and one output.
  return kFamily11;
}

int16_t smalltree_familyInputs(uint16_t family)
{
  int n = KV_familyInputs(family);
  return int16_t(n == 0 ? 2 : n);
}

int16_t smalltree_familyOutputs(uint16_t family)
{
  // A family for which both lookups give 0 counts as 2 inputs and 5 outputs, which has the type
  // code 'st25'.
  int n = KV_familyOutputs(family);
  return int16_t(n == 0 ? 5 : n);
}

void arb_GetTreeLogicalInOuts(const smalltree* tree, int16_t* inputs, int16_t* outputs)
{
  // The stored count is clamped before it bounds a loop, so a bad value cannot run past the slots.
  int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  // Inputs: what the level-0 components read.
  int sum = 0, counted = 0, largestCode = kOldInletFirst;
  for (int i = 0; i < count; i++) {
    const gfunc& g = tree->funcs[i];
    if (g.level != 0)
      continue;
    if (isOneInputFamily(g.family)) {
      // A one-input component counts only if its inlet reads a code up to 9. The new codes 14 to
      // 17 fail this test, so the tree must still hold its inputs as 6 to 9 when it is measured.
      if (g.inlets[0].source > kOldInletLast)
        continue;
      sum += 1;
      largestCode = std::max<int>(largestCode, g.inlets[0].source);
    } else {
      // Wider families add their full input count whatever their inlets read; the codes only serve
      // to find the highest input used.
      sum += smalltree_familyInputs(g.family);
      for (const inletinfos& in : g.inlets)
        if (in.source <= kOldInletLast)
          largestCode = std::max<int>(largestCode, in.source);
    }
    counted++;
  }
  // Several components may share inputs, so their sum can be too high; the highest code then
  // decides, 6 meaning one input and 9 meaning four. Two 2-input components reading codes 6 and 7
  // sum to 4, but the largest code 7 gives 2. A lone component, or a sum of at most 2, keeps its
  // sum.
  if (counted >= 2 && sum > 2)
    sum = largestCode - 5;
  *inputs = int16_t(sum);
  if (!outputs)
    return;

  // Outputs: the root group at the end of the tree.
  int total = 0, groupSize = 0;
  // An empty tree reports 0 inputs and 0 outputs, for which getTreeFTYPE has no code, so the
  // convert-and-save calls refuse it.
  if (count > 0) {
    uint8_t rootLevel = tree->funcs[count - 1].level;
    for (int i = count - 1; i >= 0 && tree->funcs[i].level == rootLevel; i--, groupSize++)
      total += smalltree_familyOutputs(tree->funcs[i].family);
  }
  // A root pair with 2 and 4 outputs would sum to 6, which has no type code; with two inputs it is
  // reported as 5 and becomes 'st25'. The test of groupSize comes before the slot reads because it
  // guarantees that slot count - 2 exists.
  if (sum == 2 && groupSize == 2 && smalltree_familyOutputs(tree->funcs[count - 2].family) == 2 &&
      smalltree_familyOutputs(tree->funcs[count - 1].family) == 4)
    total = 5;
  *outputs = int16_t(total);
}

// ---- Sub-trees of a document ------------------------------------------------

smalltree* smalltree_Allocate(sfuncSystem* doc, gfunc* owner)
{
  auto* free = std::find(std::begin(doc->embedded), std::end(doc->embedded), nullptr);
  if (free == std::end(doc->embedded))
    return nullptr;
  // The table is searched first, and table and owner change only after this succeeds, so a null
  // return leaves both as they were.
  smalltree* tree = arb_NewSubTree();
  if (!tree)
    return nullptr;
  *free = tree;
  // Without an owner, the table entry is the only link to the tree besides the returned pointer.
  if (owner) {
    owner->link = tree;
    owner->auxIndex = int16_t(free - std::begin(doc->embedded));
  }
  return tree;
}

void smalltree_newCT(sfuncSystem* doc, gfunc* owner, smalltree* tree)
{
  tree->count = 1;
  tree->rootLevel = 1;
  // Despite its name, this field holds a keyframe count: smalltree_formattofile passes it on as
  // the count to write.
  tree->kind = doc->animation.keyCount;
  gfunc* g = &tree->funcs[0];
  // Id 127 stands for a sub-tree, and the new component has none of its own, so it starts from id
  // 0 of the same family.
  int16_t id = owner->funcID == kCompiledTreeId ? 0 : owner->funcID;
  // Runs before the copies below, so that the owner's parameters and keyframes have the last word
  // over any defaults.
  setFunc(g, int16_t(owner->family), id, kBindDefaults);
  g->index = 0;
  g->level = 0;
  g->displayIndex = 0;
  g->A = owner->A;
  g->B = owner->B;
  g->C = owner->C;
  std::copy(std::begin(owner->keyframes), std::end(owner->keyframes), std::begin(g->keyframes));
  // All four inlets are wired to the sub-tree's inputs 1 to 4, even if the family reads fewer.
  for (int j = 0; j < 4; j++) {
    g->inlets[j].source = int16_t(kSourceSubtreeInlet1 + j);
    g->sources[j] = nullptr;
  }
  tree->selection1 = 0;
  tree->selection2 = 0;
  tree->version = kNewTreeVersion;
  tree->selected = 0;
  tree->typeCode = getTreeFTYPE(smalltree_familyInputs(owner->family),
                                smalltree_familyOutputs(owner->family), nullptr);
  setPascal(tree->name, sizeof tree->name, "Untitled");
}

void convertCTinput(smalltree* tree)
{
  int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  for (int i = 0; i < count; i++) {
    gfunc& g = tree->funcs[i];
    // Only level 0 reads the sub-tree's inputs; codes on other levels are left untouched.
    if (g.level != 0)
      continue;
    for (inletinfos& in : g.inlets)
      if (in.source >= kOldInletFirst && in.source <= kOldInletLast)
        in.source += kInletShift;
  }
}

void UnconvertCTinput(smalltree* tree)
{
  int count = std::clamp<int>(tree->count, 0, kMaxComponents);
  for (int i = 0; i < count; i++) {
    gfunc& g = tree->funcs[i];
    if (g.level != 0)
      continue;
    // There is no upper bound here, unlike in convertCTinput, so the two are exact inverses only
    // for a tree whose level-0 codes were all below 14 before conversion.
    for (inletinfos& in : g.inlets)
      if (in.source >= kSourceSubtreeInlet1)
        in.source -= kInletShift;
  }
}

// ---- Sections ---------------------------------------------------------------

bool smalltree_formatdata(smalltree* tree, const unsigned char* section)
{
  int16_t version = be::get_i16(section);
  if (!arb_readSTFileformat(section, tree, version))
    return false;
  arb_SetFuncID(tree, false);
  tree->selection1 = 0;
  tree->version = version;
  tree->typeCode = be::get_u32(section + kSectionMagicOffset);
  // Read as unsigned, so a stored 0xFFFF is 65535 and is limited to kKeyframeCount instead of
  // turning into -1.
  tree->kind = int16_t(std::min<int>(be::get_u16(section + kSectionKindOffset), kKeyframeCount));
  kvtreefile::readPascal(section + kSectionNameOffset, kSectionNameSize, tree->name,
                         sizeof tree->name);
  if (version < kFirstBalancedVersion)
    arb_BalancedisplayIndex(tree);
  return true;
}

void smalltree_formattofile(smalltree* tree, unsigned char* section)
{
  arb_writeSTFileformat(tree, section, tree->kind);
  writeSectionName(tree, section);
}

void smalltree_converttofile(sfuncSystem* doc, smalltree* tree, unsigned char* section)
{
  // The live tree is converted in place and restored at the end, so an early return added in
  // between must also undo it. The tree should arrive with level-0 codes below 14, since the way
  // back takes 8 from every code from 14 up.
  convertCTinput(tree);
  arb_writeSTFileformat(tree, section,
                        int16_t(std::clamp<int>(doc->animation.keyCount, 1, kKeyframeCount)));
  writeSectionName(tree, section);
  UnconvertCTinput(tree);
}

void smalltree_GetInFile(sfuncSystem* doc, const unsigned char* sections, size_t count)
{
  size_t next = 0;
  int components = std::clamp<int>(doc->tree.count, 0, kMaxComponents);
  for (int i = 0; i < components && next < count; i++) {
    gfunc* g = &doc->tree.funcs[i];
    if (g->funcID != kCompiledTreeId)
      continue;
    const unsigned char* section = sections + next * kComponentSectionSize;
    // Advances before anything can fail, so a component that gets no sub-tree still uses up its
    // section and later ones stay paired. With id 127 in slots 0, 2 and 5, a refused section 1
    // leaves slot 2 empty, and slot 5 still reads section 2.
    next++;
    smalltree* tree = smalltree_Allocate(doc, g);
    if (!tree) {
      PlayAlertSound();
      PlayAlertSound();
      continue;
    }
    if (!smalltree_formatdata(tree, section)) {
      releaseSubtree(doc, g);
      continue;
    }
    if (tree->version < kFirstCurrentInletVersion)
      convertCTinput(tree);
  }
}

OSErr smalltree_AddInFile(sfuncSystem* doc, unsigned char* section, int16_t fork, int64_t* offset)
{
  // A document without keys writes 0 here, whereas smalltree_converttofile writes at least 1.
  int16_t keyframes = int16_t(std::clamp<int>(doc->animation.keyCount, 0, kKeyframeCount));
  int components = std::clamp<int>(doc->tree.count, 0, kMaxComponents);
  for (int i = 0; i < components; i++) {
    smalltree* tree = arb_subtreeOf(&doc->tree.funcs[i]);
    if (!tree)
      continue;
    // Inlet codes go out unconverted: sub-trees made by smalltree_newCT or converted on reading
    // already use 14 to 17. The one buffer is refilled for each tree.
    arb_writeSTFileformat(tree, section, keyframes);
    writeSectionName(tree, section);
    // The offset moves only after a successful write, so on failure it marks the start of the
    // section that failed, and the sections before it remain in the fork.
    OSErr err = kvfs::writeFork(fork, *offset, kComponentSectionSize, section);
    if (err != 0)
      return err;
    *offset += int64_t(kComponentSectionSize);
  }
  return 0;
}

// ---- Compiled-tree files -------------------------------------------------------

int16_t smalltree_getversion(const FileRef& file)
{
  kvtreefile::ForkReader in(file);
  unsigned char head[2] = {0, 0};
  // A short read counts as a failure too. The 0 lies below kOldestCompiledTreeVersion, so an
  // unreadable file looks the same as one too old to load.
  if (!in.open() || in.read(0, sizeof head, head) != sizeof head)
    return 0;
  return be::get_i16(head);
}

int16_t smalltree_load(smalltree* tree, const FileRef& file, int16_t /*unused*/,
                       unsigned char* section)
{
  kvtreefile::ForkReader in(file);
  if (!in.open())
    return 0;
  if (in.read(0, kComponentSectionSize, section) != kComponentSectionSize)
    return 0;
  int16_t version = be::get_i16(section);
  // Checked before smalltree_formatdata, so a file that is too old leaves the tree untouched.
  if (version < kOldestCompiledTreeVersion)
    return 0;
  if (!smalltree_formatdata(tree, section))
    return 0;
  if (version < kFirstCurrentInletVersion)
    convertCTinput(tree);
  Str255 name;
  // Replaces the name that smalltree_formatdata took from the section, so it must come after it.
  // The extension is removed in a full-size copy before the cut to 30 bytes; cutting first could
  // leave part of the extension behind in a long name.
  setPascal(name, sizeof name, file.name);
  RemoveExtension(name, -1);
  cutPascal(name, kLoadedTreeNameMax);
  // Copies the length byte as well as the text, at most 31 bytes after the cut.
  std::copy_n(name, name[0] + 1, tree->name);
  return 1;
}

OSErr smalltree_save(smalltree* tree, const gfunc* owner, const FileRef& folder, StringPtr name,
                     unsigned char* section)
{
  // The owner's family decides the type, not the tree's contents. The extension goes into the
  // caller's buffer, which needs room for it, and that longer name is the one written.
  OSType type = getTreeFTYPE(smalltree_familyInputs(owner->family),
                             smalltree_familyOutputs(owner->family), name);
  if (type == 0) {
    PlayAlertSound();
    return paramErr;
  }
  smalltree_formattofile(tree, section);
  return writeCompiledTreeFile(section, folder, name, type);
}

namespace {

// Asks where to save a compiled tree of `type`, proposing the record's name
// (already extended); userCanceledErr when the user cancels.
OSErr askCompiledTreeFile(frefinfos* file, OSType type, ConstStringPtr prompt)
{
  // The dialog answers nonzero when a file was chosen, the opposite sense of an OSErr.
  return KV_AskSaveFile(*file, type, kCompiledTreeCreator, prompt) != 0 ? noErr : userCanceledErr;
}

}  // namespace

OSErr smalltree_save(smalltree* tree, const gfunc* owner, frefinfos* file, unsigned char* section)
{
  if (tree == nullptr || owner == nullptr || file == nullptr)
    return paramErr;
  // The extension is added before the dialog opens, so that the dialog proposes the complete name.
  const OSType type = getTreeFTYPE(smalltree_familyInputs(owner->family),
                                   smalltree_familyOutputs(owner->family), file->name);
  // Cancelling is reported ahead of a missing type code, so a cancelled dialog gives no alert
  // sound.
  if (const OSErr err = askCompiledTreeFile(file, type, kSaveSubtreePrompt))
    return err;
  if (type == 0) {
    PlayAlertSound();
    return paramErr;
  }
  smalltree_formattofile(tree, section);
  return writeCompiledTreeFile(section, file->parent, file->name, type);
}

OSErr smalltree_convertsave(sfuncSystem* doc, smalltree* tree, frefinfos* file,
                            unsigned char* section)
{
  if (tree == nullptr || file == nullptr)
    return paramErr;
  int16_t inputs = 0, outputs = 0;
  // Must run before smalltree_converttofile: the count of inputs depends on level-0 codes still
  // being 6 to 9.
  arb_GetTreeLogicalInOuts(tree, &inputs, &outputs);
  const OSType type = getTreeFTYPE(inputs, outputs, file->name);
  if (type == 0) {
    PlayAlertSound();
    return paramErr;
  }
  // The tree is converted and the section filled only after the user has confirmed, so a cancel
  // leaves both alone.
  if (const OSErr err = askCompiledTreeFile(file, type, kSaveTreeAsCompiledPrompt))
    return err;
  smalltree_converttofile(doc, tree, section);
  return writeCompiledTreeFile(section, file->parent, file->name, type);
}

OSErr smalltree_convertsave(sfuncSystem* doc, smalltree* tree, const FileRef& folder,
                            StringPtr name, unsigned char* section)
{
  int16_t inputs = 0, outputs = 0;
  // Unlike smalltree_save, the type is measured from the tree itself, as there is no owning
  // component to take a family from.
  arb_GetTreeLogicalInOuts(tree, &inputs, &outputs);
  OSType type = getTreeFTYPE(inputs, outputs, name);
  if (type == 0) {
    PlayAlertSound();
    return paramErr;
  }
  smalltree_converttofile(doc, tree, section);
  return writeCompiledTreeFile(section, folder, name, type);
}
