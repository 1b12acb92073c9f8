// Copies a picture to the desktop clipboard and pastes it back through the
// program's clipboard code (GworldToScrapPict, GenericPaste), so that other
// programs (xclip) can check what travels.
//
// Usage:
//   clipboard_tool copy IN.png [SECONDS]
//                      reads IN into a 32-bit buffer (alpha as the pad
//                      bytes), copies it with its pad bytes, prints
//                      "serving" and answers the clipboard's requests until
//                      another program takes the clipboard (or SECONDS pass,
//                      default 60: then exit status 1)
//   clipboard_tool paste OUT.png
//                      pastes the clipboard's picture into a new 32-bit
//                      buffer and writes it with its pad bytes as alpha
// Needs a display. Exit status 0 on success, 1 when the picture cannot be
// read, copied, pasted or written, 2 for bad arguments or no display.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/appshell.h"
#include "foundation/pstrings.h"
#include "imaging/clipboard.h"
#include "imaging/offworld.h"
#include "imaging/qzimages.h"
#include "platform/clipboard.h"
#include "platform/stillimage.h"
#include "platform/ui.h"
#include "tests/support/filerecord.h"
#include "tests/tools/toolargs.h"

namespace {

constexpr int32_t kDefaultServeSeconds = 60;

// A 32-bit buffer holding the pixels, alpha in the pad bytes.
Offworld bufferOf(const kvimg::Pixels& pixels)
{
  const Rect bounds{0, 0, int16_t(pixels.height), int16_t(pixels.width)};
  Offworld world = nullptr;
  if (CreateOffworld(PackRectTopLeft(bounds), PackRectBottomRight(bounds), 32, &world) != noErr)
    return nullptr;
  for (int32_t y = 0; y < pixels.height; ++y)
    std::memcpy(world->pixels.baseAddr + int64_t(y) * world->pixels.rowBytes,
                pixels.argb.data() + size_t(y) * size_t(pixels.width) * 4,
                size_t(pixels.width) * 4);
  return world;
}

int copy(const char* in, int32_t seconds)
{
  kvimg::Pixels pixels;
  std::string why;
  if (!kvimg::decodeFile(in, &pixels, &why)) {
    std::fprintf(stderr, "clipboard_tool: cannot read %s: %s\n", in, why.c_str());
    return 1;
  }
  Offworld world = bufferOf(pixels);
  const bool copied = world && GworldToScrapPict(world, &world->pixels.bounds, true);
  KillOffworld(&world);
  if (!copied) {
    std::fprintf(stderr, "clipboard_tool: the picture could not be copied\n");
    return 1;
  }
  std::printf("serving\n");
  std::fflush(stdout);
  return kvui::serveClipboard(seconds * 1000) ? 0 : 1;
}

int paste(const char* out)
{
  Offworld world = nullptr;
  uint16_t status = 65535;
  GenericPaste(&world, 32, nullptr, &status);
  const bool written =
      status == 0 && world != nullptr &&
      QZ_ExportGW(recordOfPath(out, fourcc("PNGf")), world, nullptr, true, kQZApplicationCreator);
  KillOffworld(&world);
  if (!written) {
    std::fprintf(stderr, "clipboard_tool: nothing pasted (status %u) or %s not written\n",
                 unsigned(status), out);
    return 1;
  }
  return 0;
}

constexpr kvtool::Usage kUsage{"clipboard_tool",
                               "usage: clipboard_tool copy IN.png [SECONDS] | paste OUT.png\n"};

}  // namespace

int main(int argc, char** argv)
{
  if (const auto done = kUsage.screen(argc, argv))
    return *done;
  const bool isCopy = argc >= 3 && argc <= 4 && std::strcmp(argv[1], "copy") == 0;
  const bool isPaste = argc == 3 && std::strcmp(argv[1], "paste") == 0;
  if (!isCopy && !isPaste)
    return kUsage.bad();
  long seconds = kDefaultServeSeconds;
  std::string why;
  if (argc == 4 && !kvtool::parseLong(argv[3], "seconds", 1, 3600, &seconds, &why))
    return kUsage.bad(why);
  SetAlertSoundProc([](bool) {});
  if (!kvui::startGtk()) {
    std::fprintf(stderr, "clipboard_tool: no display\n");
    return 2;
  }
  const int status = isCopy ? copy(argv[2], int32_t(seconds)) : paste(argv[2]);
  kvui::stop();
  return status;
}
