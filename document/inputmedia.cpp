#include "document/inputmedia.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "document/inputslots.h"
#include "document/movies.h"
#include "document/qtsetup.h"
#include "imaging/offworld.h"
#include "imaging/pict.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/sniff.h"
#include "platform/threadstart.h"

KVinputKind KV_inputKindOfType(OSType type)
{
  if (kvsniff::isPictureType(type))
    return KVinputKind::Picture;
  if (kvsniff::isMovieType(type))
    return KVinputKind::Movie;
  return KVinputKind::None;
}

OSType KV_sniffInputType(const FileRef& file)
{
  kvfs::ReadableFile opened;
  return kvfs::openToRead(file.path(), opened) == 0 ? KV_sniffOpenInputType(opened) : 0;
}

OSType KV_sniffOpenInputType(const kvfs::ReadableFile& opened)
{
  if (const OSType type = kvsniff::typeOfOpenFile(opened))
    return type;
  // A PICT without its 512-byte header opens with the picture's size and
  // frame: the picture reader takes it as such.
  uint8_t head[kvsniff::kSniffBytes];
  const int64_t n = opened.readAt(0, head, sizeof head);
  return n > 0 && kvpict::looksLikePict(head, size_t(n)) ? fourcc("PICT") : 0;
}

KVinputKind KV_inputKindOf(const FileRef& file)
{
  return KV_inputKindOfType(KV_sniffInputType(file));
}

bool KV_holdsKindNamed(const FileRef& file, const std::string& name)
{
  const KVinputKind wanted = KV_inputKindOfType(kvfs::typeFromName(name));
  const KVinputKind held = KV_inputKindOfType(KV_sniffInputType(file));
  return wanted == KVinputKind::None ? held != KVinputKind::None : held == wanted;
}

// ---- Pictures and movies ---------------------------------------------------------

namespace {

bool ownsBuffer(const KVinputSlot* slot)
{
  return slot->picture != nullptr && slot->picture != gDefaultPictureGW &&
         slot->sourceKind == kInputOwnFile;
}

// Lets go of the slot's buffer: frees it when the slot owns it, else only
// drops it (the default picture and outside buffers belong to others).
void releaseBuffer(KVinputSlot* slot)
{
  if (ownsBuffer(slot))
    KillMovieOffworld(&slot->movie, &slot->picture);
  slot->picture = nullptr;
}

bool smallerThan(const Offworld world, const Rect& target)
{
  const Rect& b = world->pixels.bounds;
  return b.bottom - b.top < target.bottom - target.top ||
         b.right - b.left < target.right - target.left;
}

// Colour 0 everywhere, the pad byte included.
void fillWithZero(Offworld world)
{
  const PixMap& pm = world->pixels;
  const size_t rowSize = size_t(pm.bounds.right - pm.bounds.left) * size_t(pm.pixelSize / 8);
  for (int32_t y = 0; y < pm.bounds.bottom - pm.bounds.top; ++y)
    std::memset(pm.baseAddr + size_t(y) * size_t(pm.rowBytes), 0, rowSize);
}

}  // namespace

void KV_initSlotMedia(KVinputSlot* slot)
{
  InitMovieInputWork(&slot->movie);
  slot->movieOpen = 0;
  slot->movieMultiFrame = 0;
}

int16_t KV_openSlotPicture(KVinputSlot* slot, const FileRef& file, const Rect& target,
                           QTreadVerdict* verdict)
{
  if (verdict != nullptr)
    *verdict = QTreadVerdict{};
  KV_closeSlotMovie(slot);
  slot->movie.mediaType = KV_sniffInputType(file);
  if (slot->nativeSize != 0) {
    releaseBuffer(slot);
    const int16_t status = QTgetGenericImageGW(file, &slot->picture, 32, verdict);
    if (status != 0)
      return status;
    slot->movie.box = slot->picture->pixels.bounds;
    return 0;
  }
  if (slot->picture != nullptr && (!ownsBuffer(slot) || smallerThan(slot->picture, target)))
    releaseBuffer(slot);
  if (slot->picture == nullptr && CreateMovieOffworld(&slot->movie, &slot->picture, target) != 0)
    return -1;
  const int16_t status = QTgetGenericImageInto(file, slot->picture, target, verdict);
  if (status != 0)
    return status;
  slot->movie.box = target;
  return 0;
}

int16_t KV_openSlotMovie(KVinputSlot* slot, const FileRef& file, const Rect& target,
                         QTreadVerdict* verdict)
{
  if (slot->picture != nullptr && (!ownsBuffer(slot) || smallerThan(slot->picture, target)))
    releaseBuffer(slot);
  slot->nativeSize = 0;
  const int16_t width = int16_t(target.right - target.left);
  const int16_t height = int16_t(target.bottom - target.top);
  if (slot->picture != nullptr)
    fillWithZero(slot->picture);
  // The first frame comes decoded from the movie decoder: the main thread
  // never waits for a movie a page of thumbnails decoded ahead.
  if (KV_OpenMovieAtFirstFrame(&slot->movie, file, &slot->picture, width, height, verdict) == 0 ||
      slot->movie.hasVisualTrack == 0 || slot->picture == nullptr) {
    // A movie that does not open, or one without pictures (a sound file),
    // gives the slot nothing to show.
    KV_closeSlotMovie(slot);
    return -1;
  }
  slot->movieOpen = 1;
  slot->movieMultiFrame = KV_movieSampleCount(&slot->movie) > 1;
  return 0;
}

namespace {

// How often the thread that waits for a frame drawn away calls its wait.
constexpr std::chrono::milliseconds kFrameWaitInterval{10};

KVmovieFrameWait gFrameWait = nullptr;
bool gDrawingAway = false;

void drawFrame(KVinputSlot* slot, int32_t time)
{
  DisplayMovieFrame(&slot->movie, time, slot->picture, slot->movie.box, slot->movieMode == 1);
}

// A frame drawn on a thread of its own: the movie lent to it, and a block
// of its own that it draws the part of the frame's box inside the slot's
// buffer into. The drawing and the slot's thread share it: a stop leaves
// the drawing running with it (held in a read on a disk that does not
// answer), and the drawing touches neither the slot nor its buffer.
struct FrameAway
{
  kvmovie::Movie* movie = nullptr;
  int track = -1;
  int32_t time = 0;
  // Where the block lies in the slot's buffer (pixels from its bounds'
  // top left).
  int32_t left = 0;
  int32_t top = 0;
  std::vector<uint8_t> pixels;
  kvmovie::FrameTarget target;
  bool drawn = false;
};

// Sets the drawing's block over the part of `dest` inside the buffer;
// false when none is.
bool aimAt(FrameAway& away, const Offworld gw, const Rect& dest)
{
  if (gw->pixels.pixelSize != 32)
    return false;
  const Rect& b = gw->pixels.bounds;
  const int32_t x0 = std::max(dest.left, b.left), x1 = std::min(dest.right, b.right);
  const int32_t y0 = std::max(dest.top, b.top), y1 = std::min(dest.bottom, b.bottom);
  if (x0 >= x1 || y0 >= y1)
    return false;
  away.left = x0 - b.left;
  away.top = y0 - b.top;
  away.pixels.assign(size_t(x1 - x0) * size_t(y1 - y0) * 4, 0);
  kvmovie::FrameTarget& t = away.target;
  t.base = away.pixels.data();
  t.rowBytes = (x1 - x0) * 4;
  t.width = x1 - x0;
  t.height = y1 - y0;
  t.left = dest.left - x0;
  t.top = dest.top - y0;
  t.right = dest.right - x0;
  t.bottom = dest.bottom - y0;
  return true;
}

// Copies the drawn block into the slot's buffer, under the lock of the
// frames' pixels (a sound play reads the buffer meanwhile).
void putBlock(const FrameAway& away, Offworld gw)
{
  const kvmovie::FrameTarget& t = away.target;
  const PixMap& pm = gw->pixels;
  const std::lock_guard<std::mutex> hold(KV_movieFramePixelsLock());
  for (int32_t y = 0; y < t.height; ++y)
    std::memcpy(pm.baseAddr + int64_t(away.top + y) * pm.rowBytes + int64_t(away.left) * 4,
                away.pixels.data() + int64_t(y) * t.rowBytes, size_t(t.rowBytes));
}

// Draws the frame on a thread of its own while this one calls the wait. A
// stop returns at once: the drawing is left to end when its disk answers,
// its frame dropped, and it closes the movie it was lent; the slot then
// draws from a copy of the movie that opens the file anew, and keeps the
// frame it showed. Without a thread to spare the frame is drawn here, the
// wait not called meanwhile.
void drawFrameAway(KVinputSlot* slot, int32_t time)
{
  MovieInputWork* work = &slot->movie;
  auto away = std::make_shared<FrameAway>();
  if (slot->picture == nullptr ||
      !KV_movieFrameToDraw(work, time, slot->movieMode == 1, &away->track, &away->time) ||
      !aimAt(*away, slot->picture, work->box))
    return;
  away->movie = work->movie;
  gDrawingAway = true;
  const kvsys::RunEnd end = kvsys::runLeavable(
      [away](const std::atomic<bool>& stop) {
        kvmovie::setMovieCancel(away->movie, &stop);
        away->drawn = kvmovie::drawFrame(away->movie, away->track, away->time, away->target);
        kvmovie::setMovieCancel(away->movie, nullptr);
      },
      [away] { kvmovie::closeMovieHere(away->movie); }, gFrameWait, kFrameWaitInterval,
      [work] { KV_standInForMovie(work, kvmovie::unopenedCopy(work->movie)); });
  gDrawingAway = false;
  if (end == kvsys::RunEnd::left || !away->drawn)
    return;
  putBlock(*away, slot->picture);
  KV_keepDrawnFrame(work);
}

}  // namespace

KVmovieFrameWait KV_setMovieFrameWait(KVmovieFrameWait wait)
{
  KVmovieFrameWait previous = gFrameWait;
  gFrameWait = wait;
  return previous;
}

void KV_showSlotMovieFrame(KVinputSlot* slot, int32_t time)
{
  // A movie of one frame shows it at every time: the frame drawn when the
  // slot opened stays, and the movie's file is never read here.
  if (slot->movie.movie == nullptr ||
      (slot->movieMultiFrame == 0 && !kvmovie::movieIsOpen(slot->movie.movie)))
    return;
  // A frame asked for while another is drawn away (from the wait) is drawn
  // here.
  if (gFrameWait == nullptr || gDrawingAway)
    drawFrame(slot, time);
  else
    drawFrameAway(slot, time);
}

bool KV_slotMovieClock(const KVinputSlot* slot, int32_t* timeScale, int32_t* duration,
                       int32_t* rate100)
{
  if (slot->movieOpen == 0 || slot->movie.movie == nullptr)
    return false;
  *timeScale = slot->movie.timeScale;
  *duration = slot->movie.duration;
  *rate100 = slot->movie.frameRate;
  return true;
}

void KV_closeSlotMovie(KVinputSlot* slot)
{
  CloseMovie4Render(&slot->movie);
  slot->movieOpen = 0;
  slot->movieMultiFrame = 0;
}

void KV_freeSlotBuffer(KVinputSlot* slot)
{
  KillMovieOffworld(&slot->movie, &slot->picture);
}

OSErr KV_loadDefaultPicture(const FileRef& file, const Rect* size, GWorldRec** picture)
{
  if (size != nullptr && *picture != nullptr)
    return QTgetOwnImageInto(file, *picture, *size);
  if (*picture != nullptr)
    return 0;  // loaded once, shared, never replaced
  return QTgetOwnImageGW(file, picture, 32);
}
