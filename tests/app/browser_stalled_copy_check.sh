# Boxes that follow their files, on the GTK layer under a virtual display,
# with no click:
#  1. A stalled copy: two trees naming a PNG and a JPEG of their own whose
#     first halves are on disk when the program starts (each box says
#     "Picture damaged", as it is then); STALL s after the window shows,
#     the rest is written. Within 25 s of that, both boxes and the preview
#     show their pictures.
#  2. A picture saved again and again: 16 trees naming one PNG, written
#     over in place every 0.3 s (each write first cuts the file to nothing,
#     as an editor saving does) for WRITE s. Within 25 s of the last write,
#     no box of them is a label.
# usage: sh browser_stalled_copy_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER [STALL WRITE]
set -u
program=$1 examples=$2 work=$3 stall_seconds=${4:-8} write_seconds=${5:-15}
rm -rf "$work" && mkdir -p "$work/trees" "$work/config" || exit 1
trees="$work/trees"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
. "$(dirname "$0")/browser_label_boxes_lib.sh"

# The whole pictures aside, their first halves where the trees name them.
convert -size 96x72 "gradient:red-blue" "$work/slow.png" &&
  convert -size 96x72 "gradient:yellow-green" -quality 90 "$work/slow.jpg" &&
  convert -size 96x72 "gradient:white-purple" "$work/hot.png" || fail "no pictures made"
for name in slow.png slow.jpg; do
  size=$(stat -c %s "$work/$name")
  head -c $((size / 2)) "$work/$name" > "$trees/$name" || fail "no half of $name"
done
cp "$work/hot.png" "$trees/hot.png"
pairs="$trees/t00.kovr=slow.png $trees/t01.kovr=slow.jpg"
for k in $(seq 2 17); do
  pairs="$pairs $trees/$(printf "t%02d.kovr" "$k")=hot.png"
done
python3 "$(dirname "$0")/tree_naming.py" "$examples" $pairs || fail "no trees made"

copy_and_preview_drawn() { boxes_drawn 0 1 && preview_has_picture; }

# ---- 1. A stalled copy ends: its boxes and the preview are drawn -------------------------

start_on "$trees"
sleep "$stall_seconds"
# The rest written where the half stands, in place, as a copy goes on.
for name in slow.png slow.jpg; do
  size=$(stat -c %s "$trees/$name")
  tail -c +$((size + 1)) "$work/$name" >> "$trees/$name" || fail "the rest of $name not written"
done
copied=$(now)
await 25 copy_and_preview_drawn ||
  fail "the stalled copy's boxes or the preview not drawn 25 s after the copy ended"
echo "the stalled copy's boxes and the preview drawn $(seconds_since "$copied") s after it ended"

# ---- 2. A picture saved again and again: no box keeps a label ----------------------------

python3 - "$work/hot.png" "$trees/hot.png" "$write_seconds" << 'PYTHON'
import sys, time
whole = open(sys.argv[1], "rb").read()
end = time.monotonic() + float(sys.argv[3])
while time.monotonic() < end:
    with open(sys.argv[2], "wb") as f:  # cut to nothing, then written
        f.write(whole[: len(whole) // 3])
        f.flush()
        time.sleep(0.01)
        f.write(whole[len(whole) // 3 :])
    time.sleep(0.3)
PYTHON
written=$(now)
await 25 boxes_drawn 2 17 || fail "a box of the picture saved again is still a label 25 s after the writes"
echo "every box of the picture saved again drawn $(seconds_since "$written") s after the writes"
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
await_gone "$pid" 20 || fail "still running 20 s after Ctrl+Q"
ended_cleanly "Ctrl+Q"
echo "browser_stalled_copy_check passed"
