# A folder changed while it is browsed is shown as it is now, on the GTK
# layer under a virtual display:
#  1. A folder "many" of 100 subfolders d00000 ... d00099, a tree in each,
#     beside a folder "above" of trees of its own. For each change of
#     d00084 (a pipe, a link to "..", a link to itself, a link to nowhere,
#     removed), made once the browser has entered and listed "many" (from
#     the button of "many" in its parent folder), "More folders…"
#     pressed four times turns to the last group, which d00084 began: it
#     shows what "More folders…" shows in a folder of 21 others and
#     d00085 ... d00099 (15 buttons labelled d00085 ... d00099 and "More
#     folders…", the first one highlighted, its tree's thumbnail and
#     preview): never the folders above, never a line of text in the
#     thumbnails' place.
#  2. Names with a line break, a control character and a byte that is not
#     UTF-8 are drawn on one line, in the subfolder buttons and the name
#     line, as a fresh start draws the names they are shown as (a line
#     break as U+21B5, the others as U+FFFD).
# usage: sh browser_changed_folder_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

tree="$examples/Catalog/f11/1 Sin x.kovr"
above_tree="$examples/Patterns/Hexagons.kovr"
for f in "$tree" "$above_tree"; do
  [ -f "$f" ] || { echo "FAIL: no example $f"; exit 1; }
done
python3 - "$work" "$tree" "$above_tree" << 'EOF'
import os, shutil, sys
work, tree, above_tree = sys.argv[1:4]
def folder_of_trees(path, source, name=b"t.kovr"):
    path = os.fsencode(path)
    os.makedirs(path)
    shutil.copyfile(source, os.path.join(path, name))
for k in range(100):
    folder_of_trees(os.path.join(work, "cases/many/d%05d" % k), tree)
for k in range(21):
    folder_of_trees(os.path.join(work, "group/c%05d" % k), tree)
for k in range(85, 100):
    folder_of_trees(os.path.join(work, "group/d%05d" % k), tree)
folder_of_trees(os.path.join(work, "cases/above"), above_tree)
# Names as they are on the disk, and as the browser shows them.
w = os.fsencode(work)
folder_of_trees(os.path.join(w, b"names/a\nb"), tree, b"t\x1bx\ny.kovr")
folder_of_trees(os.path.join(w, b"names/caf\xe9"), above_tree)
folder_of_trees(os.path.join(w, "shown/a\u21b5b".encode()), tree, "t\ufffdx\u21b5y.kovr".encode())
folder_of_trees(os.path.join(w, "shown/caf\ufffd".encode()), above_tree)
EOF
[ $? -eq 0 ] || { echo "FAIL: the folders could not be made"; exit 1; }

# The window no longer changes (a render has ended).
settled() { steady 451 424 178 8; }
expect_like() { # reference what region...
  ref=$1 what=$2
  shift 2
  await "$show_time" like "$ref" "$@" || fail "$what: after $show_time s the window differs in:$bad"
}

# ---- References ----------------------------------------------------------------------

more=$(folder_button 21)
folders_box=$(echo "$regions" | sed -n 's/^folders://p')
# The subfolder buttons no longer show what they showed (before_turn).
turned() {
  differs_from before_turn $folders_box
  [ "$n" -gt 40 ]
}
# The group of d00085 ... d00099 as "More folders…" shows it: a fresh start
# on "group" (21 folders before them), the button pressed once.
open_settled "$work/group"
rest_pointer
await 30 settled || fail "the fresh window on group never settled"
remember before_turn $folders_box
click_at $more
rest_pointer
await 60 turned || fail "More folders… did not turn to the next group"
await 60 settled || fail "the next group never settled"
echo "$regions" | while IFS=: read -r r box; do
  remember "ref_group_$r" $box
done
# The buttons that each changed folder's group is held to: 15 labelled,
# the first highlighted.
labelled=$(labelled_buttons 21)
[ "$labelled" -eq 15 ] || fail "the next group shows $labelled labelled buttons, not 15"
lit=$(highlighted_button)
[ "$lit" -eq 0 ] || fail "the next group: button $lit highlighted, not the first"
quit_browser "the reference of the group"
reference shown "$work/shown"
echo "fresh windows drawn (the slowest in $draw_time s)"
show_time=$((draw_time + 10))

# ---- 1. The group after a change -------------------------------------------------------

# One session on "cases" (the folders "above" and "many"): "many" is
# entered from its button, listed afresh for each change, and left by the
# parent folder button.
many="$work/cases/many"
changed="$many/d00084"
parent_button="87 17"
# Clicks the button at "x y" and waits for the subfolder buttons to change
# and the window to settle.
turn_with() { # what x y
  what=$1
  shift
  remember before_turn $folders_box
  click_at "$@"
  rest_pointer
  await 60 turned || fail "$what: the subfolder buttons did not change"
  await 60 settled || fail "$what: the window never settled"
}
open_settled "$work/cases"
for change in pipe up self nowhere removed; do
  turn_with "entering many" $(folder_button 1)
  rm -rf "$changed"
  case $change in
    pipe) mkfifo "$changed" ;;
    up) ln -s .. "$changed" ;;
    self) ln -s d00084 "$changed" ;;
    nowhere) ln -s nowhere "$changed" ;;
    removed) ;;
  esac
  for press in 1 2 3 4; do
    click_at $more
  done
  rest_pointer
  expect_like group "d00084 changed to $change" folders thumbs name preview
  echo "d00084 changed to $change: the group shows d00085 ... d00099, the first selected"
  rm -rf "$changed"
  mkdir "$changed" && cp "$tree" "$changed/t.kovr"
  turn_with "the parent folder of many" $parent_button
done
quit_browser "the session of changes"

# ---- 2. Names on one line --------------------------------------------------------------

open_browser "$work/names"
rest_pointer
expect_like shown "names with a line break and other bytes" folders thumbs name preview
echo "names: drawn on one line as the names they are shown as"
quit_browser "the start on names"
echo "browser_changed_folder_check passed"
