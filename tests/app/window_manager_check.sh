# The program on a desktop: run on the bare X server and under a window
# manager (which frames each window, places it and owns the close request),
# driven by xdotool at a user's pace. One table, whatever the manager:
#
#   action                                   expected
#   five starts, each ended by Ctrl+Q        the inside at the same place each time
#   New Browser, twice                       each a title bar down and right of the last
#   close request with Alt held (Alt+F4)     that browser goes, two stay
#   close request                            that browser goes, one stays
#   the picture settings: a click on the     toggled; a click just above it: not;
#     drawn Option check box                 the same once the dialog was moved
#   Return / Escape in the picture and       OK / Cancel
#     movie settings
#   the browser left idle for 10 s           at most 40 wakeups of all its threads
#
# Positions are the windows' insides (xwininfo's absolute upper-left
# corner), which is what the program saves and restores.
# usage: sh window_manager_check.sh PROGRAM DIALOG_PROBE EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 probe=$2 examples=$3 work=$4
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work/trees"
cp -r "$examples/Blends" "$work/trees/Blends" || { echo "FAIL: no Blends examples"; exit 1; }
. "$here/browser_check_lib.sh"
export XDG_CONFIG_HOME="$work/config" HOME="$work"
mkdir -p "$XDG_CONFIG_HOME"

if xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; then
  manager=yes
else
  manager=no
fi
row() { printf '%-44s %s\n' "$1" "$2"; }

# The inside's top-left corner of a window, "x y".
origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                           END { print x, y }'
}
# The title bar a manager put above the window; the program's own step
# without one.
title_bar() {
  top=$(xprop -id "$1" _NET_FRAME_EXTENTS 2> /dev/null | awk -F', ' '/=/ { print $3 }')
  echo "${top:-24}"
}
# Keys as the user types them, into the focused window (a window manager
# drops keys sent to a window that has not the focus).
keys_to() { # window keys...
  w=$1
  shift
  xdotool windowfocus --sync "$w" 2> /dev/null
  sleep 0.3
  xdotool key "$@"
}
browsers() { xdotool search --onlyvisible --name "^Kovrelin Browser$" 2> /dev/null; }
browser_count_is() { [ "$(browsers | wc -l)" -eq "$1" ]; }
newest_browser() { browsers | grep -v -x -F "$(printf '%s\n' "$@")" | head -n 1; }

# A close request as the desktop sends it, with Alt held or not: under a
# manager its own shortcut Alt+F4 on the focused window; on the bare
# server the request of a close button, sent while Alt is down.
close_request() { # window alt|plain
  if [ "$2" = alt ] && [ "$manager" = yes ]; then
    keys_to "$1" alt+F4
  elif [ "$2" = alt ]; then
    xdotool mousemove --window "$1" 600 300 sleep 0.2 keydown alt sleep 0.3
    python3 "$here/window_request.py" close "$1"
    sleep 0.5
    xdotool keyup alt
  else
    python3 "$here/window_request.py" close "$1"
  fi
}

# ---- Five starts: the window comes back where it was --------------------
places=""
for n in 1 2 3 4 5; do
  start_browser "$work/trees"
  sleep 1
  places="$places$(origin "$wid");"
  keys_to "$wid" ctrl+q
  ended_cleanly "start $n"
done
first=${places%%;*}
[ "$first" = "40 40" ] || fail "first start: the inside at $first, not at the default 40 40"
echo "$places" | tr ';' '\n' | grep -v -x "$first" | grep -q . &&
  fail "the window moved between starts: $places"
row "five starts, each ended by Ctrl+Q" "inside at $first every time"

# ---- New Browser twice, then the close requests -------------------------
start_browser "$work/trees"
one=$wid
step=$(title_bar "$one")
new_browser() { # count after
  xdotool mousemove --window "$wid" 145 12 click 1
  sleep 0.6
  xdotool key Down Return
  await 30 browser_count_is "$1" || fail "New Browser: no browser number $1"
}
new_browser 2
two=$(newest_browser "$one")
wid=$two
new_browser 3
three=$(newest_browser "$one" "$two")
sleep 1
for pair in "$one $two" "$two $three"; do
  set -- $pair
  read -r x1 y1 << EOF
$(origin "$1")
EOF
  read -r x2 y2 << EOF
$(origin "$2")
EOF
  [ "$x2" -eq $((x1 + step)) ] && [ "$y2" -eq $((y1 + step)) ] ||
    fail "New Browser: at $x2 $y2 after one at $x1 $y1, not $step down and right"
done
row "New Browser, twice" "each $step down and right of the last"

close_request "$three" alt
await 20 browser_count_is 2 || fail "close request with Alt: $(browsers | wc -l) browsers left, not 2"
sleep 1
browser_count_is 2 || fail "close request with Alt: $(browsers | wc -l) browsers left, not 2"
row "close request with Alt held" "two browsers stay"
close_request "$two" plain
await 20 browser_count_is 1 || fail "close request: $(browsers | wc -l) browsers left, not 1"
kill -0 "$pid" 2> /dev/null || fail "close request: the program ended with a browser left"
row "close request" "one browser stays"

# ---- Idle: the program sleeps ---------------------------------------------
# Once what the close requests started has settled, the threads of an idle
# program wait for events: it wakes for what happens (here nothing), not
# for a timer. Wakeups are counted, not processor time: a thread's
# voluntary and involuntary context switches (/proc/PID/task/TID/status)
# are how often it ran again, which a loaded machine hardly changes, while
# the processor time a wakeup takes grows with the load and with the
# sanitizers. The threads are looked at every second, so that one born
# during the span counts with all its switches; one that ended counts with
# those of its last look. At most 40 in 10 s, all threads together: a
# program that sleeps stays far below it, one that polls every 0.1 s (10
# a second on one thread alone) is far above it.
sleep 3
running=$(pgrep -P "$pid" | head -n 1)
ticks() { awk '{ print $14 + $15 }' "/proc/$running/stat"; }
# "TID SWITCHES" for each thread of the program.
switches() {
  grep -H "ctxt_switches" /proc/"$running"/task/*/status 2> /dev/null |
    awk -F'[/:]' '{ n[$5] += $NF } END { for (t in n) print t, n[t] }'
}
switches > "$work/switches.first"
cp "$work/switches.first" "$work/switches.last"
before=$(ticks)
for second in 1 2 3 4 5 6 7 8 9 10; do
  sleep 1
  # The latest count of each thread seen so far.
  switches | awk 'NR == FNR { n[$1] = $2; next } { n[$1] = $2 }
                  END { for (t in n) print t, n[t] }' "$work/switches.last" - > "$work/switches.now"
  mv "$work/switches.now" "$work/switches.last"
done
used=$(($(ticks) - before))
wakeups=$(awk 'NR == FNR { first[$1] = $2; next } { n += $2 - ($1 in first ? first[$1] : 0) }
               END { print n + 0 }' "$work/switches.first" "$work/switches.last")
threads=$(wc -l < "$work/switches.last")
[ "$wakeups" -le 40 ] ||
  fail "idle: $wakeups wakeups of its $threads threads in 10 s ($used hundredths of a second of processor time)"
row "the browser idle for 10 s" "$wakeups wakeups of its threads, $used hundredths of a second"
keys_to "$one" ctrl+q
ended_cleanly "the last browser"

# ---- The settings dialogs: clicks where items are drawn, Return, Escape ----
# The probe's window: xdotool's search ends with an X error when a window
# it looks at goes away meanwhile (as windows do while a program starts),
# so it is looked for again until it shows.
probe_window() { xdotool search --onlyvisible --class dialog_probe 2> /dev/null | head -n 1 | grep .; }
# Runs the dialog; "$@" acts on it once it shows ($dialog: its window).
run_dialog() { # kind action...
  kind=$1
  shift
  timeout 60 "$probe" --gtk "$kind" > "$work/dialog.txt" 2>&1 &
  pid=$!
  if ! await 30 probe_window > /dev/null; then
    # Once, on a loaded machine beside another run, the probe found no
    # display at its start, the server up and answering before and after:
    # said, and the dialog started once more.
    grep -q "no display" "$work/dialog.txt" || fail "$kind: no dialog"
    echo "$kind: the probe found no display ($(xlsclients 2> /dev/null | wc -l) clients with windows); started again"
    timeout 60 "$probe" --gtk "$kind" > "$work/dialog.txt" 2>&1 &
    pid=$!
    await 30 probe_window > /dev/null || fail "$kind: no dialog"
  fi
  dialog=$(probe_window)
  sleep 1
  xdotool mousemove --window "$dialog" 300 230 sleep 0.3
  "$@"
  ended_cleanly "$kind"
}
# Clicks the dialog's local point, as drawn, then answers OK with Return.
click_then_ok() { # x y
  read -r x y << EOF
$(origin "$dialog")
EOF
  xdotool mousemove $((x + $1)) $((y + $2)) sleep 0.3 click 1 sleep 0.5
  xdotool mousemove --window "$dialog" 300 230 sleep 0.3 key Return
}
# The same after the desktop moved the dialog (as the user dragging it by
# its title bar): the click still lands where the item is drawn.
move_then_click() { # x y
  read -r x y << EOF
$(origin "$dialog")
EOF
  xdotool windowmove --sync "$dialog" $((x + 37)) $((y + 23)) 2> /dev/null
  sleep 1
  click_then_ok "$1" "$2"
}
answered() { # what expected-line
  grep -q -x "$2" "$work/dialog.txt" || fail "$1: printed $(cat "$work/dialog.txt")"
}

# The Option check box spans local 12..180 x 150..170; above it, 140..150,
# lies the gap below the Preview button.
run_dialog savepict click_then_ok 20 160
answered "a click on Option" "size 512 512 preset 0 option 1"
run_dialog savepict click_then_ok 20 146
answered "a click just above Option" "size 512 512 preset 0 option 0"
run_dialog savepict move_then_click 20 160
answered "a click on Option after a move" "size 512 512 preset 0 option 1"
row "a click on the drawn Option check box" "toggled; just above: not; also once moved"

for kind in savepict qtsetup; do
  run_dialog "$kind" xdotool key Escape
  answered "$kind: Escape" "result 0"
  run_dialog "$kind" xdotool key Return
  answered "$kind: Return" "result 1"
done
row "Return and Escape in both settings dialogs" "OK and Cancel"
exit 0
