# Option-click re-listing writes every tree of the page back, and writes
# exactly the tree it read. A folder of trees that read the default
# picture, a movie, a picture and a compiled sub-tree (with one plain tree)
# is listed, then re-listed twice with Alt held on its folder button: each
# time every file is written again, every thumbnail shows what it showed on the first
# listing, and afterwards every file renders as it did before and names
# no other tree's input.
# The user's files keep what they are: a folder of a 600, a 640 and a 444
# tree, a symbolic link to a tree elsewhere and a link to that link is
# re-listed: the modes stay, the links stay links (their target written),
# the 444 tree stays byte for byte and one alert says so. Where a small
# tmpfs can be mounted (root), a full one: nothing changes, one alert; and
# the preferences on a full disk: a Quit says so in an alert, a SIGTERM on
# standard error, and the old file stays whole both times.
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

# The folder of kept modes and links (the second folder button).
kept="$work/trees/Kept" store="$work/store"
mkdir -p "$kept" "$store"
for name in private group locked; do cp "$folder/Voronoi cells.kovr" "$kept/$name.kovr"; done
cp "$folder/Voronoi cells.kovr" "$store/real.kovr"
chmod 600 "$kept/private.kovr"; chmod 640 "$kept/group.kovr"; chmod 444 "$kept/locked.kovr"
chmod 644 "$store/real.kovr"
ln -s ../../store/real.kovr "$kept/linked.kovr"
ln -s linked.kovr "$kept/relinked.kovr"
cp "$kept/locked.kovr" "$work/locked.before"

# A full file system (the third folder button), when one can be mounted.
full="$work/trees/Zfull" fullconfig="$work/fullconfig"
mkdir -p "$full" "$fullconfig"
cleanup() { umount "$full" 2> /dev/null; umount "$fullconfig" 2> /dev/null; }
trap cleanup EXIT
fill() { dd if=/dev/zero of="$1/filler" bs=4k > /dev/null 2>&1; sync; }
if mount -t tmpfs -o size=256k tmpfs "$full" 2> /dev/null &&
   mount -t tmpfs -o size=64k tmpfs "$fullconfig" 2> /dev/null; then
  for name in one two; do cp "$folder/Voronoi cells.kovr" "$full/$name.kovr"; done
  fill "$full"
  (cd "$full" && md5sum *.kovr > "$work/full.before")
  have_full=1
else
  cleanup
  have_full=
  echo "no tmpfs can be mounted here: the full-disk cases are left out"
fi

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

alert_window() { xdotool search --onlyvisible --name "^Alert$" 2> /dev/null; }
alert_shown() { alert=$(alert_window | head -n 1); [ -n "$alert" ]; }
alert_gone() { [ -z "$(alert_window)" ]; }
# Waits for exactly one alert (while Alt is still held, so that the drawing
# that ended in it was the re-listing), closes it with its OK button and
# makes sure no second one follows.
one_alert() { # what
  await 60 alert_shown || { xdotool keyup alt; fail "$1: no alert"; }
  xdotool keyup alt
  sleep 1
  [ "$(alert_window | wc -l)" -eq 1 ] || fail "$1: more than one alert"
  xdotool mousemove --window "$alert" 304 126 sleep 0.2 click 1
  await 10 alert_gone || fail "$1: the alert did not close"
  sleep 2
  alert_gone || fail "$1: a second alert followed the first"
  rest_pointer
}
no_temporary() { # folder...
  ! ls -A "$@" | grep -q '^\.'
}

# Modes and links kept; the read-only tree left alone and said once.
touch -d 2001-01-01 "$kept"/*.kovr "$store/real.kovr"
touch "$work/stamp"
kept_written() {
  [ "$kept/private.kovr" -nt "$work/stamp" ] && [ "$kept/group.kovr" -nt "$work/stamp" ] &&
    [ "$store/real.kovr" -nt "$work/stamp" ]
}
xdotool windowfocus --sync "$wid" keydown --window "$wid" alt
click_at $(folder_button 1)
await 90 kept_written || { xdotool keyup alt; fail "kept modes: the trees were not written back"; }
one_alert "kept modes"
for expected in "private.kovr 600" "group.kovr 640" "locked.kovr 444"; do
  set -- $expected
  [ "$(stat -c %a "$kept/$1")" = "$2" ] || fail "kept modes: $1 is now $(stat -c %a "$kept/$1")"
done
[ "$(stat -c %a "$store/real.kovr")" = 644 ] || fail "kept modes: the link's target changed mode"
[ -L "$kept/linked.kovr" ] && [ -L "$kept/relinked.kovr" ] || fail "kept modes: a link was replaced"
[ "$(readlink "$kept/relinked.kovr")" = linked.kovr ] || fail "kept modes: the link to a link changed"
cmp -s "$kept/locked.kovr" "$work/locked.before" || fail "kept modes: the 444 tree was changed"
[ "$kept/locked.kovr" -nt "$work/stamp" ] && fail "kept modes: the 444 tree was written"
no_temporary "$kept" "$store" || fail "kept modes: a temporary file was left"
echo "kept modes: 600, 640 and 444 kept, the links still links with their target written, one alert"

if [ -n "$have_full" ]; then
  xdotool windowfocus --sync "$wid" keydown --window "$wid" alt
  click_at $(folder_button 2)
  one_alert "full disk"
  (cd "$full" && md5sum -c --quiet "$work/full.before") || fail "full disk: a tree was changed"
  no_temporary "$full" || fail "full disk: a temporary file was left"
  echo "full disk: no tree changed, no temporary file, one alert"
fi

xdotool windowfocus --sync "$wid" key --window "$wid" ctrl+q 2> /dev/null
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status"

for tree in private group; do
  "$render" "$kept/$tree.kovr" "$work/$tree.png" 96 72 2 --resources "$resources" &&
    [ "$(compare -metric AE "$work/before/Voronoi cells.kovr.png" "$work/$tree.png" null: 2>&1)" = 0 ] ||
    fail "kept modes: $tree.kovr renders differently"
done

# The preferences on a full disk: kept whole, said in an alert after a Quit
# and on standard error after a SIGTERM.
if [ -n "$have_full" ]; then
  mkdir -p "$fullconfig/kovrelin"
  cp "$work/config/kovrelin/kovrelin-browser.prefs" "$fullconfig/kovrelin/"
  fill "$fullconfig"
  cp "$fullconfig/kovrelin/kovrelin-browser.prefs" "$work/prefs.before"
  export XDG_CONFIG_HOME="$fullconfig"
  start_browser "$work/trees"
  await 60 menu_height || fail "full preferences: no menu bar"
  xdotool windowfocus --sync "$wid" key --window "$wid" ctrl+q 2> /dev/null
  await 60 alert_shown || fail "full preferences: no alert at Quit"
  xdotool mousemove --window "$alert" 304 126 sleep 0.2 click 1
  ended_cleanly "full preferences at Quit"
  cmp -s "$fullconfig/kovrelin/kovrelin-browser.prefs" "$work/prefs.before" ||
    fail "full preferences: the file changed at Quit"
  start_browser "$work/trees"
  await 60 menu_height || fail "full preferences: no menu bar"
  kill -TERM "$(pgrep -P "$pid" | head -n 1)"
  ended_cleanly "full preferences at SIGTERM"
  grep -q "preferences could not be saved to .*: the disk is full" "$work/out.txt" ||
    fail "full preferences: nothing said on standard error at SIGTERM"
  cmp -s "$fullconfig/kovrelin/kovrelin-browser.prefs" "$work/prefs.before" ||
    fail "full preferences: the file changed at SIGTERM"
  no_temporary "$fullconfig/kovrelin" || fail "full preferences: a temporary file was left"
  echo "full preferences: kept whole, said in an alert at Quit and on standard error at SIGTERM"
fi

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
