# What the checks of a page of large inputs share (a page of large pictures,
# a page of large movies): the memory of the program and every process it
# started, the start on a folder, and the thumbnails' cells as the window
# shows them. Sourced after browser_check_lib.sh and browser_layout_lib.sh.

# Every process the program started, and their children.
descendants() {
  root=$(program_pid)
  [ -n "$root" ] || return 0
  ps -e -o pid= -o ppid= | awk -v root="$root" '
    { parent[$1] = $2 }
    END { for (p in parent) { q = parent[p]; while (q in parent && q != root) q = parent[q]; if (q == root) print p } }'
}
# Resident kB of the program and its descendants.
family_rss_kb() {
  total=0
  for p in $(program_pid) $(descendants); do
    kb=$(awk '/VmRSS/ { print $2 }' "/proc/$p/status" 2> /dev/null)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}
# Samples the family's memory every 0.5 s while the program runs; the peak
# is kept in $work/peak.
sample_memory() {
  echo 0 > "$work/peak"
  (
    peak=0
    while kill -0 "$pid" 2> /dev/null; do
      kb=$(family_rss_kb)
      [ "$kb" -gt "$peak" ] && peak=$kb && echo "$peak" > "$work/peak"
      sleep 0.5
    done
  ) &
  sampler=$!
}
under_1gb() {
  peak=$(cat "$work/peak")
  [ "$peak" -lt 1048576 ] || fail "$1: the program and its processes held $peak kB"
}

# Starts the program on FOLDER and waits for its menu bar; $started is the
# moment of the start.
start_on() { # folder
  started=$(now)
  start_browser "$1"
  await 20 menu_height || fail "no menu bar"
  echo "  window after $(seconds_since "$started") s"
}
# Returns 5 s after the start.
at_5s() {
  while at_most "$(seconds_since "$started")" 5; do sleep 0.1; done
}
# Runs the check (a shell function) until it holds on a look taken at most
# SECONDS after $clicked ($looked); status 1 when none did. The looks come
# 0.1 s apart at first, then a tenth of the time gone since $clicked apart,
# at most a twentieth of SECONDS and 1 s: a look takes a screenshot and an
# ImageMagick run or more, and one every 0.1 s through the minutes a far
# disk or a render may take kept a processor busy for the check alone,
# while a look late by a twentieth of the time allowed still tells a wait
# near its limit from one over it.
within() { # seconds check
  limit=$1
  shift
  while :; do
    looked=$(now)
    pause=$(awk -v t="$looked" -v from="$clicked" -v limit="$limit" 'BEGIN {
      gone = t - from
      if (gone > limit) exit 1
      pause = gone / 10; most = limit / 20
      if (most > 1) most = 1
      if (pause > most) pause = most
      if (pause < 0.1) pause = 0.1
      printf "%.2f", pause }') || return 1
    "$@" && return 0
    sleep "$pause"
  done
}

# Ctrl+Q, or with HOW "close" the close request a window manager's close
# button sends, at 5 s after a start on FOLDER: fails unless the program
# ends within SECONDS with status 0, nothing wrong on its output, no process
# it ran left, and its preferences ($prefs, read by $prefs_check) written
# anew with the folder shown (FOLDER's parent).
quit_at_5s() { # folder seconds [how]
  how=${3:-ctrl+q}
  rm -f "$prefs"
  start_on "$1"
  at_5s
  running=$(descendants)
  sent=$(now)
  if [ "$how" = close ]; then
    python3 "$(dirname "$0")/window_request.py" close "$wid"
  else
    xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
  fi
  await_gone "$pid" "$2" || fail "$how: still running $2 s after it"
  echo "  ended $(seconds_since "$sent") s after it"
  ended_cleanly "$how"
  for p in $running; do
    kill -0 "$p" 2> /dev/null && fail "$how: process $p left running"
  done
  echo "  no process left of those it ran then:" ${running:-none}
  prefs_hold_folder "$how" "$(dirname "$1")"
  echo "  the preferences hold the folder shown"
}

# A start on FOLDER (its subfolder "big" shown, "other" beside it) and a
# click on "other" 5 s later, while "big"'s page is drawn: "other" must be
# shown within 3 s. Then, unless PAGE_SECONDS is 0, back on "big" all COUNT
# thumbnails must be drawn within PAGE_SECONDS, each its own picture; then
# Ctrl+Q. The program and every process it started stay under 1 GB
# resident together throughout.
other_then_whole_page() { # folder count page_seconds
  page_count=$2 page_wait=$3
  start_on "$1"
  sample_memory
  at_5s
  set -- $(folder_button 1)
  clicked=$(now)
  click_at "$1" "$2"
  within 3 other_page_shown || fail "\"other\" not shown 3 s after the click"
  echo "  \"other\" shown by $(echo "$looked - $clicked" | bc) s after the click"
  if [ "$page_wait" -gt 0 ]; then
    echo "back on \"big\":"
    set -- $(folder_button 0)
    clicked=$(now)
    click_at "$1" "$2"
    within "$page_wait" all_drawn "$page_count" ||
      fail "$page_wait s after the click, $(drawn_count "$page_count") of the $page_count" \
        "thumbnails drawn, their mean colours:" $(head -n "$page_count" "$work/cells")
    echo "  all $page_count thumbnails drawn by $(echo "$looked - $clicked" | bc) s after the click"
    under_1gb "the page drawn"
  fi
  xdotool windowfocus --sync "$wid" key ctrl+q 2> /dev/null
  ended_cleanly "the page drawn"
  wait "$sampler"
  under_1gb "the page drawn"
  echo "  peak resident memory of the program and its processes: $(cat "$work/peak") kB"
}

# The mean colour of each of the first 24 thumbnails' cells (the box and
# the gap after it), one per line: those of the page and those that stay
# empty (the 24th is never drawn on pages of at most 16).
cells() {
  shot page
  convert "$work/page.png" -crop "456x129+178+$((8 + menu))" +repage -scale '8x3!' txt:- |
    awk 'NR > 1 { print $3 }' > "$work/cells"
}
cell() { sed -n "$(($1 + 1))p" "$work/cells"; }
# How many of thumbnails 0..COUNT-1 are drawn: their cell is not an empty
# one's.
drawn_count() { # count
  empty=$(cell 23)
  head -n "$1" "$work/cells" | grep -cvx "$empty"
}
# The page of "other": its thumbnail drawn, the 15 boxes after it empty.
other_page_shown() {
  cells
  [ "$(cell 0)" != "$(cell 23)" ] && [ "$(drawn_count 16)" -eq 1 ]
}
# Each of thumbnails 0..COUNT-1 shows its own picture: the inputs' red rises
# with their number, and so does the red of the cells.
own_pictures() { # count
  head -n "$1" "$work/cells" | awk '
    function hex(s,  i, v) { for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1; return v }
    { red = hex(substr($1, 2, 2)); if (NR > 1 && red <= last) rises = "no"; last = red }
    END { exit rises == "no" }'
}
all_drawn() { # count
  cells
  [ "$(drawn_count "$1")" -eq "$1" ] && own_pictures "$1"
}
