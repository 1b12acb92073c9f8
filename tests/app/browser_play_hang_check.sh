# Play on a disk that hangs, on the GTK layer under a virtual display: a
# tree naming a PNG beside it, in a folder where every file system call
# hangs while a control file exists (the library slowfs preloaded into
# the program, KV_SLOWFS_HANG_WHILE), as a network share whose server is gone.
# The page is drawn and the tree's preview shown before the disk hangs;
# then Play looks again at the tree's input, which waits on the disk:
#  1. for PING_SECONDS from the click on Play, the window answers every
#     ping (window_ping.py) within PING_LIMIT s while the play waits
#     (its button lit throughout), and SIGTERM ends the program within
#     3 s, status 0, the disk still hanging;
#  2. on a fresh start, Escape stops the waiting play within 2 s (its
#     button no longer lit; the program gives its worker 0.3 s, and each
#     look at the button, a screenshot, takes up to half a second on a
#     loaded machine), and Ctrl+Q then ends the program within 3 s.
# usage: sh browser_play_hang_check.sh PROGRAM SLOWFS_LIBRARY EXAMPLES_FOLDER WORK_FOLDER
#          [PING_SECONDS PING_LIMIT]
# (by default 10 0.5)
set -u
real_program=$1 slowfs=$2 examples=$3 work=$4
ping_seconds=${5:-10} ping_limit=${6:-0.5}
rm -rf "$work" && mkdir -p "$work/config" "$work/slow/trees" || exit 1
slow="$work/slow/trees" hold="$work/hold"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
pid=

# The program, run through a script that preloads the hanging disk (after
# the sanitizers' runtime, which must come first where the program has one).
runtime=$(ldd "$real_program" | awk '/lib(a|t)san\.so/ { print $3 }')
program="$work/hanging-browser"
cat > "$program" << EOF2 || exit 1
#!/bin/sh
export LD_PRELOAD="$runtime $slowfs" KV_SLOWFS_PREFIX="$work/slow" KV_SLOWFS_DELAY_MS=0
export KV_SLOWFS_HANG_WHILE="$hold"
exec "$real_program" "\$@"
EOF2
chmod +x "$program" || exit 1

convert -size 320x240 "gradient:hsl(120,100%,50%)-black" -depth 8 "$slow/input.png" ||
  fail "no PNG made"
python3 "$(dirname "$0")/tree_naming.py" "$examples" "$slow/Hanging.kovr=input.png" ||
  fail "no tree made"

# A fresh start on the folder, its tree selected and its preview shown while
# the disk answers; then the disk hangs and Play is clicked: it waits.
play_on_hanging_disk() {
  rm -f "$hold" && rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME" || exit 1
  start_browser "$slow"
  await 60 menu_height || fail "no menu bar"
  click_at $(thumbnail 0)
  await "$render_seconds" preview_has_picture || fail "the preview was never shown"
  await 60 steady $preview_box || fail "the preview did not settle"
  touch "$hold"
  click_at $play_button
  clicked=$(now)
  await 30 play_lit || fail "Play is not lit after its click"
}

# ---- 1. Pings while the play waits, then SIGTERM ----------------------------------------

play_on_hanging_disk
pinged=$(python3 "$(dirname "$0")/window_ping.py" "$wid" "$ping_seconds" "$ping_limit")
ping_status=$?
echo "for $ping_seconds s of a play waiting on the disk: $pinged"
[ "$ping_status" -eq 0 ] || fail "pings while the play waited on the disk: $pinged"
play_lit || fail "the play no longer waits $(seconds_since "$clicked") s after its click"
sent=$(now)
kill -TERM "$(program_pid)"
await_gone "$pid" 3 || fail "still running 3 s after SIGTERM, the disk hanging"
echo "SIGTERM while the play waited on the disk: ended $(seconds_since "$sent") s after it"
ended_cleanly "SIGTERM while the play waited"

# ---- 2. Escape stops the waiting play ----------------------------------------------------

play_on_hanging_disk
xdotool windowfocus --sync "$wid" 2> /dev/null
sent=$(now)
xdotool key Escape 2> /dev/null
took=$(at_rest_after_sent) || fail "the play still waits 10 s after Escape"
at_most "$took" 2 || fail "the play was at rest only $took s after Escape"
echo "Escape while the play waited on the disk: at rest $took s after it"
sent=$(now)
xdotool key ctrl+q 2> /dev/null
await_gone "$pid" 3 || fail "still running 3 s after Ctrl+Q, the disk hanging"
echo "Ctrl+Q after the stopped play: ended $(seconds_since "$sent") s after it"
ended_cleanly "Ctrl+Q after the stopped play"
rm -f "$hold"
echo "browser_play_hang_check passed"
