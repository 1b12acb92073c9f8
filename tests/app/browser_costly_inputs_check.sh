# Inputs that cost too much to decode, on a virtual display; any GTK
# critical ends the program and fails the check.
#  1. A folder of trees naming: a PNG of 69 bytes whose header says 65535 x
#     65535; a GIF whose screen is 65535 x 65535 around a 1 x 1 frame; a
#     20000 x 20000 grey TIFF in one deflate strip; a PDF page of 2,000,000
#     stroked segments; a GIF another process keeps growing; /proc/kmsg
#     (when it can be read: as root); an ffconcat playlist naming a pipe.
#     The window shows within 20 s; the program and all its processes stay
#     under 1 GB resident for 30 s and until the thumbnails of the pictures
#     that were refused carry labels, the too-large and the too-slow ones
#     different labels; SIGTERM then ends it within 5 s with status 0 and
#     no decoder is left.
#  2. SIGTERM 3 s after a start on the costly PDF alone, while it is being
#     decoded: the program ends within 5 s with status 0, no decoder left.
# usage: sh browser_costly_inputs_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/h/costly" "$work/s/slow"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

# Copies of the Gallery's movie tree, their input renamed (a Pascal string
# in a field of 18 bytes), and the inputs they name.
python3 - "$examples" "$work" "$(dirname "$0")" <<'PY'
import struct, sys, zlib
examples, work = sys.argv[1:3]
sys.path.insert(0, sys.argv[3])
import pdf_page
tree = open(examples + "/Gallery/Movie of ripples, twirled.kovr", "rb").read()
movie = b"\x11Ripples movie.mov"
def naming(name):
    return tree.replace(movie, bytes([len(name)]) + name + b"\0" * (17 - len(name)))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
costly = work + "/h/costly/"
names = [b"bomb.png", b"bomb.gif", b"bomb.tif", b"slow.pdf", b"grows.gif", b"kmsg.png", b"list.mov"]
if tree.count(movie) == 1:
    for k, name in enumerate(names):
        open(costly + "t%d %s.kovr" % (k, name.decode()), "wb").write(naming(name))
    open(work + "/s/slow/slow.kovr", "wb").write(naming(b"slow.pdf"))

# One row of a 65535 x 65535 PNG: the header lies about the rest.
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 65535, 65535, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"\0" * (1 + 3 * 64))) + chunk(b"IEND", b"")
open(costly + "bomb.png", "wb").write(png)

# A 65535 x 65535 screen around one 1 x 1 frame.
gif = b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
gif += b"," + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00;"
open(costly + "bomb.gif", "wb").write(gif)

# 20000 x 20000 grey pixels in one deflate strip.
side = 20000
deflate = zlib.compressobj(9)
row = b"\0" * side
strip = b"".join(deflate.compress(row) for _ in range(side)) + deflate.flush()
entries = [(256, 4, side), (257, 4, side), (258, 3, 8), (259, 3, 8), (262, 3, 1),
           (273, 4, 8), (277, 3, 1), (278, 4, side), (279, 4, len(strip))]
ifd_at = 8 + len(strip)
tiff = b"II*\0" + struct.pack("<I", ifd_at) + strip + struct.pack("<H", len(entries))
for tag, kind, value in entries:
    tiff += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
tiff += struct.pack("<I", 0)
open(costly + "bomb.tif", "wb").write(tiff)

# A page of 2,000,000 stroked segments.
lines = [b"0.1 w"]
for k in range(2000000):
    x, y = (k * 37) % 600, (k * 91) % 800
    lines.append(b"%d %d m %d %d l S" % (x, y, (x + 13) % 600, (y + 29) % 800))
open(costly + "slow.pdf", "wb").write(pdf_page.page(600, 800, b"\n".join(lines)))

# A playlist whose part is a pipe beside it.
open(costly + "list.mov", "w").write("ffconcat version 1.0\nfile 'part.mov'\n")
PY
[ -f "$work/s/slow/slow.kovr" ] || { echo "FAIL: no copies of the movie tree"; exit 1; }
ln -s "$work/s/slow/../../h/costly/slow.pdf" "$work/s/slow/slow.pdf"
mkfifo "$work/h/costly/part.mov"
if [ "$(id -u)" -eq 0 ] && timeout 1 dd if=/proc/kmsg of=/dev/null bs=1 count=0 2> /dev/null; then
  ln -s /proc/kmsg "$work/h/costly/kmsg.png"
  echo "/proc/kmsg is linked as a picture"
fi

# A GIF another process keeps growing: 64 x 64 frames of noise, one every
# 20 ms, for 60 s (past the end of the check).
convert -size 64x64 xc: +noise Random xc: +noise Random -delay 1 "$work/frames.gif"
python3 - "$work/frames.gif" "$work/h/costly/grows.gif" <<'PY' &
import sys, time
data = open(sys.argv[1], "rb").read().rstrip(b";")
flags = data[10]
start = 13 + (3 * 2 ** ((flags & 7) + 1) if flags & 0x80 else 0)
# Frames begin at the first graphic control extension after the header.
first = data.index(b"\x21\xf9", start)
with open(sys.argv[2], "wb") as out:
    out.write(data)
    out.flush()
    end = time.time() + 60
    while time.time() < end:
        out.write(data[first:])
        out.flush()
        time.sleep(0.02)
PY
writer=$!
trap 'kill "$writer" 2> /dev/null' EXIT

# The decoders the program runs now (its only child processes).
decoders() { pgrep -P "$(program_pid)"; }

# Resident kB of the program and every process under it.
family_rss_kb() {
  root=$(program_pid)
  [ -n "$root" ] || { echo 0; return; }
  all="$root"
  for p in $(pgrep -P "$root"); do all="$all $p $(pgrep -P "$p")"; done
  total=0
  for p in $all; do
    kb=$(awk '/VmRSS/ { print $2 }' "/proc/$p/status" 2> /dev/null)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

# Whether the process PID has ended (a zombie has).
decoder_ended() { # pid
  ! kill -0 "$1" 2> /dev/null || [ "$(awk '{ print $3 }' "/proc/$1/stat" 2> /dev/null)" = Z ]
}
# SIGTERM ends the program within 5 s with status 0, and no decoder is left.
ended_without_decoders() { # what
  running=$(decoders)
  terminate_within_5s "$1"
  # A decoder ends with the program (its parent's death signal), and is
  # then reaped by whoever took it over: it may show as a zombie for a
  # moment, longer on a loaded machine.
  for p in $running; do
    await 5 decoder_ended "$p" || fail "$1: decoder $p left running"
  done
  echo "  no decoder left (of ${running:-none} running at the signal)"
}

# ---- 1. Every costly input on one page -----------------------------------------------------

echo "costly inputs:"
start_within 20 "$work/h/costly"
peak=0
# Keeps the peak of the family's resident memory; fails past 1 GB.
memory_watched() {
  kb=$(family_rss_kb)
  [ "$kb" -gt "$peak" ] && peak=$kb
  [ "$peak" -lt 1048576 ] || fail "the program and its processes hold $peak kB"
}
while at_most "$(seconds_since "$started")" 30; do
  memory_watched
  sleep 0.25
done
menu_height || fail "no menu bar"
# The share of thumbnail K's pixels, in the last shot, that are the label
# box's grey, in percent.
label_grey() { # k
  set -- $(thumb_box "$1")
  convert "$work/costly.png" -crop "$1x$2+$3+$(($4 + menu))" +repage -fill black \
    +opaque "rgb(85,85,85)" -fill white -opaque "rgb(85,85,85)" -colorspace gray \
    -format "%[fx:round(100*mean)]" info:
}
# The refused pictures' thumbnails all show labels, the too-large one's
# and the too-slow one's different. The too-slow PDF is refused for the
# processor time its decoder used, again on each of its retries: a machine
# that gives the decoder a part of a processor takes longer to get there.
labels_settled() {
  memory_watched
  shot costly || return 1
  for k in 0 2 3; do
    [ "$(label_grey $k)" -gt 50 ] || return 1
    crop costly "thumb$k" $(thumb_box $k)
  done
  [ "$(crop_difference thumb0 thumb3)" -gt 20 ]
}
if ! await "$render_seconds" labels_settled; then
  for k in 0 2 3; do [ "$(label_grey $k)" -gt 50 ] || fail "thumbnail $k shows no label"; done
  fail "the too-large and the too-slow picture carry the same label"
fi
echo "  peak resident memory of all its processes: $peak kB"
[ "$(crop_difference thumb0 thumb2)" -le 20 ] ||
  fail "the two pictures too large to use are labelled differently"
ended_without_decoders "costly inputs"

# ---- 2. SIGTERM during a decode -------------------------------------------------------------

echo "SIGTERM while the costly PDF is decoded:"
start_within 20 "$work/s/slow"
while at_most "$(seconds_since "$started")" 3; do sleep 0.2; done
[ -n "$(decoders)" ] || echo "  (the decoder had already ended)"
ended_without_decoders "a decode under way"
echo "browser_costly_inputs_check passed"
