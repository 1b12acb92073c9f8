#!/usr/bin/env bash
# A long fuzzing run from a new random seed, beside the test command's short
# one from a fixed seed:
#
#   ./scripts/fuzz.sh [TARGET] [SECONDS]
#
# TARGET is a target of tests/fuzz/ (resstore_fuzz, or just resstore) or
# all, the default; SECONDS how long each target fuzzes, 600 by default.
# FUZZ_JOBS targets run at a time (half the processors by default).
# Installs missing Debian packages, builds the targets with clang in
# build-fuzz/ and keeps there the inputs each target found, so that the
# next run goes on from them. Prints each target's executions and findings
# at the end; a finding is an input that failed, in
# build-fuzz/tests/fuzz/findings/TARGET/. Fails when a target failed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,14s/^# \{0,1\}//p' "$0"
}
case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
esac
[ "$#" -le 2 ] || {
  echo "fuzz.sh: at most two arguments, TARGET and SECONDS" >&2
  usage >&2
  exit 2
}
target=${1:-all}
seconds=${2:-600}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: SECONDS must be a whole number above 0, not '$seconds'" >&2
  exit 2
fi
only=""
if [ "$target" != all ]; then
  target=${target%_fuzz}_fuzz
  if [ ! -f "$here/tests/fuzz/$target.cpp" ]; then
    echo "fuzz.sh: no fuzz target '$target' (tests/fuzz/*_fuzz.cpp)" >&2
    exit 2
  fi
  only="^${target}_run\$"
fi
processors=$(nproc)
jobs=${FUZZ_JOBS:-$((processors > 1 ? processors / 2 : 1))}

"$here/scripts/install-deps.sh"
build="$here/build-fuzz"
mkdir -p "$build"
started="$build/.fuzz-started"
touch "$started"
status=0
cmake -DSOURCE="$here" -DBUILD="$build" -DSECONDS="$seconds" -DJOBS="$jobs" -DSEED=0 \
  ${only:+-DONLY="$only"} -P "$here/tests/fuzz/run_clang_fuzz.cmake" || status=$?

# Each target's executions and result, from ctest's log of the run, and
# the inputs that failed in it.
log="$build/Testing/Temporary/LastTest.log"
if [ -f "$log" ] && [ "$log" -nt "$started" ]; then
  echo "== fuzz run: $seconds s a target"
  awk '
    / Testing: / { name = $3; sub(/_run$/, "", name) }
    /^stat::number_of_executed_units:/ { runs[name] = $2 }
    /^Test Passed\./ { result[name] = "passed" }
    /^Test Failed\./ { result[name] = "FAILED" }
    END {
      for (n in result) printf "%-18s %12s executions  %s\n", n, runs[n], result[n]
    }' "$log" | sort
fi
findings=$(find "$build/tests/fuzz/findings" -type f -newer "$started" 2>/dev/null | sort)
if [ -n "$findings" ]; then
  echo "== findings (each goes, with its fix, into tests/fixtures/fuzz/regressions/TARGET/)"
  echo "$findings"
fi
exit "$status"
