// What the input slots ask of the picture and movie layers: the kind of an
// input file (by its bytes, whatever its name),
// opening a picture or a movie into a slot's buffer at the render size,
// showing a movie frame, and releasing a slot's buffer and movie.
#pragma once

#include <cstdint>
#include <string>

#include "engine/docslots.h"
#include "foundation/types.h"
#include "platform/files.h"

struct GWorldRec;
struct QTreadVerdict;

enum class KVinputKind
{
  None,
  Picture,
  Movie,
};

// The file types a slot accepts: pictures '8BPS', 'BMPf', 'GIFf', 'JPEG',
// 'PDF ', 'PICS', 'PICT', 'PNGf', 'TIFF', 'qtif'; movies 'MPEG', 'MooV',
// 'VfW ', 'SWFL', 'dvc!', 'mpg4'.
KVinputKind KV_inputKindOfType(OSType type);
// The kind of a file, as its first bytes show, whatever its name or its
// stored type: a PNG named ".txt" is a picture, a QuickTime movie named
// ".jpg" a movie, text named ".png" neither (the name then chooses only
// the words that refuse it).
KVinputKind KV_inputKindOf(const FileRef& file);
// Whether a file found by the name `name` elsewhere than beside its tree
// holds the kind of input the name asks for, as its first bytes show: a
// name of a picture type wants a picture, one of a movie type a movie, any
// other name either. A file of another kind is no answer to the name (a
// text or a picture called "Ripples.mov" is not the movie).
bool KV_holdsKindNamed(const FileRef& file, const std::string& name);
// The type a file's first bytes show (PNG, JPEG, GIF, TIFF, BMP, PSD, PDF,
// PICT with or without its header, QuickTime and MPEG-4, AVI, MPEG, DV,
// Flash); 0 when none.
OSType KV_sniffInputType(const FileRef& file);
// The same of a file the caller opened, as it was opened.
OSType KV_sniffOpenInputType(const kvfs::ReadableFile& opened);

// An empty movie state for the slot.
void KV_initSlotMedia(KVinputSlot* slot);
// Opens a movie into the slot's buffer at the render size and shows its
// first frame: 0, or -1 when it does not open or has no pictures. With
// `verdict`, what the opening found of the file (QTreadVerdict): why it
// was refused, and the stamp of the file it read.
int16_t KV_openSlotMovie(KVinputSlot* slot, const FileRef& file, const Rect& target,
                         QTreadVerdict* verdict = nullptr);
// Reads a picture into the slot: at its own size (native size set) or drawn
// into the render rectangle of the slot's buffer. 0, or the import's status.
// With `verdict`, what the opening found of the file, as for a movie.
int16_t KV_openSlotPicture(KVinputSlot* slot, const FileRef& file, const Rect& target,
                           QTreadVerdict* verdict = nullptr);
// Shows the frame at movie time `time` in the slot's buffer. While a wait
// is set (KV_setMovieFrameWait), a frame that must be decoded is decoded
// away from the calling thread, which calls the wait until it is drawn.
void KV_showSlotMovieFrame(KVinputSlot* slot, int32_t time);
// What the thread that asked for a movie frame does while the frame is
// decoded elsewhere (a play answers its window: a frame of a large movie
// takes seconds, one on a disk that hangs for ever); called every few
// milliseconds, true to stop the frame. A stop returns at once, whatever
// the disk does: the slot keeps the frame it showed, and its movie opens
// its file anew at the next frame drawn. Null draws on the calling thread.
// Returns the wait set before.
using KVmovieFrameWait = bool (*)();
KVmovieFrameWait KV_setMovieFrameWait(KVmovieFrameWait wait);
// The slot's movie clock; false when no movie is open.
bool KV_slotMovieClock(const KVinputSlot* slot, int32_t* timeScale, int32_t* duration,
                       int32_t* rate100);
// Closes the slot's movie (CloseMovie4Render): at once, whatever its
// file's disk does, the file itself closed on a thread of its own.
void KV_closeSlotMovie(KVinputSlot* slot);
void KV_freeSlotBuffer(KVinputSlot* slot);

// Reads the default picture file (the program's own, decoded in its own
// process) into *picture (a new 32-bit buffer of its
// own size), or with `size` redraws it into the existing one at that size.
OSErr KV_loadDefaultPicture(const FileRef& file, const Rect* size, GWorldRec** picture);
