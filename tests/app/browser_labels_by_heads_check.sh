# What an input is, its bytes decide, whatever its name: on a virtual
# display, the folder browser_labels_by_heads_setup.sh made, copied.
# Thumbnails, in the listing's order:
#    0 bmw_png   as page_png               11 mov_jpg   drawn, as good_mov
#    1 bmx_md    as page_png               12 mov_pdf   drawn, as good_mov
#    2 cut_mov   "Movie damaged"           13 page_png  "Not a picture"
#    3 cut_ts    as cut_mov                14 pic_ico   as pic_webp
#    4 cws_md    as page_png               15 pic_ppm   as pic_webp
#    5 free_md   as page_png               16 pic_tga   as pic_webp
#    6 free_mov  as text_mov               17 pic_webp  "Picture kind not read"
#    7 fws_mov   as text_mov               18 pic_xpm   as pic_webp
#    8 good_mov  drawn                     19 png_mov   drawn, as good_png
#    9 good_png  drawn                     20 png_txt   drawn, as good_png
#   10 jpg_aif   drawn                     21 text_mov  "Not a movie"
#  1. The page: the boxes drawn and labelled as above; the labels of
#     page_png, text_mov, pic_webp and cut_mov all differ.
#  2. Each labelled tree selected: its preview shows a label.
# usage: sh browser_labels_by_heads_check.sh PROGRAM SHARED_FOLDER WORK_FOLDER
set -u
program=$1 shared=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
. "$(dirname "$0")/browser_label_boxes_lib.sh"
[ -f "$shared/heads/s/text_mov.kovr" ] || fail "no folder made by browser_labels_by_heads_setup.sh"
cp -a "$shared/heads" "$work/heads"

drawn_boxes="8 9 10 11 12 19 20"
labelled_boxes="0 1 2 3 4 5 6 7 13 14 15 16 17 18 21"
page_shown() {
  cells
  for k in $drawn_boxes; do drawn "$k" || return 1; done
  for k in $labelled_boxes; do labelled "$k" || return 1; done
}
# Whether boxes K... all show what box REFERENCE shows.
all_as() { # REFERENCE K...
  reference=$1
  shift
  for k in "$@"; do same_box "$k" "$reference" || { echo "$k"; return 1; }; done
}

echo "the page:"
start_on "$work/heads"
clicked=$started
within "$render_seconds" page_shown ||
  fail "the page not drawn and labelled; drawn or labelled: $(for k in $drawn_boxes; do drawn "$k" && printf '%s ' "$k"; done; for k in $labelled_boxes; do labelled "$k" && printf 'L%s ' "$k"; done)"
echo "  drawn and labelled by $(echo "$looked - $started" | bc) s after the start"
for k in $(seq 0 21); do keep_box "$k"; done
box=$(all_as 13 0 1 4 5) || fail "text under a picture's or a text's name, box $box, not labelled as page.png"
box=$(all_as 21 6 7) || fail "text under a movie's name, box $box, not labelled as text.mov"
box=$(all_as 17 14 15 16 18) || fail "a picture of a kind not read, box $box, not labelled as pic.webp"
same_box 3 2 || fail "cut.ts (no frame) not labelled as cut.mov (damaged)"
box=$(all_as 8 11 12) || fail "the Gallery's movie under a picture's name, box $box, not drawn as good.mov"
box=$(all_as 9 19 20) || fail "good.png under another name, box $box, not drawn as good.png"
! same_box 13 21 && ! same_box 13 17 && ! same_box 17 21 && ! same_box 2 21 && ! same_box 2 17 ||
  fail "different reasons share one label"
echo "  text labelled as text, pictures of kinds not read as pic.webp, cut.ts as cut.mov," \
  "pictures and movies under other names drawn as their twins"

previews_labelled $labelled_boxes
echo "  the preview of each labelled tree shows a label"
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_cleanly "the labels"
echo "browser_labels_by_heads_check passed"
