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

"$manager" --sm-disable > /dev/null 2>&1 &
manager_pid=$!
waited=0
until managed; do
  if ! kill -0 "$manager_pid" 2> /dev/null || [ "$waited" -ge 200 ]; then
    echo "FAIL: the window manager $manager did not start"
    kill "$manager_pid" 2> /dev/null
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done

"$@"
status=$?
kill "$manager_pid" 2> /dev/null
wait "$manager_pid" 2> /dev/null
exit "$status"
