# Pictures another program is still copying, on the GTK layer under a
# virtual display: four trees naming h1.png .. h4.png, none of them there
# yet, copied beside the trees once the program runs (the trees first, the
# program started 0.3 s later). "Where is h1.png?" is asked; then the first
# half of each picture is written, and the rest HALF_WAIT s later, as a copy
# that stalls does. Within 25 s of the copy's end no question and no alert
# is up, and the boxes, the selected tree's name and the preview show what
# a fresh start on the whole files shows.
# usage: sh browser_copying_pictures_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER [HALF_WAIT]
set -u
program=$1 examples=$2 work=$3 half_wait=${4:-8}
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work" || exit 1
# The pictures, the trees and the program itself lie in a private folder
# of the check's own, away from the build folder: a missing input is
# looked for several levels down from the tree's folder, its parent and the
# program's folder, and the build folder holds the work of every other
# check (huge and changing in a full run, with pictures of the same names).
# The program runs from links in that folder, so that its own folder holds
# only what it needs (its helpers, resources and examples); the screen shots and its output stay in
# the work folder.
box=$(mktemp -d) || exit 1
trap 'rm -rf "$box"' EXIT
mkdir -p "$box/pictures" "$box/whole/trees" "$box/copy" "$box/config" "$box/bin" || exit 1
binary=$(dirname "$program")
for part in "$(basename "$program")" kovrelin-decode kovrelin-decode-movie; do
  ln "$binary/$part" "$box/bin/$part" 2> /dev/null || cp "$binary/$part" "$box/bin/$part" ||
    exit 1
done
ln -s "$binary/Resources" "$box/bin/Resources" && ln -s "$examples" "$box/bin/examples" || exit 1
program="$box/bin/$(basename "$program")"
export XDG_CONFIG_HOME="$box/config"
. "$here/browser_check_lib.sh"
. "$here/browser_layout_lib.sh"
. "$here/browser_page_lib.sh"
. "$here/browser_label_boxes_lib.sh"

colours="red-blue yellow-green white-purple orange-navy"
k=0
for colour in $colours; do
  k=$((k + 1))
  convert -size 96x72 "gradient:$colour" "$box/pictures/h$k.png" || fail "no picture made"
done
# The trees of a folder, each naming a picture of its own.
make_trees() { # folder
  python3 "$here/tree_naming.py" "$examples" "$1/t1.kovr=h1.png" "$1/t2.kovr=h2.png" \
    "$1/t3.kovr=h3.png" "$1/t4.kovr=h4.png" || fail "no trees made"
}

# ---- What a fresh start on the whole files shows -----------------------------------------

make_trees "$box/whole/trees"
cp "$box/pictures/"*.png "$box/whole/trees/" || fail "no pictures copied"
settled() { menu_height && boxes_drawn 0 3 && preview_has_picture; }
reference fresh "$box/whole/trees"
rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME" || exit 1

# ---- The copy, the program started as it begins -------------------------------------------

trees="$box/copy/trees"
mkdir -p "$trees" && make_trees "$trees"
sleep 0.3
start_browser "$trees"
where_is() { named_window "^Where is h1.png\?$"; }
await 60 where_is > /dev/null || fail "no \"Where is h1.png?\" question"
for k in 1 2 3 4; do
  size=$(stat -c %s "$box/pictures/h$k.png")
  head -c $((size / 2)) "$box/pictures/h$k.png" > "$trees/h$k.png" || fail "no half of h$k.png"
done
sleep "$half_wait"
for k in 1 2 3 4; do
  size=$(stat -c %s "$trees/h$k.png")
  tail -c +$((size + 1)) "$box/pictures/h$k.png" >> "$trees/h$k.png" ||
    fail "the rest of h$k.png not written"
done
copied=$(now)
echo "the copy ended; the question is $(where_is > /dev/null && echo up || echo gone)"

# ---- 25 s later: no question, no alert, drawn as a fresh start ----------------------------

alert_up() { named_window "^Alert$" > /dev/null; }
as_fresh() { ! where_is > /dev/null && ! alert_up && like fresh thumbs name preview; }
clicked=$copied
within 25 as_fresh || {
  alert_up && fail "an alert is up 25 s after the copy ended"
  where_is > /dev/null && fail "the question is still up 25 s after the copy ended"
  fail "25 s after the copy ended the window differs from a fresh start in:$bad"
}
echo "no question, no alert, and the window as a fresh start draws it" \
  "$(seconds_since "$copied") s after the copy ended"
quit_browser "the copy drawn"
echo "browser_copying_pictures_check passed"
