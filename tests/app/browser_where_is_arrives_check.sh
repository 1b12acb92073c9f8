# The question for a missing input, on the GTK layer under a virtual
# display: a tree naming h1.png, which is not there when the program starts.
#  1. "Where is h1.png?" is asked, and the browser window behind it is drawn
#     (seen once raised above it), the tree's preview too.
#  2. ARRIVE s after the window shows, h1.png is written beside the tree
#     (half, then the rest, as a copy does). Within 15 s of that no
#     question is open and the tree's box shows h1.png (no longer the
#     default picture), nobody having answered.
#  3. Ctrl+Q ends the program cleanly.
#  4. On a fresh start, "Where is gone.png?" answered with a picture on a
#     disk where every file system call on it waits SLOW_MS (the library
#     slowfs preloaded): while the file is opened the window answers every ping
#     within 0.5 s, and SIGTERM ends the program within 5 s, status 0.
# usage: sh browser_where_is_arrives_check.sh PROGRAM SLOWFS_LIBRARY EXAMPLES_FOLDER WORK_FOLDER
#          [ARRIVE SLOW_MS]
set -u
program=$1 slowfs=$2 examples=$3 work=$4 arrive_seconds=${5:-3} slow_ms=${6:-2000}
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work/trees" "$work/config" || exit 1
export XDG_CONFIG_HOME="$work/config"
. "$here/browser_check_lib.sh"
. "$here/browser_layout_lib.sh"
. "$here/browser_page_lib.sh"
. "$here/browser_label_boxes_lib.sh"

convert -size 96x72 "gradient:orange-navy" "$work/h1.png" || fail "no picture made"
python3 "$here/tree_naming.py" "$examples" "$work/trees/needs h1.kovr=h1.png" ||
  fail "no tree made"

question="Where is h1.png"
where_is() { xdotool search --onlyvisible --name "^$question\?$" 2> /dev/null | head -n 1 | grep .; }
asked() { dialog=$(where_is); }
no_question() { ! where_is > /dev/null; }
# The window is drawn: its menu bar, and the tree's preview (the default
# picture standing in for h1.png).
drawn_behind() { menu_height && preview_has_picture; }

# ---- 1. The question, and the window behind it -------------------------------------------

start_browser "$work/trees"
shown=$(now)
await 60 asked || fail "no \"Where is h1.png?\" question"
# The question may cover the window: raised above it, the window shows
# what it has drawn.
xdotool windowraise "$wid"
await 20 drawn_behind || fail "the window behind the question is not drawn"
xdotool windowraise "$dialog"
echo "the window behind \"Where is h1.png?\" is drawn, its preview too"

# ---- 2. The file arrives: the question goes, the box is drawn ----------------------------

while at_most "$(seconds_since "$shown")" "$arrive_seconds"; do sleep 0.1; done
asked || fail "the question closed before the file arrived"
remember box_before $(thumb_box 0)
size=$(stat -c %s "$work/h1.png")
head -c $((size / 2)) "$work/h1.png" > "$work/trees/h1.png"
sleep 0.2
tail -c +$((size / 2 + 1)) "$work/h1.png" >> "$work/trees/h1.png"
arrived=$(now)
# The box shows h1.png: drawn, and no longer as the default picture drew it.
box_redrawn() { differs_from box_before $(thumb_box 0) && [ "$n" -gt 500 ] && boxes_drawn 0 0; }
answered_by_arrival() { no_question && box_redrawn; }
clicked=$arrived
within 15 answered_by_arrival || {
  asked && fail "the question is still open 15 s after h1.png arrived"
  fail "the tree's box is not drawn 15 s after h1.png arrived"
}
echo "the question closed and the tree's box drawn $(seconds_since "$arrived") s after h1.png arrived"

# ---- 3. The end --------------------------------------------------------------------------

xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_cleanly "Ctrl+Q"

# ---- 4. A file chosen on a disk that does not answer -------------------------------------

mkdir -p "$work/slow" "$work/trees-gone" || fail "no folders made"
convert -size 96x72 "gradient:red-blue" "$work/slow/far.png" || fail "no picture made"
python3 "$here/tree_naming.py" "$examples" "$work/trees-gone/needs gone.kovr=gone.png" ||
  fail "no tree made"
# The program, run through a script that preloads the slow disk (after the
# sanitizers' runtime, which must come first where the program has one):
# only the chosen file is slow, so that the dialog lists its folder at once.
runtime=$(ldd "$program" | awk '/lib(a|t)san\.so/ { print $3 }')
slow_program="$work/slow-browser"
cat > "$slow_program" << EOF || exit 1
#!/bin/sh
export LD_PRELOAD="$runtime $slowfs" KV_SLOWFS_PREFIX="$work/slow/far.png" KV_SLOWFS_DELAY_MS="$slow_ms"
exec "$program" "\$@"
EOF
chmod +x "$slow_program" || exit 1
program=$slow_program
rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME" || exit 1
question="Where is gone.png"
start_browser "$work/trees-gone"
await 60 asked || fail "no \"Where is gone.png?\" question"
# The chooser's filter reads the slow file's first bytes on the main thread
# as it lists its folder: a try waits as long as the question did before.
take_in_chooser "$dialog" "$work/slow/far.png" 30 || fail "the question did not take $work/slow/far.png"
await 30 no_question || fail "the question is still asked after $work/slow/far.png was taken"
# The program holds a descriptor of the slow file while it opens it.
opening() { ls -l "/proc/$(program_pid)/fd" 2> /dev/null | grep -q " $work/slow/far.png\$"; }
await 20 opening || fail "the chosen file was never opened"
pinged=$(python3 "$here/window_ping.py" "$wid" 4 0.5)
ping_status=$?
echo "while the chosen file is opened, $slow_ms ms a call: $pinged"
[ "$ping_status" -eq 0 ] || fail "pings while the chosen file was opened: $pinged"
terminate_within_5s "SIGTERM while the chosen file is opened"
echo "browser_where_is_arrives_check passed"
