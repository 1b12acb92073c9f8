#!/usr/bin/env bash
# Where ctest's processor time goes: runs the ctest stage of the test
# command (in build-test, built by scripts/test.sh) as that command runs
# it, under `perf record`, which follows every process the tests start,
# then prints each test's processor seconds, most first, with the commands
# that took them (the program, its decoders, the X server, the checks'
# shells and image tools...). On two processors the test command's wall
# time is about its processor time over two, so this is the list to cut.
# Needs perf (Debian's linux-perf) and a perf_event_paranoid that lets
# this user sample its own processes.
# usage: scripts/test_cpu.sh [OUTPUT_FOLDER [CTEST_ARG...]]
#   OUTPUT_FOLDER: where perf.data, ctest.log and cpu.txt go
#   (build-test/cpu-profile by default); ctest runs with -j $(nproc) unless
#   the arguments say otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-test"
out=${1:-$build/cpu-profile}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- -j "$(nproc)"
command -v perf > /dev/null || { echo "test_cpu.sh: perf is not installed" >&2; exit 1; }
[ -f "$build/CTestTestfile.cmake" ] || { echo "test_cpu.sh: no $build; run scripts/test.sh first" >&2; exit 1; }
mkdir -p "$out"
. "$here/scripts/ctest_env.sh"
cd "$build"
# 49 samples a second: an hour of two processors is about 350,000 samples.
perf record -q -F 49 -o "$out/perf.data" -- \
  bash -c 'here=$1; shift; . "$here/scripts/ctest_env.sh"; on_tests_display ctest "$@"' \
  on_tests_display "$here" "$@" > "$out/ctest.log" 2>&1 || true
perf script -i "$out/perf.data" --show-task-events -F comm,pid,tid,event 2> /dev/null |
  python3 "$here/scripts/test_cpu_attribute.py" "$out/ctest.log" 49 > "$out/cpu.txt"
grep -E "tests passed|Total Test time" "$out/ctest.log" || true
head -n 40 "$out/cpu.txt"
echo "(all of it in $out/cpu.txt)"
