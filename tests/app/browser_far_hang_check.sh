# A far disk that is slow or hangs while the browser reads it, on the GTK
# layer under a virtual display. The program is started on a local folder;
# a folder of 32 trees, each naming a 640 x 480 PNG beside it, on a far disk
# (farfs), is handed over by later starts, as a user opens it from a file
# manager:
#  1. at 300 ms a call, the far folder handed over and a local folder of two
#     trees beside the far disk's mount 0.5 s later: the local one's page
#     shows, and still shows once the program has nothing more on the far
#     disk (the far folder's answer, come last, is dropped);
#  2. at DELAY_MS a call, the far folder handed over again; while it is read
#     the disk hangs (every call held, a server gone), and a local folder of
#     one tree is handed over: for PING_SECONDS from the far folder's
#     handing over, the window answers every ping (window_ping.py) within
#     PING_LIMIT s, and the local folder's page (its one thumbnail drawn)
#     shows within 12 s of its handing over, the far disk held all along;
#  3. the disk still held, a start hands over the far folder 20 times, and
#     the folder of two trees beside the mount is handed over: its page
#     shows within 5 s;
#  4. Ctrl+Q takes the window away within 3 s, the disk still held, and
#     once the disk is released the program has ended within 5 s, status 0,
#     the preferences holding the folder of the last local folder handed
#     over, none of the far disk's.
# usage: sh browser_far_hang_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER
#          [PING_SECONDS PING_LIMIT DELAY_MS]
# (by default 25 0.5 50)
set -u
program=$1 farfs=$2 examples=$3 work=$4
ping_seconds=${5:-25} ping_limit=${6:-0.5} delay_ms=${7:-50}
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_sweep "$work"
rm -rf "$work" && mkdir -p "$work/config" "$work/local" "$work/near/one" "$work/source/trees" \
  "$work/beside" || exit 1
cp -r "$examples/Patterns" "$work/local/" || exit 1
cp "$examples/Gallery/Julia set.kovr" "$work/near/one/" || exit 1
# Beside the far disk's mount ($work/far): its read lists the folders of
# $work, the mount among them.
cp "$examples/Gallery/Julia set.kovr" "$examples/Gallery/City blocks.kovr" "$work/beside/" || exit 1
export XDG_CONFIG_HOME="$work/config"
prefs="$work/config/kovrelin/kovrelin-browser.prefs"
prefs_check="$(dirname "$0")/prefs_check.py"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
pid=

picture_trees "$work/source/trees" 32
farfs_mount "$work/source" "$work/far" "$delay_ms"
far_folder="$work/far/trees"

# The program holds a descriptor of something on the far disk.
reading() { ls -l "/proc/$(program_pid)/fd" 2> /dev/null | grep -Eq " $work/far(/|\$)"; }
window_shown() { xwininfo -id "$wid" 2> /dev/null | grep -q "IsViewable"; }
window_gone() { ! window_shown; }
# The page of the folder beside the mount: its two thumbnails drawn, the
# 14 boxes after them empty.
beside_page_shown() {
  cells
  [ "$(cell 1)" != "$(cell 23)" ] && [ "$(drawn_count 16)" -eq 2 ]
}
# No thread of the program waits for the far disk, at two looks a second
# apart.
far_quiet() {
  [ -z "$(farfs_held_threads "$(program_pid)")" ] && sleep 1 &&
    [ -z "$(farfs_held_threads "$(program_pid)")" ]
}

start_on "$work/local/Patterns"

echo "the far folder handed over at 300 ms a call, the folder beside the mount 0.5 s later:"
farfs_delay 300
hand_over far_slow "$far_folder"
sleep 0.5
hand_over beside "$work/beside"
clicked=$(now)
within 20 beside_page_shown || fail "the folder beside the mount not shown 20 s after its handing over"
echo "  shown by $(echo "$looked - $clicked" | bc) s after its handing over"
handed_over far_slow
handed_over beside
await 60 far_quiet || fail "the program still waits for the far disk 60 s after the far folder's handing over"
beside_page_shown || fail "the far folder's answer, come last, replaced the folder asked for after it"
echo "  still shown once nothing more is read on the far disk"

farfs_delay "$delay_ms"
hand_over far "$far_folder"
python3 "$(dirname "$0")/window_ping.py" "$wid" "$ping_seconds" "$ping_limit" > "$work/pinged" &
pinger=$!
handed_over far
await 60 reading || fail "the far folder was never read"
farfs_hang
echo "the far disk held while it is read"

hand_over near "$work/near/one"
clicked=$(now)
within 12 other_page_shown || held_fail "the local folder's page not shown 12 s after its handing over"
echo "  the local folder's page shown by $(echo "$looked - $clicked" | bc) s after its handing over"
handed_over near

echo "the far disk held: the far folder handed over 20 times, then the folder beside its mount:"
set --
for k in $(seq 20); do set -- "$@" "$far_folder"; done
hand_over far_many "$@"
handed_over far_many
hand_over beside "$work/beside"
clicked=$(now)
within 5 beside_page_shown || held_fail "the folder beside the mount not shown 5 s after its handing over"
echo "  shown by $(echo "$looked - $clicked" | bc) s after its handing over"
handed_over beside
wait "$pinger"
ping_status=$?
echo "  for $ping_seconds s from the far folder's handing over: $(cat "$work/pinged")"
[ "$ping_status" -eq 0 ] || held_fail "pings while the far disk was read and held: $(cat "$work/pinged")"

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
prefs_hold_folder "the far disk held" "$work"
echo "  the preferences hold the folder of the last folder handed over"
farfs_unmount
echo "browser_far_hang_check passed"
