# The browser's questions on a small screen (640 x 480), driven by xdotool:
#  1. A tree naming gone.png, found nowhere, in a folder holding a.jpg,
#     zz.png, YY.PNG, b.jpeg and c.tiff written by ImageMagick (no stored
#     type, three names the name table does not know): the "Where is
#     gone.png?" dialog lies wholly on the screen and lists all five
#     pictures (its rows counted as the rows that Ctrl+A selects, in rows of
#     the height of the one row Home selects).
#  2. File > Browse directory: the folder dialog lies wholly on the screen,
#     frame included, and a click on its Choose button, at its bottom
#     right, takes the path typed into it.
# usage: sh browser_where_is_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/pics" "$work/other/Blends"
export XDG_CONFIG_HOME="$work/config"
prefs="$work/config/kovrelin/kovrelin-browser.prefs"
. "$(dirname "$0")/browser_check_lib.sh"

# A copy of the Gallery's movie tree naming gone.png (a Pascal string in a
# field of 18 bytes), and the pictures beside it.
python3 - "$examples" "$work/pics/needs gone.kovr" <<'PY'
import sys
examples, out = sys.argv[1:]
tree = open(examples + "/Gallery/Movie of ripples, twirled.kovr", "rb").read()
movie, name = b"\x11Ripples movie.mov", b"gone.png"
if tree.count(movie) == 1:
    open(out, "wb").write(tree.replace(movie, bytes([len(name)]) + name + b"\0" * (17 - len(name))))
PY
[ -f "$work/pics/needs gone.kovr" ] || { echo "FAIL: no copy of the movie tree"; exit 1; }
cp "$examples/Blends/"*.kovr "$work/other/Blends/"
pictures="a.jpg zz.png YY.PNG b.jpeg c.tiff"
colour=0
for picture in $pictures; do
  colour=$((colour + 40))
  convert -size 32x24 "xc:rgb($colour,90,160)" "$work/pics/$picture"
done

eval "$(xdotool getdisplaygeometry --shell)"
screen_width=$WIDTH screen_height=$HEIGHT
# Fails, naming WHAT, unless the window and the frame round it lie wholly on
# the screen; sets $x $y $w $h to the inside's place and size.
on_screen() { # window what
  what=$2
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print "x=" $NF }
    /Absolute upper-left Y/ { print "y=" $NF } /^  Width/ { print "w=" $NF }
    /^  Height/ { print "h=" $NF }')"
  # _NET_FRAME_EXTENTS: left, right, top, bottom (none on a bare server).
  set -- $(xprop -id "$1" _NET_FRAME_EXTENTS 2> /dev/null | sed -n 's/.*= //p' | tr -d ,) 0 0 0 0
  left=$1 right=$2 top=$3 bottom=$4
  [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] &&
    [ $((x + w + right)) -le "$screen_width" ] && [ $((y + h + bottom)) -le "$screen_height" ] ||
    fail "$what at $x,$y, $w x $h inside a frame of $left $right $top $bottom: off the screen"
  echo "$what: $w x $h at $x,$y, frame included, on the $screen_width x $screen_height screen"
}
quit_browser() { # what
  xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
  ended_cleanly "$1"
  # A dialog cut down below what its content needs would be warned of.
  grep -q "CRITICAL\|Gtk-WARNING" "$work/out.txt" && fail "$1: a GTK critical or warning"
}

# ---- 1. The "Where is" list ------------------------------------------------------------

where_is() { xdotool search --onlyvisible --name "^Where is gone.png\?$" 2> /dev/null | head -n 1 | grep .; }
asked() { dialog=$(where_is); }
start_browser "$work/pics"
await 60 asked || fail "no \"Where is gone.png?\" dialog"
sleep 1
on_screen "$dialog" "the \"Where is\" dialog"

# The pixel rows of the dialog where a selected row's colour (a saturated
# blue) fills more than 40 % of the width.
selected_rows() { # name
  x_import -window "$dialog" "$work/$1.png"
  convert "$work/$1.png" -fx "b-r>0.25" -scale "1x$h!" -threshold 40% txt:- | grep -c "#FFFFFF"
}
# The rows the dialog lists: those Ctrl+A selects, in rows of the height of
# the first row alone, selected by Home, Down and Up (none selected first,
# Ctrl+Shift+A); a list those keys cannot move in holds one row at most.
# The list loads while the dialog shows: counted once two counts agree.
previous=-1
listed() {
  xdotool windowfocus --sync "$dialog" key ctrl+shift+a sleep 0.3 key Home sleep 0.3 \
    key Down sleep 0.3 key Up sleep 0.5
  one=$(selected_rows one)
  xdotool key ctrl+a sleep 0.5
  all=$(selected_rows all)
  [ "$all" -gt 4 ] || return 1
  rows=1
  [ "$one" -gt 4 ] && rows=$(((all + one / 2) / one))
  [ "$rows" -eq "$previous" ] && return 0
  previous=$rows
  return 1
}
await 20 listed || fail "no rows could be selected in the dialog"
[ "$rows" -eq 5 ] || fail "the dialog lists $rows files, not the 5 pictures ($all pixel rows, $one a row)"
echo "the \"Where is gone.png?\" dialog lists the 5 pictures: $pictures"
xdotool key Escape
gone() { ! where_is > /dev/null; }
await 10 gone || fail "Escape did not close the \"Where is\" dialog"

# ---- 2. The folder dialog --------------------------------------------------------------

# The menus by keyboard in the focused browser: F10 opens the bar's first
# menu, Right goes to File, whose last item (Up) is Browse directory.
xdotool windowfocus --sync "$wid" key F10 sleep 0.7 key Right sleep 0.4 key Up sleep 0.4 key Return
chooser() { dialog=$(xdotool search --onlyvisible --name "^Set directory to browse" 2> /dev/null | head -n 1 | grep .); }
closed() { ! chooser; }
await 20 chooser || fail "File > Browse directory opened no dialog"
sleep 1
on_screen "$dialog" "the folder dialog"
button_x=$((x + w - 52)) button_y=$((y + h - 24))
echo "the folder dialog's Choose button at $button_x,$button_y"
click_choose_button() { xdotool mousemove "$button_x" "$button_y" sleep 0.3 click 1; }
take_in_chooser "$dialog" "$work/other/" 20 click_choose_button ||
  fail "a click on the Choose button at $button_x,$button_y did not take the folder"
quit_browser "the folder dialog"
grep -aq "$work/other" "$prefs" || fail "the folder chosen is not the one shown"
echo "the folder dialog's Choose button, on the screen, took the typed folder"
echo "browser_where_is_check passed"
