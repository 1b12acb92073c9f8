# A far disk's files changed behind the browser's back, and the disk gone
# for a while, on the GTK layer under a virtual display. A folder "trees"
# of 8 trees, each naming a 96 x 72 PNG of its own beside it, and a folder
# "other" of one tree, are served through farfs (no delay); the program
# shows "trees", tree 0 in the preview. Each time the window must come to
# show the boxes and the preview as a fresh start on the folder then shows
# them, with no click:
#  1. within 20 s of two changes made at the source (tree 0's picture
#     replaced by a rename over it, tree 1's written anew in place);
#  2. within 20 s of the disk answering again, after it failed every call
#     (EIO) while the page was turned and back (the first page's arrow
#     back reads the page anew: every box and the preview refused).
# Then, the disk held (every call waits, a server gone) once a look at its
# files waits on it, a local folder of one tree naming one picture is
# handed over by a second start: its page must show within 20 s, and its
# box be drawn anew within 20 s of each change of its picture: replaced
# by a rename over it; written through a hard link made since in another
# folder, its modification time kept; a folder two levels above renamed
# and the path made again with another picture. The disk answers again
# and "trees" is handed over again.
# Then the disk hangs (every call held, a server gone) and Play is
# clicked, which looks at tree 0's picture again and waits: SIGTERM takes
# the window away within 3 s, the disk still held, and once the disk
# answers the program has ended within 5 s, status 0.
# usage: sh browser_far_follow_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 farfs=$2 examples=$3 work=$4
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_sweep "$work"
source="$work/source"
near="$work/near/W/x"
rm -rf "$work" && mkdir -p "$work/config" "$work/pictures" "$source/trees" "$source/other" \
  "$near" "$work/links" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
. "$(dirname "$0")/browser_label_boxes_lib.sh"
pid=

# Each tree's picture as it is first (first_K.png), and the pictures trees
# 0 and 1 are changed to (later_K.png): another hue each.
pairs=""
for k in $(seq 0 7); do
  convert -size 96x72 "gradient:hsl($((k * 40)),100%,50%)-black" "$work/pictures/first_$k.png" ||
    fail "no PNG made"
  cp "$work/pictures/first_$k.png" "$source/trees/p0$k.png" || exit 1
  pairs="$pairs $source/trees/t0$k.kovr=p0$k.png"
done
for k in 0 1; do
  convert -size 96x72 "gradient:white-hsl($((k * 40 + 180)),100%,50%)" \
    "$work/pictures/later_$k.png" || fail "no PNG made"
done
cp "$work/pictures/first_2.png" "$near/p.png" || exit 1
python3 "$(dirname "$0")/tree_naming.py" "$examples" $pairs "$near/t.kovr=p.png" ||
  fail "no trees made"
cp "$examples/Gallery/Julia set.kovr" "$source/other/" || exit 1
farfs_mount "$source" "$work/far"
trees="$work/far/trees"

# The 8 boxes of the page drawn, none after them, and the preview the same
# 0.3 s apart.
settled() { boxes_drawn 0 7 && cells && [ "$(drawn_count 16)" -eq 8 ] && steady $preview_box; }
# The page and the preview as the reference kept of a fresh start show them.
like_fresh() { like fresh thumbs preview; }
unlike_fresh() { ! like_fresh; }
# A start on the folder, its page and preview (tree 0's) drawn.
start_settled() {
  open_browser "$trees"
  await 120 settled || fail "the fresh window on $trees never settled"
}

# The reference: a fresh start on the folder as it is after the changes.
cp "$work/pictures/later_0.png" "$source/trees/p00.png" &&
  cp "$work/pictures/later_1.png" "$source/trees/p01.png" || exit 1
reference fresh "$trees"
cp "$work/pictures/first_0.png" "$source/trees/p00.png" &&
  cp "$work/pictures/first_1.png" "$source/trees/p01.png" || exit 1

# ---- 1. Two pictures changed at the source -------------------------------------------

start_settled
like_fresh && fail "the first pictures are drawn as the changed ones: the check shows nothing"
cp "$work/pictures/later_0.png" "$source/trees/p00.new" &&
  mv "$source/trees/p00.new" "$source/trees/p00.png" || exit 1
cat "$work/pictures/later_1.png" > "$source/trees/p01.png" || exit 1
clicked=$(now)
within 20 like_fresh ||
  fail "20 s after two pictures changed at the source, the window differs from a fresh" \
    "start's in:$bad"
echo "the changed pictures drawn by $(echo "$looked - $clicked" | bc) s after the changes"

# ---- 2. The disk gone while the page is turned and back, then answering -------------------

farfs_fail
click_at 206 198
rest_pointer
await 20 unlike_fresh || fail "the page still shows as before 20 s after it was turned on a failing disk"
await 20 steady 451 168 178 8 || fail "the page never settled on the failing disk"
farfs_release
clicked=$(now)
within 20 like_fresh ||
  fail "20 s after the disk answered again, the window differs from a fresh start's in:$bad"
echo "the page and the preview drawn by $(echo "$looked - $clicked" | bc) s after the disk answered"

# ---- 3. The disk held, a local folder handed over and its picture changed ----------------

# Some thread of the program waits for the far disk.
far_held() { [ -n "$(farfs_held_threads "$(program_pid)")" ]; }
near_redrawn() { differs_from near_box $(thumb_box 0) && [ "$n" -gt 300 ]; }
# After a change of the local picture: the box drawn anew, then kept.
redrawn() { # what
  clicked=$(now)
  within 20 near_redrawn || held_fail "$1: the box not drawn anew 20 s after, the far disk held"
  echo "  $1: the box drawn anew by $(echo "$looked - $clicked" | bc) s after"
  await 20 steady $(thumb_box 0) || held_fail "$1: the box never settled"
  remember near_box $(thumb_box 0)
}

farfs_hang
await 20 far_held || held_fail "nothing waits for the held disk 20 s after it was held"
echo "the far disk held:"
(
  timeout 60 "$program" "$near" > "$work/near.txt" 2>&1
  echo $? > "$work/near.status"
) &
clicked=$(now)
within 20 other_page_shown || held_fail "the local folder not shown 20 s after its handing over"
echo "  the local folder shown by $(echo "$looked - $clicked" | bc) s after its handing over"
await 20 steady $(thumb_box 0) || held_fail "the local box never settled"
remember near_box $(thumb_box 0)
cp "$work/pictures/later_0.png" "$near/p.new" && mv "$near/p.new" "$near/p.png" || exit 1
redrawn "its picture replaced by a rename"
ln "$near/p.png" "$work/links/p.png" && touch -r "$near/p.png" "$work/links/stamp" &&
  cat "$work/pictures/first_3.png" > "$work/links/p.png" &&
  touch -r "$work/links/stamp" "$work/links/p.png" || exit 1
redrawn "written through a hard link made since, its modification time kept"
mv "$work/near/W" "$work/near/W.old" && mkdir -p "$near" &&
  cp "$work/near/W.old/x/t.kovr" "$near/" && cp "$work/pictures/first_4.png" "$near/p.png" ||
  exit 1
redrawn "a folder two levels above renamed, the path made again"
await 60 test -s "$work/near.status" || held_fail "the start handing the local folder over never ended"
[ "$(cat "$work/near.status")" -eq 0 ] ||
  held_fail "the start handing the local folder over ended with $(cat "$work/near.status")"
farfs_release
timeout 60 "$program" "$trees" > "$work/trees.txt" 2>&1 || fail "the start handing \"trees\" over again failed"
await 60 settled || fail "\"trees\" handed over again never settled"

# ---- 4. Play on the disk held, then SIGTERM --------------------------------------------

window_gone() { ! xwininfo -id "$wid" 2> /dev/null | grep -q "IsViewable"; }

farfs_hang
click_at $play_button
await 30 play_lit || held_fail "Play is not lit after its click, the disk held"
clicked=$(now)
kill -TERM "$(program_pid)"
within 3 window_gone || held_fail "the window still shows 3 s after SIGTERM, Play waiting on the held disk"
echo "Play waiting on the held disk: the window gone by $(echo "$looked - $clicked" | bc) s after SIGTERM"
released=$(now)
farfs_release
await_gone "$pid" 5 || fail "the program still runs 5 s after the far disk's release"
echo "  the program ended $(seconds_since "$released") s after the release"
ended_cleanly "SIGTERM during Play on the held disk"
farfs_unmount
echo "browser_far_follow_check passed"
