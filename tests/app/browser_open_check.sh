# The running browser over D-Bus: a second start with a tree file makes it
# show the file (the preview changes), and an 'opcd' message with opcode 504,
# built by python3's struct and sent with gdbus, draws the darkened band at
# the window's bottom. Two trees whose names share their first 90 bytes:
# the second, handed over to the running browser and named at a first
# start, shows its own picture (the one it shows under a short name), and
# no name kept in 63 bytes had to be guessed.
# usage: sh browser_open_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" && cp -r "$examples" "$work/examples"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
# The brightest channel of the pixel at x, y of the window.
brightest() {
  convert "$1" -crop "1x1+$2+$3" +repage -format "%[fx:255*max(r,max(g,b))]" info:
}

start_browser "$work/examples"
sleep 4
shot first

timeout 30 "$program" "$work/examples/Patterns/Ripples.kovr" > "$work/second.txt" 2>&1 ||
  fail "the second start failed"
shown() {
  shot second
  changed=$(convert "$work/first.png" "$work/second.png" -crop "200x150+300+250" +repage \
              -compose difference -composite -format "%[fx:mean>0.001]" info:)
  [ "$changed" = "1" ]
}
await 60 shown || fail "the file was not shown"
echo "preview changed after the second start"

payload=$(python3 -c '
import struct
data = struct.pack("<I", 504) + b"Hello"
print("[" + ", ".join("byte 0x%02x" % b for b in data) + "]")')
gdbus call --session --dest org.kovrelin.Qjpr --object-path /org/kovrelin/Qjpr \
  --method org.gtk.Actions.Activate opcd "[<@ay $payload>]" "{}" > /dev/null ||
  fail "gdbus could not send opcd"
band_drawn() {
  shot band
  height=$(convert "$work/band.png" -format "%h" info:)
  low=$(brightest "$work/band.png" 2 $((height - 3)))
  high=$(brightest "$work/band.png" 2 $((height - 40)))
  [ "${low%.*}" -le 28 ] && [ "${high%.*}" -ge 46 ]
}
await 30 band_drawn || fail "no darkened band (in the band $low, above it $high)"
echo "left edge: in the band $low, above it $high"

# The two trees under long names sharing 90 bytes, and under short names
# in a folder of their own for the pictures to compare with.
shared=$(python3 -c 'print(("Long name shared by two trees " * 3)[:90])')
second="$shared - second hexagons.kovr"
mkdir -p "$work/long/trees" "$work/short/trees"
cp "$work/examples/Patterns/Ripples.kovr" "$work/long/trees/$shared - first ripples.kovr"
cp "$work/examples/Patterns/Hexagons.kovr" "$work/long/trees/$second"
cp "$work/examples/Patterns/Ripples.kovr" "$work/short/trees/first.kovr"
cp "$work/examples/Patterns/Hexagons.kovr" "$work/short/trees/second.kovr"
await 30 menu_height || fail "no menu bar"
set -- $preview_box
hand_over() { timeout 30 "$program" "$1" >> "$work/second.txt" 2>&1 || fail "handing over $1"; }
# The preview shows the picture NAME (0 pixels differ) and no longer changes.
shows() { differs_from "$1" "$2" "$3" "$4" "$5" && [ "$n" -eq 0 ]; }
hand_over "$work/short/trees/first.kovr"
await 60 steady "$@" || fail "the first tree's preview never settled"
remember first_picture "$@"
hand_over "$work/short/trees/second.kovr"
await 60 steady "$@" || fail "the second tree's preview never settled"
remember second_picture "$@"
differs_from first_picture "$@"
[ "$n" -gt 1000 ] || fail "the two trees look alike ($n pixels differ)"
hand_over "$work/long/trees/$shared - first ripples.kovr"
await 60 shows first_picture "$@" || fail "the first long name: not its picture ($n pixels)"
hand_over "$work/long/trees/$second"
await 60 shows second_picture "$@" || fail "the second long name handed over: not its picture"
echo "handed over, the second of two long names shows its own picture"

xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" ctrl+q 2> /dev/null
wait "$pid"

# A first start on the second long name.
cp "$work/out.txt" "$work/out_first.txt"
start_browser "$work/long/trees/$second"
await 30 menu_height || fail "no menu bar at the second start"
await 60 shows second_picture "$@" || fail "started on the second long name: not its picture"
echo "started on it, the second of two long names shows its own picture"
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" ctrl+q 2> /dev/null
wait "$pid"
grep -q "kept in 63 bytes" "$work/out.txt" "$work/out_first.txt" &&
  fail "a name kept in 63 bytes was guessed"
echo "browser_open_check passed"
