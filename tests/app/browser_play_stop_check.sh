# A play's stop is shown at once, on the GTK layer under a virtual display:
#  1. Play of Patterns' first tree, then Escape: the Play button shows the
#     play stopped (no green left in it) within 1 s of the key; then Play
#     again and a click on it: within 1 s of the click.
#  2. The same for a tree whose input is a movie of many large frames,
#     decoded while the play runs, and for a sound tree.
#  3. A close request (a window manager's close button) during a play ends
#     the program within 3 s, the preferences written with the folder
#     shown.
# The times run from the key or click, sent as a user's come (XTest), to
# the first look at the button's pixels that finds it at rest
# (play_stop_timer.py), which starts each play by a click on Play and
# sends the stop once the play has shown a frame.
# usage: sh browser_play_stop_check.sh PROGRAM EXAMPLES_FOLDER PREFS_CHECK WORK_FOLDER
set -u
program=$1 examples=$2 prefs_check=$3 work=$4
rm -rf "$work" && mkdir -p "$work/config" "$work/trees/Plays"
plays="$work/trees/Plays"
first=$(ls "$examples/Patterns/"*.kovr | head -n 1)
cp "$first" "$plays/" || { echo "FAIL: no Patterns examples"; exit 1; }
# The Gallery's movie tree naming a movie of 60 frames of 2000 x 2000 (3 s).
ffmpeg -v error -f lavfi -i "testsrc2=size=2000x2000:rate=20" -frames:v 60 -c:v libx264 \
  -preset ultrafast -pix_fmt yuv420p -y "$plays/frames.mov" || { echo "FAIL: no movie made"; exit 1; }
python3 "$(dirname "$0")/tree_naming.py" "$examples" "$plays/Movie of frames.kovr=frames.mov" ||
  { echo "FAIL: no movie tree made"; exit 1; }
# A sound tree, heard as its animation plays.
cp "$examples/Gallery/Sound of a fractal noise sweep.kovr" "$plays/" ||
  { echo "FAIL: no sound tree in the Gallery"; exit 1; }
# Thumbnails in name order: the Patterns tree first.
patterns_tree=0 movie_tree=1 sound_tree=2
export XDG_CONFIG_HOME="$work/config"
prefs="$work/config/kovrelin/kovrelin-browser.prefs"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
timer="python3 $(dirname "$0")/play_stop_timer.py"

# The Play button's text in the highlight colour (green): lit.
select_tree() { # thumbnail
  click_at $(thumbnail "$1")
  await 60 steady 320 20 244 188 || fail "the name of thumbnail $1 did not settle"
  await "$render_seconds" steady $preview_box || fail "the preview of thumbnail $1 did not settle"
}
# Plays the selected tree and stops it by HOW (escape or click); fails
# unless the stop shows within 1 s.
play_then_stop() { # how what
  xdotool windowfocus --sync "$wid" mousemove --window "$wid" $(echo $play_button |
    awk -v m="$menu" '{ print $1, $2 + m }')
  took=$($timer "$wid" "$menu" "$1") || fail "$2: $took"
  at_most "$took" 1 || fail "$2: shown stopped $took s after the $1"
  echo "$2: shown stopped $took s after the $1"
}

# ---- 1. and 2. Escape, then a click on Play ------------------------------------------

start_browser "$plays"
await 60 menu_height || fail "no menu bar"
# Each play starts on a tree newly selected, its preview shown: a play's
# last frame stays in the box, and the next play of the same tree would
# show the same pixels.
for how in escape click; do
  for tree in $patterns_tree $movie_tree $sound_tree; do
    select_tree $tree
    play_then_stop $how "thumbnail $tree"
  done
done

# ---- 3. A close request during a play -------------------------------------------------

rm -f "$prefs"
select_tree $patterns_tree
click_at $play_button
await 60 play_lit || fail "Play is not lit"
sent=$(now)
python3 "$(dirname "$0")/window_request.py" close "$wid"
await_gone "$pid" 3 || fail "still running 3 s after a close request during a play"
echo "a close request during a play: ended $(seconds_since "$sent") s after it"
ended_cleanly "the close request"
prefs_hold_folder "the close request" "$work/trees"
echo "browser_play_stop_check passed"
