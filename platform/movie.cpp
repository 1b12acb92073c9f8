#include "platform/movie.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/ffmpeg_pvt.h"
#include "platform/files.h"
#include "platform/threadstart.h"

namespace kvmovie {

namespace {

using namespace ff;

// Packets counted when a stream states no frame count and has no index: a
// crafted file cannot make the count run for ever.
constexpr int64_t kMaxCountedPackets = 4000000;
// Packets one draw may read before it gives up.
constexpr int kMaxPacketsPerDraw = 200000;
// The largest temporary block for a frame drawn partly outside its target.
constexpr int64_t kMaxScratchBytes = int64_t(1) << 30;

using FormatPtr = InputPtr;

// FFmpeg keeps codec tags with the first character in the low byte.
uint32_t bigEndianTag(uint32_t tag)
{
  return (tag & 0xFF) << 24 | (tag >> 8 & 0xFF) << 16 | (tag >> 16 & 0xFF) << 8 | tag >> 24;
}

bool isMpegStream(const AVFormatContext* format)
{
  const char* name = format->iformat->name;
  return std::strcmp(name, "mpeg") == 0 || std::strcmp(name, "mpegvideo") == 0;
}

// Units a second of a stream's time base num/den: den, each pts counting num
// units.
int64_t toUnits(int64_t pts, const AVRational& tb)
{
  if (tb.num <= 0 || pts > INT64_MAX / tb.num || pts < INT64_MIN / tb.num)
    return 0;
  return pts * tb.num;
}

int64_t streamDuration(const AVFormatContext* format, const AVStream* st)
{
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    return toUnits(st->duration, st->time_base);
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    return toUnits(ff::lib().av_rescale_q(format->duration, AV_TIME_BASE_Q, st->time_base),
                   st->time_base);
  return 0;
}

Track describe(const AVFormatContext* format, const AVStream* st)
{
  const AVCodecParameters* par = st->codecpar;
  Track t;
  t.timeScale = st->time_base.den > 0 ? st->time_base.den : 0;
  t.duration = streamDuration(format, st);
  // The count the container states; when it states none (MPEG streams), the
  // packets are counted at the opening (a demuxer's index there holds only
  // the key frames seen so far).
  t.sampleCount = std::max<int64_t>(0, st->nb_frames);
  t.codecType = par->codec_tag != 0 ? bigEndianTag(par->codec_tag) : 0;
  const bool attachedPicture = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
  if (par->codec_type == AVMEDIA_TYPE_VIDEO && !attachedPicture) {
    t.kind = TrackKind::Video;
    t.handlerType = isMpegStream(format) ? code("MPEG") : code("vide");
    t.width = par->width;
    t.height = par->height;
    t.depth = int16_t(std::clamp(par->bits_per_coded_sample, 0, 64));
  } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
    t.kind = TrackKind::Audio;
    t.handlerType = code("soun");
    t.channels = int16_t(std::clamp(par->ch_layout.nb_channels, 0, 255));
    t.sampleRate = std::max(0, par->sample_rate);
    t.bytesPerSample = int16_t(ff::lib().av_get_bytes_per_sample(AVSampleFormat(par->format)));
  } else {
    t.handlerType = par->codec_type == AVMEDIA_TYPE_SUBTITLE ? code("text") : code("data");
  }
  return t;
}

// Where a movie is read from: a path the movie layer opens itself, or a
// file its caller opened and keeps open, with its name for the probing.
struct Source
{
  std::string path;
  const kvfs::ReadableFile* file = nullptr;

  FormatPtr open(std::string* why) const
  {
    return file != nullptr ? openInput(*file, path, why) : openInput(path, why);
  }
};

// Counts the packets of every stream in one pass over a second opening of the
// file, for streams that state no count.
void countPackets(const Source& source, std::vector<Track>& tracks)
{
  FormatPtr format = source.open(nullptr);
  PacketPtr packet(ff::lib().av_packet_alloc());
  if (!format || !packet || int(format->nb_streams) != int(tracks.size()))
    return;
  std::vector<int64_t> counts(tracks.size(), 0);
  for (int64_t n = 0; n < kMaxCountedPackets && readPacket(format.get(), packet.get()) >= 0; ++n) {
    const int s = packet->stream_index;
    if (s >= 0 && size_t(s) < counts.size())
      ++counts[size_t(s)];
    ff::lib().av_packet_unref(packet.get());
  }
  for (size_t s = 0; s < tracks.size(); ++s)
    if (tracks[s].sampleCount == 0)
      tracks[s].sampleCount = counts[s];
}

// Holds the target's lock, if it has one, while it lives.
struct WritingLock
{
  explicit WritingLock(const FrameTarget& target)
  {
    if (target.writing != nullptr)
      held = std::unique_lock<std::mutex>(*target.writing);
  }
  std::unique_lock<std::mutex> held;
};

// Scales a picture onto the target's rectangle, writing only the part that
// lies inside the target's block.
bool scaleToTarget(ScalePtr& scaler, std::vector<uint8_t>& scratch, const uint8_t* const data[],
                   const int linesize[], int srcW, int srcH, AVPixelFormat format,
                   const FrameTarget& target, std::string* why)
{
  const int64_t w = int64_t(target.right) - target.left, h = int64_t(target.bottom) - target.top;
  if (w <= 0 || h <= 0 || w > kMaxFrameSide || h > kMaxFrameSide)
    return fail(why, "target rectangle empty or too large");
  if (srcW <= 0 || srcH <= 0 || srcW > kMaxFrameSide || srcH > kMaxFrameSide)
    return fail(why, "picture size out of range");
  scaler.reset(ff::lib().sws_getCachedContext(scaler.release(), srcW, srcH, format, int(w), int(h),
                                              AV_PIX_FMT_ARGB, SWS_BICUBIC, nullptr, nullptr,
                                              nullptr));
  if (!scaler)
    return fail(why, "no conversion for the picture's pixel format");
  const bool inside = target.left >= 0 && target.top >= 0 && target.right <= target.width &&
                      target.bottom <= target.height;
  uint8_t* dst[4] = {};
  int dstStride[4] = {};
  if (inside) {
    dst[0] = target.base + int64_t(target.top) * target.rowBytes + int64_t(target.left) * 4;
    dstStride[0] = target.rowBytes;
    const WritingLock writing(target);
    return ff::lib().sws_scale(scaler.get(), data, linesize, 0, srcH, dst, dstStride) > 0 ||
           fail(why, "conversion failed");
  }
  // Partly outside: scale the whole picture aside, then copy what lies
  // inside.
  if (w * h * 4 > kMaxScratchBytes)
    return fail(why, "target rectangle too large");
  scratch.resize(size_t(w * h * 4));
  dst[0] = scratch.data();
  dstStride[0] = int(w * 4);
  if (ff::lib().sws_scale(scaler.get(), data, linesize, 0, srcH, dst, dstStride) <= 0)
    return fail(why, "conversion failed");
  const int64_t x0 = std::max<int64_t>(target.left, 0);
  const int64_t x1 = std::min<int64_t>(target.right, target.width);
  const int64_t y0 = std::max<int64_t>(target.top, 0);
  const int64_t y1 = std::min<int64_t>(target.bottom, target.height);
  const WritingLock writing(target);
  for (int64_t y = y0; y < y1 && x0 < x1; ++y)
    std::memcpy(target.base + y * target.rowBytes + x0 * 4,
                scratch.data() + ((y - target.top) * w + (x0 - target.left)) * 4,
                size_t(x1 - x0) * 4);
  return true;
}

// Whether a track read now is the one described earlier: the same kind,
// codec, size and timing.
bool sameTrack(const Track& a, const Track& b)
{
  return a.kind == b.kind && a.handlerType == b.handlerType && a.codecType == b.codecType &&
         a.timeScale == b.timeScale && a.duration == b.duration && a.width == b.width &&
         a.height == b.height;
}

bool validTarget(const FrameTarget& target)
{
  return target.base != nullptr && target.width > 0 && target.height > 0 &&
         int64_t(target.rowBytes) >= int64_t(target.width) * 4;
}

}  // namespace

class Movie
{
public:
  Source source;
  FormatPtr format;
  std::vector<Track> tracks;
  int64_t seeks = 0;
  // A known movie: the stamp its file had when its tracks were read; its
  // file is opened at the first frame drawn.
  kvfs::FileStamp knownStamp;
  // Raised from another thread: the drawing under way ends.
  const std::atomic<bool>* cancel = nullptr;
  bool interrupted = false;

  // The decoder of the track drawn last, and where it stands.
  int track = -1;
  CodecPtr codec;
  PacketPtr packet;  // made with the frames (makeFrames)
  FramePtr current;
  FramePtr next;
  ScalePtr scaler;
  std::vector<uint8_t> lastSample;
  std::vector<uint8_t> scratch;
  int64_t currentTime = 0;  // in units from the track's start
  int64_t nextTime = 0;
  int64_t lastTime = 0;     // of the last frame decoded
  int64_t frameLength = 1;  // in units
  int64_t startPts = 0;     // the track's first time stamp
  bool hasCurrent = false;
  bool hasNext = false;
  bool atStart = true;    // at the start: nothing decoded since the opening or a seek to it
  bool untouched = true;  // no packet read since the opening
  bool draining = false;
  bool ended = false;

  bool openKnown(std::string* why);
  // Makes the packet and the frames the decoding uses, once the libraries
  // are loaded (an input opened): false when out of memory.
  bool makeFrames()
  {
    if (!packet)
      packet.reset(ff::lib().av_packet_alloc());
    if (!current)
      current.reset(ff::lib().av_frame_alloc());
    if (!next)
      next.reset(ff::lib().av_frame_alloc());
    return packet && current && next;
  }
  bool cancelled()
  {
    interrupted = interrupted || (cancel != nullptr && cancel->load());
    return interrupted;
  }
  void forgetDecoder();
  bool useTrack(int index, std::string* why);
  bool locate(int64_t time, std::string* why);
  void stepTo(int64_t time);
  bool seekTo(int64_t time);
  bool decodeNext(AVFrame* out, int64_t* time);
  bool scaleInto(const FrameTarget& target, std::string* why);

private:
  AVStream* stream() const { return format->streams[track]; }
  int64_t timeOf(const AVFrame* frame);
  void forget();
};

void Movie::forget()
{
  hasCurrent = hasNext = draining = ended = false;
}

// After a cancelled drawing the decoder stands nowhere known: the next
// drawing opens it afresh and seeks.
void Movie::forgetDecoder()
{
  codec.reset();
  track = -1;
  forget();
  interrupted = false;
}

bool Movie::openKnown(std::string* why)
{
  if (format)
    return true;
  FormatPtr opened = source.open(why);
  if (!opened)
    return false;
  if (!makeFrames())
    return fail(why, "out of memory");
  setInputCancel(opened.get(), cancel);
  // The file must still be the movie described: its tracks' facts are what
  // the slot was given.
  const kvfs::FileStamp* stamp = inputStamp(opened.get());
  bool same = stamp != nullptr && *stamp == knownStamp && opened->nb_streams == tracks.size();
  for (unsigned s = 0; same && s < opened->nb_streams; ++s)
    same = sameTrack(describe(opened.get(), opened->streams[s]), tracks[s]);
  if (!same)
    return fail(why, kBeingWrittenText);
  format = std::move(opened);
  return true;
}

bool Movie::useTrack(int index, std::string* why)
{
  if (track == index && codec)
    return true;
  codec.reset();
  track = -1;
  forget();
  const AVStream* st = format->streams[index];
  if (!frameSizeAllowed(st->codecpar->width, st->codecpar->height))
    return fail(why, kFramesTooLargeText);
  const AVCodec* decoder = ff::lib().avcodec_find_decoder(st->codecpar->codec_id);
  if (decoder == nullptr)
    return fail(why, "no decoder for the track's codec");
  codec.reset(ff::lib().avcodec_alloc_context3(decoder));
  if (!codec || ff::lib().avcodec_parameters_to_context(codec.get(), st->codecpar) < 0)
    return fail(why, "decoder set-up failed");
  codec->thread_count = 1;
  // A frame that the stream itself makes larger than it said is refused
  // by the decoder before its pixels are allocated.
  codec->max_pixels = kMaxFramePixels;
  if (ff::lib().avcodec_open2(codec.get(), decoder, nullptr) < 0) {
    codec.reset();
    return fail(why, "decoder does not open");
  }
  track = index;
  startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  frameLength = 1;
  if (rate.num > 0 && rate.den > 0)
    frameLength = std::max<int64_t>(
        1, toUnits(ff::lib().av_rescale_q(1, av_inv_q(rate), st->time_base), st->time_base));
  if (untouched) {
    atStart = true;
    return true;
  }
  // The demuxer stands wherever an earlier track's drawing left it.
  return seekTo(0) || fail(why, "cannot go to the start");
}

int64_t Movie::timeOf(const AVFrame* frame)
{
  const int64_t pts = frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE)
    return lastTime + frameLength;
  return toUnits(pts - startPts, stream()->time_base);
}

bool Movie::seekTo(int64_t time)
{
  const AVStream* st = stream();
  const int64_t target = startPts + (st->time_base.num > 0 ? time / st->time_base.num : 0);
  ++seeks;
  startReadDeadline(format.get());
  if (ff::lib().av_seek_frame(format.get(), track, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      ff::lib().avformat_seek_file(format.get(), track, INT64_MIN, target, target, 0) < 0 &&
      ff::lib().avformat_seek_file(format.get(), track, INT64_MIN, startPts, startPts, 0) < 0)
    return false;
  ff::lib().avcodec_flush_buffers(codec.get());
  forget();
  atStart = time <= 0;
  return true;
}

// The next frame the decoder gives; false at the end of the track or when
// nothing more can be decoded (damaged data is skipped packet by packet).
bool Movie::decodeNext(AVFrame* out, int64_t* time)
{
  for (int reads = 0; reads < kMaxPacketsPerDraw; ++reads) {
    if (cancelled())
      return false;
    const int got = ff::lib().avcodec_receive_frame(codec.get(), out);
    if (got == 0) {
      *time = lastTime = timeOf(out);
      atStart = false;
      return true;
    }
    if (got != AVERROR(EAGAIN) || draining) {
      ended = true;
      return false;
    }
    untouched = false;
    if (readPacket(format.get(), packet.get()) < 0) {
      // A read ended by the cancel is no end of the track.
      if (cancelled())
        return false;
      ff::lib().avcodec_send_packet(codec.get(), nullptr);
      draining = true;
      continue;
    }
    if (packet->stream_index == track) {
      lastSample.assign(packet->data, packet->data + packet->size);
      ff::lib().avcodec_send_packet(codec.get(), packet.get());
    }
    ff::lib().av_packet_unref(packet.get());
  }
  ended = true;
  return false;
}

void Movie::stepTo(int64_t time)
{
  for (int frames = 0; frames < kMaxPacketsPerDraw; ++frames) {
    if (!hasNext) {
      if (ended || !decodeNext(next.get(), &nextTime))
        return;
      hasNext = true;
    }
    if (hasCurrent && nextTime > time)
      return;
    // The first frame stands for any time before it; later ones take over
    // once their time has come.
    std::swap(current, next);
    currentTime = nextTime;
    hasCurrent = true;
    hasNext = false;
  }
}

bool Movie::locate(int64_t time, std::string* why)
{
  if (hasCurrent && currentTime <= time && (hasNext ? time < nextTime : ended))
    return true;
  const int64_t window = std::max<int64_t>(16 * frameLength, stream()->time_base.den);
  const int64_t from = hasCurrent ? currentTime : 0;
  const bool ahead = hasCurrent ? time >= currentTime : atStart;
  const bool seek = !ahead || time - from > window;
  if (seek && !seekTo(time))
    return fail(why, "seek failed");
  stepTo(time);
  // A seek may land past the frame wanted, or where nothing decodes before
  // the end (MPEG streams seek by time stamps, not key frames): go back
  // further until a frame at or before the time is found or the start is
  // reached.
  for (int64_t back = window; seek && (!hasCurrent || currentTime > time) && back < INT64_MAX / 2;
       back *= 2) {
    const int64_t target = time > back ? time - back : 0;
    if (!seekTo(target))
      break;
    stepTo(time);
    if (target == 0)
      break;
  }
  return hasCurrent || fail(why, "no frame could be decoded");
}

bool Movie::scaleInto(const FrameTarget& target, std::string* why)
{
  const AVFrame* f = current.get();
  return scaleToTarget(scaler, scratch, f->data, f->linesize, f->width, f->height,
                       AVPixelFormat(f->format), target, why);
}

namespace {

Movie* openSource(Source source, std::string* why)
{
  FormatPtr format = source.open(why);
  if (!format)
    return nullptr;
  if (format->nb_streams == 0 || format->nb_streams > 32767) {
    fail(why, "no streams");
    return nullptr;
  }
  auto movie = std::make_unique<Movie>();
  if (!movie->makeFrames()) {
    fail(why, "out of memory");
    return nullptr;
  }
  for (unsigned s = 0; s < format->nb_streams; ++s)
    movie->tracks.push_back(describe(format.get(), format->streams[s]));
  if (std::any_of(movie->tracks.begin(), movie->tracks.end(),
                  [](const Track& t) { return t.sampleCount == 0; }))
    countPackets(source, movie->tracks);
  // What was read of a file that changed meanwhile is not the movie.
  if (inputChanged(format.get())) {
    fail(why, kBeingWrittenText);
    return nullptr;
  }
  movie->source = std::move(source);
  movie->format = std::move(format);
  return movie.release();
}

}  // namespace

Movie* openMovie(const std::string& path, std::string* why)
{
  return openSource(Source{path}, why);
}

Movie* openMovie(const kvfs::ReadableFile& file, const std::string& name, std::string* why)
{
  return openSource(Source{name, &file}, why);
}

bool loadMovieLibraries(std::string* why)
{
  return librariesReady(why);
}

Movie* knownMovie(const std::string& path, const kvfs::FileStamp& stamp, std::vector<Track> tracks)
{
  auto movie = std::make_unique<Movie>();
  movie->source = Source{path};
  movie->tracks = std::move(tracks);
  movie->knownStamp = stamp;
  return movie.release();
}

Movie* unopenedCopy(const Movie* movie)
{
  if (movie == nullptr || movie->source.file != nullptr)
    return nullptr;
  const kvfs::FileStamp* stamp = movie->format ? inputStamp(movie->format.get()) : nullptr;
  try {
    return knownMovie(movie->source.path, stamp != nullptr ? *stamp : movie->knownStamp,
                      movie->tracks);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void setMovieCancel(Movie* movie, const std::atomic<bool>* cancel)
{
  movie->cancel = cancel;
  if (movie->format)
    setInputCancel(movie->format.get(), cancel);
}

bool movieIsOpen(const Movie* movie)
{
  return movie != nullptr && movie->format != nullptr;
}

namespace {

// The closes under way on threads of their own. Never freed: a close may
// still end while the process exits.
struct Closes
{
  std::mutex lock;
  std::condition_variable ended;
  int running = 0;
};

Closes& closes()
{
  static auto* under = new Closes;
  return *under;
}

std::atomic<void (*)(const Movie*)> gCloseHold{nullptr};

void closeHere(Movie* movie)
{
  if (const auto hold = gCloseHold.load())
    hold(movie);
  delete movie;
}

void closeBegun()
{
  Closes& c = closes();
  const std::lock_guard<std::mutex> hold(c.lock);
  ++c.running;
}

void closeEnded()
{
  Closes& c = closes();
  const std::lock_guard<std::mutex> hold(c.lock);
  --c.running;
  c.ended.notify_all();
}

}  // namespace

void closeMovie(Movie* movie)
{
  // A movie reading a file its caller opened closes nothing of a disk's,
  // and its caller closes that file once this has returned; an unopened
  // known movie holds no file.
  if (movie == nullptr || movie->source.file != nullptr || !movie->format) {
    delete movie;
    return;
  }
  // The movie is the thread's, or this one's again when no thread starts:
  // none to spare, or no memory to start one. Either way the close counted
  // is ended, for awaitMovieCloses never to wait for one that is not under
  // way.
  std::shared_ptr<std::unique_ptr<Movie>> owned;
  try {
    owned = std::make_shared<std::unique_ptr<Movie>>(movie);
  } catch (const std::bad_alloc&) {
    closeHere(movie);
    return;
  }
  closeBegun();
  bool started = false;
  try {
    started = kvsys::startDetachedThread([owned] {
      closeHere(owned->release());
      closeEnded();
    });
  } catch (const std::bad_alloc&) {
    // No memory to start the thread: closed here below.
  }
  if (!started) {
    closeHere(owned->release());
    closeEnded();
  }
}

void closeMovieHere(Movie* movie)
{
  if (movie != nullptr)
    closeHere(movie);
}

bool awaitMovieCloses(std::chrono::milliseconds limit)
{
  Closes& c = closes();
  std::unique_lock<std::mutex> held(c.lock);
  return c.ended.wait_for(held, limit, [&c] { return c.running == 0; });
}

const std::string& moviePath(const Movie* movie)
{
  return movie->source.path;
}

int trackCount(const Movie* movie)
{
  return int(movie->tracks.size());
}

const Track* movieTrack(const Movie* movie, int index)
{
  if (movie == nullptr || index < 0 || index >= trackCount(movie))
    return nullptr;
  return &movie->tracks[size_t(index)];
}

bool drawFrame(Movie* movie, int index, int64_t time, const FrameTarget& target, std::string* why)
{
  const Track* t = movieTrack(movie, index);
  if (t == nullptr || t->kind != TrackKind::Video)
    return fail(why, "not a video track");
  if (!validTarget(target))
    return fail(why, "no pixels to draw into");
  if (!movie->openKnown(why))
    return false;
  if (movie->useTrack(index, why) && movie->locate(time, why) && !movie->cancelled() &&
      movie->scaleInto(target, why))
    return true;
  if (movie->cancelled()) {
    movie->forgetDecoder();
    return fail(why, "the drawing was stopped");
  }
  if (inputChanged(movie->format.get()))
    fail(why, kBeingWrittenText);
  return false;
}

const uint8_t* lastSampleData(const Movie* movie, size_t* size)
{
  *size = movie->lastSample.size();
  return movie->lastSample.empty() ? nullptr : movie->lastSample.data();
}

bool scalePixels(const uint8_t* argb, int32_t rowBytes, int32_t width, int32_t height,
                 const FrameTarget& target, std::string* why)
{
  if (argb == nullptr || int64_t(rowBytes) < int64_t(width) * 4)
    return fail(why, "no picture");
  if (!validTarget(target))
    return fail(why, "no pixels to draw into");
  ScalePtr scaler;
  std::vector<uint8_t> scratch;
  // The scaler reads one pixel past each row of a picture of odd width,
  // past the picture's end on its last row: such a picture is scaled from
  // a copy with a row to spare.
  std::vector<uint8_t> padded;
  if (width % 2 != 0) {
    padded.assign(size_t(rowBytes) * size_t(height + 1), 0);
    std::memcpy(padded.data(), argb, size_t(rowBytes) * size_t(height));
    argb = padded.data();
  }
  const uint8_t* data[4] = {argb};
  const int linesize[4] = {rowBytes};
  return scaleToTarget(scaler, scratch, data, linesize, width, height, AV_PIX_FMT_ARGB, target,
                       why);
}

int64_t seekCount(const Movie* movie)
{
  return movie->seeks;
}

void holdClosesForTests(void (*hold)(const Movie* movie))
{
  gCloseHold.store(hold);
}

}  // namespace kvmovie
