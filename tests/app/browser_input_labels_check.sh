# Every input a tree names that is there but cannot be used is labelled
# with its own reason, in the thumbnail and in the preview, on a virtual
# display; the folder is browser_input_labels_setup.sh's, copied, with
# rec.mov recorded by ffmpeg while the program runs. Thumbnails, in the
# listing's order:
#    0 clip_mkv   "Movie kind not read"     8 junk       "Not a tree file"
#    1 clip_mp4   drawn                     9 mkv_mov    as clip_mkv
#    2 clip_ts    drawn, as clip_mp4       10 page_png   as empty_png
#    3 cut_mov    "Movie damaged"          11 rec_mov    "Movie being written"
#    4 empty      "Empty file"             12 text_mov   "Not a movie"
#    5 empty_png  "Not a picture"          13 tx_mov     as text_mov
#    6 good_mov   drawn                    14 tx_pdf     as empty_png
#    7 good_png   drawn
#  1. The recording 5 s under way, the program started: the drawn boxes
#     drawn (clip.ts as clip.mp4's frames), every other box a label; boxes
#     of the same reason show the same label, those of different reasons
#     (mkv.mov and text.mov, rec.mov and cut.mov, tx.mov and tx.pdf)
#     different ones.
#  2. Each labelled tree selected: its preview shows a label.
#  3. The recording ended: rec.mov's thumbnail shows its movie, without a
#     click, once the file stops changing.
# usage: sh browser_input_labels_check.sh PROGRAM SHARED_FOLDER WORK_FOLDER
set -u
program=$1 shared=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
. "$(dirname "$0")/browser_label_boxes_lib.sh"
[ -f "$shared/labels/s/tx_pdf.kovr" ] || fail "no folder made by browser_input_labels_setup.sh"
cp -a "$shared/labels" "$work/labels"
s="$work/labels/s"

# A recording whose index is written only at its end (a MOV), as a camera
# or a screen recorder writes one; 'q' on its input ends it cleanly.
mkfifo "$work/recorder_keys"
ffmpeg -v error -re -f lavfi -i "testsrc=size=320x240:rate=25" -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p -f mov -y "$s/rec.mov" < "$work/recorder_keys" &
recorder=$!
exec 7> "$work/recorder_keys"
stop_recording() {
  kill -0 "$recorder" 2> /dev/null || return 0
  echo q >&7
  exec 7>&-
  wait "$recorder"
}
trap 'kill "$recorder" 2> /dev/null' EXIT
recording_at() { [ -s "$s/rec.mov" ]; }
await 30 recording_at || fail "ffmpeg did not start the recording"
sleep 5 # the program starts into a recording under way

drawn_boxes="1 2 6 7"
labelled_boxes="0 3 4 5 8 9 10 11 12 13 14"
page_shown() {
  cells
  for k in $drawn_boxes; do drawn "$k" || return 1; done
  for k in $labelled_boxes; do labelled "$k" || return 1; done
}
# How far thumbnails K and L are apart, as ImageMagick's normalised root
# mean square difference, in percent.
box_distance() { # K L
  compare -metric RMSE "$work/thumb$1.png" "$work/thumb$2.png" null: 2>&1 |
    sed 's/.*(\([0-9.e-]*\)).*/\1/' | awk '{ print int(100 * $1) }'
}

echo "the page, the recording under way:"
start_on "$work/labels"
clicked=$started
within "$render_seconds" page_shown ||
  fail "the page not drawn and labelled; drawn or labelled: $(for k in $drawn_boxes; do drawn "$k" && printf '%s ' "$k"; done; for k in $labelled_boxes; do labelled "$k" && printf 'L%s ' "$k"; done)"
echo "  drawn and labelled by $(echo "$looked - $started" | bc) s after the start"
kill -0 "$recorder" 2> /dev/null || fail "the recording ended before the page was drawn"
for k in $(seq 0 14); do keep_box "$k"; done
same_box 0 9 || fail "clip.mkv and mkv.mov hold one movie, labelled differently"
same_box 5 10 && same_box 5 14 || fail "empty.png, page.png and tx.pdf are no pictures, labelled differently"
same_box 12 13 || fail "text.mov and tx.mov hold one text, labelled differently"
! same_box 9 12 || fail "mkv.mov (a movie of a kind not read) labelled as text.mov"
! same_box 11 3 || fail "rec.mov (being written) labelled as cut.mov (cut short)"
! same_box 13 14 || fail "tx.mov labelled as tx.pdf"
! same_box 0 5 && ! same_box 3 12 && ! same_box 4 5 && ! same_box 8 5 ||
  fail "different reasons share one label"
# clip.ts and clip.mp4 hold the same frames, in other codecs; the Gallery's
# movie other ones.
[ "$(box_distance 1 2)" -lt 20 ] && [ "$(box_distance 2 6)" -gt 30 ] ||
  fail "clip.ts not drawn as clip.mp4's frames: $(box_distance 1 2)% from them," \
    "$(box_distance 2 6)% from the Gallery's movie"
echo "  labels of the same reason alike, of different reasons different"

previews_labelled $labelled_boxes
echo "  the preview of each labelled tree shows a label"

echo "the recording ended:"
stop_recording
clicked=$(now)
recorded() { cells && drawn 11; }
within "$render_seconds" recorded || fail "rec.mov not drawn after its recording ended"
echo "  rec.mov drawn $(echo "$looked - $clicked" | bc) s after the recording ended"
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_cleanly "the labels"
echo "browser_input_labels_check passed"
