# Play as the sound server comes, hangs and answers, on the GTK layer under
# a virtual display. The server is SDL's disk driver's file: a file in a
# folder that does not exist is no server at all; a named pipe nobody reads
# is a server that does not answer (the driver's open waits for a reader, as
# for a stopped sound daemon); read by sound_heard.py, a server that answers.
# The trees: "Sine 220 Hz" in the folder "Plays" and in "Other" beside it;
# the program starts on "Plays".
#  1. No server: Play says in the status line that the sound plays silently;
#     Escape stops it.
#  2. The server comes but does not answer: from the click on Play, the
#     window answers every ping within PING_LIMIT s for PING_SECONDS, the
#     play lit and, by then, the status line saying that the sound plays
#     silently; Escape stops it within 1 s. A click on "Other" then shows
#     that folder (its button highlighted) within 3 s.
#  3. The server answers: Play is heard within 5 s (at least half a second
#     of sound), the status line saying nothing of it; Play stops it.
#  4. A fresh start whose server does not answer: Ctrl+Q during a play ends
#     the program within 3 s, status 0, whatever its device waits for.
# usage: sh browser_sound_server_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
#          [PING_SECONDS PING_LIMIT]
# (by default 4 0.5)
set -u
program=$1 examples=$2 work=$3
ping_seconds=${4:-4} ping_limit=${5:-0.5}
rm -rf "$work" && mkdir -p "$work/config" "$work/trees/Plays" "$work/trees/Other" || exit 1
for folder in Plays Other; do
  cp "$examples/Sound/Sine 220 Hz.kovr" "$work/trees/$folder/" ||
    { echo "FAIL: no Sound examples"; exit 1; }
done
server="$work/server" device="$work/server/device"
export XDG_CONFIG_HOME="$work/config"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$device"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
heard="python3 $(dirname "$0")/sound_heard.py"
pid= listener=
trap '[ -n "$listener" ] && kill $listener 2> /dev/null' EXIT
# The folder buttons in name order.
other_button=0

open_browser() { # folder
  start_browser "$1"
  await 60 menu_height || fail "no menu bar"
}
play_plain() { ! play_lit; }
escape_stops_within() { # seconds what
  xdotool windowfocus --sync "$wid" 2> /dev/null
  sent=$(now)
  xdotool key Escape 2> /dev/null
  took=$(at_rest_after_sent) || fail "$2: the play still runs 10 s after Escape"
  at_most "$took" "$1" || fail "$2: the play was at rest only $took s after Escape"
  echo "$2: Escape stopped the play $took s after it"
}
other_shown() { [ "$(highlighted_button)" -eq "$other_button" ]; }
wall_now() { date +%s.%N; }
plus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }

# ---- 1. No sound server --------------------------------------------------------------------

open_browser "$work/trees/Plays"
click_at $(thumbnail 0)
status_said && fail "the status line speaks before the play"
click_at $play_button
await 10 play_lit || fail "a play without a sound server is not lit"
await 10 status_said || fail "without a sound server the window does not say it plays silently"
echo "no sound server: the play says so"
escape_stops_within 2 "no sound server"

# ---- 2. A server that does not answer ------------------------------------------------------

mkdir -p "$server" && mkfifo "$device" || fail "no pipe made"
await 10 play_plain || fail "Play is still lit"
click_at $play_button
clicked=$(now)
pinged=$(python3 "$(dirname "$0")/window_ping.py" "$wid" "$ping_seconds" "$ping_limit")
ping_status=$?
echo "for $ping_seconds s of a play whose server does not answer: $pinged"
[ "$ping_status" -eq 0 ] || fail "pings while the server did not answer: $pinged"
play_lit || fail "the play is not lit $(seconds_since "$clicked") s after its click"
status_said ||
  fail "$(seconds_since "$clicked") s after Play the window does not say the sound plays silently"
escape_stops_within 1 "a server that does not answer"

sent=$(now)
click_at $(folder_button "$other_button")
await 3 other_shown || fail "the folder clicked after the play is not shown 3 s after the click"
echo "a click on another folder after the play: shown $(seconds_since "$sent") s after it"

# ---- 3. The server answers -----------------------------------------------------------------

$heard listen "$device" "$work/heard.txt" &
listener=$!
await 30 test -e "$work/heard.txt" || fail "the listener did not start"
await 10 play_plain || fail "Play is still lit"
click_at $(thumbnail 0)
# The device the server answered late for opens as the server comes, and
# is closed unused before the next Play.
await 10 test -s "$work/heard.txt.ends" ||
  fail "the device the server answered late for is still open 10 s after the server came"
from=$(wall_now)
click_at $play_button
await 10 play_lit || fail "the play after the server came is not lit"
sound_heard() {
  heard_seconds=$($heard seconds "$work/heard.txt" "$from" "$(wall_now)" 1)
  awk -v s="$heard_seconds" 'BEGIN { exit !(s >= 0.5) }'
}
await 5 sound_heard || fail "the play after the server came is not heard: ${heard_seconds:-0} s"
echo "the server answers: $heard_seconds s of sound heard within $(echo "$(wall_now) - $from" | bc) s"
status_said && fail "the play heard says that its sound plays silently"
click_at $play_button
await 5 play_plain || fail "the heard play did not stop"
sent=$(now)
xdotool key ctrl+q 2> /dev/null
await_gone "$pid" 3 || fail "still running 3 s after Ctrl+Q"
ended_cleanly "Ctrl+Q after the heard play"
kill "$listener" 2> /dev/null
wait "$listener" 2> /dev/null
listener=

# ---- 4. Quit while the server does not answer ----------------------------------------------

rm -f "$device" && mkfifo "$device" || fail "no pipe made"
open_browser "$work/trees/Plays"
click_at $(thumbnail 0)
click_at $play_button
await 10 play_lit || fail "the play is not lit"
sent=$(now)
xdotool key ctrl+q 2> /dev/null
await_gone "$pid" 3 || fail "still running 3 s after Ctrl+Q, the server not answering"
echo "Ctrl+Q while the server does not answer: ended $(seconds_since "$sent") s after it"
ended_cleanly "Ctrl+Q while the server does not answer"
echo "browser_sound_server_check passed"
