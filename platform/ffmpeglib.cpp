#include "platform/ffmpeglib.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <iterator>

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

// The address of a function in one of the libraries.
void* find(void* const (&handles)[std::size(kSonames)], const char* name)
{
  for (void* handle : handles)
    if (void* address = ::dlsym(handle, name))
      return address;
  return nullptr;
}

// Opens every library and looks up every function; the libraries stay
// loaded for the rest of the process.
Loaded load()
{
  Loaded loaded;
  void* handles[std::size(kSonames)] = {};
  for (size_t i = 0; i < std::size(kSonames); ++i) {
    handles[i] = ::dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL);
    if (handles[i] == nullptr) {
      const char* error = ::dlerror();
      loaded.failure = std::string("the movie libraries cannot be loaded: ") +
                       (error != nullptr ? error : kSonames[i]);
      return loaded;
    }
  }
#define KV_FFMPEG_FIND(name)                                                       \
  loaded.library.name = reinterpret_cast<decltype(&::name)>(find(handles, #name)); \
  if (loaded.library.name == nullptr) {                                            \
    loaded.failure = "the movie libraries lack the function " #name;               \
    return loaded;                                                                 \
  }
  KV_FFMPEG_FUNCTIONS(KV_FFMPEG_FIND)
#undef KV_FFMPEG_FIND
  loaded.ok = true;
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
