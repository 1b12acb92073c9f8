# The program on a virtual display browsing the examples: the first
# thumbnails are drawn (not the window's background colour), a click on
# another thumbnail renders it in the preview box, a click on the preview
# opens the full-screen render, which the next click closes.
# Then the pages of trees with other files among them: in a folder of 40
# trees each with a picture beside it, page 2 shows exactly trees 33 to 40
# and Previous page brings back trees 1 to 32; the examples' Gallery (36
# trees and a movie) shows trees 1 to 32 and then 33 to 36, each tree once.
# A page is compared with the first page of a folder that holds only the
# trees it should show.
# usage: sh browser_thumbnails_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" && cp -r "$examples" "$work/examples"
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
# Pixels of the content rectangle (layout coordinates, below the menu bar)
# that differ from the colour, out of all.
differing() { # image x y w h colour
  convert "$1" -crop "$4x$5+$2+$(($3 + menu))" +repage "$work/crop.png"
  convert -size "$4x$5" "xc:$6" "$work/solid.png"
  pixels_differing 3% "$work/crop.png" "$work/solid.png"
}

start_browser "$work/examples"
# The menu bar ends where the right edge's column turns background-coloured;
# every thumbnail of the first row differs from the background.
thumbnails_drawn() {
  shot first
  menu=$(convert "$work/first.png" -crop 1x80+636+0 +repage txt:- |
           awk -F'[,:]' '/#303034/ { print $2; exit }')
  [ -n "$menu" ] || return 1
  for box in "178 8" "235 8" "292 8"; do
    set -- $box
    n=$(differing "$work/first.png" "$1" "$2" 52 39 "rgb(48,48,52)")
    [ "$n" -gt 1000 ] || return 1
  done
}
await 60 thumbnails_drawn || fail "thumbnails not drawn (menu bar height '$menu')"
echo "menu bar height $menu; the first row of thumbnails is drawn"

xdotool mousemove --window "$wid" 261 $((27 + menu)) click 1
preview_changed() {
  shot second
  p=$(convert "$work/first.png" "$work/second.png" -crop "290x218+259+$((214 + menu))" +repage \
        -compose difference -composite -format "%[fx:mean>0.001]" info: 2>&1)
  [ "$p" = "1" ]
}
await 60 preview_changed || fail "the preview did not change"
echo "after the click on thumbnail 1 the preview changed"

before=$(visible)
xdotool mousemove --window "$wid" 400 $((320 + menu)) click 1
more_windows() { [ "$(visible)" -gt "$before" ]; }
await 60 more_windows || fail "no full-screen render"
echo "visible windows before the full-screen render: $before, during: $(visible)"
await "$render_seconds" render_closed_by_click || fail "the full-screen render stayed open"
echo "after the closing click: $(visible)"

xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" ctrl+q 2> /dev/null
ended_cleanly "the examples"

# ---- Pages of trees among other files ---------------------------------------------------

# The folders, listed in this order as buttons 0..5: 1_mixed holds t01 ..
# t40 (the 4 Blends, then the 36 Gallery trees) each followed by a picture
# t01.png .. t40.png; 2_Gallery is the examples' Gallery; the others hold
# only the trees one page should show.
paging="$work/paging"
mkdir -p "$paging/1_mixed" "$paging/3_trees_1_32" "$paging/4_trees_33_40" \
  "$paging/5_gallery_1_32" "$paging/6_gallery_33_36"
cp -r "$examples/Gallery" "$paging/2_Gallery"
convert -size 16x12 xc:orange "$work/picture.png"
k=0
for tree in "$examples/Blends/"*.kovr "$examples/Gallery/"*.kovr; do
  k=$((k + 1))
  name=$(printf "t%02d" "$k")
  cp "$tree" "$paging/1_mixed/$name.kovr"
  cp "$work/picture.png" "$paging/1_mixed/$name.png"
  [ "$k" -le 32 ] && cp "$tree" "$paging/3_trees_1_32/$name.kovr"
  [ "$k" -gt 32 ] && cp "$tree" "$paging/4_trees_33_40/$name.kovr"
done
[ "$k" -eq 40 ] || fail "40 trees wanted for the mixed folder, $k found"
k=0
# The Gallery's trees in the program's order: names compared byte by byte.
LC_ALL=C ls "$examples/Gallery" | grep '\.kovr$' | while IFS= read -r name; do
  k=$((k + 1))
  if [ "$k" -le 32 ]; then
    cp "$examples/Gallery/$name" "$paging/5_gallery_1_32/"
  else
    cp "$examples/Gallery/$name" "$paging/6_gallery_33_36/"
  fi
done
[ "$(ls "$paging/6_gallery_33_36" | wc -l)" -eq 4 ] || fail "the Gallery does not hold 36 trees"
[ "$(ls "$paging/2_Gallery" | grep -vc '\.kovr$')" -ge 1 ] || fail "the Gallery holds no other file"

thumbs="451 168 178 8"
previous_page="206 198"
next_page="602 198"
# The thumbnails differ from the crop NAME (a new page has been drawn).
page_changed_from() { differs_from "$1" $thumbs; [ "$n" -gt 200 ]; }
# The thumbnails show the same pixels 1 s apart.
page_steady() { steady $thumbs && sleep 0.7 && steady $thumbs; }
# Clicks the button, waits until the page changes and is drawn, keeps it as
# NAME.
page_after_click() { # NAME x y
  remember page_before $thumbs
  click_at "$2" "$3"
  await 60 page_changed_from page_before || fail "$1: the page did not change"
  await "$render_seconds" page_steady || fail "$1: the page was never drawn to the end"
  remember "$1" $thumbs
}
# The thumbnails show the page kept as NAME (fuzz 2%, 40 pixels).
page_like() { differs_from "$1" $thumbs; [ "$n" -le 40 ]; }
expect_page() { # NAME what
  await "$render_seconds" page_like "$1" || fail "$2 differs from $1 in $n pixels"
  echo "$2 shows what $1 shows"
}

start_browser "$paging"
await 60 menu_height || fail "no menu bar in the paging window"
await "$render_seconds" page_steady || fail "the first page was never drawn to the end"
# The reference pages, each the first page of a folder of its own.
page_after_click trees_33_40 $(folder_button 3)
page_after_click trees_1_32 $(folder_button 2)
page_after_click gallery_1_32 $(folder_button 4)
page_after_click gallery_33_36 $(folder_button 5)

click_at $(folder_button 0)
expect_page trees_1_32 "page 1 of 40 trees among 40 pictures"
click_at $next_page
expect_page trees_33_40 "page 2 of 40 trees among 40 pictures"
shot mixed_page_2
click_at $previous_page
expect_page trees_1_32 "Previous page from page 2"

click_at $(folder_button 1)
expect_page gallery_1_32 "page 1 of the Gallery"
click_at $next_page
expect_page gallery_33_36 "page 2 of the Gallery"
shot gallery_page_2
# Next page on the short last page: a beep, the page stays.
click_at $next_page
sleep 2
page_like gallery_33_36 || fail "Next page on the Gallery's last page changed it"
echo "Next page on the Gallery's last page keeps it"

xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" ctrl+q 2> /dev/null
ended_cleanly "the paging"
echo "browser_thumbnails_check passed"
