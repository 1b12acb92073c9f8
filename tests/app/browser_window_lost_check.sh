# A browser window destroyed from outside the program (xdotool windowclose:
# the X window destroyed, no close request) ends the program cleanly, its
# place kept: the next start shows the window where it stood, as after a
# Quit. The window is moved first, away from where it opens.
# usage: sh browser_window_lost_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER PREFS_CHECK
set -u
program=$1 examples=$2 work=$3 prefs_check=$4
rm -rf "$work" && mkdir -p "$work/config"
export XDG_CONFIG_HOME="$work/config"
prefs="$work/config/kovrelin/kovrelin-browser.prefs"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

# The window's inside (the menu bar and the content) on the screen: "x y".
place() {
  xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                             END { print x, y }'
}
open_browser() { # folder
  start_browser "$1"
  await 60 menu_height || fail "no menu bar"
}
at() { [ "$(place)" = "$1" ]; }

open_browser "$examples/Sound"
xdotool windowmove --sync "$wid" 210 160
await 10 at "210 160" || fail "the window did not move: it stands at $(place)"
# Settled where it went (the program hears of the move).
sleep 1
xdotool windowclose "$wid"
ended_cleanly "the window destroyed from outside"
python3 "$prefs_check" "$prefs" --bounds 160,210,640,850 > /dev/null ||
  fail "the place kept: $(python3 "$prefs_check" "$prefs" | grep bounds)"

open_browser "$examples/Sound"
await 10 at "210 160" || fail "the next start shows the window at $(place), not at 210 160"
quit_browser "the start after the window was destroyed"
echo "browser_window_lost_check passed"
