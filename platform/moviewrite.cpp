/*
 * Builds QuickTime movies from raw frames and 16-bit samples, and reads the sound of media files
 * back through FFmpeg. On the writing side, a writer is created, tracks are added and, for video,
 * an encoder is begun; each compressed frame or block of samples then goes to the track's own
 * temporary spool file. finishMovie drains the encoders, merges the spools by decode time into a
 * temporary file and renames that over the target. On the reading side, SoundReader pulls packets
 * through a decoder and a resampler into interleaved blocks. These serve the AIFF conversion, the
 * one-shot range read and SoundStream, which keeps decoded leftovers between calls.
 */
#include "platform/moviewrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "platform/ffmpeg_pvt.h"
#include "platform/files.h"
#include "platform/replace.h"

namespace kvmovie {

using namespace ff;

namespace {

// The largest signed 16-bit value, the same bound that setVideoTrackPlacement puts on the edges of
// a placement rectangle.
constexpr int32_t kMaxSide = 32767;
// Bounds what is written and what callers may ask for. SoundReader itself accepts sources of up to
// 64 channels, since its resampler can mix them down.
constexpr int16_t kMaxChannels = 16;
constexpr int32_t kMaxSampleRate = 384000;
// Samples larger than this in a spool file mean the spool is damaged.
constexpr int32_t kMaxSpooledPacket = 1 << 30;
// Sound frames decoded at a time when converting.
constexpr int kConvertChunk = 4096;

// 16-bit samples as 'twos' stores them: big-endian, into `bytes`.
void bigEndianSamples(const int16_t* samples, size_t count, std::vector<uint8_t>& bytes)
{
  bytes.resize(count * 2);
  for (size_t i = 0; i < count; ++i) {
    // Going through the unsigned type keeps the bit pattern and makes the shift well defined for
    // negative samples: -2 is 0xFFFE and is stored as FF FE.
    const auto v = uint16_t(samples[i]);
    bytes[2 * i] = uint8_t(v >> 8);
    bytes[2 * i + 1] = uint8_t(v);
  }
}

// One row of the table that maps a QuickTime codec type to an FFmpeg encoder and to the pixel
// layouts it is fed. A codec without an alpha layout takes its plain one even at depth 32.
struct VideoCodec
{
  uint32_t type;
  AVCodecID id;
  AVPixelFormat format;       // pixels given to the encoder
  AVPixelFormat alphaFormat;  // the same at depth 32 (AV_PIX_FMT_NONE: no alpha)
  bool lossy;                 // takes a quantiser
};

constexpr VideoCodec kVideoCodecs[] = {
    {code("rle "), AV_CODEC_ID_QTRLE, AV_PIX_FMT_RGB24, AV_PIX_FMT_ARGB, false},
    {code("jpeg"), AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_NONE, true},
    {code("png "), AV_CODEC_ID_PNG, AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA, false},
    {code("mp4v"), AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE, true},
};

const VideoCodec* videoCodecOf(uint32_t type)
{
  // Must come before the search, which already calls into the loaded libraries.
  if (!librariesReady(nullptr))
    return nullptr;
  // A type listed in the table still counts as unknown when the FFmpeg build at hand has no
  // encoder for it.
  for (const VideoCodec& c : kVideoCodecs)
    if (c.type == type && ff::lib().avcodec_find_encoder(c.id) != nullptr)
      return &c;
  return nullptr;
}

// Quality 0 .. 1023 onto the quantiser 31 .. 2 (lower is finer).
int quantiserOf(int32_t quality)
{
  const int32_t q = std::clamp(quality, 0, 1023);
  // Quality 0 gives 31 and 1023 gives 2. Quality 512 gives 512 * 29 / 1023 = 14.5, rounded to 15,
  // hence quantiser 16.
  return 31 - int(std::lround(q * 29.0 / 1023.0));
}

// One compressed sample as it waits in a track's spool file.
struct SpoolHeader
{
  // The times count in the track's own time base. The struct is written to the spool as it lies in
  // memory, which works because the same process reads it back; it is no file format to be kept or
  // exchanged.
  int64_t pts;
  int64_t dts;
  int64_t duration;
  int32_t flags;
  int32_t size;
};

}  // namespace

// A track under construction, for either kind of media. Video uses the encoder, frame, packet and
// scaler while encoding is under way; sound needs none of them. A set encoder means that frames
// can be added, and set parameters mean that the track becomes a stream of the movie. Sound tracks
// have their parameters from the start, video tracks once their encoder has been drained.
struct WriterTrack
{
  AVMediaType type = AVMEDIA_TYPE_VIDEO;
  AVRational timeBase{1, 1};
  int32_t width = 0, height = 0;
  int16_t channels = 0;
  int32_t sampleRate = 0;
  std::unique_ptr<std::FILE, FileClose> spool;
  CodecPtr encoder;
  FramePtr frame;
  PacketPtr packet;
  ScalePtr scaler;
  AVCodecParameters* parameters = nullptr;  // set when the track's samples are complete
  // Start of the next sample in timeBase units, the sum of the durations given so far.
  int64_t nextTime = 0;
  int64_t frameDuration = 1;  // of the last frame given to the encoder
  int32_t matrix[9] = {};     // the track matrix; all 0: the identity
  int quantiser = 0;
  bool lossy = false;

  // The parameters are held by a plain pointer because FFmpeg allocates them and frees them
  // through the pointer's address.
  ~WriterTrack() { ff::lib().avcodec_parameters_free(&parameters); }

  int64_t spooled = 0;  // samples in the spool

  // Appends the header and then the payload, the layout readSpooled expects. An empty payload is
  // skipped because fwrite reports 0 items for a size of 0, which would look like a failure. The
  // count rises only when both parts were written.
  bool spoolPacket(const AVPacket* p)
  {
    const SpoolHeader h{p->pts, p->dts, p->duration, p->flags, p->size};
    const bool kept = std::fwrite(&h, sizeof h, 1, spool.get()) == 1 &&
                      (p->size == 0 || std::fwrite(p->data, size_t(p->size), 1, spool.get()) == 1);
    spooled += kept ? 1 : 0;
    return kept;
  }
};

// The state behind the handle that callers hold. Tracks are appended and never removed, so an
// index given out stays valid, and their order is also the order of the streams in the finished
// movie.
class MovieWriter
{
public:
  std::string path;
  kvfs::TypeCodes codes;
  std::vector<std::unique_ptr<WriterTrack>> tracks;

  // Null for an index out of range and for a track of the other kind, so that video calls cannot
  // reach a sound track. The sign is tested before the cast, which would turn -1 into a huge
  // number.
  WriterTrack* track(int index, AVMediaType type)
  {
    if (index < 0 || size_t(index) >= tracks.size() || tracks[size_t(index)]->type != type)
      return nullptr;
    return tracks[size_t(index)].get();
  }
  int newTrack(std::unique_ptr<WriterTrack> t, std::string* why)
  {
    // tmpfile gives a file without a lasting name that disappears when closed, so dropping the
    // track also drops its samples.
    t->spool.reset(std::tmpfile());
    if (!t->spool)
      return fail(why, "no temporary file for the track's samples"), -1;
    tracks.push_back(std::move(t));
    return int(tracks.size()) - 1;
  }
};

namespace {

// Sends a frame (null: the end) to the encoder and spools what comes out.
bool encode(WriterTrack* t, const AVFrame* frame, bool* stored)
{
  *stored = true;
  // A null frame puts the encoder into draining: it gives out what it still holds and accepts no
  // further frames. `stored` is still true if this call fails, which tells the caller that the
  // encoder, not the spool, was at fault.
  if (ff::lib().avcodec_send_frame(t->encoder.get(), frame) < 0)
    return false;
  for (;;) {
    const int got = ff::lib().avcodec_receive_packet(t->encoder.get(), t->packet.get());
    // EAGAIN means that the encoder wants another frame before it gives more, EOF that it is fully
    // drained. Both are the normal way out of the loop.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
      return true;
    if (got < 0)
      return false;
    // The container counts the track's own units.
    ff::lib().av_packet_rescale_ts(t->packet.get(), t->encoder->time_base, t->timeBase);
    // Encoders without reordering leave the duration to the caller: the last
    // sample must last its frame too.
    if (t->packet->duration <= 0)
      t->packet->duration = t->frameDuration;
    *stored = t->spoolPacket(t->packet.get());
    ff::lib().av_packet_unref(t->packet.get());
    if (!*stored)
      return false;
  }
}

// Loads the next sample into `p`; false at the end of the spool or when the header's size is out
// of range. The packet borrows its bytes from `data`, so `data` must stay unchanged while the
// packet is in use.
bool readSpooled(std::FILE* f, AVPacket* p, std::vector<uint8_t>& data)
{
  SpoolHeader h;
  if (std::fread(&h, sizeof h, 1, f) != 1 || h.size < 0 || h.size > kMaxSpooledPacket)
    return false;
  data.resize(size_t(h.size));
  if (h.size > 0 && std::fread(data.data(), size_t(h.size), 1, f) != 1)
    return false;
  // Resets the packet's fields, among them a stream index and times already rescaled for the
  // previous sample.
  ff::lib().av_packet_unref(p);
  p->data = data.data();
  p->size = h.size;
  p->pts = h.pts;
  p->dts = h.dts;
  p->duration = h.duration;
  p->flags = h.flags;
  return true;
}

// The parameters of a sound track's samples: big-endian 16-bit PCM.
AVCodecParameters* soundParameters(const WriterTrack& t)
{
  // The caller owns the result. A sample frame takes 2 bytes per channel, so stereo has a
  // block_align of 4.
  AVCodecParameters* par = ff::lib().avcodec_parameters_alloc();
  if (par == nullptr)
    return nullptr;
  par->codec_type = AVMEDIA_TYPE_AUDIO;
  par->codec_id = AV_CODEC_ID_PCM_S16BE;
  par->format = AV_SAMPLE_FMT_S16;
  par->sample_rate = t.sampleRate;
  ff::lib().av_channel_layout_default(&par->ch_layout, t.channels);
  par->bits_per_coded_sample = 16;
  par->block_align = 2 * t.channels;
  return par;
}

// Writes every track's spooled samples into the movie, in time order.
bool muxTracks(MovieWriter* w, AVFormatContext* out, std::string* why)
{
  // The reading position in one track's spool, with its next sample loaded. `has` turns false when
  // nothing more can be read, and the track then drops out of the merge.
  struct Cursor
  {
    AVStream* stream;
    WriterTrack* track;
    PacketPtr packet{ff::lib().av_packet_alloc()};
    std::vector<uint8_t> data;
    bool has = false;
  };
  // The streams follow the tracks that hold samples, in order.
  std::vector<Cursor> cursors;
  cursors.reserve(out->nb_streams);
  for (auto& t : w->tracks) {
    if (t->parameters == nullptr || cursors.size() >= out->nb_streams)
      continue;
    Cursor& c = cursors.emplace_back();
    c.track = t.get();
    // Pairs tracks and streams by count. This holds because writeMovieFile makes its streams in
    // the same track order and skips the same tracks, those without parameters; a change to one
    // loop must be made in the other.
    c.stream = out->streams[cursors.size() - 1];
    if (!c.packet)
      return fail(why, "out of memory");
    std::rewind(t->spool.get());
    c.has = readSpooled(t->spool.get(), c.packet.get(), c.data);
  }
  // A merge: each round writes the waiting sample with the earliest decode time and loads that
  // track's next one. The comparison respects the time bases: 300 at 1/600 and 22050 at 1/44100
  // are both half a second. On such a tie the earlier track goes first, since only a strictly
  // smaller time replaces the candidate.
  for (;;) {
    Cursor* next = nullptr;
    for (Cursor& c : cursors)
      if (c.has && (next == nullptr ||
                    ff::lib().av_compare_ts(c.packet->dts, c.track->timeBase, next->packet->dts,
                                            next->track->timeBase) < 0))
        next = &c;
    if (next == nullptr)
      return true;
    AVPacket* p = next->packet.get();
    p->stream_index = next->stream->index;
    // The stream's time base is read here, after the header was written, because the muxer may
    // have replaced the one it was offered.
    ff::lib().av_packet_rescale_ts(p, next->track->timeBase, next->stream->time_base);
    // The plain write call is enough, as the merge has already put the samples in order. It takes
    // no ownership of the packet, whose bytes belong to the cursor.
    if (ff::lib().av_write_frame(out, p) < 0)
      return fail(why, "the container refused a sample");
    next->has = readSpooled(next->track->spool.get(), p, next->data);
  }
}

bool writeMovieFile(MovieWriter* w, std::string* why)
{
  // A movie without a frame is no movie: nothing is written.
  for (auto& t : w->tracks)
    if (t->type == AVMEDIA_TYPE_VIDEO && t->spooled == 0)
      return fail(why, "the video track holds no frame");
  // Written beside the file it replaces, and renamed over it when whole.
  kvfs::FileReplacement replacement;
  if (OSErr err = replacement.begin(FileRef::fromPath(w->path), {.codes = w->codes}))
    return fail(why, "cannot replace the file: " + kvfs::replaceFailureText(err));
  const std::string part = replacement.temporary().path();
  AVFormatContext* raw = nullptr;
  if (ff::lib().avformat_alloc_output_context2(&raw, nullptr, "mov", part.c_str()) < 0 ||
      raw == nullptr)
    return fail(why, "no QuickTime muxer");
  // Declared after the replacement, so an early return releases the muxer before the replacement
  // of the file it was writing to.
  OutputPtr out(raw);
  int32_t videoScale = 0;
  for (auto& t : w->tracks) {
    if (t->parameters == nullptr)
      continue;  // a track whose encoder never opened holds nothing
    AVStream* st = ff::lib().avformat_new_stream(out.get(), nullptr);
    if (st == nullptr || ff::lib().avcodec_parameters_copy(st->codecpar, t->parameters) < 0)
      return fail(why, "a track has no samples description");
    // A tag of 0 lets the QuickTime muxer choose the one that fits the codec.
    st->codecpar->codec_tag = 0;
    st->time_base = t->timeBase;
    // Element 8 is 1 << 30 once a placement was set, so 0 there means that none was. The side data
    // belongs to the stream, hence the copy.
    if (t->matrix[8] != 0) {
      uint8_t* side =
          ff::lib().av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, sizeof t->matrix);
      if (side == nullptr)
        return fail(why, "out of memory");
      std::memcpy(side, t->matrix, sizeof t->matrix);
    }
    if (t->type == AVMEDIA_TYPE_VIDEO) {
      // States no fixed frame rate, since each frame brings its own duration.
      st->avg_frame_rate = AVRational{0, 1};
      // The muxer takes a single scale for all video tracks. With several of them the last one's
      // is used, and muxTracks converts the times of the others.
      videoScale = t->timeBase.den;
    }
  }
  AVDictionary* options = nullptr;
  // Without this option the muxer may multiply a small time scale up to a finer one of its own.
  if (videoScale > 0)
    ff::lib().av_dict_set_int(&options, "video_track_timescale", videoScale, 0);
  const bool opened = ff::lib().avio_open(&out->pb, part.c_str(), AVIO_FLAG_WRITE) >= 0;
  const bool headed = opened && ff::lib().avformat_write_header(out.get(), &options) >= 0;
  // Entries the muxer did not consume remain in the dictionary, so it is freed whether or not the
  // header was written.
  ff::lib().av_dict_free(&options);
  if (!headed)
    return fail(why, opened ? "the container refused the tracks" : "cannot create the file");
  const bool muxed = muxTracks(w, out.get(), why);
  // The trailer writes the index, so it must precede the close, and the close can still report a
  // failed write of buffered data. Both run even after a failed merge, whose own reason is then
  // kept in `why`.
  const bool ended = ff::lib().av_write_trailer(out.get()) >= 0;
  const bool closed = ff::lib().avio_closep(&out->pb) >= 0;
  if (!muxed)
    return false;
  if (!ended || !closed)
    return fail(why, "cannot write the file");
  // Comes after the close, so that the complete file is on disk under its temporary name before it
  // takes the real one.
  if (OSErr err = replacement.commit())
    return fail(why, "cannot write the file: " + kvfs::replaceFailureText(err));
  return true;
}

}  // namespace

bool canWriteVideoCodec(uint32_t codecType)
{
  return videoCodecOf(codecType) != nullptr;
}

// Records the path and codes without touching the disk; the target is first approached in
// finishMovie. The caller owns the writer until it passes it to finishMovie or discardMovie.
MovieWriter* createMovieWriter(const std::string& path, std::string* why,
                               const kvfs::TypeCodes& codes)
{
  if (!librariesReady(why))
    return nullptr;
  if (path.empty()) {
    fail(why, "no file name");
    return nullptr;
  }
  auto w = std::make_unique<MovieWriter>();
  w->path = path;
  w->codes = codes;
  return w.release();
}

int addVideoTrack(MovieWriter* writer, int32_t width, int32_t height, int32_t timeScale,
                  std::string* why)
{
  if (writer == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      timeScale < 1)
    return fail(why, "track size or time scale out of range"), -1;
  auto t = std::make_unique<WriterTrack>();
  t->type = AVMEDIA_TYPE_VIDEO;
  t->width = width;
  t->height = height;
  // One unit is 1 / timeScale seconds: at 600, a frame of duration 20 lasts a thirtieth of a
  // second.
  t->timeBase = AVRational{1, timeScale};
  return writer->newTrack(std::move(t), why);
}

bool setVideoTrackPlacement(MovieWriter* writer, int track, int32_t left, int32_t top,
                            int32_t right, int32_t bottom, std::string* why)
{
  WriterTrack* t = writer != nullptr ? writer->track(track, AVMEDIA_TYPE_VIDEO) : nullptr;
  // With edges of 16 bits the move fits the 16.16 fields: 32767 * 65536 is 2147418112, still
  // within an int32_t.
  auto in16 = [](int32_t v) { return v >= -32768 && v <= 32767; };
  if (t == nullptr || right <= left || bottom <= top || !in16(left) || !in16(top) || !in16(right) ||
      !in16(bottom))
    return fail(why, "placement rectangle empty or beyond 16 bits");
  // Row-major 3 x 3: scales and the move in 16.16, the last column 2.30.
  const auto fixed = [](double v) { return int32_t(std::lround(v * 65536.0)); };
  std::fill(std::begin(t->matrix), std::end(t->matrix), 0);
  // A 640 x 480 track placed at left 10, top 20, right 330, bottom 260 is halved both ways.
  // Elements 0 and 4 become 32768, and the move becomes 655360 and 1310720. Element 8 is 1.0 in
  // 2.30.
  t->matrix[0] = fixed(double(right - left) / t->width);
  t->matrix[4] = fixed(double(bottom - top) / t->height);
  t->matrix[6] = fixed(left);
  t->matrix[7] = fixed(top);
  t->matrix[8] = 1 << 30;
  return true;
}

// Call it after addVideoTrack and before the first addVideoFrame. Of the depths, only 32 makes a
// difference: it selects the alpha layout where the codec has one.
bool beginVideoEncoding(MovieWriter* writer, int track, uint32_t codecType, int16_t depth,
                        int32_t quality, std::string* why)
{
  WriterTrack* t = writer != nullptr ? writer->track(track, AVMEDIA_TYPE_VIDEO) : nullptr;
  const VideoCodec* codec = videoCodecOf(codecType);
  if (t == nullptr || codec == nullptr)
    return fail(why, "no encoder for the codec type");
  const AVCodec* encoder = ff::lib().avcodec_find_encoder(codec->id);
  t->encoder.reset(ff::lib().avcodec_alloc_context3(encoder));
  t->frame.reset(ff::lib().av_frame_alloc());
  t->packet.reset(ff::lib().av_packet_alloc());
  if (!t->encoder || !t->frame || !t->packet)
    return fail(why, "out of memory");
  AVCodecContext* c = t->encoder.get();
  c->width = t->width;
  c->height = t->height;
  c->pix_fmt =
      depth == 32 && codec->alphaFormat != AV_PIX_FMT_NONE ? codec->alphaFormat : codec->format;
  c->time_base = t->timeBase;
  // Frame threads would hand packets back some frames late, and encode would then give a packet
  // without a duration the length of a later frame.
  c->thread_count = 1;
  // The container holds the codec's set-up once, not in every sample.
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (codec->id == AV_CODEC_ID_MJPEG)
    c->color_range = AVCOL_RANGE_JPEG;
  t->lossy = codec->lossy;
  if (t->lossy) {
    // Fixes the quantiser for the whole track, as the lower and upper limits are equal. FFmpeg
    // wants global_quality in lambda units, hence the factor. These fields must be set before the
    // encoder is opened.
    t->quantiser = quantiserOf(quality);
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * t->quantiser;
    c->qmin = c->qmax = t->quantiser;
  }
  if (ff::lib().avcodec_open2(c, encoder, nullptr) < 0) {
    // The encoder is dropped on this and the later failures because a set encoder tells
    // addVideoFrame and finishMovie that encoding is under way.
    t->encoder.reset();
    return fail(why, "the encoder does not open");
  }
  t->frame->format = c->pix_fmt;
  t->frame->width = c->width;
  t->frame->height = c->height;
  if (ff::lib().av_frame_get_buffer(t->frame.get(), 0) < 0) {
    t->encoder.reset();
    return fail(why, "out of memory");
  }
  // Both sizes are the same, so this converts from ARGB to the encoder's pixel layout without
  // resizing.
  t->scaler.reset(ff::lib().sws_getContext(t->width, t->height, AV_PIX_FMT_ARGB, t->width,
                                           t->height, c->pix_fmt, SWS_BICUBIC, nullptr, nullptr,
                                           nullptr));
  if (!t->scaler) {
    t->encoder.reset();
    return fail(why, "no conversion to the encoder's pixels");
  }
  return true;
}

SampleResult addVideoFrame(MovieWriter* writer, int track, const uint8_t* argb, int32_t rowBytes,
                           int32_t duration, std::string* why)
{
  WriterTrack* t = writer != nullptr ? writer->track(track, AVMEDIA_TYPE_VIDEO) : nullptr;
  // A row must hold at least width * 4 bytes; longer rows with padding are fine, negative strides
  // are refused.
  if (t == nullptr || !t->encoder || argb == nullptr || int64_t(rowBytes) < int64_t(t->width) * 4 ||
      duration < 1) {
    fail(why, "no frame or no encoder");
    return SampleResult::EncodeFailed;
  }
  // The encoder may still hold a reference to the previous frame's buffer. This gives the frame a
  // buffer of its own in that case, so that the conversion below does not overwrite pixels in use.
  if (ff::lib().av_frame_make_writable(t->frame.get()) < 0) {
    fail(why, "out of memory");
    return SampleResult::EncodeFailed;
  }
  const uint8_t* src[4] = {argb};
  const int srcStride[4] = {rowBytes};
  ff::lib().sws_scale(t->scaler.get(), src, srcStride, 0, t->height, t->frame->data,
                      t->frame->linesize);
  // Durations 20, 20 and 40 give start times 0, 20 and 40. The clock advances before the encoder
  // is asked, so a refused frame still takes up its time and later frames keep their places.
  t->frame->pts = t->nextTime;
  t->frame->pkt_duration = duration;
  t->frameDuration = duration;
  if (t->lossy)
    t->frame->quality = FF_QP2LAMBDA * t->quantiser;
  t->nextTime += duration;
  bool stored = true;
  if (encode(t, t->frame.get(), &stored))
    return SampleResult::Added;
  fail(why, stored ? "the encoder refused the frame" : "cannot keep the sample");
  // Separates an encoder that refused the frame from a spool that could not be written, for
  // instance on a full disk.
  return stored ? SampleResult::EncodeFailed : SampleResult::StoreFailed;
}

bool endVideoEncoding(MovieWriter* writer, int track, std::string* why)
{
  WriterTrack* t = writer != nullptr ? writer->track(track, AVMEDIA_TYPE_VIDEO) : nullptr;
  if (t == nullptr)
    return fail(why, "not a video track");
  if (!t->encoder)
    return true;  // never began, or drained already
  bool stored = true;
  if (!encode(t, nullptr, &stored))
    return fail(why, "the encoder does not drain");
  // Taken after draining and before the encoder goes, since the codec's set-up data is copied out
  // of its context. From here on the track counts as a stream of the movie.
  t->parameters = ff::lib().avcodec_parameters_alloc();
  if (t->parameters == nullptr ||
      ff::lib().avcodec_parameters_from_context(t->parameters, t->encoder.get()) < 0)
    return fail(why, "out of memory");
  // Clearing the encoder marks the track as ended: a second call returns true at once, and
  // addVideoFrame refuses further frames.
  t->encoder.reset();
  t->scaler.reset();
  t->frame.reset();
  return true;
}

int addSoundTrack(MovieWriter* writer, int16_t channels, int32_t sampleRate, std::string* why)
{
  if (writer == nullptr || channels < 1 || channels > kMaxChannels || sampleRate < 1 ||
      sampleRate > kMaxSampleRate)
    return fail(why, "channels or rate out of range"), -1;
  auto t = std::make_unique<WriterTrack>();
  t->type = AVMEDIA_TYPE_AUDIO;
  t->channels = channels;
  t->sampleRate = sampleRate;
  // One time unit is one sample frame, so times and durations are plain frame counts.
  t->timeBase = AVRational{1, sampleRate};
  // Raw samples need no encoder, so the description is known already. A sound track therefore
  // becomes a stream even if no samples are added.
  t->parameters = soundParameters(*t);
  if (t->parameters == nullptr)
    return fail(why, "out of memory"), -1;
  return writer->newTrack(std::move(t), why);
}

bool addSoundFrames(MovieWriter* writer, int track, const int16_t* samples, int32_t frames,
                    std::string* why)
{
  WriterTrack* t = writer != nullptr ? writer->track(track, AVMEDIA_TYPE_AUDIO) : nullptr;
  if (t == nullptr || samples == nullptr || frames < 0 ||
      int64_t(frames) * t->channels > INT32_MAX / 2)
    return fail(why, "no samples");
  if (frames == 0)
    return true;
  std::vector<uint8_t> bytes;
  bigEndianSamples(samples, size_t(frames) * size_t(t->channels), bytes);
  // The whole call becomes one packet that borrows `bytes`. That is enough, as spoolPacket writes
  // the bytes out before returning.
  AVPacket p{};
  p.data = bytes.data();
  p.size = int(bytes.size());
  p.pts = p.dts = t->nextTime;
  p.duration = frames;
  p.flags = AV_PKT_FLAG_KEY;
  t->nextTime += frames;
  return t->spoolPacket(&p) || fail(why, "cannot keep the samples");
}

bool finishMovie(MovieWriter* writer, std::string* why)
{
  if (writer == nullptr)
    return fail(why, "no movie");
  // Takes ownership at once, so the writer is gone after this call whether it succeeds or fails,
  // and the caller must not discard it again.
  std::unique_ptr<MovieWriter> owned(writer);
  // Ends the encodings the caller left open. The index is recovered from the element's address,
  // which is why the loop variable has to be a reference.
  for (auto& t : owned->tracks)
    if (t->encoder && !endVideoEncoding(owned.get(), int(&t - owned->tracks.data()), why))
      return false;
  return writeMovieFile(owned.get(), why);
}

void discardMovie(MovieWriter* writer)
{
  // Deleting the writer closes the spools, which removes them. Nothing has been written at the
  // target path by then, and null is accepted.
  delete writer;
}

// --- Movie sound ----------------------------------------------------------

namespace {

// An opened sound track with its decoder and a converter to interleaved
// 16-bit samples.
struct SoundReader
{
  InputPtr format;
  CodecPtr decoder;
  std::unique_ptr<SwrContext, ResampleFree> resampler;
  FramePtr frame;
  PacketPtr packet;
  int stream = -1;
  // Channels delivered after conversion, which may differ from those in the file.
  int channels = 0;
  // Set once the packets have run out and the decoder has been told so.
  bool draining = false;

  // Opens sound track `track`, or the best sound track when it is -1, for
  // samples of `outFormat` (interleaved 16-bit or float).
  bool open(const std::string& path, int track, int outChannels, int outRate, std::string* why,
            AVSampleFormat outFormat = AV_SAMPLE_FMT_S16)
  {
    if (!librariesReady(why))
      return false;
    frame.reset(ff::lib().av_frame_alloc());
    packet.reset(ff::lib().av_packet_alloc());
    if (!frame || !packet)
      return fail(why, "out of memory");
    format = openInput(path, why);
    if (!format)
      return false;
    AVFormatContext* raw = format.get();
    // When the file has no sound, the search returns a negative error code, which the range check
    // below turns into a failure.
    if (track == -1)
      track = ff::lib().av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (track < 0 || unsigned(track) >= raw->nb_streams ||
        raw->streams[track]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
      return fail(why, "not a sound track");
    stream = track;
    const AVCodecParameters* par = raw->streams[track]->codecpar;
    const AVCodec* codec = ff::lib().avcodec_find_decoder(par->codec_id);
    if (codec == nullptr)
      return fail(why, "no decoder for the sound");
    decoder.reset(ff::lib().avcodec_alloc_context3(codec));
    if (!decoder || ff::lib().avcodec_parameters_to_context(decoder.get(), par) < 0 ||
        ff::lib().avcodec_open2(decoder.get(), codec, nullptr) < 0)
      return fail(why, "the sound decoder does not open");
    const int inChannels = decoder->ch_layout.nb_channels;
    if (inChannels < 1 || inChannels > 64 || decoder->sample_rate < 1 ||
        decoder->sample_rate > kMaxSampleRate)
      return fail(why, "sound without channels or rate");
    // Zero for the channels or the rate keeps the file's own value.
    channels = outChannels > 0 ? outChannels : inChannels;
    const int rate = outRate > 0 ? outRate : decoder->sample_rate;
    AVChannelLayout outLayout;
    ff::lib().av_channel_layout_default(&outLayout, channels);
    SwrContext* swr = nullptr;
    const int made =
        ff::lib().swr_alloc_set_opts2(&swr, &outLayout, outFormat, rate, &decoder->ch_layout,
                                      decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    ff::lib().av_channel_layout_uninit(&outLayout);
    // Handed to its owner before the check, so a converter that fails to initialise is freed too.
    // If none was made, the test of `made` stops swr_init from being called on null.
    resampler.reset(swr);
    if (made < 0 || ff::lib().swr_init(swr) < 0)
      return fail(why, "no conversion for the sound");
    return true;
  }

  // The next converted block into `out` (room for `room` frames): frames
  // written, 0 at the end, -1 on a failure.
  int next(void* out, int room)
  {
    // Asks the decoder for a frame first and feeds it a packet only when it has none to give.
    // Packets of other streams are read and dropped.
    for (;;) {
      const int got = ff::lib().avcodec_receive_frame(decoder.get(), frame.get());
      if (got == 0) {
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out)};
        // Converts into a single interleaved plane. Whatever exceeds `room` stays inside the
        // resampler and comes out with later calls.
        const int n = ff::lib().swr_convert(resampler.get(), dst, room,
                                            const_cast<const uint8_t**>(frame->extended_data),
                                            frame->nb_samples);
        ff::lib().av_frame_unref(frame.get());
        // The resampler may take in a frame without giving anything yet. Returning that 0 would
        // look like the end of the sound, so the loop goes on.
        if (n != 0)
          return n;
        continue;
      }
      if (got == AVERROR_EOF || (got == AVERROR(EAGAIN) && draining)) {
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out)};
        // With no input, this empties what the resampler still holds. The caller keeps calling,
        // and the 0 that finally comes back is the end of the sound.
        const int n = ff::lib().swr_convert(resampler.get(), dst, room, nullptr, 0);
        return n < 0 ? -1 : n;
      }
      if (got != AVERROR(EAGAIN))
        return -1;
      // A failed read, at the end of the file or otherwise, ends the input. The null packet makes
      // the decoder release the frames it has held back.
      if (readPacket(format.get(), packet.get()) < 0) {
        ff::lib().avcodec_send_packet(decoder.get(), nullptr);
        draining = true;
        continue;
      }
      if (packet->stream_index == stream)
        ff::lib().avcodec_send_packet(decoder.get(), packet.get());
      ff::lib().av_packet_unref(packet.get());
    }
  }

  // The room a block needs to hold what one call of next may give.
  int blockRoom(int frames) const
  {
    // Adds an upper bound of what the resampler already holds, so a backlog enlarges the next
    // block: 4096 asked for with 100 held gives room for 4196 frames.
    return frames + int(ff::lib().swr_get_out_samples(resampler.get(), 0));
  }
};

}  // namespace

// The size a sound file's samples had before decoding: 2, 3, 4, or -4 for
// floating point.
int16_t bytesPerSampleOf(const AVCodecContext& decoder)
{
  // Planar formats are first mapped to their packed twins, so both arrangements share a case.
  switch (ff::lib().av_get_packed_sample_fmt(decoder.sample_fmt)) {
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
      return -4;
    case AV_SAMPLE_FMT_S32:
      // FFmpeg decodes 24-bit sound into 32-bit samples and records the true depth separately.
      // Other formats, 8-bit ones included, are reported as 2 by the default case.
      return decoder.bits_per_raw_sample == 24 ? 3 : 4;
    default:
      return 2;
  }
}

// A forward reader of interleaved floats over SoundReader. The decoder delivers blocks of its own
// size, so what a read does not use waits in `pending` for the next one. restart must have been
// called before the first read.
class SoundStream
{
public:
  explicit SoundStream(std::string p) : path(std::move(p)) {}

  // Opens the file again at its first frame.
  bool restart(std::string* why)
  {
    // Rebuilds the whole chain instead of seeking in the file, so neither the decoder nor the
    // resampler carries anything over from the earlier pass.
    reader = std::make_unique<SoundReader>();
    pending.clear();
    pendingAt = 0;
    position = 0;
    return reader->open(path, -1, 0, 0, why, AV_SAMPLE_FMT_FLT);
  }

  // Up to `frames` frames into `out`: the frames read, 0 at the end, -1 on
  // a failure.
  int64_t read(float* out, int64_t frames)
  {
    const size_t channels = size_t(reader->channels);
    if (channels == 0 || !reader->resampler)
      return -1;  // the last restart failed
    int64_t done = 0;
    while (done < frames) {
      // Frames already delivered are reported before an end or a failure; -1 is returned only when
      // this call has delivered nothing.
      if (pendingAt == pending.size() && !refill())
        return done > 0 ? done : (failed ? -1 : 0);
      // `pending` counts samples, `take` counts frames. In stereo, 8192 samples with 6000
      // delivered leave 2192 / 2 = 1096 frames to take.
      const size_t take =
          std::min<size_t>((pending.size() - pendingAt) / channels, size_t(frames - done));
      // A null `out` decodes and drops the frames, which is how openSoundStream counts them and
      // seekSoundStream skips them.
      if (out)
        std::memcpy(out + size_t(done) * channels, pending.data() + pendingAt,
                    take * channels * sizeof(float));
      pendingAt += take * channels;
      done += int64_t(take);
    }
    position += done;
    return done;
  }

  std::string path;
  std::unique_ptr<SoundReader> reader;
  int64_t position = 0;  // the frame the next read delivers
  bool failed = false;

private:
  // Decodes the next block; false at the end or on a failure.
  bool refill()
  {
    const int room = reader->blockRoom(kConvertChunk);
    pending.resize(size_t(room) * size_t(reader->channels));
    pendingAt = 0;
    const int n = reader->next(pending.data(), room);
    failed = n < 0;
    // Shrinks the block to what was decoded, and to nothing on a failure, so that `pendingAt`
    // equals the size and the next read asks for a new block.
    pending.resize(size_t(std::max(n, 0)) * size_t(reader->channels));
    return n > 0;
  }

  std::vector<float> pending;  // decoded frames not yet delivered
  size_t pendingAt = 0;        // samples of pending already delivered
};

bool canWriteAiff()
{
  return librariesReady(nullptr) && ff::lib().av_guess_format("aiff", nullptr, nullptr) != nullptr;
}

bool convertSoundToAiff(const std::string& path, int track, const std::string& out,
                        int32_t sampleRate, std::string* why, const kvfs::TypeCodes& codes)
{
  if (sampleRate < 1 || sampleRate > kMaxSampleRate)
    return fail(why, "rate out of range");
  SoundReader reader;
  // The AIFF file is stereo at the requested rate, whatever the source has; the resampler does the
  // mixing and the rate change.
  if (!reader.open(path, track, 2, sampleRate, why))
    return false;
  kvfs::FileReplacement replacement;
  if (OSErr err = replacement.begin(FileRef::fromPath(out), {.codes = codes}))
    return fail(why, "cannot replace the file: " + kvfs::replaceFailureText(err));
  const std::string part = replacement.temporary().path();
  AVFormatContext* raw = nullptr;
  if (ff::lib().avformat_alloc_output_context2(&raw, nullptr, "aiff", part.c_str()) < 0 ||
      raw == nullptr)
    return fail(why, "no AIFF muxer");
  OutputPtr file(raw);
  AVStream* st = ff::lib().avformat_new_stream(raw, nullptr);
  // Serves only to carry the channels and rate to soundParameters; it has no spool and never joins
  // a writer.
  WriterTrack shape;
  shape.channels = 2;
  shape.sampleRate = sampleRate;
  AVCodecParameters* par = soundParameters(shape);
  const bool described =
      st != nullptr && par != nullptr && ff::lib().avcodec_parameters_copy(st->codecpar, par) >= 0;
  ff::lib().avcodec_parameters_free(&par);
  if (!described)
    return fail(why, "out of memory");
  st->time_base = AVRational{1, sampleRate};
  if (ff::lib().avio_open(&raw->pb, part.c_str(), AVIO_FLAG_WRITE) < 0)
    return fail(why, "cannot create the file");
  bool ok = ff::lib().avformat_write_header(raw, nullptr) >= 0;
  std::vector<int16_t> block;
  std::vector<uint8_t> bytes;
  int64_t written = 0;
  while (ok) {
    const int room = reader.blockRoom(kConvertChunk * 4);
    block.resize(size_t(room) * 2);
    const int n = reader.next(block.data(), room);
    if (n <= 0) {
      // 0 is the regular end of the sound and -1 a failure, which must keep the file from being
      // committed.
      ok = n == 0;
      break;
    }
    bigEndianSamples(block.data(), size_t(n) * 2, bytes);
    AVPacket p{};
    p.data = bytes.data();
    p.size = int(bytes.size());
    p.pts = p.dts = written;
    p.duration = n;
    p.stream_index = 0;
    written += n;
    ok = ff::lib().av_write_frame(raw, &p) >= 0;
  }
  ok = ok && ff::lib().av_write_trailer(raw) >= 0;
  // The close stands first in the expression so that it runs even after an earlier failure.
  ok = ff::lib().avio_closep(&raw->pb) >= 0 && ok;
  // The short circuit keeps a failed conversion from reaching commit, so it never takes the
  // target's name.
  if (!ok || replacement.commit() != 0)
    return fail(why, "the sound cannot be converted");
  return true;
}

// Decodes from the start of the track and copies the part asked for, so a late range costs as much
// as all that precedes it. Returns fewer frames than `count` when the sound ends first, and 0 when
// `first` lies beyond it.
int64_t readSoundFrames(const std::string& path, int track, int16_t channels, int64_t first,
                        int32_t count, int16_t* out, std::string* why)
{
  if (first < 0 || count < 0 || out == nullptr || channels < 1 || channels > kMaxChannels)
    return fail(why, "range out of bounds"), -1;
  SoundReader reader;
  if (!reader.open(path, track, channels, 0, why))
    return -1;
  std::vector<int16_t> block;
  int64_t position = 0, copied = 0;
  while (copied < count) {
    const int room = reader.blockRoom(kConvertChunk);
    block.resize(size_t(room) * size_t(channels));
    const int n = reader.next(block.data(), room);
    if (n < 0)
      return fail(why, "the sound cannot be decoded"), -1;
    if (n == 0)
      break;
    // The part of this block at or after `first`, up to the frames wanted.
    const int64_t from = std::max<int64_t>(first - position, 0);
    // With first 5000, count 3000 and blocks of 4096 frames, the first block has from = 5000 and
    // is passed over. The second starts at 4096, so from = 904 and take = min(3192, 3000) = 3000.
    const int64_t take = std::min<int64_t>(n - from, count - copied);
    if (from < n && take > 0) {
      std::memcpy(out + copied * int64_t(channels), block.data() + from * int64_t(channels),
                  size_t(take) * size_t(channels) * sizeof(int16_t));
      copied += take;
    }
    position += n;
  }
  return copied;
}

SoundStream* openSoundStream(const std::string& path, SoundStreamInfo* info, std::string* why)
{
  auto stream = std::make_unique<SoundStream>(path);
  if (!stream->restart(why))
    return nullptr;
  if (stream->reader->channels > kMaxChannels)
    return fail(why, "more than 16 channels"), nullptr;
  // The frame count is what decodes, not what the container claims: a
  // damaged header cannot promise more samples than there are.
  int64_t frames = 0;
  // Decodes the whole file once and drops the samples, so opening a long file takes time. The
  // stream is then restarted to stand at its first frame.
  for (int64_t n; (n = stream->read(nullptr, kConvertChunk)) != 0; frames += n)
    if (n < 0)
      return fail(why, "the sound cannot be decoded"), nullptr;
  if (!stream->restart(why))
    return nullptr;
  if (info) {
    info->channels = int16_t(stream->reader->channels);
    info->sampleRate = stream->reader->decoder->sample_rate;
    info->frames = frames;
    info->bytesPerSample = bytesPerSampleOf(*stream->reader->decoder);
  }
  // The caller owns the stream and releases it with closeSoundStream.
  return stream.release();
}

int64_t readSoundStream(SoundStream* stream, float* out, int64_t frames)
{
  if (stream == nullptr || out == nullptr || frames < 0)
    return -1;
  return stream->read(out, frames);
}

bool seekSoundStream(SoundStream* stream, int64_t frame)
{
  if (stream == nullptr || frame < 0)
    return false;
  // Decoding runs forward only, so going back means starting again from the first frame.
  if (frame < stream->position && !stream->restart(nullptr))
    return false;
  // Skips ahead by decoding at most 4096 frames at a time: from 0 to 10000 takes steps of 4096,
  // 4096 and 1808. A target beyond the end gives false, while the end itself can be reached.
  while (stream->position < frame) {
    const int64_t n =
        stream->read(nullptr, std::min<int64_t>(frame - stream->position, kConvertChunk));
    if (n <= 0)
      return false;
  }
  return true;
}

void closeSoundStream(SoundStream* stream)
{
  delete stream;
}

}  // namespace kvmovie
