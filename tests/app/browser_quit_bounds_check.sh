# The quit waits on nothing unbounded and says only what is true, on the
# GTK layer under a virtual display, the configuration folder on a far
# disk (farfs, tests/tools/farfs.c):
#  1. the disk answers until the preferences' rename, then holds every
#     call (a server gone just after it): Ctrl+Q takes the window away
#     within 1 s, and the program ends within 15 s, status 0, its words
#     naming a disk that did not answer, never one that answered too
#     slowly; once the disk answers again the preferences hold the folder
#     shown, alone in their folder;
#  2. a first run, the disk held from just before the quit: the window
#     goes within 1 s, the program ends within 15 s, status 0, and its
#     words say the write was given up, never that preferences saved
#     before are kept (there are none);
#  3. an end signal given with tgkill to one thread alone ends the
#     program as one given to the process does: SIGTERM, SIGHUP and SIGINT
#     in turn, to each of the program's threads that lets them in (GLib's
#     worker and SDL's threads block them themselves: named, not sent to),
#     the window gone and the program ended within 3 s, status 0.
# usage: sh browser_quit_bounds_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 farfs=$2 examples=$3 work=$4
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_prefs_start "$work" "$examples"

window_gone() { ! xwininfo -id "$wid" 2> /dev/null | grep -q "IsViewable"; }
# The program has ended: gone, or its main thread ended and the process
# kept only by threads the kernel holds in a call the far disk has not
# answered (which the kernel lets go only once it answers).
program_ended() { # process
  [ ! -e "/proc/$1" ] || [ "$(awk '{ print $3 }' "/proc/$1/stat" 2> /dev/null)" = Z ]
}
# The window goes within 1 s of what was sent at $sent, and the program
# ends within SECONDS; a failure lets the far disk go first. Its status is
# known once the disk answers again (ended_cleanly).
window_gone_then_ended() { # what seconds
  running=$(program_pid)
  until window_gone; do
    at_most "$(seconds_since "$sent")" 1 || held_fail "$1: the window still shows 1 s after it"
    sleep 0.05
  done
  echo "  $1: the window gone $(seconds_since "$sent") s after it"
  until program_ended "$running"; do
    at_most "$(seconds_since "$sent")" "$2" || held_fail "$1: still running $2 s after it"
    sleep 0.05
  done
  echo "  $1: ended $(seconds_since "$sent") s after it"
}
quit_now() {
  xdotool windowfocus --sync "$wid" 2> /dev/null
  sent=$(now)
  xdotool key ctrl+q 2> /dev/null
}

farfs_mount "$work/source" "$work/far" 0
export XDG_CONFIG_HOME="$work/far/config"
prefs="$XDG_CONFIG_HOME/kovrelin/kovrelin-browser.prefs"

# ---- 1. The disk held just after the preferences' rename -----------------------------

echo "the disk held after the rename:"
start_browser "$work/local"
farfs_hang_after_rename "$(basename "$prefs")"
quit_now
window_gone_then_ended "Ctrl+Q" 15
grep -q "the disk did not answer within 5 s as the new file took the old one's place" \
  "$work/out.txt" || held_fail "the words name no disk that did not answer: $(cat "$work/out.txt")"
grep "too slowly" "$work/out.txt" && held_fail "a disk that answered nothing said too slow"
farfs_release
ended_cleanly "Ctrl+Q, the disk answering again"
prefs_hold_folder "after the rename" "$work/local"
others=$(ls -A "$(dirname "$prefs")" | grep -vx "$(basename "$prefs")")
[ -z "$others" ] || fail "beside the preferences: $others"
echo "  said: $(grep preferences "$work/out.txt")"

# ---- 2. A first run, the disk held at the quit -------------------------------------------

echo "a first run, the disk held at the quit:"
rm -rf "$XDG_CONFIG_HOME/kovrelin"
start_browser "$work/local"
farfs_hang
quit_now
window_gone_then_ended "Ctrl+Q" 15
grep -q "the preferences could not be saved to $prefs: the disk did not answer within 5 s" \
  "$work/out.txt" || held_fail "the write given up was not said: $(cat "$work/out.txt")"
grep "saved before" "$work/out.txt" && held_fail "a first run said preferences saved before"
farfs_release
ended_cleanly "Ctrl+Q, the disk answering again"
echo "  said: $(grep preferences "$work/out.txt")"
farfs_unmount

# ---- 3. An end signal to one thread alone ---------------------------------------------

export XDG_CONFIG_HOME="$work/config"
tgkill() { # process thread signal
  python3 -c 'import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
sys.exit(0 if libc.tgkill(int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])) == 0 else 1)' "$@"
}
signal_number() { case $1 in TERM) echo 15 ;; HUP) echo 1 ;; INT) echo 2 ;; esac; }
# The program's threads that let the end signals in, one a line: those
# whose mask blocks SIGTERM (bit 15 of SigBlk) block them themselves; the
# hearing thread, in its wait, shows them let in.
threads_letting_in() { # process
  for task in /proc/"$1"/task/*; do
    blocked=$(awk '/^SigBlk:/ { print $2 }' "$task/status" 2> /dev/null)
    [ -n "$blocked" ] || continue
    if [ $((0x$blocked >> 14 & 1)) -eq 1 ]; then
      echo "  thread ${task##*/} ($(cat "$task/comm")) blocks them itself" >&2
      continue
    fi
    echo "${task##*/}"
  done
}
k=0
signals="TERM HUP INT"
while :; do
  start_browser "$work/local"
  sleep 1
  running=$(program_pid)
  target=$(threads_letting_in "$running" 2> /dev/null | sed -n "$((k + 1))p")
  if [ -z "$target" ]; then
    [ "$k" -gt 0 ] || fail "no thread lets the end signals in"
    threads_letting_in "$running" > /dev/null
    kill -TERM "$running"
    await_gone "$pid" 10
    break
  fi
  signal=$(echo $signals | cut -d' ' -f$((k % 3 + 1)))
  what="SIG$signal to thread $target ($(cat /proc/"$running"/task/"$target"/comm 2> /dev/null))"
  sent=$(now)
  if tgkill "$running" "$target" "$(signal_number "$signal")"; then
    until window_gone; do
      at_most "$(seconds_since "$sent")" 3 || fail "$what: the window still shows 3 s after it"
      sleep 0.05
    done
    await_gone "$pid" 3 || fail "$what: still running 3 s after it"
    echo "  $what: ended $(seconds_since "$sent") s after it"
    ended_cleanly "$what"
  else
    echo "  thread $target ended before it was sent the signal"
    kill -TERM "$running"
    await_gone "$pid" 10
  fi
  k=$((k + 1))
done
echo "browser_quit_bounds_check passed"
