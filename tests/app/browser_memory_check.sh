# The browser's memory over a user's session, on the GTK layer under a
# virtual display, each step awaiting what the screen shows:
#  1. The hover highlight goes when the pointer leaves the window straight
#     from the preview or from a thumbnail (no move over the window first).
#  2. Thumbnail-and-hover cycles: a click on another thumbnail renders it in
#     the preview, the pointer enters the preview (the highlight captures
#     what it shows) and leaves it. Resident memory after the warm-up cycles
#     and after CYCLES more may differ by at most LIMIT_KB.
#  3. Play of a tree with a movie input, stopped with Escape, and a
#     full-screen render closed by a click.
#  4. Ctrl+Q: the program ends with status 0; run with LeakSanitizer on
#     (its exit status is not 0 when the program's own memory leaked).
# usage: sh browser_memory_check.sh PROGRAM EXAMPLES WORK_FOLDER [CYCLES [LIMIT_KB]]
set -u
program=$1 examples=$2 work=$3 cycles=${4:-40} limit_kb=${5:-3072}
warmup=6
# Folder 0, "Cycles": four quick one-member trees; folder 1, "Movie": a tree
# with a movie input.
rm -rf "$work" && mkdir -p "$work/trees/Movie"
cp -r "$examples/Patterns" "$work/trees/Cycles" || { echo "FAIL: no Patterns examples"; exit 1; }
cp "$examples/Gallery/Movie of ripples, twirled.kovr" "$examples/Gallery/Ripples movie.mov" \
   "$work/trees/Movie/" || { echo "FAIL: no movie example"; exit 1; }
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

outside="1270 1010"  # a screen point beside the window
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$(pgrep -P "$pid" | head -n 1)/status"; }

start_browser "$work/trees"
await 60 menu_height || fail "no menu bar in the window"
await 60 first_thumbnail_drawn || fail "thumbnails not drawn"
preview_drawn() {
  convert -size 290x218 "xc:rgb(48,48,52)" "$work/preview_background.png"
  shot drawn
  crop drawn preview $preview_box
  [ "$(crop_difference preview preview_background)" -gt 1000 ] && steady $preview_box
}
await 90 preview_drawn || fail "the preview was not drawn"

# ---- 1. The highlight goes with the pointer --------------------------------------------

# Hovers the box at (x, y), then leaves the window straight from it.
hover_and_leave() { # what x y w h bx by
  what=$1 x=$2 y=$3
  shift 3
  rest_pointer
  sleep 0.3
  remember plain "$@"
  xdotool mousemove --window "$wid" "$x" $((y + menu))
  lit() { differs_from plain "$@"; [ "$n" -gt 100 ]; }
  await 20 lit "$@" || fail "$what: no highlight under the pointer"
  xdotool mousemove $outside
  unlit() { differs_from plain "$@"; [ "$n" -le 20 ]; }
  await 20 unlit "$@" || fail "$what: the highlight stayed after the pointer left the window ($n pixels)"
  echo "$what: lit under the pointer, plain again once it left the window"
}
hover_and_leave "the preview" $preview_centre $preview_box
hover_and_leave "thumbnail 2" $(thumbnail 2) $(thumb_box 2)

# ---- 2. Thumbnail-and-hover cycles ---------------------------------------------------

cycle() { # number
  remember preview_before $preview_box
  click_at $(thumbnail $(($1 % 4)))
  rendered() { differs_from preview_before $preview_box; [ "$n" -gt 1000 ]; }
  await 60 rendered || fail "cycle $1: the preview did not change"
  await 30 steady $preview_box || fail "cycle $1: the preview did not settle"
  remember preview_plain $preview_box
  xdotool mousemove --window "$wid" $preview_centre_x $((preview_centre_y + menu))
  hovered() { differs_from preview_plain $preview_box; [ "$n" -gt 100 ]; }
  await 20 hovered || fail "cycle $1: no highlight on the preview"
  rest_pointer
  left() { differs_from preview_plain $preview_box; [ "$n" -le 20 ]; }
  await 20 left || fail "cycle $1: the highlight stayed"
}
set -- $preview_centre
preview_centre_x=$1 preview_centre_y=$2
# (await counts with i: the cycles count with c)
c=1
while [ "$c" -le "$warmup" ]; do cycle "$c"; c=$((c + 1)); done
before_kb=$(rss_kb)
while [ "$c" -le $((warmup + cycles)) ]; do cycle "$c"; c=$((c + 1)); done
after_kb=$(rss_kb)
growth=$((after_kb - before_kb))
echo "$(date +%T) resident memory after $warmup warm-up cycles: $before_kb kB; after $cycles more: $after_kb kB (growth $growth kB, limit $limit_kb kB)"
[ "$growth" -le "$limit_kb" ] || fail "resident memory grew by $growth kB over $cycles cycles"

# ---- 3. Play of a movie input and a full-screen render -------------------------------

click_at $(folder_button 1)
remember preview_before $preview_box
movie_shown() { differs_from preview_before $preview_box; [ "$n" -gt 1000 ]; }
await 60 movie_shown || fail "the movie tree was not previewed"
click_at $play_button
sleep 1
xdotool keydown Escape sleep 0.5 keyup Escape
rest_pointer

before=$(visible)
click_at $preview_centre
await 60 popup_open || fail "no full-screen render"
await "$render_seconds" screen_render_done || fail "the full-screen render did not finish"
await "$render_seconds" render_closed_by_click || fail "the full-screen render stayed open"
echo "played the movie tree and closed its full-screen render"

# ---- 4. Quit, with the leak check ------------------------------------------------------

xdotool windowfocus --sync "$wid" key --window "$wid" ctrl+q 2> /dev/null
wait "$pid"
status=$?
if grep -q "LeakSanitizer" "$work/out.txt"; then
  grep -A12 "^Direct leak\|^Indirect leak" "$work/out.txt" | head -n 80
  fail "leaks reported at exit"
fi
[ "$status" -eq 0 ] || fail "the program ended with $status"
echo "ended with status 0 and no leak of the program's own memory"
echo "browser_memory_check passed"
