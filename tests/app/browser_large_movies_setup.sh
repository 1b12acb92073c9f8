# Makes the folders of browser_large_movies_check once, in SHARED_FOLDER:
#   movies/big: 16 copies of the Gallery's movie tree, t00 ... t15, each
#     naming its own one-frame 6000 x 6000 H.264 movie m00.mov ... m15.mov
#     of one colour (red rising with its number, as in the large pictures'
#     check);
#   movies/other: one ordinary tree;
#   labels/s: trees naming good.mov (the Gallery's movie), cut.mov (a
#     movie cut short before its index), huge.mov (a movie whose sample
#     description says 16000 x 16000), png.mov (a picture, drawn as one
#     whatever its name) and text.mov (a line of text).
# usage: sh browser_large_movies_setup.sh EXAMPLES_FOLDER SHARED_FOLDER
set -eu
examples=$1 shared=$2
rm -rf "$shared" && mkdir -p "$shared/movies/big" "$shared/movies/other" "$shared/labels/s"
cp "$examples/Gallery/Julia set.kovr" "$shared/movies/other/"
cp "$examples/Gallery/Ripples movie.mov" "$shared/labels/s/good.mov"

jobs=$(nproc)
for k in $(seq 0 15); do
  name=$(printf 'm%02d.mov' "$k")
  colour=$(printf '0x%02x80%02x' $((16 * k + 8)) $((247 - 16 * k)))
  ffmpeg -v error -f lavfi -i "color=c=$colour:size=6000x6000:rate=1" -frames:v 1 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -y "$shared/movies/big/$name" &
  [ $((k % jobs)) -eq $((jobs - 1)) ] && wait
done
wait
ffmpeg -v error -f lavfi -i "testsrc=size=64x48:rate=25" -frames:v 1 -c:v mjpeg \
  -y "$shared/labels/s/small.mov"
head -c 30000 "$shared/movies/big/m00.mov" > "$shared/labels/s/cut.mov"
convert -size 64x48 xc:red "png:$shared/labels/s/png.mov"
echo "a line of text" > "$shared/labels/s/text.mov"

# The trees, naming their movies (a Pascal string in a field of 18 bytes),
# and huge.mov: small.mov with the width and height of its first video
# sample entry (32 bytes into it) set to 16000.
python3 - "$examples" "$shared" <<'PY'
import struct, sys
examples, shared = sys.argv[1:]
tree = open(examples + "/Gallery/Movie of ripples, twirled.kovr", "rb").read()
movie = b"\x11Ripples movie.mov"
if tree.count(movie) != 1:
    sys.exit("the movie tree does not name its movie once")
def named(name):
    name = name.encode()
    return tree.replace(movie, bytes([len(name)]) + name + b"\0" * (17 - len(name)))
for k in range(16):
    open("%s/movies/big/t%02d.kovr" % (shared, k), "wb").write(named("m%02d.mov" % k))
for kind in ("good", "cut", "huge", "png", "text"):
    open("%s/labels/s/%s.kovr" % (shared, kind), "wb").write(named(kind + ".mov"))
small = bytearray(open(shared + "/labels/s/small.mov", "rb").read())
entry = small.index(b"stsd") - 4 + 16
small[entry + 32:entry + 36] = struct.pack(">HH", 16000, 16000)
open(shared + "/labels/s/huge.mov", "wb").write(small)
PY
rm "$shared/labels/s/small.mov"
[ -f "$shared/movies/big/m15.mov" ] && [ -f "$shared/labels/s/huge.kovr" ]
