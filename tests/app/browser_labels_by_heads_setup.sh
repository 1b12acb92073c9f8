# Makes the folder of browser_labels_by_heads_check once, in SHARED_FOLDER:
# heads/s holds copies of the Gallery's movie tree, each naming its own
# input beside it (the tree NAME_EXT.kovr names NAME.EXT):
#   good.mov, good.png  the Gallery's movie; a picture made by ImageMagick
#   mov.jpg, mov.pdf    the Gallery's movie under a picture's names
#   png.mov, png.txt    good.png under a movie's name and a text's
#   jpg.aif             a JPEG under a sound's name
#   page.png, text.mov  an HTML page; a line of text
#   bmw.png, bmx.md     text that opens with a BMP's "BM"
#   free.md, free.mov   text with a QuickTime box's type at bytes 4-7
#   cws.md, fws.mov     text that opens with a Flash movie's heads
#   pic.webp            a WebP picture, as browser_labels_by_bytes_setup.sh
#                       makes it
#   pic.ppm, pic.tga,   pictures of kinds the program does not read, made
#   pic.ico, pic.xpm    by ImageMagick
#   cut.ts              an MPEG-2 transport stream cut after its tables
#                       (564 bytes: no frame)
#   cut.mov             the Gallery's movie cut to 30,000 bytes
# usage: sh browser_labels_by_heads_setup.sh EXAMPLES_FOLDER SHARED_FOLDER
set -eu
examples=$1 shared=$2
s="$shared/heads/s"
rm -rf "$shared" && mkdir -p "$s"
cp "$examples/Gallery/Ripples movie.mov" "$s/good.mov"
cp "$s/good.mov" "$s/mov.jpg"
cp "$s/good.mov" "$s/mov.pdf"
head -c 30000 "$s/good.mov" > "$s/cut.mov"
convert -size 64x48 xc:green "png:$s/good.png"
cp "$s/good.png" "$s/png.mov"
cp "$s/good.png" "$s/png.txt"
convert -size 64x48 xc:orange "jpg:$s/jpg.aif"
printf '<!DOCTYPE html>\n<html><body><h1>404 Not Found</h1></body></html>\n' > "$s/page.png"
echo "a line of text" > "$s/text.mov"
echo "BMW and Audi: the two compared" > "$s/bmw.png"
echo "BMX racing notes" > "$s/bmx.md"
echo "Get free tickets at the door" > "$s/free.md"
echo "Get free tickets at the door" > "$s/free.mov"
echo "CWS 2024 annual report" > "$s/cws.md"
echo "FWS! first words" > "$s/fws.mov"
if convert -list format 2> /dev/null | grep -q "^ *WEBP\*\? *WEBP *rw"; then
  convert -size 64x48 xc:blue "webp:$s/pic.webp"
else
  printf 'RIFF\032\000\000\000WEBPVP8L\016\000\000\000\057\000\000\000\000\000\000\000\000\000\000\000\000\000' \
    > "$s/pic.webp"
fi
for kind in ppm tga ico xpm; do convert -size 32x32 xc:blue "$kind:$s/pic.$kind"; done
ffmpeg -v error -f lavfi -i "testsrc=size=320x240:rate=25" -t 1 -c:v mpeg2video -f mpegts \
  -y "$shared/whole.ts"
head -c 564 "$shared/whole.ts" > "$s/cut.ts"
set --
for name in bmw.png bmx.md cut.mov cut.ts cws.md free.md free.mov fws.mov good.mov good.png \
  jpg.aif mov.jpg mov.pdf page.png pic.ico pic.ppm pic.tga pic.webp pic.xpm png.mov png.txt \
  text.mov; do
  set -- "$@" "$s/$(echo "$name" | tr . _).kovr=$name"
done
python3 "$(dirname "$0")/tree_naming.py" "$examples" "$@"
[ -f "$s/text_mov.kovr" ] && [ "$(wc -c < "$s/cut.ts")" -eq 564 ]
