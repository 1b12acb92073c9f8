#include "document/inputfresh.h"

#include <atomic>
#include <chrono>
#include <set>
#include <vector>

#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "platform/decoder.h"
#include "platform/quitwatch.h"
#include "platform/threadstart.h"
#include "platform/ui.h"

namespace {

// How often the calling thread answers while the decoders work.
constexpr std::chrono::milliseconds kWaitInterval{10};

// The slots to read again: their file changed since it was read, or it was
// refused as changed then.
std::vector<int> dueSlots(const sfuncSystem* doc)
{
  std::vector<int> slots;
  for (int s = 0; s < kInputSlots; ++s)
    if (KV_slotFileChanged(doc, s) || KV_slotRefusedAsChanged(doc, s))
      slots.push_back(s);
  return slots;
}

// Every slot fed from a file of its own.
std::vector<int> fileSlots(const sfuncSystem* doc)
{
  std::vector<int> slots;
  for (int s = 0; s < kInputSlots; ++s)
    if (KVfileInput input; KV_slotFileInput(doc, s, &input))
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

// The stills decoded ahead, all at once, into the still cache, so that the
// openings that follow find each picture, frame or refusal kept; what was
// decoded before a stop serves the next read. True when stopped.
bool decodeAhead(const std::vector<QTstillRequest>& stills, const KVinputWait& wait)
{
  QTstillBatch batch(stills, QTstillBatch::Order::alone);
  if (batch.empty())
    return false;
  const bool stopped = decodeAnswering(batch, wait);
  batch.keep();
  return stopped;
}

}  // namespace

bool KV_inputsChangedSinceRead(const sfuncSystem* doc)
{
  return !dueSlots(doc).empty();
}

KVinputWait KV_windowAnsweringWait()
{
  return [] {
    kvui::pump();
    return kvquit::requested();
  };
}

KVinputsReadAgain KV_readChangedInputsAgain(sfuncSystem* doc, const KVinputWait& wait)
{
  // Where a wait answers the window, this thread decodes nothing itself.
  const QTnoDecodeInPlace away{bool(wait)};
  std::set<int> read;
  std::vector<int> slots = dueSlots(doc);
  for (int round = 0; !slots.empty(); ++round) {
    if (round == kInputReadRounds) {
      // Changed again at every round: refused as changed for now.
      for (int s : slots)
        KV_refuseSlotAsChanged(doc, s);
      break;
    }
    if (decodeAhead(stillsOf(doc, slots), wait))
      return KVinputsReadAgain{int(read.size()), true};
    for (int s : slots) {
      KV_reopenSlotFile(doc, s);
      read.insert(s);
    }
    slots = dueSlots(doc);
  }
  return KVinputsReadAgain{int(read.size()), false};
}

void KV_reloadInputsAnswering(sfuncSystem* doc, const KVinputWait& wait)
{
  // Where a wait answers the window, this thread decodes nothing itself.
  const QTnoDecodeInPlace away{bool(wait)};
  if (decodeAhead(stillsOf(doc, fileSlots(doc)), wait))
    return;
  Kovrelin_ReloadInput(doc);
  KV_readChangedInputsAgain(doc, wait);
}

std::string KV_inputRefusalAnswering(const FileRef& file, const KVinputWait& wait)
{
  // Where a wait answers the window, this thread decodes nothing itself.
  const QTnoDecodeInPlace away{bool(wait)};
  const KVinputKind kind = KV_inputKindOf(file);
  if (kind == KVinputKind::None)
    return KV_inputRefusal(file);
  const QTstillRequest still = KV_stillRequestOf(KVfileInput{file, kind, false});
  std::string why;
  for (int round = 0; round < kInputReadRounds; ++round) {
    if (decodeAhead({still}, wait))
      return kvdecode::reasonText(kvdecode::Outcome::decoderStopped, kind == KVinputKind::Movie);
    why = KV_inputRefusal(file);
    if (why != KV_inputChangedText(kind))
      break;
  }
  return why;
}
