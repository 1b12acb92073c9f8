# Keys reach the program while its full-screen render shows, on a bare X
# server and under a window manager, whatever was clicked before. Keys are
# pressed with no window named, as a user presses them, and the pointer
# stays where the last click left it, over the render:
#  1. A slow tree opened directly: Ctrl+Q during the render stops it and
#     ends the program (status 0, the folder kept).
#  2. A first start (the examples), a click on the Gallery's button, on its
#     third thumbnail (City blocks) and on the preview; Ctrl+Q 1.5 s later
#     ends the program, rendering or not. On a bare server the keyboard
#     follows the pointer after the button's click, and the pointer is over
#     the render, which takes no keyboard of its own.
#  3. The same way to the finished render of City blocks: Escape, a tap of
#     a and a click each close it, the browser running on; Ctrl+Q on the
#     finished render then ends the program.
# usage: sh browser_render_keys_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/slow/Gallery"
# A tree whose full-screen render takes seconds.
cp "$examples/Gallery/Theme filter over a fractal landscape.kovr" "$work/slow/Gallery/" ||
  { echo "FAIL: no Gallery examples"; exit 1; }
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

# The Gallery's button among the examples' subfolders, in the program's
# order (names compared byte by byte).
gallery_button=$(LC_ALL=C ls -p "$examples" | grep '/$' | grep -n -x 'Gallery/' | cut -d: -f1)
[ -n "$gallery_button" ] || fail "no Gallery among the examples' subfolders"
gallery_button=$((gallery_button - 1))
city_blocks=2

render_closed() { ! render_open; }
# A start with a configuration of its own (without one the program shows
# the examples), its preview drawn.
starts=0
fresh_start() { # [folder]
  starts=$((starts + 1))
  export XDG_CONFIG_HOME="$work/config$starts"
  prefs="$XDG_CONFIG_HOME/kovrelin/kovrelin-browser.prefs"
  open_browser "$@"
  await 60 preview_has_picture || fail "no preview"
}
# Clicks the layout's point and waits until the preview shows another
# picture, drawn to its end.
click_for_preview() { # x y what
  remember preview_before $preview_box
  click_at "$1" "$2"
  preview_changed() { differs_from preview_before $preview_box; [ "$n" -gt 1000 ]; }
  await 60 preview_changed || fail "$3: the preview did not change"
  await 60 steady $preview_box || fail "$3: the preview never settled"
}
# Clicks the preview and waits for the full-screen render.
open_render() {
  click_at $preview_centre
  await 30 render_open || fail "no full-screen render"
}
# Waits for the render to finish; fails when it does not within
# $render_seconds, or at once when its window closes first (a key held from
# before ends a render as it starts).
render_finishes() { # what
  waited=0
  until screen_render_done; do
    render_open || fail "$1: the full-screen render closed before it finished"
    [ "$waited" -lt "$((render_seconds * 2))" ] || fail "$1: the render did not finish"
    sleep 0.5
    waited=$((waited + 1))
  done
}
# A first start, the Gallery's button, City blocks, its full-screen render.
render_city_blocks() {
  fresh_start
  click_for_preview $(folder_button "$gallery_button") "the Gallery's button"
  click_for_preview $(thumbnail "$city_blocks") "City blocks' thumbnail"
  open_render
}
# Presses Ctrl+Q where the keyboard is; fails unless the program ends within
# 20 s (a lost key leaves it running), with status 0 and the folder kept.
ctrl_q_ends_it() { # what folder
  sent=$(now)
  xdotool key ctrl+q
  await_gone "$pid" 20 || fail "$1: Ctrl+Q did not end the program"
  echo "$1: Ctrl+Q ended the program after $(seconds_since "$sent") s"
  ended_cleanly "$1"
  grep -aq "$2" "$prefs" || fail "$1: the folder was not kept"
}

# ---- 1. During the render of a tree opened directly ---------------------------------

# The members' one-sample forms (no lanes) keep the render going for
# seconds even on a fast machine.
export KV_NOISE_LANES=plain
fresh_start "$work/slow/Gallery"
open_render
sleep 0.5
screen_render_done && fail "the render ended before Ctrl+Q was pressed"
ctrl_q_ends_it "during the render" "$work/slow"
unset KV_NOISE_LANES

# ---- 2. After a click on a subfolder's button ---------------------------------------

render_city_blocks
sleep 1.5
ctrl_q_ends_it "1.5 s into City blocks' render, after the Gallery's button" "$examples"

# ---- 3. The finished render, after a click on a subfolder's button ------------------

render_city_blocks
for close in Escape a click; do
  render_finishes "before $close"
  if [ "$close" = click ]; then
    xdotool mousedown 1 sleep 0.15 mouseup 1
  else
    xdotool key "$close"  # a tap: down and up at once
  fi
  await 10 render_closed || fail "$close did not close the finished render"
  kill -0 "$pid" 2> /dev/null || fail "$close on the finished render ended the program"
  echo "$close closed the finished render"
  open_render
done
render_finishes "after the click"
ctrl_q_ends_it "on the finished render" "$examples"
echo "browser_render_keys_check passed"
