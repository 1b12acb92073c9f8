# A start on a far disk (farfs, every file system call 50 ms late), on the
# GTK layer under a virtual display:
#  1. the window of a start naming a folder on the far disk shows within
#     3 s of the time a start on the same folder on a local disk takes:
#     nothing of the far folder is read before the window shows. The local
#     start is timed before and after the far one, and the slower of the
#     two counts: a busy machine's starts vary by seconds;
#  2. Ctrl+Q 1 s after the window shows, while the far folder is read,
#     ends the program within 3 s, status 0.
# usage: sh browser_far_start_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER [DELAY_MS]
set -u
program=$1 farfs=$2 examples=$3 work=$4 delay_ms=${5:-50}
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_sweep "$work"
# The local folder is no sibling of the far one: the browser lists the
# folders beside the one it shows.
rm -rf "$work" && mkdir -p "$work/config" "$work/local" "$work/source" || exit 1
cp -r "$examples/Patterns" "$work/local/" && cp -r "$examples/Patterns" "$work/source/" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
pid=

# Starts the program on FOLDER; $window_time is how long its window took.
timed_start() { # folder
  started=$(now)
  start_browser "$1"
  window_time=$(seconds_since "$started")
}
# Ctrl+Q 1 s after the window showed: the program ends within 3 s, status 0.
quit_1s_later() { # what
  sleep 1
  xdotool windowfocus --sync "$wid" 2> /dev/null
  sent=$(now)
  xdotool key ctrl+q 2> /dev/null
  await_gone "$pid" 3 || fail "$1: still running 3 s after Ctrl+Q"
  echo "  $1: ended $(seconds_since "$sent") s after Ctrl+Q"
  ended_cleanly "$1"
}

# A start on the local folder, its preferences fresh; $local_time is the
# slowest window of those starts.
local_time=0
local_start() {
  rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME" || exit 1
  timed_start "$work/local/Patterns"
  echo "the local folder's window after $window_time s"
  at_most "$window_time" "$local_time" || local_time=$window_time
  quit_1s_later "the local folder"
}

farfs_mount "$work/source" "$work/far" "$delay_ms"
local_start
rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME" || exit 1
timed_start "$work/far/Patterns"
far_time=$window_time
echo "the far folder's window ($delay_ms ms a call) after $far_time s"
quit_1s_later "the far folder"
local_start
at_most "$far_time" "$(echo "$local_time + 3" | bc)" ||
  fail "the far folder's window took $far_time s, the local one's $local_time s"
farfs_unmount
echo "browser_far_start_check passed"
