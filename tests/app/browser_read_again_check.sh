# The window answers while a play reads a changed input again, on the GTK
# layer under a virtual display. A tree naming p.pdf, a small PDF, shown
# and selected, its preview drawn; then a PDF whose page takes the picture
# decoder past its deadline (a form of 1,000 strokes drawn 20,000 times)
# renamed over p.pdf; Play, which reads the changed input again before it
# plays:
#  1. Escape 1 s after Play lit up: the play shown stopped (Play at rest)
#     within 2 s of the key (the program's goal is 0.5 s; the bound leaves
#     room for one busy processor under the sanitizers), long before the
#     decoder's deadline (10 s).
#  2. Ctrl+Q instead, a fresh start: the program ends with status 0 within
#     4 s of the key.
# The times run from the key, sent as a user's come (XTest), to the first
# look that finds the button at rest (play_stop_timer.py), or the program
# gone.
# usage: sh browser_read_again_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/trees" || exit 1
trees="$work/trees"
python3 "$(dirname "$0")/read_again_pdfs.py" "$work" 20000 ||
  { echo "FAIL: no PDFs made"; exit 1; }
python3 "$(dirname "$0")/tree_naming.py" "$examples" "$trees/p.kovr=p.pdf" ||
  { echo "FAIL: no tree made"; exit 1; }
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
timer="python3 $(dirname "$0")/play_stop_timer.py"

# The Play button's text in the highlight colour (green): lit.
# A fresh start on the tree naming the small p.pdf, the tree selected and
# its preview drawn; then the slow PDF renamed over p.pdf, and the pointer
# on Play.
start_with_small_pdf() { # configuration
  cp "$work/small.pdf" "$trees/p.pdf"
  export XDG_CONFIG_HOME="$work/$1"
  open_browser "$trees"
  click_at $(thumbnail 0)
  await "$render_seconds" preview_has_picture ||
    fail "$1: the preview of the tree naming p.pdf not drawn"
  await "$render_seconds" steady $preview_box || fail "$1: the preview never settled"
  cp "$work/slow.pdf" "$trees/p.pdf.part"
  mv "$trees/p.pdf.part" "$trees/p.pdf"
  xdotool windowfocus --sync "$wid" mousemove --window "$wid" $(echo $play_button |
    awk -v m="$menu" '{ print $1, $2 + m }')
}

# ---- 1. Escape ------------------------------------------------------------------------

start_with_small_pdf config1
took=$($timer "$wid" "$menu" escape 1) || fail "Escape: $took"
at_most "$took" 2 || fail "Escape during the read again: the play shown stopped $took s after it"
echo "Escape during the read again: the play shown stopped $took s after it"
kill -0 "$pid" 2> /dev/null || fail "Escape ended the program"
quit_browser "after Escape"

# ---- 2. Ctrl+Q ------------------------------------------------------------------------

start_with_small_pdf config2
click_at $play_button
await 60 play_lit || fail "Play is not lit"
sleep 1 # the read again under way: the decoder takes 10 s
sent=$(now)
xdotool key ctrl+q
await_gone "$pid" 4 || fail "Ctrl+Q during the read again: still running 4 s after the key"
echo "Ctrl+Q during the read again: ended $(seconds_since "$sent") s after the key"
ended_cleanly "Ctrl+Q during the read again"
echo "browser_read_again_check passed"
