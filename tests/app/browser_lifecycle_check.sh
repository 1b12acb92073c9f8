# The ways the browser's session ends, on the GTK layer under a virtual
# display, each in a program of its own with a private configuration folder:
#
#   how it ends                            status  preferences
#   Ctrl+Q                                 0       written
#   close request of the last window       0       written
#   close request of one browser of two    -       (the other stays)
#   then of the last one                   0       written
#   window destroyed from outside          0       written, and a new start
#                                                   shows its own window
#   SIGTERM, SIGHUP, SIGINT                0       written
#
# Then the session's end wherever the program is, each case on an X server
# of its own:
#
#   (display lost, SIGTERM, SIGHUP) x (idle, preview render, full-screen
#   render, the wait after it, Play of an animation and of a sound, an
#   alert, the folder dialog)
#   -> status 1 for a lost display, else 0; gone within 10 s after the
#   display, 2 s after a signal; preferences written
#
# and SIGTERM and SIGHUP to a start that hands its folder to a running
# program which does not answer: gone within 2 s, status 0.
#
# "written" means the file names the folder the browser showed. Then the
# window's place: a window made 3000 x 3000 on the 1280 x 1024 screen before
# Ctrl+Q, and one whose saved bounds lie far off screen, come back whole on
# the screen and at least at the layout's size (640 x 440 below the menu
# bar). Last, two starts on preferences files that cannot be read (one of
# them cut short): both are set aside as they were, neither replacing the
# other, and each start says so.
# usage: sh browser_lifecycle_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work/trees" "$work/other"
for group in Blends Sound; do
  cp -r "$examples/$group" "$work/trees/$group" || { echo "FAIL: no $group examples"; exit 1; }
done
cp -r "$examples/Blends" "$work/other/Blends"
# A tree whose full-screen render at 1280 x 1024 takes seconds.
mkdir -p "$work/slow/Gallery"
cp "$examples/Gallery/Theme filter over a fractal landscape.kovr" "$work/slow/Gallery/" ||
  { echo "FAIL: no Gallery examples"; exit 1; }
. "$here/browser_check_lib.sh"
. "$here/browser_layout_lib.sh"

screen_width=1280 screen_height=1024
design_width=640 design_height=440

# Each case reads and writes the preferences of its own folder.
new_case() { # name
  case_name=$1
  export XDG_CONFIG_HOME="$work/$1/config" HOME="$work/$1"
  prefs="$XDG_CONFIG_HOME/kovrelin/kovrelin-browser.prefs"
  mkdir -p "$XDG_CONFIG_HOME"
}

windows_shown() { xdotool search --onlyvisible --name "^Kovrelin Browser$" 2> /dev/null | wc -l; }
window_count_is() { [ "$(windows_shown)" -eq "$1" ]; }
program_ended() { ! kill -0 "$pid" 2> /dev/null; }

# Waits (bounded) for the program's end and checks its status, its
# preferences (naming the folder shown) and its error output.
ended_with() { # status folder
  await 60 program_ended || fail "$case_name: the program did not end"
  wait "$pid"
  status=$?
  [ "$status" -eq "$1" ] || fail "$case_name: ended with $status, not $1"
  [ -f "$prefs" ] || fail "$case_name: no preferences written"
  grep -q "$2" "$prefs" || fail "$case_name: the preferences do not name $2"
  ls "$(dirname "$prefs")" | grep -q "^kovrelin-browser\.prefs." &&
    fail "$case_name: a file left beside the preferences: $(ls "$(dirname "$prefs")")"
  grep -q "CRITICAL\|ERROR: AddressSanitizer\|runtime error" "$work/out.txt" &&
    fail "$case_name: errors on the output: $(cat "$work/out.txt")"
  printf '%-40s status %s, preferences written\n' "$case_name" "$status"
}

# open_browser waits until the window has drawn its content (its menu bar
# measured below it), as a user sees it before pressing a key: a key sent
# in the first instant after the window maps can be lost before GTK has it.
for how in ctrl-q close-request sigterm sighup sigint; do
  new_case "$how"
  open_browser "$work/trees"
  case $how in
    ctrl-q) xdotool key --window "$wid" ctrl+q 2> /dev/null ;;
    close-request) python3 "$here/window_request.py" close "$wid" ;;
    sigterm) kill -TERM "$(pgrep -P "$pid")" ;;
    sighup) kill -HUP "$(pgrep -P "$pid")" ;;
    sigint) kill -INT "$(pgrep -P "$pid")" ;;
  esac
  ended_with 0 "$work/trees"
done

# One browser of two closes; the program goes on with the other.
new_case "close one browser of two"
start_browser "$work/trees"
first=$wid
# File (the menu bar's second menu), then its first item, "New Browser".
xdotool mousemove --window "$wid" 145 12 click 1
sleep 0.5
xdotool key Down Return
await 30 window_count_is 2 || fail "$case_name: no second browser"
second=$(xdotool search --onlyvisible --name "^Kovrelin Browser$" | grep -v "^$first$" | head -n 1)
python3 "$here/window_request.py" close "$second"
await 30 window_count_is 1 || fail "$case_name: the second browser did not close"
kill -0 "$pid" 2> /dev/null || fail "$case_name: the program ended with one browser left"
python3 "$here/window_request.py" close "$first"
ended_with 0 "$work/trees"

# Destroyed from outside: the program ends; a later start shows its own
# window (nothing is handed to a program without one).
new_case "window destroyed from outside"
start_browser "$work/trees"
python3 "$here/window_request.py" destroy "$wid"
ended_with 0 "$work/trees"
open_browser "$work/other"
xdotool key --window "$wid" ctrl+q 2> /dev/null
ended_with 0 "$work/other"

# ---- How the session ends, wherever the program is ------------------------------------

# Each case runs on an X server of its own, which the case may end: the
# display lost (the server ended), SIGTERM or SIGHUP, while the program is
# idle, renders a preview (the end comes right after the click: a preview
# takes a fraction of a second), renders full screen (a tree taking seconds
# at 1280 x 1024, still rendering when the end comes), waits after a
# full-screen render (of a quick tree: what follows the render is the
# same whatever it drew), plays an animation or a sound, shows an alert or the
# folder dialog. The program ends within the time allowed
# (2 s for a signal, 10 s for a lost display), with its status (1 for a lost
# display, else 0) and its preferences written; each case prints the time
# it took.
trap 'kill "$server" 2> /dev/null' EXIT
server=
display_known() { [ -s "$work/display" ]; }
# Starts an X server of WxH and makes it the display of what follows.
serve_display() { # WxH
  rm -f "$work/display"
  Xvfb -displayfd 1 -screen 0 "$1x24" -nolisten tcp > "$work/display" 2> /dev/null &
  server=$!
  await 20 display_known || fail "$case_name: no X server of its own"
  export DISPLAY=":$(head -n 1 "$work/display")"
}

folder_dialog_open() { xdotool search --onlyvisible --name "Set directory to browse" > /dev/null 2>&1; }
alert_open() { xdotool search --onlyvisible --name "^Alert$" > /dev/null 2>&1; }

# Brings the program started on FOLDER to the place WHERE.
reach() { # where
  await 30 menu_height || fail "$case_name: no menu bar"
  case $1 in
    idle) ;;
    preview)
      rest_pointer
      sleep 0.5
      click_at $(thumbnail 1) ;;
    full-screen|render-wait)
      # The folder's first tree is in the preview once the browser opens.
      await 30 preview_has_picture || fail "$case_name: no preview"
      click_at $preview_centre
      await 30 render_open || fail "$case_name: no full-screen render"
      if [ "$1" = render-wait ]; then
        await "$render_seconds" screen_render_done || fail "$case_name: the render did not finish"
      else
        sleep 0.5
        screen_render_done && fail "$case_name: the render ended before the session did"
      fi ;;
    play|sound)
      click_at $(thumbnail 1)
      sleep 1
      click_at $play_button
      sleep 1 ;;
    alert)
      # A second start hands over a folder that does not exist: an alert.
      timeout 30 "$program" "$work/missing" > /dev/null 2>&1
      await 20 alert_open || fail "$case_name: no alert" ;;
    chooser)
      # File > Browse directory, the menu's last item.
      xdotool mousemove --window "$wid" 145 $((menu / 2)) sleep 0.2 click 1 sleep 0.5 \
        key Up sleep 0.2 key Return
      await 20 folder_dialog_open || fail "$case_name: no folder dialog" ;;
  esac
}

# Waits (at most 20 s) for the process PID to end, $began (now, the check's
# clock) being when it was asked to; $took is the milliseconds it took. A process
# that does not end on its own is ended here, after its threads were shown:
# no case leaves a process behind.
await_end() { # pid
  await_gone "$1" 20
  gone=$?
  took=$(awk -v t="$(now)" -v b="$began" 'BEGIN { printf "%d", (t - b) * 1000 }')
  [ "$gone" -eq 0 ] && return 0
  trap "kill -KILL $1 2> /dev/null; kill \"\$server\" 2> /dev/null" EXIT
  fail "$case_name: still running after $took ms"
}

# Ends the session HOW and waits for the program's end ($took).
end_session() { # how
  running=$(pgrep -P "$pid")
  began=$(now)
  case $1 in
    display-lost) kill "$server" ;;
    *) kill -s "$1" "$running" ;;
  esac
  await_end "$running"
}

outer_display=$DISPLAY
for where in idle preview full-screen render-wait play sound alert chooser; do
  # The browser keeps the folder above the one it shows.
  folder=$work/trees/Blends kept=$work/trees screen=800x600
  case $where in
    # The members' one-sample forms keep its render going for seconds.
    full-screen)
      folder=$work/slow/Gallery kept=$work/slow screen=1280x1024
      export KV_NOISE_LANES=plain
      ;;
    sound) folder=$work/trees/Sound ;;
  esac
  for how in display-lost TERM HUP; do
    new_case "$how, $where"
    serve_display $screen
    start_browser "$folder"
    reach $where
    end_session $how
    limit=2000 status=0
    [ "$how" = display-lost ] && limit=10000 status=1
    [ "$took" -le "$limit" ] || fail "$case_name: ended after $took ms, over $limit ms"
    kill "$server" 2> /dev/null
    ended_with $status "$kept"
    echo "  ended after $took ms"
  done
  unset KV_NOISE_LANES
done
export DISPLAY=$outer_display

# A start hands its paths to the running program and waits for its answer:
# a signal ends that wait at once, with status 0, even when the program does
# not answer (stopped here).
handing_over() { grep -q gdbus /proc/"$second"/task/*/comm 2> /dev/null; }
for how in TERM HUP; do
  new_case "$how, handing over to a program that does not answer"
  start_browser "$work/trees"
  first=$(pgrep -P "$pid")
  kill -STOP "$first"
  "$program" "$work/other" > "$work/second.txt" 2>&1 &
  second=$!
  await 20 handing_over || fail "$case_name: the second start did not reach the bus"
  began=$(now)
  kill -s "$how" "$second"
  await_end "$second"
  wait "$second"
  status=$?
  [ "$status" -eq 0 ] && [ "$took" -le 2000 ] ||
    fail "$case_name: the second start ended with $status after $took ms"
  kill -CONT "$first"
  kill -TERM "$first"
  ended_with 0 "$work/trees"
  echo "  the second start ended after $took ms"
done

# ---- The window's place ------------------------------------------------------------

# Sets $x $y $w $h to the browser window's place and size on the screen.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$wid" | tr 'A-Z' 'a-z' | grep '^[xywh]')"
  w=$width h=$height
}
# The rows of the menu bar: the first row of the layout's background at
# the right edge.
menu_rows() {
  shot place
  menu=$(convert "$work/place.png" -crop 1x120+$((w - 4))+0 +repage txt:- |
           awk -F'[,:]' '/#303034/ { print $2; exit }')
  [ -n "$menu" ]
}
on_screen_and_whole() { # what
  geometry
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le $screen_width ] &&
    [ $((y + h)) -le $screen_height ] ||
    fail "$1: the window lies at $x,$y, $w x $h, off the $screen_width x $screen_height screen"
  await 20 menu_rows || fail "$1: no menu bar"
  [ "$w" -ge $design_width ] && [ $((h - menu)) -ge $design_height ] ||
    fail "$1: the content is $w x $((h - menu)), below $design_width x $design_height"
  echo "$1: at $x,$y, $w x $h (content $w x $((h - menu)))"
}

new_case "saved larger than the screen"
start_browser "$work/trees"
xdotool windowsize "$wid" 3000 3000
# Grown, and drawn by the program at its new size: the screen's bottom
# right shows the layout's background.
grown() {
  geometry
  [ "$w" -ge 3000 ] && [ "$h" -ge 3000 ] || return 1
  x_import -window root "$work/screen.png"
  convert "$work/screen.png" -crop 1x1+$((screen_width - 20))+$((screen_height - 20)) +repage \
    txt:- | grep -q "#303034"
}
await 20 grown || fail "$case_name: the window did not grow (it is $w x $h)"
xdotool key --window "$wid" ctrl+q 2> /dev/null
ended_with 0 "$work/trees"
start_browser "$work/trees"
on_screen_and_whole "$case_name"
xdotool key --window "$wid" ctrl+q 2> /dev/null
ended_with 0 "$work/trees"

new_case "saved far off screen"
# A whole file the program wrote (one without the checksum, which ends
# with the last folder), its window's bounds after "KVP1" made four
# little-endian 16-bit numbers (top, left, bottom, right) far off screen.
python3 - "$here/../fixtures/prefs/without_checksum.prefs" << 'EOF' > "$work/far.prefs"
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<4h", data, 4, -30000, -30000, -29990, -29990)
sys.stdout.buffer.write(data)
EOF
mkdir -p "$(dirname "$prefs")" && cp "$work/far.prefs" "$prefs"
start_browser "$work/trees"
on_screen_and_whole "$case_name"
xdotool key --window "$wid" ctrl+q 2> /dev/null
ended_with 0 "$work/trees"

# ---- Preferences that cannot be read ----------------------------------------------------

# Two starts, each on a file that is no whole preferences file (another
# version's, then the program's own cut to its first 100 bytes): each is
# set aside, as it was, under a name of its own, the first kept, and the
# user is told in an alert and on standard error; the program starts on
# its defaults and writes its own file when it ends.
new_case "unreadable preferences, twice"
mkdir -p "$(dirname "$prefs")"
printf 'KVP2 of another version' > "$prefs"
alert_closed() { ! alert_open; }
for aside in "$prefs.old" "$prefs.old.1"; do
  start_browser "$work/trees"
  await 20 alert_open || fail "$case_name: no alert about $aside"
  grep -q "set aside as $aside and the defaults are used" "$work/out.txt" ||
    fail "$case_name: standard error does not name $aside: $(cat "$work/out.txt")"
  xdotool key Return
  await 10 alert_closed || fail "$case_name: the alert did not close"
  kill -TERM "$(pgrep -P "$pid")"
  await 60 program_ended || fail "$case_name: the program did not end"
  head -c 4 "$prefs" | grep -q KVP1 || fail "$case_name: no preferences written"
  if [ "$aside" = "$prefs.old" ]; then
    head -c 100 "$prefs" > "$work/cut.prefs"
    cp "$work/cut.prefs" "$prefs"
  fi
done
[ "$(cat "$prefs.old")" = "KVP2 of another version" ] && cmp -s "$prefs.old.1" "$work/cut.prefs" ||
  fail "$case_name: the files set aside are not the two unread ones"
echo "$case_name: set aside as .old and .old.1, each said"

echo "browser_lifecycle_check passed"
