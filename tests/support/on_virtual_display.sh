#!/bin/sh
# Runs a command on a virtual X server of its own with a private session
# bus, on the bare server or under a window manager (with_window_manager.sh).
# The server takes a free display number itself (-displayfd) and says it
# once it accepts clients: numbers fixed in advance, or xvfb-run -a's look
# for a free one, collide when the checks of several build folders run at
# once on one machine.
# usage: sh on_virtual_display.sh WxHxD none|openbox COMMAND [ARG...]
# The command's exit status is the script's.
set -u
screen=$1 manager=$2
shift 2
here=$(dirname "$0")
said=$(mktemp) || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3> "$said" 2> /dev/null &
server=$!
waited=0
until [ -s "$said" ]; do
  if ! kill -0 "$server" 2> /dev/null || [ "$waited" -ge 600 ]; then
    echo "FAIL: the virtual X server did not start"
    kill "$server" 2> /dev/null
    rm -f "$said"
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
DISPLAY=":$(head -n 1 "$said")" dbus-run-session -- sh "$here/with_window_manager.sh" "$manager" "$@"
status=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
rm -f "$said"
exit "$status"
