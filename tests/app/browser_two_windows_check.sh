# Two browser windows, each acting on its own tree, as a user meets them:
#  1. Window A starts on a copy of the Gallery with "Julia set.kovr"
#     selected; File > New Browser opens window B on the examples, its
#     first tree selected. In A, a click on the preview renders A's tree on
#     the whole screen (the render, scaled down, looks like A's preview and
#     not like B's); Escape closes it and A's preview comes back. A's Play
#     draws frames in A's preview that look like A's tree, and after the
#     play A's preview still does.
#  2. In B, a click on its second thumbnail; then the same in A (the click
#     on A's preview closing the render this time): B's read of a tree comes
#     both before and after A's Play.
#  3. A third window, opened from B, its third thumbnail clicked, changes
#     nothing of the first two: A and B still name, show, render and play
#     their own trees.
# Each picture compared is kept in the work folder (render_*.png,
# play_*.png, and the looks_*.png they were compared by).
# usage: sh browser_two_windows_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/trees"
cp -r "$examples/Gallery" "$work/trees/Gallery" || { echo "FAIL: no Gallery examples"; exit 1; }
julia="$work/trees/Gallery/Julia set.kovr"
[ -f "$julia" ] || { echo "FAIL: no \"Julia set.kovr\" in the Gallery"; exit 1; }
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

if xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; then
  manager=yes
else
  manager=no
fi

# ---- Windows --------------------------------------------------------------------------------

browsers() { xdotool search --onlyvisible --name "^Kovrelin Browser$" 2> /dev/null; }
browser_count_is() { [ "$(browsers | wc -l)" -eq "$1" ]; }

# The browser window above the others: the last of the manager's stacking
# list, or on a bare server the first one the root lists (its children top
# first).
on_top() { # window
  if [ "$manager" = yes ]; then
    top=$(xprop -root _NET_CLIENT_LIST_STACKING 2> /dev/null | sed 's/.*[#,] //')
  else
    top=$(xwininfo -root -children | awk '/"Kovrelin Browser"/ { print $1; exit }')
  fi
  [ -n "$top" ] && [ "$((top))" -eq "$1" ]
}
# Makes WINDOW the one the layout's functions act on ($wid) and brings it
# above the others, as a user's click on it would; its insides are looked at
# once they are drawn again.
bring_up() { # window
  wid=$1
  if [ "$manager" = yes ]; then
    xdotool windowactivate --sync "$wid" 2> /dev/null
  else
    xdotool windowraise "$wid"
  fi
  await 10 on_top "$wid" || fail "window $wid did not come above the others"
  await 20 steady $preview_box || fail "window $wid's preview was not drawn again when raised"
}
# File > New Browser in the window $wid (the File menu, the menu bar's
# second, opens as a window of the program's own); the new window becomes
# $wid.
new_browser() {
  count=$(browsers | wc -l)
  shown=$(browsers)
  before=$(visible)
  xdotool mousemove --window "$wid" 145 12 click 1
  await 10 popup_open || fail "the File menu did not open"
  xdotool key Down Return
  await 30 browser_count_is $((count + 1)) || fail "File > New Browser opened no window"
  wid=$(browsers | grep -v -x -F "$shown" | head -n 1)
}

# ---- Looks ----------------------------------------------------------------------------------

# The preview shows a picture: hardly any of its pixels are the window's
# background (an empty box, or one that says the tree's name, while it is
# drawn).
preview_drawn() {
  remember drawn_now $preview_box
  background=$(convert "$work/drawn_now.png" -fuzz 3% -fill white -opaque "#303034" \
                 -fill black +opaque white -format "%[fx:round(100*mean)]" info:)
  [ "$background" -le 10 ]
}
# The window has drawn its tree: the preview shows a picture and stays so.
settled() { preview_drawn && steady $preview_box; }

# A picture's look, to compare pictures of different sizes: its top 210
# rows of 218 (a full-screen render's last rows hold its time) at a fifth
# of the preview's size. From the crop $work/NAME.png to looks_NAME.png.
look() { # name
  w=$(identify -format %w "$work/$1.png")
  h=$(identify -format %h "$work/$1.png")
  convert "$work/$1.png" -crop "${w}x$((h * 210 / 218))+0+0" +repage -resize 58x42! \
    "$work/looks_$1.png"
}
# How unlike two looks are: their RMS difference, 0 (same) to 1.
unlike() { # name name
  compare -metric RMSE "$work/looks_$1.png" "$work/looks_$2.png" null: 2>&1 |
    sed 's/.*(\(.*\))/\1/'
}
# The picture NAME looks like OWN rather than OTHER: less than half as
# unlike the one as the other ($near and $far).
looks_like() { # name own other
  look "$1"
  near=$(unlike "$1" "$2")
  far=$(unlike "$1" "$3")
  awk -v near="$near" -v far="$far" 'BEGIN { exit !(2 * near < far) }'
}
# The check tells two trees apart only when their looks are unlike.
tell_apart() { # name name
  apart=$(unlike "$1" "$2")
  awk -v d="$apart" 'BEGIN { exit !(d > 0.15) }' ||
    fail "the trees $1 and $2 look too much alike to be told apart ($apart)"
}
# The preview as the window shows it now, kept as NAME and its look.
keep_preview() { # name
  remember "$1" $preview_box
  look "$1"
}

# A click on thumbnail K of the window $wid names another tree, and the
# preview shows it once drawn (the preview is emptied with the new name).
choose_thumbnail() { # k what
  remember name_before 320 20 244 188
  click_at $(thumbnail "$1")
  rest_pointer
  name_changed() { differs_from name_before 320 20 244 188; [ "$n" -gt 40 ]; }
  await 20 name_changed || fail "a click on $2 did not name another tree"
  await 60 settled || fail "$2 was not drawn in the preview"
}

# ---- A window's own tree ----------------------------------------------------------------------

# The window $wid names and shows the tree it was given: its name and its
# preview as kept in name_OWN and OWN.
shows_own() { # own other
  differs_from "name_$1" 320 20 244 188
  [ "$n" -le 40 ] || fail "$1's window no longer names its tree: $n pixels differ"
  keep_preview "now_$1"
  looks_like "now_$1" "$1" "$2" || fail "$1's preview looks like $2's tree ($near, $far)"
}

# A click on the preview of the window $wid renders its tree on the whole
# screen; CLOSE (Escape or click) closes it and the window's preview comes
# back.
renders_own() { # own other step close
  before=$(visible)
  click_at $preview_centre
  await 60 popup_open || fail "$3: no full-screen render from $1's preview"
  await "$render_seconds" screen_render_done || fail "$3: $1's full-screen render did not finish"
  cp "$work/screen.png" "$work/render_$3.png"
  looks_like "render_$3" "$1" "$2" ||
    fail "$3: the full-screen render from $1's preview is not $1's tree" \
         "($near from $1's preview, $far from $2's; render_$3.png)"
  echo "$3: the full-screen render is $1's tree ($near from its preview, $far from $2's)"
  if [ "$4" = Escape ]; then
    xdotool key Escape
  else
    xdotool mousemove 500 400 sleep 0.2 mousedown 1 sleep 0.15 mouseup 1
  fi
  popup_closed() { [ "$(visible)" -eq "$before" ]; }
  await 20 popup_closed || fail "$3: $4 did not close the full-screen render"
  bring_up "$wid"
  still=$1
  preview_back() { differs_from "$still" $preview_box; [ "$n" -le 50 ]; }
  await 30 preview_back || fail "$3: $1's preview differs in $n pixels after the render"
}

# The Play button's text in the highlight colour (green): a play runs.
green_in_play() {
  x_import -window "$wid" -crop "76x22+8+$((326 + menu))" +repage "$work/play_now.png"
  convert "$work/play_now.png" -fx "(g-r>0.3)?1:0" -format "%[fx:round(mean*w*h)]" info:
}
play_lit() { [ "$(green_in_play)" -gt 30 ]; }
play_plain() { [ "$(green_in_play)" -eq 0 ]; }
# The play has drawn in the preview: it differs from the still picture (the
# frames are drawn smaller and scaled up, even those of a still tree).
play_drew() { # own step
  remember "play_$2" $preview_box
  n=$(crop_difference "$1" "play_$2")
  [ "$n" -gt 100 ]
}
# Play in the window $wid draws frames of its own tree in its preview; a
# second click on Play stops it, and the preview still shows its tree.
plays_own() { # own other step
  click_at $play_button
  await 20 play_lit || fail "$3: $1's Play is not lit"
  await 30 play_drew "$1" "$3" || fail "$3: $1's Play drew nothing in its preview"
  looks_like "play_$3" "$1" "$2" ||
    fail "$3: $1's Play shows another tree ($near from $1's preview, $far from $2's; play_$3.png)"
  echo "$3: $1's Play shows $1's tree ($near from its preview, $far from $2's)"
  rest_pointer
  if play_lit; then
    click_at $play_button
    await 10 play_plain || fail "$3: $1's Play did not stop"
  fi
  rest_pointer
  keep_preview "after_play_$3"
  looks_like "after_play_$3" "$1" "$2" ||
    fail "$3: after its Play, $1's preview shows another tree ($near, $far)"
}

# ---- 1. A, then B: A renders and plays its own tree -------------------------------------

start_browser "$julia"
A=$wid
await 60 menu_height || fail "no menu bar"
await 120 settled || fail "window A never showed its preview"
remember name_A 320 20 244 188
keep_preview A

new_browser
B=$wid
await 120 settled || fail "window B never showed its preview"
rest_pointer
keep_preview B_first
tell_apart A B_first

bring_up "$A"
shows_own A B_first
renders_own A B_first "after New Browser" Escape
plays_own A B_first "after New Browser"

# ---- 2. A click in B, then A again ----------------------------------------------------------

bring_up "$B"
choose_thumbnail 1 "B's second thumbnail"
remember name_B 320 20 244 188
keep_preview B
tell_apart A B

bring_up "$A"
shows_own A B
renders_own A B "after a click in B" click
plays_own A B "after a click in B"

# ---- 3. A third window ---------------------------------------------------------------------

bring_up "$B"
new_browser
await 120 settled || fail "window C never showed its preview"
choose_thumbnail 2 "C's third thumbnail"

bring_up "$A"
shows_own A B
renders_own A B "A after a third window" Escape
plays_own A B "A after a third window"
bring_up "$B"
shows_own B A
renders_own B A "B after a third window" click
plays_own B A "B after a third window"

bring_up "$A"
quit_browser "three windows"
echo "browser_two_windows_check passed"
