// Fuzz target for the resource store: every input is read as a store file,
// and as a resource fork in the classic layout.
// A damaged file must be refused with a reason; a store that is taken must
// be written and read back to the same bytes, opened as a document's store,
// and its resources found by id and by name, string lists read as the
// program reads its texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

// Every resource looked up in the open store as the program looks them up.
void lookUpAll(int16_t ref, const kvres::Store& store)
{
  for (const kvres::Resource& r : store.all()) {
    kvres::Resource found;
    if (!kvres::getResourceInStore(ref, r.type, r.id, &found) || found.data != r.data)
      std::abort();  // the open store lost a resource the parser gave
    kvres::getNamedResourceInStore(ref, r.type, r.name, &found);
    if (r.type == kResStringList) {
      bool ok = false;
      const std::vector<std::string> strings = kvres::parseStringList(r.data, &ok);
      for (size_t i = 0; i < strings.size() && i < 64; ++i)
        kvres::indString(r.id, int16_t(i + 1));
    }
  }
}

// The input read as a classic resource fork (an SD2 file's "._NAME"): a
// fork that is taken is written and read back to the same resources.
void readAsResourceFork(const uint8_t* data, size_t size)
{
  kvres::Store fork, again;
  std::string reason;
  if (!kvres::parseResourceFork(data, size, &fork, &reason)) {
    if (reason.empty())
      std::abort();  // a refusal says why
    return;
  }
  std::vector<uint8_t> bytes;
  if (!kvres::serialiseResourceFork(fork, &bytes, &reason))
    return;  // past the layout's limits, refused with the reason
  if (!kvres::parseResourceFork(bytes.data(), bytes.size(), &again, &reason) ||
      kvres::serialiseStore(again) != kvres::serialiseStore(fork))
    std::abort();  // what was read does not survive being written
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  readAsResourceFork(data, size);
  kvres::Store store;
  std::string reason;
  if (!kvres::parseStore(data, size, &store, &reason)) {
    if (reason.empty() || !store.all().empty())
      std::abort();  // a refusal says why and leaves the store empty
    return 0;
  }
  const std::vector<uint8_t> bytes = kvres::serialiseStore(store);
  kvres::Store again;
  if (!kvres::parseStore(bytes.data(), bytes.size(), &again, &reason) ||
      kvres::serialiseStore(again) != bytes)
    std::abort();  // what was read does not survive being written

  const FileRef file = kvfuzz::writeInput("input.rsrc", data, size);
  if (file.empty())
    return 0;
  OSErr err = 0;
  const int16_t ref = kvres::openStore(file.path(), false, false, &err);
  if (ref <= 0)
    std::abort();  // the parser took the file, the store refuses it
  lookUpAll(ref, store);
  kvres::closeStore(ref);
  return 0;
}
