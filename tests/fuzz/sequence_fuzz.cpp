// Fuzz target for sequence and custom-scale files: every input is read as a
// sequence over a new sequencer and as a custom scale. A refused file must
// leave the sequence or the scale as it was; a sequence that was read is
// used as the sequencer uses it: its key table rebuilt for its scale, drawn
// into a picture and edited by every command; a scale that was read becomes
// the sequencer's custom scale and its key table is built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/appshell.h"
#include "sound/sequencer.h"
#include "tests/fuzz/fuzz_files.h"
#include "ui/uilib.h"

namespace {

constexpr OSType kCommands[] = {
    fourcc("sall"), fourcc("dall"), fourcc("rept"), fourcc("dura"), fourcc("offs"), fourcc("quan"),
    fourcc("fast"), fourcc("slow"), fourcc("tsca"), fourcc("tinv"), fourcc("tran"), fourcc("pinv"),
    fourcc("scam"), fourcc("chor"), fourcc("velA"), fourcc("velB"), fourcc("velC"), fourcc("clea"),
};

void play(SmallSequencer* seq, HarmonicKeys* keys)
{
  SetHarmonicScales(keys, int16_t(seq->kind), uint8_t(seq->root));
  SmallSequencerOrdernotes(seq);
  uint16_t low = 0, high = 0;
  SmallSequencerFindRange(seq, &low, &high);
  if (CGImageRef image = SmallSequencer_BuildRepresentation(seq, 256, 64, 1))
    QZ_ImageRelease(image);
  for (OSType command : kCommands)
    SmallSequencerCmd(seq, command, 3);
  SmallSequencerRemap(seq);
}

struct Sequencer
{
  Sequencer() { CreateSmallSequencer(seq.get(), keys.get(), nullptr); }
  std::unique_ptr<SmallSequencer> seq = std::make_unique<SmallSequencer>();
  std::unique_ptr<HarmonicKeys> keys = std::make_unique<HarmonicKeys>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool started = [] {
    initAppGlobals(nullptr, 0, fourcc("Qjpr"));
    return true;
  }();
  (void)started;
  const FileRef file = kvfuzz::writeInput("input.smas", data, size);
  if (file.empty())
    return 0;

  Sequencer s;
  const auto before = std::make_unique<SmallSequencer>(*s.seq);
  frefinfos record;
  record.parent = file.parentRef();
  record.name[0] = uint8_t(file.name.size());
  std::memcpy(record.name + 1, file.name.data(), file.name.size());
  if (SmallSequencer_Read(s.seq.get(), &record)) {
    play(s.seq.get(), s.keys.get());
  } else if (std::memcmp(s.seq->notes, before->notes, sizeof before->notes) != 0 ||
             s.seq->noteCount != before->noteCount || s.seq->kind != before->kind) {
    std::abort();  // a refused sequence file changed the sequence
  }

  uint16_t scale[13] = {7, 0, 2, 4, 5, 7, 9, 11, 0, 0, 0, 0, 0};
  uint16_t kept[13];
  std::memcpy(kept, scale, sizeof scale);
  Sequencer c;
  if (CustomScale_Read(&file, scale)) {
    c.seq->customCount = scale[0];
    for (int i = 0; i < 12; ++i)
      c.seq->customDegrees[i] = uint8_t(scale[i + 1]);
    c.seq->kind = kScaleCustom;
    play(c.seq.get(), c.keys.get());
  } else if (std::memcmp(kept, scale, sizeof scale) != 0) {
    std::abort();  // a refused scale file changed the scale
  }
  return 0;
}
