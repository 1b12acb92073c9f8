# A quit never waits for a far disk, and keeps the preferences on every
# disk that answers: the user's configuration folder, where the
# preferences are read at the start and written at the quit, is on a slow
# disk (the library slowfs preloaded into the program: each open, status,
# read... there waits DELAY_MS, as on a network share far away).
#  1. With DELAY_MS (400 ms) a call, Ctrl+Q takes the window away within
#     3 s; the program goes on without it while the preferences are
#     written and then ends, status 0, the preferences whole and holding
#     the folder shown, nothing else left in their folder. The same with
#     SIGTERM at 30 ms a call.
#  2. With the disk hung once the window shows, Ctrl+Q takes the window
#     away within 3 s; the write is given up once the disk has not answered
#     for 5 s, said so on standard error, and the program ends within 10 s,
#     status 0, the preferences file as it was and nothing else left.
#  3. With the disk hung (every call there waits until the check lets it
#     go) while the main thread reads the preferences' folder at the start,
#     SIGTERM lets the session bus name go at once (within 1 s, before the
#     program may end; a start from then on shows its own window), and
#     ends the program within 3 s, status 0.
# usage: sh browser_quit_far_home_check.sh PROGRAM SLOWFS_LIBRARY EXAMPLES_FOLDER WORK_FOLDER
#          [DELAY_MS]
set -u
real_program=$1 slowfs=$2 examples=$3 work=$4
delay_ms=${5:-400}
rm -rf "$work" && mkdir -p "$work/slow/config" "$work/local" || exit 1
cp -r "$examples/Patterns" "$work/local/" || exit 1
local_folder="$work/local/Patterns"
export XDG_CONFIG_HOME="$work/slow/config"
. "$(dirname "$0")/browser_check_lib.sh"
pid=

# The program, run through a script that preloads the slow disk (after the
# sanitizers' runtime, which must come first where the program has one).
runtime=$(ldd "$real_program" | awk '/lib(a|t)san\.so/ { print $3 }')
program="$work/slow-browser"
cat > "$program" << SCRIPT || exit 1
#!/bin/sh
export LD_PRELOAD="$runtime $slowfs" KV_SLOWFS_PREFIX="\$SLOW_FOLDER"
exec "$real_program" "\$@"
SCRIPT
chmod +x "$program" || exit 1

prefs="$XDG_CONFIG_HOME/kovrelin/kovrelin-browser.prefs"
prefs_check="$(dirname "$0")/prefs_check.py"
prefs_state() { cksum "$prefs" 2> /dev/null || echo none; }
# Nothing but the preferences in their folder (no temporary file left).
prefs_alone() { [ "$(ls -A "$(dirname "$prefs")")" = "$(basename "$prefs")" ]; }
window_gone() { ! xwininfo -id "$wid" 2> /dev/null | grep -q "IsViewable"; }

# Waits at most 3 s for the program to end after what was sent at $sent;
# it must end with status 0 and nothing wrong on its output.
ended_within_3s() { # what
  await_gone "$pid" 3 || fail "$1: still running 3 s after it"
  took=$(seconds_since "$sent")
  at_most "$took" 3 || fail "$1: ended $took s after it, not within 3 s"
  echo "  $1: ended $took s after it"
  ended_cleanly "$1"
}
# The window goes within 3 s of what was sent at $sent, and the program
# ends within SECONDS, status 0.
window_gone_then_ended() { # what seconds
  until window_gone; do
    at_most "$(seconds_since "$sent")" 3 || fail "$1: the window still shows 3 s after it"
    sleep 0.05
  done
  echo "  $1: the window gone $(seconds_since "$sent") s after it"
  await_gone "$pid" "$2" || fail "$1: still running $2 s after it"
  echo "  $1: ended $(seconds_since "$sent") s after it"
  ended_cleanly "$1"
}

# ---- 1. Ctrl+Q and SIGTERM, the configuration folder far away ----------------------------

export SLOW_FOLDER="$work/slow"
for way in ctrl+q SIGTERM; do
  export KV_SLOWFS_DELAY_MS="$delay_ms"
  [ "$way" = SIGTERM ] && export KV_SLOWFS_DELAY_MS=30
  echo "$KV_SLOWFS_DELAY_MS ms a call:"
  rm -rf "$XDG_CONFIG_HOME/kovrelin"
  start_browser "$local_folder"
  xdotool windowfocus --sync "$wid" 2> /dev/null
  sent=$(now)
  if [ "$way" = SIGTERM ]; then kill -TERM "$(program_pid)"; else xdotool key ctrl+q 2> /dev/null; fi
  window_gone_then_ended "$way" 30
  prefs_hold_folder "$way" "$(dirname "$local_folder")"
  prefs_alone || fail "$way: more than the preferences in their folder: $(ls -A "$(dirname "$prefs")")"
  echo "  the preferences whole, holding the folder shown, alone in their folder"
done

# ---- 2. Ctrl+Q, the configuration folder hung once the window shows --------------------

hang="$work/hang"
export KV_SLOWFS_HANG_WHILE="$hang" KV_SLOWFS_DELAY_MS="$delay_ms"
echo "the disk hung at the quit:"
start_browser "$local_folder"
before=$(prefs_state)
touch "$hang" || exit 1
xdotool windowfocus --sync "$wid" 2> /dev/null
sent=$(now)
xdotool key ctrl+q 2> /dev/null
window_gone_then_ended "Ctrl+Q" 10
[ "$(prefs_state)" = "$before" ] || fail "the preferences file changed while the disk was hung"
grep -q "preferences could not be saved to .*: the disk did not answer within 5 s" "$work/out.txt" ||
  fail "the write given up was not said: $(cat "$work/out.txt")"
rm -f "$hang" "$hang.held"
prefs_alone || fail "more than the preferences in their folder: $(ls -A "$(dirname "$prefs")")"

# Whether the program's session bus name has an owner.
name_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.kovrelin.Qjpr 2> /dev/null | grep -q true
}

# ---- 3. SIGTERM, the main thread held by the hung disk ---------------------------------

# Only the preferences' own folder is slow: the toolkit's settings beside it
# are read at once, and the program waits on the disk when it looks for the
# preferences, with the session bus name its own.
touch "$hang" || exit 1
export SLOW_FOLDER="$work/slow/config/kovrelin"
echo "the disk hung:"
timeout "$session_seconds" "$program" "$local_folder" > "$work/out.txt" 2>&1 &
pid=$!
await 90 test -e "$hang.held" || fail "the program never waited on the hung disk"
name_owned || fail "the program held by the disk does not own the bus name"
running=$(program_pid)
sent=$(now)
kill -TERM "$running"
# Let go at once: within 1 s, before the program could have ended (it has
# 1.5 s to end by itself, held or not).
while name_owned && at_most "$(seconds_since "$sent")" 1; do :; done
released=$(seconds_since "$sent")
at_most "$released" 1 || fail "the bus name was still owned $released s after SIGTERM"
echo "  the bus name let go $released s after SIGTERM"
ended_within_3s "SIGTERM"
rm -f "$hang"
echo "browser_quit_far_home_check passed"
