# A tree handed to the browser from outside is the tree shown, at once, in
# a folder of any size, and the window comes forward to show it:
#  1. "Many" holds "Folder 01" ... "Folder 30", a tree in each; "Folder 25"
#     also holds "Another 25.kovr". Opening that file on the command line,
#     by a second start handing it over and by a D-Bus Open, the window
#     must equal a fresh start's on the folder "Folder 25": the second group
#     of buttons, "Folder 25" (its 4th button) highlighted, the file's name
#     and picture.
#  2. A folder of 20,000 trees (links of one, the last a tree of its own):
#     handed over, t20000 shows its own name and picture within a few
#     seconds of the time t00001 takes; named on the command line, it shows
#     them within a fresh start's time and those seconds.
#  3. A minimized browser handed a file is shown again (map state viewable)
#     within 3 s, with that file; a browser covered by another window is
#     raised above it. Without a window manager nothing minimizes: that
#     part is passed over.
# Part 3 comes first; under a window manager it is all that runs, as no
# manager changes parts 1 and 2.
# usage: sh browser_show_file_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER
set -u
program=$1 examples=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config" "$work/ref1/s" "$work/ref20000/s" "$work/big/s" ||
  exit 1
export XDG_CONFIG_HOME="$work/config"
. "$(dirname "$0")/browser_check_lib.sh"
. "$(dirname "$0")/browser_layout_lib.sh"

# Quick trees: the one in every folder, and others to tell apart from it.
common="$examples/Catalog/f11/1 Sin x.kovr"
other="$examples/Patterns/Hexagons.kovr"
last_tree="$examples/Catalog/f11/0 Ax+B.kovr"
[ -f "$common" ] && [ -f "$other" ] && [ -f "$last_tree" ] || { echo "FAIL: no examples"; exit 1; }
for k in $(seq -w 1 30); do
  mkdir -p "$work/Many/Folder $k"
  cp "$common" "$work/Many/Folder $k/Tree $k.kovr"
done
another="$work/Many/Folder 25/Another 25.kovr"
cp "$other" "$another"
# (KV_BIG_TREES sets another size for a run by hand.)
big_trees=${KV_BIG_TREES:-20000}
python3 - "$work/big/s" "$common" "$last_tree" "$big_trees" << 'EOF'
import os, shutil, sys
folder, common, last, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
first = os.path.join(folder, "t00001.kovr")
shutil.copyfile(common, first)
for k in range(2, count):
    os.link(first, os.path.join(folder, "t%05d.kovr" % k))
shutil.copyfile(last, os.path.join(folder, "t%05d.kovr" % count))
EOF
cp "$common" "$work/ref1/s/t00001.kovr"
cp "$last_tree" "$work/ref20000/s/t20000.kovr"

# The window no longer changes (a render has ended).
settled() { steady 451 424 178 8; }

# The highlighted subfolder of the fresh start on Many, kept for later.
after_reference() {
  if [ "$1" = many ]; then
    many_lit=$(highlighted_button)
    echo "$many_lit" > "$work/many_lit"
  fi
}
hand_over() { # path
  timeout 60 "$program" "$1" >> "$work/second.txt" 2>&1 || fail "handing over $1"
}
dbus_open() { # path
  gdbus call --session --dest org.kovrelin.Qjpr --object-path /org/kovrelin/Qjpr \
    --method org.gtk.Application.Open "['file://$1']" "" "{}" > /dev/null ||
    fail "no D-Bus open of $1"
}
# After an action the window shows the reference in the regions given.
expect_like() { # seconds reference what region...
  limit=$1 ref=$2 what=$3
  shift 3
  await "$limit" like "$ref" "$@" || fail "$what: after $limit s the window differs in:$bad"
}
expect_many() { # what
  expect_like $((draw_time + 5)) many "$1" folders thumbs name preview
  lit=$(highlighted_button)
  [ "$lit" -eq 3 ] || fail "$1: button $lit highlighted, not the 4th of the second group"
  echo "$1: \"Another 25.kovr\" shown, \"Folder 25\" highlighted in the second group"
}

# ---- References ---------------------------------------------------------------------

reference many "$work/Many/Folder 25"
[ "$(cat "$work/many_lit")" -eq 3 ] || fail "the fresh start on Folder 25 highlights button $(cat "$work/many_lit")"

# ---- 3. Minimized and covered ---------------------------------------------------------

open_browser_elsewhere() { hand_over "$examples/Patterns"; await 60 settled; }

map_state() { xwininfo -id "$wid" | awk '/Map State/ { print $3 }'; }
viewable() { [ "$(map_state)" = IsViewable ]; }
open_browser "$work/Many"
await 120 settled || fail "the window on Many never settled"
open_browser_elsewhere
xdotool windowminimize --sync "$wid" 2> /dev/null &
minimizing=$!
minimized() { [ "$(map_state)" = IsUnMapped ]; }
if await 5 minimized; then
  hand_over "$another"
  await 3 viewable || fail "the minimized browser handed a file was not shown within 3 s"
  expect_many "handed to the minimized browser"
else
  echo "no window manager: nothing minimizes, passed over"
fi
kill "$minimizing" 2> /dev/null

open_browser_elsewhere
# A window over the whole screen, the one in front.
convert -size 1280x1024 xc:red "$work/cover.png"
display -title Cover -geometry 1280x1024+0+0 "$work/cover.png" &
cover_pid=$!
await 30 named_window "^Cover$" > /dev/null || fail "no covering window"
# The preview's middle on the screen is red while the browser is covered.
preview_on_screen() {
  x_import -window root "$work/root.png"
  set -- $(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
  convert "$work/root.png" -crop "1x1+$(($1 + 404))+$(($2 + menu + 323))" +repage \
    -format "%[fx:r>0.9 && g<0.1 && b<0.1 ? 1 : 0]" info:
}
covered() { [ "$(preview_on_screen)" = 1 ]; }
raised() { [ "$(preview_on_screen)" = 0 ]; }
await 10 covered || fail "the covering window does not cover the browser"
hand_over "$another"
await 5 raised || fail "the covered browser handed a file was not raised"
expect_many "handed to the covered browser"
kill "$cover_pid" 2> /dev/null
quit_browser "the minimized and covered browser"

rest_on_bare_server_only "the file behind \"More folders…\", 20,000 trees"

# ---- 1. The file's folder behind "More folders…" ------------------------------------

reference first "$work/ref1/s"
reference last "$work/ref20000/s"
echo "fresh windows drawn (the slowest in $draw_time s)"

open_browser "$another"
expect_many "command line"
quit_browser "the start on the file"

open_browser "$work/Many"
await 120 settled || fail "the window on Many never settled"
hand_over "$another"
expect_many "hand-over"
open_browser_elsewhere
dbus_open "$another"
expect_many "D-Bus Open"
quit_browser "the session of hand-overs"

# ---- 2. A folder of 20,000 trees ------------------------------------------------------

# Seconds since the given moment, to a tenth.
since() { echo "$(now) $1" | awk '{ printf "%.1f", $1 - $2 }'; }
open_browser "$work/Many"
await 120 settled || fail "the window on Many never settled"
began=$(now)
hand_over "$work/big/s/t00001.kovr"
expect_like 300 first "t00001 handed over" folders name preview
first_time=$(since "$began")
began=$(now)
hand_over "$work/big/s/t$big_trees.kovr"
expect_like 300 last "t$big_trees handed over" folders name preview
last_time=$(since "$began")
echo "of $big_trees trees: t00001 shown in $first_time s, t$big_trees in $last_time s"
slack=10
within() { echo "$1 $2" | awk -v s="$slack" '{ exit !($1 <= $2 + s) }'; }
within "$last_time" "$first_time" ||
  fail "t$big_trees took $last_time s, more than $slack s over t00001's $first_time s"
quit_browser "the session in the large folder"

began=$(now)
open_browser "$work/big/s/t$big_trees.kovr"
expect_like 300 last "t$big_trees on the command line" folders name preview
start_time=$(since "$began")
echo "t$big_trees named on the command line: shown in $start_time s"
within "$start_time" "$draw_time" ||
  fail "t$big_trees took $start_time s, more than $slack s over a fresh start's $draw_time s"
quit_browser "the start on t$big_trees"
echo "browser_show_file_check passed"
