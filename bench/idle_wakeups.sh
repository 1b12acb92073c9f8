#!/usr/bin/env bash
# Counts how often a running program wakes and how much processor time it
# takes over a while, per thread and in all:
#
#   bench/idle_wakeups.sh PID [SECONDS]
#
# A wakeup is a context switch of one of its threads (voluntary and
# nonvoluntary, from /proc/PID/task/*/status); processor time is in clock
# ticks (utime + stime from /proc/PID/stat and each thread's stat). A thread
# that starts during the count is counted from zero; one that ends during it
# is left out of the per-thread lines (its part shows in the total's
# processor time only). The last lines are machine-readable:
#   wakeups_per_second=N ticks=N seconds=N
set -euo pipefail
pid=${1:?usage: idle_wakeups.sh PID [SECONDS]}
seconds=${2:-30}
[ -d "/proc/$pid" ] || { echo "no process $pid" >&2; exit 2; }

# One line per thread: tid switches ticks name
sample() {
  local task tid switches ticks name stat
  for task in /proc/"$pid"/task/*; do
    tid=${task##*/}
    switches=$(awk '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/ {n += $2} END {print n + 0}' \
      "$task/status" 2>/dev/null) || continue
    stat=$(cat "$task/stat" 2>/dev/null) || continue
    name=${stat#*(}
    name=${name%)*}
    # Fields after the name: state is 3, utime 14 and stime 15 of the whole line.
    ticks=$(echo "${stat##*) }" | awk '{print $12 + $13}')
    echo "$tid $switches $ticks ${name// /_}"
  done
}

process_ticks() {
  local stat
  stat=$(cat "/proc/$pid/stat")
  echo "${stat##*) }" | awk '{print $12 + $13}'
}

before=$(sample)
ticks_before=$(process_ticks)
sleep "$seconds"
after=$(sample)
ticks_after=$(process_ticks)

awk -v secs="$seconds" -v ticks=$((ticks_after - ticks_before)) '
  NR == FNR { sw[$1] = $2; tk[$1] = $3; next }
  {
    s = $2 - ($1 in sw ? sw[$1] : 0)
    t = $3 - ($1 in tk ? tk[$1] : 0)
    total += s
    printf "%-8s %-18s %8.2f wakeups/s %5d ticks\n", $1, $4, s / secs, t
  }
  END {
    printf "all threads: %.2f wakeups/s, %d ticks in %d s\n", total / secs, ticks, secs
    printf "wakeups_per_second=%.2f ticks=%d seconds=%d\n", total / secs, ticks, secs
  }' <(echo "$before") <(echo "$after")
