// Opening an existing movie for a demuxer: the file layer opens and checks
// the file, and libavformat reads the open file through an I/O context of
// ours, so that it never opens a user's path itself (a pipe without a writer
// would hold it for ever) nor any other file a playlist names. Every read
// goes through the file layer's bounded reads and meets a deadline.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ffmpeg_pvt.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/quitwatch.h"
#include "platform/sniff.h"

namespace kvmovie::ff {

namespace {

using Clock = std::chrono::steady_clock;

// The block libavformat reads the file in.
constexpr int kInputBlockBytes = 64 * 1024;

// A checked file, where the demuxer reads in it, and until when the call
// that reads may go on. The file is the source's own when it opened it by
// path, else one its caller keeps open for as long as the demuxer reads.
struct CheckedSource
{
  kvfs::ReadableFile own;
  const kvfs::ReadableFile* file = &own;
  int64_t position = 0;
  Clock::time_point deadline = Clock::time_point::max();
  // A read was refused because the file changed since it was opened.
  bool changed = false;
  // Raised from another thread: the call reading ends (a play stopped).
  const std::atomic<bool>* cancel = nullptr;
};

// Whether the call reading the source must end: its deadline passed, or a
// quit was asked for. The library's interrupt callback.
int mustEnd(void* opaque)
{
  const auto* source = static_cast<const CheckedSource*>(opaque);
  const bool cancelled = source->cancel != nullptr && source->cancel->load();
  return cancelled || kvquit::requested() || Clock::now() > source->deadline ? 1 : 0;
}

std::atomic<void (*)()> gReadHold{nullptr};

int readCheckedSource(void* opaque, uint8_t* buffer, int size)
{
  auto* source = static_cast<CheckedSource*>(opaque);
  if (const auto hold = gReadHold.load())
    hold();
  if (mustEnd(source))
    return AVERROR_EXIT;
  OSErr err = 0;
  const int64_t got = source->file->readAt(source->position, buffer, size_t(size), &err);
  if (got < 0) {
    source->changed = source->changed || err == kvfs::kChangedErr;
    return AVERROR(EIO);
  }
  if (got == 0)
    return AVERROR_EOF;
  source->position += got;
  return int(got);
}

// Moves the read position as lseek does; AVSEEK_SIZE asks for the file's
// size.
int64_t seekCheckedSource(void* opaque, int64_t offset, int whence)
{
  auto* source = static_cast<CheckedSource*>(opaque);
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return source->file->size();
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = source->position;
      break;
    case SEEK_END:
      base = source->file->size();
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset > INT64_MAX - base || base + offset < 0)
    return AVERROR(EINVAL);
  source->position = base + offset;
  return source->position;
}

// An I/O context over the source's file; null when the memory ran out.
AVIOContext* ioOver(std::unique_ptr<CheckedSource> source)
{
  auto* buffer = static_cast<unsigned char*>(ff::lib().av_malloc(kInputBlockBytes));
  AVIOContext* io = buffer == nullptr ? nullptr
                                      : ff::lib().avio_alloc_context(
                                            buffer, kInputBlockBytes, 0, source.get(),
                                            readCheckedSource, nullptr, seekCheckedSource);
  if (io == nullptr) {
    ff::lib().av_free(buffer);
    return nullptr;
  }
  source.release();
  return io;
}

// An I/O context over the file at `path` once the file layer has opened and
// checked it; null otherwise, with the layer's reason in `refused` (0 when
// the memory ran out).
AVIOContext* openCheckedSource(const std::string& path, OSErr& refused)
{
  auto source = std::make_unique<CheckedSource>();
  refused = kvfs::openToRead(path, source->own);
  return refused != 0 ? nullptr : ioOver(std::move(source));
}

// Frees the context, its buffer (the library may have replaced the one it
// was given) and closes its file, last: a close may wait on the file's disk
// for as long as it does not answer, and nothing of the libraries' is then
// left to free after it (the process may be ending meanwhile).
void closeCheckedSource(AVIOContext* io)
{
  if (io == nullptr)
    return;
  const std::unique_ptr<CheckedSource> source(static_cast<CheckedSource*>(io->opaque));
  ff::lib().av_freep(&io->buffer);
  ff::lib().avio_context_free(&io);
}

// A demuxer's opening of any other file (a reference to media in another
// file, a playlist's part) is refused: the movie is the one file checked.
int refuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
  return AVERROR(EPERM);
}

// Sets a new deadline for the source's reads.
void startDeadline(AVFormatContext* format, std::chrono::milliseconds length)
{
  if (auto* source = static_cast<CheckedSource*>(format->interrupt_callback.opaque))
    source->deadline = Clock::now() + length;
}

// Whether every video stream states frames frameSizeAllowed allows.
bool framesAllowed(const AVFormatContext* format)
{
  for (unsigned s = 0; s < format->nb_streams; ++s) {
    const AVCodecParameters* par = format->streams[s]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && !frameSizeAllowed(par->width, par->height))
      return false;
  }
  return true;
}

// Reads the stream information. The decoders it opens to look at the first
// frames allocate no frame past the pixel bound.
bool findStreamInfo(AVFormatContext* format)
{
  std::vector<AVDictionary*> options(format->nb_streams, nullptr);
  for (AVDictionary*& o : options)
    ff::lib().av_dict_set_int(&o, "max_pixels", kMaxFramePixels, 0);
  const int found = ff::lib().avformat_find_stream_info(format, options.data());
  for (AVDictionary*& o : options)
    ff::lib().av_dict_free(&o);
  return found >= 0;
}

// Whether the file has changed since the source opened it: a read refused
// for it, or its size or time not as they were.
bool sourceChanged(const CheckedSource* source)
{
  return source->changed || source->file->changedSinceOpened();
}

// Why the source's reads were ended, when they were.
std::string whyEnded(void* opaque)
{
  if (kvquit::requested())
    return "the program is quitting";
  if (sourceChanged(static_cast<const CheckedSource*>(opaque)))
    return kBeingWrittenText;
  return mustEnd(opaque) != 0 ? "it takes too long to open" : "";
}

// The name the demuxers are given: the file's own name, for the probing by
// extension, without the folder that would make it a path to open.
std::string nameForProbing(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace {

// Whether the demuxer the probing chose may read the file: one of a raw
// stream (MPEG-4 video, MPEG video) takes any bytes, even text under a
// name of its extension, so its file must open with a start code of its
// stream.
bool demuxerFitsFile(const AVFormatContext* format)
{
  const std::string_view demuxer = format->iformat->name;
  const bool mpeg4 = demuxer == "m4v";
  if (!mpeg4 && demuxer != "mpegvideo")
    return true;
  const auto* source = static_cast<const CheckedSource*>(format->interrupt_callback.opaque);
  uint8_t head[8];
  const int64_t n = source->file->readAt(0, head, sizeof head);
  return n > 0 && kvsniff::startsRawStream(
                      mpeg4 ? kvsniff::RawStream::mpeg4Video : kvsniff::RawStream::mpegVideo, head,
                      size_t(n));
}

// Opens the demuxer over the I/O context (freed on a failure), `name`
// serving the probing by extension.
InputPtr openOver(AVIOContext* io, const std::string& name, std::string* why)
{
  AVFormatContext* raw = ff::lib().avformat_alloc_context();
  char* demuxers = ff::lib().av_strdup(kMovieDemuxers);
  char* protocols = ff::lib().av_strdup("");
  if (raw == nullptr || demuxers == nullptr || protocols == nullptr) {
    ff::lib().av_free(demuxers);
    ff::lib().av_free(protocols);
    ff::lib().avformat_free_context(raw);
    closeCheckedSource(io);
    fail(why, "out of memory");
    return nullptr;
  }
  raw->pb = io;
  raw->format_whitelist = demuxers;
  raw->protocol_whitelist = protocols;
  raw->io_open = refuseOtherFiles;
  raw->interrupt_callback = AVIOInterruptCB{mustEnd, io->opaque};
  startDeadline(raw, kOpenDeadline);
  // On a failure the library frees the context, but never an I/O context
  // its caller made.
  if (ff::lib().avformat_open_input(&raw, name.c_str(), nullptr, nullptr) < 0) {
    const std::string ended = whyEnded(io->opaque);
    closeCheckedSource(io);
    fail(why, !ended.empty() ? ended : kNotAMovieText);
    return nullptr;
  }
  InputPtr format(raw);
  if (!demuxerFitsFile(raw)) {
    const std::string ended = whyEnded(raw->interrupt_callback.opaque);
    fail(why, !ended.empty() ? ended : kNotAMovieText);
    return nullptr;
  }
  if (!framesAllowed(raw)) {
    fail(why, kFramesTooLargeText);
    return nullptr;
  }
  if (!findStreamInfo(raw)) {
    const std::string ended = whyEnded(io->opaque);
    fail(why, !ended.empty() ? ended : "no stream information");
    return nullptr;
  }
  return format;
}

}  // namespace

InputPtr openInput(const std::string& path, std::string* why)
{
  if (!librariesReady(why))
    return nullptr;
  OSErr refused = 0;
  AVIOContext* io = openCheckedSource(path, refused);
  if (io == nullptr) {
    fail(why, refused != 0 ? kvfs::readFailureText(refused) : "out of memory");
    return nullptr;
  }
  return openOver(io, nameForProbing(path), why);
}

InputPtr openInput(const kvfs::ReadableFile& file, const std::string& name, std::string* why)
{
  if (!librariesReady(why))
    return nullptr;
  auto source = std::make_unique<CheckedSource>();
  source->file = &file;
  AVIOContext* io = ioOver(std::move(source));
  if (io == nullptr) {
    fail(why, "out of memory");
    return nullptr;
  }
  return openOver(io, nameForProbing(name), why);
}

bool frameSizeAllowed(int width, int height)
{
  return width <= kvmovie::kMaxFrameSide && height <= kvmovie::kMaxFrameSide &&
         int64_t(std::max(width, 0)) * std::max(height, 0) <= kMaxFramePixels;
}

int readPacket(AVFormatContext* format, AVPacket* packet)
{
  startDeadline(format, kReadDeadline);
  return ff::lib().av_read_frame(format, packet);
}

void startReadDeadline(AVFormatContext* format)
{
  startDeadline(format, kReadDeadline);
}

void setInputCancel(AVFormatContext* format, const std::atomic<bool>* cancel)
{
  if (auto* source = static_cast<CheckedSource*>(format->interrupt_callback.opaque))
    source->cancel = cancel;
}

const kvfs::FileStamp* inputStamp(const AVFormatContext* format)
{
  const auto* source = static_cast<const CheckedSource*>(format->interrupt_callback.opaque);
  return source != nullptr ? &source->file->stamp() : nullptr;
}

bool inputChanged(const AVFormatContext* format)
{
  const auto* source = static_cast<const CheckedSource*>(format->interrupt_callback.opaque);
  return source != nullptr && sourceChanged(source);
}

void closeInput(AVFormatContext* format)
{
  AVIOContext* ours = (format->flags & AVFMT_FLAG_CUSTOM_IO) != 0 ? format->pb : nullptr;
  ff::lib().avformat_close_input(&format);
  closeCheckedSource(ours);
}

}  // namespace kvmovie::ff

namespace kvmovie {

void holdReadsForTests(void (*hold)())
{
  ff::gReadHold.store(hold);
}

}  // namespace kvmovie
