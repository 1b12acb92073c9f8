#include "document/qtsetup.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "document/stillcache.h"
#include "document/videoformats.h"
#include "foundation/appshell.h"
#include "imaging/drawing.h"
#include "imaging/qzimages.h"
#include "platform/decoder.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/moviewrite.h"
#include "platform/sniff.h"
#include "platform/stillimage.h"

KVcompressorInstance* gci = nullptr;
Str255 gAppInfosText = {};

namespace {

constexpr OSType kApplicationCreator = fourcc("Qjpr");

std::string toString(ConstStringPtr p)
{
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

void toPascal(const std::string& s, StringPtr out)
{
  const size_t n = std::min<size_t>(s.size(), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, s.data(), n);
}

// Types no reader here takes, whatever their content: a 'PICS' sequence is
// kept in a resource fork, which Linux files lack.
bool unreadableType(OSType type)
{
  return type == fourcc("PICS");
}

// Who decodes a still: the decoder process for a file from outside, the
// program itself for its own pictures (the default picture in Resources).
enum class Origin
{
  outside,
  program,
};

// A still picture's file, opened once for its reader: a regular file (a
// pipe or a device is refused at once, never waited on) of a size a
// picture may have, typed by its content.
struct StillFile
{
  kvfs::ReadableFile file;
  OSType type = 0;   // its stored or name type, else what its content shows
  bool pdf = false;  // rendered at the size it is shown at
  Origin origin = Origin::outside;
  // A movie whose first frame is asked for, and its file's name for the
  // demuxers' probing.
  bool movie = false;
  std::string name;
};

bool openStill(const FileRef& ref, Origin origin, StillFile& still)
{
  if (ref.empty() || kvfs::openToRead(ref.path(), still.file) != 0 ||
      still.file.size() > kvimg::ReadLimits{}.fileBytes)
    return false;
  const OSType shown = kvsniff::typeOfOpenFile(still.file);
  const OSType stored = xFile_getType(ref);
  still.type = stored != 0 ? stored : shown;
  still.pdf = shown == fourcc("PDF ");
  still.origin = origin;
  return !unreadableType(still.type);
}

// A movie's file, opened for its first frame: a regular file of any size.
bool openMovieStill(const FileRef& ref, StillFile& still)
{
  if (ref.empty() || kvfs::openToRead(ref.path(), still.file) != 0)
    return false;
  still.type = xFile_getType(ref);
  still.movie = true;
  still.name = ref.name;
  return true;
}

bool openStillOrMovie(const QTstillRequest& request, StillFile& still)
{
  return request.movie ? openMovieStill(request.file, still)
                       : openStill(request.file, Origin::outside, still);
}

// The key of a still's pixels: a PDF's page at width x height, a picture
// from outside for a slot of width x height (the decoder makes a larger
// one that size, so that the whole picture never reaches the program), a
// movie's first frame at width x height, the whole picture otherwise.
StillCache::Key keyOf(const StillFile& still, int32_t width, int32_t height)
{
  const bool sized =
      still.pdf || still.movie || (still.origin == Origin::outside && width > 0 && height > 0);
  return StillCache::Key{still.file.stamp(), sized ? width : 0, sized ? height : 0, still.movie};
}

// What the decoder is asked for: a PDF's page at the key's size on white
// (at its size in points for 0 x 0), a movie's first frame or the picture
// at the key's size.
kvdecode::Request requestOf(const StillFile& still, const StillCache::Key& key)
{
  kvdecode::Request request;
  request.page = still.pdf;
  request.movie = still.movie;
  request.name = still.name;
  request.width = key.width;
  request.height = key.height;
  return request;
}

// True for pixels decoded; otherwise false with the reason in the
// program's words (none after a quit, which says nothing of the file), and
// whether the reason is the file's own (lasting) or the moment's.
bool settled(const kvdecode::Job& job, std::string* why, bool* lasting)
{
  if (job.outcome == kvdecode::Outcome::decoded)
    return true;
  *why = job.outcome == kvdecode::Outcome::quit
             ? ""
             : kvdecode::reasonText(job.outcome, job.request.movie);
  *lasting = kvdecode::lastingOutcome(job);
  return false;
}

// The job's pixels (and a movie's tracks), or its refusal, into the still
// cache.
void keepJob(const StillCache::Key& key, kvdecode::Job& job)
{
  std::string why;
  bool lasting = true;
  const bool ok = settled(job, &why, &lasting);
  StillCache::shared().settle(key, std::move(job.pixels), ok, why, lasting, std::move(job.tracks));
}

bool decodeStill(const StillFile& still, const StillCache::Key& key, kvimg::Pixels* picture,
                 std::string* why, bool* lasting)
{
  if (still.origin == Origin::program)
    return kvimg::decodeOpenFile(still.file, picture, why);
  std::vector<kvdecode::Job> jobs(1);
  jobs[0].file = &still.file;
  jobs[0].request = requestOf(still, key);
  kvdecode::decodeAll(jobs);
  *picture = std::move(jobs[0].pixels);
  return settled(jobs[0], why, lasting);
}

thread_local bool tDecodeInPlace = true;

// Whether a still from outside must come from the cache: decodes in place
// are forbidden on this thread. One it does not know is then said to have
// changed since it was decoded ahead (*why; the cache keeps that as
// unanswered) and not decoded here.
bool refusedInPlace(const StillFile& still, const StillCache::Key& key, std::string* why)
{
  if (tDecodeInPlace || still.origin != Origin::outside || StillCache::shared().knows(key))
    return false;
  *why = kvdecode::reasonText(kvdecode::Outcome::changed);
  StillCache::shared().missed(key, *why);
  return true;
}

// A still's pixels (a PDF's page or a picture from outside at width x
// height, the whole picture otherwise), decoded once for every tree that
// names them; null, with why in *why, for a damaged file or one beyond the
// limits, then and until it changes, and for one not decoded ahead where no
// decoder may be waited for.
StillCache::Pixels readStill(const StillFile& still, std::string* why, int32_t width = 0,
                             int32_t height = 0)
{
  const StillCache::Key key = keyOf(still, width, height);
  if (refusedInPlace(still, key, why))
    return nullptr;
  return StillCache::shared().pixels(
      key,
      [&](kvimg::Pixels* picture, std::string* reason, bool* lasting) {
        return decodeStill(still, key, picture, reason, lasting);
      },
      why);
}

// Draws the still scaled into `dest` of gw: 0, or -1, with why in *why when
// the file was refused, when it cannot be read.
int16_t drawStillInto(const StillFile& still, Offworld gw, const Rect& dest, std::string* why);

kvmovie::FrameTarget targetOf(Offworld gw, const Rect& dest)
{
  const Rect& b = gw->pixels.bounds;
  kvmovie::FrameTarget t;
  t.base = gw->pixels.baseAddr;
  t.rowBytes = gw->pixels.rowBytes;
  t.width = b.right - b.left;
  t.height = b.bottom - b.top;
  t.left = dest.left - b.left;
  t.top = dest.top - b.top;
  t.right = dest.right - b.left;
  t.bottom = dest.bottom - b.top;
  return t;
}

// Copies a picture of exactly dest's size into a 32-bit buffer that holds
// dest whole, as scaling it to its own size would; false otherwise.
bool copyPicture(const kvimg::Pixels& picture, Offworld gw, const Rect& dest)
{
  const kvmovie::FrameTarget t = targetOf(gw, dest);
  if (picture.width != t.right - t.left || picture.height != t.bottom - t.top || t.left < 0 ||
      t.top < 0 || t.right > t.width || t.bottom > t.height || t.base == nullptr)
    return false;
  const size_t rowBytes = size_t(picture.width) * 4;
  for (int32_t y = 0; y < picture.height; ++y)
    std::memcpy(t.base + int64_t(t.top + y) * t.rowBytes + int64_t(t.left) * 4,
                picture.argb.data() + size_t(y) * rowBytes, rowBytes);
  return true;
}

// Draws the picture scaled into `dest` of a buffer of any depth: straight
// into a 32-bit one, through a 32-bit copy of its bounds into the others.
bool drawPicture(const kvimg::Pixels& picture, Offworld gw, const Rect& dest)
{
  if (gw->pixels.pixelSize == 32 && copyPicture(picture, gw, dest))
    return true;
  if (gw->pixels.pixelSize == 32)
    return kvmovie::scalePixels(picture.argb.data(), picture.width * 4, picture.width,
                                picture.height, targetOf(gw, dest));
  const Rect& b = gw->pixels.bounds;
  Offworld wide = nullptr;
  if (CreateOffworld(PackRectTopLeft(b), PackRectBottomRight(b), 32, &wide) != 0)
    return false;
  CopyGworldBits(gw, wide, &b, &b, srcCopy);
  const bool drawn = kvmovie::scalePixels(picture.argb.data(), picture.width * 4, picture.width,
                                          picture.height, targetOf(wide, dest));
  if (drawn)
    CopyGworldBits(wide, gw, &b, &b, srcCopy);
  KillOffworld(&wide);
  return drawn;
}

int16_t drawStillInto(const StillFile& still, Offworld gw, const Rect& dest, std::string* why)
{
  const StillCache::Pixels picture = readStill(still, why, RectWidth(dest), RectHeight(dest));
  return picture && drawPicture(*picture, gw, dest) ? 0 : -1;
}

// Tells the caller that asked what the read of the still found: the file
// as the read opened it (empty when it did not open), and why it was
// refused.
void tellVerdict(QTreadVerdict* verdict, const StillFile& still, std::string why)
{
  if (verdict != nullptr)
    *verdict = QTreadVerdict{std::move(why), still.file.stamp()};
}

// Writes rows of 32-bit pixels, opaque, in the format of `type` (a type of
// QZ_EncodeStill), marked with `type` and `creator`; false for a type
// without a writer or a failed write (an older file then stays as it was).
bool writePixels(const std::string& path, OSType type, OSType creator, const uint8_t* base,
                 int32_t rowBytes, int32_t width, int32_t height)
{
  const kvimg::Rows rows{base, rowBytes, width, height, 32, false};
  std::vector<uint8_t> bytes;
  return QZ_EncodeStill(type, rows, &bytes) &&
         kvimg::replaceFile(path, bytes.data(), bytes.size(), nullptr, {type, creator});
}

// The record's file, created as `type` with `creator` from the pixels.
int16_t exportPixels(const frefinfos* file, const uint8_t* base, int32_t rowBytes, int32_t width,
                     int32_t height, OSType creator)
{
  FileRef target;
  if (file == nullptr || base == nullptr || width <= 0 || height <= 0 ||
      !ParentRef2FSSpec(file->parent, file->name, &target))
    return 0;
  return writePixels(target.path(), file->type, creator, base, rowBytes, width, height) ? 1 : 0;
}

// Where a name's extension starts (its '.'), when it has one of one to three
// characters; else the name's length.
size_t extensionStart(const std::string& name)
{
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.size() - dot - 1 >= 1 && name.size() - dot - 1 <= 3)
    return dot;
  return name.size();
}

// The run of decimal digits that ends at `end`.
size_t digitsBefore(const std::string& name, size_t end)
{
  size_t start = end;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
    --start;
  return start;
}

}  // namespace

bool QTsetDecodeInPlace(bool allowed)
{
  return std::exchange(tDecodeInPlace, allowed);
}

int16_t InitMovieToolbox()
{
  KV_defaultSpatialSettings(&gSCSpatialSettings);
  gci = nullptr;
  return 0;
}

void ExitMovieToolbox()
{
  gci = nullptr;
}

namespace {

// The still's picture drawn into a new buffer of its size at `depth`.
int16_t stillInNewWorld(const StillFile& still, Offworld* out, int16_t depth, std::string* why)
{
  const StillCache::Pixels picture = readStill(still, why);
  if (!picture)
    return -1;
  if (picture->width <= 0 || picture->height <= 0)
    return -2;
  const Rect bounds{0, 0, int16_t(picture->height), int16_t(picture->width)};
  if (CreateOffworld(PackRectTopLeft(bounds), PackRectBottomRight(bounds), depth, out) != 0)
    return -1;
  if (!drawPicture(*picture, *out, bounds)) {
    KillOffworld(out);
    return -1;
  }
  return 0;
}

int16_t imageInNewWorld(const FileRef& file, Origin origin, Offworld* out, int16_t depth,
                        QTreadVerdict* verdict = nullptr)
{
  *out = nullptr;
  StillFile still;
  std::string why;
  const int16_t status =
      openStill(file, origin, still) ? stillInNewWorld(still, out, depth, &why) : -1;
  tellVerdict(verdict, still, std::move(why));
  return status;
}

int16_t imageInto(const FileRef& file, Origin origin, Offworld gw, const Rect& dest,
                  QTreadVerdict* verdict = nullptr)
{
  if (gw == nullptr)
    return -1;
  StillFile still;
  std::string why;
  const int16_t status = openStill(file, origin, still) ? drawStillInto(still, gw, dest, &why) : -1;
  tellVerdict(verdict, still, std::move(why));
  return status;
}

}  // namespace

int16_t QTgetGenericImageGW(const FileRef& file, Offworld* out, int16_t depth,
                            QTreadVerdict* verdict)
{
  return imageInNewWorld(file, Origin::outside, out, depth, verdict);
}

int16_t QTgetGenericImageInto(const FileRef& file, Offworld gw, Rect dest, QTreadVerdict* verdict)
{
  return imageInto(file, Origin::outside, gw, dest, verdict);
}

int16_t QTgetAnyImageInto(const FileRef& file, Offworld gw, Rect dest)
{
  StillFile still;
  if (gw == nullptr || !openStill(file, Origin::outside, still) || still.type == 0)
    return -1;
  std::string why;
  return drawStillInto(still, gw, dest, &why);
}

int16_t QTgetOwnImageGW(const FileRef& file, Offworld* out, int16_t depth)
{
  return imageInNewWorld(file, Origin::program, out, depth);
}

int16_t QTgetOwnImageInto(const FileRef& file, Offworld gw, Rect dest)
{
  return imageInto(file, Origin::program, gw, dest);
}

struct QTstillBatch::Work
{
  std::vector<StillFile> stills;
  std::vector<StillCache::Key> keys;
  std::vector<kvdecode::Job> jobs;
  // For each still, the earlier batch that decodes it too (null for none):
  // when that batch has decoded it by the time this one runs, its result,
  // which it keeps first, serves this batch's trees.
  std::vector<std::shared_ptr<const Work>> earlier;
  // Written once by decode, read by the later batches' decode (the same
  // worker thread): whether decode ran, and what came of each still.
  bool decoded = false;
  std::vector<kvdecode::Outcome> outcomes;
  bool kept = false;

  // Whether this batch decoded the still of `key`: not cancelled, not left.
  bool decodedStill(const StillCache::Key& key) const
  {
    for (size_t k = 0; decoded && k < keys.size(); ++k)
      if (keys[k] == key)
        return outcomes[k] != kvdecode::Outcome::quit;
    return false;
  }
};

namespace {

// The batches made and not yet kept: a page names one movie or picture in
// many trees, listed a few trees a batch, and the still is decoded once,
// not once a batch. Batches are made and kept on the browser's reader and
// on the main thread (a play's read of changed inputs): the list, and
// whether a batch was kept, change under pendingLock.
std::mutex& pendingLock()
{
  static std::mutex lock;
  return lock;
}

std::vector<std::weak_ptr<const QTstillBatch::Work>>& pendingBatches()
{
  static std::vector<std::weak_ptr<const QTstillBatch::Work>> batches;
  return batches;
}

std::shared_ptr<const QTstillBatch::Work> pendingBatchOf(const StillCache::Key& key)
{
  for (const auto& weak : pendingBatches())
    if (auto batch = weak.lock();
        batch && !batch->kept &&
        std::find(batch->keys.begin(), batch->keys.end(), key) != batch->keys.end())
      return batch;
  return nullptr;
}

}  // namespace

QTstillBatch::QTstillBatch(const std::vector<QTstillRequest>& requests, Order order)
    : work_(std::make_shared<Work>())
{
  const bool alone = order == Order::alone;
  // The files are opened before the lock is taken: an open that waits on a
  // disk that does not answer holds this batch alone, never another disk's.
  std::vector<std::pair<StillFile, StillCache::Key>> opened;
  for (const QTstillRequest& r : requests) {
    StillFile still;
    if (!openStillOrMovie(r, still))
      continue;
    const StillCache::Key key = keyOf(still, r.width, r.height);
    opened.emplace_back(std::move(still), key);
  }
  const std::lock_guard<std::mutex> hold(pendingLock());
  for (auto& [still, key] : opened) {
    if (StillCache::shared().knows(key) ||
        std::find(work_->keys.begin(), work_->keys.end(), key) != work_->keys.end())
      continue;
    work_->keys.push_back(key);
    work_->stills.push_back(std::move(still));
    work_->earlier.push_back(alone ? nullptr : pendingBatchOf(key));
  }
  work_->jobs.resize(work_->stills.size());
  for (size_t k = 0; k < work_->stills.size(); ++k) {
    work_->jobs[k].file = &work_->stills[k].file;
    work_->jobs[k].request = requestOf(work_->stills[k], work_->keys[k]);
  }
  auto& pending = pendingBatches();
  std::erase_if(pending, [](const auto& weak) {
    const auto batch = weak.lock();
    return !batch || batch->kept;
  });
  if (!alone)
    pending.push_back(work_);
}

QTstillBatch::QTstillBatch(QTstillBatch&&) noexcept = default;
QTstillBatch& QTstillBatch::operator=(QTstillBatch&&) noexcept = default;
QTstillBatch::~QTstillBatch() = default;

bool QTstillBatch::empty() const
{
  return work_->jobs.empty();
}

void QTstillBatch::decode(const std::atomic<bool>* cancel)
{
  if (empty())
    return;
  // The stills an earlier batch decoded are left to it (outcome quit: this
  // batch keeps nothing of them); the others are decoded together.
  std::vector<kvdecode::Job> own;
  std::vector<size_t> ownIndex;
  for (size_t k = 0; k < work_->jobs.size(); ++k) {
    const auto& earlier = work_->earlier[k];
    if (earlier && earlier->decodedStill(work_->keys[k])) {
      work_->jobs[k].outcome = kvdecode::Outcome::quit;
      continue;
    }
    own.push_back(std::move(work_->jobs[k]));
    ownIndex.push_back(k);
  }
  kvdecode::decodeAll(own, cancel);
  for (size_t i = 0; i < own.size(); ++i)
    work_->jobs[ownIndex[i]] = std::move(own[i]);
  work_->outcomes.clear();
  for (const kvdecode::Job& job : work_->jobs)
    work_->outcomes.push_back(job.outcome);
  work_->decoded = true;
}

void QTstillBatch::keep()
{
  // A batch never decoded (its page was left first) says nothing of its
  // files.
  if (!work_->decoded)
    work_->jobs.clear();
  for (size_t k = 0; k < work_->jobs.size(); ++k)
    keepJob(work_->keys[k], work_->jobs[k]);
  work_->jobs.clear();
  const std::lock_guard<std::mutex> hold(pendingLock());
  work_->earlier.clear();
  work_->kept = true;
}

void QTprefetchStills(const std::vector<QTstillRequest>& requests)
{
  QTstillBatch batch(requests);
  batch.decode(nullptr);
  batch.keep();
}

int16_t QTgetMovieFrameInto(const FileRef& file, Offworld gw, Rect dest, QTmovieFacts* facts,
                            std::string* why)
{
  StillFile still;
  if (gw == nullptr || !openMovieStill(file, still)) {
    *why = kvdecode::reasonText(kvdecode::Outcome::unreadable, true);
    return -1;
  }
  const StillCache::Key key = keyOf(still, RectWidth(dest), RectHeight(dest));
  StillCache& cache = StillCache::shared();
  if (!cache.knows(key)) {
    if (!tDecodeInPlace) {
      facts->stamp = key.stamp;
      *why = kMovieChangedText;
      return -1;
    }
    std::vector<kvdecode::Job> jobs(1);
    jobs[0].file = &still.file;
    jobs[0].request = requestOf(still, key);
    kvdecode::decodeAll(jobs);
    keepJob(key, jobs[0]);
  }
  const StillCache::Pixels frame = cache.kept(key, &facts->tracks);
  facts->stamp = key.stamp;
  if (!frame) {
    *why = cache.refusal(key.stamp, true);
    return -1;
  }
  if (!drawPicture(*frame, gw, dest)) {
    *why = "its frame cannot be drawn";
    return -1;
  }
  return 0;
}

int16_t QT_ExportGworld(const frefinfos* file, Offworld gw, OSType creator)
{
  if (gw == nullptr)
    return 0;
  const Rect& b = gw->pixels.bounds;
  if (gw->pixels.pixelSize == 32)
    return exportPixels(file, gw->pixels.baseAddr, gw->pixels.rowBytes, b.right - b.left,
                        b.bottom - b.top, creator);
  Offworld wide = nullptr;
  if (CreateOffworld(PackRectTopLeft(b), PackRectBottomRight(b), 32, &wide) != 0)
    return 0;
  CopyGworldBits(gw, wide, &b, &b, srcCopy);
  const int16_t done = exportPixels(file, wide->pixels.baseAddr, wide->pixels.rowBytes,
                                    b.right - b.left, b.bottom - b.top, creator);
  KillOffworld(&wide);
  return done;
}

int16_t QTGraphicsExportBits(const frefinfos* file, const AccessPix* pixels)
{
  if (pixels == nullptr)
    return 0;
  return exportPixels(file, pixels->base, pixels->rowBytes, pixels->width, pixels->height,
                      kApplicationCreator);
}

void QTGraphicsExportSetExtension(FileRef* file, OSType type)
{
  if (QZ_HasStillEncoder(type))
    file->name += QZ_StillExtension(type);
}

void QTSave_ImageDefaultName(const frefinfos* file, StringPtr out)
{
  const std::string name = toString(file->name);
  toPascal(name.substr(0, extensionStart(name)), out);
}

int16_t QTSave_Image(const frefinfos* chosen, Offworld gw, OSType creator)
{
  return QT_ExportGworld(chosen, gw, creator);
}

int16_t QTLoad_Image(const FileRef& chosen, Offworld* out, int16_t depth)
{
  if (chosen.empty())
    return 0;
  return QTgetGenericImageGW(chosen, out, depth) == 0 ? 1 : 0;
}

int16_t QTLoad_ImageInto(const FileRef& chosen, Offworld gw, Rect dest)
{
  if (chosen.empty())
    return 0;
  return QTgetGenericImageInto(chosen, gw, dest) == 0 ? 1 : 0;
}

int32_t QTGetImageNumber(ConstStringPtr name)
{
  const std::string s = toString(name);
  const size_t end = extensionStart(s);
  const size_t start = digitsBefore(s, end);
  if (start == end)
    return -1;
  // Nine digits always fit; a longer run keeps its last nine.
  const size_t first = end - start > 9 ? end - 9 : start;
  return int32_t(std::stol(s.substr(first, end - first)));
}

void QTConcatNumberKeepExtension(StringPtr name, int32_t number)
{
  std::string s = toString(name);
  const size_t end = extensionStart(s);
  const std::string extension = s.substr(end);
  const size_t start = digitsBefore(s, end);
  const size_t digits = end - start;
  int width = 4;
  if (digits >= 2) {
    width = int(std::min<size_t>(digits, 5));
    s.erase(start, digits);
  }
  std::string base = s.substr(0, s.size() - extension.size());
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, int(number));
  const std::string tail = std::string(text) + extension;
  // A name at the length limit gives up characters of its stem, never its
  // number or extension.
  if (base.size() + tail.size() > 255)
    base.resize(255 - std::min<size_t>(tail.size(), 255));
  toPascal(base + tail, name);
}

int16_t IsMoviePict(const FileRef& file, int16_t* track)
{
  *track = 0;
  kvmovie::Movie* movie = GetMovieFromFile(file);
  if (movie == nullptr)
    return 0;
  int16_t result = 0;
  int16_t flash = 0;
  bool found = false;
  for (int i = 0; i < kvmovie::trackCount(movie) && !found; ++i) {
    const kvmovie::Track* t = kvmovie::movieTrack(movie, i);
    if (t->handlerType == fourcc("vide")) {
      found = true;
      *track = int16_t(i + 1);
      result = t->sampleCount == 1 ? 1 : 0;
    } else if (t->handlerType == fourcc("flsh") && flash == 0) {
      flash = int16_t(i + 1);
    }
  }
  if (!found)
    *track = flash;
  kvmovie::closeMovie(movie);
  return result;
}

void setMovieInfosString(const MovieInputWork* work)
{
  char text[96];
  std::snprintf(text, sizeof text, "( size : %dx%d  fps : %.2f )", int(work->width),
                int(work->height), work->frameRate / 100.0);
  toPascal(text, gAppInfosText);
}

int16_t CheckError(OSErr code, ConstStringPtr message)
{
  if (code == 0)
    return 0;
  if (message != nullptr && message[0] != 0)
    reportText(message, code);
  return 2;
}

KVcompressorInstance* KV_openCompressor()
{
  // One instance at a time, as the dialog keeps one: ExitMovieToolbox only
  // forgets it.
  static KVcompressorInstance instance;
  if (!kvmovie::canWriteVideoCodec(gSCSpatialSettings.codecType))
    return nullptr;
  instance.codecType = gSCSpatialSettings.codecType;
  gci = &instance;
  return gci;
}
