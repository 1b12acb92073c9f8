/*
 * Converts a document of the old fixed-layout, big-endian tree format into the current
 * sfuncSystem. arb_oldformatREAD drives it: it checks the record, clears the document, builds the
 * component tree, then fills in document fields, sound settings, keyframes, sub-trees, animation
 * settings and input files. Components are read in two passes, first the records and then the
 * links between them, because a link is stored as a position code and not as an index. The main
 * tree and the sub-trees share the component reader and the keyframe callback. The steps depend on
 * each other: sub-trees need the owner components, and input files need the slots the finished
 * tree uses.
 */
#include "document/oldformat.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include "document/animation.h"
#include "document/compiledtrees.h"
#include "document/inputslots.h"
#include "document/treefile.h"
#include "document/treefile_pvt.h"
#include "engine/catalog.h"
#include "engine/colorfuncs.h"
#include "engine/protocol.h"
#include "engine/tables.h"
#include "engine/treemanage.h"
#include "foundation/appshell.h"
#include "foundation/bigendian.h"

namespace {

// Level records and component records.
constexpr size_t kLevelSize = 228;
constexpr size_t kLevelCount = 4;
// The 220 bytes left in a level hold three whole components. A fourth ends at byte 232 and covers
// the next level's first 4 bytes, which are not read above level 0; the next count, at byte 4,
// stays intact.
constexpr size_t kLevelComponents = 8;
constexpr size_t kComponentSize = 56;

// Component record fields.
constexpr size_t kCompFamily = 0;
constexpr size_t kCompId = 2;
constexpr size_t kCompPosition = 4;
constexpr size_t kCompSlot = 6;
constexpr size_t kCompCode4 = 8;
constexpr size_t kCompSource4 = 10;
constexpr size_t kCompParams = 12;
constexpr size_t kCompSources = 36;
constexpr size_t kCompCodes = 48;
constexpr size_t kCompLocks = 54;

// Document fields.
constexpr size_t kOffSoundFlag = 2740;
// In the main record and in a sub-tree section alike, this word is the tree's key count.
constexpr size_t kOffKeyCountOfTree = 2742;
constexpr size_t kOffPaletteNumber = 2744;
constexpr size_t kOffColorFunc = 2746;
// Sub-tree sections only: from here on their layout differs from the main record's. Each key takes
// 768 bytes (three lists of 32 doubles), so sixteen keys end at 2748 + 12288 = 15036, where the
// name starts.
constexpr size_t kOffSubtreeKeyLists = 2748;
constexpr size_t kOffView = 6844;
constexpr size_t kOffPalette = 6876;
constexpr size_t kOffSoundWord = 7136;
constexpr size_t kOffSoundTransposition = 7140;
constexpr size_t kOffSoundDouble = 7152;
constexpr size_t kOffSoundPath = 12312;
constexpr size_t kOffPeriod = 12314;
constexpr size_t kOffOffset = 12320;
constexpr size_t kOffSelection1 = 12328;
constexpr size_t kOffSelection2 = 12330;
constexpr size_t kOffIndexPair = 12332;
constexpr size_t kOffAnimKind = 12337;
constexpr size_t kOffOctaves = 12338;
constexpr size_t kOffDefaultColors = 12340;
// 1024 four-byte entries, ending at 16448, where the selected key is stored.
constexpr size_t kOffPermutation = 12352;
constexpr size_t kOffSelectedKey = 16448;
constexpr size_t kOffKeyCount = 16450;
constexpr size_t kOffKeys = 16452;
constexpr size_t kKeySize = 1068;
constexpr size_t kKeyCamera = 8;
constexpr size_t kKeyPalette = 40;
// The A, B and C lists close a key: 300 + 3 * 256 = 1068, the key size.
constexpr size_t kKeyLists = 300;
constexpr size_t kOffAnimLength = 33548;
constexpr size_t kOffFrameRate = 33552;
constexpr size_t kOffRate2997 = 33554;
constexpr size_t kOffAnimMode = 33558;
constexpr size_t kOffColorClass = 33674;
constexpr size_t kOffDocumentByte = 33676;
constexpr size_t kOffColorFlag = 33677;
constexpr size_t kOffSlotFlags = 33796;
constexpr size_t kOffStartValues = 33800;
constexpr size_t kOffFileRefs = 33816;
// A volume (2 bytes), a parent ID (4 bytes) and a Pascal name in a field of 64 bytes.
constexpr size_t kFileRefSize = 70;
constexpr size_t kOffSubtreeName = 15036;
// The input references as the converter reads them: four flag bytes, four
// start values and four file references, 300 bytes ending the record.
constexpr size_t kOffInputRefs = kOffSlotFlags;
constexpr size_t kInputRefsSize = 4 + 4 * 4 + 4 * kFileRefSize;
static_assert(kOffStartValues == kOffSlotFlags + 4 && kOffFileRefs == kOffStartValues + 16);
static_assert(kOffInputRefs + kInputRefsSize == kOldTreeRecordSize);

constexpr int kPermutationSize = 1024;
constexpr int kListLength = 32;  // entries of a key's A, B and C lists
constexpr size_t kListBytes = kListLength * 8;
constexpr int kOldSlots = 4;
constexpr int16_t kFirstVersionWithMode = 10;
constexpr int16_t kLastVersionOfShortCodes = 12;
constexpr uint16_t kOldCompiledId = 63;
constexpr uint8_t kAnimKindPath = 1;
constexpr uint8_t kAnimKindDrift = 5;
constexpr int32_t kMinLength = 10;
constexpr double kNtscRate = 29.97;

// A component's place in the old format, packed in one number as level * 4 + display, so a level
// has four display positions.
struct OldPosition
{
  int level;
  int display;
};

// Code 14 gives level 3, display 2. Callers pass non-negative codes; a negative one would give a
// negative remainder.
OldPosition positionOf(int code)
{
  return {code / 4, code % 4};
}

// The first component of the tree at (level, display position): slot 0 when
// none.
gfunc* componentAt(smalltree* tree, int count, int positionCode)
{
  // The first match wins when two components claim the same position. The fallback to slot 0 also
  // covers codes that match nothing, so a caller can't tell a miss from a real link to slot 0.
  const OldPosition p = positionOf(positionCode);
  for (int i = 0; i < count; ++i)
    if (tree->funcs[i].level == p.level && tree->funcs[i].displayIndex == p.display)
      return &tree->funcs[i];
  return &tree->funcs[0];
}

// One component from its 56-byte record; links are resolved afterwards.
struct OldLinks
{
  // Position codes as stored, one for each inlet; a negative value means no source. They are kept
  // aside because the components they point to may not have been read yet.
  int32_t sources[4];
};

// Fills one component except for its index and source pointers, which ConvertArbreIndexToPtr sets.
// setFunc comes before the other assignments so that the defaults it binds can't replace stored
// values.
void readComponent(gfunc* g, const unsigned char* r, int16_t version, OldLinks* links)
{
  uint16_t id = be::get_u16(r + kCompId);
  // The old id of a compiled tree becomes the current one, by which convert_smalltree later finds
  // the owners of sub-tree sections.
  if (id == kOldCompiledId)
    id = kCompiledTreeId;
  const OldPosition p = positionOf(be::get_u16(r + kCompPosition));
  setFunc(g, int16_t(be::get_u16(r + kCompFamily)), int16_t(id), kBindDefaults);
  // The level comes from the component's own position code, not from the level block it was read
  // in. A 16-bit code can give up to 16383, hence the clamp before the narrowing to a byte.
  g->level = uint8_t(std::clamp(p.level, 0, 255));
  g->displayIndex = int8_t(p.display);
  g->auxIndex = int16_t(std::clamp<int>(be::get_u16(r + kCompSlot), 0, 15));
  for (int k = 0; k < 3; ++k) {
    links->sources[k] = be::get_i32(r + kCompSources + 4 * size_t(k));
    uint16_t code = be::get_u16(r + kCompCodes + 2 * size_t(k));
    // Up to version 12 only the low two bits of a source code count: 6 becomes 2. Later versions
    // keep the whole word, and the cap at 17 then takes effect: 40 becomes 17.
    if (version <= kLastVersionOfShortCodes)
      code &= 3;
    g->inlets[k].source = int16_t(std::min<uint16_t>(code, 17));
  }
  // The fourth inlet was stored apart from the other three, with a 16-bit link where theirs have
  // 32 bits; the sign is kept so that negative still means none.
  links->sources[3] = be::get_i16(r + kCompSource4);
  uint16_t code4 = be::get_u16(r + kCompCode4);
  if (version <= kLastVersionOfShortCodes)
    code4 &= 3;
  g->inlets[3].source = int16_t(std::min<uint16_t>(code4, 17));
  // A linked fourth inlet must not stay at code 0. In a version 12 file a stored 4 is masked to 0
  // above, and the link brings it back to 4; without a link it stays 0.
  if (links->sources[3] >= 0 && g->inlets[3].source == 0)
    g->inlets[3].source = 4;
  g->A = be::get_f64(r + kCompParams);
  g->B = be::get_f64(r + kCompParams + 8);
  g->C = be::get_f64(r + kCompParams + 16);
  g->lockFlags = r[kCompLocks];
}

// Checks that all 1024 entries lie in 0 to 1023. The unsigned comparison also refuses negative
// values: -1 reads as 4294967295. Repeated entries pass.
bool permutationValid(const unsigned char* record)
{
  for (int i = 0; i < kPermutationSize; ++i)
    if (be::get_u32(record + kOffPermutation + 4 * size_t(i)) >= uint32_t(kPermutationSize))
      return false;
  return true;
}

// Keys of the main record: cameras, palettes and the components' triples.
void readKeyframes(sfuncSystem* doc, const unsigned char* record)
{
  KVanimation& a = doc->animation;
  const int selected = be::get_u16(record + kOffSelectedKey);
  // A selected key out of range falls back to the first, and the key count is capped, so both stay
  // within the keys array.
  a.selectedKey = int16_t(selected < kKeyframeCount ? selected : 0);
  a.keyCount = int16_t(std::min<int>(be::get_u16(record + kOffKeyCount), kKeyframeCount));
  for (int k = 0; k < a.keyCount; ++k) {
    const unsigned char* key = record + kOffKeys + kKeySize * size_t(k);
    KVkeyframe& out = a.keys[k];
    out.inUse = be::get_u16(key);
    out.componentCount = be::get_u16(key + 2);
    out.cameraX = be::get_f64(key + kKeyCamera);
    out.cameraY = be::get_f64(key + kKeyCamera + 8);
    out.halfSize = be::get_f64(key + kKeyCamera + 16);
    kvtreefile::readPalette(key + kKeyPalette, &out.palette);
  }
  // The walk starts at the first key's lists and steps a whole key at a time. Its last member
  // counts the components with parameters met so far, so the traversal order decides which list
  // entry a component gets.
  KVoldKeyWalk walk{record + kOffKeys + kKeyLists, kKeySize, a.keyCount, 0};
  arb_TraverseST(&doc->tree, Anim_TP_keyframeconvertparams, &walk);
  const uint8_t kind = record[kOffAnimKind];
  if (kind == kAnimKindPath) {
    a.straightMoves = 1;
    a.cameraPath = 1;
  } else if (kind == kAnimKindDrift) {
    a.randomDrift = 1;
  }
}

void readSoundSettings(sfuncSystem* doc, const unsigned char* record, sSoundfunc* sound)
{
  // Any word other than 1 means no stored settings, and *sound is left as the caller passed it.
  if (be::get_u16(record + kOffSoundWord) != 1)
    return;
  sound->tag = kSoundSettingsTag;
  sound->transposition = std::clamp(be::get_i32(record + kOffSoundTransposition), kMinTransposition,
                                    kMaxTransposition);
  sound->setting1 = be::get_f64(record + kOffSoundDouble);
  sound->name[0] = 0;
  doc->movie.soundPathStraight = be::get_u16(record + kOffSoundPath) != 0 ? 1 : 0;
}

void readAnimationSettings(sfuncSystem* doc, const unsigned char* record, int16_t version,
                           bool full)
{
  KVanimation& a = doc->animation;
  a.length = std::max(be::get_i32(record + kOffAnimLength), kMinLength);
  if (full) {
    double rate = be::get_i16(record + kOffFrameRate);
    // A stored 30 with the flag set becomes 29.97, while 25 stays 25 whatever the flag. Rates of 1
    // or less, zero and negative ones included, become 25.
    if (rate >= 29.0 && be::get_i16(record + kOffRate2997) != 0)
      rate = kNtscRate;
    if (rate <= 1.0)
      rate = 25.0;
    a.frameRate = rate;
  }
  // Files before version 10 get mode 1; their mode field is not read.
  a.mode = version >= kFirstVersionWithMode ? be::get_i16(record + kOffAnimMode) : 1;
}

}  // namespace

// ---- Components ------------------------------------------------------------------

int16_t ConvertArbreIndexToPtr(smalltree* tree, const unsigned char* record, size_t length,
                               int16_t version)
{
  // Reads levels 0 to the root level held at byte 2, testing each block against `length` before
  // touching it. A negative root level gives an empty tree that counts as read. On refusal the
  // tree keeps the components read so far, and these are still linked below.
  tree->count = 0;
  tree->rootLevel = 0;
  const int root = be::get_i16(record + 2);
  OldLinks links[kMaxComponents] = {};
  int16_t result = kOldTreeRead;
  for (int level = 0; level <= root && result == kOldTreeRead; ++level) {
    const size_t at = kLevelSize * size_t(level);
    if (at + kLevelComponents > length) {
      result = kOldTreeRefused;
      break;
    }
    const uint32_t n = be::get_u32(record + at + kLevelCount);
    // Level 2 with three components, for example, starts at 456 and needs 456 + 8 + 168 = 632
    // bytes. The sum is done in size_t so that a huge stored count doesn't wrap in 32 bits.
    if (at + kLevelComponents + kComponentSize * size_t(n) > length) {
      result = kOldTreeRefused;
      break;
    }
    for (uint32_t i = 0; i < n; ++i) {
      if (tree->count >= kMaxComponents) {
        result = kOldTreeRefused;
        break;
      }
      const unsigned char* stored = record + at + kLevelComponents + kComponentSize * i;
      // A family that does not exist could not be bound nor written back.
      if (KV_familyInputs(be::get_u16(stored + kCompFamily)) == 0) {
        result = kOldTreeRefused;
        break;
      }
      const int slot = tree->count++;
      gfunc* g = &tree->funcs[slot];
      readComponent(g, stored, version, &links[slot]);
      g->index = int16_t(slot);
      tree->rootLevel = std::max<int16_t>(tree->rootLevel, g->level);
    }
  }
  // A source is linked only when it is a component read before this one (a
  // lower level): the tree stays in evaluation order and can never hold a
  // cycle, which would have a component evaluate itself without end.
  for (int slot = 0; slot < tree->count; ++slot)
    for (int k = 0; k < 4; ++k) {
      gfunc* source = links[slot].sources[k] >= 0
                          ? componentAt(tree, tree->count, links[slot].sources[k])
                          : nullptr;
      // This test also deals with the fallback of componentAt: an unmatched code in slot 0
      // resolves to slot 0 itself, and 0 < 0 drops it. In a later slot an unmatched code links to
      // slot 0.
      tree->funcs[slot].sources[k] = source != nullptr && source->index < slot ? source : nullptr;
    }
  return result;
}

// ---- Document fields ------------------------------------------------------------

void ConvertFileArbre(sfuncSystem* doc, const unsigned char* record, bool tables)
{
  // arb_oldformatREAD looks at this flag next to decide whether to read the sound settings, so it
  // must be set here first.
  doc->movie.soundTree = be::get_u16(record + kOffSoundFlag) == 3 ? 1 : 0;
  // Provisional: arb_oldformatREAD replaces it at its end with the animation's key count.
  doc->tree.kind = int16_t(std::min<int>(be::get_u16(record + kOffKeyCountOfTree), kKeyframeCount));
  doc->paletteNumber = int16_t(be::get_u16(record + kOffPaletteNumber));
  kvtreefile::readViewRect(record + kOffView, &doc->view);
  kvtreefile::readPalette(record + kOffPalette, &doc->tables.gradientKeys);
  arb_setColorfunc(doc, int16_t(be::get_u16(record + kOffColorFunc)), true);
  doc->depthCue = int16_t(be::get_u16(record + kOffColorClass));
  doc->movie.documentByte = record[kOffDocumentByte];
  doc->globalShade = record[kOffColorFlag];
  doc->animPeriod = be::get_u16(record + kOffPeriod);
  doc->animation.timeRandomOffset = be::get_f64(record + kOffOffset);
  doc->tree.selection1 = int8_t(record[kOffSelection1]);
  doc->tree.selection2 = int8_t(be::get_i16(record + kOffSelection2));
  doc->indexPair[0] = be::get_i16(record + kOffIndexPair);
  doc->indexPair[1] = be::get_i16(record + kOffIndexPair + 2);
  doc->fractal.octaves = KV_storedOctaves(be::get_i16(record + kOffOctaves));
  for (int i = 0; i < 3; ++i)
    kvtreefile::readColor(record + kOffDefaultColors + 4 * size_t(i), &doc->defaultColors[i]);
  if (tables) {
    // The entries are copied unchecked; the caller has run permutationValid on the same record.
    // The vector table is computed after the copy, once the new entries are in place.
    for (int i = 0; i < kPermutationSize; ++i)
      doc->tables.perm[i] = int32_t(be::get_u32(record + kOffPermutation + 4 * size_t(i)));
    arb_compRndVecTable(doc);
  }
  doc->inputMode = 0;
  std::fill(std::begin(doc->masterDoubles), std::end(doc->masterDoubles), 0.0);
}

// Traversal callback, run on the main tree and on sub-trees with different strides (1068 and 768).
// It gives a component its A, B and C for each key: entry 2 is read at bytes 16, 272 and 528 of
// the key's lists. keyCount must not exceed kKeyframeCount, as both callers ensure.
void Anim_TP_keyframeconvertparams(smalltree*, gfunc* g, void* arg)
{
  auto& w = *static_cast<KVoldKeyWalk*>(arg);
  // A component without parameters has no entry in the lists, so it must leave the counter alone
  // or those after it would read their neighbour's values.
  if (g->paramCount < 1)
    return;
  // Components past the 32nd with parameters have no stored values and keep the keyframes they
  // have.
  if (w.n < kListLength) {
    for (int k = 0; k < w.keyCount; ++k) {
      const unsigned char* lists = w.keys + w.keyStride * size_t(k);
      const size_t at = 8 * size_t(w.n);
      g->keyframes[k] = KVparamTriple{be::get_f64(lists + at), be::get_f64(lists + kListBytes + at),
                                      be::get_f64(lists + 2 * kListBytes + at)};
    }
  }
  ++w.n;
}

// ---- Sub-trees ---------------------------------------------------------------------

bool osmalltree_formatdata(smalltree* tree, const unsigned char* section, int16_t version)
{
  // Here the length is one section, so a damaged count can't draw components from the following
  // section. The caller must supply a whole section.
  if (ConvertArbreIndexToPtr(tree, section, kOldSubtreeSectionSize, version) != kOldTreeRead)
    return false;
  tree->kind = int16_t(std::min<int>(be::get_u16(section + kOffKeyCountOfTree), kKeyframeCount));
  KVoldKeyWalk walk{section + kOffSubtreeKeyLists, 3 * kListBytes, tree->kind, 0};
  arb_TraverseST(tree, Anim_TP_keyframeconvertparams, &walk);
  kvtreefile::readPascal(section + kOffSubtreeName, kOldSubtreeSectionSize - kOffSubtreeName,
                         tree->name, sizeof(tree->name));
  arb_SetFuncID(tree, false);
  arb_BalancedisplayIndex(tree);
  // The level-0 components read the sub-tree's inputs, numbered in turn.
  int16_t code = kSourceMasterX;
  for (int i = 0; i < tree->count; ++i) {
    gfunc* g = &tree->funcs[i];
    if (g->level != 0)
      continue;
    for (int k = 0; k < KV_familyInputs(g->family); ++k) {
      g->sources[k] = nullptr;
      // Numbering runs on across components: if the first has two inputs, the second starts at the
      // third code. Once kSourceSubtreeInlet1 is reached the code stops rising, and all further
      // inputs share it. Links read from the section are dropped for these components.
      g->inlets[k].source = code < kSourceSubtreeInlet1 ? code++ : code;
    }
  }
  tree->version = version;
  return true;
}

// Matches sections to compiled-tree components by order alone: sections carry no owner, so they
// are taken in the order of the tree's slots.
void convert_smalltree(sfuncSystem* doc, const unsigned char* sections, size_t length,
                       int16_t version)
{
  size_t next = 0;
  for (int i = 0; i < doc->tree.count; ++i) {
    gfunc* owner = &doc->tree.funcs[i];
    if (owner->funcID != kCompiledTreeId)
      continue;
    smalltree* tree = smalltree_Allocate(doc, owner);
    if (tree == nullptr) {
      PlayAlertSound();
      PlayAlertSound();
      continue;
    }
    // A file cut short leaves later owners without a section. They get a new compiled tree, as do
    // those whose section is refused.
    const bool have = next + kOldSubtreeSectionSize <= length;
    if (!have || !osmalltree_formatdata(tree, sections + next, version))
      smalltree_newCT(doc, owner, tree);
    else
      convertCTinput(tree);
    // A refused section is stepped over too, so that the next owner doesn't read it again.
    if (have)
      next += kOldSubtreeSectionSize;
  }
}

// ---- Inputs ---------------------------------------------------------------------------

void arb_oldinputread(sfuncSystem* doc, const FileRef& file, const unsigned char* record)
{
  // Works on slots already marked as in use with a file of their own, so the tree must have been
  // converted and its changes serviced first. Slot 2, for example, finds its reference at 33816 +
  // 140 = 33956.
  for (int s = 0; s < kOldSlots; ++s) {
    KVinputSlot& slot = doc->inputs[s];
    if (slot.sourceKind != kInputOwnFile || slot.inUse == 0)
      continue;
    const unsigned char* storedRef = record + kOffFileRefs + kFileRefSize * size_t(s);
    slot.nativeSize = record[kOffSlotFlags + size_t(s)] & 1;
    slot.movieMode = 1;
    slot.movieOption = 0;
    slot.movieHold = 0;
    slot.startValue = be::get_u32(record + kOffStartValues + 4 * size_t(s));
    slot.file.volume = be::get_i16(storedRef);
    slot.file.parentID = be::get_i32(storedRef + 2);
    kvtreefile::readPascal(storedRef + 6, 64, slot.file.name, sizeof(slot.file.name));
    // A missing file gives the default picture; the user's file is never
    // rewritten while it is read.
    if (!arb_restoreInputSlot(doc, file, s))
      slot.file.name[0] = 0;
  }
}

// Writes back just the 300 bytes of input references, offsets 33796 to 34095, from the caller's
// copy of the record, which must already hold the new values in stored form.
OSErr arb_oldreplaceInputRefs(const FileRef& file, const unsigned char* record)
{
  return kvtreefile::writeRangeInPlace(file, kOldTreeRecordSize, kOffInputRefs, kInputRefsSize,
                                       record + kOffInputRefs);
}

// ---- The whole conversion ----------------------------------------------------------

int16_t arb_oldformatREAD(sfuncSystem* doc, const FileRef& file, bool full, bool tables,
                          const unsigned char* record, size_t length, sSoundfunc* sound)
{
  // With a whole record present, the fixed offsets used below lie inside it, and the subtraction
  // that gives the length of the sub-tree sections can't wrap.
  if (record == nullptr || length < kOldTreeRecordSize)
    return kOldTreeRefused;
  // Tested before anything is cleared, so a refusal here leaves the document untouched.
  if (tables && !permutationValid(record))
    return kOldTreeRefused;
  const int16_t version = be::get_i16(record);
  if (full)
    arb_ClearAuxMemory(doc, true);
  arb_Clear(doc, true, true);
  // The main record's size is passed, not `length`, so that damaged counts can't read sub-tree
  // sections as components. A refusal at this point leaves the document cleared of its previous
  // content.
  const int16_t converted = ConvertArbreIndexToPtr(&doc->tree, record, kOldTreeRecordSize, version);
  if (converted != kOldTreeRead) {
    arb_ServiceChanges(doc, false);
    return converted;
  }
  ConvertFileArbre(doc, record, tables);
  if (sound != nullptr && doc->movie.soundTree != 0)
    readSoundSettings(doc, record, sound);
  arb_SetFuncID(&doc->tree, false);
  doc->treeChanged = 1;
  arb_RecomputeFlags(doc, false);
  arb_BalancedisplayIndex(&doc->tree);
  // Without `full`, the stored keys, frame rate and input files are skipped; the animation's
  // length and mode are still read.
  if (full)
    readKeyframes(doc, record);
  convert_smalltree(doc, record + kOldTreeRecordSize, length - kOldTreeRecordSize, version);
  readAnimationSettings(doc, record, version, full);
  arb_ServiceChanges(doc, false);
  arb_RecomputeFlags(doc, true);
  // Comes after the changes are serviced and the flags recomputed, since it relies on the input
  // slots and their count being up to date.
  if (full && doc->inputCount > 0)
    arb_oldinputread(doc, file, record);
  doc->tree.kind = doc->animation.keyCount;
  return kOldTreeRead;
}
