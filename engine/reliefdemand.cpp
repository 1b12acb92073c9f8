#include "engine/reliefdemand.h"

#include <algorithm>
#include <functional>

#include "engine/catalog.h"
#include "engine/gfunc.h"

namespace {

constexpr uint32_t kEverySlot = ~uint32_t(0);

// The slot of `source` in `tree`, or -1 when it lies in no slot there.
int slotOf(const smalltree& tree, int count, const gfunc* source)
{
  const std::less<const gfunc*> before;
  if (before(source, tree.funcs) || !before(source, tree.funcs + count))
    return -1;
  return int(source - tree.funcs);
}

// The outputs of the source of `link` that the link's `blocks` lie in.
uint8_t outputsOf(const inletinfos& link, uint8_t blocks)
{
  if (blocks == 0)
    return 0;
  if (link.source < kSourceOutput1 || link.source > kSourceOutput1 + 4)
    return kKVallBlocks;
  const uint8_t outputs = uint8_t((blocks << (link.source - kSourceOutput1)) & kKVallBlocks);
  return outputs != 0 ? outputs : kKVallBlocks;
}

// The output that holds a component's altitude: output 4 for output codes
// 16 and 11, else output 1.
uint8_t altitudeOutput(const gfunc* g)
{
  return (g->outputCode == kConnFour || g->outputCode == kConnFourValueFourth) ? 0x8 : 0x1;
}

}  // namespace

uint32_t KV_reliefSlots(const sfuncSystem* doc, int outSlot)
{
  const smalltree& tree = doc->tree;
  const int count = std::clamp<int>(tree.count, 0, kMaxComponents);
  if (tree.loopFlag || outSlot < 0 || outSlot >= count)
    return kEverySlot;
  uint8_t wanted[kMaxComponents] = {};
  wanted[outSlot] = altitudeOutput(&tree.funcs[outSlot]);
  if (doc->globalShade)
    std::fill(wanted + outSlot + 1, wanted + count, kKVallBlocks);
  uint32_t slots = 0;
  // Sources come before the components they feed, so one sweep from the
  // last slot down gathers every output wanted of a slot before it is met.
  for (int s = count - 1; s >= 0; --s) {
    if (wanted[s] == 0)
      continue;
    slots |= uint32_t(1) << s;
    const gfunc* g = &tree.funcs[s];
    KVreliefReadsProc reads = nullptr;
    bool readsKnown = false;
    for (int k = 0; k < 4; ++k) {
      if (g->sources[k] == nullptr)
        continue;
      const int from = slotOf(tree, count, g->sources[k]);
      if (from < 0)
        continue;
      if (from >= s)
        return kEverySlot;
      if (!readsKnown) {
        reads = KV_reliefReads(g);
        readsKnown = true;
      }
      const uint8_t blocks = reads != nullptr ? reads(g, wanted[s], k) : kKVallBlocks;
      wanted[from] |= outputsOf(g->inlets[k], blocks);
    }
  }
  return slots;
}
