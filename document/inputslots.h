// The eight picture and movie inputs of a document (KVinputSlot, in
// engine/docslots.h). A slot is fed from a file that the tree file names,
// from a buffer the application hands in, or from the shared default picture
// ("DefaultPicture" in the Resources folder), which stands in wherever a slot
// has nothing else.
//
// Every change of a slot's buffer marks the document's parameters changed, so
// that the next preparation gives the picture members the new buffer (no
// picture record keeps a freed one). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/inputmedia.h"
#include "document/qtsetup.h"
#include "engine/gfunc.h"
#include "foundation/types.h"
#include "platform/files.h"

struct GWorldRec;
struct KVtreeFileBytes;

// The shared default picture: made once at start-up, never freed.
extern GWorldRec* gDefaultPictureGW;

// The render size of movie and picture inputs when the world has no rendering
// preferences yet.
inline constexpr int16_t kDefaultInputWidth = 768;
inline constexpr int16_t kDefaultInputHeight = 576;

// Slot choices of Kovrelin_SetInputMode.
enum : int16_t
{
  kInputChoiceSlot0 = 1,  // 1..4: slots 0..3
  kInputChoiceSlot3 = 4,
  kInputChoiceFirst = 5,  // slot 0
};

// Lets the engine's picture binding give empty slots the default picture.
void KV_installInputHooks();

// Empties all eight slots.
void init_externalinput(sfuncSystem* doc);

// Empties every slot that a tree fed, releasing what it owns: a file-fed
// slot's buffer and movie are freed, the default picture is let go, and the
// file, start value and options are cleared. Only buffers the application
// handed in (Kovrelin_UseXInput, Kovrelin_SetInputMode) stay. The tree file
// reader runs it before it restores the slots of the tree it reads, so that
// no slot shows or stores another tree's picture or movie.
void KV_releaseTreeInputs(sfuncSystem* doc);

// True when the last tree read into the document named an input file that
// was missing, or one that is refused as last read (the default picture
// stands in for it): the document no longer holds the file's reference,
// and writing it would drop it.
bool KV_inputMissing(const sfuncSystem* doc);
// The names of the input files that the last tree read into the document
// named and that were found nowhere, in slot order.
std::vector<std::string> KV_inputsNotFound(const sfuncSystem* doc);
// Why each input file that the last tree read into the document named was
// found but did not open when last read (at the tree's read, or read again
// since: one refusal a slot), in slot order, as KV_inputRefusal says it;
// the default picture stands in for each.
std::vector<std::string> KV_inputRefusals(const sfuncSystem* doc);
// The same with the name each refused input has in the tree, for the
// commands that say which input was refused (a play, a full-screen render).
struct KVrefusedInput
{
  std::string name;
  std::string why;
};
std::vector<KVrefusedInput> KV_refusedInputs(const sfuncSystem* doc);
// Each input file the document's slots were last read from, opened or
// refused, with the stamp it had just before it was opened: what a reader
// that follows the disk watches.
struct KVslotFileRead
{
  FileRef file;
  kvfs::FileStamp stamp;
};
std::vector<KVslotFileRead> KV_slotFilesRead(const sfuncSystem* doc);

// The stamp an input file has now, as a slot's opening takes it; an empty
// stamp when it does not open as a file.
kvfs::FileStamp KV_fileStampNow(const FileRef& file);

// Whether the file slot s was opened from, or refused, is no longer as it
// was just before the opening: other contents, or it opens as a file now
// and did not then, or the other way round. False when the slot holds no
// file of its own (an input found nowhere included). A play or a render
// reads again an input another program replaced, or mended, since.
bool KV_slotFileChanged(const sfuncSystem* doc, int s);

// Loads "DefaultPicture" from the resources folder into gDefaultPictureGW (by
// content: the file has no extension). With a size the existing picture is
// redrawn at that size. 0, or the failure.
OSErr Kovrelin_opendefaultpicture(const FileRef& resources, const Rect* size = nullptr);

// Puts the default picture into the slot.
void Kovrelin_UseDefaultInput(sfuncSystem* doc, KVinputSlot* slot);

// Hands an outside buffer to a slot; returns the new source kind (2 live,
// 1 fixed).
uint8_t Kovrelin_UseXInput(sfuncSystem* doc, KVinputSlot* slot, GWorldRec* buffer,
                           ConstStringPtr name, bool live);

// Drops every outside (and default) buffer without freeing it; then, with a
// buffer and a choice of 1-4 (slots 0-3) or 5 (slot 0), hands it in.
void Kovrelin_SetInputMode(sfuncSystem* doc, GWorldRec* buffer, bool live, int16_t choice,
                           ConstStringPtr name);

// Releases what a file-fed slot owns (its buffer, its movie) and empties its
// name; outside and default buffers are left alone.
void clear_input(sfuncSystem* doc, KVinputSlot* slot);

// Opens the slot's file (found as `file`) into the slot at the render size:
// 0, -1 (no such file, a type of neither list, a movie that does not open)
// or the import's status.
int16_t arb_opendirectinput(sfuncSystem* doc, KVinputSlot* slot, const FileRef& file);

// Finds an input file by name: beside the tree file, then in the
// application's folders. Beside the tree, whatever has the name is what the
// tree names, a folder, a pipe or a link that leads round in a circle too
// (refused when opened, never asked for as missing); elsewhere only a file answers the name. False
// when it is nowhere.
bool KV_findInputFile(const FileRef& treeFile, ConstStringPtr name, FileRef* found);

// The application shell's search for a file that is not where its reference
// says (App_resolveSFile): `spec` names the file (its name in the tree
// file's folder), `folder` is the tree file's folder; the search goes
// through the shell's file references and folder history and, with `ask`
// 2, may ask the user; on success *spec and *out name the file found.
using KVinputResolveProc = bool (*)(FileRef* spec, const FileRef& folder, FileRef* out,
                                    int16_t mode, int16_t ask);
// Installs the shell's search (null: none); returns the previous one.
KVinputResolveProc KV_SetInputResolver(KVinputResolveProc proc);
// What the search answered without asking is kept a few seconds, so that a
// page's listing of a tree's inputs and the tree's read search once;
// forgotten here when the answer may have changed (the user chose a file).
void KV_forgetInputSearches();
// The search mode the input files are looked for with.
inline constexpr int16_t kInputSearchMode = 5;
// Looks for the input file of the tree file: KV_findInputFile's folders,
// then the shell's search, which may ask the user (ask 0) only while the
// world's askForMissingInputs is set, and never asks (ask 2) otherwise.
bool KV_locateInputFile(const FileRef& treeFile, ConstStringPtr name, FileRef* found);

// Why a file cannot feed an input slot, beyond the decoders' reasons
// (kvdecode::reasonText): its bytes show neither a picture nor a movie and
// its name says neither (a name that says movie, kvsniff::nameSaysMovie,
// gets "it is not a movie"); its bytes show a tree file (the program's
// own, named as an input: itself or another tree); it is a pipe, a socket
// or a device, or a folder, named as a picture or as a movie; it cannot be
// opened for
// reading (the file layer's reason follows in parentheses: "it cannot be
// read (permission denied)").
inline constexpr const char* kInputNeitherText = "it is not a picture or a movie";
inline constexpr const char* kInputTreeText = "it is a tree file, not a picture or a movie";
inline constexpr const char* kInputSpecialPictureText = "it is a pipe or a device, not a picture";
inline constexpr const char* kInputSpecialMovieText = "it is a pipe or a device, not a movie";
inline constexpr const char* kInputFolderPictureText = "it is a folder, not a picture";
inline constexpr const char* kInputFolderMovieText = "it is a folder, not a movie";
inline constexpr const char* kInputCannotBeReadText = "it cannot be read";

// Why the file cannot feed an input slot, as the end of a sentence ("it is
// not a picture or a movie", "it takes too long to draw"); empty when it
// opens as a picture or a movie at the render size. Opens the file as a
// slot does and lets it go again; a picture decoded or refused before is
// not decoded again. As a slot's refusal, it is the answer of that one
// opening: a file that changed while it was opened is "changed"
// (KV_inputChangedText), whatever its read found.
std::string KV_inputRefusal(const FileRef& file);

// The moments of a slot's opening of its file (KV_inputRefusal's too) that
// a test may act in, to change the file: once the file's stamp and kind
// are taken, before it is read; once its read has answered, before the
// opening is judged by that answer.
enum class KVopeningStep
{
  looked,
  read,
};
using KVopeningHook = std::function<void(KVopeningStep, const FileRef&)>;
// Calls the hook at each of those moments (null: none).
void KV_setOpeningHookForTests(KVopeningHook hook);

// A picture or movie input a tree names: its file, its kind, and whether
// the slot keeps a picture's own size (else it is drawn at the render
// size, as a movie always is).
struct KVfileInput
{
  FileRef file;
  KVinputKind kind = KVinputKind::None;
  bool nativeSize = false;
};
// The picture and movie files the tree file names as inputs, found where
// KV_findInputFile looks (never searched for further, never asked for),
// without opening them: the tree is read into `scratch`
// (arb_READInputNames), which is emptied again.
std::vector<KVfileInput> KV_fileInputsOf(sfuncSystem* scratch, const FileRef& treeFile);
// The same of a tree file's bytes as one opening read them.
std::vector<KVfileInput> KV_fileInputsOfBytes(sfuncSystem* scratch, const KVtreeFileBytes& tree);
// The still a slot opens the input from, decoded ahead: a picture at its
// own size, or at the render size (a movie's first frame too).
QTstillRequest KV_stillRequestOf(const KVfileInput& input);
// Finds and opens the file of slot s after a tree file was read: a file that
// is nowhere gives the default picture (false); one that is found but does
// not open gives the alert sound and the default picture (true).
bool arb_restoreInputSlot(sfuncSystem* doc, const FileRef& treeFile, int s);

// Restores the slots after a tree file was read (only when the tree reads
// picture or movie inputs): the references arb_getInputRefs stored.
void arb_inputread(sfuncSystem* doc, const FileRef& treeFile, int16_t version);

// Reopens every file-fed slot, or gives it the default picture. A slot read
// from a file keeps it: a file that no longer opens is refused, with its
// label, and tried again once it changes. Its files are opened on the
// calling thread; KV_reloadInputsAnswering opens them on a worker.
void Kovrelin_ReloadInput(sfuncSystem* doc);
// The part of a reload that makes no file call: every slot without a file
// of its own is given the default picture (someone else's buffer dropped,
// not freed), and the document's parameters are marked changed.
void KV_reloadSlotsWithoutFile(sfuncSystem* doc);
// Reopens one file-fed slot.
void Kovrelin_ReloadTarget(sfuncSystem* doc, KVinputSlot* slot);

// The render size of the inputs: the output rectangle of the rendering
// preferences, 768 x 576 while there are none.
void KV_inputRenderSize(int16_t* width, int16_t* height);
// The same as a rectangle at 0, 0.
Rect KV_inputRenderRect();

// Why a file of the kind was refused for the moment because it changed
// after it was decoded, or while it was: "it changed while it was read"
// for a picture, kMovieChangedText for a movie.
std::string KV_inputChangedText(KVinputKind kind);
// Whether slot s was refused its file for the moment because the file
// changed after it was decoded, or while it was ("Picture changed",
// "Movie changed"): it is worth reading again though it may not have
// changed since.
bool KV_slotRefusedAsChanged(const sfuncSystem* doc, int s);
// Refuses slot s its file as one that keeps changing: the default picture
// stands in, the slot keeps its file and the stamp it had (so that it is
// seen changed since, and read again by the next look), with the changed
// refusal of its kind. Nothing for a slot without a file of its own.
void KV_refuseSlotAsChanged(sfuncSystem* doc, int s);

// Opens the file slot s was opened from, or refused, again, as the file is
// now (a picture decoded anew, a movie's first frame asked of the movie
// decoder, which may be waited for, unless decoded ahead or forbidden,
// QTsetDecodeInPlace): true when it
// opened, with the options the tree gave the slot, and the slot's refusal
// gone. One that does not open (gone, a pipe, no longer a picture or a
// movie, damaged) gives the slot the default picture and the slot's one
// refusal says why. False, and nothing done, for a slot without a file of
// its own.
bool KV_reopenSlotFile(sfuncSystem* doc, int s);

// ---- Reading the slots' files again away from the document ----------------
//
// A thread other than the document's (a play's worker, while the window
// answers) looks at the slots' files and opens them again on copies of
// what the slots hold; the document's thread then takes what it made into
// the slots, or drops it. The document itself is never touched there.

// One file-fed slot's file as the slot keeps it, and what opening it again
// away from the document made. It owns `opened`'s buffer and movie until
// they are taken (KV_applySlotReading) or dropped (KV_dropSlotReading): a
// reading is never copied while it holds them.
struct KVslotReading
{
  int slot = -1;
  FileRef file;
  kvfs::FileStamp keptStamp;  // the stamp the slot keeps
  // The file's stamp as the slot's opening, or the last opening here,
  // found it, and whether that one refused it as changed.
  kvfs::FileStamp stamp;
  bool refusedAsChanged = false;
  bool nativeSize = false;     // a picture keeps its own size, as the tree asked
  bool reopened = false;       // opened again here: `why` and `opened` say how
  bool changedForNow = false;  // kept changing: refused as changed for now
  std::string why;             // why the file was refused; empty when it opened
  KVinputSlot opened{};        // the buffer and movie it opened into
};

// The slots fed from a file of their own, as they keep it: no file call.
// Document's thread.
std::vector<KVslotReading> KV_slotReadings(const sfuncSystem* doc);
// Whether the reading's file is to be read again: it is no longer as it
// was found, or it was refused as changed. Any thread.
bool KV_slotReadingDue(const KVslotReading& reading);
// Opens the reading's file again, into `opened`, at the size `target`
// (the render size, taken by the document's thread), as the slot would;
// what an earlier opening here made is dropped first. Any thread.
void KV_openSlotReading(KVslotReading* reading, const Rect& target);
// Refuses the reading's file as one that keeps changing, as
// KV_refuseSlotAsChanged does the slot's. Any thread.
void KV_refuseSlotReadingAsChanged(KVslotReading* reading);
// Frees what the reading opened. Any thread.
void KV_dropSlotReading(KVslotReading* reading);
// Takes what the reading made into its slot of the document: the file
// opened (its buffer and movie), or refused with why, as
// KV_reopenSlotFile and KV_refuseSlotAsChanged leave it. A reading of a
// slot that no longer keeps that file, or that made nothing, is dropped.
// Document's thread.
void KV_applySlotReading(sfuncSystem* doc, KVslotReading* reading);
// The still a reading's file is opened from at the render size `target`
// (KV_stillRequestOf); false for a file of neither kind. Any thread.
bool KV_slotReadingStill(const KVslotReading& reading, const Rect& target, QTstillRequest* still);
