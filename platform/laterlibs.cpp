/*
 * Opens a list of shared libraries and resolves function names in them, all or nothing: the first
 * library or name that fails ends the work, with the reason in the failure text and no addresses.
 */
#include "platform/laterlibs.h"

#include <dlfcn.h>

namespace kvsys {

LibraryFunctions loadLibraryFunctions(std::span<const char* const> sonames,
                                      std::span<const char* const> names, const char* what)
{
  LibraryFunctions loaded;
  std::vector<void*> handles;
  for (const char* soname : sonames) {
    // Missing symbols make the opening fail here, not at a first call later.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = ::dlerror();
      loaded.failure =
          std::string(what) + " cannot be loaded: " + (error != nullptr ? error : soname);
      return loaded;
    }
    handles.push_back(handle);
  }
  for (const char* name : names) {
    void* address = nullptr;
    // The earliest library that has the name supplies it.
    for (size_t i = 0; i < handles.size() && address == nullptr; ++i)
      address = ::dlsym(handles[i], name);
    if (address == nullptr) {
      loaded.failure = std::string(what) + " lack the function " + name;
      loaded.addresses.clear();
      return loaded;
    }
    loaded.addresses.push_back(address);
  }
  return loaded;
}

}  // namespace kvsys
