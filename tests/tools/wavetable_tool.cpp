// Runs the program's wave-table operations so that independent checks
// (python3) can recompute them:
//
//   wavetable_tool balance SHIFT V0 V1 ... Vn-1
//       BalanceWtable over the n values (SHIFT 1: as with the shift key
//       held); prints the n results, one a line, with 17 significant digits.
//
// Exit status 0 on success, 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/modifierkeys.h"
#include "sound/wavetables.h"
#include "tests/tools/toolargs.h"

constexpr kvtool::Usage kUsage{"wavetable_tool", "usage: wavetable_tool balance SHIFT V0 V1 ...\n"};

int main(int argc, char** argv)
{
  if (const auto done = kUsage.screen(argc, argv))
    return *done;
  if (argc < 4 || std::strcmp(argv[1], "balance") != 0 ||
      (std::strcmp(argv[2], "0") != 0 && std::strcmp(argv[2], "1") != 0))
    return kUsage.bad();
  std::vector<double> table;
  for (int k = 3; k < argc; ++k) {
    char* end = nullptr;
    table.push_back(std::strtod(argv[k], &end));
    if (end == argv[k] || *end)
      return kUsage.bad(std::string("value ") + argv[k] + ": not a number");
  }
  gshift = argv[2][0] == '1' ? 1 : 0;
  BalanceWtable(table.data(), int32_t(table.size()));
  for (double v : table)
    std::printf("%.17g\n", v);
  return 0;
}
