# The program leaves the desktop's accessibility bridge on: started with no
# NO_AT_BRIDGE in its environment (the checks set it for every other
# program they start) while the session has an accessibility bus
# (at-spi2-core, started by the session bus when GTK asks for it), it
# shows its window and reads its folder as ever, and a screen reader finds
# it on that bus: an application named "kovrelin-browser" whose frame is
# named "Kovrelin Browser" and holds a menu bar with the menus "File",
# "Edit" and "Window". Ctrl+Q then ends it with status 0, with the leak
# check on.
# usage: sh browser_accessibility_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" && cp -r "$examples/Patterns" "$work/trees" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
unset NO_AT_BRIDGE

. "$(dirname "$0")/browser_a11y_lib.sh"

# The program's part of the bus, in $work/bus.txt, once its menus are there.
program_listed() { program_tree_holds 4 "^ *menu: Window$"; }

start_browser "$work/trees"
await 60 menu_height || fail "no menu bar in the window"
await 60 first_thumbnail_drawn || fail "the first thumbnail was not drawn"
echo "started without NO_AT_BRIDGE: the window shows its menu bar and its first thumbnail"

[ -n "$(a11y_address)" ] || fail "the session has no accessibility bus (at-spi2-core)"
await 60 program_listed || fail "the program is not listed on the accessibility bus:" \
  "$(cat "$work/bus.txt" 2> /dev/null)"
for line in "application: kovrelin-browser" "frame: Kovrelin Browser" "menu bar: " \
            "menu: File" "menu: Edit" "menu: Window"; do
  sed 's/^ *//' "$work/bus.txt" | grep -q -x -F "$line" || fail "not on the accessibility bus: \"$line\"" \
    "in $(cat "$work/bus.txt")"
done
echo "on the accessibility bus: the application, its frame and the menus of its menu bar, named"

xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_without_leaks "Ctrl+Q"
echo "Ctrl+Q ended it with status 0 and no leak reported"
echo "browser_accessibility_check passed"
