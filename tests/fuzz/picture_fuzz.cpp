// Fuzz target for the picture path of the input slots: every input is a
// file without a name extension that a slot opens by its content, once at
// its own size and once drawn into the slot's buffer at the render size, as
// a document's picture inputs are read (gdk-pixbuf, poppler and our own
// readers under our sizes, strides and scaling). A damaged picture must
// give a failure status, never a crash, a sanitizer report or a hang.
#include <cstddef>
#include <cstdint>

#include "document/inputmedia.h"
#include "engine/docslots.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const FileRef file = kvfuzz::writeInput("picture", data, size);
  if (file.empty())
    return 0;
  for (uint8_t nativeSize = 0; nativeSize < 2; ++nativeSize) {
    KVinputSlot slot{};
    KV_initSlotMedia(&slot);
    slot.nativeSize = nativeSize;
    KV_openSlotPicture(&slot, file, Rect{0, 0, 24, 32});
    KV_closeSlotMovie(&slot);
    KV_freeSlotBuffer(&slot);
  }
  return 0;
}
