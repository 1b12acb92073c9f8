# Play of a movie on a far disk that hangs mid-play, on the GTK layer under
# a virtual display. A folder holding a tree and the movie it names (20 s
# of 320 x 240) is served through farfs (a FUSE file system of the tests'
# own) at DELAY_MS a call, and the program is started on it; the tree is
# selected and played, and once the play reads the movie from the far
# disk and a thread of the program waits on it, the disk hangs (every
# call held, a server gone):
#  1. Escape shows the play stopped (its button no longer lit) within 1 s,
#     and for PING_SECONDS after that the window answers every ping
#     (window_ping.py) within PING_LIMIT s, the disk still held;
#  2. Ctrl+Q takes the window away within 1 s, the disk still held;
#  3. once the disk is released, the program ends within 5 s, status 0.
# Every time counts on the check's clock (browser_check_lib.sh).
# usage: sh browser_far_play_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER
#          [PING_SECONDS PING_LIMIT DELAY_MS]
# (by default 5 0.5 100)
set -u
program=$1 farfs=$2 examples=$3 work=$4
ping_seconds=${5:-5} ping_limit=${6:-0.5} delay_ms=${7:-100}
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_sweep "$work"
rm -rf "$work" && mkdir -p "$work/config" "$work/source/plays" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
pid=

ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=20" -frames:v 400 -c:v libx264 \
  -preset ultrafast -pix_fmt yuv420p -y "$work/source/plays/frames.mov" || fail "no movie made"
python3 "$(dirname "$0")/tree_naming.py" "$examples" \
  "$work/source/plays/Far movie.kovr=frames.mov" || fail "no movie tree made"
farfs_mount "$work/source" "$work/far" "$delay_ms"
far_movie="$work/far/plays/frames.mov"

play_at_rest() { ! play_lit; }
window_shown() { xwininfo -id "$wid" 2> /dev/null | grep -q "IsViewable"; }
window_gone() { ! window_shown; }
# The program holds the movie on the far disk open (the play reads its
# frames there).
movie_open() { ls -l "/proc/$(program_pid)/fd" 2> /dev/null | grep -q " $far_movie\$"; }
# A thread of the program waits for the far disk.
waits_on_disk() { [ -n "$(farfs_held_threads "$(program_pid)")" ]; }

echo "the tree and its movie on the far disk at $delay_ms ms a call:"
start_on "$work/far/plays"
# The far folder is read like a folder handed over, another page shown
# meanwhile: its own page is the one of one thumbnail.
await "$render_seconds" other_page_shown || fail "the far folder's page was never shown"
click_at $(thumbnail 0)
await "$render_seconds" preview_has_picture || fail "the preview was never shown"
await 120 steady $preview_box || fail "the preview did not settle"
xdotool windowfocus --sync "$wid" 2> /dev/null
click_at $play_button
await 60 play_lit || fail "Play is not lit after its click"
await 120 movie_open || fail "the play never opened its movie on the far disk"
farfs_hang
await 30 waits_on_disk || held_fail "no thread of the program waits for the far disk held"
play_lit || held_fail "the play ended before the far disk was held"
echo "  the far disk held while the play reads the movie:"
farfs_held_threads "$(program_pid)"

clicked=$(now)
xdotool key Escape 2> /dev/null
within 1 play_at_rest || held_fail "the play still shows 1 s after Escape, the far disk held"
echo "  the play shown stopped by $(echo "$looked - $clicked" | bc) s after Escape"
pinged=$(python3 "$(dirname "$0")/window_ping.py" "$wid" "$ping_seconds" "$ping_limit") ||
  held_fail "pings after the play's stop, the far disk held: $pinged"
echo "  for $ping_seconds s after the stop: $pinged"

clicked=$(now)
xdotool key ctrl+q 2> /dev/null
within 1 window_gone || held_fail "the window still shows 1 s after Ctrl+Q, the far disk held"
echo "  the window gone by $(echo "$looked - $clicked" | bc) s after Ctrl+Q"
waits_on_disk && echo "  threads still waiting for the far disk:" &&
  farfs_held_threads "$(program_pid)"
released=$(now)
farfs_release
await_gone "$pid" 5 || fail "the program still runs 5 s after the far disk's release"
echo "  the program ended $(seconds_since "$released") s after the release"
ended_cleanly "Ctrl+Q after a play stopped on the far disk held"
farfs_unmount
echo "browser_far_play_check passed"
