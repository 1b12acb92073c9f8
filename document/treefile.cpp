// Tree files: reading, checking, widening and writing the 29,256-byte record
// and its trailing compiled sub-tree sections.

#include "document/treefile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "document/animation.h"
#include "document/compiledtrees.h"
#include "document/inputslots.h"
#include "document/treefile_pvt.h"
#include "engine/colorfuncs.h"
#include "engine/tables.h"
#include "engine/treemanage.h"
#include "foundation/appshell.h"
#include "foundation/bigendian.h"
#include "foundation/checked.h"
#include "foundation/filenames.h"
#include "foundation/handles.h"
#include "platform/replace.h"

using kvtreefile::ForkReader;
using kvtreefile::readColor;
using kvtreefile::readPalette;
using kvtreefile::readPascal;
using kvtreefile::writePascal;
using kvtreefile::writeRangeInPlace;

namespace {

// ---- Offsets of the record -------------------------------------------------

// Component section trailer and records (see engine/treesection.h).
constexpr size_t kSectionVersion = 0;
constexpr size_t kSectionCount = 2;

// Misc section.
constexpr size_t kOffView = 14264;
constexpr size_t kOffSelectedKey = 14296;
constexpr size_t kOffKeyCount = 14298;
constexpr size_t kOffKeys = 14300;
constexpr size_t kKeyRecordSize = 288;
constexpr size_t kOffMovieWidth = 18908;
constexpr size_t kOffMovieHeight = 18912;
constexpr size_t kOffAnimLength = 18916;
constexpr size_t kOffFrameRate = 18920;
constexpr size_t kOffRate2997 = 18922;
constexpr size_t kOffStraightMoves = 18924;
constexpr size_t kOffCameraPath = 18925;
constexpr size_t kOffEasing = 18926;
constexpr size_t kOffAnimMode = 18927;
constexpr size_t kOffRandomDrift = 18928;
constexpr size_t kOffAnimPeriod = 18960;
constexpr size_t kOffOldMovieMode = 18962;  // versions 15 and 16
constexpr size_t kOffTimeRandomOffset = 18964;
constexpr size_t kOffPalette = 18972;
constexpr size_t kOffPaletteNumber = 19232;
constexpr size_t kOffColorFunc = 19234;
constexpr size_t kOffDepthCue = 19236;
constexpr size_t kOffIndexPair = 19238;
constexpr size_t kOffDocumentByte = 19242;
constexpr size_t kOffGlobalShade = 19243;
constexpr size_t kOffDefaultColors = 19244;
constexpr size_t kOffSoundFlag = 19256;
constexpr size_t kOffOctaves = 19258;

// Master-input settings and input references.
constexpr size_t kOffMasterMode = 19264;
constexpr size_t kOffMasterDoubles = 19268;
constexpr size_t kOffSlotFlags = 19316;
constexpr size_t kOffStartValues = 19324;
constexpr size_t kOffFileSpecs = 19356;
constexpr size_t kFileSpecSize = 70;

// Sound settings and the rest.
constexpr size_t kOffSoundTag = 19916;
constexpr size_t kOffTransposition = 19920;
constexpr size_t kOffSoundSetting1 = 19924;
constexpr size_t kOffSoundSetting2 = 19932;
constexpr size_t kOffSoundSetting3 = 19940;
constexpr size_t kOffSoundSetting4 = 24558;
constexpr size_t kOffSoundSetting5 = 24560;
constexpr size_t kOffSoundName = 24564;
constexpr size_t kOffSoundSetting6 = 25084;
constexpr size_t kOffSoundPath = 25092;
constexpr size_t kOffOutputChannels = 25094;
constexpr size_t kOffPermutation = 25160;

// Layout of versions 15 to 17 where it differs: four slots.
constexpr size_t kNarrowSlots = 4;
constexpr size_t kNarrowOffStartValues = 19320;
constexpr size_t kNarrowOffFileSpecs = 19336;
constexpr size_t kNarrowOffSound = 19616;

// The ranges that the input-reference rewriters write.
constexpr size_t kRewriteOffset = 18960;
constexpr size_t kRewriteSize = 956;
constexpr size_t kReplaceOffset = 19316;
constexpr size_t kReplaceSize = 600;

constexpr int16_t kFirstVersionOfId127 = 19;  // below it compiled trees are id 63
constexpr int16_t kOldCompiledTreeId = 63;
constexpr int16_t kFirstVersionWithSlotFlags = 17;
constexpr int16_t kFirstBalancedVersion = 16;
constexpr int kMaxSourceCode = 17;
constexpr double kNtscRate = 29.97;
constexpr int kPermutationSize = 1024;
constexpr uint16_t kMovieWidth = 720;
constexpr uint16_t kMovieHeight = 480;

using Section = std::array<unsigned char, kComponentSectionSize>;

// ---- Field helpers -----------------------------------------------------------

const unsigned char* recordAt(const unsigned char* section, int i)
{
  return section + kComponentRecordsOffset + size_t(i) * kComponentRecordSize;
}

unsigned char* recordAt(unsigned char* section, int i)
{
  return section + kComponentRecordsOffset + size_t(i) * kComponentRecordSize;
}

void writePalette(const cpalette* palette, unsigned char* p)
{
  be::put_u32(p, uint32_t(palette->count));
  for (int i = 0; i < 64; i++) {
    unsigned char* c = p + 4 + 4 * i;
    const normalcolor& k = palette->colors[i];
    c[0] = k.flag;
    c[1] = k.red;
    c[2] = k.green;
    c[3] = k.blue;
  }
}

void writeColor(const normalcolor& c, unsigned char* p)
{
  p[0] = c.flag;
  p[1] = c.red;
  p[2] = c.green;
  p[3] = c.blue;
}

int16_t keyCountOf(const sfuncSystem* doc)
{
  return int16_t(std::clamp<int>(doc->animation.keyCount, 0, kKeyframeCount));
}

// ---- Keyframe records ----------------------------------------------------------

void readKeyframe(const unsigned char* p, KVkeyframe* key)
{
  key->inUse = be::get_u16(p);
  key->componentCount = be::get_u16(p + 2);
  key->cameraX = be::get_f64(p + 4);
  key->cameraY = be::get_f64(p + 12);
  key->halfSize = be::get_f64(p + 20);
  readPalette(p + 28, &key->palette);
}

void writeKeyframe(const KVkeyframe& key, unsigned char* p)
{
  be::put_u16(p, key.inUse);
  be::put_u16(p + 2, key.componentCount);
  be::put_f64(p + 4, key.cameraX);
  be::put_f64(p + 12, key.cameraY);
  be::put_f64(p + 20, key.halfSize);
  writePalette(&key.palette, p + 28);
}

// ---- Misc section parts ----------------------------------------------------------

// Palette, colour function and the document settings around them. Binding
// the colour function with its flags reset clears the depth cue and the
// global shade, so both are taken from the file afterwards.
void readColorSettings(const unsigned char* record, sfuncSystem* doc)
{
  doc->paletteNumber = be::get_i16(record + kOffPaletteNumber);
  int16_t colorFunc = be::get_i16(record + kOffColorFunc);
  readPalette(record + kOffPalette, &doc->tables.gradientKeys);
  arb_setColorfunc(doc, colorFunc, true);
  doc->indexPair[0] = be::get_i16(record + kOffIndexPair);
  doc->indexPair[1] = be::get_i16(record + kOffIndexPair + 2);
  doc->depthCue = be::get_i16(record + kOffDepthCue);
  doc->movie.documentByte = record[kOffDocumentByte];
  doc->globalShade = record[kOffGlobalShade];
  for (int i = 0; i < 3; i++)
    readColor(record + kOffDefaultColors + 4 * i, &doc->defaultColors[i]);
}

void readAnimationBlock(const unsigned char* record, KVanimation* anim)
{
  anim->modeInProgress = 0;
  int selected = be::get_u16(record + kOffSelectedKey);
  anim->selectedKey = int16_t(selected < kKeyframeCount ? selected : 0);
  anim->keyCount = int16_t(std::min<int>(be::get_u16(record + kOffKeyCount), kKeyframeCount));
  double rate = be::get_u16(record + kOffFrameRate);
  if (rate >= 29.0 && be::get_u16(record + kOffRate2997) != 0)
    rate = kNtscRate;
  anim->frameRate = rate;
  anim->mode = record[kOffAnimMode];
  anim->straightMoves = record[kOffStraightMoves];
  anim->cameraPath = record[kOffCameraPath];
  anim->easing = record[kOffEasing];
  anim->randomDrift = record[kOffRandomDrift];
  for (int k = 0; k < anim->keyCount; k++)
    readKeyframe(record + kOffKeys + size_t(k) * kKeyRecordSize, &anim->keys[k]);
}

void readPermutation(const unsigned char* record, sfuncSystem* doc)
{
  for (int i = 0; i < kPermutationSize; i++)
    doc->tables.perm[i] = int32_t(be::get_u32(record + kOffPermutation + 4 * size_t(i)));
  arb_compRndVecTable(doc);
}

// ---- Whole-file reading ---------------------------------------------------------

int countCompiledTrees(const unsigned char* section, int16_t version)
{
  int count = be::get_u16(section + kSectionCount);
  int found = 0;
  for (int i = 0; i < count; i++) {
    int id = be::get_u16(recordAt(section, i) + kRecFuncID);
    if (id == kCompiledTreeId || (version < kFirstVersionOfId127 && id == kOldCompiledTreeId))
      found++;
  }
  return found;
}

struct LoadedFile
{
  std::vector<unsigned char> record;    // kTreeRecordSize bytes, current layout
  std::vector<unsigned char> sections;  // the compiled sub-tree sections read
  size_t sectionCount = 0;
};

// Reads and checks the record and the sub-tree sections that follow it.
template <class Reader>
KVfileProblem loadTreeFile(Reader& in, int16_t version, bool tables, LoadedFile* file)
{
  bool narrow = version < kFirstWideTreeVersion;
  size_t stored = narrow ? kNarrowTreeRecordSize : kTreeRecordSize;
  std::vector<unsigned char> raw(stored);
  if (in.read(0, stored, raw.data()) != stored)
    return {"file shorter than its record", stored};
  if (narrow) {
    file->record.assign(kTreeRecordSize, 0);
    arb_widenTreeRecord(raw.data(), file->record.data());
  } else {
    file->record = std::move(raw);
  }
  if (KVfileProblem p = arb_checkSTFileformat(file->record.data(), version))
    return p;
  if (KVfileProblem p = arb_checkArbreMisc(file->record.data(), tables))
    return p;

  int compiled = countCompiledTrees(file->record.data(), version);
  if (compiled > kEmbeddedTrees)
    return {"more than 16 compiled sub-trees", kSectionCount};
  // A file that ends right after a section simply holds no more sub-trees;
  // one that ends inside a section is damaged.
  file->sections.assign(size_t(compiled) * kComponentSectionSize, 0);
  for (int k = 0; k < compiled; k++) {
    size_t at = stored + size_t(k) * kComponentSectionSize;
    unsigned char* section = file->sections.data() + size_t(k) * kComponentSectionSize;
    size_t got = in.read(int64_t(at), kComponentSectionSize, section);
    if (got == 0)
      break;
    if (got != kComponentSectionSize)
      return {"compiled sub-tree section cut short", at + got};
    int16_t sectionVersion = be::get_i16(section + kSectionVersion);
    if (sectionVersion < kOldestCompiledTreeVersion || sectionVersion > kTreeVersion)
      return {"compiled sub-tree section of an unknown version", at};
    if (KVfileProblem p = arb_checkSTFileformat(section, sectionVersion))
      return {p.what, at + p.offset};
    file->sectionCount++;
  }
  return {};
}

void applyTreeFile(sfuncSystem* doc, const LoadedFile& file, int16_t version, bool full,
                   bool tables, sSoundfunc* sound)
{
  const unsigned char* record = file.record.data();
  arb_ClearAuxMemory(doc, true);
  // The slots are the file's alone: none keeps what the previous tree had.
  if (full)
    KV_releaseTreeInputs(doc);
  arb_readSTFileformat(record, &doc->tree, version);
  arb_readArbreMisc(record, doc, full, tables);
  if (sound)
    arb_readSoundSettings(record, doc, sound);

  arb_SetFuncID(&doc->tree, true);
  arb_RecomputeFlags(doc, false);
  int16_t outputSlot = 0;
  doc->outputFunc = arb_findOutputFunc(&doc->tree, &outputSlot);
  doc->tree.outputIndex = uint8_t(doc->outputFunc ? doc->outputFunc->index : 0);
  doc->treeChanged = 1;
  if (full && version < kFirstBalancedVersion)
    arb_BalancedisplayIndex(&doc->tree);

  if (doc->compiledCount > 0)
    smalltree_GetInFile(doc, file.sections.data(), file.sectionCount);
  if (full) {
    doc->inputMode = int16_t(be::get_u32(record + kOffMasterMode) & 0xFFFF);
    for (int i = 0; i < 6; i++)
      doc->masterDoubles[i] = be::get_f64(record + kOffMasterDoubles + 8 * size_t(i));
  }
  arb_RecomputeFlags(doc, true);
  if (full && doc->inputCount > 0)
    arb_getInputRefs(doc, record, version);
}

// ---- Whole-file writing ----------------------------------------------------------

// The record's name on this file system: the whole name where the record
// has it, else the one its 63 bytes hold; '/' cannot stand in a name on
// this system and becomes ':' (the old file system showed one as the other).
std::string fileSystemName(const frefinfos& record)
{
  std::string s = frefinfos_name(record);
  std::replace(s.begin(), s.end(), '/', ':');
  return s;
}

// The bytes of a component section that the document does not hold, kept
// as the section was read where a record of `section` still stands for
// the same member in the same slot: the inlet codes of a component's
// inputs past its family's count (the binding clears them and no
// evaluation reads them), the unused word of each record (offset 52), the
// records past the count, and the trailer's unused bytes (14,218, 14,219,
// 14,224, 14,226 and 14,227). The section writer sets all of these to
// zero.
void keepUnheldSectionBytes(const unsigned char* asRead, unsigned char* section)
{
  constexpr size_t kUnusedWord = 52;
  const int count = std::min<int>(be::get_u16(section + kSectionCount), kMaxComponents);
  const bool sameCount =
      be::get_u16(asRead + kSectionCount) == be::get_u16(section + kSectionCount);
  for (int i = 0; i < kMaxComponents; i++) {
    const unsigned char* was = recordAt(asRead, i);
    unsigned char* rec = recordAt(section, i);
    if (i >= count) {
      if (sameCount)
        std::memcpy(rec, was, kComponentRecordSize);
      continue;
    }
    const uint16_t family = be::get_u16(rec + kRecFamily);
    if (be::get_u16(was + kRecFamily) != family ||
        be::get_u16(was + kRecFuncID) != be::get_u16(rec + kRecFuncID))
      continue;
    const int inputs = KV_familyInputs(family);
    for (int k = inputs > 0 ? inputs : 4; k < 4; k++)
      std::memcpy(rec + kRecInletCodes + 2 * size_t(k), was + kRecInletCodes + 2 * size_t(k), 2);
    std::memcpy(rec + kUnusedWord, was + kUnusedWord, 4);
  }
  for (size_t at :
       {kSectionSelection2Offset + 2, kSectionSelection2Offset + 3, kSectionMagicOffset + 4,
        kSectionRootSlotOffset + 1, kSectionRootSlotOffset + 2})
    section[at] = asRead[at];
}

// The compiled sub-tree sections just written from `end` back keep what
// keepUnheldSectionBytes keeps of the sections as read, in their order.
OSErr keepSectionsAsRead(int16_t fork, int64_t end, const std::vector<unsigned char>& asRead)
{
  const int64_t written = (end - int64_t(kTreeRecordSize)) / int64_t(kComponentSectionSize);
  const int64_t read = int64_t(asRead.size() / kComponentSectionSize);
  std::vector<unsigned char> section(kComponentSectionSize);
  for (int64_t k = 0; k < std::min(written, read); k++) {
    const int64_t at = int64_t(kTreeRecordSize) + k * int64_t(kComponentSectionSize);
    size_t got = 0;
    if (OSErr err = kvfs::readFork(fork, at, section.size(), section.data(), got))
      return err;
    keepUnheldSectionBytes(asRead.data() + size_t(k) * kComponentSectionSize, section.data());
    if (OSErr err = kvfs::writeFork(fork, at, section.size(), section.data()))
      return err;
  }
  return 0;
}

// What a write-back keeps of the file it writes over: the compiled
// sub-tree sections as read (what the document does not hold of them), and
// the bytes after the last section the document reads, from `tailAt` of
// `file` to its end, whatever they are.
struct KeptOfFile
{
  std::vector<unsigned char> sections;
  const kvfs::ReadableFile* file = nullptr;
  int64_t tailAt = 0;
};

// Reads the file a replacement holds open, as a ForkReader reads a fork:
// the write-back reads the file it writes over through the descriptor the
// replacement found it by, never by its name again.
class HeldFileReader
{
public:
  explicit HeldFileReader(const kvfs::ReadableFile& file) : file_(file) {}
  bool open() const { return file_.isOpen(); }
  OSErr error() const { return error_; }
  size_t read(int64_t offset, size_t count, unsigned char* out)
  {
    OSErr err = 0;
    const int64_t n = file_.readAt(offset, out, count, &err);
    if (n >= 0)
      return size_t(n);
    if (error_ == 0)
      error_ = err;
    return 0;
  }

private:
  const kvfs::ReadableFile& file_;
  OSErr error_ = 0;
};

// Copies the bytes of `from` from `offset` to its end into the fork at
// `at`, read as the file was when opened (a file changed meanwhile is
// refused).
OSErr copyTail(const kvfs::ReadableFile& from, int64_t offset, int16_t fork, int64_t at)
{
  HeldFileReader in(from);
  if (!in.open())
    return kvfs::kChangedErr;
  std::vector<unsigned char> chunk(size_t(1) << 20);
  for (;;) {
    const size_t got = in.read(offset, chunk.size(), chunk.data());
    if (in.error() != 0)
      return in.error();
    if (got == 0)
      return 0;
    if (OSErr err = kvfs::writeFork(fork, at, got, chunk.data()))
      return err;
    offset += int64_t(got);
    at += int64_t(got);
  }
}

// Writes the record and the document's compiled sub-trees into `temp`;
// with `kept` (the file's own, written back) the sections keep what the
// document does not hold of those, and the file's bytes after them follow.
OSErr writeTreeContents(sfuncSystem* doc, const unsigned char* record, const FileRef& temp,
                        const KeptOfFile* kept = nullptr)
{
  OSErr err = 0;
  int16_t fork = kvfs::openFork(temp, fsRdWrPerm, &err);
  if (fork == 0)
    return err != 0 ? err : ioErr;
  err = kvfs::writeFork(fork, 0, kTreeRecordSize, record);
  int64_t offset = int64_t(kTreeRecordSize);
  if (err == 0 && doc->compiledCount > 0) {
    std::vector<unsigned char> section(kComponentSectionSize);
    err = smalltree_AddInFile(doc, section.data(), fork, &offset);
    if (err == 0 && kept)
      err = keepSectionsAsRead(fork, offset, kept->sections);
  }
  if (err == 0 && kept && kept->file)
    err = copyTail(*kept->file, kept->tailAt, fork, offset);
  OSErr closeErr = kvfs::closeFork(fork);
  return err != 0 ? err : closeErr;
}

}  // namespace

// ---- Component sections --------------------------------------------------------------

KVfileProblem arb_checkSTFileformat(const unsigned char* section, int16_t version)
{
  int count = be::get_u16(section + kSectionCount);
  if (count > kMaxComponents)
    return {"component count above 32", kSectionCount};
  for (int i = 0; i < count; i++) {
    const unsigned char* rec = recordAt(section, i);
    size_t at = size_t(rec - section);
    uint16_t family = be::get_u16(rec + kRecFamily);
    if (KV_familyInputs(family) == 0)
      return {"unknown family code", at + kRecFamily};
    int id = be::get_u16(rec + kRecFuncID);
    if (id > kCompiledTreeId)
      return {"function id above 127", at + kRecFuncID};
    if (be::get_i16(rec + kRecIndex) < 0)
      return {"negative component index", at + kRecIndex};
    for (int j = 0; j < 4; j++)
      if (be::get_u16(rec + kRecInletCodes + 2 * j) > kMaxSourceCode)
        return {"unknown input code", at + kRecInletCodes + 2 * size_t(j)};
    bool compiled =
        id == kCompiledTreeId || (version < kFirstVersionOfId127 && id == kOldCompiledTreeId);
    if (compiled && be::get_u16(rec + kRecAuxIndex) >= kEmbeddedTrees)
      return {"compiled sub-tree number above 15", at + kRecAuxIndex};
    if (rec[kRecLevel] == 0)
      continue;
    for (int j = 0; j < 4; j++) {
      int16_t source = be::get_i16(rec + kRecSources + 2 * j);
      if (source < 0)
        continue;
      int16_t slot = findindexbyuniqid(section, int16_t(count), source);
      if (slot < 0 || slot >= kMaxComponents)
        return {"input source outside the tree", at + kRecSources + 2 * size_t(j)};
    }
  }
  return {};
}

bool arb_readSTFileformat(const unsigned char* section, smalltree* tree, int16_t version)
{
  if (arb_checkSTFileformat(section, version))
    return false;
  // The engine's rebuild reads the current form: patch a copy into it.
  Section copy;
  std::memcpy(copy.data(), section, kComponentSectionSize);
  int count = be::get_u16(copy.data() + kSectionCount);
  if (version < kFirstVersionOfId127) {
    for (int i = 0; i < count; i++) {
      unsigned char* id =
          copy.data() + kComponentRecordsOffset + size_t(i) * kComponentRecordSize + kRecFuncID;
      if (be::get_u16(id) == uint16_t(kOldCompiledTreeId))
        be::put_u16(id, kCompiledTreeId);
    }
  }
  uint16_t keyframes = be::get_u16(copy.data() + kSectionKindOffset);
  be::put_u16(copy.data() + kSectionKindOffset, std::min<uint16_t>(keyframes, kKeyframeCount));
  return arb_rebuild(copy.data(), tree) == KVsectionError::kNone;
}

void arb_writeSTFileformat(smalltree* tree, unsigned char* section, int16_t keyframeCount)
{
  tree->rootChanged = 0;
  arb_2_farb(tree, section, keyframeCount);
}

// ---- Misc section ----------------------------------------------------------------------

KVfileProblem arb_checkArbreMisc(const unsigned char* record, bool tables)
{
  if (!tables)
    return {};
  for (int i = 0; i < kPermutationSize; i++) {
    size_t at = kOffPermutation + 4 * size_t(i);
    if (be::get_u32(record + at) >= uint32_t(kPermutationSize))
      return {"permutation entry outside 0..1023", at};
  }
  return {};
}

void arb_readArbreMisc(const unsigned char* record, sfuncSystem* doc, bool full, bool tables)
{
  kvtreefile::readViewRect(record + kOffView, &doc->view);
  readColorSettings(record, doc);
  doc->animPeriod = be::get_u16(record + kOffAnimPeriod);
  doc->animation.timeRandomOffset = be::get_f64(record + kOffTimeRandomOffset);
  doc->movie.soundTree = be::get_u16(record + kOffSoundFlag) == 1 ? 1 : 0;
  doc->fractal.octaves = KV_storedOctaves(be::get_i16(record + kOffOctaves));
  for (int i = 0; i < 4; i++)
    doc->movie.outputChannels[i] = be::get_u16(record + kOffOutputChannels + 2 * size_t(i));
  if (full)
    readAnimationBlock(record, &doc->animation);
  doc->animation.length = std::max(be::get_i32(record + kOffAnimLength), kMinAnimLength);
  doc->animation.frameRate = std::max(doc->animation.frameRate, 1.0);
  if (tables)
    readPermutation(record, doc);
}

void arb_writeArbreMisc(sfuncSystem* doc, unsigned char* record)
{
  const KVviewRect& v = doc->view;
  be::put_f64(record + kOffView, v.xmin);
  be::put_f64(record + kOffView + 8, v.xmax);
  be::put_f64(record + kOffView + 16, v.ymin);
  be::put_f64(record + kOffView + 24, v.ymax);
  be::put_i16(record + kOffPaletteNumber, doc->paletteNumber);
  be::put_i16(record + kOffColorFunc, doc->colorFuncIndex);
  writePalette(&doc->tables.gradientKeys, record + kOffPalette);
  be::put_i16(record + kOffDepthCue, doc->depthCue);
  be::put_i16(record + kOffIndexPair, doc->indexPair[0]);
  be::put_i16(record + kOffIndexPair + 2, doc->indexPair[1]);
  record[kOffDocumentByte] = doc->movie.documentByte;
  record[kOffGlobalShade] = doc->globalShade;
  for (int i = 0; i < 3; i++)
    writeColor(doc->defaultColors[i], record + kOffDefaultColors + 4 * i);
  be::put_u16(record + kOffSoundFlag, doc->movie.soundTree);
  be::put_i16(record + kOffOctaves, doc->fractal.octaves);

  const KVanimation& a = doc->animation;
  int16_t keys = keyCountOf(doc);
  be::put_i16(record + kOffSelectedKey, a.selectedKey);
  be::put_i16(record + kOffKeyCount, keys);
  for (int k = 0; k < keys; k++)
    writeKeyframe(a.keys[k], record + kOffKeys + size_t(k) * kKeyRecordSize);
  be::put_u32(record + kOffMovieWidth, kMovieWidth);
  be::put_u32(record + kOffMovieHeight, kMovieHeight);
  be::put_i32(record + kOffAnimLength, a.length);
  bool ntsc = a.frameRate == kNtscRate;
  be::put_u16(record + kOffFrameRate, kvnum::sat_u16(a.frameRate));
  be::put_u16(record + kOffRate2997, ntsc ? 1 : 0);
  record[kOffStraightMoves] = a.straightMoves;
  record[kOffCameraPath] = a.cameraPath;
  record[kOffEasing] = a.easing;
  record[kOffAnimMode] = uint8_t(a.mode);
  record[kOffRandomDrift] = a.randomDrift;
  be::put_u16(record + kOffAnimPeriod, doc->animPeriod);
  be::put_f64(record + kOffTimeRandomOffset, a.timeRandomOffset);

  for (int i = 0; i < kPermutationSize; i++)
    be::put_u32(record + kOffPermutation + 4 * size_t(i), uint32_t(doc->tables.perm[i]));
  for (int i = 0; i < 4; i++)
    be::put_u16(record + kOffOutputChannels + 2 * size_t(i), doc->movie.outputChannels[i]);
}

// ---- Input references --------------------------------------------------------------------

void arb_setInputRefs(sfuncSystem* doc, unsigned char* record)
{
  be::put_u32(record + kOffMasterMode, uint16_t(doc->inputMode));
  for (int i = 0; i < 6; i++)
    be::put_f64(record + kOffMasterDoubles + 8 * size_t(i), doc->masterDoubles[i]);
  for (int s = 0; s < kInputSlots; s++) {
    const KVinputSlot& slot = doc->inputs[s];
    unsigned char* fileRecord = record + kOffFileSpecs + kFileSpecSize * size_t(s);
    // A slot without a file of its own (unused, default picture or a fixed
    // outside buffer) is stored wholly empty: a reader ignores every field
    // of a nameless reference, so nothing else of it would come back.
    if (!slot.inUse || slot.sourceKind == kInputFixedBuffer || slot.file.name[0] == 0) {
      record[kOffSlotFlags + s] = 0;
      be::put_u32(record + kOffStartValues + 4 * size_t(s), 0);
      std::memset(fileRecord, 0, kFileSpecSize);
      continue;
    }
    record[kOffSlotFlags + s] = uint8_t((slot.nativeSize & 1) | ((slot.movieOption & 3) << 1) |
                                        ((slot.movieMode & 15) << 4));
    be::put_u32(record + kOffStartValues + 4 * size_t(s), slot.startValue);
    be::put_i16(fileRecord, slot.file.volume);
    be::put_i32(fileRecord + 2, slot.file.parentID);
    writePascal(slot.file.name, fileRecord + 6, sizeof(Str63));
  }
}

void arb_getInputRefs(sfuncSystem* doc, const unsigned char* record, int16_t version)
{
  int slots = version < kFirstWideTreeVersion ? int(kNarrowSlots) : kInputSlots;
  for (int s = 0; s < slots; s++) {
    KVinputSlot& slot = doc->inputs[s];
    const unsigned char* fileRecord = record + kOffFileSpecs + kFileSpecSize * size_t(s);
    if (slot.sourceKind != kInputOwnFile || !slot.inUse || fileRecord[6] == 0)
      continue;
    uint8_t flags = record[kOffSlotFlags + s];
    slot.nativeSize = flags & 1;
    if (version < kFirstVersionWithSlotFlags) {
      slot.movieOption = 0;
      slot.movieMode = record[kOffOldMovieMode];
    } else {
      slot.movieOption = (flags >> 1) & 3;
      slot.movieMode = flags >> 4;
    }
    slot.file.volume = be::get_i16(fileRecord);
    slot.file.parentID = be::get_i32(fileRecord + 2);
    readPascal(fileRecord + 6, sizeof(Str63), slot.file.name, sizeof(Str63));
    slot.startValue = be::get_u32(record + kOffStartValues + 4 * size_t(s));
    slot.movieHold = 0;
  }
}

// ---- Sound settings ----------------------------------------------------------------------

void arb_readSoundSettings(const unsigned char* record, sfuncSystem* doc, sSoundfunc* sound)
{
  if (be::get_i32(record + kOffSoundTag) != kSoundSettingsTag) {
    sound->name[0] = 0;
    sound->setting3 = 0;
    sound->setting1 = 0.25;
    doc->movie.soundPathStraight = 0;  // not the previous tree's
    return;
  }
  sound->transposition =
      std::clamp(be::get_i32(record + kOffTransposition), kMinTransposition, kMaxTransposition);
  sound->setting1 = be::get_f64(record + kOffSoundSetting1);
  sound->setting2 = be::get_f64(record + kOffSoundSetting2);
  sound->setting3 = be::get_u32(record + kOffSoundSetting3);
  sound->setting4 = be::get_u16(record + kOffSoundSetting4);
  sound->setting5 = be::get_u32(record + kOffSoundSetting5);
  readPascal(record + kOffSoundName, sizeof(Str255), sound->name, sizeof(Str255));
  sound->setting6 = be::get_f64(record + kOffSoundSetting6);
  doc->movie.soundPathStraight = be::get_u16(record + kOffSoundPath) != 0 ? 1 : 0;
}

void arb_writeSoundSettings(sSoundfunc* sound, unsigned char* record)
{
  sound->tag = kSoundSettingsTag;
  be::put_i32(record + kOffSoundTag, sound->tag);
  be::put_i32(record + kOffTransposition, sound->transposition);
  be::put_f64(record + kOffSoundSetting1, sound->setting1);
  be::put_f64(record + kOffSoundSetting2, sound->setting2);
  be::put_u32(record + kOffSoundSetting3, sound->setting3);
  be::put_u16(record + kOffSoundSetting4, sound->setting4);
  be::put_u32(record + kOffSoundSetting5, sound->setting5);
  writePascal(sound->name, record + kOffSoundName, sizeof(Str255));
  be::put_f64(record + kOffSoundSetting6, sound->setting6);
}

// ---- Widening ------------------------------------------------------------------------------

void arb_widenTreeRecord(const unsigned char* narrow, unsigned char* wide)
{
  std::memset(wide, 0, kTreeRecordSize);
  std::memcpy(wide, narrow, kOffSlotFlags + kNarrowSlots);
  std::memcpy(wide + kOffStartValues, narrow + kNarrowOffStartValues, 4 * kNarrowSlots);
  std::memcpy(wide + kOffFileSpecs, narrow + kNarrowOffFileSpecs, kFileSpecSize * kNarrowSlots);
  std::memcpy(wide + kOffSoundTag, narrow + kNarrowOffSound,
              kNarrowTreeRecordSize - kNarrowOffSound);
}

// ---- Whole files ---------------------------------------------------------------------------

namespace {

// What a version the reader refuses means: too old, newer, or no tree file
// at all.
KVtreeRefusal versionRefusal(int16_t version)
{
  if (version < 1 || version > kLastLikelyTreeVersion)
    return KVtreeRefusal::notATree;
  if (version < kFirstReadTreeVersion)
    return KVtreeRefusal::tooOld;
  return version > kTreeVersion ? KVtreeRefusal::newer : KVtreeRefusal::none;
}

// The bytes a tree file's opening read, read as a fork is.
class BytesReader
{
public:
  explicit BytesReader(const KVtreeFileBytes& file) : file_(file) {}
  bool open() const { return file_.opened; }
  OSErr error() const { return file_.error; }
  size_t read(int64_t offset, size_t count, unsigned char* out) const
  {
    if (file_.error != 0 || offset < 0 || size_t(offset) >= file_.bytes.size())
      return 0;
    const size_t n = std::min(count, file_.bytes.size() - size_t(offset));
    std::memcpy(out, file_.bytes.data() + offset, n);
    return n;
  }

private:
  const KVtreeFileBytes& file_;
};

// The most bytes a read of a tree file takes: the record and every
// compiled sub-tree section it may name.
constexpr size_t kMostTreeFileBytes = kTreeRecordSize + kEmbeddedTrees * kComponentSectionSize;

void readBytesOf(const kvfs::ReadableFile& opened, KVtreeFileBytes* out)
{
  out->opened = true;
  out->stamp = opened.stamp();
  out->bytes.resize(size_t(std::min<int64_t>(opened.size(), int64_t(kMostTreeFileBytes))));
  const int64_t got = opened.readAt(0, out->bytes.data(), out->bytes.size(), &out->error);
  out->bytes.resize(got < 0 ? 0 : size_t(got));
}

// Reads the file; `forGood` a read that beeps at a file it refuses and
// opens the tree's inputs, else only a look at what the file holds.
template <class Reader>
int16_t readTreeFile(sfuncSystem* doc, const FileRef& file, Reader& in, bool full, bool tables,
                     sSoundfunc* sound, KVfileProblem* problem, bool forGood)
{
  KVfileProblem ignored;
  KVfileProblem& why = problem ? *problem : ignored;
  why = {};
  // A file that cannot be opened, or whose read would wait or found it
  // changing, is refused as unreadable: what was read says nothing.
  auto unreadable = [&] {
    why = {};
    why.refusal = KVtreeRefusal::cannotRead;
    why.openError = in.error();
    return kTreeReadCannotOpen;
  };
  if (!in.open())
    return unreadable();
  unsigned char head[2] = {0, 0};
  const size_t headRead = in.read(0, sizeof head, head);
  if (in.error())
    return unreadable();
  if (headRead != sizeof head) {
    why = {headRead == 0 ? "empty file" : "file shorter than its version", 0,
           headRead == 0 ? KVtreeRefusal::empty : KVtreeRefusal::damaged};
    if (forGood)
      PlayAlertSound();
    return kTreeReadDamaged;
  }
  int16_t version = be::get_i16(head);
  doc->tree.version = version;
  if (version < kFirstReadTreeVersion || version > kTreeVersion) {
    why.refusal = versionRefusal(version);
    if (version < kOldestTreeVersion && forGood)
      PlayAlertSound();
    return kTreeReadUnsupported;
  }

  LoadedFile loaded;
  const KVfileProblem loadProblem = loadTreeFile(in, version, tables, &loaded);
  if (in.error())
    return unreadable();
  if (KVfileProblem p = loadProblem) {
    why = p;
    why.refusal = KVtreeRefusal::damaged;
    if (forGood)
      PlayAlertSound();
    return kTreeReadDamaged;
  }
  applyTreeFile(doc, loaded, version, full, tables, sound);
  if (full && forGood && doc->inputCount > 0)
    arb_inputread(doc, file, version);
  return kTreeReadOK;
}

}  // namespace

int16_t arb_READ(sfuncSystem* doc, const FileRef& file, bool full, bool tables, sSoundfunc* sound,
                 KVfileProblem* problem)
{
  ForkReader in(file);
  return readTreeFile(doc, file, in, full, tables, sound, problem, true);
}

int16_t arb_READInputNames(sfuncSystem* doc, const FileRef& file)
{
  ForkReader in(file);
  return readTreeFile(doc, file, in, true, false, nullptr, nullptr, false);
}

KVtreeFileBytes KV_readTreeFileBytes(const FileRef& file)
{
  KVtreeFileBytes out;
  out.file = file;
  kvfs::ReadableFile opened;
  out.error = kvfs::openToRead(file.path(), opened);
  if (out.error == 0)
    readBytesOf(opened, &out);
  return out;
}

int16_t arb_READBytes(sfuncSystem* doc, const KVtreeFileBytes& file, bool full, bool tables,
                      sSoundfunc* sound, KVfileProblem* problem)
{
  BytesReader in(file);
  return readTreeFile(doc, file.file, in, full, tables, sound, problem, true);
}

int16_t arb_READInputNamesBytes(sfuncSystem* doc, const KVtreeFileBytes& file)
{
  BytesReader in(file);
  return readTreeFile(doc, file.file, in, true, false, nullptr, nullptr, false);
}

namespace {

// The document's fields written into a record (the record's other bytes
// stay as they are).
void fillRecord(sfuncSystem* doc, sSoundfunc* sound, unsigned char* record)
{
  arb_writeSTFileformat(&doc->tree, record, keyCountOf(doc));
  arb_writeArbreMisc(doc, record);
  arb_setInputRefs(doc, record);
  be::put_u16(record + kOffSoundPath, doc->movie.soundPathStraight);
  if (sound)
    arb_writeSoundSettings(sound, record);
}

// The record and the document's compiled sub-trees written into the
// replacement's temporary file (keeping what the document does not hold
// of the file's, when given), which then takes the file's place.
OSErr writeReplacement(sfuncSystem* doc, const unsigned char* record,
                       kvfs::FileReplacement& replacement, const KeptOfFile* kept = nullptr)
{
  OSErr err = writeTreeContents(doc, record, replacement.temporary(), kept);
  if (err == 0)
    err = replacement.commit();
  return err;
}

// A tree file as it lies on disk: its record in the current layout (an
// older file's widened as the reader widens it), the compiled sub-tree
// sections that follow it, as many as the reader reads, and where the
// bytes after those begin.
struct FileAsRead
{
  std::vector<unsigned char> record = std::vector<unsigned char>(kTreeRecordSize, 0);
  KeptOfFile kept;
};

OSErr readOwnFile(const kvfs::ReadableFile& file, FileAsRead& out)
{
  HeldFileReader in(file);
  auto failure = [&in] { return in.error() != 0 ? in.error() : kvfs::kChangedErr; };
  if (!in.open())
    return kvfs::kChangedErr;
  unsigned char head[2] = {0, 0};
  if (in.read(0, sizeof head, head) != sizeof head)
    return failure();
  const int16_t version = be::get_i16(head);
  if (version < kFirstReadTreeVersion || version > kTreeVersion)
    return kvfs::kChangedErr;
  const bool narrow = version < kFirstWideTreeVersion;
  std::vector<unsigned char> raw(narrow ? kNarrowTreeRecordSize : kTreeRecordSize);
  if (in.read(0, raw.size(), raw.data()) != raw.size())
    return failure();
  if (narrow)
    arb_widenTreeRecord(raw.data(), out.record.data());
  else
    out.record = raw;
  // The sections the reader reads (loadTreeFile): one for each compiled
  // sub-tree the record names, up to the file's end.
  const int compiled = std::min(countCompiledTrees(out.record.data(), version), kEmbeddedTrees);
  std::vector<unsigned char> section(kComponentSectionSize);
  out.kept.file = &file;
  out.kept.tailAt = int64_t(raw.size());
  for (int k = 0; k < compiled; k++) {
    if (in.read(out.kept.tailAt, section.size(), section.data()) != section.size())
      break;
    out.kept.sections.insert(out.kept.sections.end(), section.begin(), section.end());
    out.kept.tailAt += int64_t(section.size());
  }
  return in.error();
}

}  // namespace

OSErr arb_WRITE(sfuncSystem* doc, frefinfos* ref, sSoundfunc* sound)
{
  ref->type = kTreeFileType;
  arb_RecomputeFlags(doc, true);

  std::vector<unsigned char> record(kTreeRecordSize, 0);
  fillRecord(doc, sound, record.data());

  if (ref->name[0] == 0 || ref->parent.empty())
    return paramErr;
  FileRef target{ref->parent.path(), fileSystemName(*ref)};
  kvfs::FileReplacement replacement;
  OSErr err = replacement.begin(target, {.codes = {kTreeFileType, kTreeFileCreator}});
  if (err == 0)
    err = writeReplacement(doc, record.data(), replacement);
  return err;
}

OSErr KV_writeTreeBack(sfuncSystem* doc, const FileRef& file, sSoundfunc* sound,
                       const kvfs::FileStamp& read, kvfs::FileStamp* written, std::string* keptAs)
{
  arb_RecomputeFlags(doc, true);
  kvfs::FileReplacement replacement;
  OSErr err = replacement.begin(file, {.onlyOverRead = true,
                                       .read = read,
                                       .onlyWhole = true,
                                       .codes = {kTreeFileType, kTreeFileCreator}});
  // The file's own bytes under the document's fields: what the document
  // does not hold stays as the file has it. Read through the descriptor
  // the replacement found the file by, as it was read: a change since
  // fails the read, or is caught before the rename.
  FileAsRead asRead;
  if (err == 0)
    err = readOwnFile(replacement.original(), asRead);
  if (err == 0) {
    std::vector<unsigned char> record = asRead.record;
    fillRecord(doc, sound, record.data());
    keepUnheldSectionBytes(asRead.record.data(), record.data());
    err = writeReplacement(doc, record.data(), replacement, &asRead.kept);
  }
  if (err == 0 && written)
    *written = replacement.written();
  if (keptAs)
    *keptAs = replacement.keptAs();
  return err;
}

void arb_MakeTreeFileName(StringPtr name)
{
  ConcatExtension(name, kTreeFileExtension, 4);
}

OSErr arb_rewriteInputRefs(sfuncSystem* doc, const FileRef& file)
{
  std::vector<unsigned char> record(kTreeRecordSize, 0);
  {
    ForkReader in(file);
    if (!in.open())
      return fnfErr;
    if (in.read(0, kTreeRecordSize, record.data()) != kTreeRecordSize)
      return in.error() != 0 ? in.error() : paramErr;
  }
  if (be::get_i16(record.data()) != kTreeVersion)
    return paramErr;
  arb_setInputRefs(doc, record.data());
  return writeRangeInPlace(file, kTreeRecordSize, kRewriteOffset, kRewriteSize,
                           record.data() + kRewriteOffset);
}

OSErr farb_replaceInputRefs(const FileRef& file, const unsigned char* record)
{
  return writeRangeInPlace(file, kTreeRecordSize, kReplaceOffset, kReplaceSize,
                           record + kReplaceOffset);
}
