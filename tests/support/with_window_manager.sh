#!/bin/sh
# Runs a command on the current X display under a window manager, as on a
# user's desktop: the manager frames each window, places it and owns the
# close request. "none" runs the command on the bare server.
# usage: sh with_window_manager.sh openbox|none COMMAND [ARG...]
# The command's exit status is the script's.
set -u
manager=$1
shift
if [ "$manager" = none ]; then
  exec "$@"
fi

# A manager announces itself by setting _NET_SUPPORTING_WM_CHECK on the root
# window; the command starts only once it has, so its first window is
# already framed.
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; }

# A manager that ends before it announced itself is started again, twice at
# most (openbox was once seen to end at once beside other checks' servers,
# its output unseen); what it said is shown when it never starts.
log=$(mktemp)
start_manager() {
  "$manager" --sm-disable >> "$log" 2>&1 &
  manager_pid=$!
}
start_manager
tries=1
waited=0
until managed; do
  if ! kill -0 "$manager_pid" 2> /dev/null && [ "$tries" -lt 3 ]; then
    tries=$((tries + 1))
    start_manager
  elif ! kill -0 "$manager_pid" 2> /dev/null || [ "$waited" -ge 200 ]; then
    echo "FAIL: the window manager $manager did not start ($tries tries); it said:"
    cat "$log"
    kill "$manager_pid" 2> /dev/null
    rm -f "$log"
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
rm -f "$log"

"$@"
status=$?
kill "$manager_pid" 2> /dev/null
wait "$manager_pid" 2> /dev/null
exit "$status"
