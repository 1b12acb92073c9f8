# Many browser windows, as a user who keeps opening them meets them:
#  1. A start on "trees" (its subfolders "a", one tree, and "b", two) and
#     Ctrl+Q: the next start shows "trees" again, and so does every window
#     File > New Browser opens.
#  2. The next start, and File > New Browser by the keyboard (F10, Right,
#     Down, Return) in the newest window until 34 are open.
#  3. The close request (what a window manager's close button sends) of
#     each of the 32 oldest, oldest first: each closes its own window
#     alone, and the program goes on.
#  4. The two left are still shown; a click on the folder button "b" in
#     the older one shows b's page (two thumbnails where a's showed one).
#  5. The older one's close request: the program goes on with the last.
#     The last one's close request ends the program with status 0, its
#     preferences written whole (their checksum holds, the folder shown
#     named) and no file left beside them.
# usage: sh browser_many_windows_check.sh PROGRAM EXAMPLES_FOLDER PREFS_CHECK WORK_FOLDER
set -u
program=$1 examples=$2 prefs_check=$3 work=$4
rm -rf "$work" && mkdir -p "$work/config" "$work/trees/a" "$work/trees/b"
julia="$examples/Gallery/Julia set.kovr"
[ -f "$julia" ] || { echo "FAIL: no \"Julia set.kovr\" in the Gallery"; exit 1; }
cp "$julia" "$work/trees/a/t0.kovr"
cp "$julia" "$work/trees/b/t0.kovr"
cp "$julia" "$work/trees/b/t1.kovr"
export XDG_CONFIG_HOME="$work/config"
prefs="$work/config/kovrelin/kovrelin-browser.prefs"
here=$(dirname "$0")
. "$here/browser_check_lib.sh"
. "$here/browser_layout_lib.sh"
. "$here/browser_page_lib.sh"

windows=34

# ---- Windows --------------------------------------------------------------------------------

browsers() { xdotool search --onlyvisible --name "^Kovrelin Browser$" 2> /dev/null; }
browser_count_is() { [ "$(browsers | wc -l)" -eq "$1" ]; }
# The program's visible windows that are not browsers: its menus.
menus() { xdotool search --onlyvisible --class kovrelin-browser 2> /dev/null | grep -v -x -F "$(browsers)"; }
a_menu_open() { [ -n "$(menus)" ]; }
# A menu other than MENU is open: the bar moved on to another one.
another_menu_open() { # menu
  menus | grep -v -x -q -F "$1"
}
# The browsers shown are COUNT, or the program has ended.
closed_to() { # count
  browser_count_is "$1" || ! kill -0 "$pid" 2> /dev/null
}
# The browser window above the others: on a bare server the first one the
# root lists (its children top first).
on_top() { # window
  top=$(xwininfo -root -children | awk '/"Kovrelin Browser"/ { print $1; exit }')
  [ -n "$top" ] && [ "$((top))" -eq "$1" ]
}
# The window $wid has drawn its page: the menu bar measured and the
# thumbnails' cells as long as COUNT trees fill.
page_of() { # count
  menu_height && cells && [ "$(cell 0)" != "$(cell 23)" ] && [ "$(drawn_count 16)" -eq "$1" ]
}

# File > New Browser by the keyboard in the window $wid: F10 opens the bar's
# first menu, Right the File menu, Down selects its first item and Return
# takes it. Each key is sent once the menu it acts on shows. The new window
# becomes $wid once it has drawn its menu bar.
new_browser() {
  count=$(browsers | wc -l)
  shown=$(browsers)
  xdotool windowfocus --sync "$wid" 2> /dev/null
  xdotool key F10
  await 30 a_menu_open || fail "window $((count + 1)): F10 opened no menu"
  first_menu=$(menus)
  xdotool key Right
  await 30 another_menu_open "$first_menu" || fail "window $((count + 1)): Right opened no File menu"
  xdotool key Down Return
  await 60 browser_count_is $((count + 1)) ||
    fail "window $((count + 1)): File > New Browser opened no window"
  wid=$(browsers | grep -v -x -F "$shown" | head -n 1)
  await 60 menu_height || fail "window $((count + 1)) drew no menu bar"
}

# ---- 1. The folder remembered ----------------------------------------------------------------

start_browser "$work/trees"
await 60 menu_height || fail "no menu bar"
await 120 page_of 1 || fail "the start on trees did not show a's page"
xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_cleanly "Ctrl+Q on the first start"
prefs_hold_folder "Ctrl+Q on the first start" "$work/trees"

# ---- 2. 34 windows ---------------------------------------------------------------------------

start_browser
await 60 menu_height || fail "no menu bar"
await 120 page_of 1 || fail "the start did not show a's page"
order=$wid
while [ "$(browsers | wc -l)" -lt "$windows" ]; do
  new_browser
  order="$order $wid"
done
echo "$windows windows opened by File > New Browser"

# ---- 3. The 32 oldest closed -----------------------------------------------------------------

left=$windows
closed=0
for w in $order; do
  [ "$closed" -lt $((windows - 2)) ] || break
  python3 "$here/window_request.py" close "$w"
  left=$((left - 1))
  await 60 closed_to "$left"
  kill -0 "$pid" 2> /dev/null ||
    fail "the program ended at the close request of window $((closed + 1)) of $windows"
  browser_count_is "$left" || fail "after the close request of window $((closed + 1))," \
    "$(browsers | wc -l) windows are shown, not $left"
  browsers | grep -q -x "$w" && fail "window $((closed + 1)) still shown after its close request"
  closed=$((closed + 1))
done
echo "the $closed oldest windows closed, the program still running"

# ---- 4. The two left ---------------------------------------------------------------------------

set -- $order
shift $((windows - 2))
older=$1 newest=$2
for w in "$older" "$newest"; do
  browsers | grep -q -x "$w" || fail "window $w, one of the two newest, is no longer shown"
done
wid=$older
xdotool windowraise "$wid"
await 20 on_top "$wid" || fail "the older window left did not come above the other"
await 60 page_of 1 || fail "the older window left does not show a's page"
set -- $(folder_button 1)
click_at "$1" "$2"
rest_pointer
await 60 page_of 2 || fail "a click on b in the older window left did not show b's page" \
  "($(drawn_count 16) thumbnails drawn)"
echo "a click on b in window $((windows - 1)) shows b's page"

# ---- 5. The last two closed --------------------------------------------------------------------

python3 "$here/window_request.py" close "$older"
await 60 closed_to 1
kill -0 "$pid" 2> /dev/null || fail "the program ended with window $windows still open"
browser_count_is 1 || fail "the close request of window $((windows - 1)) did not close it alone"
browsers | grep -q -x "$newest" || fail "window $windows is no longer shown"
rm -f "$prefs"
python3 "$here/window_request.py" close "$newest"
ended_cleanly "the close request of the last window"
prefs_hold_folder "the close request of the last window" "$work/trees"
ls "$(dirname "$prefs")" | grep -q "^kovrelin-browser\.prefs." &&
  fail "a file left beside the preferences: $(ls "$(dirname "$prefs")")"
echo "the last window's close request ended the program with status 0, its preferences whole"
echo "browser_many_windows_check passed"
