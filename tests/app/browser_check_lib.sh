# What the browser's display checks share; sourced by them, which set
# $program and $work first.

# On a failure the screen is kept as $work/failed.png, and the threads of a
# program that still runs are printed, so that a hang shows where it waits.
fail() {
  echo "FAIL: $*"
  import -window root "$work/failed.png" 2> /dev/null
  # $pid is the timeout wrapper; the program is its child.
  running=$(pgrep -P "$pid" | head -n 1)
  if [ -n "$running" ] && command -v gdb > /dev/null; then
    timeout 60 gdb -p "$running" -batch -ex "thread apply all bt 12" 2> /dev/null |
      grep "^#\|^Thread"
  fi
  kill "$pid" 2> /dev/null
  exit 1
}

# Saves the browser window as $work/NAME.png.
shot() { import -window "$wid" "$work/$1.png"; }

# Runs the check (a shell function) every half second until it holds, for at
# most $1 seconds: a loaded machine renders slowly, a fast one is not kept
# waiting. Status 1 when it never held.
await() {
  limit=$(( $1 * 2 )); shift
  i=0
  while [ "$i" -lt "$limit" ]; do
    "$@" && return 0
    sleep 0.5
    i=$((i + 1))
  done
  return 1
}

# Starts the program on the folder in the background ($pid, output in
# $work/out.txt) and waits for its window ($wid).
start_browser() {
  timeout 120 "$program" "$1" > "$work/out.txt" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name "^Kovrelin Browser$" | head -n 1)
  [ -n "$wid" ] || fail "no window"
}

# Waits (at most 60 s) for the program to end; fails, naming WHAT, when it
# does not, when it ends with another status than 0 or reported a sanitizer
# finding.
ended_cleanly() { # what
  waited=0
  while kill -0 "$pid" 2> /dev/null && [ "$waited" -lt 120 ]; do
    sleep 0.5
    waited=$((waited + 1))
  done
  kill -0 "$pid" 2> /dev/null && fail "$1: the program did not end"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "$1: the program ended with $status"
  grep -q "ERROR: AddressSanitizer\|runtime error" "$work/out.txt" && fail "$1: sanitizer report"
}

# The height of the window's menu bar ($menu): the first row of the
# browser's background colour below the window's top.
menu_height() {
  shot start
  menu=$(convert "$work/start.png" -crop 1x80+636+0 +repage txt:- |
           awk -F'[,:]' '/#303034/ { print $2; exit }')
  [ -n "$menu" ]
}

# Clicks at a point of the browser's layout (below the menu bar).
click_at() { # layout x y
  xdotool mousemove --window "$wid" "$1" $(($2 + menu)) sleep 0.2 mousedown 1 sleep 0.15 mouseup 1
}

# The program's visible windows.
visible() { xdotool search --onlyvisible --class kovrelin-browser | wc -l; }

# The full-screen render has finished: its "Time" band (white text on
# black) fills the screen's bottom rows.
screen_render_done() {
  import -window root "$work/screen.png"
  white=$(convert "$work/screen.png" -gravity south -crop 100%x26+0+0 +repage \
            -fuzz 10% -fill black +opaque white -format "%[fx:mean*w*h]" info:)
  [ "${white%%.*}" -gt 20 ]
}
