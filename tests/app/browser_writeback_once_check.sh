# An Alt-held re-listing writes each tree of its page back once. A folder
# of 8 Gallery trees is listed, then re-listed with Alt held on its folder
# button: every tree file is written (replaced), and from then on, for 10 s
# while the page shows, no tree file gets another inode or another
# modification or status change time: the boxes and the preview that
# follow the trees do not take the program's own write for a change.
# usage: sh browser_writeback_once_check.sh PROGRAM EXAMPLES WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/trees/Eight"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

folder="$work/trees/Eight"
for tree in "Apollonian gasket" "City blocks" "Default picture in mirrors" "Escher tiling" \
            "Hexagonal maze" "Julia set" "Mondrian blocks" "Voronoi cells"; do
  cp "$examples/Gallery/$tree.kovr" "$folder/" || { echo "FAIL: no example '$tree'"; exit 1; }
done
count=8

all_drawn() {
  shot listing
  k=0
  while [ "$k" -lt "$count" ]; do
    crop listing t $(thumb_box "$k")
    [ "$(crop_difference t background)" -gt 1000 ] || return 1
    k=$((k + 1))
  done
}
# Every tree file was written after the stamp.
replaced() { [ -z "$(find "$folder" -name '*.kovr' ! -newer "$work/stamp")" ]; }
# Each tree file's name, inode, modification and status change times.
stamps() { (cd "$folder" && stat -c '%n %i %y %z' -- *.kovr); }

start_browser "$work/trees"
await 60 menu_height || fail "no menu bar in the window"
convert -size 52x39 "xc:rgb(48,48,52)" "$work/background.png"
await 120 all_drawn || fail "the $count thumbnails were not drawn"
rest_pointer

touch -d 2001-01-01 "$folder"/*.kovr
touch "$work/stamp"
xdotool windowfocus --sync "$wid" keydown --window "$wid" alt
click_at $(folder_button 0)
await 90 replaced || { xdotool keyup alt; fail "not every tree was written back"; }
stamps > "$work/written.txt"
xdotool keyup --window "$wid" alt
rest_pointer
await 120 all_drawn || fail "the thumbnails were not drawn after the write-back"
echo "re-listing with Alt: every tree written back once"

# Ten seconds, looked at every half second: each change a box took for its
# own would have come back within a second or two.
i=0
while [ "$i" -lt 20 ]; do
  sleep 0.5
  stamps > "$work/now.txt"
  cmp -s "$work/written.txt" "$work/now.txt" ||
    fail "a tree was written again after the write-back: $(diff "$work/written.txt" "$work/now.txt")"
  i=$((i + 1))
done
echo "no tree file changed in the 10 s after the write-back"

xdotool windowfocus --sync "$wid" key --window "$wid" ctrl+q 2> /dev/null
ended_cleanly "quit"
echo "browser_writeback_once_check passed"
