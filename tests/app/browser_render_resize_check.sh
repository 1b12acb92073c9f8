# The browser resized while its full-screen render runs, as a window
# manager's tiling, a screen plugged in or the user does it, on a bare X
# server (the render's window covers the screen; the browser's own changes
# size under it):
#  1. The Gallery's movie tree, its full-screen render finished, kept as
#     whole.png (without its "Time" band); a click closes it.
#  2. The render again, the browser resized to 900 x 700 0.3 s after the
#     render's window shows: the render finishes, and shows what the first
#     one showed (resized.png); a click closes it.
#  3. The browser has taken its new size and shows its preview again; the
#     program runs on, and SIGTERM ends it with status 0 and no sanitizer
#     report.
# usage: sh browser_render_resize_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/trees/Movie"
cp "$examples/Gallery/Movie of ripples, twirled.kovr" "$examples/Gallery/Ripples movie.mov" \
  "$work/trees/Movie/" || { echo "FAIL: no Gallery movie tree"; exit 1; }
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

render_closed() { ! render_open; }
# The screen's size, for the render's picture without its "Time" band.
screen_size=$(xdpyinfo | awk '/dimensions:/ { print $2; exit }')
screen_width=${screen_size%x*} screen_height=${screen_size#*x}
# Opens the full-screen render, calls the step given while it renders, and
# waits for its end; keeps the rendered picture as NAME.png and closes it.
render_kept() { # name step
  click_at $preview_centre
  await 30 render_open || fail "$1: no full-screen render"
  shown_at=$(now)
  "$2"
  await "$render_seconds" screen_render_done || fail "$1: the render did not finish"
  echo "$1: the render finished $(seconds_since "$shown_at") s after it showed"
  kill -0 "$(program_pid)" 2> /dev/null || fail "$1: the program ended during the render"
  # The "Time" band shows a moment before the whole picture is flushed.
  await 30 screen_steady || fail "$1: the finished render never stood still"
  convert "$work/screen.png" -gravity north -crop "${screen_width}x$((screen_height - 26))+0+0" +repage \
    "$work/$1.png"
  xdotool mousedown 1 sleep 0.15 mouseup 1
  await 10 render_closed || fail "$1: a click did not close the finished render"
}
# The screen shows the same pixels 0.3 s apart; kept as screen.png.
screen_steady() {
  x_import -window root "$work/screen_before.png"
  sleep 0.3
  x_import -window root "$work/screen.png"
  [ "$(compare -metric AE "$work/screen_before.png" "$work/screen.png" null: 2>&1)" = 0 ]
}
nothing() { :; }
resize_browser() {
  sleep 0.3
  render_open || fail "the render closed before the browser was resized"
  xdotool windowsize "$wid" 900 700
}

start_browser "$work/trees/Movie"
await 60 menu_height || fail "no menu bar"
await 60 preview_has_picture || fail "no preview"
await 60 steady $preview_box || fail "the preview never settled"
before=$(visible)

# ---- 1. The render as it is when nothing comes in between ---------------------------

render_kept whole nothing

# ---- 2. The browser resized during the render -----------------------------------------

render_kept resized resize_browser
differ=$(pixels_differing 2% "$work/whole.png" "$work/resized.png")
[ "$differ" -eq 0 ] ||
  fail "the render under the resize differs from the whole one in $differ pixels"
echo "the render under the resize is whole ($differ pixels differ)"

# ---- 3. The browser at its new size, the program running on --------------------------

new_size() {
  size=$(xdotool getwindowgeometry "$wid" | awk '/Geometry:/ { print $2 }')
  [ "$size" = 900x700 ]
}
await 10 new_size || fail "the browser is $size after the render, not 900x700"
# Drawn at its new size: the preview's place shows a picture again.
await 60 preview_has_picture || fail "the browser shows no preview after the render"
shot after
terminate_within_5s "after the resized render"
echo "browser_render_resize_check passed"
