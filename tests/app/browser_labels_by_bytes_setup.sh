# Makes the folder of browser_labels_by_bytes_check once, in SHARED_FOLDER:
# bytes/s holds copies of the Gallery's movie tree, each naming its own
# input beside it (the tree NAME_EXT.kovr names NAME.EXT):
#   dir.mov     a folder
#   future.mov  a QuickTime header and media data left open, 20,000 bytes
#               (the check dates it a day ahead), as past.mov (5 minutes
#               back) and now.mov (dated as the check starts)
#   good.mov    the Gallery's movie
#   gs.png      4,096 'G's, the letter of a transport stream's sync byte
#   page.png    an HTML page (a download that failed)
#   pic.webp    a WebP picture
#   text.m4v    "hello", as text.mov and text.mp4
# usage: sh browser_labels_by_bytes_setup.sh EXAMPLES_FOLDER SHARED_FOLDER
set -eu
examples=$1 shared=$2
s="$shared/bytes/s"
rm -rf "$shared" && mkdir -p "$s"
cp "$examples/Gallery/Ripples movie.mov" "$s/good.mov"
mkdir "$s/dir.mov"
for name in text.m4v text.mov text.mp4; do echo hello > "$s/$name"; done
printf '<!DOCTYPE html>\n<html><body><h1>404 Not Found</h1></body></html>\n' > "$s/page.png"
python3 - "$s" << 'PY'
import struct, sys
folder = sys.argv[1]
open(folder + "/gs.png", "wb").write(b"G" * 4096)
# A recording cut off before its index: 'ftyp', then 'mdat' of size 0 (open
# to the file's end) and its first frames' bytes.
head = struct.pack(">I4s4sI4s", 20, b"ftyp", b"qt  ", 0x200, b"qt  ") + struct.pack(">I4s", 0, b"mdat")
recording = head + bytes((i * 7) & 0xFF for i in range(20000 - len(head)))
for name in ("future.mov", "past.mov", "now.mov"):
    open(folder + "/" + name, "wb").write(recording)
PY
# A WebP picture, from ImageMagick when it writes WebP, else a WebP file's
# head (RIFF, WEBP, a lossless chunk): all the program looks at.
if convert -list format 2> /dev/null | grep -q "^ *WEBP\*\? *WEBP *rw"; then
  convert -size 64x48 xc:blue "webp:$s/pic.webp"
else
  printf 'RIFF\032\000\000\000WEBPVP8L\016\000\000\000\057\000\000\000\000\000\000\000\000\000\000\000\000\000' \
    > "$s/pic.webp"
fi
set --
for name in dir.mov future.mov good.mov gs.png now.mov page.png past.mov pic.webp text.m4v \
  text.mov text.mp4; do
  set -- "$@" "$s/$(echo "$name" | tr . _).kovr=$name"
done
python3 "$(dirname "$0")/tree_naming.py" "$examples" "$@"
[ -f "$s/text_mp4.kovr" ] && [ -s "$s/pic.webp" ]
