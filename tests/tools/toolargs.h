// What every command-line tool here does with its arguments: --help and -h
// print the usage on standard output (status 0); a bad argument prints its
// reason and the usage on standard error (status 2); an argument that looks
// like an option is never taken for a file name or a value.
//
//   constexpr kvtool::Usage kUsage{"mytool", "usage: mytool IN OUT [--fast]\n"};
//   int main(int argc, char** argv)
//   {
//     if (const auto done = kUsage.screen(argc, argv, {"--fast"}))
//       return *done;
//     ...
//     long n = 0;
//     std::string why;
//     if (!kvtool::parseLong(argv[3], "count", 1, 64, &n, &why))
//       return kUsage.bad(why);
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace kvtool {

// The status of a bad argument.
inline constexpr int kBadArguments = 2;

// True for an argument written as an option: a '-' followed by something
// other than a digit or a '.' ("-4" and "-.5" are numbers, "-" alone names
// standard input or output where a tool takes it).
bool isOption(std::string_view arg);

class Usage
{
public:
  // `tool` starts each message; `text` holds the usage lines, each ending
  // with a newline.
  constexpr Usage(const char* tool, const char* text) : tool_(tool), text_(text) {}

  // Answers what the tool should not go on with: --help or -h anywhere gives
  // the usage on standard output and 0; an option not in `known` gives
  // "TOOL: unknown option OPTION" and the usage on standard error, and 2.
  // Nothing (the tool goes on) otherwise.
  std::optional<int> screen(int argc, char** argv,
                            std::initializer_list<std::string_view> known = {}) const;

  // The same for a tool that takes no arguments: any other argument is
  // refused ("TOOL: takes no arguments", status 2).
  std::optional<int> screenNoArguments(int argc, char** argv) const;

  // "TOOL: WHY" (when a reason is given) and the usage on standard error;
  // returns kBadArguments.
  int bad(const std::string& why = {}) const;

  // True when the folder that a file at `path` goes in exists; otherwise
  // says "TOOL: cannot create PATH: no folder FOLDER" on standard error.
  bool outputFolderExists(const char* path) const;

  const char* tool() const { return tool_; }

private:
  const char* tool_;
  const char* text_;
};

// A whole number in low..high. On failure `why` names the value and what
// it must be: "width 0: must be 1 to 32767", "width x: not a whole number".
bool parseLong(const char* text, const char* what, long low, long high, long* out,
               std::string* why);

// A finite number in low..high, with the same messages.
bool parseDouble(const char* text, const char* what, double low, double high, double* out,
                 std::string* why);

// The whole of a tool: `run(argc, argv)` on the command line's arguments,
// or, for `TOOL --each`, on every line of standard input in turn (the
// arguments of one run, separated by tabs) in this one process. After each
// such run standard output gets a line of the record separator (0x1E) and
// the run's exit status. A check that runs a tool hundreds of times saves
// the process start each time, which under the sanitizers costs more than
// most runs (tests/support/tool_each.py drives it).
int mainOrEach(int argc, char** argv, int (*run)(int argc, char** argv));

}  // namespace kvtool
