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

# ---- The accessibility bus, read as a screen reader reads it ---------------------------

# The bus's address, from the session bus's launcher of it.
a11y_address() {
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress 2> /dev/null | sed -n "s/^('\(.*\)',)$/\1/p"
}
# A call of an accessible object: bus name, object path, method, arguments
# (standard input left to the walk that reads the children).
accessible() { # bus path method [argument...]
  bus=$1 path=$2 method=$3
  shift 3
  gdbus call --address "$address" --dest "$bus" --object-path "$path" --method "$method" "$@" \
    < /dev/null 2> /dev/null
}
# The children of an object, one "bus path" a line (gdbus names the type
# of the first path alone: "[(':1.0', objectpath '/a'), (':1.0', '/b')]").
children() { # bus path
  accessible "$1" "$2" org.a11y.atspi.Accessible.GetChildren |
    grep -o "('[^']*', \(objectpath \)\?'[^']*')" |
    sed "s/^('\([^']*\)', \(objectpath \)\?'\([^']*\)')$/\1 \3/"
}
name_of() { # bus path
  accessible "$1" "$2" org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name |
    sed -n "s/^(<'\(.*\)'>,)$/\1/p"
}
role_of() { # bus path
  accessible "$1" "$2" org.a11y.atspi.Accessible.GetRoleName | sed -n "s/^('\(.*\)',)$/\1/p"
}
# Prints "role: name" of the object and of what it holds, DEPTH levels
# down, each line indented by its depth.
tree_of() { # bus path depth [indent]
  echo "${4:-}$(role_of "$1" "$2"): $(name_of "$1" "$2")"
  [ "$3" -gt 0 ] || return 0
  children "$1" "$2" | while read -r child_bus child_path; do
    tree_of "$child_bus" "$child_path" $(($3 - 1)) "${4:-}  "
  done
}
# The program's part of the bus: the tree of the application named
# kovrelin-browser, in $work/bus.txt.
program_listed() {
  address=$(a11y_address)
  [ -n "$address" ] || return 1
  children org.a11y.atspi.Registry /org/a11y/atspi/accessible/root > "$work/applications.txt"
  while read -r app_bus app_path; do
    if [ "$(name_of "$app_bus" "$app_path")" = kovrelin-browser ]; then
      tree_of "$app_bus" "$app_path" 4 > "$work/bus.txt"
      grep -q "^ *menu: Window$" "$work/bus.txt" && return 0
    fi
  done < "$work/applications.txt"
  return 1
}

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
ended_cleanly "Ctrl+Q"
if grep -q "LeakSanitizer" "$work/out.txt"; then
  grep -A12 "^Direct leak\|^Indirect leak" "$work/out.txt" | head -n 80
  fail "leaks reported at exit"
fi
echo "Ctrl+Q ended it with status 0 and no leak reported"
echo "browser_accessibility_check passed"
