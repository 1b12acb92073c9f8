// A shell script that stands in for the decoders (kvdecode::
// setProgramForTesting), noting the process id of each that starts, and a
// look at whether those processes still run: for the tests of what ends
// a decode.
#pragma once

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/platform/tempfolder.h"

namespace kvstandin {

// Writes, in `folder`, a script that notes its process id in
// `folder`/decoders, then runs `body`; returns its path.
inline std::string writeDecoder(const TempFolder& folder, const std::string& body)
{
  const std::string path = folder.root().child("decoder.sh").path();
  std::ofstream(path) << "#!/bin/sh\necho $$ >> '" << folder.root().child("decoders").path()
                      << "'\n"
                      << body << "\n";
  chmod(path.c_str(), 0755);
  return path;
}

// The stand-ins that started, by process id.
inline std::vector<int> decodersStarted(const TempFolder& folder)
{
  std::vector<int> pids;
  std::ifstream list(folder.root().child("decoders").path());
  for (int pid; list >> pid;)
    pids.push_back(pid);
  return pids;
}

// Whether the process still runs (a zombie has ended).
inline bool running(int pid)
{
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace kvstandin
