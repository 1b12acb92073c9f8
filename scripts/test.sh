#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test; the threaded engine and component tests run once more
# under ThreadSanitizer. Every build treats warnings as errors, a Release
# build as a fresh clone makes it among them. Installs missing Debian
# packages first. Prints how long each stage took at the end (also when a
# stage fails).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Every build and test stage runs as many jobs at once as this process may
# use processors (nproc follows taskset and the container's CPU set).
jobs=$(nproc)
echo "test.sh: $jobs processors (nproc), $jobs jobs at once"

stage_times=()
stage_name=""
stage_start=$SECONDS
stage_cpu_start=0
run_start=$SECONDS
# Processor seconds (user and system) this script's finished child processes
# have used so far. Beside a stage's wall time it shows how much of that time
# the stage waited for a processor when the machine is shared with others.
children_cpu_seconds() {
  local stat
  read -r stat < /proc/$$/stat
  # Fields after the command name: cutime and cstime are the 14th and 15th.
  set -- ${stat##*) }
  echo $(((${14} + ${15}) / $(getconf CLK_TCK)))
}
# stage NAME: ends the running stage (recording its time) and starts NAME.
stage() {
  local cpu
  cpu=$(children_cpu_seconds)
  if [ -n "$stage_name" ]; then
    stage_times+=("$(printf '%-28s %5d s %6d s' "$stage_name" $((SECONDS - stage_start)) \
      $((cpu - stage_cpu_start)))")
  fi
  stage_name=$1
  stage_start=$SECONDS
  stage_cpu_start=$cpu
  [ -n "$stage_name" ] && echo "== $stage_name"
  return 0
}
report_times() {
  local status=$?
  stage ""
  echo "== stage times (wall, processor)"
  printf '%s\n' "${stage_times[@]}"
  printf '%-28s %5d s %6d s\n' "total" $((SECONDS - run_start)) "$(children_cpu_seconds)"
  return $status
}
trap report_times EXIT

stage "install packages"
"$here/scripts/install-deps.sh"
stage "format check"
"$here/scripts/format.sh" --check
build="$here/build-test"
stage "ASan+UBSan build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON -DKV_WERROR=ON
cmake --build "$build" -j "$jobs"

# gcc warns at the Release build's -O3 of code it passes at -O2, and the
# sanitizers' checks change what it sees: a fresh clone's Release build of
# the program, the decoder, the resources and the tools is built as it is,
# with warnings as errors. The GoogleTest programs are left out: the
# sanitizer build above compiles every one of them with warnings as errors.
release="$here/build-release-check"
stage "Release build"
cmake -S "$here" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_WERROR=ON \
  -DKV_BUILD_TEST_PROGRAMS=OFF
cmake --build "$release" -j "$jobs"

# Render bands and document copies evaluate on several threads at once, and
# the sound plays from a ring task and the device callback: the engine,
# component and sound tests also run under ThreadSanitizer, in a build of
# their own.
tsan="$here/build-tsan"
stage "ThreadSanitizer build"
cmake -S "$here" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TSAN=ON -DKV_WERROR=ON
cmake --build "$tsan" -j "$jobs" --target test_engine test_components test_sound
stage "ThreadSanitizer tests"
# Each program in as many GoogleTest shards as there are processors, one
# shard a processor at a time; a shard's output is shown when it fails.
tsan_logs="$tsan/tsan-logs"
rm -rf "$tsan_logs" && mkdir -p "$tsan_logs"
declare -A tsan_shard_of=()
tsan_failed=0
# Waits for one running shard and reports it.
tsan_wait_one() {
  local pid status=0
  wait -n -p pid || status=$?
  local name=${tsan_shard_of[$pid]}
  unset "tsan_shard_of[$pid]"
  if [ "$status" -eq 0 ]; then
    echo "ThreadSanitizer: $name passed"
  else
    echo "ThreadSanitizer: $name FAILED"
    cat "$tsan_logs/$name.log"
    tsan_failed=1
  fi
}
for t in engine components sound; do
  for ((shard = 0; shard < jobs; shard++)); do
    [ "${#tsan_shard_of[@]}" -ge "$jobs" ] && tsan_wait_one
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/tsan.supp \
      GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
      "$tsan/tests/$t/test_$t" --gtest_brief=1 >"$tsan_logs/test_$t.$shard.log" 2>&1 &
    tsan_shard_of[$!]="test_$t.$shard"
  done
done
while [ "${#tsan_shard_of[@]}" -gt 0 ]; do tsan_wait_one; done
[ "$tsan_failed" -eq 0 ]

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
cd "$build"
# Window tests need a display and a session bus: a virtual X server and a
# private bus of their own for this run.
stage "ctest"
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  ctest --output-on-failure -j "$jobs" "$@"
