# A quit while the browser lists a large folder: the program is started on
# a folder of 110,000 entries (symbolic links to one sparse file of 16 KiB
# beside it, so that each is looked at for a tree's code and none is a
# tree; its listing takes seconds), and SIGTERM comes 2 s after the
# listing began (the program holds the folder open), while it lists. The
# program ends within 1 s of the signal, status 0, and its preferences
# name that folder: the listing under way is the folder shown.
# usage: sh browser_listing_quit_check.sh PROGRAM WORK_FOLDER
set -u
program=$1 work=$2
rm -rf "$work" && mkdir -p "$work/config" "$work/large"
export XDG_CONFIG_HOME="$work/config" HOME="$work"
here=$(dirname "$0")
. "$here/browser_check_lib.sh"
prefs="$XDG_CONFIG_HOME/kovrelin/kovrelin-browser.prefs"
pid=

python3 - "$work" <<'EOF' || fail "the folder of 110,000 entries was not made"
import os, sys
work = sys.argv[1]
with open(os.path.join(work, "sparse"), "wb") as f:
    f.truncate(16384)
for k in range(110000):
    os.symlink("../sparse", os.path.join(work, "large", "entry %06d" % k))
EOF

# The program reads the folder through a descriptor of its own. The walk to
# the folder holds a descriptor of the folder too, for an instant, but one
# opened with O_PATH (flags 010000000 in its fdinfo), which reads nothing:
# a look that met the walk's would take the listing as begun before it has.
listing() {
  running=$(program_pid)
  [ -n "$running" ] || return 1
  for fd in $(ls -l "/proc/$running/fd" 2> /dev/null | awk -v folder="$work/large" \
      '$NF == folder { print $(NF - 2) }'); do
    flags=$(sed -n 's/^flags:[[:space:]]*//p' "/proc/$running/fdinfo/$fd" 2> /dev/null)
    [ -n "$flags" ] && [ $((0$flags & 010000000)) -eq 0 ] && return 0
  done
  return 1
}

started=$(now)
timeout "$session_seconds" "$program" "$work/large" > "$work/out.txt" 2>&1 &
pid=$!
i=0
listed=0
while [ "$i" -lt 1200 ]; do
  listing && listed=1 && break
  sleep 0.05
  i=$((i + 1))
done
[ "$listed" -eq 1 ] || fail "the folder was never listed: $(cat "$work/out.txt")"
began=$(seconds_since "$started")
sleep 2
running=$(program_pid)
[ -n "$running" ] || fail "the program ended before the signal: $(cat "$work/out.txt")"
sent=$(now)
kill -TERM "$running"
await_gone "$pid" 5 || fail "still running 5 s after SIGTERM"
took=$(seconds_since "$sent")
wait "$pid"
status=$?
echo "listing from $began s after the start, SIGTERM 2 s later; ended $took s after it, status $status"
[ "$status" -eq 0 ] || fail "ended with $status"
at_most "$took" 1 || fail "ended $took s after SIGTERM, not within 1 s"
grep -q "CRITICAL\|ERROR: AddressSanitizer\|runtime error" "$work/out.txt" &&
  fail "errors on the output: $(cat "$work/out.txt")"
said=$(python3 "$here/prefs_check.py" "$prefs" --folder "$work/large" 2>&1) ||
  fail "the preferences do not name the folder being listed: $said"
rm -rf "$work/large"
echo "PASS: the listing ended with the quit, the preferences name the folder shown"
