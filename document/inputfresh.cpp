#include "document/inputfresh.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
// How long the calling thread waits for a look at its inputs' stamps before
// it takes them for changed (a disk that does not answer).
constexpr std::chrono::milliseconds kChangeLookBound{100};

// The stills of the readings' files at the size `target`.
std::vector<QTstillRequest> stillsOf(const std::vector<KVslotReading*>& readings,
                                     const Rect& target)
{
  std::vector<QTstillRequest> stills;
  for (const KVslotReading* reading : readings)
    if (QTstillRequest still; KV_slotReadingStill(*reading, target, &still))
      stills.push_back(still);
  return stills;
}

// The readings whose file is to be read again.
std::vector<KVslotReading*> dueReadings(std::vector<KVslotReading>& readings)
{
  std::vector<KVslotReading*> due;
  for (KVslotReading& reading : readings)
    if (KV_slotReadingDue(reading))
      due.push_back(&reading);
  return due;
}

void dropReadings(std::vector<KVslotReading>& readings)
{
  for (KVslotReading& reading : readings)
    KV_dropSlotReading(&reading);
}

// A read of changed inputs on copies of what the slots keep (never the
// document), on a worker while the document's thread answers its window.
// Whoever of the two comes last to its end owns the readings: the
// document's thread takes them into the slots, or the worker drops them
// when the document's thread gave up waiting (a stop while a disk hangs).
struct ReadAway
{
  enum Phase
  {
    running,
    finished,
    givenUp,
  };
  std::vector<KVslotReading> readings;
  Rect target{};  // the render size, taken before the read starts
  std::atomic<bool> cancel{false};
  std::atomic<int> phase{running};
  bool stopped = false;  // the decoders were stopped: nothing is taken
  // Whether an opening may decode what its round did not decode ahead
  // (only where nobody waits for the read and may stop it).
  bool decodeInPlace = true;
  // Whether the first round opens every file again, changed or not (a
  // reload), rather than only those that changed.
  bool reopenAll = false;
};

// The rounds of a read: the files looked at, their stills decoded side by
// side, the files opened again, until none changes any more; those still
// changing after kInputReadRounds are refused as changed for now.
void readRounds(ReadAway& read)
{
  const QTnoDecodeInPlace away{!read.decodeInPlace};
  std::vector<KVslotReading*> due;
  if (read.reopenAll)
    for (KVslotReading& reading : read.readings)
      due.push_back(&reading);
  else
    due = dueReadings(read.readings);
  for (int round = 0; !due.empty(); ++round) {
    if (round == kInputReadRounds) {
      for (KVslotReading* reading : due)
        KV_refuseSlotReadingAsChanged(reading);
      return;
    }
    QTstillBatch batch(stillsOf(due, read.target), QTstillBatch::Order::alone);
    if (!batch.empty()) {
      batch.decode(&read.cancel);
      batch.keep();
    }
    if (read.cancel.load()) {
      read.stopped = true;
      return;
    }
    for (KVslotReading* reading : due)
      KV_openSlotReading(reading, read.target);
    due = dueReadings(read.readings);
  }
}

// The worker's end: the readings are left to the document's thread, or
// dropped when it no longer waits.
void finishAway(ReadAway& read)
{
  int expected = ReadAway::running;
  if (!read.phase.compare_exchange_strong(expected, ReadAway::finished))
    dropReadings(read.readings);
}

// How long a stop waits for the worker to end its decoders before it
// leaves the worker behind (stuck in a call on a disk that hangs).
constexpr std::chrono::milliseconds kStopGrace{300};

// Calls the wait until the worker has ended: true; false when the wait
// asked for a stop, the worker's decoders then stopped and, once it has
// ended or kStopGrace has passed, the worker left to drop what it makes.
// The window is answered through the grace too.
bool awaitAway(ReadAway& read, const KVinputWait& wait)
{
  while (read.phase.load() == ReadAway::running) {
    if (wait()) {
      read.cancel.store(true);
      const auto graceEnd = std::chrono::steady_clock::now() + kStopGrace;
      while (read.phase.load() == ReadAway::running &&
             std::chrono::steady_clock::now() < graceEnd) {
        wait();
        std::this_thread::sleep_for(kWaitInterval);
      }
      int expected = ReadAway::running;
      if (!read.phase.compare_exchange_strong(expected, ReadAway::givenUp))
        dropReadings(read.readings);  // ended within the grace: this thread's to drop
      return false;
    }
    std::this_thread::sleep_for(kWaitInterval);
  }
  return true;
}

// Runs the rounds on a worker while this thread calls the wait; true when
// the readings are this thread's to take (the worker ended with no stop),
// false when a stop was asked (what the worker makes is dropped). Without a
// thread to spare, the rounds run here, the wait asked once at their end.
bool readAnswering(const std::shared_ptr<ReadAway>& read, const KVinputWait& wait)
{
  if (!kvsys::startDetachedThread([read] {
        readRounds(*read);
        finishAway(*read);
      })) {
    readRounds(*read);
  } else if (!awaitAway(*read, wait)) {
    return false;
  }
  // A quit ends the decoders before the wait may see it.
  if (read->stopped || wait()) {
    dropReadings(read->readings);
    return false;
  }
  return true;
}

}  // namespace

bool KV_inputsChangedSinceRead(const sfuncSystem* doc)
{
  struct Look
  {
    std::vector<KVslotReading> readings;
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    bool changed = false;
  };
  auto look = std::make_shared<Look>();
  look->readings = KV_slotReadings(doc);
  const auto due = [](const KVslotReading& reading) { return KV_slotReadingDue(reading); };
  if (look->readings.empty())
    return false;
  const auto lookAtStamps = [look, due] {
    const bool changed = std::any_of(look->readings.begin(), look->readings.end(), due);
    const std::lock_guard<std::mutex> hold(look->lock);
    look->done = true;
    look->changed = changed;
    look->answered.notify_all();
  };
  if (!kvsys::startDetachedThread(lookAtStamps))
    lookAtStamps();
  std::unique_lock<std::mutex> hold(look->lock);
  if (!look->answered.wait_for(hold, kChangeLookBound, [&look] { return look->done; }))
    return true;  // a disk that does not answer may have changed
  return look->changed;
}

KVinputWait KV_windowAnsweringWait()
{
  return [] {
    kvui::pump();
    return kvquit::requested();
  };
}

namespace {

// Reads the document's file-fed slots again, every one or those that
// changed, on copies of what the slots keep: on a worker while the wait
// answers, else here. What it made is taken into the slots here, once it
// has ended; nothing after a stop.
KVinputsReadAgain readSlotsAgain(sfuncSystem* doc, const KVinputWait& wait, bool reopenAll)
{
  // The slots' files are taken here, with no file call.
  auto read = std::make_shared<ReadAway>();
  read->readings = KV_slotReadings(doc);
  read->target = KV_inputRenderRect();
  read->decodeInPlace = !wait;
  read->reopenAll = reopenAll;
  if (read->readings.empty())
    return {};
  if (!wait) {
    readRounds(*read);
  } else if (!readAnswering(read, wait)) {
    return KVinputsReadAgain{0, true};
  }
  int slots = 0;
  for (KVslotReading& reading : read->readings) {
    slots += reading.reopened ? 1 : 0;
    KV_applySlotReading(doc, &reading);
  }
  return KVinputsReadAgain{slots, false};
}

}  // namespace

KVinputsReadAgain KV_readChangedInputsAgain(sfuncSystem* doc, const KVinputWait& wait)
{
  return readSlotsAgain(doc, wait, false);
}

void KV_reloadInputsAnswering(sfuncSystem* doc, const KVinputWait& wait)
{
  // Every file-fed slot's file is looked at, decoded and opened again away
  // from this thread, then read again in rounds while it changes; the
  // slots without a file of their own need no file call.
  if (readSlotsAgain(doc, wait, true).stopped)
    return;
  KV_reloadSlotsWithoutFile(doc);
}

std::string KV_inputRefusalAnswering(const FileRef& file, const KVinputWait& wait)
{
  // The file is looked at, decoded and opened on a thread of its own while
  // a wait answers the window; a stop leaves it there.
  struct Refusal
  {
    // The kind its bytes show, once looked at; written by the thread that
    // looks, read here also after a stop left it.
    std::atomic<KVinputKind> kind{KVinputKind::None};
    std::string why;
    bool stopped = false;
  };
  auto refusal = std::make_shared<Refusal>();
  const auto find = [file, refusal, decodeInPlace = !wait](const std::atomic<bool>* stop) {
    // Where a wait answers the window, the file is opened only as far as a
    // round decoded it ahead, as the window's thread would.
    const QTnoDecodeInPlace away{!decodeInPlace};
    const KVinputKind kind = KV_inputKindOf(file);
    refusal->kind = kind;
    if (kind == KVinputKind::None) {
      refusal->why = KV_inputRefusal(file);
      return;
    }
    const QTstillRequest still = KV_stillRequestOf(KVfileInput{file, kind, false});
    for (int round = 0; round < kInputReadRounds; ++round) {
      QTstillBatch batch({still}, QTstillBatch::Order::alone);
      if (!batch.empty()) {
        batch.decode(stop);
        batch.keep();
      }
      if (stop != nullptr && stop->load()) {
        refusal->stopped = true;
        return;
      }
      refusal->why = KV_inputRefusal(file);
      if (refusal->why != KV_inputChangedText(kind))
        break;
    }
  };
  // The decoder's "not decoded" reason, for a movie when its bytes showed
  // one, or, not looked at yet, when its name says so.
  const auto stopped = [&file, &refusal] {
    KVinputKind kind = refusal->kind.load();
    if (kind == KVinputKind::None)
      kind = KV_inputKindOfType(kvfs::typeFromName(file.name));
    return kvdecode::reasonText(kvdecode::Outcome::decoderStopped, kind == KVinputKind::Movie);
  };
  if (!wait) {
    find(nullptr);
    return refusal->why;
  }
  const kvsys::RunEnd end = kvsys::runLeavable(
      [find](const std::atomic<bool>& stop) { find(&stop); }, nullptr, wait, kWaitInterval);
  // A quit ends the decoders before the wait may see it.
  if (end == kvsys::RunEnd::left || refusal->stopped || wait())
    return stopped();
  return refusal->why;
}
