# A far disk for the checks: a folder served through farfs (a FUSE file
# system of the tests' own, tests/tools/farfs.c), every call late, held or
# failing at the check's word. Sourced by a check that sets $farfs (the
# farfs program) first; needs nothing else, so that a check can sweep a
# mount a killed run left behind before it clears its work folder.
#
#   farfs_prefs_start WORK EXAMPLES       a preferences check's fresh WORK, the check library loaded
#   farfs_mount SOURCE MOUNT [DELAY_MS [CHECKS]]
#                                         serves SOURCE at MOUNT (CHECKS:
#                                         kernel or server, see farfs.c)
#   farfs_delay MS                        every call MS late from now on
#   farfs_hang                            every call held until released
#   farfs_release                         calls answered again
#   farfs_fail                            every call fails with EIO
#   farfs_hang_after_rename NAME          every call held once an item
#                                         is renamed to NAME
#   farfs_calls                           prints the calls asked so far
#   farfs_unmount                         the mount gone, its server ended
#   farfs_trace                           every request written down from now on
#   farfs_requests                        how many were written down so far
#   farfs_request_kinds [TRACE]           how many of each kind, on one line
#   farfs_trace_of PID                    the lines of the process PID's
#                                         requests
#   held_fail WHAT                        fail, the disk released first
#
# The mount is undone however the check ends (a trap on EXIT, which a
# check's own EXIT trap must call as farfs_cleanup): held calls released,
# the mount undone (lazily when a process still holds it) and the server
# ended. Where no FUSE mount can be made (no /dev/fuse, no
# fusermount3, a mount refused), the check ends with status 77, which
# ctest reports as skipped.

farfs_skip_status=77
farfs_pid="" farfs_mount_point="" farfs_control_file="" farfs_serial=0

farfs_skip() { # why
  echo "SKIPPED: no FUSE mount can be made here: $1"
  exit "$farfs_skip_status"
}

# Whether PATH is a mount point now (read from the kernel's table: a look at
# the folder itself would wait on a held disk).
farfs_mounted() { # path
  awk -v p="$1" '$2 == p { found = 1 } END { exit !found }' /proc/self/mounts
}

# Undoes every farfs mount at or under FOLDER, as a killed run left them:
# called before a check clears its work folder, which would otherwise be
# cleared through the mount into the source.
farfs_sweep() { # folder
  awk -v f="$1" '$1 == "farfs" && (index($2, f "/") == 1 || $2 == f) { print $2 }' \
    /proc/self/mounts | while read -r stale; do
    fusermount3 -uz "$stale" 2> /dev/null || umount -l "$stale" 2> /dev/null
  done
}

# The start of a check of the preferences on the far disk: stale mounts
# under WORK swept, WORK made afresh with a local copy of the Patterns
# examples and an empty source for the far disk, the check library loaded.
farfs_prefs_start() { # work examples
  farfs_sweep "$1"
  rm -rf "$1" && mkdir -p "$1/local" "$1/source" || exit 1
  cp -r "$2/Patterns" "$1/local/" || exit 1
  . "$(dirname "$0")/browser_check_lib.sh"
  prefs_check="$(dirname "$0")/prefs_check.py"
  pid=
}

farfs_mount() { # source mount [delay_ms [checks]]
  [ -c /dev/fuse ] || farfs_skip "no /dev/fuse"
  command -v fusermount3 > /dev/null || farfs_skip "no fusermount3"
  mkdir -p "$2" || exit 1
  farfs_mount_point=$(cd "$2" && pwd)
  farfs_control_file="$farfs_mount_point.control"
  rm -f "$farfs_control_file" "$farfs_control_file.ack"
  trap farfs_cleanup EXIT
  trap 'exit 1' INT TERM
  "$farfs" "$1" "$farfs_mount_point" "$farfs_control_file" "${3:-0}" "${4:-kernel}" \
    > "$farfs_mount_point.log" 2>&1 &
  farfs_pid=$!
  i=0
  until farfs_mounted "$farfs_mount_point"; do
    kill -0 "$farfs_pid" 2> /dev/null ||
      farfs_skip "farfs ended at once: $(cat "$farfs_mount_point.log")"
    [ "$i" -lt 200 ] || { echo "FAIL: farfs not mounted 10 s after its start"; exit 1; }
    sleep 0.05
    i=$((i + 1))
  done
}

# Puts WORDS (see farfs.c) in force and returns once the server says they
# hold (at most 5 s); status 1 when it never said so.
farfs_try_control() { # words...
  farfs_serial=$((farfs_serial + 1))
  echo "$* serial=$farfs_serial" > "$farfs_control_file.part" &&
    mv "$farfs_control_file.part" "$farfs_control_file" || return 1
  i=0
  until [ "$(cat "$farfs_control_file.ack" 2> /dev/null)" = "$farfs_serial" ]; do
    [ "$i" -lt 100 ] || return 1
    sleep 0.05
    i=$((i + 1))
  done
}
farfs_control() { # words...
  farfs_try_control "$@" || { echo "FAIL: farfs did not take \"$*\" within 5 s"; exit 1; }
}
farfs_delay() { farfs_control "delay=$1"; }
farfs_hang() { farfs_control mode=hang; }
farfs_release() { farfs_control mode=serve; }
farfs_fail() { farfs_control mode=fail; }
farfs_hang_after_rename() { farfs_control "hang_after_rename=$1"; }
# The count is written within 20 ms of a change: read after a quiet while.
farfs_calls() { cat "$farfs_control_file.calls" 2> /dev/null || echo 0; }
# The trace (see farfs.c) begun afresh: each request a line of its own.
farfs_trace() {
  farfs_control trace=off
  farfs_control trace=on
}
farfs_requests() { wc -l < "$farfs_control_file.trace"; }
# Of the whole trace, or of TRACE (lines of it).
farfs_request_kinds() { # [trace]
  awk '{ n[$2]++ } END { for (k in n) printf "%s %d, ", k, n[k]; print "" }' \
    "${1:-$farfs_control_file.trace}"
}
# The lines of the requests the process PID made, and of those the kernel
# made of itself to let go of what it had opened (a close's release):
# what other processes ask of the disk meanwhile left out.
farfs_trace_of() { # pid
  awk -v pid="$1" '{ path = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", path) }
    $4 == pid { opened[path] = 1; print; next }
    $3 == 0 && ($2 == "release" || $2 == "releasedir") && (path in opened)' \
    "$farfs_control_file.trace"
}

# Releases what is held, undoes the mount (lazily when it is busy) and ends
# the server: at most 5 s for it to end by itself, then it is killed, which
# lets go of any call still waiting on it.
farfs_unmount() {
  [ -n "$farfs_pid" ] || return 0
  farfs_try_control mode=serve delay=0
  fusermount3 -u "$farfs_mount_point" 2> /dev/null ||
    fusermount3 -uz "$farfs_mount_point" 2> /dev/null
  i=0
  while kill -0 "$farfs_pid" 2> /dev/null && [ "$i" -lt 100 ]; do
    sleep 0.05
    i=$((i + 1))
  done
  kill -KILL "$farfs_pid" 2> /dev/null
  wait "$farfs_pid" 2> /dev/null
  farfs_mounted "$farfs_mount_point" &&
    { fusermount3 -uz "$farfs_mount_point" 2> /dev/null || umount -l "$farfs_mount_point"; }
  farfs_pid=""
}

# The EXIT trap: the mount never outlives the check.
farfs_cleanup() {
  status=$?
  farfs_unmount > /dev/null 2>&1
  exit "$status"
}

# The threads of process PID that wait for an answer of a FUSE file system
# (the kernel's request_wait_answer): those a held far disk stops.
farfs_held_threads() { # pid
  for task in /proc/"$1"/task/*; do
    [ "$(cat "$task/wchan" 2> /dev/null)" = request_wait_answer ] || continue
    echo "  thread ${task##*/} ($(cat "$task/comm" 2> /dev/null)) waits for the far disk"
  done
}
# Fails as browser_check_lib.sh's fail does (sourced before), the far disk
# released first: a debugger cannot stop a thread held on the disk, and
# would wait for it for good. The threads held are named before.
held_fail() { # what
  running=""
  [ -n "${pid:-}" ] && running=$(pgrep -P "$pid" | head -n 1)
  [ -n "$running" ] && farfs_held_threads "$running"
  farfs_try_control mode=serve
  fail "$@"
}

# picture_trees FOLDER COUNT: COUNT trees tNN.kovr in FOLDER (made with
# tree_naming.py from $examples), each naming a 640 x 480 PNG pNN.png of its
# own beside it.
picture_trees() {
  convert -size 640x480 "gradient:hsl(200,100%,50%)-black" -depth 8 "$work/gradient.png" ||
    fail "no PNG made"
  pairs=""
  for k in $(seq 0 $(($2 - 1))); do
    name=$(printf "p%02d.png" "$k")
    cp "$work/gradient.png" "$1/$name" || fail "no PNG copied"
    pairs="$pairs $1/$(printf "t%02d.kovr" "$k")=$name"
  done
  python3 "$(dirname "$0")/tree_naming.py" "$examples" $pairs || fail "no trees made"
}

# A later start hands the FOLDERS over to the running program and ends,
# status 0, with no window of its own; in the background, its status in
# $work/NAME.status.
hand_over() { # name folder...
  name=$1
  shift
  rm -f "$work/$name.status"
  (
    timeout 60 "$program" "$@" > "$work/$name.txt" 2>&1
    echo $? > "$work/$name.status"
  ) &
}
# While the far disk is held, a failure lets it go first (held_fail).
handed_over() { # name
  await 60 test -s "$work/$1.status" || held_fail "the start handing $1 over did not end within 60 s"
  [ "$(cat "$work/$1.status")" -eq 0 ] ||
    held_fail "the start handing $1 over ended with $(cat "$work/$1.status"): $(cat "$work/$1.txt")"
}
