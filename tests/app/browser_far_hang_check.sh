# A far disk that hangs while the browser reads it, on the GTK layer under a
# virtual display. The program is started on a local folder; a folder of 32
# trees, each naming a 640 x 480 PNG beside it, on a far disk (farfs, every
# call DELAY_MS late) is handed over by a second start, as a user opens it
# from a file manager; while it is read the disk hangs (every call held, a
# server gone), and a local folder of one tree is handed over by a third
# start:
#  1. for PING_SECONDS from the far folder's handing over, the window
#     answers every ping (window_ping.py) within PING_LIMIT s;
#  2. the local folder's page (its one thumbnail drawn) shows within 12 s
#     of its handing over, the far disk held all along;
#  3. Ctrl+Q takes the window away within 3 s, the disk still held, and
#     once the disk is released the program has ended within 5 s, status 0.
# usage: sh browser_far_hang_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER
#          [PING_SECONDS PING_LIMIT DELAY_MS]
# (by default 25 0.5 50)
set -u
program=$1 farfs=$2 examples=$3 work=$4
ping_seconds=${5:-25} ping_limit=${6:-0.5} delay_ms=${7:-50}
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_sweep "$work"
rm -rf "$work" && mkdir -p "$work/config" "$work/local" "$work/near/one" "$work/source/trees" ||
  exit 1
cp -r "$examples/Patterns" "$work/local/" || exit 1
cp "$examples/Gallery/Julia set.kovr" "$work/near/one/" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
pid=

picture_trees "$work/source/trees" 32
farfs_mount "$work/source" "$work/far" "$delay_ms"
far_folder="$work/far/trees"

# A later start hands FOLDER over to the running program and ends, status
# 0, with no window of its own; in the background, its status in
# $work/NAME.status.
hand_over() { # folder name
  rm -f "$work/$2.status"
  (
    timeout 60 "$program" "$1" > "$work/$2.txt" 2>&1
    echo $? > "$work/$2.status"
  ) &
}
# While the far disk is held, a failure lets it go first (held_fail).
handed_over() { # name
  await 60 test -s "$work/$1.status" || held_fail "the start handing $1 over did not end within 60 s"
  [ "$(cat "$work/$1.status")" -eq 0 ] ||
    held_fail "the start handing $1 over ended with $(cat "$work/$1.status"): $(cat "$work/$1.txt")"
}
# The program holds a descriptor of something on the far disk.
reading() { ls -l "/proc/$(program_pid)/fd" 2> /dev/null | grep -Eq " $work/far(/|\$)"; }
window_shown() { xwininfo -id "$wid" 2> /dev/null | grep -q "IsViewable"; }
window_gone() { ! window_shown; }

start_on "$work/local/Patterns"
hand_over "$far_folder" far
python3 "$(dirname "$0")/window_ping.py" "$wid" "$ping_seconds" "$ping_limit" > "$work/pinged" &
pinger=$!
handed_over far
await 60 reading || fail "the far folder was never read"
farfs_hang
echo "the far disk held while it is read"

hand_over "$work/near/one" near
clicked=$(now)
within 12 other_page_shown || held_fail "the local folder's page not shown 12 s after its handing over"
echo "  the local folder's page shown by $(echo "$looked - $clicked" | bc) s after its handing over"
handed_over near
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
farfs_unmount
echo "browser_far_hang_check passed"
