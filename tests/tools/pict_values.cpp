// pict_values: prints the outputs of a picture member reading a given picture
// file, for independent checks.
//
//   pict_values PICTURE FAMILY ID A B C N [--grey8]
//       loads PICTURE at its own size (as the program reads a picture input) and
//       puts it in input slot 0 of a fresh document (an outside buffer, so
//       the document's zoom of 1 applies), binds member ID of family FAMILY
//       (catalog code: 2 is f21, 7 is f23) with A, B, C, sends messages 7 and
//       8, and evaluates it over an N x N grid of -pi..pi (N 1..1024) in
//       batches of up to 16 along each row. Prints "# picture W H DEPTH"
//       first, then one line per sample, row by row: "x y out1 ... outK"
//       with every output of the family, 17 significant digits. With
//       --grey8 the picture is turned into an 8-bit grey buffer whose bytes
//       are the red bytes of the file's pixels.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "components/f21/f21_pictures.h"
#include "document/qtsetup.h"
#include "engine/catalog.h"
#include "foundation/appshell.h"
#include "imaging/offworld.h"
#include "tests/components/member_harness.h"
#include "tests/tools/toolargs.h"

namespace {

// The red bytes of a 32-bit buffer (flag, red, green, blue) as a new 8-bit
// grey buffer of the same size.
Offworld greyOf(Offworld picture)
{
  const PixMap& from = picture->pixels;
  Offworld out = nullptr;
  if (CreateOffworld(PackRectTopLeft(from.bounds), PackRectBottomRight(from.bounds), 8, &out) !=
      noErr)
    return nullptr;
  for (int row = 0; row < from.bounds.bottom; ++row) {
    const uint8_t* source = from.baseAddr + ptrdiff_t(row) * from.rowBytes;
    uint8_t* to = out->pixels.baseAddr + ptrdiff_t(row) * out->pixels.rowBytes;
    for (int column = 0; column < from.bounds.right; ++column)
      to[column] = source[4 * column + 1];
  }
  return out;
}

// The picture as the program reads a picture input at its own size: a 32-bit
// buffer from the still reader, or its red bytes in an 8-bit buffer.
Offworld loadPicture(const char* path, bool grey8)
{
  Offworld picture = nullptr;
  if (QTgetGenericImageGW(FileRef::fromPath(path), &picture, 32) != 0)
    return nullptr;
  if (!grey8)
    return picture;
  Offworld grey = greyOf(picture);
  KillOffworld(&picture);
  return grey;
}

constexpr kvtool::Usage kUsage{"pict_values",
                               "usage: pict_values PICTURE FAMILY ID A B C N [--grey8]\n"};

}  // namespace

int main(int argc, char** argv)
{
  if (const auto done = kUsage.screen(argc, argv, {"--grey8"}))
    return *done;
  if (argc != 8 && argc != 9)
    return kUsage.bad();
  const bool grey8 = argc == 9 && std::strcmp(argv[8], "--grey8") == 0;
  if (argc == 9 && !grey8)
    return kUsage.bad();
  long familyArg = 0, idArg = 0, nArg = 0;
  std::string why;
  if (!kvtool::parseLong(argv[2], "family", 0, INT16_MAX, &familyArg, &why) ||
      !kvtool::parseLong(argv[3], "id", INT16_MIN, INT16_MAX, &idArg, &why) ||
      !kvtool::parseLong(argv[7], "N", 1, 1024, &nArg, &why))
    return kUsage.bad(why);
  const int family = int(familyArg), id = int(idArg), n = int(nArg);
  if (KV_familyInfo(family) == nullptr)
    return kUsage.bad(std::string("family ") + argv[2] + ": not a family code");

  SetAlertSoundProc([](bool) {});
  Offworld picture = loadPicture(argv[1], grey8);
  if (picture == nullptr) {
    std::fprintf(stderr, "pict_values: cannot read %s\n", argv[1]);
    return 1;
  }

  {
    KVmemberHarness h;
    KVinputSlot& slot = h.doc()->inputs[0];
    slot.picture = picture;
    slot.sourceKind = kInputFixedBuffer;
    gfunc* g = h.bind(int16_t(family), int16_t(id));
    h.setParams(std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6]));
    h.prepare();
    std::printf("# picture %d %d %d\n", picture->pixels.bounds.right, picture->pixels.bounds.bottom,
                picture->pixels.pixelSize);
    KVgridView view;
    view.width = view.height = n;
    const int outputs = KV_familyOutputs(family);
    std::vector<std::vector<double>> values;
    for (int k = 0; k < outputs; ++k)
      values.push_back(h.grid(view, k));
    for (int row = 0; row < n; ++row)
      for (int column = 0; column < n; ++column) {
        std::printf("%.17g %.17g", view.x(column), view.y(row));
        for (int k = 0; k < outputs; ++k)
          std::printf(" %.17g", values[size_t(k)][size_t(row) * n + column]);
        std::printf("\n");
      }
    if (g->family == kFamily21 && g->funcID == 34)
      f21_blurredmovie_release(g);
  }
  KillOffworld(&picture);
  return 0;
}
