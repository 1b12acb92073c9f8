# Option-click re-listing writes every tree of the page back, and writes
# exactly the tree it read. A folder of trees that read the default
# picture, a movie, a picture and a compiled sub-tree (with one plain tree)
# is listed, then re-listed twice with Alt held on its folder button: each
# time every file is written again, every thumbnail shows what it showed on the first
# listing, and afterwards every file renders as it did before and names
# no other tree's input.
# usage: sh browser_writeback_check.sh PROGRAM RENDER_TREE EXAMPLES RESOURCES WORK_FOLDER
set -u
program=$1 render=$2 examples=$3 resources=$4 work=$5
rm -rf "$work" && mkdir -p "$work/trees/Inputs" "$work/before" "$work/after"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

folder="$work/trees/Inputs"
for tree in "Compiled sub-tree of twirled ripples" "Default picture in mirrors" \
            "Movie of ripples, twirled" "Voronoi cells"; do
  cp "$examples/Gallery/$tree.kovr" "$folder/" || { echo "FAIL: no example '$tree'"; exit 1; }
done
cp "$examples/Gallery/Ripples movie.mov" "$folder/"
# A picture tree: the movie tree with its slot 0 naming a still instead
# (the Pascal name of slot 0's file reference at byte 19,362).
convert -size 96x72 gradient:orange-navy "$folder/Still.png"
python3 - "$folder/Movie of ripples, twirled.kovr" "$folder/Picture of a still, twirled.kovr" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
name = b"Still.png"
data[19362:19362 + 64] = bytes([len(name)]) + name + bytes(63 - len(name))
open(sys.argv[2], "wb").write(data)
EOF
trees=$(cd "$folder" && ls *.kovr)
count=$(echo "$trees" | wc -l)

render_all() { # into
  echo "$trees" | while read -r tree; do
    "$render" "$folder/$tree" "$work/$1/$tree.png" 96 72 2 --resources "$resources" ||
      echo "FAIL: $tree does not render"
  done | grep FAIL && exit 1
  return 0
}
render_all before

# All thumbnails of the page are drawn (each differs from the background).
all_drawn() {
  shot listing
  k=0
  while [ "$k" -lt "$count" ]; do
    crop listing t $(thumb_box "$k")
    [ "$(crop_difference t background)" -gt 1000 ] || return 1
    k=$((k + 1))
  done
}
# Keeps the thumbnails of the current screen as NAME_k.png.
keep_thumbnails() { # NAME
  shot "$1"
  k=0
  while [ "$k" -lt "$count" ]; do
    crop "$1" "$1_$k" $(thumb_box "$k")
    k=$((k + 1))
  done
}
# Every tree file was written after the stamp.
replaced() { [ -z "$(find "$folder" -name '*.kovr' ! -newer "$work/stamp")" ]; }

start_browser "$work/trees"
await 60 menu_height || fail "no menu bar in the window"
convert -size 52x39 "xc:rgb(48,48,52)" "$work/background.png"
await 90 all_drawn || fail "the $count thumbnails were not drawn"
rest_pointer
keep_thumbnails listing0
echo "first listing: $count thumbnails drawn"

for round in 1 2; do
  touch -d 2001-01-01 "$folder"/*.kovr
  touch "$work/stamp"
  xdotool windowfocus --sync "$wid" keydown --window "$wid" alt
  click_at $(folder_button 0)
  await 90 replaced || { xdotool keyup alt; fail "re-listing $round: not every file was written back"; }
  xdotool keyup --window "$wid" alt
  rest_pointer
  await 60 all_drawn || fail "re-listing $round: thumbnails not drawn"
  keep_thumbnails "listing$round"
  k=0
  while [ "$k" -lt "$count" ]; do
    n=$(crop_difference "listing0_$k" "listing${round}_$k")
    [ "$n" -eq 0 ] || fail "re-listing $round: thumbnail $k differs from the first listing in $n pixels"
    k=$((k + 1))
  done
  echo "re-listing $round with Alt: every file written back, every thumbnail as on the first listing"
done

xdotool windowfocus --sync "$wid" key --window "$wid" ctrl+q 2> /dev/null
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status"

render_all after
echo "$trees" | while read -r tree; do
  n=$(compare -metric AE "$work/before/$tree.png" "$work/after/$tree.png" null: 2>&1)
  [ "${n%%.*}" = "0" ] || echo "FAIL: $tree renders differently after the write-back ($n pixels)"
done | grep FAIL && exit 1
for other in "Ripples movie.mov" "Still.png"; do
  grep -q "$other" "$folder/Default picture in mirrors.kovr" &&
    { echo "FAIL: the default-picture tree names '$other'"; exit 1; }
done
grep -q "Still.png" "$folder/Picture of a still, twirled.kovr" ||
  { echo "FAIL: the picture tree lost its picture"; exit 1; }
grep -q "Ripples movie.mov" "$folder/Movie of ripples, twirled.kovr" ||
  { echo "FAIL: the movie tree lost its movie"; exit 1; }
echo "every tree renders as before and names only its own inputs"
echo "browser_writeback_check passed"
