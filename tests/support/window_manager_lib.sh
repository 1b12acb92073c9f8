# Starting a window manager on the current X display, for
# with_window_manager.sh and the checks that start one partway through.
# Sourced (POSIX sh).

# A manager announces itself by setting _NET_SUPPORTING_WM_CHECK on the root
# window.
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; }

# start_window_manager NAME: starts the manager and waits until it has
# announced itself, its process id in manager_pid. A manager that ends
# before it announced itself is started again, twice at most (openbox was
# once seen to end at once beside other checks' servers, its output
# unseen); when it never starts, says so with what it said and returns 1.
start_window_manager() { # name
  wm_log=$(mktemp)
  "$1" --sm-disable >> "$wm_log" 2>&1 &
  manager_pid=$!
  wm_tries=1
  wm_waited=0
  until managed; do
    if ! kill -0 "$manager_pid" 2> /dev/null && [ "$wm_tries" -lt 3 ]; then
      wm_tries=$((wm_tries + 1))
      "$1" --sm-disable >> "$wm_log" 2>&1 &
      manager_pid=$!
    elif ! kill -0 "$manager_pid" 2> /dev/null || [ "$wm_waited" -ge 200 ]; then
      echo "FAIL: the window manager $1 did not start ($wm_tries tries); it said:"
      cat "$wm_log"
      kill "$manager_pid" 2> /dev/null
      rm -f "$wm_log"
      return 1
    fi
    sleep 0.1
    wm_waited=$((wm_waited + 1))
  done
  rm -f "$wm_log"
}
