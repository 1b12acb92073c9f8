# Play with two browser windows, and the status line after a play, as a
# user meets them on the GTK layer under a virtual display; the sound goes
# to SDL's disk audio driver and is read as it comes (sound_heard.py):
#  1. A start on the trees' folder, quit, leaves it in the preferences; the
#     next start and File > New Browser then show it in two windows, A and
#     B, set side by side. A's tree is "Sine 220 Hz", B's "Moving ripples".
#  2. Play in A, then Play in B: B's Play is lit and its preview plays, A's
#     Play is plain and its sound stops; a second click in B stops B's play.
#  3. Play in B, then Play in A: A's Play is lit and its sound plays, B's
#     Play is plain and its preview stands still; a second click in A stops
#     A's play.
#  4. Play in A ("Moving ripples"), then a click on B's Open as soon as
#     the play shows: A's play is shown stopped within 1 s
#     (play_stop_timer.py), and only then B says why it cannot open the
#     tree (no tree editor runs), in an alert that Return closes.
#  5. Without a sound device the window says during a play that the sound
#     plays silently, and no longer once the play has ended, stopped by a
#     click or at its end.
#  6. Three windows, A, B and C, on a folder of a Gallery movie tree and
#     the Patterns; while A plays, B's "Patterns" button and C's Play reach
#     the program in one batch (it is stopped while they are sent): once the
#     plays are over B shows the Patterns, its thumbnails and its preview
#     drawn. Then B's Play and a key in one batch during A's play: B plays.
# Screenshots: both_playing_*.png, silent_*.png, batch_patterns.png in the
# work folder.
# usage: sh browser_play_two_windows_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/trees/Plays"
plays="$work/trees/Plays"
cp "$examples/Blends/Moving ripples.kovr" "$examples/Sound/Sine 220 Hz.kovr" "$plays/" ||
  { echo "FAIL: no Blends or Sound examples"; exit 1; }
# A play of four seconds: the animation's length (frames at 25 a second, a
# big-endian i32 at byte 18,916 of the tree file) made 100.
cp "$plays/Sine 220 Hz.kovr" "$plays/Short sine.kovr"
printf '\000\000\000\144' | dd of="$plays/Short sine.kovr" bs=1 seek=18916 conv=notrunc 2> /dev/null
# Thumbnails in name order.
moving=0 short_sine=1 sine=2
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
heard="python3 $(dirname "$0")/sound_heard.py"

# ---- Windows, buttons, sound ----------------------------------------------------------------

browsers() { xdotool search --onlyvisible --name "^Kovrelin Browser$" 2> /dev/null; }
# The layout functions act on window WINDOW.
in_window() { # window
  wid=$1
}
# Pixels of window WINDOW's Play text in the highlight colour (green).
play_green() { # window
  x_import -window "$1" -crop "76x22+8+$((326 + menu))" +repage "$work/play_green.png"
  convert "$work/play_green.png" -fx "(g-r>0.3)?1:0" -format "%[fx:round(mean*w*h)]" info:
}
playing() { [ "$(play_green "$1")" -gt 30 ]; }
not_playing() { [ "$(play_green "$1")" -eq 0 ]; }
# Window WINDOW's preview changes: a play draws its frames there.
preview_moves() { # window
  in_window "$1"
  ! steady $preview_box
}
preview_still() { # window
  in_window "$1"
  steady $preview_box && steady $preview_box
}
play_in() { # window
  in_window "$1"
  click_at $play_button
}
# The wall clock, as the sound's times are noted (the waits count on the
# check's clock, now).
wall_now() { date +%s.%N; }
# Seconds of sound (the sine plays mono) between two wall times; and times.
sound_seconds() { $heard seconds "$work/heard.txt" "$1" "$2" 1; }
later() { echo "$1 + $2" | bc; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# ---- 1. Two windows on the trees --------------------------------------------------------------

start_browser "$plays"
await 60 menu_height || fail "no menu bar"
quit_browser "the start that leaves the folder in the preferences"

# The sound goes to SDL's disk driver, whose file sound_heard.py reads.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device"
$heard listen "$SDL_DISKAUDIOFILE" "$work/heard.txt" &
listener=$!
trap 'kill $listener 2> /dev/null' EXIT
await 30 test -e "$work/heard.txt" || fail "the listener did not start"
start_browser "$work/trees"
A=$wid
await 60 menu_height || fail "no menu bar"
before=$(visible)
xdotool mousemove --window "$A" 145 12 click 1
await 10 popup_open || fail "the File menu did not open"
xdotool key Down Return
second_shown() { B=$(browsers | grep -v -x "$A" | head -n 1); [ -n "$B" ]; }
await 30 second_shown || fail "File > New Browser opened no window"
xdotool windowmove "$A" 0 0 windowmove "$B" 700 0
await 120 preview_still "$A" || fail "window A's preview never settled"
await 120 preview_still "$B" || fail "window B's preview never settled"
in_window "$A"
click_at $(thumbnail $sine)
await 60 preview_still "$A" || fail "A's preview of the sine never settled"
not_playing "$A" && not_playing "$B" || fail "Play is lit before any play"

# ---- 2. Play in A, then Play in B --------------------------------------------------------------

play_in "$A"
await 10 playing "$A" || fail "A's Play is not lit"
t1=$(wall_now)
sleep 2.5
t2=$(wall_now)
play_in "$B"
await 10 playing "$B" || fail "Play in B while A plays did not play B's tree"
await 10 not_playing "$A" || fail "A's Play is still lit after Play in B"
preview_moves "$B" || fail "B's Play is lit but its preview does not play"
x_import -window root "$work/both_playing_B.png"
sleep 3.5
a_heard=$(sound_seconds "$t1" "$t2")
below 1 "$a_heard" || fail "A's play gave $a_heard s of sound"
a_after=$(sound_seconds "$(later "$t2" 1)" "$(wall_now)")
below "$a_after" 0.25 || fail "A's sound went on after Play in B: $a_after s"
playing "$B" || fail "B's play ended by itself"
play_in "$B"
await 10 not_playing "$B" || fail "a second click in B did not stop B's play"
await 10 preview_still "$B" || fail "B's preview still plays after the second click"
not_playing "$A" || fail "the second click in B played A"
echo "Play in A, then in B: B plays ($a_heard s of A's sound before, $a_after s after)," \
     "a second click stops it"

# ---- 3. Play in B, then Play in A --------------------------------------------------------------

play_in "$B"
await 10 playing "$B" || fail "B's Play is not lit"
await 10 preview_moves "$B" || fail "B's preview does not play"
t3=$(wall_now)
play_in "$A"
await 10 playing "$A" || fail "Play in A while B plays did not play A's tree"
await 10 not_playing "$B" || fail "B's Play is still lit after Play in A"
await 10 preview_still "$B" || fail "B's preview still plays after Play in A"
x_import -window root "$work/both_playing_A.png"
sleep 3
t4=$(wall_now)
play_in "$A"
await 10 not_playing "$A" || fail "a second click in A did not stop A's play"
a_heard=$(sound_seconds "$t3" "$t4")
below 1 "$a_heard" || fail "A's play after B's gave $a_heard s of sound"
sleep 2
a_after=$(sound_seconds "$(later "$t4" 1)" "$(wall_now)")
below "$a_after" 0.1 || fail "A's sound went on after the second click: $a_after s"
not_playing "$B" || fail "the second click in A played B"
echo "Play in B, then in A: A plays ($a_heard s of sound), a second click stops it"

# ---- 4. Play in A, then B's Open -----------------------------------------------------------------

open_button="128 337"
timer="python3 $(dirname "$0")/play_stop_timer.py"
before=$(visible)
# A plays "Moving ripples", whose frames the timer sees.
in_window "$A"
click_at $(thumbnail $moving)
await 60 preview_still "$A" || fail "A's preview of the ripples never settled"
# B's Open on the screen (where the pointer is when put there), and the
# pointer on A's Play.
set -- $open_button
xdotool mousemove --window "$B" "$1" "$(($2 + menu))"
eval "$(xdotool getmouselocation --shell)"
open_on_screen="$X,$Y"
in_window "$A"
set -- $play_button
xdotool mousemove --window "$A" "$1" "$(($2 + menu))"
stopped_at=$($timer "$A" "$menu" "click-at:$open_on_screen") ||
  fail "the play in A, stopped by B's Open: $stopped_at"
at_most "$stopped_at" 1 || fail "A's play was shown stopped $stopped_at s after the click on B's Open"
alert_shown() { alert=$(xdotool search --onlyvisible --name "^Alert$" 2> /dev/null | head -n 1 | grep .); }
await 20 alert_shown || fail "no alert from B's Open after A's play"
x_import -window root "$work/open_alert.png"
xdotool windowfocus --sync "$alert" key Return
popup_closed() { [ "$(visible)" -eq "$before" ]; }
await 10 popup_closed || fail "Return did not close B's alert"
echo "Play in A, then B's Open: A shown stopped after $stopped_at s, then B's alert"
in_window "$A"
quit_browser "two windows"
kill "$listener" 2> /dev/null

# ---- 5. The status line after a play heard nowhere ---------------------------------------------

# A driver that does not exist: the program has no device at all.
export SDL_AUDIODRIVER=none_at_all
# Pixels of white text in the status line, the window's bottom 26 rows.
status_white() {
  shot status
  convert "$work/status.png" -gravity south -crop x26+0+0 +repage \
    -fuzz 10% -fill black +opaque white -fill white -opaque white \
    -format "%[fx:round(mean*w*h)]" info:
}
says_silent() { [ "$(status_white)" -gt 100 ]; }
says_nothing() { [ "$(status_white)" -le 100 ]; }
start_browser "$work/trees"
await 60 menu_height || fail "no menu bar"
for tree in $sine $short_sine; do
  click_at $(thumbnail $tree)
  await 60 preview_still "$wid" || fail "the preview of thumbnail $tree never settled"
  says_nothing || fail "the status line speaks before the play of thumbnail $tree"
  play_in "$wid"
  await 10 playing "$wid" || fail "the silent play of thumbnail $tree is not lit"
  await 10 says_silent || fail "the window does not say that thumbnail $tree plays silently"
  shot "silent_$tree"
  if [ "$tree" = "$sine" ]; then
    play_in "$wid"
    how="stopped by a click"
  else
    how="at its end"
  fi
  await 30 not_playing "$wid" || fail "the silent play of thumbnail $tree did not end $how"
  await 10 says_nothing ||
    fail "the status line still says that the sound plays silently after the play ended $how"
  shot "silent_ended_$tree"
  echo "a play heard nowhere is said while it plays, and not after it ended $how"
done
quit_browser "the silent plays"
# ---- 6. Clicks and keys that reach the program in one batch during a play ---------------------

# A folder of a Gallery movie tree (played 4 s) and the Patterns.
three="$work/three"
mkdir -p "$three/Gallery"
movie_tree="$three/Gallery/Movie of ripples, twirled.kovr"
cp "$examples/Gallery/Movie of ripples, twirled.kovr" "$examples/Gallery/Ripples movie.mov" \
  "$three/Gallery/" || fail "no Gallery movie example"
printf '\000\000\000\144' | dd of="$movie_tree" bs=1 seek=18916 conv=notrunc 2> /dev/null
cp -r "$examples/Patterns" "$three/" || fail "no Patterns examples"
# A first start leaves the folder in the preferences, where new windows
# find it.
start_browser "$three"
await 60 menu_height || fail "no menu bar"
quit_browser "the start that leaves the three windows' folder in the preferences"
start_browser "$three"
A=$wid
await 60 menu_height || fail "no menu bar"
# File > New Browser from A; sets $W to the window it opened.
new_browser() { # windows already open...
  before=$(visible)
  xdotool mousemove --window "$A" 145 12 click 1
  await 10 popup_open || fail "the File menu did not open"
  xdotool key Down Return
  opened() { W=$(browsers | grep -v -x $(printf -- '-e %s ' "$@") | head -n 1); [ -n "$W" ]; }
  await 30 opened "$@" || fail "File > New Browser opened no window"
}
# Each window is set beside the others as it opens: none covers A's menu.
xdotool windowmove "$A" 0 0
new_browser "$A"
B=$W
xdotool windowmove "$B" 700 0
new_browser "$A" "$B"
C=$W
xdotool windowmove "$C" 1400 0
for w in "$A" "$B" "$C"; do
  await 120 preview_still "$w" || fail "window $w's preview never settled"
done
# The inputs given reach the program in one batch: it is stopped while
# xdotool sends them.
in_one_batch() { # command...
  held=$(program_pid)
  kill -STOP "$held"
  "$@"
  kill -CONT "$held"
}
click_in() { # window layout-x layout-y
  xdotool mousemove --window "$1" "$2" $(($3 + menu)) mousedown 1 mouseup 1
}
patterns_and_play() {
  click_in "$B" $(folder_button 1)
  click_in "$C" $play_button
}
play_and_key() {
  click_in "$B" $play_button
  xdotool windowfocus "$B" key space
}
# Window B shows the Patterns: its button lit, its first thumbnail and its
# preview drawn.
b_shows_patterns() {
  in_window "$B"
  [ "$(highlighted_button)" -eq 1 ] && thumbnail_drawn && preview_has_picture
}
thumbnail_drawn() {
  convert -size 52x39 "xc:rgb(48,48,52)" "$work/empty_thumb.png"
  differs_from empty_thumb $(thumb_box 0)
  [ "$n" -gt 1000 ]
}
none_playing() { not_playing "$A" && not_playing "$B" && not_playing "$C"; }

play_in "$A"
await 10 playing "$A" || fail "A's Play is not lit"
in_one_batch patterns_and_play
await 10 not_playing "$A" || fail "A's play did not stop for the batch"
await 60 none_playing || fail "the plays did not end"
await 60 b_shows_patterns || fail "B does not show the Patterns once the plays are over"
in_window "$B"
shot batch_patterns
echo "B's Patterns and C's Play in one batch during A's play: B shows the Patterns after the plays"

in_window "$B"
click_at $(folder_button 0)
await 60 preview_still "$B" || fail "B's preview of the Gallery never settled"
play_in "$A"
await 10 playing "$A" || fail "A's Play is not lit again"
in_one_batch play_and_key
await 10 playing "$B" || fail "B's Play with a key in one batch did not play B"
await 10 preview_moves "$B" || fail "B's Play is lit but its preview does not play"
not_playing "$A" || fail "A still plays after the batch"
await 60 none_playing || fail "B's play did not end"
echo "B's Play and a key in one batch during A's play: B plays"
in_window "$A"
quit_browser "three windows"
echo "browser_play_two_windows_check passed"
