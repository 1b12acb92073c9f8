# What a start naming a folder on a far disk asks of the disk before the
# folder's page shows, on the GTK layer under a virtual display. The far
# disk (farfs, every request DELAY_MS late) holds "pics": "a" (two trees)
# and three folders beside it, a tree in each. A start names "pics/a"; once
# the window shows a's page (its two thumbnails drawn as a start on a local
# copy of "pics" draws them), the far disk has been asked at most LIMIT
# requests, farfs's trace counting each (the looks at the folder named, its
# listing and its parent's, the page's trees read; the folders beside it
# are looked into once the page shows, and take what is left to a look
# that ends a moment after the page). Then Ctrl+Q ends the program.
# usage: sh browser_far_requests_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER
#          [DELAY_MS LIMIT]
# (by default 100 100)
set -u
program=$1 farfs=$2 examples=$3 work=$4 delay_ms=${5:-100} limit=${6:-100}
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_sweep "$work"
rm -rf "$work" && mkdir -p "$work/config" "$work/source/pics/a" || exit 1
cp "$examples/Patterns/Fractal noise.kovr" "$examples/Patterns/Hexagons.kovr" \
  "$work/source/pics/a/" || exit 1
for k in 1 2 3; do
  mkdir -p "$work/source/pics/s$k" && cp "$examples/Patterns/Ripples.kovr" "$work/source/pics/s$k/" ||
    exit 1
done
cp -r "$work/source" "$work/local" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
pid=

# The mean colours of the first two thumbnails' cells, as the window shows
# them now.
two_cells() {
  cells
  head -n 2 "$work/cells" | tr '\n' ' '
}
# The page shows what a local start showed ($local_page), looked at every
# 0.05 s: each look late brings requests that come after the page.
await_page() { # seconds
  from=$(now)
  until [ "$(two_cells)" = "$local_page" ]; do
    at_most "$(seconds_since "$from")" "$1" || return 1
    sleep 0.05
  done
}
# The page, once its two thumbnails are drawn and stay.
settled_page() {
  first=$(two_cells) && [ "$(drawn_count 16)" -eq 2 ] && sleep 1 && [ "$(two_cells)" = "$first" ]
}
quit() { # what
  xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
  ended_cleanly "$1"
  rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME" || exit 1
}

start_on "$work/local/pics/a"
await 120 settled_page || fail "the local folder's page never settled"
local_page=$(two_cells)
echo "the local folder's page: $local_page"
quit "the local folder"

farfs_mount "$work/source" "$work/far" "$delay_ms"
farfs_trace
start_on "$work/far/pics/a"
await_page 120 || fail "the far folder's page not shown within 120 s"
requests=$(farfs_requests)
echo "the far folder's page ($delay_ms ms a request) after $(seconds_since "$started") s," \
  "$requests requests: $(farfs_request_kinds)"
[ "$requests" -le "$limit" ] ||
  fail "the far folder's page took $requests requests of the far disk, more than $limit:" \
    "$(cat "$farfs_control_file.trace")"
quit "the far folder"
farfs_unmount
echo "browser_far_requests_check passed"
