# Two clicks during a read of a far disk, on the GTK layer under a virtual
# display: a folder "pics" on a far disk (farfs, every call DELAY_MS late)
# holds "a" (one tree), "b" (16 trees, each naming a 640 x 480 PNG beside
# it: a read of many calls) and "c" (one tree). The program is started on
# "a"; once the window shows "a"'s page and the three buttons (within
# 120 s: the folders beside "a" are looked into first, "b" at 100 ms for
# each of its entries), "b"'s button is clicked, and "c"'s 0.3 s later,
# while "b" is read. The last click wins: within 30 s "c"'s page (its one
# thumbnail drawn, the 15 boxes after it empty) shows, and still shows 3 s
# later, "c"'s button highlighted; Ctrl+Q then ends the program, status 0.
# usage: sh browser_far_clicks_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER [DELAY_MS]
set -u
program=$1 farfs=$2 examples=$3 work=$4 delay_ms=${5:-100}
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_sweep "$work"
source="$work/source/pics"
rm -rf "$work" && mkdir -p "$work/config" "$source/a" "$source/b" "$source/c" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
pid=

picture_trees "$source/b" 16
cp "$examples/Gallery/Julia set.kovr" "$source/a/" &&
  cp "$examples/Gallery/Julia set.kovr" "$source/c/" || exit 1
farfs_mount "$work/source" "$work/far" "$delay_ms"

# The window shows "a"'s page and the three buttons of "pics" alone, "a"'s
# highlighted.
a_page_shown() {
  other_page_shown && [ "$(labelled_buttons 4)" -eq 3 ] && [ "$(highlighted_button)" -eq 0 ]
}
# "c"'s page has shown for 3 s, its button highlighted.
c_page_stays() {
  other_page_shown && sleep 3 && other_page_shown && [ "$(highlighted_button)" -eq 2 ]
}

start_on "$work/far/pics/a"
clicked=$started
within 120 a_page_shown || fail "\"a\"'s page and the buttons of \"pics\" not shown within 120 s"
set -- $(folder_button 1) $(folder_button 2)
clicked=$(now)
xdotool mousemove --window "$wid" "$1" $(($2 + menu)) sleep 0.2 mousedown 1 sleep 0.1 mouseup 1 \
  mousemove --window "$wid" "$3" $(($4 + menu)) sleep 0.2 mousedown 1 sleep 0.1 mouseup 1
echo "\"b\" and \"c\" clicked 0.3 s apart"
within 30 c_page_stays || fail "\"c\"'s page not shown (and kept 3 s) 30 s after the clicks;" \
    "the button highlighted: $(highlighted_button)"
echo "  \"c\"'s page shown by $(echo "$looked - $clicked" | bc) s after the clicks, kept 3 s"
quit_browser "Ctrl+Q"
farfs_unmount
echo "browser_far_clicks_check passed"
