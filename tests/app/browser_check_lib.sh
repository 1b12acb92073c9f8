# What the browser's display checks share; sourced by them, which set
# $program and $work first.

# Sound plays through SDL's dummy driver unless a check chooses another: the
# machine's own driver is ALSA where no sound server runs, and its device
# watching thread, at the lowest priority, can be the last thread of the
# program to end, which frees the program's memory at that priority: seconds
# on a busy machine, where a check times how soon the program ends.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

# How long the program a check starts may run before its wrapper ends it:
# a net for a program a check left behind, never a check's verdict. A check
# ends each program itself, and ctest's bound ends a check that hangs.
session_seconds=3600

# The check's clock: the wall clock less the time that other work on the
# machine kept the check's processes (the X server, the program, the
# check's tools) from a processor, as tests/support/load_clock.py measures
# it from the moment the check sources this file. Every wait and time limit
# below counts on it (now), so that a limit holds a program to what it does
# on a machine of its own, however busy others keep the machine; on an idle
# machine it is the wall clock. The display wrapper names the root of the
# check's processes (KV_CHECK_ROOT); by hand it is the check's shell. The
# clock is no child of the check's shell (a wait for all children would
# wait for it), and ends once the check has ended. Helpers in other
# languages read the seconds lost from the file KV_LOAD_CLOCK.
load_clock=$(mktemp)
export KV_LOAD_CLOCK="$load_clock"
(python3 "$(dirname "$0")/../support/load_clock.py" "${KV_CHECK_ROOT:-$$}" "$$" "$load_clock" \
   > /dev/null 2>&1 &)

# The bound of a wait for a render to end (the full screen, a page of
# thumbnails), whose time follows the screen's size, the machine's speed
# and the load beside it: generous for one processor under the sanitizers
# with other checks running, so that only a render that never ends fails
# it. A wait ends as soon as its
# condition holds: a fast machine is not kept waiting.
render_seconds=900

# Whether a window manager runs on the display.
under_window_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; }
# A check that runs under a window manager too checks there only what a
# manager changes (placement, close requests, focus, keys): what follows
# this call is checked on the bare server alone, and under a manager the
# check ends here, passed.
rest_on_bare_server_only() { # what follows
  under_window_manager || return 0
  echo "$1: checked on the bare server only, as no window manager changes it"
  exit 0
}

# On a failure the screen is kept as $work/failed.png, and the threads of a
# program that still runs are printed, so that a hang shows where it waits.
fail() {
  echo "FAIL: $*"
  x_import -window root "$work/failed.png" 2> /dev/null
  # $pid is the timeout wrapper, the program its child (none before a
  # program was started).
  running=""
  [ -n "${pid:-}" ] && running=$(pgrep -P "$pid" | head -n 1)
  if [ -n "$running" ] && command -v gdb > /dev/null; then
    # The main thread first and in full: a long list of waiting workers
    # may be cut short where the output is shown.
    timeout 60 gdb -p "$running" -batch -ex "thread apply 1 bt 40" -ex "thread apply all bt 12" \
        2> /dev/null |
      grep "^#\|^Thread"
  fi
  [ -n "${pid:-}" ] && kill "$pid" 2> /dev/null
  exit 1
}

# Saves what a window shows as a PNG file, with the arguments of
# ImageMagick's import (-window ID|root [-crop WxH+X+Y +repage] FILE):
# through the build's kv_window_shot, which the checks' ctest entries name
# in KV_WINDOW_SHOT and which takes a fraction of import's processor time
# (the checks look several times a second while they wait); through import
# itself when a check is run by hand without it. A look that takes a
# minute fails (the waits around it look again) rather than hanging the
# check: import, which grabs the server while it reads a window, was once
# seen to wait for good on a window that went as it looked.
x_import() { timeout 60 "${KV_WINDOW_SHOT:-import}" "$@"; }

# The pixels of two PNG pictures of one size that differ by more than FUZZ
# (a percentage) in red, green or blue, as ImageMagick's compare -metric AE
# -fuzz counts them: through the build's kv_image_diff (KV_IMAGE_DIFF),
# which takes a fraction of compare's processor time; through compare when
# a check is run by hand without it. Prints no number when the two cannot
# be compared.
pixels_differing() { # fuzz a.png b.png
  if [ -n "${KV_IMAGE_DIFF:-}" ]; then
    "$KV_IMAGE_DIFF" -fuzz "$1" "$2" "$3"
  else
    compare -metric AE -fuzz "$1" "$2" "$3" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1
  fi
}

# Saves the browser window as $work/NAME.png.
shot() { x_import -window "$wid" "$work/$1.png"; }

# Runs the check (a shell function) every half second until it holds, for at
# most $1 seconds of the check's clock (now): a loaded machine renders
# slowly, a fast one is not kept waiting. Status 1 when it never held.
await() {
  await_limit=$1
  shift
  await_from=$(now)
  while :; do
    "$@" && return 0
    still_within "$await_from" "$await_limit" || return 1
    sleep 0.5
  done
}

# Whether the window WID is on screen.
window_viewable() { # wid
  xwininfo -id "$1" 2> /dev/null | grep -q "Map State: IsViewable"
}

# Types PATH into the location entry of the file chooser DIALOG and takes it
# with TAKE (a command; Return when none is given); status 0 once the dialog
# has gone, each try waiting at most SECONDS (20) of the check's clock. On a
# loaded machine the entry can show after the first keys, which then go to
# the file list and leave the dialog up: the path is typed again, at most
# three times in all, while the dialog is still there to take the keys.
take_in_chooser() { # dialog path [seconds [take...]]
  take_dialog=$1 take_path=$2 take_seconds=${3:-20}
  shift 2
  [ $# -gt 0 ] && shift
  for take_try in 1 2 3; do
    window_viewable "$take_dialog" || return 0
    xdotool windowfocus --sync "$take_dialog" key ctrl+l sleep 0.5 key ctrl+a \
      type --delay 20 "$take_path" || continue
    sleep 0.5
    if [ $# -gt 0 ]; then "$@"; else xdotool key Return; fi
    chooser_gone() { ! window_viewable "$take_dialog"; }
    await "$take_seconds" chooser_gone && return 0
  done
  return 1
}

# Starts a fresh browser on FOLDER with the check's own open_browser and
# waits for the check's settled; $draw_time is the longest such a start took.
draw_time=0
open_settled() { # folder
  started=$(now)
  open_browser "$1"
  await 120 settled || fail "the fresh window on $1 never settled"
  took=$(seconds_since "$started" | cut -d. -f1)
  took=${took:-0}
  [ "$took" -gt "$draw_time" ] && draw_time=$took
}

# Starts the program (on FOLDER when given) in the background ($pid, output
# in $work/out.txt) and waits for its window ($wid).
start_browser() { # [folder]
  timeout "$session_seconds" "$program" "$@" > "$work/out.txt" 2>&1 &
  pid=$!
  await_window 90 || fail "no window"
}

# Sets $wid to the browser's window once it shows, waiting at most SECONDS
# of the check's clock; status 1 when none showed. xdotool's search ends
# with an X error when a window it looks at goes away meanwhile (another
# program's, a closing one): it is then asked again.
await_window() { # seconds
  wid=""
  window_from=$(now)
  while :; do
    wid=$(timeout "$1" xdotool search --sync --onlyvisible --name "^Kovrelin Browser$" \
            2> /dev/null | head -n 1)
    [ -n "$wid" ] && return 0
    at_most "$(seconds_since "$window_from")" "$1" || return 1
    sleep 0.2
  done
}

# The first visible window whose name matches PATTERN. xdotool's search ends
# with an X error when a window it looks at goes away meanwhile: wait for
# one with await, which asks again.
named_window() { # pattern
  xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1 | grep .
}

# Waits at most SECONDS of the check's clock for the process PID to end,
# looking every 0.05 s; status 1 when it is still running. The looks alone
# take SECONDS of the wall clock at least; only then is the clock read, so
# that a quick end costs no more than the looks.
await_gone() { # pid seconds
  i=0
  gone_from=$(now)
  while kill -0 "$1" 2> /dev/null; do
    if [ "$i" -ge $(($2 * 20)) ]; then
      still_within "$gone_from" "$2" || break
    fi
    sleep 0.05
    i=$((i + 1))
  done
  ! kill -0 "$1" 2> /dev/null
}

# Waits (at most 60 s) for the program to end; fails, naming WHAT, when it
# does not, when it ends with another status than 0 or reported a sanitizer
# finding.
ended_cleanly() { # what
  await_gone "$pid" 60 || fail "$1: the program did not end"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "$1: the program ended with $status"
  # A GTK critical ends the program (G_DEBUG=fatal-criticals), and shows
  # in its status; SDL's disk driver says "CRITICAL" of itself on purpose.
  grep -q "ERROR: AddressSanitizer\|runtime error" "$work/out.txt" &&
    fail "$1: errors on the output: $(cat "$work/out.txt")"
}

# The preferences ($prefs, read by the check's $prefs_check) were written
# with FOLDER as the folder shown; fails, naming WHAT, otherwise.
prefs_hold_folder() { # what folder
  python3 "$prefs_check" "$prefs" --folder "$2" > /dev/null ||
    fail "$1: the preferences do not hold $2: $(python3 "$prefs_check" "$prefs" 2>&1 | tail -n 3)"
}

# Timing a start and an end signal, for the checks of files that could hold
# the program up ($pid is the timeout wrapper; the program is its child).
# The check's clock reads the time since the machine's start from
# /proc/uptime (hundredths of a second, never set back) less the seconds
# lost so far, in one awk: the waits read it several times a second, and
# each command they start costs processor time the checks share.
clock_awk='function clock(  line, up, lost) { getline line < "/proc/uptime"; split(line, up, " ")
                                          if ((getline lost < ARGV[1]) <= 0) lost = 0
                                          return up[1] - lost }'
now() { awk "$clock_awk"' BEGIN { printf "%.3f\n", clock() }' "$load_clock"; }
seconds_since() { # start
  awk -v from="$1" "$clock_awk"' BEGIN { printf "%.3f\n", clock() - from }' "$load_clock"
}
at_most() { awk -v t="$1" -v limit="$2" 'BEGIN { exit !(t <= limit) }'; }
# Whether at most LIMIT seconds have passed since START. (Named apart from
# the checks' own `within` functions, which the libraries sourced later or
# the check itself may define.)
still_within() { # start limit
  awk -v from="$1" -v limit="$2" "$clock_awk"' BEGIN { exit !(clock() - from <= limit) }' \
    "$load_clock"
}
program_pid() { pgrep -P "$pid"; }

# Starts the program (on FOLDER when given) and fails unless its window
# shows within LIMIT seconds.
start_within() { # limit [folder]
  limit=$1; shift
  started=$(now)
  timeout "$session_seconds" "$program" "$@" > "$work/out.txt" 2>&1 &
  pid=$!
  await_window "$limit" || fail "no window within $limit s"
  echo "  window after $(seconds_since "$started") s"
}

# Sends SIGTERM and fails unless the program ends within 5 s with status 0
# and nothing wrong on its output.
terminate_within_5s() { # what
  sent=$(now)
  kill -TERM "$(program_pid)"
  await_gone "$pid" 5 || fail "$1: still running 5 s after SIGTERM"
  took=$(seconds_since "$sent")
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "$1: ended with $status"
  # A GTK critical ends the program (G_DEBUG=fatal-criticals), and shows
  # in its status; SDL's disk driver says "CRITICAL" of itself on purpose.
  grep -q "ERROR: AddressSanitizer\|runtime error" "$work/out.txt" &&
    fail "$1: errors on the output: $(cat "$work/out.txt")"
  echo "$1: ended $took s after SIGTERM, status 0"
}
