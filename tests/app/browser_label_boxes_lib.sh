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
