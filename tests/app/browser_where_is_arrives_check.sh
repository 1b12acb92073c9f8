# The question for a missing input, on the GTK layer under a virtual
# display: a tree naming h1.png, which is not there when the program starts.
#  1. "Where is h1.png?" is asked, and the browser window behind it is drawn
#     (seen once raised above it), the tree's preview too.
#  2. ARRIVE s after the window shows, h1.png is written beside the tree
#     (half, then the rest, as a copy does). Within 15 s of that no
#     question is open and the tree's box shows h1.png (no longer the
#     default picture), nobody having answered.
#  3. Ctrl+Q ends the program cleanly.
# usage: sh browser_where_is_arrives_check.sh PROGRAM EXAMPLES_FOLDER WORK_FOLDER [ARRIVE]
set -u
program=$1 examples=$2 work=$3 arrive_seconds=${4:-3}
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

where_is() { xdotool search --onlyvisible --name "^Where is h1.png\?$" 2> /dev/null | head -n 1 | grep .; }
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
await 15 answered_by_arrival || {
  asked && fail "the question is still open 15 s after h1.png arrived"
  fail "the tree's box is not drawn 15 s after h1.png arrived"
}
echo "the question closed and the tree's box drawn $(seconds_since "$arrived") s after h1.png arrived"

# ---- 3. The end --------------------------------------------------------------------------

xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
ended_cleanly "Ctrl+Q"
echo "browser_where_is_arrives_check passed"
