# Ctrl+Q reaches the program while its full-screen render shows, on a bare
# X server and under a window manager, which gives a new window the
# keyboard: pressed with no window named, as a user presses it,
#  1. during the render: the render stops and the program ends (status 0,
#     the folder kept);
#  2. on the finished render, waiting for a key: the program ends too.
# A tap of another key still closes the finished render and leaves the
# browser running.
# usage: sh browser_render_keys_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/slow/Gallery"
# A tree whose full-screen render at 2560 x 2048 takes seconds.
cp "$examples/Gallery/Theme filter over a fractal landscape.kovr" "$work/slow/Gallery/" ||
  { echo "FAIL: no Gallery examples"; exit 1; }
export XDG_CONFIG_HOME="$work/config"
prefs="$work/config/kovrelin/kovrelin-browser.prefs"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

render_closed() { ! render_open; }
# Opens the slow tree's full-screen render by a click on its preview.
start_render() {
  open_browser "$work/slow/Gallery"
  await 60 preview_has_picture || fail "no preview"
  click_at $preview_centre
  await 30 render_open || fail "no full-screen render"
}
# Presses Ctrl+Q where the keyboard is and fails unless the program ends
# within 10 s with status 0, the folder kept.
ctrl_q_ends_it() { # what
  xdotool key ctrl+q
  await_gone "$pid" 10 || fail "$1: Ctrl+Q did not end the program"
  ended_cleanly "$1"
  grep -aq "$work/slow" "$prefs" || fail "$1: the folder was not kept"
  echo "$1: Ctrl+Q ended the program"
}

start_render
sleep 0.5
screen_render_done && fail "the render ended before Ctrl+Q was pressed"
ctrl_q_ends_it "during the render"

start_render
await 120 screen_render_done || fail "the render did not finish"
xdotool key a
await 10 render_closed || fail "a tap of a did not close the finished render"
echo "a tap of a closed the finished render"
click_at $preview_centre
await 30 render_open || fail "no second full-screen render"
await 120 screen_render_done || fail "the second render did not finish"
ctrl_q_ends_it "on the finished render"
