# The accessibility bus read as a screen reader reads it, for the display
# checks that leave the program's accessibility bridge on; sourced after
# browser_check_lib.sh ($work set).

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
# A text property of an object (Name, Description).
property_of() { # bus path property
  accessible "$1" "$2" org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible "$3" |
    sed -n "s/^(<['\"]\(.*\)['\"]>,)$/\1/p"
}
name_of() { property_of "$1" "$2" Name; }
role_of() { # bus path
  accessible "$1" "$2" org.a11y.atspi.Accessible.GetRoleName | sed -n "s/^('\(.*\)',)$/\1/p"
}
# Prints "role: name" of the object and of what it holds, DEPTH levels
# down, each line indented by its depth; with a description, " (description)"
# after the name.
tree_of() { # bus path depth [indent]
  description=$(property_of "$1" "$2" Description)
  echo "${4:-}$(role_of "$1" "$2"): $(name_of "$1" "$2")${description:+ ($description)}"
  [ "$3" -gt 0 ] || return 0
  children "$1" "$2" | while read -r child_bus child_path; do
    tree_of "$child_bus" "$child_path" $(($3 - 1)) "${4:-}  "
  done
}
# The tree of the application named kovrelin-browser, DEPTH levels down, in
# $work/bus.txt; status 1 while the program is not on the bus or its tree
# holds no line matching PATTERN (a grep pattern).
program_tree_holds() { # depth pattern
  address=$(a11y_address)
  [ -n "$address" ] || return 1
  children org.a11y.atspi.Registry /org/a11y/atspi/accessible/root > "$work/applications.txt"
  while read -r app_bus app_path; do
    if [ "$(name_of "$app_bus" "$app_path")" = kovrelin-browser ]; then
      tree_of "$app_bus" "$app_path" "$1" > "$work/bus.txt"
      grep -q -- "$2" "$work/bus.txt" && return 0
    fi
  done < "$work/applications.txt"
  return 1
}

# The checks that leave the bridge on run the leak check: as ended_cleanly,
# and fails, naming WHAT, when leaks were reported at the end.
ended_without_leaks() { # what
  ended_cleanly "$1"
  if grep -q "LeakSanitizer" "$work/out.txt"; then
    grep -A12 "^Direct leak\|^Indirect leak" "$work/out.txt" | head -n 80
    fail "$1: leaks reported at exit"
  fi
}
