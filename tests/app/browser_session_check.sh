# The browser as a user runs it, on the GTK layer under a virtual display,
# at a user's pace: every step waits until the screen shows its result.
#  1. A click on a thumbnail renders it in the preview; afterwards the
#     thumbnail and the preview show their pictures again (no highlight or
#     square left behind).
#  2. Full-screen renders in a row: a click on the preview opens one, a
#     click once the render has finished closes it, and the program then
#     answers a click on another thumbnail.
#  3. Interruptions, each in a program of its own: Ctrl+Q during an
#     animation, during a sound, during the full-screen render's wait (then
#     a click), a quit sent over D-Bus during an animation, and a second
#     start handing over a folder during an animation. The program ends
#     with status 0 and writes its preferences.
# usage: sh browser_session_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER [RENDERS [PARTS]]
# PARTS "all" (the default) runs every part, "renders" parts 1 and 2.
set -u
program=$1 examples=$2 work=$3 renders=${4:-20} parts=${5:-all}
rm -rf "$work" && mkdir -p "$work/trees" "$work/other/Blends"
for group in Blends Sound; do
  cp -r "$examples/$group" "$work/trees/$group" || { echo "FAIL: no $group examples"; exit 1; }
done
cp "$examples/Blends/"*.kovr "$work/other/Blends/"
export XDG_CONFIG_HOME="$work/config"
prefs="$work/config/kovrelin/kovrelin-browser.prefs"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

sound_folder="46 69"

# Sets $n to the pixels of the box (w h x y) that now differ from the crop
# saved as NAME.
changed_since() { # NAME w h x y
  name=$1
  shift
  shot now
  crop now "${name}_now" "$@"
  n=$(crop_difference "$name" "${name}_now")
  n=${n%%.*}
}
# The first thumbnail of the page differs from the window's background.
first_thumbnail_drawn() {
  shot drawn
  crop drawn t0 $(thumb_box 0)
  convert -size 52x39 "xc:rgb(48,48,52)" "$work/bg.png"
  n=$(crop_difference t0 bg)
  [ "${n%%.*}" -gt 1000 ]
}

popup_closed() { [ "$(visible)" -eq "$before" ]; }

quit_and_check() { # what
  xdotool key --window "$wid" ctrl+q 2> /dev/null
  finished "$1"
}
finished() { # what
  ended_cleanly "$1"
  [ -f "$prefs" ] || fail "$1: no preferences written"
  rm -f "$prefs"
  echo "$1: ended with 0, preferences written"
}

# ---- 1. A click on a thumbnail ------------------------------------------------------

# Starts the program on the trees and waits for its first thumbnail.
open_browser() {
  start_browser "$work/trees"
  await 60 menu_height || fail "no menu bar in the window"
  await 60 first_thumbnail_drawn || fail "thumbnails not drawn"
}
preview_changed() { changed_since preview_before $preview_box; [ "$n" -gt 1000 ]; }
# Clicks the thumbnail and waits until the preview shows its tree.
select_thumbnail() { # index what
  remember preview_before $preview_box
  set -- $(thumbnail "$1") "$2"
  click_at "$1" "$2"
  await 60 preview_changed || fail "$3 did not render"
}

open_browser
rest_pointer
sleep 0.5
remember thumb1_before $(thumb_box 1)
select_thumbnail 1 "the click on thumbnail 1"
rest_pointer
thumbnail_back() { changed_since thumb1_before $(thumb_box 1); [ "$n" -le 20 ]; }
await 20 thumbnail_back || fail "thumbnail 1 differs after the click in $n pixels"
echo "thumbnail 1 rendered in the preview and shows its picture again"

# ---- 2. Full-screen renders in a row --------------------------------------------------

before=$(visible)
round=1
while [ "$round" -le "$renders" ]; do
  remember preview_before $preview_box
  click_at 400 320
  await 60 popup_open || fail "render $round: no full-screen render"
  await "$render_seconds" screen_render_done || fail "render $round: the render did not finish"
  xdotool mousemove 400 300 sleep 0.2 mousedown 1 sleep 0.15 mouseup 1
  await 20 popup_closed || fail "render $round: the click did not close the render"
  rest_pointer
  preview_back() { changed_since preview_before $preview_box; [ "$n" -le 50 ]; }
  await 30 preview_back || fail "render $round: the preview differs afterwards in $n pixels"
  round=$((round + 1))
done
echo "$renders full-screen renders, each closed by a click after it finished"

select_thumbnail 2 "after the renders, thumbnail 2"
echo "after the renders a click on thumbnail 2 renders it"
quit_and_check "Ctrl+Q at rest"
if [ "$parts" = renders ]; then
  echo "browser_session_check passed"
  exit 0
fi

# ---- 3. Interruptions ----------------------------------------------------------------

# Starts the program, selects the animated tree (Blends, thumbnail 1) and
# plays it.
start_playing() {
  open_browser
  select_thumbnail 1 "the animated tree"
  rest_pointer
  click_at $play_button
  sleep 1
}

start_playing
quit_and_check "Ctrl+Q during an animation"

start_playing
gdbus call --session --dest org.kovrelin.Qjpr --object-path /org/kovrelin/Qjpr \
  --method org.gtk.Actions.Activate quit "[]" "{}" > /dev/null || fail "no D-Bus quit"
finished "quit over D-Bus during an animation"

start_playing
timeout 30 "$program" "$work/other" > "$work/second.txt" 2>&1 || fail "the second start failed"
quit_and_check "a folder handed over during an animation, then Ctrl+Q"

open_browser
click_at $sound_folder
sleep 0.5
select_thumbnail 1 "the sound tree"
click_at $play_button
sleep 1
quit_and_check "Ctrl+Q during a sound"

open_browser
before=$(visible)
click_at 400 320
await 60 popup_open || fail "no full-screen render"
await "$render_seconds" screen_render_done || fail "the render did not finish"
xdotool key ctrl+q 2> /dev/null
sleep 0.5
xdotool mousemove 400 300 click 1
finished "Ctrl+Q during the full-screen render's wait, then a click"

echo "browser_session_check passed"
