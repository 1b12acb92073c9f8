# A quit never waits for a far disk: the user's configuration folder, where
# the preferences are read at the start and written at the quit, is on a
# slow disk (the library slowfs preloaded into the program: each open,
# status, read... there waits DELAY_MS, as on a network share far away).
#  1. With DELAY_MS (300 ms) a call, Ctrl+Q ends the program within 3 s,
#     status 0, whether the preferences' write finished or not.
#  2. With the disk hung once the window shows, Ctrl+Q ends the program
#     within 3 s, status 0, and the preferences file is as it was.
#  3. With the disk hung (every call there waits until the check lets it
#     go) while the main thread reads the preferences' folder at the start,
#     SIGTERM lets the session bus name go at once (within 1 s, before the
#     program may end; a start from then on shows its own window), and
#     ends the program within 3 s, status 0.
# usage: sh browser_quit_far_home_check.sh PROGRAM SLOWFS_LIBRARY EXAMPLES_FOLDER WORK_FOLDER
#          [DELAY_MS]
set -u
real_program=$1 slowfs=$2 examples=$3 work=$4
delay_ms=${5:-300}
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

# Waits at most 3 s for the program to end after what was sent at $sent;
# it must end with status 0 and nothing wrong on its output.
ended_within_3s() { # what
  await_gone "$pid" 3 || fail "$1: still running 3 s after it"
  took=$(seconds_since "$sent")
  at_most "$took" 3 || fail "$1: ended $took s after it, not within 3 s"
  echo "  $1: ended $took s after it"
  ended_cleanly "$1"
}

# ---- 1. Ctrl+Q, the configuration folder 300 ms a call away ---------------------------

export SLOW_FOLDER="$work/slow" KV_SLOWFS_DELAY_MS="$delay_ms"
echo "$delay_ms ms a call:"
start_browser "$local_folder"
xdotool windowfocus --sync "$wid" 2> /dev/null
sent=$(now)
xdotool key ctrl+q 2> /dev/null
ended_within_3s "Ctrl+Q"

# ---- 2. Ctrl+Q, the configuration folder hung once the window shows --------------------

hang="$work/hang"
prefs="$XDG_CONFIG_HOME/kovrelin/kovrelin-browser.prefs"
prefs_state() { cksum "$prefs" 2> /dev/null || echo none; }
export KV_SLOWFS_HANG_WHILE="$hang"
echo "the disk hung at the quit:"
start_browser "$local_folder"
before=$(prefs_state)
touch "$hang" || exit 1
xdotool windowfocus --sync "$wid" 2> /dev/null
sent=$(now)
xdotool key ctrl+q 2> /dev/null
ended_within_3s "Ctrl+Q"
[ "$(prefs_state)" = "$before" ] || fail "the preferences file changed while the disk was hung"
rm -f "$hang" "$hang.held"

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
