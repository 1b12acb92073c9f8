#!/bin/sh
# Runs a command on a virtual X server of its own with a private session
# bus, on the bare server or under a window manager (with_window_manager.sh).
# The bus is the tests' own (session_bus.conf: it starts only the services
# a check is about), and the command gets a runtime folder of its own
# (XDG_RUNTIME_DIR), where a desktop's sound server, settings service and
# accessibility bus would otherwise be found.
# The display number is claimed through the X server's own lock file
# (/tmp/.XN-lock, taken atomically, a stale one taken over), from 400 on,
# the next number when another server holds it: numbers fixed in advance,
# or xvfb-run -a's look for a free one, collide when the checks of several
# build folders run at once, and a server that picks its number itself
# (-displayfd) takes no lock file, so that a server started after it may
# take its place.
# usage: sh on_virtual_display.sh WxHxD none|openbox COMMAND [ARG...]
# The command's exit status is the script's.
set -u
screen=$1 manager=$2
shift 2
here=$(dirname "$0")

# Whether the server PID holds display N and accepts clients there.
serves() { # pid n
  [ "$(cat "/tmp/.X$2-lock" 2> /dev/null | tr -d ' \n')" = "$1" ] &&
    xdpyinfo -display ":$2" > /dev/null 2>&1
}

n=400
server=""
while [ -z "$server" ] && [ "$n" -lt 1400 ]; do
  Xvfb ":$n" -screen 0 "$screen" -nolisten tcp 2> /dev/null &
  candidate=$!
  waited=0
  # A server that finds the number taken ends at once; one that took it
  # says so through its lock file and accepts clients.
  while kill -0 "$candidate" 2> /dev/null && [ "$waited" -lt 600 ]; do
    if serves "$candidate" "$n"; then
      server=$candidate
      break
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  if [ -z "$server" ]; then
    kill "$candidate" 2> /dev/null
    wait "$candidate" 2> /dev/null
    n=$((n + 1))
  fi
done
if [ -z "$server" ]; then
  echo "FAIL: no virtual X server could be started"
  exit 1
fi
# The checks' clock (tests/support/load_clock.py) counts the waits of every
# process under this one: the server, the bus, the check and the program.
export KV_CHECK_ROOT=$$
runtime=$(mktemp -d "${TMPDIR:-/tmp}/kv-runtime.XXXXXX") || {
  echo "FAIL: no runtime folder could be made"
  kill "$server" 2> /dev/null
  exit 1
}
XDG_RUNTIME_DIR=$runtime DISPLAY=":$n" dbus-run-session --config-file="$here/session_bus.conf" -- \
  sh "$here/with_window_manager.sh" "$manager" "$@"
status=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
rm -rf "$runtime"
exit "$status"
