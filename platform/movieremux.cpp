#include "platform/movieremux.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/ffmpeg_pvt.h"
#include "platform/files.h"
#include "platform/replace.h"

namespace kvmovie {

namespace {

using namespace ff;

constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

// One copied stream: where it goes and the part of it that is kept, in its
// own time base.
struct Lane
{
  int out = -1;  // output stream index; -1: not copied
  bool video = false;
  bool plainSamples = false;  // sound as plain samples: cut to the sample
  int32_t frameBytes = 0;     // bytes of one sample frame (plain samples)
  int64_t from = 0, to = 0;   // the kept window
  int64_t leadIn = kNoTime;   // video: the key frame the copy starts at
  AVRational declared{};      // the time base the timestamps are counted in
};

struct Edit
{
  InputPtr in;
  OutputPtr out;
  std::vector<Lane> lanes;
  int reference = -1;  // the stream whose units measure the segment
};

bool copiedKind(const AVStream* s)
{
  const AVMediaType t = s->codecpar->codec_type;
  return t == AVMEDIA_TYPE_VIDEO || t == AVMEDIA_TYPE_AUDIO;
}

int referenceStream(const AVFormatContext* in)
{
  for (unsigned i = 0; i < in->nb_streams; ++i)
    if (in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      return int(i);
  for (unsigned i = 0; i < in->nb_streams; ++i)
    if (copiedKind(in->streams[i]))
      return int(i);
  return -1;
}

// A time of the reference stream in another stream's time base, saturating.
int64_t inBase(int64_t t, AVRational from, AVRational to)
{
  if (t == INT64_MAX)
    return INT64_MAX;
  return ff::lib().av_rescale_q_rnd(t, from, to, AVRounding(AV_ROUND_UP | AV_ROUND_PASS_MINMAX));
}

void planLanes(Edit& e, const RemuxPlan& plan)
{
  const AVRational ref = e.in->streams[e.reference]->time_base;
  e.lanes.assign(e.in->nb_streams, Lane{});
  for (unsigned i = 0; i < e.in->nb_streams; ++i) {
    const AVStream* s = e.in->streams[i];
    if (!copiedKind(s))
      continue;
    Lane& lane = e.lanes[i];
    lane.video = s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    lane.from = inBase(plan.start, ref, s->time_base);
    lane.to = inBase(plan.end, ref, s->time_base);
    lane.declared = s->time_base;
    if (lane.video && plan.videoTimeScale > 0)
      lane.declared = AVRational{1, plan.videoTimeScale};
    const int bits = ff::lib().av_get_bits_per_sample(s->codecpar->codec_id);
    const int channels = s->codecpar->ch_layout.nb_channels;
    lane.plainSamples = !lane.video && bits > 0 && channels > 0 && s->time_base.num == 1 &&
                        s->time_base.den == s->codecpar->sample_rate;
    lane.frameBytes = lane.plainSamples ? bits / 8 * channels : 0;
  }
}

// The key frame at or before each video lane's window start (first pass).
bool findLeadIns(Edit& e, std::string* why)
{
  PacketPtr p(ff::lib().av_packet_alloc());
  if (!p)
    return fail(why, "out of memory");
  while (readPacket(e.in.get(), p.get()) >= 0) {
    Lane& lane = e.lanes[size_t(p->stream_index)];
    if (lane.video && p->pts != AV_NOPTS_VALUE && (p->flags & AV_PKT_FLAG_KEY) &&
        p->pts <= lane.from)
      lane.leadIn = std::max(lane.leadIn, p->pts);
    ff::lib().av_packet_unref(p.get());
  }
  return true;
}

bool openOutput(Edit& e, const std::string& part, std::string* why)
{
  AVFormatContext* raw = nullptr;
  if (ff::lib().avformat_alloc_output_context2(&raw, nullptr, "mov", part.c_str()) < 0 ||
      raw == nullptr)
    return fail(why, "no QuickTime writer");
  e.out.reset(raw);
  int out = 0;
  int64_t videoScale = 0;
  for (unsigned i = 0; i < e.in->nb_streams; ++i) {
    Lane& lane = e.lanes[i];
    if (!copiedKind(e.in->streams[i]))
      continue;
    AVStream* st = ff::lib().avformat_new_stream(raw, nullptr);
    if (st == nullptr ||
        ff::lib().avcodec_parameters_copy(st->codecpar, e.in->streams[i]->codecpar) < 0)
      return fail(why, "out of memory");
    st->codecpar->codec_tag = 0;
    st->time_base = lane.declared;
    if (lane.video && videoScale == 0)
      videoScale = lane.declared.den / std::max(lane.declared.num, 1);
    lane.out = out++;
  }
  if (out == 0)
    return fail(why, "the movie has no video or sound");
  AVDictionary* options = nullptr;
  if (videoScale > 0)
    ff::lib().av_dict_set_int(&options, "video_track_timescale", videoScale, 0);
  const bool opened = ff::lib().avio_open(&raw->pb, part.c_str(), AVIO_FLAG_WRITE) >= 0;
  const bool headed = opened && ff::lib().avformat_write_header(raw, &options) >= 0;
  ff::lib().av_dict_free(&options);
  if (!headed)
    return fail(why, opened ? kRemuxRefusedTrack : "cannot create the file");
  return true;
}

// Cuts a packet of plain samples to the window; false when nothing of it is
// inside.
bool trimSamples(AVPacket* p, const Lane& lane)
{
  const int64_t frames = p->size / lane.frameBytes;
  const int64_t start = p->pts, end = p->pts + frames;
  const int64_t keepFrom = std::max(start, lane.from), keepTo = std::min(end, lane.to);
  if (keepTo <= keepFrom)
    return false;
  p->data += (keepFrom - start) * lane.frameBytes;
  p->size = int((keepTo - keepFrom) * lane.frameBytes);
  p->pts = p->dts = keepFrom;
  p->duration = keepTo - keepFrom;
  return true;
}

// Whether the packet is copied, with its timestamps moved to the window's
// start (in the lane's declared time base).
bool keep(AVPacket* p, const Lane& lane)
{
  if (lane.out < 0 || p->pts == AV_NOPTS_VALUE)
    return false;
  if (lane.plainSamples) {
    if (!trimSamples(p, lane))
      return false;
  } else if (lane.video) {
    const int64_t first = lane.leadIn != kNoTime ? lane.leadIn : lane.from;
    if (p->pts < first || p->pts >= lane.to)
      return false;
  } else if (p->pts < lane.from || p->pts >= lane.to) {
    return false;
  }
  p->pts -= lane.from;
  if (p->dts != AV_NOPTS_VALUE)
    p->dts -= lane.from;
  return true;
}

bool copyPackets(Edit& e, int64_t* copied, std::string* why)
{
  PacketPtr p(ff::lib().av_packet_alloc());
  if (!p)
    return fail(why, "out of memory");
  while (readPacket(e.in.get(), p.get()) >= 0) {
    const Lane& lane = e.lanes[size_t(p->stream_index)];
    if (keep(p.get(), lane)) {
      AVStream* st = e.out->streams[lane.out];
      ff::lib().av_packet_rescale_ts(p.get(), lane.declared, st->time_base);
      p->stream_index = lane.out;
      p->pos = -1;
      if (ff::lib().av_interleaved_write_frame(e.out.get(), p.get()) < 0)
        return fail(why, "cannot write a packet");
      ++*copied;
    }
    ff::lib().av_packet_unref(p.get());
  }
  return true;
}

bool finish(Edit& e, std::string* why)
{
  const bool ended = ff::lib().av_write_trailer(e.out.get()) >= 0;
  const bool closed = ff::lib().avio_closep(&e.out->pb) >= 0;
  if (!ended || !closed)
    return fail(why, "cannot write the file");
  return true;
}

bool run(const std::string& in, const std::string& part, const RemuxPlan& plan, std::string* why)
{
  Edit e;
  e.in = openInput(in, why);
  if (!e.in)
    return false;
  e.reference = referenceStream(e.in.get());
  if (e.reference < 0)
    return fail(why, "the movie has no video or sound");
  planLanes(e, plan);
  if (!findLeadIns(e, why))
    return false;
  // The copy reads the movie again from its start.
  e.in.reset();
  e.in = openInput(in, why);
  if (!e.in || !openOutput(e, part, why))
    return false;
  int64_t copied = 0;
  if (!copyPackets(e, &copied, why))
    return false;
  if (copied == 0)
    return fail(why, "the segment holds nothing");
  return finish(e, why);
}

}  // namespace

bool remuxMovie(const std::string& in, const std::string& out, const RemuxPlan& plan,
                std::string* why, const kvfs::TypeCodes& codes)
{
  if (in.empty() || out.empty() || plan.start < 0 || plan.end <= plan.start)
    return fail(why, "bad movie edit");
  if (!librariesReady(why))
    return false;
  // Written beside the file it replaces (which may be the movie read),
  // and renamed over it when whole.
  kvfs::FileReplacement replacement;
  if (OSErr err = replacement.begin(FileRef::fromPath(out), {.codes = codes}))
    return fail(why, "cannot replace the file: " + kvfs::replaceFailureText(err));
  if (!run(in, replacement.temporary().path(), plan, why))
    return false;
  if (OSErr err = replacement.commit())
    return fail(why, "cannot write the file: " + kvfs::replaceFailureText(err));
  return true;
}

}  // namespace kvmovie
