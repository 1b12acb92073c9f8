// Movie inputs: opening a movie file for rendering, choosing its visual
// track, sizing the output buffer, drawing the frame of a movie time (looping
// or not) and closing the movie again; movie thumbnails. The state of one
// movie is a MovieInputWork record (engine/docslots.h), embedded in each
// input slot. Movie times count the chosen track's units (timeScale a
// second). Main thread only.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "engine/docslots.h"
#include "foundation/types.h"
#include "imaging/offworld.h"
#include "platform/files.h"

struct QTreadVerdict;
struct sfuncSystem;

// Sizing modes of SetMovieOutPutGW.
enum : int16_t
{
  kMovieFitBuffer = 1,       // fit into the buffer's bounds, keeping the aspect
  kMovieNaturalSize = 3,     // natural size at the origin
  kMovieStretch = 4,         // the requested size (a 32-bit buffer made when none is given)
  kMovieFitWidth = 5,        // the requested width, the height in proportion
  kMovieFitHeight = 6,       // the requested height, the width in proportion
  kMovieCentred = 7,         // natural size centred on the requested size, cropped
  kMovieAtLeastNatural = 8,  // a buffer at least the natural size
};

// The status of a frame that could not be drawn.
inline constexpr OSErr kMovieFrameErr = -2010;

// An empty record: no movie, no file, no handles.
void InitMovieInputWork(MovieInputWork* work);

// Opens a movie file; null when it cannot be read as a movie.
kvmovie::Movie* GetMovieFromFile(const FileRef& file);

// Opens `file` for rendering into *gw sized by `mode` (width and height are
// the requested size). Reopening the file the record already holds only sizes
// the output again. 1 when the movie is open, 0 when it does not open, its
// picture is larger than 32,767 pixels a side, or a buffer it needs cannot
// be made (the record is then empty).
int16_t OpenMovie4Render(MovieInputWork* work, const FileRef& file, Offworld* gw, int16_t width,
                         int16_t height, int16_t mode);

// As OpenMovie4Render in mode 4, the first frame drawn into the buffer: the
// frame and the movie's facts come from the movie decoder (decoded once for
// every tree that names the movie, in a process of its own), and the file
// itself is opened here only when another frame is drawn (a movie of one
// frame never is). A buffer is made when *gw is null. 1, or 0 (the record
// empty) when the movie was refused. With `verdict`, what the read of the
// first frame found: why the movie decoder refused the movie (the file is
// no movie, is damaged, is still being written, its frames are too large
// or too slow to draw), and the stamp of the file it read.
int16_t KV_OpenMovieAtFirstFrame(MovieInputWork* work, const FileRef& file, Offworld* gw,
                                 int16_t width, int16_t height, QTreadVerdict* verdict = nullptr);

// Draws again into the record's box of `gw` the first frame that
// KV_OpenMovieAtFirstFrame found for it (a play moves a slot on to later
// frames): 1, or 0 for a movie opened otherwise (nothing is drawn: no
// frame is decoded here).
int16_t KV_showKeptFirstFrame(MovieInputWork* work, Offworld gw);
// The same for every open movie input of the document: its slots show the
// tree as read, before any play.
void KV_showFirstMovieFrames(sfuncSystem* doc);

// Reads the open movie's facts into the record: the first video track (its
// index, type, size, depth when `readDepth`), its time scale, duration and
// frame rate; without a video track and with `soundWhenNoVisual`, the timing
// of its sound track and the type of its last track.
void ScanMovieInfos(MovieInputWork* work, bool soundWhenNoVisual, bool readDepth);

// Sets the record's box by `mode` (see the sizing modes) and returns the
// buffer to draw into: `gw`, or a new 32-bit one (modes 4 and 8). Null when
// mode 4 or 8 needs a buffer that cannot be made (mode 8 has then disposed
// of `gw`).
Offworld SetMovieOutPutGW(MovieInputWork* work, Offworld gw, int16_t width, int16_t height,
                          int16_t mode);

// The time DisplayMovieFrame draws for `time`: with `loop` taken modulo the
// duration (0 when the duration is not positive), else held to 0 .. duration.
int32_t KV_movieDrawTime(const MovieInputWork* work, int32_t time, bool loop);

// Draws the frame of movie time `time` into `dest` of the buffer (in the
// buffer's coordinates; the part outside it is cut). 0, or kMovieFrameErr
// (the buffer keeps what it held) when the frame cannot be decoded;
// paramErr for a null buffer. Nothing for a record without a movie.
OSErr DisplayMovieFrame(MovieInputWork* work, int32_t time, Offworld gw, Rect dest, bool loop);
// The frame DisplayMovieFrame draws for `time`: the index of its track
// (0-based) and its time; false when it draws none (no movie, no visual
// track, or no sample description for a track drawn directly).
bool KV_movieFrameToDraw(const MovieInputWork* work, int32_t time, bool loop, int* track,
                         int32_t* drawTime);
// What DisplayMovieFrame keeps of a frame drawn, done once a frame has
// been drawn elsewhere: the compressed bytes of a track drawn directly, in
// the sample-data handle.
void KV_keepDrawnFrame(MovieInputWork* work);
// Puts `standIn` (kvmovie::unopenedCopy of the record's movie, or null) in
// the record's place of its movie, which has been lent to a drawing left
// running on another thread and is that drawing's to close; the first
// frame kept for the movie is kept for the stand-in.
void KV_standInForMovie(MovieInputWork* work, kvmovie::Movie* standIn);
// Held while DisplayMovieFrame writes a frame's pixels. A sound play reads
// the buffers of the document's movie inputs on a thread of its own while
// the play that shows the tree draws their frames: it holds this lock while
// it evaluates the tree.
std::mutex& KV_movieFramePixelsLock();

// Draws time 0 into the record's box; 1, or 0 when no movie is open.
int16_t DisplayFirstFrame(MovieInputWork* work, Offworld gw);

// Closes the movie, forgets the file and disposes of both handles. Returns
// at once: an open movie's file is closed on a thread of its own
// (kvmovie::closeMovie), for its disk may not answer.
void CloseMovie4Render(MovieInputWork* work);

// A 32-bit buffer over `bounds` into *gw: 0, or the creation error (*gw
// null).
OSErr CreateMovieOffworld(MovieInputWork* work, Offworld* gw, Rect bounds);
// Disposes of *gw when there is one and nulls it.
void KillMovieOffworld(MovieInputWork* work, Offworld* gw);

// Reads a movie file's facts into the record without keeping it open: 1, or
// 0 for an empty reference or a file that does not open.
int16_t OpenMovieInfos(MovieInputWork* work, const FileRef& file, bool soundWhenNoVisual,
                       bool readDepth);

// Draws the frame of `time` of the movie's first video track into `dest` of
// the buffer; nothing when there is none.
void DisplayMovieQuartzFrame(kvmovie::Movie* movie, int32_t time, Offworld gw, Rect dest);

// The application's picture resource that stands for a movie without
// pictures.
inline constexpr int16_t kNoPictureThumbID = 255;
// A new width x height 32-bit buffer in *out showing the frame at half the
// movie's duration (the record's open movie, or `file` opened for it), or,
// for a movie without pictures, picture resource kNoPictureThumbID stretched
// over it; the movie is closed afterwards. 0, the buffer's creation error,
// or -1 when the movie does not open (the buffer is kept, blank).
OSErr BuildMovieThumb(const FileRef& file, MovieInputWork* work, Offworld* out, int16_t width,
                      int16_t height);
// Opens `file` into `gw` at width x height, draws the frame at `seconds`,
// and closes the movie.
void DrawMovieThumb(const FileRef& file, MovieInputWork* work, Offworld gw, int16_t width,
                    int16_t height, double seconds);

// The number of frames of the record's chosen track (0 when no movie is
// open).
int64_t KV_movieSampleCount(const MovieInputWork* work);
