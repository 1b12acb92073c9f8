# Part of install_check.sh, on a virtual display with a private session bus:
# the installed program started from an unrelated folder (1) through its
# desktop entry by gio, which activates it over D-Bus, on a tree file; (2)
# again through the entry on a second file, handed to the running program;
# (3) directly by its path on the first file after a quit. Each time the
# preview must settle on a picture: (1) and (3) the same one, (2) another,
# so the browser showed the very file it was given. The screenshots stay in
# WORK_FOLDER/shots.
# usage: sh launch_check.sh PREFIX WORK_FOLDER
set -u
prefix=$1 work=$2
id=org.kovrelin.Qjpr
entry="$prefix/share/applications/$id.desktop"
program="$prefix/bin/kovrelin-browser"
pid=""
. "$(dirname "$0")/../tests/app/browser_check_lib.sh"

trees="$work/trees"
cp -r "$prefix/share/kovrelin/examples" "$trees"
first="$trees/Patterns/Ripples.kovr"
second="$trees/Patterns/Hexagons.kovr"
cd "$work/elsewhere" || fail "no unrelated folder"
elsewhere=$(pwd)
# The shots (shot saves into $work).
work="$work/shots"
mkdir -p "$work"

# The preview box of the browser window.
preview() { convert "$work/$1.png" -crop "200x150+300+250" +repage "$work/$1-preview.png"; }
differs() {
  [ "$(compare -metric AE "$work/$1-preview.png" "$work/$2-preview.png" null: 2>&1)" != "0" ]
}
# Takes shots as NAME until two in a row show the same preview, which is
# not flat.
settled() {
  shot "$1"
  preview "$1"
  if [ -f "$work/$1-last-preview.png" ] && ! differs "$1" "$1-last"; then
    flat=$(convert "$work/$1-preview.png" -format "%[fx:standard_deviation<0.01]" info:)
    [ "$flat" = "0" ] && return 0
  fi
  cp "$work/$1-preview.png" "$work/$1-last-preview.png"
  return 1
}
find_window() {
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name "^Kovrelin Browser$" | head -n 1)
  [ -n "$wid" ] || fail "no browser window"
  pid=$(xdotool getwindowpid "$wid")
}
quit_browser() {
  xdotool windowfocus --sync "$wid"
  xdotool key --window "$wid" ctrl+q 2> /dev/null
  gone() { ! kill -0 "$pid" 2> /dev/null; }
  await 30 gone || fail "the browser did not quit"
}

# (1) Activation over D-Bus on the first file.
gio launch "$entry" "$first" || fail "gio launch $entry $first"
find_window
[ "$(readlink -f "/proc/$pid/exe")" = "$(readlink -f "$program")" ] ||
  fail "the window belongs to $(readlink -f "/proc/$pid/exe")"
[ "$(readlink -f "/proc/$pid/cwd")" = "$elsewhere" ] ||
  fail "the program runs in $(readlink -f "/proc/$pid/cwd")"
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner "$id" | grep -q true ||
  fail "$id is not on the bus"
# The desktop ties the window to its entry by the window's class.
wmclass=$(sed -n 's/^StartupWMClass=//p' "$entry")
xdotool search --classname "^$wmclass\$" | grep -qx "$wid" ||
  fail "the window's class is not the entry's StartupWMClass $wmclass"
await 90 settled activated || fail "the preview never settled after the activation"
windows=$(xdotool search --onlyvisible --name "^Kovrelin Browser$" | wc -l)
[ "$windows" -eq 1 ] || fail "$windows browser windows after the activation"
echo "window \"$(xdotool getwindowname "$wid")\" of $program, started by D-Bus in $elsewhere"

# (2) The second file, handed to the running browser.
gio launch "$entry" "$second" || fail "gio launch $entry $second"
changed() { settled handed && differs handed activated; }
await 60 changed || fail "the second file did not change the preview"
echo "the second file, handed over, shows another picture"
quit_browser

# (3) A direct start on the first file.
"$program" "$first" > "$work/direct.txt" 2>&1 &
child=$!
find_window
[ "$pid" = "$child" ] || fail "the window belongs to process $pid, not to $child"
await 90 settled direct || fail "the preview never settled after the direct start"
differs direct activated && fail "the direct start shows another picture than the activation"
echo "a direct start on the first file shows the activation's picture"
quit_browser
wait "$child"
status=$?
[ "$status" -eq 0 ] || fail "the direct start ended with $status: $(cat "$work/direct.txt")"
echo "launch_check passed"
