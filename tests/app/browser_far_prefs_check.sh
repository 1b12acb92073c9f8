# The preferences on a far disk (farfs, every request 200 ms late, as a
# network share far away answers), on the GTK layer under a virtual
# display. The configuration folder lies on the far disk; the program shows
# a local folder and is quit with Ctrl+Q:
#  1. the configuration folder still to be made: the program ends by
#     itself, status 0, the preferences whole and holding the folder
#     shown, alone in their folder, and nothing said of them;
#  2. the same over the file written before, the program stopped (SIGSTOP,
#     as a laptop's sleep stops it) for 10 s while it writes them: the
#     time it did not run is not the disk's.
# usage: sh browser_far_prefs_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER [DELAY_MS]
set -u
program=$1 farfs=$2 examples=$3 work=$4 delay_ms=${5:-200}
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_prefs_start "$work" "$examples"

farfs_mount "$work/source" "$work/far" "$delay_ms"
export XDG_CONFIG_HOME="$work/far/config"
prefs="$XDG_CONFIG_HOME/kovrelin/kovrelin-browser.prefs"

# Starts the program on the local folder and quits it with Ctrl+Q, with
# `stop` stopped for 10 s 1 s after; then checks what it left.
quit_case() { # what [stop]
  start_browser "$work/local"
  sleep 1
  xdotool windowfocus --sync "$wid" 2> /dev/null
  xdotool key ctrl+q 2> /dev/null
  if [ "${2:-}" = stop ]; then
    sleep 1
    running=$(program_pid)
    [ -n "$running" ] || fail "$1: the program ended before it could be stopped"
    kill -STOP "$running"
    sleep 10
    kill -CONT "$running"
  fi
  ended_cleanly "$1"
  prefs_hold_folder "$1" "$work/local"
  others=$(ls -A "$XDG_CONFIG_HOME/kovrelin" | grep -vx "kovrelin-browser.prefs")
  [ -z "$others" ] || fail "$1: beside the preferences: $others"
  grep "preferences" "$work/out.txt" && fail "$1: the preferences were said not saved"
  echo "  $1: the preferences whole, alone in their folder"
}

quit_case "a quit, the folder made on the far disk ($delay_ms ms a request)"
quit_case "a quit stopped for 10 s while it writes" stop
farfs_unmount
echo "browser_far_prefs_check passed"
