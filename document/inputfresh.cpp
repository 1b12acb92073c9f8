#include "document/inputfresh.h"

#include <atomic>
#include <chrono>
#include <vector>

#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "platform/threadstart.h"

namespace {

// How often the calling thread answers while the decoders work.
constexpr std::chrono::milliseconds kWaitInterval{10};
// A file changed again while it was decoded is decoded once more; one that
// keeps changing is then opened as it is.
constexpr int kDecodeRounds = 2;

std::vector<int> changedSlots(const sfuncSystem* doc)
{
  std::vector<int> slots;
  for (int s = 0; s < kInputSlots; ++s)
    if (KV_slotFileChanged(doc, s))
      slots.push_back(s);
  return slots;
}

// The pictures and movies' first frames of the slots' files, at the size
// the slots open them.
std::vector<QTstillRequest> stillsOf(const sfuncSystem* doc, const std::vector<int>& slots)
{
  std::vector<QTstillRequest> stills;
  for (int s : slots)
    if (KVfileInput input; KV_slotFileInput(doc, s, &input))
      stills.push_back(KV_stillRequestOf(input));
  return stills;
}

// Decodes the batch on a thread of its own while this one calls the wait;
// a wait that asks for a stop cancels the decode (its decoders killed).
// True when stopped, by then or at a last look once the decode has ended
// (a quit ends the decoders before the wait may see it). Without a wait,
// or a thread, the batch decodes here.
bool decodeAnswering(QTstillBatch& batch, const KVinputWait& wait)
{
  if (!wait) {
    batch.decode(nullptr);
    return false;
  }
  std::atomic<bool> cancel{false};
  kvsys::runAnswering([&] { batch.decode(&cancel); }, wait, cancel, kWaitInterval);
  return cancel.load() || wait();
}

}  // namespace

bool KV_inputsChangedSinceRead(const sfuncSystem* doc)
{
  return !changedSlots(doc).empty();
}

KVinputsReadAgain KV_readChangedInputsAgain(sfuncSystem* doc, const KVinputWait& wait)
{
  const std::vector<int> slots = changedSlots(doc);
  // Decoded ahead, all at once, into the still cache: the slots' opening
  // below finds each picture, frame or refusal kept and waits for nothing.
  for (int round = 0; round < kDecodeRounds && !slots.empty(); ++round) {
    QTstillBatch batch(stillsOf(doc, slots), QTstillBatch::Order::alone);
    if (batch.empty())
      break;
    const bool stopped = decodeAnswering(batch, wait);
    // What was decoded before a stop serves the next read.
    batch.keep();
    if (stopped)
      return KVinputsReadAgain{0, true};
  }
  for (int s : slots)
    KV_reopenSlotFile(doc, s);
  return KVinputsReadAgain{int(slots.size()), false};
}
