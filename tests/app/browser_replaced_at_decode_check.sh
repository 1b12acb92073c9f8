# The window answers while a play reads again an input that is replaced
# each time a picture decoder starts, on the GTK layer under a virtual
# display. A tree naming p.pdf, a small PDF, shown and selected, its
# preview drawn; then a PDF whose page takes the picture decoder seconds
# (a form of 1,000 strokes drawn 1,000 times) renamed over p.pdf, and a
# copy of it renamed over p.pdf again as each picture decoder starts; Play,
# which reads the changed input again, in rounds while it keeps changing,
# never decoding on the main thread. For each of 2, 5 and 9 s, a fresh
# start:
#  1. Escape that long after Play lit up (a round's decode under way, or
#     the rounds over, the play under way): the play shown stopped (Play at
#     rest) within LIMIT s of the key.
#  2. The program ends with status 0 at Ctrl+Q.
# usage: sh browser_replaced_at_decode_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER [LIMIT]
set -u
program=$1 examples=$2 work=$3 limit=${4:-1}
rm -rf "$work" && mkdir -p "$work/trees" || exit 1
trees="$work/trees"
python3 "$(dirname "$0")/read_again_pdfs.py" "$work" 1000 ||
  { echo "FAIL: no PDFs made"; exit 1; }
python3 "$(dirname "$0")/tree_naming.py" "$examples" "$trees/p.kovr=p.pdf" ||
  { echo "FAIL: no tree made"; exit 1; }
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
timer="python3 $(dirname "$0")/play_stop_timer.py"

for after in 2 5 9; do
  cp "$work/small.pdf" "$trees/p.pdf"
  export XDG_CONFIG_HOME="$work/config$after"
  open_browser "$trees"
  click_at $(thumbnail 0)
  await "$render_seconds" preview_has_picture ||
    fail "the preview of the tree naming p.pdf not drawn"
  await "$render_seconds" steady $preview_box || fail "the preview never settled"

  # A copy of the slow PDF renamed over p.pdf now, and as each picture
  # decoder of this program starts.
  python3 - "$(dirname "$program")/kovrelin-decode" "$work/slow.pdf" "$trees/p.pdf" \
    > "$work/replaced" << 'PYTHON' &
import os, shutil, sys, time
decoder, source, target = os.path.realpath(sys.argv[1]), sys.argv[2], sys.argv[3]
def replace():
    shutil.copy(source, target + ".part")
    os.rename(target + ".part", target)
replace()
seen, replaced = set(), 0
end = time.monotonic() + 120
while time.monotonic() < end:
    for p in os.listdir("/proc"):
        if p.isdigit() and p not in seen:
            try:
                exe = os.readlink("/proc/%s/exe" % p)
            except OSError:
                continue
            if exe == decoder:
                seen.add(p)
                replace()
                replaced += 1
                print(replaced, flush=True)
    time.sleep(0.005)
PYTHON
  replacer=$!
  trap 'kill "$replacer" 2> /dev/null' EXIT
  xdotool windowfocus --sync "$wid" mousemove --window "$wid" $(echo $play_button |
    awk -v m="$menu" '{ print $1, $2 + m }')

  took=$($timer "$wid" "$menu" escape "$after") || fail "Escape at $after s: $took"
  echo "Escape $after s into the play, p.pdf replaced at $(wc -l < "$work/replaced")" \
    "decoder starts: the play shown stopped $took s after it"
  at_most "$took" "$limit" || fail "the play shown stopped $took s after Escape"

  kill "$replacer" 2> /dev/null
  xdotool windowfocus --sync "$wid" key ctrl+q
  await_gone "$pid" 20 || fail "still running 20 s after Ctrl+Q"
  ended_cleanly "Ctrl+Q"
done
echo "browser_replaced_at_decode_check passed"
