# A page of large pictures on a virtual display: a folder "pics" whose
# subfolder "big" holds 16 trees, each naming its own 8000 x 8000 PNG, and
# whose subfolder "other" holds one ordinary tree. The program starts on
# "big" each time.
#  1. Ctrl+Q 5 s after the start ends the program within 3 s with status 0,
#     no decoder left, and the preferences hold the folder shown.
#  2. A click on "other" 5 s after the start shows that page within 3 s
#     (its one thumbnail drawn, none of the old page's left); back on "big",
#     all 16 thumbnails are drawn within PAGE_SECONDS (90 unless given),
#     each its own picture (their mean red rises with the pictures' number,
#     as the pictures' does). The program and every process it started
#     stay under 1 GB resident together throughout (sampled every 0.5 s).
#     PAGE_SECONDS 0 leaves the whole page out: a sanitizer build's
#     decoders cannot decode such pictures within a decoder's limits.
# usage: sh browser_large_pictures_check.sh PROGRAM EXAMPLES_FOLDER PREFS_CHECK WORK_FOLDER [PAGE_SECONDS]
set -u
program=$1 examples=$2 prefs_check=$3 work=$4 page_seconds=${5:-90}
rm -rf "$work" && mkdir -p "$work/config" "$work/pics/big" "$work/pics/other"
export XDG_CONFIG_HOME="$work/config"
prefs="$work/config/kovrelin/kovrelin-browser.prefs"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

cp "$examples/Gallery/Julia set.kovr" "$work/pics/other/" || fail "no Gallery tree"

# Copies of the Gallery's movie tree naming p00.png ... p15.png instead of
# the movie (a Pascal string in a field of 18 bytes), and the pictures:
# 8000 x 8000, each of its own colours (red and blue by its number, green
# rising from left to right), every row as the one above. Only the first
# row is compressed for each picture; the rest of the stream (the PNG "Up"
# filter's rows of zeros) is compressed once and shared, its checksum
# carried on by arithmetic.
python3 - "$examples" "$work/pics/big" <<'PY'
import struct, sys, zlib
examples, big = sys.argv[1:]
tree = open(examples + "/Gallery/Movie of ripples, twirled.kovr", "rb").read()
movie = b"\x11Ripples movie.mov"
if tree.count(movie) != 1:
    sys.exit("the movie tree does not name its movie once")
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
side = 8000
same = b"\2" + bytes(3 * side)
deflate = zlib.compressobj(1, zlib.DEFLATED, -15)
rest = b"".join(deflate.compress(same) for _ in range(side - 1)) + deflate.flush()
green = bytes(x * 255 // (side - 1) for x in range(side))
for k in range(16):
    row = bytearray(3 * side)
    row[0::3] = bytes([16 * k + 8]) * side
    row[1::3] = green
    row[2::3] = bytes([247 - 16 * k]) * side
    first = b"\0" + bytes(row)
    deflate = zlib.compressobj(1, zlib.DEFLATED, -15)
    start = deflate.compress(first) + deflate.flush(zlib.Z_FULL_FLUSH)
    adler = zlib.adler32(first)
    a, b = adler & 0xFFFF, adler >> 16
    for _ in range(side - 1):
        a = (a + 2) % 65521
        b = (b + a * len(same)) % 65521
    stream = b"\x78\x01" + start + rest + struct.pack(">I", b << 16 | a)
    header = struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)
    name = b"p%02d.png" % k
    open("%s/%s" % (big, name.decode()), "wb").write(
        b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", stream) + chunk(b"IEND", b""))
    named = tree.replace(movie, bytes([len(name)]) + name + b"\0" * (17 - len(name)))
    open("%s/t%02d.kovr" % (big, k), "wb").write(named)
PY
[ -f "$work/pics/big/t15.kovr" ] || fail "no copies of the movie tree"

# Every process the program started, and their children.
descendants() {
  root=$(program_pid)
  [ -n "$root" ] || return 0
  ps -e -o pid= -o ppid= | awk -v root="$root" '
    { parent[$1] = $2 }
    END { for (p in parent) { q = parent[p]; while (q in parent && q != root) q = parent[q]; if (q == root) print p } }'
}
# Resident kB of the program and its descendants.
family_rss_kb() {
  total=0
  for p in $(program_pid) $(descendants); do
    kb=$(awk '/VmRSS/ { print $2 }' "/proc/$p/status" 2> /dev/null)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}
# Samples the family's memory every 0.5 s while the program runs; the peak
# is kept in $work/peak.
sample_memory() {
  echo 0 > "$work/peak"
  (
    peak=0
    while kill -0 "$pid" 2> /dev/null; do
      kb=$(family_rss_kb)
      [ "$kb" -gt "$peak" ] && peak=$kb && echo "$peak" > "$work/peak"
      sleep 0.5
    done
  ) &
  sampler=$!
}
under_1gb() {
  peak=$(cat "$work/peak")
  [ "$peak" -lt 1048576 ] || fail "$1: the program and its processes held $peak kB"
}

# Starts the program on "big" and waits for its menu bar; $started is the
# moment of the start.
start_on_big() {
  started=$(now)
  start_browser "$work/pics/big"
  await 20 menu_height || fail "no menu bar"
  echo "  window after $(seconds_since "$started") s"
}
# Returns 5 s after the start.
at_5s() {
  while at_most "$(seconds_since "$started")" 5; do sleep 0.1; done
}
# Runs the check (a shell function) until it holds on a look taken at most
# SECONDS after $clicked; status 1 when none did.
within() { # seconds check
  limit=$1
  shift
  while :; do
    looked=$(now)
    at_most "$(seconds_since "$clicked")" "$limit" || return 1
    "$@" && return 0
    sleep 0.1
  done
}

# The mean colour of each of the first 24 thumbnails' cells (the box and
# the gap after it), one per line: 16 of the page and 8 that stay empty.
cells() {
  shot page
  convert "$work/page.png" -crop "456x129+178+$((8 + menu))" +repage -scale '8x3!' txt:- |
    awk 'NR > 1 { print $3 }' > "$work/cells"
}
cell() { sed -n "$(($1 + 1))p" "$work/cells"; }
# How many of thumbnails 0..15 are drawn: their cell is not an empty one's.
drawn_count() {
  empty=$(cell 16)
  head -n 16 "$work/cells" | grep -cvx "$empty"
}
# The page of "other": its thumbnail drawn, the 15 boxes after it empty.
other_page_shown() {
  cells
  [ "$(cell 0)" != "$(cell 16)" ] && [ "$(drawn_count)" -eq 1 ]
}
# Each of thumbnails 0..15 shows its own picture: the pictures' red rises
# with their number, and so does the red of the cells.
own_pictures() {
  head -n 16 "$work/cells" | awk '
    function hex(s,  i, v) { for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1; return v }
    { red = hex(substr($1, 2, 2)); if (NR > 1 && red <= last) rises = "no"; last = red }
    END { exit rises == "no" }'
}
all_drawn() {
  cells
  [ "$(drawn_count)" -eq 16 ] && own_pictures
}

# ---- 1. Ctrl+Q while the page is drawn -------------------------------------------------

echo "Ctrl+Q 5 s after the start:"
start_on_big
at_5s
running=$(descendants)
sent=$(now)
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
await_gone "$pid" 3 || fail "Ctrl+Q: still running 3 s after the key"
echo "  ended $(seconds_since "$sent") s after the key"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "Ctrl+Q: ended with $status"
grep -q "CRITICAL\|ERROR: AddressSanitizer\|runtime error" "$work/out.txt" &&
  fail "Ctrl+Q: errors on the output: $(cat "$work/out.txt")"
for p in $running; do
  kill -0 "$p" 2> /dev/null && fail "Ctrl+Q: process $p left running"
done
echo "  no process left of those it ran at the key:" ${running:-none}
python3 "$prefs_check" "$prefs" --folder "$work/pics" > /dev/null ||
  fail "Ctrl+Q: the folder kept: $(python3 "$prefs_check" "$prefs" | grep folder)"
echo "  the preferences hold the folder shown"

# ---- 2. Another folder while the page is drawn, then the whole page ---------------------

echo "a click on \"other\" 5 s after the start:"
start_on_big
sample_memory
at_5s
set -- $(folder_button 1)
clicked=$(now)
click_at "$1" "$2"
within 3 other_page_shown || fail "\"other\" not shown 3 s after the click"
echo "  \"other\" shown by $(echo "$looked - $clicked" | bc) s after the click"
if [ "$page_seconds" -eq 0 ]; then
  xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
  ended_cleanly "the click on \"other\""
  wait "$sampler"
  under_1gb "the click on \"other\""
  echo "  peak resident memory of the program and its processes: $(cat "$work/peak") kB"
  echo "browser_large_pictures_check passed (the whole page left out)"
  exit 0
fi
echo "back on \"big\":"
set -- $(folder_button 0)
clicked=$(now)
click_at "$1" "$2"
within "$page_seconds" all_drawn ||
  fail "$page_seconds s after the click, $(drawn_count) of the 16 thumbnails drawn, their mean colours:" $(head -n 16 "$work/cells")
echo "  all 16 thumbnails drawn by $(echo "$looked - $clicked" | bc) s after the click on \"big\""
under_1gb "the page drawn"
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_cleanly "the page drawn"
wait "$sampler"
under_1gb "the page drawn"
echo "  peak resident memory of the program and its processes: $(cat "$work/peak") kB"
echo "browser_large_pictures_check passed"
