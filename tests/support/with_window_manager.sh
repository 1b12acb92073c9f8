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

# The command starts only once the manager has announced itself, so that its
# first window is already framed.
. "$(dirname "$0")/window_manager_lib.sh"
start_window_manager "$manager" || exit 1

"$@"
status=$?
kill "$manager_pid" 2> /dev/null
wait "$manager_pid" 2> /dev/null
exit "$status"
