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
. "$(dirname "$0")/browser_page_lib.sh"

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

# ---- 1. Ctrl+Q while the page is drawn -------------------------------------------------

echo "Ctrl+Q 5 s after the start:"
quit_at_5s "$work/pics/big" 3

# ---- 2. Another folder while the page is drawn, then the whole page ---------------------

echo "a click on \"other\" 5 s after the start:"
other_then_whole_page "$work/pics/big" 16 "$page_seconds"
if [ "$page_seconds" -eq 0 ]; then
  echo "browser_large_pictures_check passed (the whole page left out)"
else
  echo "browser_large_pictures_check passed"
fi
