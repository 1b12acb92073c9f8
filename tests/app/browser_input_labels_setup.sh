# Makes the folder of browser_input_labels_check once, in SHARED_FOLDER:
# labels/s holds copies of the Gallery's movie tree, each naming its own
# input beside it (the tree NAME_EXT.kovr names NAME.EXT):
#   clip.mkv   H.264 in Matroska, a container the program does not read
#   clip.ts    MPEG-2 in an MPEG transport stream
#   clip.mp4   the same frames as clip.ts, H.264 in MPEG-4
#   cut.mov    the Gallery's movie cut to 30,000 bytes
#   empty.png  no byte
#   good.mov   the Gallery's movie
#   good.png   a picture
#   mkv.mov    clip.mkv under a movie's name
#   page.png   an HTML page (a download that failed)
#   rec.mov    nothing yet: the check records it while the program runs
#   text.mov   a line of text
#   tx.pdf     a line of text, and tx.mov, a hard link to it
# and two tree files that cannot be read: empty.kovr (no byte) and
# junk.kovr (30,000 bytes of no tree).
# usage: sh browser_input_labels_setup.sh EXAMPLES_FOLDER SHARED_FOLDER
set -eu
examples=$1 shared=$2
s="$shared/labels/s"
rm -rf "$shared" && mkdir -p "$s"
cp "$examples/Gallery/Ripples movie.mov" "$s/good.mov"
convert -size 64x48 xc:green "png:$s/good.png"
clip() { # codec options... file
  ffmpeg -v error -f lavfi -i "testsrc=size=128x96:rate=25" -frames:v 10 "$@"
}
clip -c:v libx264 -pix_fmt yuv420p -y "$s/clip.mkv"
clip -c:v mpeg2video -f mpegts -y "$s/clip.ts"
clip -c:v libx264 -pix_fmt yuv420p -y "$s/clip.mp4"
cp "$s/clip.mkv" "$s/mkv.mov"
head -c 30000 "$s/good.mov" > "$s/cut.mov"
: > "$s/empty.png"
printf '<!DOCTYPE html>\n<html><body><h1>404 Not Found</h1></body></html>\n' > "$s/page.png"
echo "a line of text" > "$s/text.mov"
echo "a line of text" > "$s/tx.pdf"
ln "$s/tx.pdf" "$s/tx.mov"
: > "$s/empty.kovr"
# The trees, NAME_EXT.kovr naming NAME.EXT.
set --
for name in clip.mkv clip.ts clip.mp4 cut.mov empty.png good.mov good.png mkv.mov page.png \
  rec.mov text.mov tx.mov tx.pdf; do
  set -- "$@" "$s/$(echo "$name" | tr . _).kovr=$name"
done
python3 "$(dirname "$0")/tree_naming.py" "$examples" "$@"
python3 -c 'import random, sys
junk = random.Random(124)
open(sys.argv[1], "wb").write(bytes(junk.randrange(256) for _ in range(30000)))' "$s/junk.kovr"
[ -f "$s/tx_pdf.kovr" ] && [ -f "$s/clip.ts" ]
