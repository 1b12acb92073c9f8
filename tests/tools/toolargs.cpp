/*
 * Screens a tool's arguments, checks numbers and output folders, and runs the tool once or once
 * per input line. Screening reports through bad() and hands back a status to exit with, or nothing
 * to go on. The parsers print nothing: they fill in `why` for the caller and set `out` only on
 * success.
 */
#include "tests/tools/toolargs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kvtool {

bool isOption(std::string_view arg)
{
  if (arg.size() < 2 || arg[0] != '-')
    return false;
  const char next = arg[1];
  return !(next >= '0' && next <= '9') && next != '.';
}

std::optional<int> Usage::screen(int argc, char** argv,
                                 std::initializer_list<std::string_view> known) const
{
  // Help has a pass of its own, so "--bogus --help" still prints the usage and gives 0.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(text_, stdout);
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!isOption(arg))
      continue;
    bool isKnown = false;
    for (std::string_view k : known)
      isKnown = isKnown || arg == k;
    if (!isKnown)
      return bad("unknown option " + std::string(arg));
  }
  return std::nullopt;
}

std::optional<int> Usage::screenNoArguments(int argc, char** argv) const
{
  if (const auto done = screen(argc, argv))
    return done;
  if (argc > 1)
    return bad("takes no arguments");
  return std::nullopt;
}

int Usage::bad(const std::string& why) const
{
  if (!why.empty())
    std::fprintf(stderr, "%s: %s\n", tool_, why.c_str());
  std::fputs(text_, stderr);
  return kBadArguments;
}

bool Usage::outputFolderExists(const char* path) const
{
  // Made absolute first, because a bare "out.wav" has an empty parent path; this way it gives the
  // current folder.
  const std::filesystem::path folder =
      std::filesystem::absolute(path).lexically_normal().parent_path();
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec))
    return true;
  std::fprintf(stderr, "%s: cannot create %s: no folder %s\n", tool_, path, folder.c_str());
  return false;
}

namespace {

std::string named(const char* what, const char* text)
{
  return std::string(what) + " " + text + ": ";
}

std::string number(double v)
{
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

}  // namespace

bool parseLong(const char* text, const char* what, long low, long high, long* out, std::string* why)
{
  char* end = nullptr;
  // strtol never clears errno, so an old ERANGE would refuse a good number.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != 0) {
    *why = named(what, text) + "not a whole number";
    return false;
  }
  // On overflow strtol returns the nearest long, which could lie within the range; only errno
  // tells.
  if (errno == ERANGE || v < low || v > high) {
    *why = named(what, text) + "must be " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  *out = v;
  return true;
}

bool parseDouble(const char* text, const char* what, double low, double high, double* out,
                 std::string* why)
{
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Overflow gives infinity, refused here without errno; a NaN would pass both range comparisons
  // below.
  if (end == text || *end != 0 || !std::isfinite(v)) {
    *why = named(what, text) + "not a number";
    return false;
  }
  if (v < low || v > high) {
    *why = named(what, text) + "must be " + number(low) + " to " + number(high);
    return false;
  }
  *out = v;
  return true;
}

int mainOrEach(int argc, char** argv, int (*run)(int argc, char** argv))
{
  if (argc != 2 || std::strcmp(argv[1], "--each") != 0)
    return run(argc, argv);
  std::string line;
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    if (c != '\n') {
      line += char(c);
      continue;
    }
    std::vector<std::string> fields{argv[0]};
    // The `<=` keeps an empty last field: "a\t" gives "a" and "". An empty line adds no field, so
    // the run gets only the tool's name.
    for (size_t start = 0; !line.empty() && start <= line.size();) {
      const size_t tab = std::min(line.find('\t', start), line.size());
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    line.clear();
    // Pointers are taken once `fields` is complete, since growing it can move the strings.
    std::vector<char*> args;
    for (std::string& f : fields)
      args.push_back(f.data());
    args.push_back(nullptr);
    const int status = run(int(fields.size()), args.data());
    // Flushed each run, so a reader waiting on a pipe gets the status before sending the next
    // line.
    std::fflush(stderr);
    std::printf("\x1e%d\n", status);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace kvtool
