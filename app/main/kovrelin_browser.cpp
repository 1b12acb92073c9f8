// kovrelin-browser [OPTION...] [FOLDER|FILE...]: the browser, opened on the
// folders and tree files given. --help and --version answer on standard
// output and end; any other option is refused with status 2 before a window
// or the session bus is touched. "--" ends the options, so that a path
// starting with "-" can still be given.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "platform/quitwatch.h"

#ifndef KV_VERSION
#error "KV_VERSION must name the program's version"
#endif

namespace {

constexpr int kStatusUsage = 2;

void printUsage()
{
  std::fputs(
      "Usage: kovrelin-browser [OPTION...] [FOLDER|FILE...]\n"
      "Browses folders of Kovrelin tree files: previews, renders, animates and plays them.\n"
      "\n"
      "Each FOLDER is shown in the browser; each tree FILE (.kovr) is shown with its\n"
      "folder. When the browser runs already, they are handed to it.\n"
      "\n"
      "  -h, --help   print this help and exit\n"
      "  --version    print the version and exit\n"
      "  --           end of options (the following arguments are paths)\n",
      stdout);
}

enum class Request
{
  run,
  help,
  version,
  refused,
};

// Sorts the arguments into paths and the one thing asked for.
Request readArguments(int argc, char** argv, std::vector<std::string>* paths)
{
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
      paths->emplace_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help" || arg == "-h") {
      return Request::help;
    } else if (arg == "--version") {
      return Request::version;
    } else {
      std::fprintf(stderr, "kovrelin-browser: unknown option '%s'\n", argv[i]);
      std::fputs("Try 'kovrelin-browser --help' for more information.\n", stderr);
      return Request::refused;
    }
  }
  return Request::run;
}

}  // namespace

int main(int argc, char** argv)
{
  // Before any thread starts, the libraries' own among them: each inherits
  // the mask, so that an end signal is only ever heard by the thread kept
  // for it, never by one held in a call on a disk that does not answer.
  kvquit::blockEndSignals();
  std::vector<std::string> paths;
  switch (readArguments(argc, argv, &paths)) {
    case Request::help:
      printUsage();
      return 0;
    case Request::version:
      std::printf("kovrelin-browser %s\n", KV_VERSION);
      return 0;
    case Request::refused:
      return kStatusUsage;
    case Request::run:
      break;
  }
  return KVapp_main(paths);
}
