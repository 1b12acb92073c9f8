# The browser on a slow disk, on the GTK layer under a virtual display: a
# folder of 32 trees, each naming a 640 x 480 PNG of its own beside it,
# where every file system call waits (the library slowfs preloaded into
# the program: each open, status, read, listing step... on the folder
# waits DELAY_MS, as on a network share far away). The program is started
# on a local folder, and the slow folder is handed over to it by a second
# start, as a user opens it from a file manager:
#  1. With DELAY_MS (50 ms) a call:
#     a. for PING_SECONDS from the handing over, the window answers every
#        ping (window_ping.py) within PING_LIMIT s: no file system call of
#        the folder waits on the main thread;
#     b. within DRAW_SECONDS (90 s) of the handing over, all 32 thumbnails
#        are drawn;
#     c. Ctrl+Q ends the program within 3 s, status 0.
#  2. With QUIT_DELAY_MS (200 ms) a call, Ctrl+Q while the program reads the folder (it
#     holds a descriptor of it) ends it within 3 s, status 0.
# usage: sh browser_slow_disk_check.sh PROGRAM SLOWFS_LIBRARY EXAMPLES_FOLDER WORK_FOLDER
#          [PING_SECONDS PING_LIMIT DELAY_MS QUIT_DELAY_MS DRAW_SECONDS]
# (by default 20 0.5 50 200 90; a long run by hand: PING_SECONDS 60)
set -u
real_program=$1 slowfs=$2 examples=$3 work=$4
ping_seconds=${5:-20} ping_limit=${6:-0.5} delay_ms=${7:-50} quit_delay_ms=${8:-200}
draw_seconds=${9:-90}
# The local folder is no sibling of the slow one: the browser lists the
# folders beside the one it shows.
rm -rf "$work" && mkdir -p "$work/config" "$work/local" "$work/slow/trees" || exit 1
cp -r "$examples/Patterns" "$work/local/" || exit 1
local_folder="$work/local/Patterns" slow="$work/slow/trees"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
. "$(dirname "$0")/browser_label_boxes_lib.sh"
pid=

# The program, run through a script that preloads the slow disk (after the
# sanitizers' runtime, which must come first where the program has one).
# The delay is read from KV_SLOWFS_DELAY_MS as each program starts.
runtime=$(ldd "$real_program" | awk '/lib(a|t)san\.so/ { print $3 }')
program="$work/slow-browser"
cat > "$program" << EOF || exit 1
#!/bin/sh
export LD_PRELOAD="$runtime $slowfs" KV_SLOWFS_PREFIX="$work/slow"
exec "$real_program" "\$@"
EOF
chmod +x "$program" || exit 1

convert -size 640x480 "gradient:hsl(200,100%,50%)-black" -depth 8 "$work/gradient.png" ||
  fail "no PNG made"
pairs=""
for k in $(seq 0 31); do
  name=$(printf "p%02d.png" "$k")
  cp "$work/gradient.png" "$slow/$name" || fail "no PNG copied"
  pairs="$pairs $slow/$(printf "t%02d.kovr" "$k")=$name"
done
python3 "$(dirname "$0")/tree_naming.py" "$examples" $pairs || fail "no trees made"

# A second start hands the slow folder over to the running program and
# ends, status 0, with no window of its own; in the background, its status
# in $work/handed.
hand_over_slow_folder() {
  rm -f "$work/handed"
  (
    timeout 60 "$program" "$slow" > "$work/second.txt" 2>&1
    echo $? > "$work/handed"
  ) &
  handed_at=$(now)
}
handed_over() {
  await 60 test -s "$work/handed" || fail "the second start did not end within 60 s"
  [ "$(cat "$work/handed")" -eq 0 ] ||
    fail "the second start ended with $(cat "$work/handed"): $(cat "$work/second.txt")"
}


# Ctrl+Q, typed into the window: the program ends within 3 s, status 0.
quit_within_3s() { # what
  xdotool windowfocus --sync "$wid" 2> /dev/null
  sent=$(now)
  xdotool key ctrl+q 2> /dev/null
  await_gone "$pid" 3 || fail "$1: still running 3 s after Ctrl+Q"
  echo "  $1: ended $(seconds_since "$sent") s after Ctrl+Q"
  ended_cleanly "$1"
}

# ---- 1. A slow folder handed over, pinged, drawn, quit ---------------------------------

export KV_SLOWFS_DELAY_MS="$delay_ms"
echo "$delay_ms ms a call:"
start_on "$local_folder"
hand_over_slow_folder
pinged=$(python3 "$(dirname "$0")/window_ping.py" "$wid" "$ping_seconds" "$ping_limit")
ping_status=$?
echo "  for $ping_seconds s from the handing over: $pinged"
[ "$ping_status" -eq 0 ] || fail "pings while the slow folder was read: $pinged"
handed_over
clicked=$handed_at
within "$draw_seconds" boxes_drawn ||
  fail "not every thumbnail drawn $draw_seconds s after the handing over"
echo "  all 32 thumbnails drawn by $(echo "$looked - $handed_at" | bc) s after the handing over"
quit_within_3s "the page drawn"

# ---- 2. Ctrl+Q while the folder is read ------------------------------------------------

# A fresh start: the last one's preferences name the slow folder.
export KV_SLOWFS_DELAY_MS="$quit_delay_ms"
echo "$quit_delay_ms ms a call:"
rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME" || exit 1
start_on "$local_folder"
# The program holds a descriptor of the slow folder or of something in it.
reading() { ls -l "/proc/$(program_pid)/fd" 2> /dev/null | grep -Eq " $work/slow(/|\$)"; }
hand_over_slow_folder
await 60 reading || fail "the slow folder was never read"
echo "  reading it $(seconds_since "$handed_at") s after the handing over"
quit_within_3s "Ctrl+Q while the folder is read"
handed_over
echo "browser_slow_disk_check passed"
