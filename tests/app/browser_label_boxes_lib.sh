# What the checks of labelled thumbnails share: whether a box shows a label
# or a drawing, and the comparison of two boxes' labels. Sourced after
# browser_check_lib.sh, browser_layout_lib.sh and browser_page_lib.sh.

# The share of a box's pixels that are the label box's grey, in percent,
# in the window as the last shot of the page (cells) showed it.
grey_share() { # w h x y
  convert "$work/page.png" -crop "$1x$2+$3+$(($4 + menu))" +repage -fill black \
    +opaque "rgb(85,85,85)" -fill white -opaque "rgb(85,85,85)" \
    -colorspace gray -format "%[fx:round(100*mean)]" info:
}
labelled() { [ "$(grey_share $(thumb_box "$1"))" -gt 50 ]; }
drawn() { [ "$(grey_share $(thumb_box "$1"))" -lt 5 ] && [ "$(cell "$1")" != "$(cell 23)" ]; }
# Saves thumbnail K's pixels, as the last shot of the page showed them, as
# thumbK.
keep_box() { crop page "thumb$1" $(thumb_box "$1"); }
same_box() { [ "$(crop_difference "thumb$1" "thumb$2")" -eq 0 ]; }
# The preview, in a new shot of the page, shows a label.
preview_labelled() { shot page && [ "$(grey_share $preview_box)" -gt 50 ]; }
# Each of the thumbnails K... clicked in turn: its preview shows a label.
previews_labelled() { # K...
  for k in "$@"; do
    set -- $(thumbnail "$k")
    clicked=$(now)
    click_at "$1" "$2"
    rest_pointer
    within "$render_seconds" preview_labelled || fail "the preview of thumbnail $k shows no label"
  done
}

# The 32 boxes of the page, in order, from the last shot of the page: each
# box's share of the label's grey (percent), then with OP "deviation" how
# far its pixels spread (thousandths).
boxes() { # grey|deviation
  if [ "$1" = grey ]; then
    paint='-fill black +opaque rgb(85,85,85) -fill white -opaque rgb(85,85,85) -colorspace gray'
    measure='%[fx:round(100*mean)]\n'
  else
    paint='' measure='%[fx:round(1000*standard_deviation)]\n'
  fi
  convert "$work/page.png" -crop "456x172+178+$((8 + menu))" +repage -crop 57x43 +repage \
    -crop 52x39+0+0 +repage $paint -format "$measure" info: | head -n 32
}
# Boxes FIRST .. LAST (0 .. 31 without them) drawn, in a new shot of the
# page: no label's grey, and not the flat colour of an empty box.
boxes_drawn() { # [first last]
  shot page || return 1
  first=${1:-0} last=${2:-31}
  boxes grey | sed -n "$((first + 1)),$((last + 1))p" > "$work/grey" &&
    boxes deviation | sed -n "$((first + 1)),$((last + 1))p" > "$work/deviation" || return 1
  [ "$(wc -l < "$work/grey")" -eq $((last - first + 1)) ] &&
    [ "$(wc -l < "$work/deviation")" -eq $((last - first + 1)) ] &&
    [ "$(awk '$1 >= 5' "$work/grey" | wc -l)" -eq 0 ] &&
    [ "$(awk '$1 <= 20' "$work/deviation" | wc -l)" -eq 0 ]
}
