# Starts while the running browser's bus connection does not answer, on a
# virtual display. The running browser is stopped (SIGSTOP): it keeps its
# bus name, and calls to it wait for ever.
#  1. A plain start, then a start handing over a folder: each, within 12 s
#     of its start (the program gives up after 3 s; a sanitizer build on a
#     loaded machine takes seconds to get that far), says in one line on its error output (its only line)
#     that the running browser does not answer, shows a window of its own,
#     and ends with status 0 on Ctrl+Q.
#  2. The running browser, let go on again, ends with status 0 on Ctrl+Q.
# usage: sh browser_silent_instance_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/other" || exit 1
cp -r "$examples/Patterns" "$work/trees" && cp -r "$examples/Patterns" "$work/other/Patterns" ||
  exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"

browsers() { xdotool search --onlyvisible --name "^Kovrelin Browser$" 2> /dev/null; }

start_browser "$work/trees"
first_pid=$pid first_wid=$wid
running=$(pgrep -P "$first_pid" | head -n 1)
[ -n "$running" ] || fail "the running browser has no process"
trap 'kill -CONT "$running" 2> /dev/null; kill "$running" 2> /dev/null' EXIT
kill -STOP "$running"

said() { grep -q "does not answer" "$work/second.err"; }
own_window() { wid=$(browsers | grep -vx "$first_wid" | head -n 1); [ -n "$wid" ]; }

# Starts a second browser with ARGS while the first is stopped and checks
# what it says, its window and its end.
second_start() { # what [args...]
  what=$1
  shift
  started=$(now)
  timeout "$session_seconds" "$program" "$@" > "$work/out.txt" 2> "$work/second.err" &
  pid=$!
  await 12 said || fail "$what: nothing said within 12 s: $(cat "$work/second.err")"
  echo "$what: said so after $(seconds_since "$started") s"
  await 20 own_window || fail "$what: no window of its own"
  echo "  its window after $(seconds_since "$started") s"
  lines=$(grep -c . "$work/second.err")
  [ "$lines" -eq 1 ] || fail "$what: $lines lines on the error output: $(cat "$work/second.err")"
  xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
  ended_cleanly "$what"
  echo "  Ctrl+Q ended it with status 0"
}

second_start "a plain start"
second_start "a folder handed over" "$work/other"

kill -CONT "$running"
pid=$first_pid wid=$first_wid
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_cleanly "the browser let go on"
echo "the running browser, let go on, ended with status 0"
echo "browser_silent_instance_check passed"
