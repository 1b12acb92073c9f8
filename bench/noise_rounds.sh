#!/usr/bin/env bash
# Interleaved rounds of the noise benchmark against its anchor, pinned to one
# processor: each round runs the noises at every lane width the processor
# has (KV_NOISE_LANES) and the anchor, one after the other, and prints each
# path's samples a second and its ratio to the anchor's same form (row or
# batch) in that round; the medians of the ratios follow.
#   bench/noise_rounds.sh BENCH_BINARY [ROUNDS=5] [PROCESSOR=0]
# The benchmark must have been configured with -DKV_NOISE_ANCHOR.
set -euo pipefail
bench=$1
rounds=${2:-5}
processor=${3:-0}
filter='_(row|batch)$'
results=$(mktemp)
trap 'rm -f "$results"' EXIT

for round in $(seq 1 "$rounds"); do
  for lanes in avx512 avx2 plain; do
    KV_NOISE_LANES=$lanes taskset -c "$processor" "$bench" --benchmark_filter="$filter" \
      --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null |
      awk -F, -v round="$round" -v lanes="$lanes" \
        'NR > 1 && $1 ~ /^"BM_/ { gsub(/"/, "", $1); print round, lanes, $1, $7 }' \
        >>"$results"
  done
done

# One line a round and path: the samples a second and the ratio to the anchor
# of the same noise and form measured in the same run; then the medians.
awk '
  { rate[$1, $2, $3] = $4; names[$3] = 1; widths[$2] = 1; last = $1 }
  function anchorOf(name) {
    sub(/^BM_/, "BM_anchor_", name)
    return name
  }
  END {
    for (r = 1; r <= last; r++)
      for (w in widths)
        for (n in names) {
          if (n ~ /anchor/) continue
          a = anchorOf(n)
          if (!((r, w, n) in rate) || !((r, w, a) in rate)) continue
          ratio = rate[r, w, n] / rate[r, w, a]
          printf "round %d %-7s %-32s %8.1f M/s  anchor %7.1f M/s  %.2fx\n", r, w, n,
                 rate[r, w, n] / 1e6, rate[r, w, a] / 1e6, ratio
          key = w " " n
          count[key]++
          list[key, count[key]] = ratio
        }
    for (key in count) {
      m = count[key]
      for (i = 1; i <= m; i++) v[i] = list[key, i]
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      median = m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
      printf "median %-40s %.2fx (%d rounds)\n", key, median, m
    }
  }' "$results" | sort -k1,1r -k2,2n
