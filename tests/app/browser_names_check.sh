# Names reach the desktop in their shown form, with the accessibility
# bridge on (see browser_accessibility_check.sh) and the leak check on:
#  1. The browser shows a folder whose name holds a byte that is not UTF-8
#     and a line break ("caf\xE9<line feed>list"). Its Window menu, opened
#     from the keyboard (F10, then right to it) and closed again, twice,
#     lists it as the buttons show names ("caf\xEF\xBF\xBD\xE2\x86\xB5list":
#     U+FFFD, U+21B5), and a screen reader's walk of the program on the
#     accessibility bus finds that entry; the program still answers, and
#     no library (Pango, the bridge) was handed text that is not UTF-8.
#  2. The window carries the program's icon (_NET_WM_ICON).
#  3. A subfolder removed after it was listed, clicked, gives an alert: a
#     screen reader finds it as an alert whose content is named by its
#     message and described by its button, OK; Return closes it.
#  4. Under the Russian keyboard layout alone (no Latin letters), Ctrl and
#     the key of Q (which types the Cyrillic short i there) ends the
#     program with status 0, as Ctrl+Q does, and no leak is reported.
# usage: sh browser_names_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
tree="$examples/Patterns/Ripples.kovr"
[ -f "$tree" ] || { echo "FAIL: no example $tree"; exit 1; }
rm -rf "$work" && mkdir -p "$work/config" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_a11y_lib.sh"
unset NO_AT_BRIDGE

folder="$work/$(printf 'caf\351\nlist')"
shown=$(printf 'caf\357\277\275\342\206\265list')
for sub in a-trees gone; do
  mkdir -p "$folder/$sub" && cp "$tree" "$folder/$sub/" || fail "cannot make $folder/$sub"
done

start_browser "$folder"
await 60 menu_height || fail "no menu bar in the window"
await 60 first_thumbnail_drawn || fail "the first thumbnail was not drawn"
[ -n "$(a11y_address)" ] || fail "the session has no accessibility bus (at-spi2-core)"

# ---- 1. The Window menu's entry, opened, on the bus --------------------------------------

for round in 1 2; do
  xdotool windowfocus --sync "$wid" key F10 Right Right Right 2> /dev/null
  await 60 program_tree_holds 7 "^ *check menu item: $shown$" ||
    fail "round $round: the Window menu's entry is not \"$shown\" on the bus:" \
      "$(cat "$work/bus.txt" 2> /dev/null)"
  xdotool key Escape Escape 2> /dev/null
  kill -0 "$pid" 2> /dev/null || fail "round $round: the program ended: $(cat "$work/out.txt")"
done
grep "Invalid UTF-8\|bad UTF-8" "$work/out.txt" &&
  fail "text that is not UTF-8 was handed to a library (see the lines above)"
echo "the Window menu lists the folder as \"$shown\", opened, closed and walked twice"

# ---- 2. The icon -----------------------------------------------------------------------

xprop -id "$wid" _NET_WM_ICON | grep -q "Icon (16 x 16)" ||
  fail "the window has no 16 x 16 icon: $(xprop -id "$wid" _NET_WM_ICON | head -c 200)"
echo "the window carries the program's icon"

# ---- 3. An alert, named to a screen reader ---------------------------------------------

rm -rf "$folder/gone"
click_at $(folder_button 1)
await 60 named_window "^Alert$" > /dev/null || fail "no alert for the removed subfolder"
message_pattern="^ *drawing area: .gone. cannot be opened: .* (OK)$"
await 60 program_tree_holds 4 "$message_pattern" ||
  fail "the alert's message and button are not on the bus: $(cat "$work/bus.txt" 2> /dev/null)"
grep -q "^ *alert: " "$work/bus.txt" || fail "the alert is no alert on the bus: $(cat "$work/bus.txt")"
alert=$(named_window "^Alert$")
xdotool windowfocus --sync "$alert" key Return 2> /dev/null
await 60 sh -c "! xdotool search --onlyvisible --name '^Alert$' > /dev/null 2>&1" ||
  fail "Return did not close the alert"
echo "the alert is an alert on the bus, named by its message and described by its OK button"

# ---- 4. The end ------------------------------------------------------------------------

setxkbmap ru || fail "the Russian keyboard layout cannot be set"
xdotool windowfocus --sync "$wid" key ctrl+Cyrillic_shorti 2> /dev/null
ended_without_leaks "Ctrl and the key of Q under the Russian layout"
echo "Ctrl and the key of Q under the Russian layout ended it with status 0 and no leak reported"
echo "browser_names_check passed"
