# A tree is known by what it holds, every subfolder is reached, and a page
# without trees says why, on the GTK layer under a virtual display:
#  1. A folder "odd" holds one tree copied as UPPER.KOVR, Mixed.Kovr and
#     noext, another as normal.kovr, 20,000 random bytes named fake.kovr,
#     notes.txt and README. Its first page shows five thumbnails (the four
#     trees and fake.kovr's grey label), no more. Each of the three odd
#     names, opened on the command line and handed over by a second start,
#     is shown with its own name and picture (the window's name and preview
#     equal a fresh start's on a folder of that file alone), and no alert
#     opens. A folder of 300 text files without extension and one tree
#     shows one thumbnail.
#  2. A folder of 5,000 subfolders d0000 ... d4999, a tree in each (d4500
#     and d4999 trees of their own): the tree of d4500 and of d4999, on the
#     command line and handed over, is shown as itself: its picture, its
#     button highlighted (7th of the group that starts at d4494, 2nd of the
#     last group), no alert. From a fresh start, "More folders…" pressed 238
#     times reaches the last group (d4998, d4999): d4999's button shows its
#     tree; once more, and the first group is back as a fresh start shows
#     it.
#  3. An empty folder, and a folder whose trees lie one level deeper, show a
#     line of text where the thumbnails go, not a blank page.
# usage: sh browser_any_tree_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/odd/odd" "$work/texts/many" "$work/many" \
  "$work/empty" "$work/deep/outer/inner" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

# Quick trees, each with a picture of its own.
common="$examples/Catalog/f11/1 Sin x.kovr"
odd_tree="$examples/Patterns/Hexagons.kovr"
normal_tree="$examples/Catalog/f11/10 Clip.kovr"
tree4500="$examples/Catalog/f11/0 Ax+B.kovr"
tree4999="$examples/Catalog/f11/11 A-x.kovr"
for f in "$common" "$odd_tree" "$normal_tree" "$tree4500" "$tree4999"; do
  [ -f "$f" ] || { echo "FAIL: no example $f"; exit 1; }
done
odd_names="UPPER.KOVR Mixed.Kovr noext"
for name in $odd_names; do
  cp "$odd_tree" "$work/odd/odd/$name"
  mkdir -p "$work/ref_$name/s"
  cp "$odd_tree" "$work/ref_$name/s/$name"
done
cp "$normal_tree" "$work/odd/odd/normal.kovr"
head -c 20000 /dev/urandom > "$work/odd/odd/fake.kovr"
echo "notes" > "$work/odd/odd/notes.txt"
echo "read me" > "$work/odd/odd/README"
python3 - "$work" "$common" "$tree4500" "$tree4999" << 'EOF'
import os, shutil, sys
work, common, t4500, t4999 = sys.argv[1:5]
for k in range(300):
    with open(os.path.join(work, "texts/many/note%03d" % k), "w") as f:
        f.write(("line %d of a note that is no tree\n" % k) * (1 + k * 3))
shutil.copyfile(common, os.path.join(work, "texts/many/picture"))
first = os.path.join(work, "many/d0000/t.kovr")
os.makedirs(os.path.dirname(first))
shutil.copyfile(common, first)
for k in range(1, 5000):
    folder = os.path.join(work, "many/d%04d" % k)
    os.makedirs(folder)
    if k == 4500:
        shutil.copyfile(t4500, os.path.join(folder, "t.kovr"))
    elif k == 4999:
        shutil.copyfile(t4999, os.path.join(folder, "t.kovr"))
    else:
        os.link(first, os.path.join(folder, "t.kovr"))
for name, tree in (("d4500", t4500), ("d4999", t4999), ("d0000", common)):
    os.makedirs(os.path.join(work, "ref_" + name, "s"))
    shutil.copyfile(tree, os.path.join(work, "ref_" + name, "s", "t.kovr"))
EOF
cp "$common" "$work/deep/outer/inner/tree.kovr"

# The window no longer changes (a render has ended): the same for three
# looks in a row, as a loaded machine may leave a moment between two
# boxes, or while the folder is read.
# With $unlike set, the folder buttons must also differ from that
# reference's.
settled() {
  steady 451 424 178 8 && steady 451 424 178 8 && steady 451 424 178 8 &&
    { [ -z "${unlike:-}" ] || ! like "$unlike" folders; }
}
# Pixels of the box that are not the window's background.
drawn_pixels() { # w h x y
  x_import -window "$wid" -crop "$1x$2+$3+$(($4 + menu))" +repage "$work/box.png"
  pixels=$(convert "$work/box.png" -fuzz 3% -fill black -opaque "#303034" -fill white \
             +opaque black -format "%[fx:mean*w*h]" info:)
  echo "${pixels%.*}"
}
# How many of the first row's thumbnail boxes are drawn.
thumbnails_drawn() {
  count=0
  for k in 0 1 2 3 4 5 6 7; do
    [ "$(drawn_pixels $(thumb_box "$k"))" -gt 1000 ] && count=$((count + 1))
  done
  echo "$count"
}
alert_window() { xdotool search --onlyvisible --name "^Alert$" 2> /dev/null | head -n 1 | grep .; }
no_alert() { # what
  alert_window > /dev/null && fail "$1: an alert opened"
  grep -q "not a Kovrelin tree\|cannot be shown" "$work/out.txt" "$work/second.txt" 2> /dev/null &&
    fail "$1: the program refused the file"
  return 0
}

hand_over() { # path
  timeout 60 "$program" "$1" >> "$work/second.txt" 2>&1 || fail "handing over $1"
}
expect_like() { # seconds reference what region...
  seconds=$1 ref=$2 what=$3
  shift 3
  await "$seconds" like "$ref" "$@" || fail "$what: after $seconds s the window differs in:$bad"
}

# ---- References ---------------------------------------------------------------------

for name in $odd_names; do
  reference "$name" "$work/ref_$name/s"
done
for name in d4500 d4999 d0000; do
  reference "$name" "$work/ref_$name/s"
done
# While "many" is read, a fresh window shows the folder it starts from (the
# last reference's, d0000's) under "Reading…", which on a loaded machine
# stays as still as three looks: many's reference waits for its own buttons.
unlike=d0000
reference many "$work/many"
unlike=""
echo "fresh windows drawn (the slowest in $draw_time s)"
show_time=$((draw_time + 10))

# ---- 1. Trees of any name ------------------------------------------------------------

open_settled "$work/odd"
count=$(thumbnails_drawn)
[ "$count" -eq 5 ] || fail "the folder of odd names shows $count thumbnails, not 5"
# In byte order Mixed.Kovr, UPPER.KOVR, fake.kovr, noext, normal.kovr: the
# third is the grey box of a file that is no tree, with its label.
x_import -window "$wid" -crop "$(thumb_box 2 | awk -v m="$menu" '{ printf "%sx%s+%s+%s", $1, $2, $3, $4 + m }')" \
  +repage "$work/fake.png"
grey=$(convert "$work/fake.png" -fuzz 3% -fill white -opaque "#555555" -fill black +opaque white \
         -format "%[fx:mean*w*h]" info:)
[ "${grey%.*}" -gt 1000 ] || fail "fake.kovr is not shown as the grey box of a file that is no tree"
echo "odd names: five thumbnails (four trees and the label of fake.kovr)"
quit_browser "the start on odd"

for name in $odd_names; do
  open_browser "$work/odd/odd/$name"
  expect_like "$show_time" "$name" "$name on the command line" name preview
  no_alert "$name on the command line"
  [ "$(highlighted_button)" -eq 0 ] || fail "$name on the command line: \"odd\" not highlighted"
  quit_browser "the start on $name"
done
open_settled "$work/empty"
for name in $odd_names; do
  hand_over "$work/odd/odd/$name"
  expect_like "$show_time" "$name" "$name handed over" name preview
  no_alert "$name handed over"
done
quit_browser "the hand-overs of odd names"
echo "odd names: each shown with its own name and picture, no alert"

open_settled "$work/texts"
count=$(thumbnails_drawn)
[ "$count" -eq 1 ] || fail "300 text files and a tree: $count thumbnails, not 1"
echo "300 text files without extension and a tree: one thumbnail"
quit_browser "the start on texts"

# ---- 2. 5,000 subfolders -------------------------------------------------------------

expect_shown() { # folder expected-button what
  expect_like "$show_time" "$1" "$3" name preview
  no_alert "$3"
  lit=$(highlighted_button)
  [ "$lit" -eq "$2" ] || fail "$3: button $lit highlighted, not $2"
  echo "$3: shown as itself, button $2 of its group highlighted"
}
open_browser "$work/many/d4500/t.kovr"
expect_shown d4500 6 "d4500 on the command line"
quit_browser "the start on d4500"
open_browser "$work/many/d4999/t.kovr"
expect_shown d4999 1 "d4999 on the command line"
quit_browser "the start on d4999"
open_settled "$work/empty"
hand_over "$work/many/d4500/t.kovr"
expect_shown d4500 6 "d4500 handed over"
hand_over "$work/many/d4999/t.kovr"
expect_shown d4999 1 "d4999 handed over"
quit_browser "the hand-overs into many"

open_settled "$work/many"
more=$(folder_button 21)
# A loaded machine may still list the 5000 folders once the window looks
# settled: the last button becomes "More folders…" only once the listing
# knows there are more (a press before then finds no such button). The
# presses wait for its label, the widest of the column (over 80 light
# pixels; a folder's name has under 60).
more_folders_shown() {
  x_import -window "$wid" -crop "76x20+$((${more% *} - 38))+$((${more#* } - 10 + menu))" \
    +repage "$work/more.png"
  light=$(convert "$work/more.png" -colorspace Gray -threshold 70% -format "%[fx:mean*w*h]" info:)
  [ "${light%.*}" -gt 80 ]
}
await 120 more_folders_shown || fail "no \"More folders…\" button on the folder of 5000 folders"
for k in $(seq 1 238); do
  click_at $more
done
rest_pointer
# The last group holds d4998 and d4999 alone: the first column's buttons
# below them carry no name (no light text). A loaded machine takes the
# presses one after the other for a while after the last one; a click on a
# folder before they are all taken would drop those still waiting.
last_group_shown() {
  x_import -window "$wid" -crop "78x232+7+$((83 + menu))" +repage "$work/column.png"
  light=$(convert "$work/column.png" -colorspace Gray -threshold 70% -format "%[fx:mean*w*h]" info:)
  [ "${light%.*}" -lt 50 ]
}
# The wait lasts as long as the presses are still being taken (the column
# changes from one look to the next), however slowly a loaded machine
# takes them; it fails once the column stood still for 120 s short of the
# last group: presses were lost.
column_was="" still_from=$(now)
until last_group_shown; do
  column=$(cksum < "$work/column.png")
  if [ "$column" != "$column_was" ]; then
    column_was=$column still_from=$(now)
  fi
  at_most "$(seconds_since "$still_from")" 120 ||
    fail "238 presses of More folders… did not reach the last group (the column stood still for 120 s)"
  sleep 0.5
done
await 120 settled || fail "the presses of More folders… never settled"
click_at $(folder_button 1)
rest_pointer
expect_shown d4999 1 "d4999 reached by More folders…"
click_at $more
rest_pointer
expect_like "$show_time" many "More folders… after the last group" folders thumbs name preview
echo "More folders…: the last group reached, then the first again"
quit_browser "the session of More folders…"

# ---- 3. Pages without trees ---------------------------------------------------------

for folder in empty deep; do
  open_settled "$work/$folder"
  text=$(drawn_pixels 451 168 178 8)
  [ "$text" -gt 100 ] || fail "$folder: a blank page ($text pixels drawn where the thumbnails go)"
  echo "$folder: a line of text where the thumbnails go ($text pixels)"
  quit_browser "the start on $folder"
done
echo "browser_any_tree_check passed"
