# A page of trees naming large movies on a virtual display, from the
# folders browser_large_movies_setup.sh made: "movies" holds "big" (16
# trees, each naming its own one-frame 6000 x 6000 movie) and "other" (one
# ordinary tree); "labels" holds trees naming movies that cannot be used.
#  1. Ctrl+Q 5 s after a start on "big" ends the program within 3 s with
#     status 0 and no process of it left; so does a close request (what a
#     window manager's close button sends); each writes the preferences.
#  2. A click on "other" 5 s after a start on "big" shows that page within
#     3 s; back on "big", all 16 thumbnails are drawn within PAGE_SECONDS
#     (90 unless given), each its own movie's colour. The program and every
#     process it started stay under 1 GB resident together throughout.
#     PAGE_SECONDS 0 leaves the whole page out (a sanitizer build's movie
#     decoder is too slow for such frames beside others).
#  3. On "labels", the good movie's thumbnail is drawn, and so is the
#     picture named as a movie (its bytes decide what it is); each other
#     one says why its movie cannot be used (a grey box with a label), as
#     does the preview of the first (a movie cut short).
# usage: sh browser_large_movies_check.sh PROGRAM SHARED_FOLDER PREFS_CHECK WORK_FOLDER [PAGE_SECONDS]
set -u
program=$1 shared=$2 prefs_check=$3 work=$4 page_seconds=${5:-90}
rm -rf "$work" && mkdir -p "$work/config"
export XDG_CONFIG_HOME="$work/config"
prefs="$work/config/kovrelin/kovrelin-browser.prefs"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
[ -f "$shared/movies/big/t15.kovr" ] || fail "no folders made by browser_large_movies_setup.sh"

echo "Ctrl+Q 5 s after the start:"
quit_at_5s "$shared/movies/big" 3
echo "a close request 5 s after the start:"
quit_at_5s "$shared/movies/big" 3 close

echo "a click on \"other\" 5 s after the start:"
other_then_whole_page "$shared/movies/big" 16 "$page_seconds"

# A box labelled with why: mostly the label box's grey.
grey_share() { # w h x y
  x_import -window "$wid" -crop "$1x$2+$3+$(($4 + menu))" +repage "$work/box.png"
  convert "$work/box.png" -fill black +opaque "rgb(85,85,85)" -fill white -opaque "rgb(85,85,85)" \
    -colorspace gray -format "%[fx:round(100*mean)]" info:
}
labelled() { [ "$(grey_share $(thumb_box "$1"))" -gt 50 ]; }
# Drawn with its input: no label's grey, and not an empty box.
drawn() { [ "$(grey_share $(thumb_box "$1"))" -lt 5 ] && [ "$(cell "$1")" != "$(cell 23)" ]; }
labels_shown() {
  cells
  drawn 1 && drawn 3 && labelled 0 && labelled 2 && labelled 4 &&
    [ "$(grey_share $preview_box)" -gt 50 ]
}
echo "movies that cannot be used:"
start_on "$shared/labels"
clicked=$started
within 60 labels_shown || fail "the labels not shown 60 s after the start"
echo "  drawn and labelled by $(echo "$looked - $started" | bc) s after the start"
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_cleanly "the labels"
echo "browser_large_movies_check passed"
