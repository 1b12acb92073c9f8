// Fuzz target for palette files and the palette library: every input is
// read as a single palette over the built-in one and as a library over the
// built-in library. A refused file must leave its destination exactly as
// it was; a palette that was read is applied as the colour functions apply
// it (its gradients sampled, transformed, resampled and blended) and stored
// into the library, and every palette of a library that was read is sampled
// the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/palettefiles.h"
#include "engine/palettelookups.h"
#include "engine/palettes.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

// The palette's gradients along 0..1; a linear gradient leaves the byte
// range only through a damaged palette.
void sampleGradients(const cpalette& p)
{
  double rgb[3];
  for (int i = 0; i <= 64; ++i) {
    const double t = i / 64.0;
    fvcolorgradient(&p, t, rgb);
    for (double v : rgb)
      if (!(v >= 0.0 && v <= 255.0))
        std::abort();
    fbeziercolorgradient(&p, t, rgb);
  }
  fcoloraverage(&p, rgb);
}

void apply(const cpalette& p)
{
  sampleGradients(p);
  cpalette work;
  for (int16_t mode = 0; mode <= kPalDouble; ++mode) {
    work = p;
    transform_cpalette(&p, &work, mode, 200);
    sampleGradients(work);
  }
  resample_cpalette(&p, &work, 17);
  lerp_cpalette(&p, &work, &work, 0.3);
  sampleGradients(work);
}

const cpalettelib& builtinLibrary()
{
  static const cpalettelib lib = [] {
    cpalettelib l;
    init_cpalettelib(&l);
    return l;
  }();
  return lib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const FileRef file = kvfuzz::writeInput("input.pal", data, size);
  if (file.empty())
    return 0;

  cpalette palette;
  define_cpalette(&palette, 3);
  const cpalette before = palette;
  if (read_cpalette(&palette, file)) {
    apply(palette);
    cpalettelib lib = builtinLibrary();
    store_cpalette(&lib, &palette, 64);
  } else if (std::memcmp(&palette, &before, sizeof palette) != 0) {
    std::abort();  // a refused palette file changed the palette
  }

  cpalettelib lib = builtinLibrary();
  if (read_cpalettelib(&lib, file)) {
    for (const cpalette& p : lib.palettes)
      sampleGradients(p);
  } else if (std::memcmp(&lib, &builtinLibrary(), sizeof lib) != 0) {
    std::abort();  // a refused library changed the library
  }
  return 0;
}
