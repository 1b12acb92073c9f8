# Another program's save that lands while the write-back replaces a tree on
# a far disk (farfs, a FUSE mount of the tests' own that shows extended
# attributes) is kept and said, on the GTK layer under a virtual display.
# The disk holds "trees": "late.kovr" (an older-version tree, which a
# write-back changes), the picture it names and "other.kovr". Each case
# arms the save (farfs's saveat: the bytes of "save.kovr" land at
# late.kovr at the Nth rename or link naming it, before the disk carries
# it out) and writes the page back with Alt held on its folder button:
#  1. a disk that refuses renames with flags (as sshfs does), the save a
#     new file renamed over the tree at the first such call (the write's
#     exchange, refused);
#  2. the same, the save landing at the third such call (after the tree
#     was first moved on; the name is free for a moment);
#  3. the same, the save written into the tree's own file at the second
#     such call;
#  4. a disk that exchanges two names, the save at the exchange.
# Each time: the save's bytes stay, at the tree's name or beside it under
# a name that says so; other.kovr is written back (the disk is not refused
# as one that hides attributes); one alert (where tesseract is installed,
# its words name late.kovr); no temporary or set-aside file is left.
# Then, with "trees" a sticky folder every user may make names in (1777)
# on the disk that refuses renames with flags, another user's file (uid
# 65534) made at late.kovr while the tree is set aside: his file keeps the
# name, the user's tree as it was read is kept beside it as "late (yours,
# its name taken).kovr", and the alert says another user's file took the
# name.
# usage: sh browser_far_late_save_check.sh PROGRAM FARFS EXAMPLES FIXTURES WORK_FOLDER
set -u
program=$1 farfs=$2 examples=$3 fixtures=$4 work=$5
. "$(dirname "$0")/browser_farfs_lib.sh"
farfs_sweep "$work"
rm -rf "$work" && mkdir -p "$work/config" "$work/source/trees" || exit 1
trees="$work/source/trees"
cp "$examples/Gallery/Voronoi cells.kovr" "$work/save.kovr" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"
pid=

# The trees as each case begins: late.kovr an older version, both written
# before the check's stamp.
lay_trees() {
  cp "$fixtures/version17_inputs.kovr" "$trees/late.kovr" &&
    cp "$examples/Gallery/Julia set.kovr" "$trees/other.kovr" &&
    convert -size 96x72 gradient:orange-navy "$trees/picture.png" &&
    touch -d 2001-01-01 "$trees/late.kovr" "$trees/other.kovr" || fail "no trees laid"
  rm -f "$trees"/*"another program's save"*
  touch "$work/stamp"
}
lay_trees

farfs_mount "$work/source" "$work/far"
farfs_control attributes=serve
start_browser "$work/far"
await 60 menu_height || held_fail "no menu bar in the window"
convert -size 52x39 "xc:rgb(48,48,52)" "$work/background.png"
drawn() { # count
  shot listing
  k=0
  while [ "$k" -lt "$1" ]; do
    crop listing t $(thumb_box "$k")
    [ "$(crop_difference t background)" -gt 1000 ] || return 1
    k=$((k + 1))
  done
}
await 90 drawn 2 || held_fail "the far folder's two trees were not drawn"

alert_window() { xdotool search --onlyvisible --name "^Alert$" 2> /dev/null | head -n 1; }
alert_shown() { alert=$(alert_window); [ -n "$alert" ]; }
alert_gone() { [ -z "$(alert_window)" ]; }
saves_made() { cat "$work/far.control.saved" 2> /dev/null || echo 0; }
other_written() { [ "$trees/other.kovr" -nt "$work/stamp" ]; }
# The alert's words, where tesseract can read them (empty elsewhere).
alert_words() {
  command -v tesseract > /dev/null || return 0
  x_import -window "$alert" "$work/alert.png" &&
    convert "$work/alert.png" -resize 300% "$work/alert-large.png" &&
    tesseract "$work/alert-large.png" - 2> /dev/null | tr '\n' ' '
}

# Writes the page back with Alt held on its folder button (the save armed),
# awaits the alert the save makes, reads its words into $words and closes
# it.
write_back_to_alert() {
  saved_before=$(saves_made)
  xdotool windowfocus --sync "$wid" keydown --window "$wid" alt
  click_at $(folder_button 0)
  await 90 alert_shown || { xdotool keyup alt; held_fail "$what: no alert"; }
  xdotool keyup --window "$wid" alt
  xdotool keyup alt
  [ "$(saves_made)" -gt "$saved_before" ] || held_fail "$what: the disk made no save"
  words=$(alert_words)
  xdotool mousemove --window "$alert" 304 126 sleep 0.2 click 1
  await 10 alert_gone || held_fail "$what: the alert did not close"
}

late_save_case() { # what words...
  what=$1
  shift
  lay_trees
  farfs_control attributes=serve saveat=trees/late.kovr "savefrom=$work/save.kovr" "$@"
  write_back_to_alert
  kept=$(ls "$trees" | grep "another program's save")
  if cmp -s "$trees/late.kovr" "$work/save.kovr"; then
    where="at the tree's name"
  elif [ -n "$kept" ] && cmp -s "$trees/$kept" "$work/save.kovr"; then
    where="beside it as \"$kept\""
  else
    held_fail "$what: the other program's save is lost (late.kovr: $(wc -c < "$trees/late.kovr") bytes)"
  fi
  await 30 other_written || held_fail "$what: other.kovr was not written back"
  left=$(ls -A "$trees" | grep '^\.')
  [ -z "$left" ] && left=$(ls -A "$work/source" | grep -v '^trees$')
  [ -z "$left" ] || held_fail "$what: left behind: $left"
  if [ -n "$words" ]; then
    echo "$words" | grep -q "late.kovr" || held_fail "$what: the alert does not name late.kovr: $words"
    echo "  $what: the save kept $where, said naming late.kovr: $words"
  else
    echo "  $what: the save kept $where, one alert (no tesseract to read its words)"
  fi
  rest_pointer
}

echo "a far disk that refuses renames with flags:"
late_save_case "a save by rename at the exchange" flags=refuse
late_save_case "a save by rename while the tree is set aside" flags=refuse savecall=3
late_save_case "a save into the tree's file as it is set aside" flags=refuse savecall=2 \
  saveby=write
other_users_file_case() {
  what="another user's file made at the tree's name while it is set aside"
  lay_trees
  cp "$examples/Gallery/Voronoi cells.kovr" "$trees/late.kovr" &&
    touch -d 2001-01-01 "$trees/late.kovr" || fail "no trees laid"
  cp "$trees/late.kovr" "$work/late-as-read.kovr"
  cp "$examples/Gallery/Julia set.kovr" "$work/others.kovr"
  chmod 1777 "$trees" || fail "$what: the folder is not made sticky"
  farfs_control attributes=serve saveat=trees/late.kovr "savefrom=$work/others.kovr" \
    flags=refuse savecall=3 saveby=write saveowner=65534
  write_back_to_alert
  [ "$(stat -c %u "$trees/late.kovr")" = 65534 ] && cmp -s "$trees/late.kovr" "$work/others.kovr" ||
    held_fail "$what: the other user's file at the name was replaced"
  kept="$trees/late (yours, its name taken).kovr"
  cmp -s "$kept" "$work/late-as-read.kovr" ||
    held_fail "$what: the user's tree is lost: $(ls -lA "$trees" | tr '\n' '|')"
  await 30 other_written || held_fail "$what: other.kovr was not written back"
  left=$(ls -A "$trees" | grep '^\.')
  [ -z "$left" ] || held_fail "$what: left behind: $left"
  if [ -n "$words" ]; then
    echo "$words" | grep -q "another user" ||
      held_fail "$what: the alert does not say another user's file took the name: $words"
    echo "  $what: the user's tree kept beside it, said: $words"
  else
    echo "  $what: the user's tree kept beside it, one alert (no tesseract to read its words)"
  fi
  rm -f "$kept" "$trees/late.kovr"
  chmod 755 "$trees"
  rest_pointer
}
other_users_file_case
echo "a far disk that exchanges two names:"
late_save_case "a save by rename at the exchange" flags=pass

xdotool windowfocus --sync "$wid" key --window "$wid" ctrl+q 2> /dev/null
ended_cleanly "the quit"
farfs_unmount
echo "browser_far_late_save_check passed"
