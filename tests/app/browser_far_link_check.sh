# Local links to a far disk (farfs) that hangs, on the GTK layer under a
# virtual display. The disk holds "trees" (two trees); it is held (every
# call waits, a server gone) before the program starts.
#  1. A start naming a local folder "Browse": its subfolder "A trees" holds
#     one tree and, beside it, "Z far", a link to the mount; "Browse" holds
#     "Z far", a link to "trees" on the far disk, and "Y", a link to that
#     link. Browse's page ("A trees"'s one thumbnail drawn, the 15 boxes
#     after it empty) shows within 10 s of the start.
#  2. "far", a local link to the mount, is handed over 20 times as
#     "far/trees" by a later start, then a local folder of two trees: its
#     page shows within 5 s of its handing over.
#  3. Ctrl+Q takes the window away within 3 s, the disk still held, and
#     once the disk answers again the program has ended within 5 s,
#     status 0.
# usage: sh browser_far_link_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 farfs=$2 examples=$3 work=$4
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_sweep "$work"
rm -rf "$work" && mkdir -p "$work/config" "$work/source/trees" "$work/Browse/A trees" \
  "$work/near/two" || exit 1
cp "$examples/Gallery/Julia set.kovr" "$examples/Gallery/City blocks.kovr" \
  "$work/source/trees/" || exit 1
cp "$examples/Gallery/Julia set.kovr" "$work/Browse/A trees/" || exit 1
cp "$examples/Gallery/Julia set.kovr" "$examples/Gallery/City blocks.kovr" \
  "$work/near/two/" || exit 1
ln -s "$work/far" "$work/Browse/A trees/Z far" &&
  ln -s "$work/far/trees" "$work/Browse/Z far" &&
  ln -s "$work/Browse/Z far" "$work/Browse/Y" &&
  ln -s "$work/far" "$work/far link" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
pid=

farfs_mount "$work/source" "$work/far"
farfs_hang
echo "the far disk held"

window_shown() { xwininfo -id "$wid" 2> /dev/null | grep -q "IsViewable"; }
window_gone() { ! window_shown; }
# The page of the folder of two trees: its two thumbnails drawn, the 14
# boxes after them empty.
two_page_shown() {
  cells
  [ "$(cell 1)" != "$(cell 23)" ] && [ "$(drawn_count 16)" -eq 2 ]
}

echo "a start naming the local folder that holds links to the held disk:"
start_on "$work/Browse"
clicked=$started
within 10 other_page_shown ||
  held_fail "Browse's page not shown 10 s after the start, the far disk held"
echo "  shown by $(echo "$looked - $clicked" | bc) s after the start"

echo "the far disk held: \"far link/trees\" handed over 20 times, then a local folder:"
set --
for k in $(seq 20); do set -- "$@" "$work/far link/trees"; done
hand_over far_many "$@"
handed_over far_many
hand_over near "$work/near/two"
clicked=$(now)
within 5 two_page_shown ||
  held_fail "the local folder not shown 5 s after its handing over, the far disk held"
echo "  shown by $(echo "$looked - $clicked" | bc) s after its handing over"
handed_over near

xdotool windowfocus --sync "$wid" 2> /dev/null
clicked=$(now)
xdotool key ctrl+q 2> /dev/null
within 3 window_gone || held_fail "the window still shows 3 s after Ctrl+Q, the far disk held"
echo "  the window gone by $(echo "$looked - $clicked" | bc) s after Ctrl+Q"
released=$(now)
farfs_release
await_gone "$pid" 5 || fail "the program still runs 5 s after the far disk's release"
echo "  the program ended $(seconds_since "$released") s after the release"
ended_cleanly "Ctrl+Q, the far disk held"
farfs_unmount
echo "browser_far_link_check passed"
