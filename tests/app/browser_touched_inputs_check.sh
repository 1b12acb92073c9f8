# A page whose pictures keep changing while it is drawn, on the GTK layer
# under a virtual display: 32 trees, each naming a PNG of its own (a
# gradient, so that a drawn box is no flat colour), every PNG's times
# changed (its bytes not) every 0.05 s from just before the start until
# TOUCH seconds after the window shows (however long a loaded machine
# takes to show it):
#  1. While they are touched, the window answers every ping (the message a
#     window manager sends to find a hung window, window_ping.py) within
#     PING_LIMIT s: no picture is decoded on the main thread.
#  2. Within 45 s of the touching's end, every box is drawn, with no
#     click: a box refused for a picture that changed while it was read is
#     read again by itself once its file stays as it is.
# usage: sh browser_touched_inputs_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER [TOUCH PING_LIMIT]
set -u
program=$1 examples=$2 work=$3 touch_seconds=${4:-10} ping_limit=${5:-0.5}
rm -rf "$work" && mkdir -p "$work/trees" "$work/config" || exit 1
trees="$work/trees"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
. "$(dirname "$0")/browser_label_boxes_lib.sh"

pairs=""
for k in $(seq 0 31); do
  name=$(printf "p%02d.png" "$k")
  convert -size 96x72 "gradient:hsl($((k * 11)),100%,50%)-black" "$trees/$name" ||
    fail "no PNG made"
  pairs="$pairs $trees/$(printf "t%02d.kovr" "$k")=$name"
done
python3 "$(dirname "$0")/tree_naming.py" "$examples" $pairs || fail "no trees made"

# The touching, from just before the start until the file "stop" is made.
python3 - "$trees" "$work/stop" << 'PYTHON' &
import glob, os, sys, time
files = glob.glob(sys.argv[1] + "/*.png")
while not os.path.exists(sys.argv[2]):
    for f in files:
        os.utime(f)
    time.sleep(0.05)
PYTHON
toucher=$!
# However the check ends, the touching ends with it.
trap 'touch "$work/stop"' EXIT
start_on "$trees"

# ---- 1. The window answers while the pictures are touched ------------------------------

pinged=$(python3 "$(dirname "$0")/window_ping.py" "$wid" "$touch_seconds" "$ping_limit")
ping_status=$?
touch "$work/stop"
wait "$toucher"
touched_end=$(now)
[ "$ping_status" -eq 0 ] || fail "pings while the pictures were touched: $pinged"
echo "while the pictures were touched: $pinged"

# ---- 2. Every box drawn by itself once the files stay as they are ----------------------

await 45 boxes_drawn || fail "not every box drawn 45 s after the touching ended"
echo "every box drawn $(seconds_since "$touched_end") s after the touching ended"
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
await_gone "$pid" 20 || fail "still running 20 s after Ctrl+Q"
ended_cleanly "Ctrl+Q"
echo "browser_touched_inputs_check passed"
