# The browser started where the system shows no /proc (a sandbox or a
# container without it): in a mount namespace of its own, /proc hidden under
# an empty file system, on the GTK layer under a virtual display. Its window
# shows, Ctrl+Q ends it with status 0, and the preferences it writes at the
# quit hold the folder shown: it finds itself and its resources by the name
# it was started by, and writes where the path is the user's and root's
# alone. Skipped (77) where no mount namespace can be made.
# usage: sh browser_no_proc_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/local" || exit 1
cp -r "$examples/Patterns" "$work/local/" || exit 1
export XDG_CONFIG_HOME="$work/config"
here=$(dirname "$0")
. "$here/../app/browser_check_lib.sh"
prefs_check="$here/../app/prefs_check.py"
prefs="$XDG_CONFIG_HOME/kovrelin/kovrelin-browser.prefs"
pid=

# The namespace: /proc under an empty file system that holds one file, the
# environment (a sanitizer build's runtime reads its options from
# /proc/self/environ alone, the program never); "no /proc" said when /proc
# shows nothing else. Then COMMAND...
hide_proc='mount --make-rprivate / && mount -t tmpfs none /proc && mkdir /proc/self &&
  env -0 > /proc/self/environ && [ ! -e /proc/self/fd ] && echo "no /proc" && exec "$@"'
if ! unshare -m sh -c "$hide_proc" sh true > /dev/null 2>&1; then
  if ! unshare -r -m sh -c "$hide_proc" sh true > /dev/null 2>&1; then
    echo "SKIP: no mount namespace can be made here"
    exit 77
  fi
  as_root_here=-r
fi

started=$(now)
unshare ${as_root_here:-} -m sh -c "$hide_proc" sh \
  timeout "$session_seconds" "$program" "$work/local" > "$work/out.txt" 2>&1 &
pid=$!
# The window, looked for while the program runs (at most 90 s).
until await_window 1; do
  kill -0 "$pid" 2> /dev/null || fail "the program ended without a window: $(cat "$work/out.txt")"
  at_most "$(seconds_since "$started")" 90 || fail "no window within 90 s: $(cat "$work/out.txt")"
done
grep -qx "no /proc" "$work/out.txt" || fail "/proc was not hidden: $(cat "$work/out.txt")"
echo "the window showed $(seconds_since "$started") s after the start, without /proc"
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_cleanly "a quit without /proc"
prefs_hold_folder "a quit without /proc" "$work/local"
grep -i "preferences" "$work/out.txt" && fail "the preferences were said not saved"
echo "browser_no_proc_check passed"
