# Where the browser's items are and how its display checks look at them;
# sourced after browser_check_lib.sh ($work, $wid set). Coordinates are the
# layout's, below the menu bar ($menu, found by menu_height).

# The menu bar ends where the right edge's column turns background-coloured.
menu_height() {
  shot start
  menu=$(convert "$work/start.png" -crop 1x80+636+0 +repage txt:- |
           awk -F'[,:]' '/#303034/ { print $2; exit }')
  [ -n "$menu" ]
}
thumbnail() { # index -> centre "x y"
  echo "$((178 + 57 * ($1 % 8) + 26)) $((8 + 43 * ($1 / 8) + 19))"
}
thumb_box() { # index -> "w h x y"
  echo "52 39 $((178 + 57 * ($1 % 8))) $((8 + 43 * ($1 / 8)))"
}
folder_button() { # index -> centre "x y"
  echo "$((46 + 81 * ($1 / 11))) $((43 + 26 * ($1 % 11)))"
}
preview_box="290 218 259 214"
play_button="46 337"
preview_centre="404 323"

click_at() { # layout x y
  xdotool mousemove --window "$wid" "$1" $(($2 + menu)) sleep 0.2 mousedown 1 sleep 0.15 mouseup 1
}
# Moves the pointer to the window's empty bottom-right corner.
rest_pointer() { xdotool mousemove --window "$wid" 630 $((430 + menu)); }
crop() { # image name w h x y
  convert "$work/$1.png" -crop "$3x$4+$5+$(($6 + menu))" +repage "$work/$2.png"
}
# Pixels of two crops that differ (fuzz 2%).
crop_difference() {
  pixels_differing 2% "$work/$1.png" "$work/$2.png"
}
# Saves the box's pixels, as the window shows them now, as NAME.
remember() { # NAME w h x y
  x_import -window "$wid" -crop "$2x$3+$4+$(($5 + menu))" +repage "$work/$1.png"
}
# Sets $n to the pixels of the box that now differ from the crop NAME.
differs_from() { # NAME w h x y
  remember "$1_now" "$2" "$3" "$4" "$5"
  n=$(crop_difference "$1" "$1_now")
}

visible() { xdotool search --onlyvisible --class kovrelin-browser | wc -l; }
# The full-screen render (or another of the program's windows) shows above
# the one browser window.
render_open() { [ "$(visible)" -gt 1 ]; }
# The preview shows a picture: most of its box differs from the background.
preview_has_picture() {
  # The empty box is made once: a wait looks many times.
  [ -s "$work/empty_preview.png" ] ||
    convert -size 290x218 "xc:rgb(48,48,52)" "$work/empty_preview.png"
  differs_from empty_preview $preview_box
  [ "$n" -gt 30000 ]
}
# A window more than $before (a full-screen render) is open.
popup_open() { [ "$(visible)" -gt "$before" ]; }
# The full-screen render has finished: its "Time" band (white text on
# black) fills the screen's bottom rows.
screen_render_done() {
  x_import -window root "$work/screen.png"
  white=$(convert "$work/screen.png" -gravity south -crop x26+0+0 +repage \
            -fuzz 10% -fill black +opaque white -format "%[fx:mean*w*h]" info:)
  [ "${white%%.*}" -gt 20 ]
}
# The box shows the same pixels a second apart (a render has ended, the
# clicks sent have been answered). A second, not less: the looks take a few
# milliseconds, and a loaded machine may leave the window still for a
# moment between two boxes, or between two clicks answered.
steady() { # w h x y
  remember steady_was "$@"
  sleep 1
  differs_from steady_was "$@"
  [ "$n" -eq 0 ]
}
# The full-screen render waits for a click once it has drawn: clicks it,
# then holds once the windows are back to $before.
render_closed_by_click() {
  xdotool mousemove 500 400 sleep 0.3 mousedown 1 sleep 0.2 mouseup 1
  sleep 1
  [ "$(visible)" -eq "$before" ]
}

# Layout regions "name:w h x y" below the menu bar: the subfolder buttons,
# the thumbnails, the selected file's name, the preview.
regions="folders:158 282 8 32
thumbs:451 168 178 8
name:320 20 244 188
preview:290 218 259 214"

# The window shows, in the regions named, what the reference shows (saved
# by remember as ref_REFERENCE_REGION); $bad names those that differ.
like() { # reference region...
  ref=$1
  shift
  bad=""
  for r in "$@"; do
    box=$(echo "$regions" | sed -n "s/^$r://p")
    differs_from "ref_${ref}_$r" $box
    [ "$n" -le 40 ] || bad="$bad $r"
  done
  [ -z "$bad" ]
}

# How many of the first COUNT subfolder buttons show a label: text pixels
# inside the button, off its grey.
labelled_buttons() { # count
  shot buttons
  with_label=0
  for k in $(seq 0 $(($1 - 1))); do
    set -- $(folder_button "$k")
    ink=$(convert "$work/buttons.png" -crop "60x12+$(($1 - 30))+$(($2 + menu - 6))" +repage \
            -fuzz 8% -fill black -opaque "#88888A" -fill white +opaque black \
            -format "%[fx:mean*w*h]" info:)
    [ "${ink%.*}" -gt 15 ] && with_label=$((with_label + 1))
  done
  echo "$with_label"
}

# The subfolder button whose frame has the highlight colour: its index, or
# -1.
highlighted_button() {
  shot buttons
  # One convert for the 22 buttons: the window's shot coloured once, then a
  # crop of each button, whose counts come one a line in the buttons' order.
  crops=""
  for k in $(seq 0 21); do
    set -- $(folder_button "$k")
    crops="$crops ( -clone 0 -crop 78x24+$(($1 - 40))+$(($2 + menu - 12)) +repage )"
  done
  # $crops unquoted: each of its words is an argument of its own.
  convert "$work/buttons.png" -fuzz 8% -fill white -opaque "#36977E" -fill black +opaque white \
    $crops -delete 0 -format "%[fx:mean*w*h]\n" info: |
    awk -v lit=-1 '$1 > 100 { lit = NR - 1 } END { print lit }'
}

# Quits as a user does, with the key typed into the focused window; the
# program must end cleanly.
quit_browser() { # what
  xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
  ended_cleanly "$1"
}
open_browser() { # [path]
  start_browser "$@"
  await 60 menu_height || fail "no menu bar"
}
# A check's own step after a reference is kept (the window still open).
after_reference() { :; }
# A fresh start's window on the folder, kept as ref_NAME_<region>.
reference() { # name folder
  open_settled "$2"
  echo "$regions" | while IFS=: read -r r box; do
    remember "ref_$1_$r" $box
  done
  after_reference "$1"
  quit_browser "the fresh start on $2"
}

# Whether the first thumbnail is drawn: its box differs from the page's
# background.
first_thumbnail_drawn() {
  convert -size 52x39 "xc:rgb(48,48,52)" "$work/background.png"
  shot drawn
  crop drawn t0 $(thumb_box 0)
  [ "$(crop_difference t0 background)" -gt 1000 ]
}
# The Play button's text in the highlight colour (green): a play runs.
play_lit() {
  x_import -window "$wid" -crop "76x22+8+$((326 + menu))" +repage "$work/play_now.png"
  [ "$(convert "$work/play_now.png" -fx "(g-r>0.3)?1:0" -format "%[fx:round(mean*w*h)]" info:)" \
    -gt 30 ]
}
# Looks at the Play button until it is at rest, for at most 10 s from
# $sent; prints how long after $sent the look that found it so began.
at_rest_after_sent() {
  while :; do
    looked=$(now)
    play_lit || break
    at_most "$(seconds_since "$sent")" 10 || return 1
    sleep 0.05
  done
  echo "$looked - $sent" | bc
}
# White text in the status line at the window's bottom.
status_said() {
  shot status
  white=$(convert "$work/status.png" -gravity south -crop x26+0+0 +repage \
            -fuzz 10% -fill black +opaque white -fill white -opaque white \
            -format "%[fx:round(mean*w*h)]" info:)
  [ "$white" -gt 100 ]
}
