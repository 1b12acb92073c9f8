// Fuzz target for the old tree format: every input is an old record (with
// its sub-tree sections) converted into one long-lived document, keyframes,
// inputs and permutation included, over whatever the inputs before it left,
// as the browser converts an old file into its document. A record that is
// taken is then rendered small, so that a value the conversion passes but
// the evaluators cannot take is found too.
#include <cstddef>
#include <cstdint>

#include "document/oldformat.h"
#include "tests/fuzz/fuzz_document.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  sfuncSystem* doc = kvfuzz::sharedDocument().doc();
  const FileRef file = kvfuzz::writeInput("input.old", data, size);
  sSoundfunc sound{};
  if (arb_oldformatREAD(doc, file, true, true, data, size, &sound) == kOldTreeRead)
    kvfuzz::renderSmall(doc);
  return 0;
}
