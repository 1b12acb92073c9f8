# Play as a user meets it, on the GTK layer under a virtual display, the
# sound going to SDL's disk audio driver, read as it comes
# (sound_heard.py):
#  1. Play is a toggle: Play, Play, Play on "Sine 220 Hz" gives sound, then
#     from 1 s after the second click less than a quarter of a second of
#     sound over 3 s, then sound again. The button is lit (green) exactly
#     while a play runs (screenshots play_1.png ... play_3.png).
#  2. The click that stops a play is used up by it: on the preview it starts
#     no full-screen render, on a thumbnail it selects nothing.
#  3. A click on an empty place of the page keeps the tree named, and Play
#     plays it.
#  4. A sound and an animation that end by themselves leave the button
#     plain.
#  5. Without a sound device the play shows as playing, and the window says
#     that the sound plays silently.
# usage: sh browser_play_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/trees/Plays"
plays="$work/trees/Plays"
cp "$examples/Sound/Sine 220 Hz.kovr" "$plays/" || { echo "FAIL: no Sound examples"; exit 1; }
# Plays of four seconds: the animation's length (frames at 25 a second, an
# i32 at byte 18,916 of the tree file) made 100.
shorten() { # source target
  python3 - "$1" "$2" << 'EOF'
import struct, sys
tree = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into(">i", tree, 18916, 100)
open(sys.argv[2], "wb").write(tree)
EOF
}
shorten "$examples/Blends/Moving ripples.kovr" "$plays/Short blend.kovr"
shorten "$examples/Sound/Sine 220 Hz.kovr" "$plays/Short sine.kovr"
# Thumbnails in name order.
short_blend=0 short_sine=1 sine=2 empty_place=7
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
heard="python3 $(dirname "$0")/sound_heard.py"

# The sound trees play mono (their root is of family 21).
channels=1
# The wall clock, as the sound's times are noted (the waits count on the
# check's clock, now).
wall_now() { date +%s.%N; }
plus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
# Seconds of sound heard between two times, into $heard_seconds.
sound_between() { # from to
  heard_seconds=$($heard seconds "$work/heard.txt" "$1" "$2" "$channels")
}
# Holds when the seconds of sound between the times are at least LEAST, or
# below MOST.
sound_at_least() { # from to least
  sound_between "$1" "$2"
  awk -v s="$heard_seconds" -v l="$3" 'BEGIN { exit !(s >= l) }'
}
sound_below() { # from to most
  sound_between "$1" "$2"
  awk -v s="$heard_seconds" -v m="$3" 'BEGIN { exit !(s < m) }'
}
# Waits until the time T has come.
sleep_until() { # t
  wait_for=$(awk -v t="$1" -v n="$(wall_now)" 'BEGIN { d = t - n; print (d > 0 ? d : 0) }')
  sleep "$wait_for"
}

# The Play button's text in the highlight colour (green): lit.
green_in_play() {
  x_import -window "$wid" -crop "76x22+8+$((326 + menu))" +repage "$work/play_now.png"
  convert "$work/play_now.png" -fx "(g-r>0.3)?1:0" -format "%[fx:round(mean*w*h)]" info:
}
play_lit() { [ "$(green_in_play)" -gt 30 ]; }
play_plain() { [ "$(green_in_play)" -eq 0 ]; }
# The name shown is the one remembered as name_REF.
name_is() { # ref
  differs_from "name_$1" 320 20 244 188
  [ "$n" -le 40 ]
}
select_tree() { # thumbnail
  click_at $(thumbnail "$1")
  await 20 steady 320 20 244 188 || fail "the name of thumbnail $1 did not settle"
  await 30 steady 290 218 259 214 || fail "the preview of thumbnail $1 did not settle"
}

open_browser() { # folder
  start_browser "$1"
  await 60 menu_height || fail "no menu bar"
}

# ---- 1. Play, Play, Play ----------------------------------------------------------------

rm -f "$work/device"
$heard listen "$work/device" "$work/heard.txt" &
listener=$!
trap 'kill $listener 2> /dev/null' EXIT
await 30 test -e "$work/heard.txt" || fail "the listener did not start"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device"
open_browser "$plays"
select_tree $sine
remember name_sine 320 20 244 188
play_plain || fail "Play is lit before any play"

t1=$(wall_now)
click_at $play_button
await 10 play_lit || fail "Play is not lit during the first play"
shot play_1
sleep_until "$(plus $t1 2.5)"
t2=$(wall_now)
click_at $play_button
await 5 play_plain || fail "Play is still lit after the second click"
shot play_2
sleep_until "$(plus $t2 4.2)"
t3=$(wall_now)
click_at $play_button
await 10 play_lit || fail "Play is not lit during the third play"
shot play_3

# ---- 2. The click that stops a play is used up ---------------------------------------

# The sound is looked at afterwards: its tool may start slowly on a busy
# machine, and the clicks must come while the plays run.
sleep_until "$(plus $t3 2.5)"
before=$(visible)
t4=$(wall_now)
click_at $preview_centre
await 5 play_plain || fail "a click on the preview did not stop the play"
sleep 1.5
[ "$(visible)" -eq "$before" ] || fail "the click on the preview that stopped the play rendered"
name_is sine || fail "the name changed with the click on the preview"

sound_at_least "$t1" "$t2" 1 || fail "no sound after the first click: $heard_seconds s"
sound_below "$(plus $t2 1)" "$(plus $t2 4)" 0.25 ||
  fail "$heard_seconds s of sound in the 3 s from 1 s after the second click"
stopped=$heard_seconds
sound_at_least "$t3" "$t4" 1 || fail "no sound after the third click: $heard_seconds s"
echo "Play, Play, Play: sound, $stopped s of sound in the 3 s from 1 s after the stop, sound"
sound_below "$(plus $t4 1)" "$(wall_now)" 0.1 ||
  fail "$heard_seconds s of sound after the click on the preview"

click_at $play_button
await 10 play_lit || fail "Play is not lit"
sleep 1
click_at $(thumbnail $short_blend)
await 5 play_plain || fail "a click on a thumbnail did not stop the play"
sleep 1.5
name_is sine || fail "the click on a thumbnail that stopped the play selected it"
echo "the click that stops a play renders and selects nothing"

# ---- 3. An empty place of the page -----------------------------------------------------

click_at $(thumbnail $empty_place)
sleep 1
name_is sine || fail "a click on an empty place changed the name"
t5=$(wall_now)
click_at $play_button
await 10 play_lit || fail "Play after the empty place is not lit"
sleep_until "$(plus $t5 2.5)"
t6=$(wall_now)
click_at $play_button
await 5 play_plain || fail "Play did not stop"
sound_at_least "$t5" "$t6" 1 || fail "Play after the empty place played $heard_seconds s of sound"
echo "after a click on an empty place Play plays the tree named"

# ---- 4. Plays that end by themselves ---------------------------------------------------

for tree in $short_sine $short_blend; do
  select_tree $tree
  rest_pointer
  click_at $play_button
  await 10 play_lit || fail "Play of thumbnail $tree is not lit"
  rest_pointer
  await 20 play_plain || fail "Play of thumbnail $tree is still lit after its end"
  ended=$(wall_now)
  sleep 1
  sound_below "$ended" "$(wall_now)" 0.1 ||
    fail "$heard_seconds s of sound after the end of thumbnail $tree's play"
done
echo "the plays that end by themselves leave Play plain"
quit_browser "the plays"
kill "$listener" 2> /dev/null

# ---- 5. No sound device ------------------------------------------------------------------

# A driver that does not exist: the program has no device at all.
export SDL_AUDIODRIVER=none_at_all
open_browser "$plays"
select_tree $sine
status_said && fail "the status line speaks before the play"
click_at $play_button
await 10 play_lit || fail "a play without a sound device is not lit"
await 10 status_said || fail "the window does not say that the sound plays silently"
shot silent
click_at $play_button
await 5 play_plain || fail "the silent play did not stop"
grep -q "sound plays silently" "$work/out.txt" || fail "standard error does not say it either"
quit_browser "the silent play"
echo "without a sound device the play runs and the window says so"
echo "browser_play_check passed"
