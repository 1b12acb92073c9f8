#include "decoder/movieanswer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "platform/files.h"
#include "platform/movie.h"
#include "platform/movierecording.h"
#include "platform/sniff.h"

namespace kvdecoder {

namespace {

using kvdecode::WireAnswer;
using kvdecode::WireStatus;

WireAnswer refused(WireStatus status, std::string detail)
{
  return WireAnswer{status, 0, 0, std::move(detail), {}};
}

struct MovieClose
{
  void operator()(kvmovie::Movie* m) const { kvmovie::closeMovie(m); }
};

// Why a file whose first bytes show no movie the program reads is refused,
// before any demuxer sees it (a demuxer of a raw stream takes any bytes):
// a kind of movie or of picture not read, or no movie at all (text, a
// picture, a sound). Null for bytes that show a movie.
std::optional<WireAnswer> refusedForItsBytes(const kvfs::ReadableFile& file)
{
  const WireAnswer beingWritten = refused(WireStatus::changed, kvmovie::kBeingWrittenText);
  uint8_t head[kvsniff::kSniffBytes];
  const int64_t read = file.readAt(0, head, sizeof head);
  if (read < 0 && file.changedSinceOpened())
    return beingWritten;
  const size_t n = read > 0 ? size_t(read) : 0;
  if (const char* container = kvsniff::containerNotReadOfBytes(head, n))
    return refused(WireStatus::kindNotRead, container);
  if (const char* kind = kvsniff::pictureKindNotReadOfBytes(head, n))
    return refused(WireStatus::pictureKindNotRead, kind);
  if (kvsniff::isMovieType(kvsniff::typeOfOpenFile(file)))
    return std::nullopt;
  return file.changedSinceOpened() ? beingWritten
                                   : refused(WireStatus::notAMovie, "its bytes show no movie");
}

// Why the movie layer did not open a file whose bytes show a movie, as a
// status: a recording under way (its file changing, or its index not
// written yet and written lately) is being written; frames past the bound
// are too large; anything else is a damaged movie (one cut short before
// its index among them).
WireAnswer notOpened(const kvfs::ReadableFile& file, const std::string& why)
{
  if (why == kvmovie::kBeingWrittenText || kvmovie::recordingUnderWay(file))
    return refused(WireStatus::changed, kvmovie::kBeingWrittenText);
  if (why == kvmovie::kFramesTooLargeText)
    return refused(WireStatus::tooLarge, why);
  return refused(WireStatus::unreadable, why);
}

// The index of the first video track, the one the program's inputs show;
// -1 when there is none.
int firstVideoTrack(const kvmovie::Movie* movie)
{
  for (int i = 0; i < kvmovie::trackCount(movie); ++i)
    if (kvmovie::movieTrack(movie, i)->kind == kvmovie::TrackKind::Video)
      return i;
  return -1;
}

// Whether the track's frames have a size: streams whose tables came before
// any frame (a transport stream cut after them) give none.
bool framesSized(const kvmovie::Track& track)
{
  return track.width > 0 && track.height > 0;
}

bool framesAllowed(const kvmovie::Track& track, int64_t maxPixels)
{
  return track.width <= kvmovie::kMaxFrameSide && track.height <= kvmovie::kMaxFrameSide &&
         int64_t(track.width) * track.height <= maxPixels;
}

// The first frame drawn over exactly width x height pixels, as a movie
// input draws it into its buffer (cleared first).
WireAnswer firstFrame(kvmovie::Movie* movie, int track, const kvdecode::WireRequest& request,
                      kvimg::Pixels* out)
{
  out->width = request.width;
  out->height = request.height;
  out->argb.assign(size_t(request.width) * size_t(request.height) * 4, 0);
  kvmovie::FrameTarget target;
  target.base = out->argb.data();
  target.rowBytes = request.width * 4;
  target.width = target.right = request.width;
  target.height = target.bottom = request.height;
  std::string why;
  if (!kvmovie::drawFrame(movie, track, 0, target, &why)) {
    *out = kvimg::Pixels{};
    return refused(why == kvmovie::kBeingWrittenText ? WireStatus::changed : WireStatus::unreadable,
                   why.empty() ? "no frame could be decoded" : why);
  }
  return WireAnswer{WireStatus::decoded, out->width, out->height, {}, {}};
}

}  // namespace

WireAnswer answerMovieRequest(const kvfs::ReadableFile& file, const kvdecode::WireRequest& request,
                              kvimg::Pixels* out)
{
  if (!request.movie || request.width <= 0 || request.height <= 0 ||
      int64_t(request.width) * request.height > request.maxPixels)
    return refused(WireStatus::unreadable, "not a request for a movie's frame");
  if (file.size() != request.fileBytes)
    return refused(WireStatus::changed, "the file's size changed");
  if (file.size() == 0)
    return refused(WireStatus::notAMovie, "the file is empty");
  try {
    if (std::optional<WireAnswer> refusal = refusedForItsBytes(file))
      return *refusal;
    std::string why;
    std::unique_ptr<kvmovie::Movie, MovieClose> movie(kvmovie::openMovie(file, request.name, &why));
    if (!movie)
      return notOpened(file, why);
    const int track = firstVideoTrack(movie.get());
    if (track < 0)
      return refused(WireStatus::notAMovie, "it holds no pictures");
    // The program's inputs show the first video track: it must be among
    // the tracks described.
    const int tracks = std::min(kvmovie::trackCount(movie.get()), int(kvdecode::kMaxTracks));
    if (track >= tracks)
      return refused(WireStatus::notAMovie, "its pictures are in a track past the first 64");
    const kvmovie::Track& frames = *kvmovie::movieTrack(movie.get(), track);
    if (!framesSized(frames))
      return refused(WireStatus::unreadable, "its pictures have no size");
    if (!framesAllowed(frames, request.maxPixels))
      return refused(WireStatus::tooLarge, kvmovie::kFramesTooLargeText);
    WireAnswer answer = firstFrame(movie.get(), track, request, out);
    for (int t = 0; t < tracks; ++t)
      answer.tracks.push_back(*kvmovie::movieTrack(movie.get(), t));
    return answer;
  } catch (const std::bad_alloc&) {
    *out = kvimg::Pixels{};
    return refused(WireStatus::noMemory, "an allocation failed");
  }
}

}  // namespace kvdecoder
