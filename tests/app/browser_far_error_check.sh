# A local link to a folder on a far disk (farfs) whose every call fails
# with EIO, on the GTK layer under a virtual display. "Browse" holds
# "a trees" (one tree) and "b-tofar", a local link to "trees" (two trees)
# on the far disk. Twice, from a start on "Browse" ("a trees"' page and the
# two buttons shown within 60 s): the far disk fails, "b-tofar"'s button
# is clicked, and an alert says why it cannot be opened while both buttons
# are still there, "a trees" highlighted and its page kept (the link is
# there, its disk answers with an error: it is not gone and keeps its
# button); SIGTERM then ends the program within 5 s, status 0, and the far
# disk answers again. The alerts are kept as $work/alert1.png and
# $work/alert2.png.
# usage: sh browser_far_error_check.sh PROGRAM FARFS EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 farfs=$2 examples=$3 work=$4
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_sweep "$work"
rm -rf "$work" && mkdir -p "$work/config" "$work/source/trees" "$work/Browse/a trees" || exit 1
cp "$examples/Gallery/Julia set.kovr" "$examples/Gallery/City blocks.kovr" \
  "$work/source/trees/" || exit 1
cp "$examples/Gallery/Julia set.kovr" "$work/Browse/a trees/" || exit 1
ln -s "$work/far/trees" "$work/Browse/b-tofar" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
. "$(dirname "$0")/browser_page_lib.sh"
pid=

farfs_mount "$work/source" "$work/far"

# "a trees"' page (one thumbnail) and both buttons, "a trees" highlighted.
a_page_shown() {
  other_page_shown && [ "$(labelled_buttons 4)" -eq 2 ] && [ "$(highlighted_button)" -eq 0 ]
}
alert_window() { xdotool search --onlyvisible --name "^Alert$" 2> /dev/null | head -n 1 | grep .; }
alert_shown() { alert=$(alert_window); }

for k in 1 2; do
  echo "start $k:"
  start_on "$work/Browse"
  clicked=$started
  within 60 a_page_shown || fail "\"a trees\"' page and the two buttons not shown within 60 s"
  farfs_fail
  echo "  the far disk fails every call with EIO"
  set -- $(folder_button 1)
  click_at "$1" "$2"
  await 20 alert_shown || held_fail "\"b-tofar\" clicked: no alert"
  sleep 0.5
  x_import -window "$alert" "$work/alert$k.png"
  clicked=$(now)
  within 5 a_page_shown ||
    held_fail "\"b-tofar\" clicked: its button, or \"a trees\"' page, not kept;" \
      "$(labelled_buttons 4) buttons labelled, the highlighted one $(highlighted_button)"
  echo "  \"b-tofar\" clicked: an alert, both buttons and the page kept"
  terminate_within_5s "  the alert open"
  farfs_release
done
farfs_unmount
echo "browser_far_error_check passed"
