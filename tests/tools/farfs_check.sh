# The far disk the display checks mount (farfs, through browser_farfs_lib.sh):
#  1. a file read through the mount holds the source's bytes, and every
#     call waits the delay: at 100 ms a call a read (name, open, read)
#     takes at least 0.3 s; the delay changed to 0 ms, under half as long;
#  2. a file written and renamed through the mount lands in the source, and
#     a change made at the source shows through the mount at once;
#  3. held: a read waits as long as the disk hangs, and ends with the
#     file's bytes once it is released;
#  4. failing: reads and listings fail with EIO; answering again, they work;
#  5. renames with flags refused (EINVAL) and carried out again; extended
#     attributes not shown, then served; another program's save landing
#     at the second rename naming its file (a new file, and written in
#     place);
#  6. the unmount while a read is held lets the read go, leaves no mount
#     and ends the server.
# usage: sh farfs_check.sh FARFS WORK_FOLDER
set -u
farfs=$1 work=$2
. "$(dirname "$0")/../app/browser_farfs_lib.sh"
farfs_sweep "$work"
rm -rf "$work" && mkdir -p "$work/source" || exit 1
source="$work/source" mount="$work/mount"
fail() {
  echo "FAIL: $*"
  exit 1
}
now() { date +%s.%N; }
seconds_since() { echo "$(now) - $1" | bc; }
at_least() { awk -v t="$1" -v limit="$2" 'BEGIN { exit !(t >= limit) }'; }
# Runs the check (a shell function) every 0.05 s until it holds, for at
# most SECONDS; status 1 when it never held.
await() { # seconds check...
  limit=$(($1 * 20))
  shift
  i=0
  until "$@"; do
    [ "$i" -lt "$limit" ] || return 1
    sleep 0.05
    i=$((i + 1))
  done
}
# A read of the mount's a.txt in the background; its bytes in $work/read,
# its status in $work/read.status once it ends.
read_in_background() {
  rm -f "$work/read" "$work/read.status"
  (
    cat "$mount/a.txt" > "$work/read" 2> "$work/read.err"
    echo $? > "$work/read.status"
  ) &
  reader=$!
}
read_ended() { [ -s "$work/read.status" ]; }
read_whole() { [ "$(cat "$work/read.status")" = 0 ] && cmp -s "$work/read" "$source/a.txt"; }

head -c 20000 /dev/urandom > "$source/a.txt" || exit 1

# ---- 1. The bytes, and the delay of every call ---------------------------------------

farfs_mount "$source" "$mount" 100
started=$(now)
cmp -s "$mount/a.txt" "$source/a.txt" || fail "the bytes read through the mount differ"
slow_took=$(seconds_since "$started")
at_least "$slow_took" 0.3 || fail "a read at 100 ms a call took $slow_took s"
echo "a read at 100 ms a call: $slow_took s"
farfs_delay 0
started=$(now)
cmp -s "$mount/a.txt" "$source/a.txt" || fail "the bytes read through the mount differ"
took=$(seconds_since "$started")
at_least "$took" "$(echo "$slow_took / 2" | bc -l)" &&
  fail "a read at 0 ms a call took $took s, at 100 ms $slow_took s"
echo "a read at 0 ms a call: $took s"

# ---- 2. Writes through the mount, changes at the source ------------------------------

echo written > "$mount/b.part" && mv "$mount/b.part" "$mount/b.txt" ||
  fail "no file written and renamed through the mount"
[ "$(cat "$source/b.txt")" = written ] || fail "the file written is not in the source"
echo changed > "$source/c.part" && mv "$source/c.part" "$source/b.txt" || exit 1
[ "$(cat "$mount/b.txt")" = changed ] || fail "a change at the source is not seen through the mount"

# ---- 3. Held, then released ----------------------------------------------------------

farfs_hang
read_in_background
sleep 1
read_ended && fail "a read ended while the disk was held: status $(cat "$work/read.status")"
released=$(now)
farfs_release
await 5 read_ended || fail "the read did not end 5 s after the release"
read_whole || fail "the read released ended with $(cat "$work/read.status"): $(cat "$work/read.err")"
echo "a held read ended $(seconds_since "$released") s after the release"

# ---- 4. Failing, then answering ------------------------------------------------------

farfs_fail
cat "$mount/a.txt" > /dev/null 2> "$work/err" && fail "a read succeeded on a failing disk"
grep -q "Input/output error" "$work/err" || fail "a read on a failing disk said: $(cat "$work/err")"
ls "$mount" > /dev/null 2> "$work/err" && fail "a listing succeeded on a failing disk"
grep -q "Input/output error" "$work/err" || fail "a listing on a failing disk said: $(cat "$work/err")"
farfs_release
cmp -s "$mount/a.txt" "$source/a.txt" || fail "no read once the disk answers again"
echo "a failing disk: EIO, then the bytes once it answers"

# ---- 5. Renames with flags, attributes, another program's save ----------------------

# rename2 FROM TO FLAG: renameat2 through the mount (FLAG exchange or
# noreplace); prints the errno's name, or "done".
rename2() {
  python3 -c '
import ctypes, errno, os, sys
flag = {"exchange": 2, "noreplace": 1}[sys.argv[3]]
libc = ctypes.CDLL(None, use_errno=True)
result = libc.renameat2(-100, os.fsencode(sys.argv[1]), -100, os.fsencode(sys.argv[2]), flag)
print("done" if result == 0 else errno.errorcode[ctypes.get_errno()])
' "$mount/$1" "$mount/$2" "$3"
}
echo one > "$source/x.txt" && echo two > "$source/y.txt" || exit 1
farfs_control flags=refuse
for pair in "y.txt exchange" "z.txt noreplace"; do
  set -- $pair
  said=$(rename2 x.txt "$1" "$2")
  [ "$said" = EINVAL ] || fail "a rename ($2) on a disk refusing flags: $said"
done
farfs_control flags=pass
[ "$(rename2 x.txt y.txt exchange)" = done ] && [ "$(cat "$source/x.txt")" = two ] ||
  fail "no exchange once flags pass"
if setfattr -n user.kept -v yes "$source/x.txt" 2> /dev/null; then
  getfattr -n user.kept "$mount/x.txt" > /dev/null 2>&1 && fail "an attribute shown by default"
  farfs_control attributes=serve
  [ "$(getfattr --only-values -n user.kept "$mount/x.txt" 2> /dev/null)" = yes ] ||
    fail "the attribute not shown once served"
  setfattr -n user.new -v 1 "$mount/x.txt" &&
    [ "$(getfattr --only-values -n user.new "$source/x.txt")" = 1 ] ||
    fail "an attribute set through the mount is not in the source"
  farfs_control attributes=none
fi
echo saved > "$work/save"
for by in rename write; do
  echo new > "$source/n.txt" || exit 1
  saves=$(cat "$work/mount.control.saved" 2> /dev/null || echo 0)
  farfs_control saveat=s.txt "savefrom=$work/save" saveby=$by savecall=2
  mv "$mount/n.txt" "$mount/m.txt" || fail "no rename of n.txt"
  [ -e "$source/s.txt" ] && fail "a save ($by) at a rename naming another file"
  echo other > "$mount/o.txt" && mv "$mount/o.txt" "$mount/s.txt" || fail "no rename to s.txt"
  [ "$(cat "$source/s.txt")" = other ] || fail "a save ($by) at the first rename naming s.txt"
  mv -T "$mount/s.txt" "$mount/t.txt" || fail "no rename of s.txt"
  [ "$(cat "$source/t.txt")" = saved ] && [ ! -e "$source/s.txt" ] ||
    fail "the save ($by) did not land before the second rename naming s.txt"
  [ "$(cat "$work/mount.control.saved")" = $((saves + 1)) ] || fail "the save ($by) not counted"
  rm -f "$source/t.txt" "$source/m.txt"
done
echo "renames with flags refused and passed, attributes served at the word, saves landed"

# ---- 6. The unmount lets a held read go ----------------------------------------------

farfs_hang
read_in_background
server=$farfs_pid
sleep 0.5
farfs_unmount
await 5 read_ended || fail "a held read still waits 5 s after the unmount"
farfs_mounted "$mount" && fail "the mount is left after the unmount"
kill -0 "$server" 2> /dev/null && fail "the server still runs after the unmount"
wait "$reader"
echo "farfs_check passed"
