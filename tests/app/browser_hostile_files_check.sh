# Files and a session bus that could hold the program up, on a virtual
# display; any GTK critical ends the program and fails the check.
#  1. Trees whose picture and movie inputs are pipes with no writer: the
#     window shows within 10 s, and SIGTERM 10 s after the start ends the
#     program within 5 s with status 0; the same for a plain start that
#     comes back to that folder, remembered from the first.
#  2. Three trees naming a sparse 2 GB file that begins "%PDF-": the window
#     shows within 20 s, the program's peak memory stays under 1 GB over
#     10 s, and SIGTERM ends it within 5 s with status 0.
#  3. That file given as the answer for a missing input: refused in an
#     alert within 5 s.
#  4. A session bus that takes the connection and never answers, with the
#     desktop services that would wait on it present and switched on, as on
#     a user's desktop (the tests' world keeps them off elsewhere): the
#     accessibility bridge, GIO's gvfs module and its volume monitors, the
#     settings service. The window shows within 20 s, the program says so
#     once on its error output, the folder dialog (GTK's file chooser, with
#     its places) opens and closes, and Ctrl+Q ends it with status 0.
# usage: sh browser_hostile_files_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/p/pipes" "$work/d/pdf" "$work/a/ask"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

# Copies of the Gallery's movie tree, their input renamed (a Pascal string
# in a field of 18 bytes): p/pipes/ names the picture pic.png (three trees)
# and keeps the movie (one tree); d/pdf/ names pic.pdf; a/ask/ names a
# movie that is nowhere. Each folder is the only one in its parent, which
# the browser remembers, so that a plain start shows it again.
python3 - "$examples" "$work" <<'PY'
import sys
examples, work = sys.argv[1:]
tree = open(examples + "/Gallery/Movie of ripples, twirled.kovr", "rb").read()
movie = b"\x11Ripples movie.mov"
def naming(name):
    return tree.replace(movie, bytes([len(name)]) + name + b"\0" * (17 - len(name)))
if tree.count(movie) == 1:
    for k in range(3):
        open("%s/p/pipes/picture %d.kovr" % (work, k), "wb").write(naming(b"pic.png"))
        open("%s/d/pdf/tree %d.kovr" % (work, k), "wb").write(naming(b"pic.pdf"))
    open(work + "/p/pipes/movie.kovr", "wb").write(tree)
    open(work + "/a/ask/missing.kovr", "wb").write(naming(b"Rippled movie.mov"))
with open(work + "/d/pdf/pic.pdf", "wb") as f:
    f.write(b"%PDF-1.4\n")
    f.truncate(2147483647)
PY
[ -f "$work/a/ask/missing.kovr" ] || { echo "FAIL: no copies of the movie tree"; exit 1; }
mkfifo "$work/p/pipes/pic.png" "$work/p/pipes/Ripples movie.mov"

# ---- 1. Pipes as inputs -----------------------------------------------------------------

echo "pipes as a picture and a movie:"
start_within 10 "$work/p/pipes"
while at_most "$(seconds_since "$started")" 10; do sleep 0.5; done
terminate_within_5s "pipes"
grep -q "$work/p" "$XDG_CONFIG_HOME/kovrelin/kovrelin-browser.prefs" ||
  fail "the folder of pipes is not remembered"
echo "the remembered folder of pipes:"
start_within 10
while at_most "$(seconds_since "$started")" 10; do sleep 0.5; done
terminate_within_5s "pipes, remembered"

# ---- 2. A sparse 2 GB "PDF" -------------------------------------------------------------

echo "three trees naming a sparse 2 GB PDF:"
start_within 20 "$work/d/pdf"
peak_kb() { awk '/VmHWM/ { print $2 }' "/proc/$(program_pid)/status"; }
while at_most "$(seconds_since "$started")" 10; do sleep 0.5; done
peak=$(peak_kb)
[ "$peak" -lt 1048576 ] || fail "peak memory $peak kB"
echo "  peak memory $peak kB"
terminate_within_5s "sparse PDF"

# ---- 3. The same file as an answer --------------------------------------------------------

echo "the sparse PDF answered for a missing movie:"
start_within 20 "$work/a/ask"
where_is() { xdotool search --onlyvisible --name "^Where is Rippled movie.mov\?$" 2> /dev/null | head -n 1 | grep .; }
asked() { dialog=$(where_is); }
await 60 asked || fail "no \"Where is\" dialog"
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+l
xdotool type --delay 20 "$work/d/pdf/pic.pdf"
sleep 0.5
answered=$(now)
xdotool key Return
alert_shown() { alert=$(xdotool search --onlyvisible --name "^Alert$" 2> /dev/null | head -n 1 | grep .); }
await 5 alert_shown || fail "no refusal within 5 s of the answer"
echo "  refused in an alert after $(seconds_since "$answered") s"
terminate_within_5s "the refused answer"

# ---- 4. A silent session bus --------------------------------------------------------------

echo "a session bus that never answers, beside the bridge and gvfs:"
# What would wait on the bus is there: the test command installs it
# (deps/debian-packages.txt).
gio_modules=$(pkg-config --variable=giomoduledir gio-2.0)
[ -e "$gio_modules/libgvfsdbus.so" ] ||
  fail "GIO's gvfs module is not installed ($gio_modules/libgvfsdbus.so: package gvfs)"
ldconfig -p | grep -q "libatk-bridge-2.0.so.0 " ||
  fail "the accessibility bridge is not installed (libatk-bridge-2.0.so.0)"
unset NO_AT_BRIDGE GIO_USE_VFS GVFS_REMOTE_VOLUME_MONITOR_IGNORE GSETTINGS_BACKEND
python3 - "$work/silent-bus" <<'PY' &
import socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(8)
held = []
while True:
    held.append(server.accept()[0])
PY
bus=$!
trap 'kill "$bus" 2> /dev/null' EXIT
bus_ready() { [ -S "$work/silent-bus" ]; }
await 10 bus_ready || fail "the silent bus did not start"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/silent-bus" start_within 20 "$work/p/pipes"
grep -q "the session bus does not answer" "$work/out.txt" ||
  fail "the silent bus is not mentioned: $(cat "$work/out.txt")"
# File > Browse directory by keyboard: F10 opens the bar's first menu,
# Right goes to File, whose last item (Up) is Browse directory.
xdotool windowfocus --sync "$wid" key F10 sleep 0.7 key Right sleep 0.4 key Up sleep 0.4 key Return
chooser() { dialog=$(named_window "^Set directory to browse"); }
no_chooser() { ! chooser; }
await 20 chooser || fail "the folder dialog did not open on the silent bus"
xdotool windowfocus --sync "$dialog" key Escape
await 20 no_chooser || fail "the folder dialog did not close on the silent bus"
echo "  the folder dialog opened and closed"
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_cleanly "the silent bus"
echo "  Ctrl+Q ended it with status 0"
echo "browser_hostile_files_check passed"
