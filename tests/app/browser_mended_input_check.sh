# An input refused when its tree was read and mended since is rendered and
# played as it is now, on the GTK layer under a virtual display. Copies of
# the Gallery's movie tree: t.kovr naming t.mp4, which holds a line of
# text, and its twin u.kovr naming u.mp4, the Gallery's movie from the
# start.
#  1. Render to Screen (a click on the preview) of u: the twin's render.
#  2. t selected (its preview labelled), the movie copied over t.mp4, then
#     Render to Screen: the render is the twin's, and its line says the
#     time only, no refusal; the window then draws t's thumbnail as u's.
#     The same with the movie renamed over t.mp4 (t.mp4 a text again, t
#     read again by a selection of u and t).
#  3. The same for Play: the window's status line says nothing while the
#     mended tree plays.
#  4. The movie cut to 0 bytes: Play says why its input is refused on the
#     status line; the movie put back: Play says nothing.
# usage: sh browser_mended_input_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/trees" || exit 1
trees="$work/trees"
cp "$examples/Gallery/Ripples movie.mov" "$work/good.mov" ||
  { echo "FAIL: no movie in the Gallery"; exit 1; }
echo "a line of text" > "$trees/t.mp4"
cp "$work/good.mov" "$trees/u.mp4"
python3 "$(dirname "$0")/tree_naming.py" "$examples" "$trees/t.kovr=t.mp4" "$trees/u.kovr=u.mp4" ||
  { echo "FAIL: no trees made"; exit 1; }
t_tree=0 u_tree=1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

select_tree() { # thumbnail
  click_at $(thumbnail "$1")
  await 60 steady 320 20 244 188 || fail "the name of thumbnail $1 did not settle"
  await "$render_seconds" steady $preview_box || fail "the preview of thumbnail $1 did not settle"
}
# t.mp4 a text again, and t read again with it: refused at its read.
spoil_and_read_t() {
  echo "a line of text" > "$trees/t.mp4"
  select_tree $u_tree
  select_tree $t_tree
}
mend_by_copy() { cp "$work/good.mov" "$trees/t.mp4"; }
mend_by_rename() {
  cp "$work/good.mov" "$trees/t.mp4.part"
  mv "$trees/t.mp4.part" "$trees/t.mp4"
}

# An image's bottom 26 rows (IMAGE_line) and the rest (IMAGE_top): the
# full-screen render's line, once it has finished, and its picture.
split_render() { # image
  convert "$work/$1.png" -gravity south -crop 100000x26+0+0 +repage "$work/$1_line.png"
  convert "$work/$1.png" -gravity south -chop 0x26 +repage "$work/$1_top.png"
}
# The full-screen render has finished: its line, white text on black, fills
# the screen's bottom rows (a picture there, or a black not yet drawn,
# holds other colours, or no white).
render_finished() {
  x_import -window root "$work/screen.png"
  split_render screen
  other=$(convert "$work/screen_line.png" -fuzz 15% -transparent black -transparent white \
            -alpha extract -format "%[fx:round(100*mean)]" info:)
  white=$(convert "$work/screen_line.png" -fuzz 10% -fill black +opaque white \
            -format "%[fx:round(mean*w*h)]" info:)
  [ "$other" -le 5 ] && [ "$white" -gt 20 ]
}
# The selected tree's full-screen render, kept as NAME.png once finished;
# then closed by Escape.
render_as() { # name
  before=$(visible)
  click_at $preview_centre
  await 60 popup_open || fail "$1: no full-screen render"
  await "$render_seconds" render_finished || fail "$1: the render did not finish"
  cp "$work/screen.png" "$work/$1.png"
  split_render "$1"
  xdotool key Escape
  render_closed() { [ "$(visible)" -eq "$before" ]; }
  await 30 render_closed || fail "$1: Escape did not close the finished render"
  await "$render_seconds" steady $preview_box || fail "$1: the preview did not settle after it"
}
# The width of the render's line's text: the time alone is a few digits
# wide; a refusal said after it runs far on.
line_width() {
  convert "$work/$1_line.png" -fuzz 10% -fill black +opaque white -format "%@" info: |
    cut -dx -f1
}
render_like_twin() { # name
  differing=$(crop_difference twin_top "$1_top")
  [ "$differing" -le 2000 ] || fail "$1: the render differs from the twin's in $differing pixels"
  width=$(line_width "$1") twin_width=$(line_width twin)
  [ "$width" -le $((twin_width + 40)) ] ||
    fail "$1: the render's line is $width pixels wide, the twin's $twin_width: a refusal said"
  echo "$1: rendered as the twin ($differing pixels differ), its line $width pixels wide" \
    "($twin_width)"
}
thumbnails_alike() {
  shot page
  crop page thumb_t $(thumb_box $t_tree)
  crop page thumb_u $(thumb_box $u_tree)
  [ "$(crop_difference thumb_t thumb_u)" -le 40 ]
}

# The Play button's text in the highlight colour (green): lit.
play_at_rest() { ! play_lit; }
# The window's status line (its bottom 26 rows), left of the preview,
# which plays above its other end, as it shows now, as NAME: a notice
# darkens the whole line.
status_line() { # name
  shot status_now
  convert "$work/status_now.png" -gravity southwest -crop 250x26+0+0 +repage "$work/$1.png"
}
# Plays the selected tree; once it shows a frame, looks at the status line
# a few times while it plays and sets $said to the fewest of its pixels
# that differed from the line before the play (the look kept as
# line_NAME): what the play says of its inputs stays while it plays, what
# it said while it read them again (a busy machine reads slowly) goes as
# it starts. Then stops it with Escape.
play_as() { # name
  status_line line_before
  remember still_preview $preview_box
  click_at $play_button
  await 60 play_lit || fail "$1: Play is not lit"
  playing() { differs_from still_preview $preview_box; [ "$n" -gt 1000 ]; }
  await "$render_seconds" playing || fail "$1: no frame of the play shown"
  said=""
  for look in 1 2 3; do
    status_line line_look
    # A look after the play's end (its line drawn plain again) counts for
    # nothing, but the first.
    [ "$look" -eq 1 ] || play_lit || break
    differing=$(crop_difference line_before line_look)
    if [ -z "$said" ] || [ "$differing" -lt "$said" ]; then
      said=$differing
      cp "$work/line_look.png" "$work/line_$1.png"
    fi
  done
  xdotool key Escape
  await 30 play_at_rest || fail "$1: the play did not stop"
  await "$render_seconds" steady $preview_box || fail "$1: the preview did not settle after it"
}

open_browser "$trees"

# ---- 1. The twin's render -------------------------------------------------------------

select_tree $u_tree
render_as twin

# ---- 2. The mended input's render -----------------------------------------------------

select_tree $t_tree
mend_by_copy
render_as copied
render_like_twin copied
await "$render_seconds" thumbnails_alike || fail "t's thumbnail not drawn as u's after the render"
echo "t's thumbnail drawn as u's after the render"
spoil_and_read_t
mend_by_rename
render_as renamed
render_like_twin renamed

# ---- 3. and 4. Play -------------------------------------------------------------------

spoil_and_read_t
mend_by_copy
play_as mended
[ "$said" -le 40 ] || fail "the play of the mended input said something ($said pixels)"
: > "$trees/t.mp4"
play_as cut
[ "$said" -gt 200 ] || fail "the play of the movie cut to 0 bytes said nothing"
mend_by_copy
play_as put_back
[ "$said" -le 40 ] || fail "the play of the movie put back said something ($said pixels)"
echo "Play said nothing of the mended input, said why of the movie cut to 0 bytes, then nothing"
quit_browser "the mended input"
echo "browser_mended_input_check passed"
