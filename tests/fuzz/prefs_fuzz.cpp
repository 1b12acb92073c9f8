// Fuzz target for the preferences file: every input is the preferences file
// that start-up reads over the defaults. A file of another format must leave
// the defaults whole; what a file gives must be written back and read again
// to the same preferences, as the program writes them when it quits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/prefs.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

// The preferences folder is the work folder's, never the user's.
FileRef prefsFile()
{
  static const FileRef file = [] {
    ::setenv("XDG_CONFIG_HOME", kvfuzz::workFolder().root().path().c_str(), 1);
    KVprefs_ChooseFolder();
    FileRef f = KVprefs_File();
    std::filesystem::create_directories(f.parent);
    return f;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const FileRef file = prefsFile();
  if (FILE* f = std::fopen(file.path().c_str(), "wb")) {
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written)
      return 0;
  } else {
    return 0;
  }
  KVprefs_Defaults(&gPrefs);
  const std::vector<uint8_t> defaults = KVprefs_Serialise(gPrefs);
  if (!ReadPreferences()) {
    if (KVprefs_Serialise(gPrefs) != defaults)
      std::abort();  // a refused file changed the preferences
    // Set aside under a name of its own: removed, so that the next refused
    // input finds the first name free again.
    const FileRef aside = KVprefs_TakeSetAside();
    if (!aside.empty())
      std::remove(aside.path().c_str());
    return 0;
  }
  const std::vector<uint8_t> written = KVprefs_Serialise(gPrefs);
  AppPrefs again;
  KVprefs_Defaults(&again);
  if (!KVprefs_Parse(written.data(), written.size(), &again) || KVprefs_Serialise(again) != written)
    std::abort();  // what was read does not survive being written
  WritePreferences();
  return 0;
}
