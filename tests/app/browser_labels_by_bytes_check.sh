# A label says what an input's bytes are, whatever its name says or a
# demuxer guesses, and a movie without its index is drawn again only while
# it can be a recording under way; on a virtual display, the folder
# browser_labels_by_bytes_setup.sh made, copied. Thumbnails, in the
# listing's order:
#    0 dir_mov      "A folder", not as text_mov (no question asked)
#    1 future_mov   as past_mov (dated a day ahead: no recording)
#    2 good_mov     drawn
#    3 gs_png       as page_png (4,096 'G's are text)
#    4 now_mov      being written at first, then as past_mov
#    5 page_png     "Not a picture"
#    6 past_mov     "Movie damaged"
#    7 pic_webp     "Picture kind not read", not as page_png
#    8 text_m4v     as text_mov
#    9 text_mov     "Not a movie"
#   10 text_mp4     as text_mov
#  1. The page: the labels as above; each labelled tree's preview labelled.
#  2. Once the quiet time of a recording (a minute, on the program's clock)
#     has passed, now_mov is labelled as past_mov; over the 30 s after,
#     the program starts at most one movie decoder, and it never asks
#     where an input is.
# usage: sh browser_labels_by_bytes_check.sh PROGRAM SHARED_FOLDER WORK_FOLDER
set -u
program=$1 shared=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
. "$(dirname "$0")/browser_label_boxes_lib.sh"
[ -f "$shared/bytes/s/text_mp4.kovr" ] || fail "no folder made by browser_labels_by_bytes_setup.sh"
cp -a "$shared/bytes" "$work/bytes"
s="$work/bytes/s"
touch -d "+1 day" "$s/future.mov"
touch -d "5 minutes ago" "$s/past.mov"
touch "$s/now.mov"
written=$(now)

labelled_boxes="0 1 3 4 5 6 7 8 9 10"
page_shown() {
  cells
  drawn 2 || return 1
  for k in $labelled_boxes; do labelled "$k" || return 1; done
}
asked() { xdotool search --name "^Where is" 2> /dev/null | grep -q .; }

echo "the page:"
start_on "$work/bytes"
clicked=$started
within "$render_seconds" page_shown ||
  fail "the page not drawn and labelled; labelled: $(for k in $labelled_boxes; do labelled "$k" && printf '%s ' "$k"; done)"
shown=$looked
echo "  drawn and labelled by $(echo "$shown - $started" | bc) s after the start"
for k in $labelled_boxes; do keep_box "$k"; done
same_box 8 9 && same_box 10 9 || fail "text.m4v or text.mp4 not labelled as text.mov"
same_box 3 5 || fail "gs.png (4,096 'G's) not labelled as page.png"
! same_box 7 5 || fail "pic.webp (a WebP picture) labelled as page.png"
! same_box 0 9 || fail "dir.mov (a folder) labelled as text.mov, no movie"
same_box 1 6 || fail "future.mov (dated ahead) not labelled as past.mov"
! same_box 6 9 && ! same_box 6 5 || fail "past.mov labelled as no movie"
# A minute after its date, now.mov is no longer being written, whatever
# the program's clock says: only a page drawn well within it tells.
if at_most "$(echo "$shown - $written" | bc)" 45; then
  ! same_box 4 6 || fail "now.mov (written just now) labelled as past.mov at once"
  echo "  now.mov labelled apart from past.mov at first"
fi
echo "  text.m4v and text.mp4 as text.mov, gs.png as page.png, pic.webp apart," \
  "dir.mov apart from text.mov, future.mov as past.mov"

previews_labelled $labelled_boxes
echo "  the preview of each labelled tree shows a label"

echo "the quiet time of a recording passed:"
clicked=$written
damaged() { cells && keep_box 4 && same_box 4 6; }
within "$render_seconds" damaged || fail "now.mov never labelled as past.mov"
echo "  now.mov labelled as past.mov $(echo "$looked - $written" | bc) s after it was written"
starts=$(python3 "$(dirname "$0")/decoder_starts.py" "$(program_pid)" 30)
[ "$starts" -le 1 ] || fail "$starts movie decoders started in the 30 s after the quiet time"
echo "  $starts movie decoders started in the 30 s after"
! asked || fail "a \"Where is\" question was asked"
echo "  no \"Where is\" question asked"
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_cleanly "the labels by bytes"
echo "browser_labels_by_bytes_check passed"
