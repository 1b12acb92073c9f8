// What the movie reader and the movie writer share over FFmpeg: owning
// pointers for the library's objects, the opening of an existing movie, the
// type-code literal, the failure helper and the libraries' silence. Private
// to platform/movie*.cpp.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "platform/stillimage.h"

namespace kvfs {
class ReadableFile;
struct FileStamp;
}  // namespace kvfs

#include "platform/ffmpeglib.h"

namespace kvmovie::ff {

// Closes a demuxer that openInput made, with the file it read.
void closeInput(AVFormatContext* format);

struct InputClose
{
  void operator()(AVFormatContext* f) const { closeInput(f); }
};
struct OutputFree
{
  void operator()(AVFormatContext* f) const
  {
    if (f->pb != nullptr)
      ff::lib().avio_closep(&f->pb);
    ff::lib().avformat_free_context(f);
  }
};
struct CodecFree
{
  void operator()(AVCodecContext* c) const { ff::lib().avcodec_free_context(&c); }
};
struct FrameFree
{
  void operator()(AVFrame* f) const { ff::lib().av_frame_free(&f); }
};
struct PacketFree
{
  void operator()(AVPacket* p) const { ff::lib().av_packet_free(&p); }
};
struct ScaleFree
{
  void operator()(SwsContext* s) const { ff::lib().sws_freeContext(s); }
};
struct ResampleFree
{
  void operator()(SwrContext* s) const { ff::lib().swr_free(&s); }
};
struct FileClose
{
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputClose>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using ScalePtr = std::unique_ptr<SwsContext, ScaleFree>;

// A four-character type code from its text ("rle " gives 'rle ').
constexpr uint32_t code(const char (&s)[5])
{
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// Stores the reason, when one is asked for; false.
inline bool fail(std::string* why, const std::string& text)
{
  if (why != nullptr)
    *why = text;
  return false;
}

// The demuxers of the containers the program reads movies and their sound
// from: QuickTime and MPEG-4 ("mov" is the family's demuxer), AVI, MPEG
// program, transport and elementary streams, DV, Flash, and the sound files
// a movie input may be. No playlist (concat, HLS, DASH), no image sequence:
// those open other files by name.
inline constexpr const char* kMovieDemuxers =
    "mov,avi,mpeg,mpegts,mpegvideo,m4v,dv,swf,wav,aiff,mp3";

// The most pixels a decoded frame may have: a still picture's bound. A
// stream whose frames are larger is refused before a frame is allocated.
inline constexpr int64_t kMaxFramePixels = kvimg::ReadLimits{}.pixels;
// Whether frames of the size a stream states may be decoded (a size not
// stated yet is left to the decoder's own bound).
bool frameSizeAllowed(int width, int height);

// How long the opening of a movie may take (probing and reading its stream
// information), and then each packet read or seek: past its deadline, or
// once a quit is asked for, the library's reads fail and so does the call.
inline constexpr std::chrono::milliseconds kOpenDeadline{10000};
inline constexpr std::chrono::milliseconds kReadDeadline{5000};

// Opens an existing movie file for reading and reads its stream information.
// The file layer opens and checks the file (a pipe, a socket or a device is
// refused at once, never waited on) and libavformat reads it through an I/O
// context of ours over that descriptor alone, within the size the file had
// when opened: it is given no path to open and may open no other file (no
// protocol, no playlist's parts). Only kMovieDemuxers read it, within
// kOpenDeadline. The file's name (without its folder) still serves the
// probing by extension. Null, with the reason in *why when given, for a
// file refused, a movie no demuxer of those reads, one whose container
// states frames past frameSizeAllowed (refused before the stream
// information is read, which decodes a first frame), or an opening that
// ran past its deadline or met a quit.
InputPtr openInput(const std::string& path, std::string* why);
// The same over a file its caller opened and checked (kvfs::openToRead or
// adoptToRead) and keeps open while the input lives; `name` (the file's
// name) serves the probing by extension.
InputPtr openInput(const kvfs::ReadableFile& file, const std::string& name, std::string* why);
// Gives an input openInput made a flag that, once raised from another
// thread, ends its reads and seeks as a passed deadline does.
void setInputCancel(AVFormatContext* format, const std::atomic<bool>* cancel);
// The stamp of the file an input openInput made reads (its identity, size
// and time when opened).
const kvfs::FileStamp* inputStamp(const AVFormatContext* format);

// The next packet of an input openInput made, read within kReadDeadline:
// av_read_frame's result.
int readPacket(AVFormatContext* format, AVPacket* packet);
// Gives the input's next call (a seek) a deadline of kReadDeadline.
void startReadDeadline(AVFormatContext* format);
// Whether the file of an input openInput made has changed since it was
// opened (another program writes it): its reads are then refused.
bool inputChanged(const AVFormatContext* format);

// Loads the libraries (loadLibrary) and makes their process-wide settings,
// once: every path into the movie layer begins here. Damaged input makes
// the libraries talk, and failures come back as results: logging quiet. No
// single block of theirs above 512 MiB, so that a damaged header asking for
// a table of billions of entries fails instead of taking the memory. False,
// with the reason in *why when given, when the libraries cannot be loaded.
inline constexpr size_t kMaxLibraryBlock = size_t(512) << 20;
inline bool librariesReady(std::string* why)
{
  if (!loadLibrary(why))
    return false;
  static std::once_flag once;
  std::call_once(once, [] {
    lib().av_log_set_level(AV_LOG_FATAL);
    lib().av_max_alloc(kMaxLibraryBlock);
  });
  return true;
}

}  // namespace kvmovie::ff
