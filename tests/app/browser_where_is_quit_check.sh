# A quit while the file chosen for "Where is" decodes ends the program at
# once, on the GTK layer under a virtual display. A tree naming gone.png,
# found nowhere: "Where is gone.png?" answered with a PDF whose page takes
# the picture decoder past its deadline (a form of 1,000 strokes drawn
# 20,000 times); 1 s later, with the decoder still at work, the quit, each
# from a fresh start:
#  1. Ctrl+Q typed into the browser window;
#  2. the Quit item of the application menu, chosen by keyboard;
#  3. the window's close request (WM_DELETE_WINDOW, as a desktop sends it);
#  4. SIGTERM.
# Each time the program ends within 3 s of the quit with status 0, its
# decoder ended with it, and no window of its own (menus and popups aside)
# showed from the answer on (every window mapped is noted,
# window_maps.py): no alert, no second question.
# usage: sh browser_where_is_quit_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work/trees" "$work/pdfs" || exit 1
python3 "$here/read_again_pdfs.py" "$work/pdfs" 20000 || { echo "FAIL: no PDFs made"; exit 1; }
python3 "$here/tree_naming.py" "$examples" "$work/trees/needs gone.kovr=gone.png" ||
  { echo "FAIL: no tree made"; exit 1; }
. "$here/browser_check_lib.sh"

where_is() { xdotool search --onlyvisible --name "^Where is gone.png\?$" 2> /dev/null | head -n 1 | grep .; }
asked() { dialog=$(where_is); }
answered() { ! where_is > /dev/null; }
watching() { grep -q "^watching$" "$maps"; }
# The picture decoders the program runs now, by process id.
decoders() { pgrep -P "$(program_pid)" -x kovrelin-decode; }
decoding() { running_decoders=$(decoders); [ -n "$running_decoders" ]; }
# Whether the process runs: a zombie (killed, its parent gone before it
# reaped it) has ended.
runs() { state=$(ps -o stat= -p "$1" 2> /dev/null) && [ "${state#Z}" = "$state" ]; }

quit_during_decode() { # how
  how=$1
  export XDG_CONFIG_HOME="$work/config-$how"
  start_browser "$work/trees"
  await 60 asked || fail "$how: no \"Where is gone.png?\" dialog"
  maps="$work/maps-$how.txt"
  python3 "$here/window_maps.py" > "$maps" 2>&1 &
  watcher=$!
  await 10 watching || fail "$how: the windows shown cannot be watched"
  take_in_chooser "$dialog" "$work/pdfs/slow.pdf" || fail "$how: the dialog did not take the PDF"
  await 10 answered || fail "$how: the question is still asked after the PDF was taken"
  seen_before_answer=$(wc -l < "$maps")
  await 10 decoding || fail "$how: no decoder reads the PDF"
  sleep 1 # the quit comes 1 s after the answer; the decode would take 10 s
  case $how in
    ctrl+q)
      sent=$(now)
      xdotool windowfocus --sync "$wid" key ctrl+q ;;
    quit-item)
      # F10 opens the bar's first menu, the application's; Up goes to its
      # last item, Quit.
      xdotool windowfocus --sync "$wid" key F10 sleep 0.7 key Up sleep 0.4
      sent=$(now)
      xdotool key Return ;;
    close-request)
      # Timed from the request sent: the script's own start (libX11 looked
      # for) takes a few seconds of a loaded machine.
      python3 "$here/window_request.py" close "$wid"
      sent=$(now) ;;
    sigterm)
      sent=$(now)
      kill -TERM "$(program_pid)" ;;
  esac
  await_gone "$pid" 3 || fail "$how during the decode: still running 3 s after it"
  took=$(seconds_since "$sent")
  wait "$pid"
  status=$?
  kill "$watcher" 2> /dev/null
  [ "$status" -eq 0 ] || fail "$how during the decode: the program ended with $status"
  grep -q "ERROR: AddressSanitizer\|runtime error" "$work/out.txt" &&
    fail "$how during the decode: errors on the output: $(cat "$work/out.txt")"
  for decoder in $running_decoders; do
    runs "$decoder" && fail "$how during the decode: its decoder outlived it ($state)"
  done
  shown=$(tail -n +$((seen_before_answer + 1)) "$maps" | grep "^0x[0-9a-f]* window ")
  [ -z "$shown" ] || fail "$how during the decode: windows shown after the answer: $shown"
  echo "$how during the decode: ended $took s after it, status 0, nothing shown after the answer"
}

for how in ctrl+q quit-item close-request sigterm; do
  quit_during_decode "$how"
done
echo "browser_where_is_quit_check passed"
