# Keys, the folder dialog and names in the browser as a user meets them, on
# the GTK layer under a virtual display, at a user's pace:
#  1. The About box closes on Escape and on Return.
#  2. A finished full-screen render closes on a short tap of Escape, and on
#     another key.
#  3. File > Browse directory opens on the folder shown: a path typed into
#     it (Ctrl+L), relative to that folder, is taken, with no GTK warning on
#     the program's output.
#  4. A file name of 254 bytes is drawn inside its box, ellipsized, its
#     extension kept (the screenshot is kept as long_name.png).
#  5. With two browsers on two folders, the Window menu's two entries differ
#     (the screenshot is kept as window_menu.png).
# usage: sh browser_keys_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/trees" "$work/other/Blends" "$work/long/Long"
cp -r "$examples/Blends" "$work/trees/Blends" || { echo "FAIL: no Blends examples"; exit 1; }
cp "$examples/Blends/"*.kovr "$work/other/Blends/"
long_name="$(printf 'a%.0s' $(seq 1 120))_middle_$(printf 'z%.0s' $(seq 1 121)).kovr"
[ "${#long_name}" -eq 254 ] || { echo "FAIL: the long name has ${#long_name} bytes"; exit 1; }
cp "$(ls "$examples/Blends/"*.kovr | head -n 1)" "$work/long/Long/$long_name"
export XDG_CONFIG_HOME="$work/config"
prefs="$work/config/kovrelin/kovrelin-browser.prefs"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

thumbnail_drawn() {
  shot drawn
  convert "$work/drawn.png" -crop "52x39+178+$((8 + menu))" +repage "$work/t0.png"
  convert -size 52x39 "xc:rgb(48,48,52)" "$work/bg.png"
  n=$(pixels_differing 2% "$work/t0.png" "$work/bg.png")
  [ "$n" -gt 1000 ]
}
open_browser() { # folder
  start_browser "$1"
  await 60 menu_height || fail "no menu bar in the window"
  await 60 thumbnail_drawn || fail "thumbnails not drawn"
}
more_windows() { [ "$(visible)" -gt "$before" ]; }
as_before() { [ "$(visible)" -eq "$before" ]; }
about_open() { xdotool search --onlyvisible --name "^About Kovrelin Browser$" > /dev/null; }
about_closed() { ! about_open; }
# The menus by keyboard in the focused browser: F10 opens the bar's first
# menu (the application menu), Down selects its first item, Right goes to
# File, Left to the last menu (Window).
menu_keys() {
  xdotool windowfocus --sync "$wid"
  xdotool key F10 sleep 0.7
  for menu_key in "$@"; do
    xdotool key "$menu_key" sleep 0.4
  done
}
gtk_warnings() { grep -c "Gtk-CRITICAL\|Gtk-WARNING\|GLib-GObject-CRITICAL\|GLib-CRITICAL" "$work/out.txt"; }
quit_browser() { # what
  xdotool key --window "$wid" ctrl+q 2> /dev/null
  ended_cleanly "$1"
}

# ---- 1. The About box -----------------------------------------------------------------

open_browser "$work/trees"
for key in Escape Return; do
  menu_keys Down Return
  await 20 about_open || fail "the About box did not open"
  sleep 0.5
  xdotool key "$key"
  await 5 about_closed || fail "$key did not close the About box"
  echo "the About box closed on $key"
done

# ---- 2. The full-screen render ----------------------------------------------------------

# The preview (290 x 218 at 259, 214) shows its picture again once the
# browser has redrawn itself after the render: only then is the next click
# taken as a click.
preview_crop() { # image name
  convert "$work/$1.png" -crop "290x218+259+$((214 + menu))" +repage "$work/$2.png"
}
preview_back() {
  shot now
  preview_crop now preview_now
  n=$(pixels_differing 2% "$work/preview_before.png" "$work/preview_now.png")
  [ "$n" -le 50 ]
}
before=$(visible)
for key in Escape a; do
  xdotool mousemove --window "$wid" 630 $((430 + menu))
  sleep 0.5
  shot was
  preview_crop was preview_before
  click_at 400 320
  await 60 more_windows || fail "no full-screen render"
  await "$render_seconds" screen_render_done || fail "the render did not finish"
  xdotool key "$key"  # a tap: down and up at once
  await 10 as_before || fail "a tap of $key did not close the finished render"
  xdotool mousemove --window "$wid" 630 $((430 + menu))
  await 30 preview_back || fail "the preview differs in $n pixels after the render"
  echo "a tap of $key closed the finished render"
done

# ---- 3. The folder dialog ------------------------------------------------------------------

chooser_open() { xdotool search --onlyvisible --name "^Set directory to browse" > /dev/null; }
chooser_closed() { ! chooser_open; }
warnings=$(gtk_warnings)
menu_keys Right Up Return
await 20 chooser_open || fail "File > Browse directory opened no dialog"
sleep 1
x_import -window root "$work/folder_dialog.png"
# A path relative to the folder the dialog opened on: "../other" is the
# wanted folder only when that is the folder shown, $work/trees.
xdotool key ctrl+l sleep 0.5 type --delay 80 "../other/"
sleep 1
xdotool key Return
await 20 chooser_closed || fail "the typed folder was not taken"
[ "$(gtk_warnings)" -eq "$warnings" ] ||
  fail "$(($(gtk_warnings) - warnings)) GTK warnings while the folder dialog ran"
quit_browser "the folder dialog"
grep -aq "$work/other" "$prefs" || fail "the typed folder is not the one shown"
echo "the folder dialog opened on the shown folder and took a typed path without a warning"

# ---- 4. A long file name ---------------------------------------------------------------------

open_browser "$work/long"
sleep 1
shot long_name
# Item 61: 320 x 20 at (244, 188). Its white text stays inside the box and
# fills most of it (ellipsized, not cut short or running over).
convert "$work/long_name.png" -crop "340x20+234+$((188 + menu))" +repage \
  -fuzz 30% -fill black +opaque white -trim info:- > "$work/long_ink.txt" 2>&1
set -- $(sed 's/.* \([0-9]*\)x[0-9]* [0-9]*x[0-9]*+\([0-9]*\)+.*/\1 \2/' "$work/long_ink.txt")
width=${1:-0} left=${2:-0}
[ "$width" -ge 250 ] || fail "the long name is drawn $width pixels wide: not ellipsized to its box"
[ "$left" -ge 10 ] && [ $((left + width)) -le 330 ] ||
  fail "the long name runs out of its box (from $left, $width wide)"
echo "the long name is drawn inside its box ($width pixels wide)"

# ---- 5. The Window menu with two browsers ----------------------------------------------------

browsers() { xdotool search --onlyvisible --name '^Kovrelin Browser$'; }
menu_keys Right Down Return  # File > New Browser
second_browser() { [ "$(browsers | wc -l)" -ge 2 ]; }
await 30 second_browser || fail "File > New Browser opened no window"
sleep 2
wid=$(browsers | grep -v "^$wid$" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The open menu is what changes below the bar; each of its two entries is
# compared without its check box (the front one is checked).
below=$((Y + menu + 2))
x_import -window root "$work/before_menu.png"
menu_keys Left
sleep 0.5
x_import -window root "$work/window_menu.png"
xdotool key Escape sleep 0.3 key Escape
for image in before_menu window_menu; do
  convert "$work/$image.png" -crop "640x300+$X+$below" +repage "$work/${image}_below.png"
done
compare "$work/before_menu_below.png" "$work/window_menu_below.png" -compose src \
  -highlight-color white -lowlight-color black "$work/menu_mask.png" 2> /dev/null
set -- $(convert "$work/menu_mask.png" -trim -format "%w %h %X %Y" info:)
w=$1 h=$2 x=${3#+} y=${4#+}
[ "$h" -ge 20 ] || fail "the Window menu did not open"
half=$((h / 2))
for k in 0 1; do
  convert "$work/window_menu_below.png" -crop "$((w - 30))x$half+$((x + 30))+$((y + k * half))" \
    +repage "$work/entry$k.png"
done
n=$(pixels_differing 5% "$work/entry0.png" "$work/entry1.png")
[ "$n" -gt 30 ] || fail "the Window menu's two entries look the same ($n pixels differ)"
echo "the Window menu's two entries differ ($n pixels)"
quit_browser "two browsers"

echo "browser_keys_check passed"
