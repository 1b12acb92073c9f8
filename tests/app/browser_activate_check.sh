# A start without a folder or file while the browser runs (the desktop's
# launcher, a dock, the program run again) brings the browser forward, and
# a browser comes back with its frame on the screen:
#  1. The browser minimized, then a start with no arguments: within 5 s
#     the browser is shown again (map state viewable). Without a window
#     manager nothing minimizes: that part is passed over.
#  2. The browser covered by another program's window over the whole
#     screen, then a start with no arguments: within 5 s the browser is the
#     active window (the window manager's; on a bare server the one with
#     the keyboard focus) and shows above the cover.
#  3. The browser quit with its inside at 0,0 (on a bare server, where it
#     has no frame; under the window manager, moved there), then started
#     under the window manager: the frame's top and left are on the screen.
#     On a bare server the check starts the window manager itself.
# usage: sh browser_activate_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" && cp -r "$examples/Patterns" "$work/trees" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"

. "$(dirname "$0")/../support/window_manager_lib.sh"
managed && manager=yes || manager=no

map_state() { xwininfo -id "$wid" | awk '/Map State/ { print $3 }'; }
viewable() { [ "$(map_state)" = IsViewable ]; }
minimized() { [ "$(map_state)" = IsUnMapped ]; }
# A start with no arguments hands its activation to the running browser
# and ends.
start_plain() { timeout 60 "$program" >> "$work/second.txt" 2>&1 || fail "a start with no arguments"; }
quit_browser() { # what
  xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
  ended_cleanly "$1"
}

start_browser "$work/trees"

# ---- 1. Minimized -----------------------------------------------------------------

xdotool windowminimize --sync "$wid" 2> /dev/null &
minimizing=$!
if await 5 minimized; then
  start_plain
  await 5 viewable || fail "the minimized browser was not shown within 5 s of a plain start"
  echo "minimized, then a plain start: shown again"
else
  echo "no window manager: nothing minimizes, passed over"
fi
kill "$minimizing" 2> /dev/null

# ---- 2. Covered ---------------------------------------------------------------------

convert -size 1280x1024 xc:red "$work/cover.png"
display -title Cover -geometry 1280x1024+0+0 "$work/cover.png" &
cover_pid=$!
await 30 named_window "^Cover$" > /dev/null || fail "no covering window"
cover=$(named_window "^Cover$")
# The screen's pixel in the browser's middle is red while it is covered.
middle_red() {
  x_import -window root "$work/root.png"
  set -- $(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                                      END { print x, y }')
  [ "$(convert "$work/root.png" -crop "1x1+$(($1 + 320))+$(($2 + 240))" +repage \
         -format "%[fx:r>0.9 && g<0.1 && b<0.1 ? 1 : 0]" info:)" = 1 ]
}
covered() { middle_red; }
# The browser's window, or a window inside it, has the focus.
focus_in_browser() {
  focus=$(xdotool getwindowfocus -f 2> /dev/null) || return 1
  [ "$((focus))" -eq "$((wid))" ] || xwininfo -children -id "$wid" | grep -q "^ *$(printf '0x%x' "$focus") "
}
active() {
  if [ "$manager" = yes ]; then
    [ "$(($(xdotool getactivewindow 2> /dev/null || echo 0)))" -eq "$((wid))" ] || return 1
  else
    focus_in_browser || return 1
  fi
  ! middle_red
}
xdotool windowactivate --sync "$cover" 2> /dev/null || xdotool windowfocus --sync "$cover"
await 10 covered || fail "the covering window does not cover the browser"
start_plain
await 5 active || fail "the covered browser was not the active window within 5 s of a plain start"
echo "covered, then a plain start: the browser is the active window, above the cover"
kill "$cover_pid" 2> /dev/null

# ---- 3. Saved at 0,0, back under a window manager ------------------------------------

xdotool windowmove --sync "$wid" 0 0 2> /dev/null || xdotool windowmove "$wid" 0 0
sleep 1
quit_browser "the browser moved to 0,0"
if [ "$manager" = no ]; then
  start_window_manager openbox || fail "openbox did not start"
  own_manager=$manager_pid
fi
start_browser "$work/trees"
framed() { xprop -id "$wid" _NET_FRAME_EXTENTS 2> /dev/null | grep -q "="; }
await 10 framed || fail "the window manager put no frame round the browser"
sleep 1
read -r left right top bottom << EOF
$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
EOF
read -r x y << EOF
$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                            END { print x, y }')
EOF
[ $((y - top)) -ge 0 ] && [ $((x - left)) -ge 0 ] ||
  fail "the frame's top-left is at $((x - left)),$((y - top)), off the screen (inside at $x,$y)"
echo "saved at 0,0, started under a window manager: the frame's top-left at $((x - left)),$((y - top))"
quit_browser "the browser under the window manager"
[ -n "${own_manager:-}" ] && kill "$own_manager" 2> /dev/null
echo "browser_activate_check passed"
exit 0
