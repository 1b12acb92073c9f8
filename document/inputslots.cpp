#include "document/inputslots.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "document/engineapi.h"
#include "document/inputmedia.h"
#include "document/movies.h"
#include "document/qtsetup.h"
#include "document/treefile.h"
#include "engine/pictinput.h"
#include "engine/world.h"
#include "foundation/appshell.h"
#include "foundation/bigendian.h"
#include "foundation/fileio.h"
#include "foundation/iodata.h"
#include "imaging/offworld.h"
#include "platform/decoder.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/sniff.h"
#include "platform/stillimage.h"

GWorldRec* gDefaultPictureGW = nullptr;

namespace {

constexpr int kNarrowSlotCount = 4;  // files before version 18
constexpr int16_t kFirstWideVersion = 18;
constexpr unsigned char kDefaultName[] =
    "\x07"
    "Default";

// What the tree asked of a slot: its file's name and how the file is
// shown. The default picture brings options of its own while it stands in
// for a refused file; these come back when the file, mended, opens.
struct TreeSlotOptions
{
  KVfileSpec file;
  uint32_t startValue = 0;
  uint8_t nativeSize = 0;
  uint8_t movieOption = 0;
  uint8_t movieMode = 0;
};

// A file found but refused: why, and what the tree asked of its slot.
struct SlotRefusal
{
  std::string why;
  TreeSlotOptions options;
};

// Where each file-fed slot's file was found, so that a reload opens it
// again, and the file's stamp just before it was opened; for a slot
// refused its file, that file and stamp too, with the refusal. Kept beside
// the document record (which holds only plain data). A document is read
// and used by one thread at a time (the browser reads its trees on a
// worker of its own), but the maps of every document are shared: they are
// looked up and changed under gRegistryLock, and an entry, which stays
// where it is while other documents come and go, is used by its
// document's thread alone.
struct SlotFile
{
  FileRef file;
  kvfs::FileStamp stamp;
  std::optional<SlotRefusal> refusal;
};
// Never freed, as their lock: a thread left in a call may end its
// documents while the process ends.
auto& gSlotFiles = *new std::map<const sfuncSystem*, std::array<SlotFile, kInputSlots>>;
// The documents read with an input file that was found nowhere, each with
// the names of those files.
auto& gMissingInputs = *new std::map<const sfuncSystem*, std::vector<std::string>>;
std::mutex& gRegistryLock = *new std::mutex;
using RegistryHeld = std::lock_guard<std::mutex>;

int slotNumber(const sfuncSystem* doc, const KVinputSlot* slot)
{
  const std::ptrdiff_t n = slot - doc->inputs;
  return n >= 0 && n < kInputSlots ? int(n) : -1;
}

void rememberFile(const sfuncSystem* doc, const KVinputSlot* slot, SlotFile file)
{
  const int n = slotNumber(doc, slot);
  const RegistryHeld hold(gRegistryLock);
  if (n >= 0)
    gSlotFiles[doc][size_t(n)] = std::move(file);
}

// The slot no longer stands for a file of its own (emptied, handed a
// buffer, given the default picture).
void forgetFile(const sfuncSystem* doc, const KVinputSlot* slot)
{
  const RegistryHeld hold(gRegistryLock);
  if (auto it = gSlotFiles.find(doc); it != gSlotFiles.end()) {
    const int n = slotNumber(doc, slot);
    if (n >= 0)
      it->second[size_t(n)] = SlotFile{};
  }
}

// What is remembered of slot s; null when nothing is.
const SlotFile* slotFile(const sfuncSystem* doc, int s)
{
  const RegistryHeld hold(gRegistryLock);
  auto it = gSlotFiles.find(doc);
  if (s < 0 || s >= kInputSlots || it == gSlotFiles.end() || it->second[size_t(s)].file.empty())
    return nullptr;
  return &it->second[size_t(s)];
}

TreeSlotOptions optionsOf(const KVinputSlot& slot)
{
  return TreeSlotOptions{slot.file, slot.startValue, slot.nativeSize, slot.movieOption,
                         slot.movieMode};
}

void restoreOptions(KVinputSlot* slot, const TreeSlotOptions& options)
{
  slot->file = options.file;
  slot->startValue = options.startValue;
  slot->nativeSize = options.nativeSize;
  slot->movieOption = options.movieOption;
  slot->movieMode = options.movieMode;
}

FileRef rememberedFile(const sfuncSystem* doc, const KVinputSlot* slot)
{
  const int n = slotNumber(doc, slot);
  const RegistryHeld hold(gRegistryLock);
  auto it = gSlotFiles.find(doc);
  if (n < 0 || it == gSlotFiles.end())
    return {};
  return it->second[size_t(n)].file;
}

void setName(KVinputSlot* slot, ConstStringPtr name)
{
  if (name == nullptr) {
    slot->file.name[0] = 0;
    return;
  }
  const size_t n = std::min<size_t>(name[0], sizeof(slot->file.name) - 1);
  slot->file.name[0] = uint8_t(n);
  std::memcpy(slot->file.name + 1, name + 1, n);
}

std::string nameOf(ConstStringPtr name)
{
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

void changed(sfuncSystem* doc)
{
  doc->paramsChanged = 1;
}

// Puts a slot back as a fresh document has it: no buffer, no movie, no file
// and every option 0. What the slot owned must have been released.
void emptySlot(KVinputSlot* slot)
{
  slot->picture = nullptr;
  KV_initSlotMedia(slot);
  slot->startValue = 0;
  slot->nativeSize = 0;
  slot->movieOption = 0;
  slot->movieMode = 0;
  slot->movieHold = 0;
  slot->sourceKind = kInputOwnFile;
  slot->inUse = 0;
  slot->file = KVfileSpec{};
}

// Hands a buffer that belongs to someone else to a slot.
void handIn(sfuncSystem* doc, KVinputSlot* slot, GWorldRec* buffer, ConstStringPtr name, bool live)
{
  clear_input(doc, slot);
  setName(slot, name);
  slot->nativeSize = 0;
  slot->picture = buffer;
  slot->sourceKind = live ? kInputLiveBuffer : kInputFixedBuffer;
  changed(doc);
}

}  // namespace

kvfs::FileStamp KV_fileStampNow(const FileRef& file)
{
  kvfs::ReadableFile opened;
  return kvfs::openToRead(file.path(), opened) == 0 ? opened.stamp() : kvfs::FileStamp{};
}

void KV_installInputHooks()
{
  KV_setDefaultInputProc(Kovrelin_UseDefaultInput, &gDefaultPictureGW);
}

void KV_inputRenderSize(int16_t* width, int16_t* height)
{
  *width = kDefaultInputWidth;
  *height = kDefaultInputHeight;
  const KVrenderPrefs* prefs = Kovrelin_renderPrefs();
  if (prefs == nullptr)
    return;
  const Rect& r = prefs->outputRect;
  if (r.right > r.left && r.bottom > r.top) {
    *width = int16_t(r.right - r.left);
    *height = int16_t(r.bottom - r.top);
  }
}

Rect KV_inputRenderRect()
{
  int16_t width, height;
  KV_inputRenderSize(&width, &height);
  return Rect{0, 0, height, width};
}

void init_externalinput(sfuncSystem* doc)
{
  for (KVinputSlot& slot : doc->inputs)
    emptySlot(&slot);
  const RegistryHeld hold(gRegistryLock);
  gSlotFiles.erase(doc);
  gMissingInputs.erase(doc);
}

void KV_releaseTreeInputs(sfuncSystem* doc)
{
  for (KVinputSlot& slot : doc->inputs) {
    const bool defaultFed = slot.sourceKind != kInputOwnFile && slot.picture == gDefaultPictureGW;
    if (slot.sourceKind != kInputOwnFile && !defaultFed)
      continue;  // a buffer the application handed in outlives the tree
    if (defaultFed) {
      // The shared default picture is let go, never freed.
      slot.picture = nullptr;
      slot.sourceKind = kInputOwnFile;
    }
    clear_input(doc, &slot);
    emptySlot(&slot);
  }
  const RegistryHeld hold(gRegistryLock);
  gMissingInputs.erase(doc);
}

bool KV_inputMissing(const sfuncSystem* doc)
{
  return !KV_inputsNotFound(doc).empty() || !KV_refusedInputs(doc).empty();
}

std::vector<std::string> KV_inputsNotFound(const sfuncSystem* doc)
{
  const RegistryHeld hold(gRegistryLock);
  auto it = gMissingInputs.find(doc);
  return it == gMissingInputs.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> KV_inputRefusals(const sfuncSystem* doc)
{
  std::vector<std::string> reasons;
  for (const KVrefusedInput& refused : KV_refusedInputs(doc))
    reasons.push_back(refused.why);
  return reasons;
}

std::vector<KVrefusedInput> KV_refusedInputs(const sfuncSystem* doc)
{
  std::vector<KVrefusedInput> refused;
  for (int s = 0; s < kInputSlots; ++s)
    if (const SlotFile* slot = slotFile(doc, s); slot != nullptr && slot->refusal)
      refused.push_back(
          KVrefusedInput{nameOf(slot->refusal->options.file.name), slot->refusal->why});
  return refused;
}

bool KV_slotFileChanged(const sfuncSystem* doc, int s)
{
  const SlotFile* slot = slotFile(doc, s);
  return slot != nullptr && !(KV_fileStampNow(slot->file) == slot->stamp);
}

OSErr Kovrelin_opendefaultpicture(const FileRef& resources, const Rect* size)
{
  FileRef file;
  if (!MakeFileFSRef(resources, "DefaultPicture", &file))
    return fnfErr;
  return KV_loadDefaultPicture(file, size, &gDefaultPictureGW);
}

void Kovrelin_UseDefaultInput(sfuncSystem* doc, KVinputSlot* slot)
{
  clear_input(doc, slot);
  setName(slot, kDefaultName);
  slot->picture = gDefaultPictureGW;
  if (gDefaultPictureGW != nullptr)
    slot->movie.box = gDefaultPictureGW->portRect;
  slot->sourceKind = kInputFixedBuffer;
  slot->nativeSize = 1;
  slot->movieMode = 1;
  slot->movieOption = 0;
  changed(doc);
}

uint8_t Kovrelin_UseXInput(sfuncSystem* doc, KVinputSlot* slot, GWorldRec* buffer,
                           ConstStringPtr name, bool live)
{
  handIn(doc, slot, buffer, name, live);
  return slot->sourceKind;
}

void Kovrelin_SetInputMode(sfuncSystem* doc, GWorldRec* buffer, bool live, int16_t choice,
                           ConstStringPtr name)
{
  for (KVinputSlot& slot : doc->inputs) {
    if (slot.sourceKind == kInputOwnFile)
      continue;
    // An outside buffer or the default picture belongs to someone else:
    // dropped, never freed; the slot no longer stands in for a refused file.
    slot.picture = nullptr;
    slot.sourceKind = kInputOwnFile;
    slot.file.name[0] = 0;
    forgetFile(doc, &slot);
  }
  changed(doc);
  if (buffer == nullptr)
    return;
  int s = -1;
  if (choice >= kInputChoiceSlot0 && choice <= kInputChoiceSlot3)
    s = choice - kInputChoiceSlot0;
  else if (choice == kInputChoiceFirst)
    s = 0;
  if (s >= 0)
    handIn(doc, &doc->inputs[s], buffer, name, live);
}

void clear_input(sfuncSystem* doc, KVinputSlot* slot)
{
  forgetFile(doc, slot);
  if (slot->sourceKind != kInputOwnFile)
    return;
  if (slot->picture != nullptr && slot->picture != gDefaultPictureGW)
    KV_freeSlotBuffer(slot);
  slot->picture = nullptr;
  KV_closeSlotMovie(slot);
  slot->file.name[0] = 0;
  changed(doc);
}

namespace {

// Why the file does not open, as an input: a pipe, a device or a folder is
// no picture (or no movie, by its name: no bytes tell), a file that changed
// meanwhile is being written; a missing file says so; any other failure
// (no permission, an I/O error) is a file that cannot be read, and which.
std::string openFailure(const FileRef& file, OSErr err)
{
  const bool movie = kvsniff::nameSaysMovie(file.name);
  switch (err) {
    case fnfErr:
      return kvfs::readFailureText(err);
    case notAFileErr:
      return movie ? kInputFolderMovieText : kInputFolderPictureText;
    case kvfs::kSpecialFileErr:
      return movie ? kInputSpecialMovieText : kInputSpecialPictureText;
    case kvfs::kChangedErr:
      return movie ? kvmovie::kBeingWrittenText : kvdecode::reasonText(kvdecode::Outcome::changed);
    default: {
      const std::string why = kvfs::readFailureText(err);
      return why.starts_with(kInputCannotBeReadText) ? why
                                                     : kInputCannotBeReadText + (" (" + why + ")");
    }
  }
}

// Why a file of neither kind cannot feed a slot, as its first bytes tell:
// a kind of movie or of picture the program does not read, else no movie
// under a name that says movie, and neither a picture nor a movie under
// any other.
// Whether the file's bytes show a tree file: its code where the tree
// record holds it.
bool holdsTreeCode(const kvfs::ReadableFile& opened)
{
  unsigned char code[4];
  return opened.readAt(kvfs::kTreeCodeOffset, code, sizeof code) == int64_t(sizeof code) &&
         be::get_u32(code) == fourcc("qjKv");
}

std::string neitherRefusal(const FileRef& file, const kvfs::ReadableFile& opened)
{
  using kvdecode::Outcome;
  if (kvsniff::containerNotReadOfFile(opened) != nullptr)
    return kvdecode::reasonText(Outcome::kindNotRead);
  if (kvsniff::pictureKindNotReadOfFile(opened) != nullptr)
    return kvdecode::reasonText(Outcome::pictureKindNotRead);
  if (holdsTreeCode(opened))
    return kInputTreeText;
  return kvsniff::nameSaysMovie(file.name) ? kvdecode::reasonText(Outcome::notAMovie, true)
                                           : kInputNeitherText;
}

// A slot's file as its opening first finds it, all from one descriptor:
// its stamp (empty when it does not open as a file), its kind as its first
// bytes show, and why it cannot feed a slot as far as that tells (empty
// when it is to be read as that kind).
struct FirstLook
{
  kvfs::FileStamp stamp;
  KVinputKind kind = KVinputKind::None;
  std::string why;
};

FirstLook lookAt(const FileRef& file)
{
  FirstLook look;
  kvfs::ReadableFile opened;
  if (const OSErr err = kvfs::openToRead(file.path(), opened)) {
    look.why = openFailure(file, err);
    return look;
  }
  look.stamp = opened.stamp();
  look.kind = KV_inputKindOfType(KV_sniffOpenInputType(opened));
  if (look.kind == KVinputKind::None) {
    // Bytes not read for a change under the read say nothing of the file:
    // it changed, and is read again once it stays as it is.
    const bool movie = kvsniff::nameSaysMovie(file.name);
    look.why = opened.changedSinceOpened()
                   ? KV_inputChangedText(movie ? KVinputKind::Movie : KVinputKind::Picture)
                   : neitherRefusal(file, opened);
  } else if (look.kind == KVinputKind::Picture && opened.size() > kvimg::ReadLimits{}.fileBytes) {
    look.why = kvdecode::reasonText(kvdecode::Outcome::tooLarge);
  }
  return look;
}

// The hook is taken under its lock and called outside it, kept alive by
// its caller: an opening on a worker may call it while a test puts
// another in its place.
std::mutex gOpeningHookLock;
std::shared_ptr<const KVopeningHook> gOpeningHook;

void atOpeningStep(KVopeningStep step, const FileRef& file)
{
  std::shared_ptr<const KVopeningHook> hook;
  {
    const std::lock_guard<std::mutex> hold(gOpeningHookLock);
    hook = gOpeningHook;
  }
  if (hook)
    (*hook)(step, file);
}

// What a slot is refused with when the read of its file, first found as
// `look`, refused it: the read's own reason, unless the read reached
// another file than the one looked at, or the file is no longer that one;
// then it changed meanwhile, and is read again once it is still.
std::string refusalOf(const QTreadVerdict& read, const FirstLook& look, const FileRef& file)
{
  const bool readAnother = read.stamp && !(*read.stamp == look.stamp);
  if (readAnother || !(KV_fileStampNow(file) == look.stamp))
    return KV_inputChangedText(look.kind);
  if (!read.why.empty())
    return read.why;
  return look.kind == KVinputKind::Movie ? "it cannot be read as a movie"
                                         : "it cannot be read as a picture";
}

// What a slot's opening of its file found: the file's stamp as the opening
// first found it (empty when it did not open as a file), and why it was
// refused (empty when it opened).
struct SlotVerdict
{
  kvfs::FileStamp stamp;
  std::string why;
};

// Opens the file into the slot as the input its first bytes show, at the
// size `target`; *verdict gets what the opening found.
int16_t openAsInputAt(KVinputSlot* slot, const FileRef& file, const Rect& target,
                      SlotVerdict* verdict)
{
  const FirstLook look = lookAt(file);
  *verdict = SlotVerdict{look.stamp, look.why};
  if (!look.why.empty())
    return -1;
  atOpeningStep(KVopeningStep::looked, file);
  QTreadVerdict read;
  const int16_t status = look.kind == KVinputKind::Movie
                             ? KV_openSlotMovie(slot, file, target, &read)
                             : KV_openSlotPicture(slot, file, target, &read);
  atOpeningStep(KVopeningStep::read, file);
  if (status != 0)
    verdict->why = refusalOf(read, look, file);
  return status;
}

// The same at the render size.
int16_t openAsInput(KVinputSlot* slot, const FileRef& file, SlotVerdict* verdict)
{
  return openAsInputAt(slot, file, KV_inputRenderRect(), verdict);
}

// Opens the file into the slot at the render size, as arb_opendirectinput
// does; *verdict gets what the opening found, whatever it gives.
int16_t openFileInto(sfuncSystem* doc, KVinputSlot* slot, const FileRef& file, SlotVerdict* verdict)
{
  const int16_t status = openAsInput(slot, file, verdict);
  if (status == 0) {
    slot->sourceKind = kInputOwnFile;
    rememberFile(doc, slot, SlotFile{file, verdict->stamp, std::nullopt});
  }
  changed(doc);
  return status;
}

}  // namespace

int16_t arb_opendirectinput(sfuncSystem* doc, KVinputSlot* slot, const FileRef& file)
{
  SlotVerdict verdict;
  return openFileInto(doc, slot, file, &verdict);
}

void KV_setOpeningHookForTests(KVopeningHook hook)
{
  auto kept = hook ? std::make_shared<const KVopeningHook>(std::move(hook)) : nullptr;
  const std::lock_guard<std::mutex> hold(gOpeningHookLock);
  gOpeningHook = std::move(kept);
}

bool KV_findInputFile(const FileRef& treeFile, ConstStringPtr name, FileRef* found)
{
  if (name == nullptr || name[0] == 0)
    return false;
  const std::string fileName = nameOf(name);
  const FileRef beside = treeFile.parentRef();
  const FileRef folders[] = {beside, kvfs::resourcesFolder(), kvfs::executableFolder()};
  for (const FileRef& folder : folders) {
    if (folder.empty())
      continue;
    FileRef candidate;
    if (MakeFileFSRef(folder, fileName, &candidate) &&
        (folder == beside || !kvfs::isFolder(candidate))) {
      *found = candidate;
      return true;
    }
    // A link beside the tree that leads round in a circle is there: it is
    // refused with why, not asked for as a missing file.
    if (folder == beside && kvfs::isLinkLoop(folder.child(fileName))) {
      *found = folder.child(fileName);
      return true;
    }
  }
  return false;
}

QTstillRequest KV_stillRequestOf(const KVfileInput& input)
{
  if (input.nativeSize)
    return QTstillRequest{input.file};
  int16_t width, height;
  KV_inputRenderSize(&width, &height);
  return QTstillRequest{input.file, width, height, input.kind == KVinputKind::Movie};
}

namespace {

KVinputResolveProc gInputResolver = nullptr;
constexpr int16_t kNeverAsk = 2;

// The shell's search asks the user (0) only when the world allows it (2: no
// dialog).
int16_t askOption()
{
  return gKovrelinWorld != nullptr && gKovrelinWorld->askForMissingInputs != 0 ? 0 : kNeverAsk;
}

// What the shell's search answered lately without asking, for a name in a
// tree's folder: the page lists a tree's inputs and reads the tree soon
// after, and the search (folders several levels deep) is done once for
// both. An answer is taken for a few seconds; a file found is taken only
// while it is there.
struct SearchAnswer
{
  FileRef folder;
  std::string name;
  bool found = false;
  FileRef file;
  std::chrono::steady_clock::time_point when;
};
constexpr std::chrono::seconds kSearchAnswerLife{10};
std::vector<SearchAnswer> gSearchAnswers;

std::optional<SearchAnswer> recentAnswer(const FileRef& folder, const std::string& name)
{
  std::optional<SearchAnswer> answer;
  {
    const RegistryHeld hold(gRegistryLock);
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(gSearchAnswers,
                  [now](const SearchAnswer& a) { return now - a.when > kSearchAnswerLife; });
    for (const SearchAnswer& a : gSearchAnswers)
      if (a.folder == folder && a.name == name)
        answer = a;
  }
  if (answer && answer->found && !kvfs::exists(answer->file))
    return std::nullopt;
  return answer;
}

// The shell's answer to where an input file is: ask 2 never asks.
bool resolveInputFile(const FileRef& treeFile, ConstStringPtr name, FileRef* found, int16_t ask)
{
  if (gInputResolver == nullptr || name == nullptr || name[0] == 0)
    return false;
  const FileRef folder = treeFile.parentRef();
  const std::string fileName = nameOf(name);
  if (ask == kNeverAsk)
    if (const std::optional<SearchAnswer> known = recentAnswer(folder, fileName)) {
      if (known->found)
        *found = known->file;
      return known->found;
    }
  FileRef spec = folder.child(fileName);
  SetGraphicTypeList();
  const bool resolved =
      gInputResolver(&spec, folder, found, kInputSearchMode, ask) && !kvfs::isFolder(*found);
  const RegistryHeld hold(gRegistryLock);
  if (ask == kNeverAsk)
    gSearchAnswers.push_back(SearchAnswer{folder, fileName, resolved, resolved ? *found : FileRef{},
                                          std::chrono::steady_clock::now()});
  return resolved;
}

}  // namespace

namespace {

// The picture and movie inputs of the tree whose names were just read into
// `scratch` (read: arb_READInputNames's result), which is emptied again.
std::vector<KVfileInput> fileInputsRead(sfuncSystem* scratch, const FileRef& treeFile, int16_t read)
{
  std::vector<KVfileInput> inputs;
  if (read == kTreeReadOK)
    for (const KVinputSlot& slot : scratch->inputs) {
      FileRef file;
      // Found where the tree's read finds it, the user never asked: a file
      // the shell's search finds elsewhere is decoded ahead as well.
      if (slot.sourceKind != kInputOwnFile || slot.inUse == 0 || slot.file.name[0] == 0 ||
          !(KV_findInputFile(treeFile, slot.file.name, &file) ||
            resolveInputFile(treeFile, slot.file.name, &file, kNeverAsk)))
        continue;
      const KVinputKind kind = KV_inputKindOf(file);
      if (kind != KVinputKind::None)
        inputs.push_back(
            KVfileInput{file, kind, kind == KVinputKind::Picture && slot.nativeSize != 0});
    }
  Kovrelin_kill(scratch);
  return inputs;
}

}  // namespace

std::vector<KVfileInput> KV_fileInputsOf(sfuncSystem* scratch, const FileRef& treeFile)
{
  return fileInputsRead(scratch, treeFile, arb_READInputNames(scratch, treeFile));
}

std::vector<KVfileInput> KV_fileInputsOfBytes(sfuncSystem* scratch, const KVtreeFileBytes& tree)
{
  return fileInputsRead(scratch, tree.file, arb_READInputNamesBytes(scratch, tree));
}

void KV_forgetInputSearches()
{
  const RegistryHeld hold(gRegistryLock);
  gSearchAnswers.clear();
}

KVinputResolveProc KV_SetInputResolver(KVinputResolveProc proc)
{
  KVinputResolveProc previous = gInputResolver;
  gInputResolver = proc;
  KV_forgetInputSearches();
  return previous;
}

bool KV_locateInputFile(const FileRef& treeFile, ConstStringPtr name, FileRef* found)
{
  return KV_findInputFile(treeFile, name, found) ||
         resolveInputFile(treeFile, name, found, askOption());
}

namespace {

// The default picture stands in for the slot's file, which the slot keeps
// with why, its stamp and what the tree asked of the slot (so that the
// file, mended, opens as the tree asked). A slot refused again has its
// refusal replaced.
void standIn(sfuncSystem* doc, KVinputSlot* slot, const SlotFile& refused)
{
  Kovrelin_UseDefaultInput(doc, slot);
  rememberFile(doc, slot, refused);
}

// The slot's file was found but did not open: refused with the verdict of
// its opening, and with the file's stamp as the opening first found it (so
// that a change to it is seen).
void refuseSlot(sfuncSystem* doc, KVinputSlot* slot, const FileRef& file, SlotVerdict verdict,
                const TreeSlotOptions& options)
{
  standIn(doc, slot, SlotFile{file, verdict.stamp, SlotRefusal{std::move(verdict.why), options}});
}

}  // namespace

std::string KV_inputRefusal(const FileRef& file)
{
  // Opened as a slot would open it, into a slot of its own: a picture read
  // before is not decoded again, nor one refused before.
  KVinputSlot probe{};
  KV_initSlotMedia(&probe);
  SlotVerdict verdict;
  openAsInput(&probe, file, &verdict);
  KV_closeSlotMovie(&probe);
  KV_freeSlotBuffer(&probe);
  return verdict.why;
}

std::vector<KVslotFileRead> KV_slotFilesRead(const sfuncSystem* doc)
{
  std::vector<KVslotFileRead> files;
  for (int s = 0; s < kInputSlots; ++s)
    if (const SlotFile* read = slotFile(doc, s))
      files.push_back(KVslotFileRead{read->file, read->stamp});
  return files;
}

bool arb_restoreInputSlot(sfuncSystem* doc, const FileRef& treeFile, int s)
{
  KVinputSlot* slot = &doc->inputs[s];
  FileRef file;
  if (!KV_locateInputFile(treeFile, slot->file.name, &file)) {
    {
      const RegistryHeld hold(gRegistryLock);
      gMissingInputs[doc].push_back(nameOf(slot->file.name));
    }
    Kovrelin_UseDefaultInput(doc, slot);
    return false;
  }
  const TreeSlotOptions asked = optionsOf(*slot);
  SlotVerdict verdict;
  if (openFileInto(doc, slot, file, &verdict) != 0) {
    PlayAlertSound();
    refuseSlot(doc, slot, file, std::move(verdict), asked);
  }
  return true;
}

void arb_inputread(sfuncSystem* doc, const FileRef& treeFile, int16_t version)
{
  const int slots = version < kFirstWideVersion ? kNarrowSlotCount : kInputSlots;
  const bool defaultForEmpty =
      gKovrelinWorld != nullptr && gKovrelinWorld->defaultPictureForEmptySlots != 0;
  for (int s = 0; s < slots; ++s) {
    KVinputSlot& slot = doc->inputs[s];
    if (slot.sourceKind != kInputOwnFile || slot.inUse == 0)
      continue;
    if (slot.file.name[0] != 0)
      arb_restoreInputSlot(doc, treeFile, s);
    else if (defaultForEmpty)
      Kovrelin_UseDefaultInput(doc, &slot);
  }
}

void Kovrelin_ReloadInput(sfuncSystem* doc)
{
  for (int s = 0; s < kInputSlots; ++s)
    KV_reopenSlotFile(doc, s);  // opened again, or refused
  KV_reloadSlotsWithoutFile(doc);
}

void KV_reloadSlotsWithoutFile(sfuncSystem* doc)
{
  for (KVinputSlot& slot : doc->inputs) {
    if (slotFile(doc, slotNumber(doc, &slot)) != nullptr)
      continue;
    if (slot.sourceKind != kInputOwnFile) {
      // Someone else's buffer (or the default picture): dropped, not freed.
      slot.picture = nullptr;
      slot.sourceKind = kInputOwnFile;
    }
    Kovrelin_UseDefaultInput(doc, &slot);
  }
  changed(doc);
}

void Kovrelin_ReloadTarget(sfuncSystem* doc, KVinputSlot* slot)
{
  const FileRef file = rememberedFile(doc, slot);
  if (slot->picture == nullptr || slot->sourceKind != kInputOwnFile || slot->file.name[0] == 0 ||
      file.empty()) {
    changed(doc);
    return;
  }
  KV_closeSlotMovie(slot);
  if (slot->picture != gDefaultPictureGW)
    KV_freeSlotBuffer(slot);
  slot->picture = nullptr;
  arb_opendirectinput(doc, slot, file);
  changed(doc);
}

std::string KV_inputChangedText(KVinputKind kind)
{
  return kind == KVinputKind::Movie ? kMovieChangedText
                                    : kvdecode::reasonText(kvdecode::Outcome::changed);
}

bool KV_slotRefusedAsChanged(const sfuncSystem* doc, int s)
{
  const SlotFile* slot = slotFile(doc, s);
  return slot != nullptr && slot->refusal &&
         (slot->refusal->why == KV_inputChangedText(KVinputKind::Picture) ||
          slot->refusal->why == KV_inputChangedText(KVinputKind::Movie));
}

void KV_refuseSlotAsChanged(sfuncSystem* doc, int s)
{
  const SlotFile* kept = slotFile(doc, s);
  if (kept == nullptr)
    return;
  KVinputSlot* slot = &doc->inputs[s];
  const TreeSlotOptions options = kept->refusal ? kept->refusal->options : optionsOf(*slot);
  const std::string why = KV_inputChangedText(KV_inputKindOf(kept->file));
  standIn(doc, slot, SlotFile{kept->file, kept->stamp, SlotRefusal{why, options}});
}

bool KV_reopenSlotFile(sfuncSystem* doc, int s)
{
  const SlotFile* kept = slotFile(doc, s);
  if (kept == nullptr)
    return false;
  const FileRef file = kept->file;
  KVinputSlot* slot = &doc->inputs[s];
  if (kept->refusal) {
    // The default picture stands aside (let go, never freed) for the
    // tree's own options.
    const TreeSlotOptions options = kept->refusal->options;
    forgetFile(doc, slot);
    slot->picture = nullptr;
    slot->sourceKind = kInputOwnFile;
    restoreOptions(slot, options);
  }
  KV_closeSlotMovie(slot);
  const TreeSlotOptions asked = optionsOf(*slot);
  SlotVerdict verdict;
  if (openFileInto(doc, slot, file, &verdict) == 0)
    return true;
  refuseSlot(doc, slot, file, std::move(verdict), asked);
  return false;
}

namespace {

bool isChangedRefusal(const std::string& why)
{
  return why == KV_inputChangedText(KVinputKind::Picture) ||
         why == KV_inputChangedText(KVinputKind::Movie);
}

// The slot takes the buffer and movie the reading opened, in place of its
// own; the reading holds none after.
void takeOpened(KVinputSlot* slot, KVslotReading* reading)
{
  KV_closeSlotMovie(slot);
  if (slot->picture != nullptr && slot->picture != gDefaultPictureGW &&
      slot->sourceKind == kInputOwnFile)
    KV_freeSlotBuffer(slot);
  KVinputSlot& opened = reading->opened;
  slot->picture = opened.picture;
  slot->movie = opened.movie;
  slot->movieOpen = opened.movieOpen;
  slot->movieMultiFrame = opened.movieMultiFrame;
  slot->nativeSize = opened.nativeSize;
  slot->sourceKind = kInputOwnFile;
  opened.picture = nullptr;
  KV_initSlotMedia(&opened);
}

}  // namespace

std::vector<KVslotReading> KV_slotReadings(const sfuncSystem* doc)
{
  std::vector<KVslotReading> readings;
  for (int s = 0; s < kInputSlots; ++s) {
    const SlotFile* kept = slotFile(doc, s);
    if (kept == nullptr)
      continue;
    KVslotReading& reading = readings.emplace_back();
    reading.slot = s;
    reading.file = kept->file;
    reading.keptStamp = kept->stamp;
    reading.stamp = kept->stamp;
    reading.refusedAsChanged = kept->refusal && isChangedRefusal(kept->refusal->why);
    reading.nativeSize =
        (kept->refusal ? kept->refusal->options.nativeSize : doc->inputs[s].nativeSize) != 0;
    KV_initSlotMedia(&reading.opened);
  }
  return readings;
}

bool KV_slotReadingDue(const KVslotReading& reading)
{
  return reading.refusedAsChanged || !(KV_fileStampNow(reading.file) == reading.stamp);
}

void KV_openSlotReading(KVslotReading* reading, const Rect& target)
{
  KV_dropSlotReading(reading);
  reading->opened.nativeSize = reading->nativeSize ? 1 : 0;
  SlotVerdict verdict;
  if (openAsInputAt(&reading->opened, reading->file, target, &verdict) != 0)
    KV_dropSlotReading(reading);
  reading->stamp = verdict.stamp;
  reading->why = std::move(verdict.why);
  reading->refusedAsChanged = isChangedRefusal(reading->why);
  reading->reopened = true;
}

void KV_refuseSlotReadingAsChanged(KVslotReading* reading)
{
  KV_dropSlotReading(reading);
  reading->why = KV_inputChangedText(KV_inputKindOf(reading->file));
  reading->changedForNow = true;
}

void KV_dropSlotReading(KVslotReading* reading)
{
  KV_closeSlotMovie(&reading->opened);
  KV_freeSlotBuffer(&reading->opened);
  reading->opened.picture = nullptr;
  KV_initSlotMedia(&reading->opened);
}

void KV_applySlotReading(sfuncSystem* doc, KVslotReading* reading)
{
  const SlotFile* kept = slotFile(doc, reading->slot);
  if (kept == nullptr || !(kept->file == reading->file) || !(kept->stamp == reading->keptStamp) ||
      !(reading->reopened || reading->changedForNow)) {
    KV_dropSlotReading(reading);
    return;
  }
  KVinputSlot* slot = &doc->inputs[reading->slot];
  const FileRef file = kept->file;
  if (reading->changedForNow) {
    const TreeSlotOptions options = kept->refusal ? kept->refusal->options : optionsOf(*slot);
    standIn(doc, slot, SlotFile{file, reading->stamp, SlotRefusal{reading->why, options}});
    return;
  }
  if (kept->refusal) {
    // The default picture stands aside (let go, never freed) for the
    // tree's own options.
    const TreeSlotOptions options = kept->refusal->options;
    forgetFile(doc, slot);
    slot->picture = nullptr;
    slot->sourceKind = kInputOwnFile;
    restoreOptions(slot, options);
  }
  if (!reading->why.empty()) {
    KV_dropSlotReading(reading);
    KV_closeSlotMovie(slot);
    refuseSlot(doc, slot, file, SlotVerdict{reading->stamp, reading->why}, optionsOf(*slot));
    return;
  }
  takeOpened(slot, reading);
  rememberFile(doc, slot, SlotFile{file, reading->stamp, std::nullopt});
  changed(doc);
}

bool KV_slotReadingStill(const KVslotReading& reading, const Rect& target, QTstillRequest* still)
{
  const KVinputKind kind = KV_inputKindOf(reading.file);
  if (kind == KVinputKind::None)
    return false;
  if (kind == KVinputKind::Picture && reading.nativeSize) {
    *still = QTstillRequest{reading.file};
    return true;
  }
  *still = QTstillRequest{reading.file, int16_t(target.right - target.left),
                          int16_t(target.bottom - target.top), kind == KVinputKind::Movie};
  return true;
}
