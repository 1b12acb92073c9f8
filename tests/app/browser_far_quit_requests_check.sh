# What the preferences' write at a quit asks of a far disk that caches
# nothing (farfs, every request DELAY_MS late, its server checking each
# call's permissions as a network disk's server does), on the GTK layer
# under a virtual display. The configuration folder lies on the far disk;
# the program shows a local folder and is quit with Ctrl+Q: once to make
# the folder and the preferences, then again over them, the disk DELAY_MS
# late from just before the key, farfs's trace counting each request of
# the second quit. It asks at most LIMIT requests (the walk's parts, the
# temporary file made, written and flushed, its attributes, the rename)
# and ends within SECONDS of the check's clock, the preferences whole and
# alone in their folder.
# usage: sh browser_far_quit_requests_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER
#          [DELAY_MS LIMIT SECONDS]
# (by default 400 15 8)
set -u
program=$1 farfs=$2 examples=$3 work=$4 delay_ms=${5:-400} limit=${6:-15} seconds=${7:-8}
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_prefs_start "$work" "$examples"

farfs_mount "$work/source" "$work/far" 0 server
export XDG_CONFIG_HOME="$work/far/config"
prefs="$XDG_CONFIG_HOME/kovrelin/kovrelin-browser.prefs"

# Waits at most SECONDS of the check's clock for the far disk to be asked
# nothing for 2 s: what the start asks of it (the toolkit's and the fonts'
# settings, read on threads of their own after the window shows) has been
# answered. Status 1 when it never is.
await_far_disk_quiet() { # seconds
  quiet_from=$(now) asked=$(farfs_calls) asked_at=$(now)
  while :; do
    sleep 0.1
    if [ "$(farfs_calls)" != "$asked" ]; then
      asked=$(farfs_calls) asked_at=$(now)
    elif ! at_most "$(seconds_since "$asked_at")" 2; then
      return 0
    fi
    at_most "$(seconds_since "$quiet_from")" "$1" || return 1
  done
}

# Starts the program on the local folder, the far disk answering at once,
# and quits it with Ctrl+Q once its window shows and its start has done
# with the far disk, every request DELAY_MS late from just before the key;
# sets $took to the seconds from the key to the end and writes the
# program's requests of that time to $work/quit.trace (what other processes
# ask of the mount meanwhile left out).
quit_once() { # what delay_ms
  farfs_delay 0
  start_browser "$work/local"
  browser_pid=$(program_pid)
  await_far_disk_quiet 60 || fail "$1: the start kept asking the far disk for 60 s"
  xdotool windowfocus --sync "$wid" 2> /dev/null
  farfs_delay "$2"
  farfs_trace
  sent=$(now)
  xdotool key ctrl+q 2> /dev/null
  ended_cleanly "$1"
  took=$(seconds_since "$sent")
  farfs_control trace=off
  farfs_trace_of "$browser_pid" > "$work/quit.trace"
  prefs_hold_folder "$1" "$work/local"
  others=$(ls -A "$XDG_CONFIG_HOME/kovrelin" | grep -vx "kovrelin-browser.prefs")
  [ -z "$others" ] || fail "$1: beside the preferences: $others"
}

quit_once "the first quit, the folder made" 0
quit_once "a quit over the preferences written before" "$delay_ms"
requests=$(wc -l < "$work/quit.trace")
echo "a quit over the preferences ($delay_ms ms a request): ended $took s after Ctrl+Q," \
  "$requests requests: $(farfs_request_kinds "$work/quit.trace")"
[ "$requests" -gt 0 ] ||
  fail "no request of the program's in the trace: $(cat "$farfs_control_file.trace")"
[ "$requests" -le "$limit" ] ||
  fail "the quit asked the far disk $requests requests, more than $limit:" \
    "$(cat "$work/quit.trace")"
at_most "$took" "$seconds" || fail "the quit ended $took s after Ctrl+Q, more than $seconds s"
farfs_unmount
echo "browser_far_quit_requests_check passed"
