// Fuzz target for the double-table files: every input is written as an
// envelope ('Qjtb'), a wave table ('wave') and a formant table ('fenv') and
// read as the program reads each: into an envelope of a curve-function
// record and into a wave table. A refused file must leave the table as it
// was; a table that was read must hold finite values (an envelope's within
// 0..1) and is then used: looked up along its length as a component does
// per sample, and reshaped by the wave-table operations.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "document/envelopes.h"
#include "foundation/doubletables.h"
#include "sound/wavetables.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

constexpr int32_t kWaveLength = 1024;

void requireFinite(const double* table, int32_t n, double low, double high)
{
  for (int32_t i = 0; i < n; ++i)
    if (!(std::isfinite(table[i]) && table[i] >= low && table[i] <= high)) {
      std::fprintf(stderr, "entry %d of %d is %.17g, outside %g .. %g\n", int(i), int(n), table[i],
                   low, high);
      std::abort();
    }
}

void useEnvelopes(const CFtable& record)
{
  double a = 0, b = 0, c = 0, d = 0;
  for (int i = -2; i <= 520; i += 3) {
    EVT_GetAllMonoEnvelopes(&record, &a, &b, &c, &d, i);
    EVT_GetEnvelopeValueWrap(record.tables[0], &a, i * 1.5);
    GetEnvelopeLookUp(record.tables[1], 2.0, &b, float(i) / 100.0f);
  }
}

void useWaveTable(std::vector<double>& table)
{
  std::vector<double> work(table.size());
  const int32_t n = int32_t(table.size());
  ScaleXtable(table.data(), work.data(), 1.5, n);
  ScaleXYwtable(table.data(), work.data(), 0.5, 2.0, n);
  scaletable(work.data(), n, 12);
  vectortable(table.data(), work.data(), 0.3, 0.6, 0, n);
  shifttable(table.data(), work.data(), 3.25, n);
  BalanceWtable(table.data(), n);
}

void readAs(OSType type, const char* name, const uint8_t* data, size_t size)
{
  const FileRef file = kvfuzz::writeTypedInput(name, type, data, size);
  if (file.empty())
    return;

  std::vector<double> area(4 * kEnvelopeLength);
  CFtable record;
  Init_CFtable(area.data(), &record);
  const std::vector<double> before(area);
  if (read_Envelope(kEnvelopeLength, record.tables, 2, file) == 1) {
    // An envelope file is fitted or held to 0..1; a wave or formant table
    // is taken with its own range.
    const bool envelope = type == kEnvelopeFileType;
    requireFinite(record.tables[2], kEnvelopeLength, envelope ? 0.0 : -HUGE_VAL,
                  envelope ? 1.0 : HUGE_VAL);
    useEnvelopes(record);
  } else if (area != before) {
    std::abort();  // a refused file changed the envelope
  }

  std::vector<double> wave(kWaveLength, 0.25);
  if (WaveTable_ReadFile(wave.data(), kWaveLength, file)) {
    requireFinite(wave.data(), kWaveLength, -HUGE_VAL, HUGE_VAL);
    useWaveTable(wave);
  } else if (wave != std::vector<double>(kWaveLength, 0.25)) {
    std::abort();  // a refused file changed the wave table
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  readAs(kEnvelopeFileType, "input.enve", data, size);
  readAs(kWaveTableType, "input.wave_table", data, size);
  readAs(kFormantTableType, "input.fenv_table", data, size);
  return 0;
}
