#include "platform/ffmpeglib.h"

#include <cstdio>
#include <cstdlib>

namespace kvmovie::ff {

namespace {

#define KV_STRINGIFY_VALUE(v) KV_STRINGIFY_TEXT(v)
#define KV_STRINGIFY_TEXT(v) #v

// The libraries whose handles the functions are looked up in, by the names
// of the major versions the headers describe (their ABI). libavformat
// brings libavcodec and libavutil, whose functions are found through it.
constexpr const char* kSonames[] = {
    "libavformat.so." KV_STRINGIFY_VALUE(LIBAVFORMAT_VERSION_MAJOR),
    "libavcodec.so." KV_STRINGIFY_VALUE(LIBAVCODEC_VERSION_MAJOR),
    "libavutil.so." KV_STRINGIFY_VALUE(LIBAVUTIL_VERSION_MAJOR),
    "libswscale.so." KV_STRINGIFY_VALUE(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." KV_STRINGIFY_VALUE(LIBSWRESAMPLE_VERSION_MAJOR),
};

struct Loaded
{
  Library library;
  bool ok = false;
  std::string failure;
};

// Opens every library and looks up every function.
Loaded load()
{
  static constexpr const char* kNames[] = {KV_FFMPEG_FUNCTIONS(KV_LIBRARY_NAME)};
  const kvsys::LibraryFunctions found =
      kvsys::loadLibraryFunctions(kSonames, kNames, "the movie libraries");
  Loaded loaded;
  loaded.failure = found.failure;
  loaded.ok = found.failure.empty();
  if (loaded.ok) {
    Library& table = loaded.library;
    auto next = found.addresses.begin();
    KV_FFMPEG_FUNCTIONS(KV_LIBRARY_TAKE)
  }
  return loaded;
}

const Loaded& loaded()
{
  static const Loaded once = load();
  return once;
}

}  // namespace

bool loadLibrary(std::string* why)
{
  const Loaded& l = loaded();
  if (!l.ok && why != nullptr)
    *why = l.failure;
  return l.ok;
}

const Library& lib()
{
  const Loaded& l = loaded();
  if (!l.ok) {
    // A path into the movie layer that skipped loadLibrary: a fault of the
    // program, never of the input.
    std::fprintf(stderr, "kovrelin: %s\n", l.failure.c_str());
    std::abort();
  }
  return l.library;
}

}  // namespace kvmovie::ff
