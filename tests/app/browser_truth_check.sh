# The browser shows what is so, on the GTK layer under a virtual display,
# driven by xdotool at a user's pace.
#  1. Folder changes, each in a browser of its own, with no pointer motion
#     after the action: the folder dialog (a path typed into GTK's chooser),
#     Parent folder, a second start handing over a folder, a D-Bus open,
#     a hand-over during a play and during a full-screen render. Each time
#     the window's regions (subfolders, thumbnails, file name, preview) must
#     equal, within the time a fresh start takes to draw plus 3 s, a fresh
#     start's window on the same folder.
#  2. Browse directory on a folder of trees lists its trees.
#  3. A folder of damaged trees (cut short, random bytes, empty): selecting
#     shows its label in the preview, as in its thumbnail (never another
#     tree's picture); Play and Render to Screen are refused with an alert.
#  4. Cancel in the folder dialog changes nothing; a missing path and a file
#     that is not a tree, handed over, each give an alert and change nothing.
#  5. A first start shows the examples; a remembered folder that is gone
#     opens the folder dialog, and its cancel shows the examples.
#  6. After modal windows, one table: the folder dialog opened by Parent
#     folder or by the menu, the alert, the About box and the full-screen
#     render, each followed by a choice in the dialog with a click on
#     Choose, a hand-over, a D-Bus open or a subfolder click, while the
#     modal window shows or once it has gone. The pointer stays where the
#     last click left it; the window must equal a fresh start's.
# Part 6 runs after part 1; under a window manager the check ends there, as
# no manager changes parts 3 to 5 nor Parent folder, a click in the window:
# those run on the bare server only.
# usage: sh browser_truth_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/a" "$work/b" "$work/deep/inner" "$work/flat" \
  "$work/bad/Damaged" "$work/empty" "$work/t/a" "$work/t/b" "$work/t/c"
cp -r "$examples/Blends" "$examples/Sound" "$work/a/" || { echo "FAIL: no examples"; exit 1; }
cp -r "$examples/Patterns" "$work/b/"
cp -r "$examples/Blends" "$examples/Patterns" "$work/deep/inner/"
cp "$examples/Patterns/"*.kovr "$work/flat/"
good=$(ls "$examples/Blends/"*.kovr | head -n 1)
head -c 300 "$good" > "$work/bad/Damaged/a_cut.kovr"
head -c 4000 /dev/urandom > "$work/bad/Damaged/b_random.kovr"
: > "$work/bad/Damaged/c_empty.kovr"
cp "$good" "$work/bad/Damaged/d_good.kovr"
echo "not a tree" > "$work/notes.txt"
# Folders of quick trees for the table of modal windows: t/a holds three
# damaged trees before a good one (its first tree is refused with an alert),
# t/b three trees and t/c two (slots past them must be drawn empty).
catalog="$examples/Catalog/f11"
cp "$work/bad/Damaged/"[abc]_*.kovr "$work/t/a/"
cp "$catalog/1 Sin x.kovr" "$work/t/a/d_good.kovr"
cp "$catalog/0 Ax+B.kovr" "$catalog/1 Sin x.kovr" "$catalog/11 A-x.kovr" "$work/t/b/"
cp "$catalog/10 Clip.kovr" "$catalog/12 A(1-exp(-x)).kovr" "$work/t/c/"
export XDG_CONFIG_HOME="$work/config"
prefs="$work/config/kovrelin/kovrelin-browser.prefs"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

# Layout regions "w h x y" below the menu bar: the subfolder buttons (not
# the Parent folder button above them), the thumbnails, the name, the
# preview.
regions="folders:158x282+8+32 thumbs:451x168+178+8 name:320x20+244+188 preview:290x218+259+214"
parent_button="87 17"
# A place on the screen outside every window: the pointer rests there.
rest() { xdotool mousemove 1 1; }

crop() { # image cropped geometry
  convert "$work/$1.png" -crop "$3" +repage "$work/$2.png"
}
# The geometry of a region moved down by the menu bar.
place() { echo "$1" | awk -F'[x+]' -v m="$menu" '{ printf "%sx%s+%s+%s", $1, $2, $3, $4 + m }'; }
differing() { # image-a image-b -> pixels that differ (fuzz 3%)
  pixels_differing 3% "$work/$1.png" "$work/$2.png"
}
# Every region of the window now equals the reference's; $bad names those
# that do not.
like() { # reference
  shot now
  bad=""
  for r in $regions; do
    name=${r%%:*} geometry=$(place "${r#*:}")
    crop now "now_$name" "$geometry"
    [ "$(differing "now_$name" "ref_$1_$name")" -le 40 ] || bad="$bad $name"
  done
  [ -z "$bad" ]
}
# The window has not changed for half a second.
settled() {
  shot settle_b
  [ -f "$work/settle_a.png" ] && [ "$(differing settle_a settle_b)" -eq 0 ] && return 0
  mv "$work/settle_b.png" "$work/settle_a.png"
  return 1
}
await_settled() { rm -f "$work/settle_a.png"; await "$1" settled; }
open_browser() { # [folder]
  start_browser "$@"
  await 60 menu_height || fail "no menu bar in the window"
  rest
}
program_ended() { ! kill -0 "$pid" 2> /dev/null; }
quit_browser() {
  xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
  await 30 program_ended || fail "the program did not end"
  wait "$pid"
  grep -q "ERROR: AddressSanitizer\|runtime error" "$work/out.txt" && fail "sanitizer report"
  rm -f "$prefs"
}
# A fresh start's window on the folder, kept as ref_<name>_<region>.png.
reference() { # name folder
  open_settled "$2"
  for r in $regions; do
    crop settle_b "ref_$1_${r%%:*}" "$(place "${r#*:}")"
  done
  cp "$work/settle_b.png" "$work/ref_$1.png"
  quit_browser
}
# After an action: the window equals the reference without pointer motion.
expect_like() { # reference what
  limit=$((draw_time + 3))
  await "$limit" like "$1" || fail "$2: after $limit s the window differs from a fresh start in:$bad"
  echo "$2: the window equals a fresh start's on the folder"
}

visible_windows() { xdotool search --onlyvisible --class kovrelin-browser 2> /dev/null | wc -l; }
dialog_open() { xdotool search --onlyvisible --name "Set directory to browse" > /dev/null 2>&1; }
alert_window() { xdotool search --onlyvisible --name "^Alert$" 2> /dev/null | head -n 1 | grep .; }
alert_shown() { alert=$(alert_window); }
# Waits for the program's alert and closes it with its OK button.
expect_alert() { # what
  await 20 alert_shown || fail "$1: no alert"
  xdotool mousemove --window "$alert" 304 126 sleep 0.2 click 1
  alert_gone() { ! alert_window > /dev/null; }
  await 10 alert_gone || fail "$1: the alert did not close"
  rest
  echo "$1: refused with an alert"
}
# File > Browse directory, through the menu bar ("File" after the
# application menu).
browse_directory() {
  xdotool mousemove --window "$wid" 145 $((menu / 2)) sleep 0.2 click 1 sleep 0.5 key Up sleep 0.2 key Return
  await 20 dialog_open || fail "no folder dialog"
}
dialog_closed() { ! dialog_open; }
# The folder dialog ($dialog), out of "Recent" (Home in the side bar), where
# a typed folder cannot be chosen.
dialog_at_home() {
  dialog=$(xdotool search --onlyvisible --name "Set directory to browse" | head -n 1)
  xdotool windowfocus --sync "$dialog"
  xdotool mousemove --window "$dialog" 57 59 click 1 sleep 1
}
# Return, with the pointer out of the browser's window before the choice.
return_away() { xdotool mousemove 1020 760 sleep 0.2 key Return; }
# Types the path into the folder dialog and chooses it with Return.
choose_in_dialog() { # path
  dialog_at_home
  take_in_chooser "$dialog" "$1/" 20 return_away || fail "the folder dialog did not take $1"
}
hand_over() { # path
  timeout 30 "$program" "$1" > "$work/second.txt" 2>&1 || fail "the second start failed"
}

# ---- References ---------------------------------------------------------------------

reference a "$work/a"
reference b "$work/b"
reference flat "$work/flat"
reference ta "$work/t/a"
reference tb "$work/t/b"
reference tc "$work/t/c"
echo "fresh windows drawn (the slowest in $draw_time s)"

# ---- 1, 2. Folder changes --------------------------------------------------------------

open_browser "$work/a"
await 120 settled || fail "the window never settled"
browse_directory
choose_in_dialog "$work/flat"
expect_like flat "Browse directory on a folder of trees"
quit_browser

open_browser "$work/a"
await 120 settled || fail "the window never settled"
hand_over "$work/b"
expect_like b "a folder handed over by a second start"
gdbus call --session --dest org.kovrelin.Qjpr --object-path /org/kovrelin/Qjpr \
  --method org.gtk.Application.Open "['file://$work/flat']" "" "{}" > /dev/null ||
  fail "no D-Bus open"
expect_like flat "a folder opened over D-Bus"
quit_browser

open_browser "$work/a"
await 120 settled || fail "the window never settled"
click_at 235 27  # the animated tree of Blends
await 30 settled
click_at $play_button
rest
sleep 1
hand_over "$work/b"
expect_like b "a folder handed over during a play"
quit_browser

open_browser "$work/a"
await 120 settled || fail "the window never settled"
before=$(visible_windows)
click_at $preview_centre
rest
await 60 popup_open || fail "no full-screen render"
await "$render_seconds" screen_render_done || fail "the render did not finish"
hand_over "$work/b"
expect_like b "a folder handed over during a full-screen render"
quit_browser

# ---- 6. After modal windows -------------------------------------------------------------

modal_shown() { [ "$(visible_windows)" -gt "$before" ]; }
# A user's click that holds the button until the window it opens shows:
# the window's grab then takes the release.
press_until_shown() { # layout x y
  before=$(visible_windows)
  xdotool mousemove --window "$wid" "$1" $(($2 + menu)) sleep 0.2 mousedown 1
  await 60 modal_shown
  shown=$?
  sleep 0.2
  xdotool mouseup 1
  [ "$shown" -eq 0 ] || fail "no window opened by the click at $1 $2"
}
about_window() { xdotool search --onlyvisible --name "^About Kovrelin Browser$" 2> /dev/null | head -n 1 | grep .; }
about_shown() { about=$(about_window); }
# Clicks the button at the bottom right of an alert or the About box.
click_closing_button() { # window
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --window "$1" $((WIDTH - 56)) $((HEIGHT - 32)) sleep 0.2 click 1
}
# The Choose button of the folder dialog, at its bottom right.
click_choose_button() {
  xdotool mousemove --window "$dialog" $((WIDTH - 52)) $((HEIGHT - 24)) sleep 0.2 click 1
}
choose_by_click() { # path
  dialog_at_home
  # Without a window manager GTK's dialog may be larger than the screen:
  # it is brought onto it, so that its Choose button can be reached.
  eval "$(xdotool getdisplaygeometry --shell)"
  screen_width=$WIDTH screen_height=$HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  if [ "$WIDTH" -gt "$screen_width" ] || [ "$HEIGHT" -gt "$screen_height" ]; then
    xdotool windowmove --sync "$dialog" 0 0 windowsize --sync "$dialog" $((screen_width - 24)) \
      $((screen_height - 48))
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
  fi
  take_in_chooser "$dialog" "$1/" 20 click_choose_button || fail "the folder dialog did not take $1"
}
dbus_open() { # path
  gdbus call --session --dest org.kovrelin.Qjpr --object-path /org/kovrelin/Qjpr \
    --method org.gtk.Application.Open "['file://$1']" "" "{}" > /dev/null || fail "no D-Bus open"
}
subfolder_index() { case $1 in a) echo 0 ;; b) echo 1 ;; *) echo 2 ;; esac; }
open_subfolder() { click_at $(folder_button "$(subfolder_index "$1")"); }
# The browser on t/<name> (a click on its subfolder when another is shown).
show_t() { # name
  [ "$at" = "$1" ] && return
  open_subfolder "$1"
  await 30 settled || fail "t/$1 never settled"
  at=$1
}
open_modal() { # kind
  case $1 in
    parent) press_until_shown $parent_button && await 30 dialog_open || fail "no folder dialog" ;;
    menu) browse_directory ;;
    alert)
      show_t a
      press_until_shown $preview_centre
      await 20 alert_shown || fail "no alert"
      ;;
    about)
      xdotool mousemove --window "$wid" 60 $((menu / 2)) sleep 0.2 click 1 sleep 0.5 key Down \
        sleep 0.2 key Return
      await 20 about_shown || fail "no About box"
      ;;
    render)
      [ "$at" = a ] && show_t b
      press_until_shown $preview_centre
      await "$render_seconds" screen_render_done || fail "the render did not finish"
      ;;
  esac
}
# Closes the modal window as a user does: Escape in the folder dialog, the
# button of the alert or the About box, a click on the finished render away
# from the browser's window.
close_modal() { # kind
  case $1 in
    parent | menu)
      dialog=$(xdotool search --onlyvisible --name "Set directory to browse" | head -n 1)
      xdotool windowfocus --sync "$dialog" key Escape
      await 10 dialog_closed || fail "Escape did not close the folder dialog"
      ;;
    alert) click_closing_button "$alert" ;;
    about) click_closing_button "$about" ;;
    render) xdotool mousemove 1000 740 sleep 0.2 click 1 ;;
  esac
}
# modal:what follows:folder of t that the window must show then.
modal_rows="parent:choose:c parent:hand-over-while:a parent:choose-then-subfolder:b
  menu:choose:b menu:dbus-while:c
  alert:hand-over:b alert:dbus:c alert:subfolder:c
  about:hand-over-while:a about:dbus:c about:subfolder:b
  render:hand-over-while:c render:dbus-while:a render:subfolder:b"
open_browser "$work/t/a"
await 120 settled || fail "the window never settled"
at=a
for row in $modal_rows; do
  kind=${row%%:*} follow=${row#*:} target=${row##*:}
  follow=${follow%:*}
  open_modal "$kind"
  case $follow in
    choose) choose_by_click "$work/t/$target" ;;
    choose-then-subfolder)
      choose_by_click "$work/t/a"
      await 30 settled
      open_subfolder "$target"
      ;;
    hand-over-while) hand_over "$work/t/$target" && close_modal "$kind" ;;
    dbus-while) dbus_open "$work/t/$target" && close_modal "$kind" ;;
    hand-over) close_modal "$kind" && hand_over "$work/t/$target" ;;
    dbus) close_modal "$kind" && dbus_open "$work/t/$target" ;;
    subfolder) close_modal "$kind" && open_subfolder "$target" ;;
  esac
  at=$target
  expect_like "t$target" "$kind, then $follow t/$target"
done
quit_browser

rest_on_bare_server_only "Parent folder, damaged trees, refused paths, the first start"

# ---- 1. Parent folder (a click in the window, which no manager changes) ----------------

reference deep "$work/deep"
open_browser "$work/deep"
await 120 settled || fail "the window never settled"
click_at 46 43  # "inner": it holds only subfolders and is entered
await 30 settled
click_at $parent_button
expect_like deep "Parent folder"
quit_browser

# ---- 3. Damaged trees ------------------------------------------------------------------

open_browser "$work/bad/Damaged"
await 120 settled || fail "the window never settled"
# The preview's pixels that are not the window's background.
preview_drawn() {
  shot damaged
  crop damaged damaged_preview "$(place 282x210+263+218)"
  convert -size 282x210 "xc:rgb(48,48,52)" "$work/background.png"
  drawn=$(differing damaged_preview background)
}
# The preview's pixels that are not the grey of a refused tree's label box:
# a damaged tree's preview is that box, as its thumbnail is.
preview_off_grey() {
  shot damaged
  crop damaged damaged_preview "$(place 282x210+263+218)"
  convert -size 282x210 "xc:rgb(85,85,85)" "$work/label_grey.png"
  off_grey=$(differing damaged_preview label_grey)
}
for k in 0 1 2; do
  click_at $((178 + 57 * 3 + 26)) 27  # the good tree
  await 30 settled
  preview_drawn
  [ "$drawn" -gt 5000 ] || fail "the good tree is not in the preview ($drawn pixels)"
  click_at $((178 + 57 * k + 26)) 27
  rest
  await 30 settled
  preview_off_grey
  [ "$off_grey" -le $((282 * 210 / 2)) ] ||
    fail "damaged tree $k: the preview is not its label ($off_grey pixels off its grey)"
  click_at $play_button
  expect_alert "Play of damaged tree $k"
  before=$(visible_windows)
  click_at $preview_centre
  expect_alert "Render to Screen of damaged tree $k"
  [ "$(visible_windows)" -eq "$before" ] || fail "damaged tree $k: a full-screen render opened"
  preview_off_grey
  [ "$off_grey" -le $((282 * 210 / 2)) ] ||
    fail "damaged tree $k: the preview is not its label afterwards ($off_grey pixels)"
done
echo "damaged trees: a labelled preview, Play and Render to Screen refused with alerts"
quit_browser

# ---- 4. Cancel, a missing path, a file that is not a tree -----------------------------

open_browser "$work/a"
await 120 settled || fail "the window never settled"
click_at 46 69  # Sound
await 30 settled
shot kept
unchanged() { shot now; [ "$(differing kept now)" -le 40 ]; }
browse_directory
dialog=$(xdotool search --onlyvisible --name "Set directory to browse" | head -n 1)
xdotool windowfocus --sync "$dialog" key Escape
dialog_closed() { ! dialog_open; }
await 10 dialog_closed || fail "Escape did not close the folder dialog"
rest
sleep 1
unchanged || fail "Cancel in the folder dialog changed the window"
echo "Cancel in the folder dialog changes nothing"
hand_over "$work/nothing-here"
expect_alert "a path that does not exist"
hand_over "$work/notes.txt"
expect_alert "a file that is not a tree"
await 5 unchanged || fail "the refused paths changed the window"
quit_browser

# ---- 5. First start ------------------------------------------------------------------------

reference examples "$examples"
open_browser
expect_like examples "a first start"
quit_browser
mkdir -p "$work/gone"
cp -r "$examples/Blends" "$work/gone/"
open_browser "$work/gone"
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
await 30 program_ended || fail "the program did not end"
wait "$pid"
[ -f "$prefs" ] || fail "no preferences written"
rm -rf "$work/gone"
# The folder dialog opens over the window at once: the menu bar is found
# once it is cancelled.
start_browser
await 30 dialog_open || fail "a remembered folder that is gone: no folder dialog"
dialog=$(xdotool search --onlyvisible --name "Set directory to browse" | head -n 1)
xdotool windowfocus --sync "$dialog" key Escape
await 30 dialog_closed || fail "the folder dialog did not close on Escape"
await 60 menu_height || fail "no menu bar in the window"
rest
expect_like examples "the cancelled dialog for a gone folder"
quit_browser

echo "browser_truth_check passed"
