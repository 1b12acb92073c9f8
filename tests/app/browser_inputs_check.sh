# The browser on a virtual display, driven by xdotool, with trees it cannot
# show as they are; any GTK critical ends the program (G_DEBUG=fatal-criticals)
# and fails the check.
#  1. A folder of 8 copies of the Gallery's movie tree without its movie:
#     one "Where is" dialog on opening it, transient for the browser's
#     window (xprop WM_TRANSIENT_FOR); after its Cancel none on a page flip,
#     a re-listing of the folder or a selection of another copy; back from
#     another folder it asks once more, opened in the trees' folder (a name
#     typed alone is taken from there); a file that is no movie is refused
#     in an alert and asked for again, answered by keyboard (Return in the
#     dialog and the alert) and by mouse (their buttons clicked), and once
#     the movie is chosen the preview and the thumbnails show it and
#     nothing asks again.
#  2. A folder of a version-10 tree, a version-14 one, a damaged one, a text
#     file and an empty file named *.kovr: each thumbnail is a grey box with
#     its label; both old ones carry the same label, and every other label
#     differs from theirs and from each other.
# Under a window manager part 1 alone runs, as no manager changes part 2.
# usage: sh browser_inputs_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/top/copies" "$work/top/other" "$work/labels/s"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

# The program's own folder (the build folder) holds the examples, movie
# included, and the search for a missing input looks there: the copies name
# a movie of the same length that is nowhere, "Rippled movie.mov". Beside
# them, the refused files of part 2, made from a readable tree.
python3 - "$examples" "$work" <<'EOF'
import glob, sys
examples, work = sys.argv[1:]
tree = open(examples + "/Gallery/Movie of ripples, twirled.kovr", "rb").read()
name = b"\x11Ripples movie.mov"
if tree.count(name) == 1:
    for k in range(8):
        with open("%s/top/copies/copy %d.kovr" % (work, k), "wb") as out:
            out.write(tree.replace(name, b"\x11Rippled movie.mov"))
plain = open(sorted(glob.glob(examples + "/Blends/*.kovr"))[0], "rb").read()
labels = {
    "a_version10": b"\x00\x0a" + plain[2:],
    "b_damaged": plain[:5000],
    "c_text": b"some words, no tree\n",
    "d_empty": b"",
    "e_version14": b"\x00\x0e" + plain[2:],
}
for label, data in labels.items():
    with open("%s/labels/s/%s.kovr" % (work, label), "wb") as out:
        out.write(data)
with open(work + "/top/other/plain.kovr", "wb") as out:
    out.write(plain)
EOF
[ -f "$work/top/copies/copy 7.kovr" ] || { echo "FAIL: no copies of the movie tree"; exit 1; }
# The movie to choose lies outside the build folder (where the work folder
# is), or the search would find it there.
movies=$(mktemp -d)
trap 'rm -rf "$movies"' EXIT
cp "$examples/Gallery/Ripples movie.mov" "$movies/Rippled movie.mov"

# ---- 1. A missing movie ---------------------------------------------------------------------

where_is() { xdotool search --onlyvisible --name "^Where is Rippled movie.mov\?$" 2> /dev/null | head -n 1 | grep .; }
asked() { dialog=$(where_is); }
# No "Where is" dialog shows for 3 s.
never_asked() { # what
  i=0
  while [ "$i" -lt 6 ]; do
    where_is > /dev/null && fail "$1: a \"Where is\" dialog"
    sleep 0.5
    i=$((i + 1))
  done
  echo "$1: nothing asked"
}
# The window shows the same pixels over 0.6 s.
settled() { steady 632 410 4 4 && steady 632 410 4 4; }
# Clicks at the layout point, waits until the window is drawn (or a dialog
# asks) and checks that nothing is asked.
quietly() { # what x y
  click_at "$2" "$3"
  await 60 settled
  never_asked "$1"
}
ask_once() { # what
  await 60 asked || fail "$1: no \"Where is\" dialog"
  sleep 1
  [ "$(xdotool search --onlyvisible --name "^Where is" | wc -l)" -eq 1 ] ||
    fail "$1: more than one dialog"
}
cancel_dialog() {
  xdotool windowfocus --sync "$dialog" key Escape
  gone() { ! where_is > /dev/null; }
  await 10 gone || fail "Escape did not close the dialog"
}

# Quit as a user does, with the key typed into the focused window; the
# program must end cleanly and without a GTK critical.
quit_browser() { # what
  xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
  ended_cleanly "$1"
  grep -q "CRITICAL" "$work/out.txt" && fail "$1: a GTK critical"
}

start_browser "$work/top/copies"
await 60 menu_height || fail "no menu bar"
ask_once "opening the folder"
parent=$(xprop -id "$dialog" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
[ -n "$parent" ] && [ "$((parent))" -eq "$((wid))" ] ||
  fail "the dialog is transient for '$parent', not for the browser ($wid)"
echo "opening the folder: one \"Where is\" dialog, transient for the browser"
cancel_dialog
rest_pointer
await 60 settled
never_asked "after the cancel"
remember cancelled_preview $preview_box
remember cancelled_thumbs 451 43 178 8
quietly "a page flip" 206 198
quietly "the folder listed again" $(folder_button 0)
quietly "another copy selected" $(thumbnail 3)
quietly "the first copy selected again" $(thumbnail 0)

# Types the path (or a name, taken from the folder shown) into the dialog
# and takes it with Return, or with a click on its Open button.
click_open_button() {
  set -- $(xwininfo -id "$dialog" | awk '/^  Width/ { w = $NF } /^  Height/ { h = $NF } END { print w, h }')
  xdotool mousemove --window "$dialog" $(($1 - 49)) $(($2 - 24)) sleep 0.3 click 1
}
choose() { # path [key|mouse]
  if [ "${2:-key}" = mouse ]; then
    take_in_chooser "$dialog" "$1" 20 click_open_button
  else
    take_in_chooser "$dialog" "$1"
  fi || fail "the dialog did not take $1"
}
alert_window() { xdotool search --onlyvisible --name "^Alert$" 2> /dev/null | head -n 1 | grep .; }
alert_shown() { alert=$(alert_window); }

click_at $(folder_button 1)
await 60 settled
click_at $(folder_button 0)
ask_once "back from another folder"
# A file that is no movie is refused in an alert, and asked for again: one
# in the trees' own folder, named alone, answered by keyboard; cancelled,
# then, back from another folder, answered by mouse. Two refusals in a row
# would count as a cancel.
echo "words" > "$work/top/copies/notes.txt"
refuse() { # path key|mouse
  choose "$1" "$2"
  await 20 alert_shown || fail "a file that is no movie, by $2: no alert"
  if [ "$2" = mouse ]; then
    xdotool mousemove --window "$alert" 304 126 sleep 0.2 click 1
  else
    xdotool windowfocus --sync "$alert" key Return
  fi
  ask_once "after the refusal by $2"
  echo "a file that is no movie, by $2: refused in an alert, and asked for again"
}
# The question is said in the dialog's top line, on a bare server too,
# where no title is drawn: dark text where the side bar's first entry,
# below it, would leave the background (the entry's name ends further
# left).
x_import -window "$dialog" "$work/question.png"
text=$(convert "$work/question.png" -crop 60x22+90+3 +repage -colorspace Gray -threshold 25% \
         -negate -format "%[fx:mean*w*h]" info:)
[ "${text%.*}" -gt 15 ] || fail "the dialog's top line shows no question ($text dark pixels)"
echo "the question is said inside the dialog"
refuse notes.txt key
cancel_dialog
click_at $(folder_button 1)
await 60 settled
click_at $(folder_button 0)
ask_once "back from another folder after the cancel"
refuse "$work/top/copies/notes.txt" mouse
choose "$movies/Rippled movie.mov"
rest_pointer
movie_shown() {
  differs_from cancelled_preview $preview_box
  [ "$n" -gt 2000 ] || return 1
  differs_from cancelled_thumbs 451 43 178 8
  [ "$n" -gt 2000 ]
}
await 60 movie_shown || fail "the chosen movie is not shown ($n pixels differ)"
echo "the chosen movie shows in the preview and the thumbnails"
never_asked "after the choice"
quietly "another copy selected" $(thumbnail 5)
differs_from cancelled_preview $preview_box
[ "$n" -gt 2000 ] || fail "another copy does not show the movie"
quietly "a page flip" 206 198
click_at $(folder_button 1)
await 60 settled
quietly "back from another folder" $(folder_button 0)
quit_browser "the missing movie"

rest_on_bare_server_only "the labels of refused trees"

# ---- 2. Labels ---------------------------------------------------------------------------

start_browser "$work/labels/s"
await 60 menu_height || fail "no menu bar"
# Every box drawn as the grey box of a refused tree (a box not yet drawn
# is as steady as a drawn one: each is looked at until it is grey).
labels_drawn() {
  shot labels
  for k in 0 1 2 3 4; do
    crop labels "label$k" $(thumb_box $k)
    grey=$(convert "$work/label$k.png" -fuzz 3% -fill white -opaque "rgb(85,85,85)" \
             -fill black +opaque white -format "%[fx:mean]" info:)
    awk -v g="$grey" 'BEGIN { exit !(g > 0.5) }' || return 1
  done
}
await 60 labels_drawn || fail "thumbnail $k is not a grey box ($grey)"
[ "$(crop_difference label0 label4)" -le 20 ] || fail "versions 10 and 14 are labelled differently"
for pair in "0 1" "0 2" "0 3" "1 2" "1 3" "2 3"; do
  set -- $pair
  [ "$(crop_difference "label$1" "label$2")" -gt 20 ] ||
    fail "thumbnails $1 and $2 carry the same label"
done
echo "the old trees share their label; the damaged, the text and the empty file each have their own"
quit_browser "the labels"
echo "browser_inputs_check passed"
