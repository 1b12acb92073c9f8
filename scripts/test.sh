#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test; the threaded engine, component, sound and application
# tests run once more under ThreadSanitizer. Every build treats warnings as
# errors, a Release build as a fresh clone makes it among them. Installs
# missing Debian packages first. Prints how long each stage took at the end
# (also when a stage fails).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Every build and test stage runs as many jobs at once as this process may
# use processors (nproc follows taskset and the container's CPU set).
jobs=$(nproc)
echo "test.sh: $jobs processors (nproc), $jobs jobs at once"

build="$here/build-test"
release="$here/build-release-check"
tsan="$here/build-tsan"
beside="$here/build-beside"

# Processor seconds (user and system) that the finished child processes of
# the shell PID have used so far. Beside a stage's wall time it shows how
# long the stage waited for a processor on a machine shared with others.
children_cpu_seconds() { # pid
  local stat
  read -r stat < "/proc/$1/stat"
  # After the command name, cutime and cstime are the 14th and 15th fields.
  set -- ${stat##*) }
  echo $(((${14} + ${15}) / $(getconf CLK_TCK)))
}

# Each stage's budget of processor seconds (user and system, of all its
# processes): what the stage may take on two processors of the slowest
# machine the run was measured on (Debian 12, no compiler cache), so that
# the whole run ends within 45 minutes there. Processor time hardly depends
# on how many processors share the work, so the budgets hold on a larger
# machine too; a machine slower still, or one shared with other work, may
# go over them. A stage over its budget is said loudly at the end of the
# report but does not fail the run: a slow machine must not turn a passing
# run into a failing one. The Release and ThreadSanitizer builds run beside
# the others and are checked on lines of their own; the stage that waits
# for them has no budget.
#
# The slowest machine took, stage for stage, 2.5 times the processor time
# of a faster one for the sanitizer build and the Release check, 1.7 times
# for the ThreadSanitizer build (at -O1), 2.0 times for ctest and 2.2 times
# for the ThreadSanitizer tests. Each budget is the most the stage took in
# two whole runs on two processors of the faster machine, times its
# factor, and about a twentieth more. The stages together may take the
# 5,400 processor seconds of 45 minutes on two processors; the whole run
# is asked to keep within 4,300 of them, a margin for the tests to come.
declare -A stage_budget=(
  ["install packages"]=60
  ["format check"]=25
  ["ASan+UBSan build"]=1150
  ["ctest"]=2100
  ["Release build"]=960
  ["ThreadSanitizer build"]=580
  ["ThreadSanitizer tests"]=380
)
total_budget=4300
wall_budget=2700

# The line of a stage's times, with its budget and a loud mark when it went
# over it.
stage_line() { # name wall cpu budget
  local mark=""
  [ -n "$4" ] && [ "$3" -gt "$4" ] && mark="  OVER BUDGET"
  printf '%-34s %5d s %6d s  (budget %s s)%s' "$1" "$2" "$3" "${4:--}" "$mark"
}

# The stages beside are reaped by this shell whenever they end, and their
# processor time then joins that of the stage running at that moment: the
# foreground stages' times leave it out once it has (the stages beside have
# lines of their own; the total counts everything).
beside_started=""
own_cpu_seconds() { # pid
  local beside_cpu=0
  if [ -n "$beside_started" ] && [ -s "$beside/cpu" ] && [ ! -e "/proc/$beside_started" ]; then
    beside_cpu=$(cat "$beside/cpu")
  fi
  echo $(($(children_cpu_seconds "$1") - beside_cpu))
}

# stage NAME: ends the running stage (recording its wall and processor time
# in stage_times) and starts NAME; "" only ends it.
stage_times=()
stage_name=""
stage_start=$SECONDS
stage_cpu_start=0
stage() {
  local me=$BASHPID cpu
  cpu=$(own_cpu_seconds "$me")
  if [ -n "$stage_name" ]; then
    stage_times+=("$(stage_line "$stage_name" $((SECONDS - stage_start)) \
      $((cpu - stage_cpu_start)) "${stage_budget[$stage_name]:-}")")
  fi
  stage_name=$1
  stage_start=$SECONDS
  stage_cpu_start=$cpu
  [ -n "$stage_name" ] && echo "== $stage_name"
  return 0
}

# Stages that run beside the others: the Release check and the
# ThreadSanitizer build run one after the other at the lowest priority while
# the sanitizer build and ctest run. They take the processor time that the
# foreground leaves (the end of a build, where fewer jobs than processors
# remain; ctest's window checks, which mostly wait for the program) and
# give it back as soon as a foreground stage wants it, so that timed checks
# see no more load than they did. Their output goes to $beside/log, shown
# when one fails; their times to $beside/times, and the processor time of
# all of them to $beside/cpu.
beside_pid=""
start_beside() { # function
  rm -rf "$beside" && mkdir -p "$beside"
  # Job control gives the stages a process group of their own, which an
  # early end of the run stops as a whole.
  set -m
  (
    stage_times=()
    stage_name=""
    trap 'stage ""; printf "%s\n" "${stage_times[@]}" > "$beside/times"
      children_cpu_seconds "$BASHPID" > "$beside/cpu"' EXIT
    renice -n 19 -p "$BASHPID" > /dev/null
    "$1"
  ) > "$beside/log" 2>&1 &
  beside_pid=$!
  beside_started=$beside_pid
  set +m
}
# Waits for the stages beside; their failure is the run's, with their output.
# What remains of them runs at the usual priority, so that on a machine
# shared with others it is not left to their idle time (raising a priority
# needs root, as in CI; elsewhere they stay low).
await_beside() {
  local status=0
  renice -n 0 -g "$beside_pid" > /dev/null 2>&1 || true
  wait "$beside_pid" || status=$?
  beside_pid=""
  if [ "$status" -ne 0 ]; then
    echo "FAILED beside the other stages (ninja's progress lines left out):"
    grep -v '^\[[0-9]*/[0-9]*\] ' "$beside/log"
  fi
  return "$status"
}

# ctest's output, kept for the list of its longest tests at the end.
ctest_log="$build/ctest.log"
rm -f "$ctest_log"
# The ten tests that took longest, from ctest's lines
# ("  12/214 Test  #57: NAME .....   Passed  123.45 sec").
longest_tests() {
  sed -n 's/^ *[0-9]*\/[0-9]* *Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$ctest_log" |
    sort -rn | sed -n '1,10p' | awk '{ printf "  %-40s %8.1f s\n", $2, $1 }'
}

run_start=$SECONDS
report_times() {
  local status=$?
  stage ""
  # Stages beside that still run when the run ends early are stopped; their
  # times then tell nothing. Those that had ended keep theirs. (Under set -e
  # a kill that finds nothing would end this report before it printed.)
  if [ -n "$beside_pid" ]; then
    local stopped=0
    kill -TERM -- "-$beside_pid" 2> /dev/null && stopped=1
    wait "$beside_pid" 2> /dev/null || true
    [ "$stopped" -eq 1 ] && rm -f "$beside/times"
  fi
  echo "== stage times (wall, processor)"
  printf '%s\n' "${stage_times[@]}"
  if [ -s "$beside/times" ]; then
    echo "beside the stages above (their processor time counts in the total, not in the stages above):"
    sed 's/^/  /' "$beside/times"
  fi
  local wall=$((SECONDS - run_start)) cpu
  cpu=$(children_cpu_seconds $$)
  stage_line "total" "$wall" "$cpu" "$total_budget"
  echo
  # What went over its budget, once more where it cannot be missed.
  local over
  over=$( (printf '%s\n' "${stage_times[@]}" "$(stage_line total "$wall" "$cpu" "$total_budget")"
    [ -s "$beside/times" ] && cat "$beside/times") | grep 'OVER BUDGET' || true)
  if [ -n "$over" ]; then
    echo "== OVER BUDGET (processor seconds; the run's verdict is the tests' alone):"
    echo "$over" | sed 's/^ */  /'
  fi
  if [ "$jobs" -le 2 ] && [ "$wall" -gt "$wall_budget" ]; then
    echo "== OVER BUDGET: $wall s of wall time on $jobs processors, $wall_budget s allowed"
  fi
  if [ -s "$ctest_log" ]; then
    echo "== the ten longest tests (wall)"
    longest_tests
  fi
  return $status
}
trap report_times EXIT

stage "install packages"
"$here/scripts/install-deps.sh"
stage "format check"
"$here/scripts/format.sh" --check

# gcc warns at the Release build's -O3 of code it passes at -O2, and the
# sanitizers' checks change what it sees: a fresh clone's Release build of
# what the run command builds (the program, the decoders, the resources,
# the examples) and of the tools is built as it is, with warnings as
# errors. The GoogleTest programs, which the sanitizer build compiles and
# runs, are read by gcc for its warnings alone (KV_TEST_DIAGNOSTICS in
# tests/CMakeLists.txt: gcc warns of test code that clang passes), not
# compiled at -O3 once more: that took more than half the stage's
# processor time. The libraries are compiled in the same batches of
# sources as in the sanitizer builds (the same code at -O3, in about half
# the processor time).
#
# The sanitizer builds are clang's, the Release check gcc's: clang
# compiles the sanitized code in about half gcc's processor time (the
# ThreadSanitizer build in 28% less, its tests ran in 29% less), and the
# libraries of the AddressSanitizer build carry the fuzz targets' coverage,
# so that the fuzz targets are built and run there rather than in a clang
# build of their own (CMakeLists.txt, KV_FUZZ_COVERAGE). gcc's warnings
# still fail the run at -O3 (the Release check reads every source, the
# GoogleTest programs' too), clang's in the sanitizer builds. A folder
# configured with another compiler is configured afresh. The libraries read
# the standard headers from a precompiled header (KV_PRECOMPILED_HEADERS,
# cmake/kovrelin.cmake).
cc=$(command -v clang || command -v clang-14) &&
  cxx=$(command -v clang++ || command -v clang++-14) ||
  { echo "test.sh: clang is not installed (deps/debian-packages.txt lists it)" >&2; exit 1; }
configure_with_clang() { # folder cmake-option...
  local folder=$1
  shift
  if [ -f "$folder/CMakeCache.txt" ] &&
    ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" "$folder/CMakeCache.txt"; then
    rm -rf "$folder"
  fi
  cmake -S "$here" -B "$folder" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DKV_WERROR=ON -DKV_UNITY_TEST_BATCH=0 -DKV_PRECOMPILED_HEADERS=ON "$@"
}

# Render bands and document copies evaluate on several threads at once, the
# sound plays from a ring task and the device callback, and the browser
# answers its window while a play's frame, a page or a preview renders on
# threads of their own: the engine, component, sound and application tests
# also run under ThreadSanitizer, in a build of their own.
release_and_tsan_builds() {
  stage "Release build"
  cmake -S "$here" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_WERROR=ON \
    -DKV_UNITY_LIBRARIES=ON -DKV_TEST_DIAGNOSTICS=ON
  cmake --build "$release" -j "$jobs"
  stage "ThreadSanitizer build"
  # At -O1: the build takes a seventh less processor time than at -O2, and
  # the threaded tests run as fast (the sanitizer's checks dominate them).
  configure_with_clang "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TSAN=ON \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
  cmake --build "$tsan" -j "$jobs" --target test_engine test_components test_sound test_app
}
start_beside release_and_tsan_builds

stage "ASan+UBSan build"
# Each GoogleTest program of the sanitizer builds is compiled as one unit:
# at -O0 (-O1 under ThreadSanitizer) reading the headers is most of a
# test file's compile, and one unit reads them once; that takes a quarter
# (a third) less processor time than batches of 8 files. (At the Release
# check's -O3 the code generation is most of it: batches of 8 there.)
configure_with_clang "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON
cmake --build "$build" -j "$jobs"

# Window tests need a display and a session bus: a virtual X server and a
# private bus of their own for this run.
stage "ctest"
(
  . "$here/scripts/ctest_env.sh"
  cd "$build"
  run_ctest() {
    on_tests_display ctest --output-on-failure "$@" 2>&1 | tee -a "$ctest_log"
  }
  status=0
  run_ctest -j "$jobs" "$@" || status=$?
  # The display checks hold the program to times on the check's clock, but
  # beside every other test and the Release and TSan builds a machine can
  # still starve a check's helpers (its listener, its looks at the window)
  # past a bound. A few that failed are run once more, two at a time, once
  # the rest has ended: each failure above stays printed, and the verdict
  # is the second run's. Many failures are not run again.
  failed="Testing/Temporary/LastTestsFailed.log"
  if [ "$status" -ne 0 ] && [ -s "$failed" ] && [ "$(wc -l < "$failed")" -le 4 ]; then
    echo "== run once more, two at a time, after failing beside the whole run:"
    sed 's/^[0-9]*:/  /' "$failed"
    status=0
    run_ctest -j 2 --rerun-failed "$@" || status=$?
  fi
  exit "$status"
)

stage "Release and TSan builds' rest"
await_beside

stage "ThreadSanitizer tests"
# Each program in as many GoogleTest shards as there are processors, one
# shard a processor at a time; a shard's output is shown when it fails. The
# application's shards, the longest, start first, so that the short ones
# even out the end. Its tests run on the scripted window backend: they need
# no display (those that need a session bus skip themselves). They run in
# the tests' world too, with no display and no session bus of the
# desktop's, so that a desktop runs what a fresh machine runs.
tests_world=("XDG_RUNTIME_DIR=$tsan/tests-runtime")
while IFS= read -r line; do
  case $line in [A-Z]*=*) tests_world+=("$line") ;; esac
done < "$here/tests/support/tests_world.env"
rm -rf "$tsan/tests-runtime" && mkdir -m 700 "$tsan/tests-runtime"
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
  elif [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "ThreadSanitizer: $name FAILED: still running after ${tsan_shard_limit} s (a test held for good?)"
    cat "$tsan_logs/$name.log"
    tsan_failed=1
  else
    echo "ThreadSanitizer: $name FAILED"
    cat "$tsan_logs/$name.log"
    tsan_failed=1
  fi
}
# GLib's slice allocator (Debian 12's GLib 2.74) hands out lists and other
# small blocks from slabs that whichever thread came first allocated, behind
# locks the sanitizer cannot see: a text layout's lines drawn on the main
# thread were reported as racing the watch thread that had allocated their
# slab. With G_SLICE=always-malloc every block is the sanitizer's own malloc.
# A shard held for good (a test waiting on a child the sanitizer ended)
# fails after tsan_shard_limit seconds rather than holding the run to CI's
# own limit.
tsan_shard_limit=1800
for t in app engine components sound; do
  for ((shard = 0; shard < jobs; shard++)); do
    [ "${#tsan_shard_of[@]}" -ge "$jobs" ] && tsan_wait_one
    env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS "${tests_world[@]}" \
      TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/tsan.supp \
      G_SLICE=always-malloc GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
      timeout -k 10 "$tsan_shard_limit" "$tsan/tests/$t/test_$t" --gtest_brief=1 \
      >"$tsan_logs/test_$t.$shard.log" 2>&1 &
    tsan_shard_of[$!]="test_$t.$shard"
  done
done
while [ "${#tsan_shard_of[@]}" -gt 0 ]; do tsan_wait_one; done
[ "$tsan_failed" -eq 0 ]

