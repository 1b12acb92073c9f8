// Fuzz target for filter files: every input is read as a filter file over
// the settings of a playing echo. A refused file must leave the settings as
// they were; settings that were read are applied as a chosen effect is (the
// old memory freed, the mode's memory made, its coefficients adjusted) and
// a stereo signal is played through them in blocks, in both output kinds,
// and drawn as the impulse preview.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/fileio.h"
#include "sound/effects.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

constexpr int32_t kBlock = 512;
constexpr int kBlocks = 4;

void playThrough(const filterinfos& settings, FXruntime* rt)
{
  std::vector<double> left(kBlock), right(kBlock), outL(kBlock), outR(kBlock);
  std::vector<float> floatL(kBlock), floatR(kBlock);
  uint32_t position = 0;
  for (int b = 0; b < kBlocks; ++b) {
    for (int32_t i = 0; i < kBlock; ++i) {
      left[i] = std::sin(0.05 * (position + i)) * (i == 0 ? 1.0 : 0.5);
      right[i] = (i % 64 == 0) ? 1.0 : 0.0;
    }
    SoundEffects_addsamplesfilterfloat(&settings, rt, position, left.data(), right.data(),
                                       outL.data(), outR.data(), kBlock);
    SoundEffects_CAfilterfloat(&settings, rt, position, left.data(), right.data(), floatL.data(),
                               floatR.data(), kBlock);
    position += kBlock;
  }
}

bool sameSettings(const filterinfos& a, const filterinfos& b)
{
  const double da[] = {a.p1, a.p2, a.p3, a.p4, a.p5, a.pan, a.level};
  const double db[] = {b.p1, b.p2, b.p3, b.p4, b.p5, b.pan, b.level};
  return a.variant == b.variant && a.mode == b.mode && a.time1 == b.time1 && a.time2 == b.time2 &&
         std::memcmp(da, db, sizeof da) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const FileRef file = kvfuzz::writeInput("input.tef", data, size);
  if (file.empty())
    return 0;
  auto rt = std::make_unique<FXruntime>();
  filterinfos settings;
  SoundEffects_FilterModeChanged(&settings, rt.get(), 5);
  const filterinfos before = settings;

  const int16_t fork = PBfFile_Open(file, fsRdPerm);
  if (fork == 0)
    return 0;
  const OSErr err = ReadTFilter(&settings, fork);
  PBfFile_Close(fork);
  if (err != noErr) {
    if (!sameSettings(settings, before))
      std::abort();  // a refused filter file changed the settings
    SoundEffects_FilterKill(&settings, rt.get());
    return 0;
  }
  SoundEffects_FilterKill(&settings, rt.get());
  SoundEffects_FilterInit(&settings, rt.get());
  SoundEffects_FilterAdjust(&settings, rt.get(), true);
  playThrough(settings, rt.get());
  std::vector<double> columns(64);
  SoundEffects_filter_impulsepreview(&settings, columns.data(), 64, 16);
  SoundEffects_FilterKill(&settings, rt.get());
  return 0;
}
