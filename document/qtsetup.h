// The picture and movie services besides movie inputs: start-up and exit,
// reading any still image the picture readers understand into an off-screen
// buffer (natural size or scaled into a rectangle), writing a buffer to an
// image file, numbered file names, one-frame movies, the movie information
// line and the error report. Main thread only.
//
// Still image types: PNG, JPEG, TIFF, GIF, BMP, PDF (page 1), PSD, PICT and
// QuickTime images ('qtif'). 'PICS' sequences are not read on Linux (-1:
// input slots fall back to the default picture). Every still from outside
// is decoded by the picture decoder process (platform/decoder.h), once for
// every tree that names it (document/stillcache.h); a file it refused is
// refused again at once, until it changes, and the read says why
// (QTreadVerdict).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/movies.h"
#include "foundation/fileio.h"
#include "foundation/types.h"
#include "imaging/accesspix.h"
#include "imaging/offworld.h"
#include "platform/files.h"
#include "platform/movie.h"

// The standard-compression component that written movies go through when one
// is set. No such component exists on Linux: it stays null.
struct KVcompressorInstance;
extern KVcompressorInstance* gci;

// The application record's text buffer, which setMovieInfosString fills.
extern Str255 gAppInfosText;

// Prompts of the picture file dialogs.
inline constexpr unsigned char kSavePicturePrompt[] = "\x12Save Picture as...";
inline constexpr unsigned char kOpenImagePrompt[] = "\x0DOpen Image...";

// Sets the still-compression settings to their defaults and gci to null; 0
// (the movie services are always there).
int16_t InitMovieToolbox();
// Closes gci if it is open.
void ExitMovieToolbox();

// What one read of a still from outside, or of a movie's first frame,
// found: why the file was refused, as the end of a sentence in the
// program's words ("it takes too long to draw"; empty when it was read, or
// refused without a reason of the file's), and the stamp of the file the
// read opened and asked the still cache about: empty when it did not open,
// none when the read ended before it reached the file (a buffer it needs
// could not be made). A caller that looked at the file before compares the
// stamps: another stamp is another file than the one it looked at.
struct QTreadVerdict
{
  std::string why;
  std::optional<kvfs::FileStamp> stamp;
};

// Reads a still into a new buffer of its natural size (a PDF page's size in
// whole points) at `depth` (1, 8, 16 or 32) in *out: 0; -1 when no reader takes the file, it is
// damaged, larger than 32,767 pixels a side, or the buffer cannot be made; -2 when the picture has
// no size. With `verdict`, what the read found.
int16_t QTgetGenericImageGW(const FileRef& file, Offworld* out, int16_t depth,
                            QTreadVerdict* verdict = nullptr);
// Draws a still scaled into `dest` of an existing buffer (cut to it; a PDF
// page is rendered at dest's size, on white): 0, or -1 for no buffer or no
// reader. With `verdict`, what the read found.
int16_t QTgetGenericImageInto(const FileRef& file, Offworld gw, Rect dest,
                              QTreadVerdict* verdict = nullptr);
// As QTgetGenericImageInto; -1 also when neither the file's type nor its
// content gives it a type.
int16_t QTgetAnyImageInto(const FileRef& file, Offworld gw, Rect dest);
// Whether a still from outside (a picture, a movie's first frame) that the
// still cache does not know may be decoded where it is asked for, the
// calling thread waiting for its decoder. A thread that must answer a
// window (the browser's main thread) forbids it: there such a still is
// refused for the moment as a file that changed since it was decoded
// ahead (a picture "it changed while it was read", a movie
// kMovieChangedText), never waited for; the batch that decodes it next
// (QTstillBatch) makes it known. Allowed unless forbidden: the tools and
// tests that read trees wait. Per thread; gives the setting before.
bool QTsetDecodeInPlace(bool allowed);
// Forbids decodes in place on the calling thread while it lives (with
// `forbid` false it changes nothing).
class QTnoDecodeInPlace
{
public:
  explicit QTnoDecodeInPlace(bool forbid = true)
      : forbid_(forbid), before_(forbid && QTsetDecodeInPlace(false))
  {}
  ~QTnoDecodeInPlace()
  {
    if (forbid_)
      QTsetDecodeInPlace(before_);
  }
  QTnoDecodeInPlace(const QTnoDecodeInPlace&) = delete;
  QTnoDecodeInPlace& operator=(const QTnoDecodeInPlace&) = delete;

private:
  bool forbid_;
  bool before_;
};
// Why a movie's first frame was not at hand where it could not be waited
// for: its file changed after it was decoded ahead.
inline constexpr const char* kMovieChangedText = "the movie changed while it was read";

// As QTgetGenericImageGW and QTgetGenericImageInto for the program's own
// pictures (the default picture in Resources), decoded in its own process.
int16_t QTgetOwnImageGW(const FileRef& file, Offworld* out, int16_t depth);
int16_t QTgetOwnImageInto(const FileRef& file, Offworld gw, Rect dest);
// A still to decode ahead: a whole picture, a picture for a slot of width x
// height, a PDF's page at width x height (0 x 0: at its size in points),
// or a movie's first frame made width x height.
struct QTstillRequest
{
  FileRef file;
  int32_t width = 0;
  int32_t height = 0;
  bool movie = false;
};
// Stills from outside (and movies' first frames) decoded ahead, away from
// the main thread: made on the main thread (the files are opened and those
// the still cache knows are left out), decoded on any thread (decode waits for the decoders, which
// a cancel ends at once), and kept in the still cache on the main thread, so that the reads that
// follow find them decoded.
class QTstillBatch
{
public:
  // Whose stills a batch decodes: a page's batches run one after the
  // other on one worker, each leaving to an earlier batch the stills that
  // one decodes too; a batch decoded on a thread of its own decodes every
  // still itself, and no other batch leaves one to it.
  enum class Order
  {
    afterPending,
    alone,
  };
  explicit QTstillBatch(const std::vector<QTstillRequest>& stills,
                        Order order = Order::afterPending);
  QTstillBatch(QTstillBatch&&) noexcept;
  QTstillBatch& operator=(QTstillBatch&&) noexcept;
  ~QTstillBatch();
  // Nothing to decode: every still is known, or none could be opened.
  bool empty() const;
  void decode(const std::atomic<bool>* cancel);
  // The pixels decoded, or the refusals, into the still cache; nothing
  // when decode did not run. Batches are kept in the order they were
  // decoded, on any one thread at a time.
  void keep();

  // A batch's stills and what came of them. A still that an earlier batch
  // not yet kept also decodes is decoded only once: a later batch takes the
  // earlier one's result, which is kept first (batches decode one after the
  // other on one worker and are kept in that order),
  // and decodes it itself when the earlier one did not (left, cancelled).
  struct Work;

private:
  std::shared_ptr<Work> work_;
};
// The same at once, on the calling (main) thread: a page of thumbnails
// names many pictures, decoded in several decoders at once. The still
// cache keeps at most StillCache::kMaxEntries of them.
void QTprefetchStills(const std::vector<QTstillRequest>& stills);
// What a movie's decoder said of it besides its first frame: its tracks,
// and the stamp of the file it read.
struct QTmovieFacts
{
  std::vector<kvmovie::Track> tracks;
  kvfs::FileStamp stamp;
};
// Draws a movie's first frame, made dest's size by the movie decoder, into
// `dest` of a buffer, and gives the movie's facts: 0, or -1 with why in the
// program's words (empty after a quit). As stills are, the frame is
// decoded once for every tree that names the movie, found decoded when a
// batch decoded it ahead, and refused again at once, until the file
// changes, when it was refused for what it is; where decodes in place are
// forbidden, a frame not decoded ahead is refused with kMovieChangedText.
int16_t QTgetMovieFrameInto(const FileRef& file, Offworld gw, Rect dest, QTmovieFacts* facts,
                            std::string* why);
// Writes the buffer to the file the record names, in the format of its type
// ('PNGf' PNG, 'TIFF' TIFF, 'PICT' PICT, 'JPEG' JPEG, 'BMPf' BMP; the last
// two without alpha), with the record's type and the
// creator: 1, or 0 when the folder does not exist, the type has no writer or
// the file cannot be written.
int16_t QT_ExportGworld(const frefinfos* file, Offworld gw, OSType creator);
// The same for a block of 32-bit pixels (base, row bytes, width, height),
// with the application's creator.
int16_t QTGraphicsExportBits(const frefinfos* file, const AccessPix* pixels);
// Appends ".png" for 'PNGf', ".tif" for 'TIFF', ".pct" for 'PICT', ".jpg"
// for 'JPEG' and ".bmp" for 'BMPf' to the reference's name; other types
// leave it.
void QTGraphicsExportSetExtension(FileRef* file, OSType type);

// The work after the picture file dialogs, on the file the user chose.
// The name a save dialog proposes: the record's name without its extension.
void QTSave_ImageDefaultName(const frefinfos* file, StringPtr out);
// Exports the buffer to the chosen file: 1 when saved, else 0.
int16_t QTSave_Image(const frefinfos* chosen, Offworld gw, OSType creator);
// Reads the chosen file into a new buffer at `depth`: 1, or 0 when no file
// was chosen (an empty reference) or it cannot be read.
int16_t QTLoad_Image(const FileRef& chosen, Offworld* out, int16_t depth);
// Draws the chosen file into `dest` of the buffer: 1 when drawn, else 0.
int16_t QTLoad_ImageInto(const FileRef& chosen, Offworld gw, Rect dest);

// The number written just before a name's extension ("img0099.png" gives
// 99); -1 when there is none.
int32_t QTGetImageNumber(ConstStringPtr name);
// Replaces that number by `number`, zero-padded to as many digits as the old
// one had (two to five; four when there was none), keeping the extension.
void QTConcatNumberKeepExtension(StringPtr name, int32_t number);

// 1 when the movie's first 'vide' track holds exactly one frame; *track gets
// that track's index, or without one the first 'flsh' track's (0 when none).
int16_t IsMoviePict(const FileRef& file, int16_t* track);

// Writes "( size : WxH  fps : F )" (F with two decimals) into gAppInfosText.
void setMovieInfosString(const MovieInputWork* work);

// 0 for code 0; otherwise reports a non-empty message with the code and
// returns 2.
int16_t CheckError(OSErr code, ConstStringPtr message);

// The compression instance the movie settings' compression dialog makes: once
// it is set in gci, written movies are encoded with the codec type, depth
// and quality of gSCSpatialSettings.
struct KVcompressorInstance
{
  OSType codecType;  // the codec type the instance was made for
};
// Makes the instance for gSCSpatialSettings' codec type and sets gci to it;
// null (gci unchanged) when no encoder writes that type ('rle ', 'jpeg',
// 'png ' and 'mp4v' are written).
KVcompressorInstance* KV_openCompressor();
