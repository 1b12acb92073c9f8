// Opening an existing movie for a demuxer: the file layer opens and checks
// the file, and libavformat reads the open file through an I/O context of
// ours, so that it never opens a user's path itself (a pipe without a writer
// would hold it for ever).
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ffmpeg_pvt.h"
#include "platform/files.h"

namespace kvmovie::ff {

namespace {

// The block libavformat reads the file in.
constexpr int kInputBlockBytes = 64 * 1024;

// A checked file and where the demuxer reads in it.
struct CheckedSource
{
  kvfs::ReadableFile file;
  int64_t position = 0;
};

int readCheckedSource(void* opaque, uint8_t* buffer, int size)
{
  auto* source = static_cast<CheckedSource*>(opaque);
  const int64_t got = source->file.readAt(source->position, buffer, size_t(size));
  if (got < 0)
    return AVERROR(EIO);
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
      return source->file.size();
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = source->position;
      break;
    case SEEK_END:
      base = source->file.size();
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset > INT64_MAX - base || base + offset < 0)
    return AVERROR(EINVAL);
  source->position = base + offset;
  return source->position;
}

// An I/O context over the file at `path` once the file layer has opened and
// checked it; null otherwise, with the layer's reason in `refused` (0 when
// the memory ran out).
AVIOContext* openCheckedSource(const std::string& path, OSErr& refused)
{
  auto source = std::make_unique<CheckedSource>();
  refused = kvfs::openToRead(path, source->file);
  if (refused != 0)
    return nullptr;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kInputBlockBytes));
  AVIOContext* io = buffer == nullptr
                        ? nullptr
                        : avio_alloc_context(buffer, kInputBlockBytes, 0, source.get(),
                                             readCheckedSource, nullptr, seekCheckedSource);
  if (io == nullptr) {
    av_free(buffer);
    return nullptr;
  }
  source.release();
  return io;
}

// Frees the context, its buffer (the library may have replaced the one it
// was given) and closes its file.
void closeCheckedSource(AVIOContext* io)
{
  if (io == nullptr)
    return;
  delete static_cast<CheckedSource*>(io->opaque);
  av_freep(&io->buffer);
  avio_context_free(&io);
}

// A demuxer's opening of another file beside the movie: only a local file
// named by its absolute path ("file:" allowed), read through the same check;
// other protocols and relative names are refused.
int openBesideMovie(AVFormatContext*, AVIOContext** pb, const char* url, int flags, AVDictionary**)
{
  std::string_view name = url != nullptr ? url : "";
  if (name.starts_with("file:"))
    name.remove_prefix(5);
  if ((flags & AVIO_FLAG_WRITE) != 0 || !name.starts_with('/'))
    return AVERROR(EPERM);
  OSErr refused = 0;
  *pb = openCheckedSource(std::string(name), refused);
  if (*pb != nullptr)
    return 0;
  return AVERROR(refused == 0 ? ENOMEM : refused == fnfErr ? ENOENT : EACCES);
}

int closeBesideMovie(AVFormatContext*, AVIOContext* pb)
{
  closeCheckedSource(pb);
  return 0;
}

}  // namespace

InputPtr openInput(const std::string& path, std::string* why)
{
  quietLibraries();
  OSErr refused = 0;
  AVIOContext* io = openCheckedSource(path, refused);
  if (io == nullptr) {
    fail(why, refused != 0 ? kvfs::readFailureText(refused) : "out of memory");
    return nullptr;
  }
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) {
    closeCheckedSource(io);
    fail(why, "out of memory");
    return nullptr;
  }
  raw->pb = io;
  raw->io_open = openBesideMovie;
  raw->io_close2 = closeBesideMovie;
  // On a failure the library frees the context, but never an I/O context
  // its caller made.
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
    closeCheckedSource(io);
    fail(why, "not a movie the demuxers know");
    return nullptr;
  }
  InputPtr format(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) {
    fail(why, "no stream information");
    return nullptr;
  }
  return format;
}

void closeInput(AVFormatContext* format)
{
  AVIOContext* ours = (format->flags & AVFMT_FLAG_CUSTOM_IO) != 0 ? format->pb : nullptr;
  avformat_close_input(&format);
  closeCheckedSource(ours);
}

}  // namespace kvmovie::ff
