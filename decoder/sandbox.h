// The decoder's own bounds, set before it reads a byte of the file: process
// limits (processor time, address space, file size, descriptors, no core
// file) and a system-call filter that refuses, with EPERM, what a decoder
// never needs: a new process (fork, vfork, clone without CLONE_THREAD,
// execve), a socket, opening a file for writing or creating one, and
// changing names in the file system. Threads, reading files (the image
// loaders' modules, fonts) and the descriptors it was handed stay allowed;
// fontconfig then simply cannot write its cache.
//
// Runs in the decoder process only, once, first thing.
#pragma once

#include <cstdint>

namespace kvdecoder {

// Room for the libraries' mappings above the memory a decode may use.
inline constexpr int64_t kAddressSpaceSlack = int64_t(512) << 20;

// The process limits: cpuSeconds of processor time (SIGXCPU, then SIGKILL a
// second later), memoryBytes + kAddressSpaceSlack of address space (not in
// a sanitizer build, whose shadow memory reserves terabytes: the program
// watches the decoder's resident memory there as everywhere), no file
// written past fileBytes (the pixels), 256 descriptors, no core file.
// False when one cannot be set.
bool setProcessLimits(int64_t cpuSeconds, int64_t memoryBytes, int64_t fileBytes);

// Loads the system-call filter; false when the system refuses it.
bool enterSandbox();

}  // namespace kvdecoder
