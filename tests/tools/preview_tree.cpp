// Shows a tree file's browser preview in a window port and writes what the
// window shows: Kovrelin_PreviewToImage renders the destination reduced by
// FACTOR and draws it scaled up into a W x H port over a cairo image surface,
// which is then written as PNG.
//
// Usage: preview_tree TREEFILE OUT.png W H FACTOR
// Exit status 0 on success, 1 when the tree cannot be read or the picture not
// written, 2 for bad arguments.
#include <bit>
#include <cairo.h>
#include <cstdio>
#include <cstdlib>

#include "document/engineapi.h"
#include "document/startworld.h"
#include "document/treefile.h"
#include "engine/tables.h"
#include "engine/treemanage.h"
#include "foundation/appshell.h"
#include "tests/tools/toolargs.h"

namespace {

int preview(const char* tree, const char* out, int width, int height, int factor)
{
  KVstartupWorld world;
  sfuncSystem* doc = world.doc();
  SetRndTempTables(doc, 1);
  if (arb_READ(doc, FileRef::fromPath(tree), true, true, nullptr, nullptr) != kTreeReadOK) {
    std::fprintf(stderr, "preview_tree: cannot read %s\n", tree);
    return 1;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(surface);
  const OSType native =
      std::endian::native == std::endian::little ? kPixelFormatBGRA : kPixelFormatARGB;
  const Rect bounds{0, 0, int16_t(height), int16_t(width)};
  CGrafPtr window = NewPixelPort(cairo_image_surface_get_data(surface),
                                 cairo_image_surface_get_stride(surface), bounds, 32, native);
  const int32_t dest[2] = {PackRectTopLeft(bounds), PackRectBottomRight(bounds)};
  Kovrelin_PreviewToImage(window, doc, dest, int16_t(factor), nullptr);
  DisposePixelPort(window);
  cairo_surface_mark_dirty(surface);
  const bool saved = cairo_surface_write_to_png(surface, out) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  Kovrelin_kill(doc);
  if (!saved)
    std::fprintf(stderr, "preview_tree: cannot write %s\n", out);
  return saved ? 0 : 1;
}

}  // namespace

constexpr kvtool::Usage kUsage{"preview_tree", "usage: preview_tree TREEFILE OUT.png W H FACTOR\n"};

int main(int argc, char** argv)
{
  if (const auto done = kUsage.screen(argc, argv))
    return *done;
  if (argc != 6)
    return kUsage.bad();
  long width = 0, height = 0, factor = 0;
  std::string why;
  if (!kvtool::parseLong(argv[3], "width", 1, 4096, &width, &why) ||
      !kvtool::parseLong(argv[4], "height", 1, 4096, &height, &why) ||
      !kvtool::parseLong(argv[5], "factor", 1, 4096, &factor, &why))
    return kUsage.bad(why);
  SetAlertSoundProc([](bool) {});
  return preview(argv[1], argv[2], int(width), int(height), int(factor));
}
