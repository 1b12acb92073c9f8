// The lane forms of the members' rows: one sample at a time, four samples in
// the lanes of 256-bit registers (AVX2) or eight in those of 512-bit ones
// (AVX-512 F and DQ). Every form gives the bits of the one-sample form; a
// row takes the widest form the processor runs, and tests ask for each.
#pragma once

#include <cstdint>

enum class KVlanes : uint8_t
{
  one,
  four,
  eight,
};

// The widest form this processor runs, found at its first use
// (as the noises choose theirs, KV_NOISE_LANES included; KVlanes::one on
// processors without AVX2).
KVlanes KV_widestLanes();

// The widest form the processor runs that is not wider than `wanted`.
KVlanes KV_lanesUpTo(KVlanes wanted);
