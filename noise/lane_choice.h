// The widest lanes the noises may use. The processor decides (AVX-512, AVX2
// or neither, tested once while the program starts); the environment
// variable KV_NOISE_LANES may narrow the choice for the whole run:
// "plain" keeps the one-sample kernels, "avx2" the 256-bit lanes. The tests
// and benchmarks run every form the processor has through it, in one build.
#pragma once

namespace kvnoise {

enum class LaneWidth
{
  plain,
  avx2,
  avx512
};

// True unless KV_NOISE_LANES names a narrower width than `width`.
bool lanesAllowed(LaneWidth width);

}  // namespace kvnoise
