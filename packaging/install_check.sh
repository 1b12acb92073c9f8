# The installed program as a desktop sees it: `cmake --install` into a
# scratch prefix, the files in their places (icons at their sizes), the
# desktop entry through desktop-file-validate, the MIME description through
# update-mime-database, then xdg-mime (with the prefix's data only) names
# tree files by extension and by content and the entry as their handler;
# --help, --version and a wrong option from an unrelated folder without a
# display; last, launch_check.sh starts the program through its entry on a
# virtual display and a private session bus.
# usage: sh install_check.sh BUILD_FOLDER WORK_FOLDER
set -u
build=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
prefix="$work/prefix"
id=org.kovrelin.Qjpr
rm -rf "$work" && mkdir -p "$work/elsewhere" "$work/data-home" "$work/config"

fail() {
  echo "FAIL: $*"
  exit 1
}

cmake --install "$build" --prefix "$prefix" > "$work/install.txt" || fail "cmake --install"
entry="$prefix/share/applications/$id.desktop"
for f in bin/kovrelin-browser libexec/kovrelin/kovrelin-decode libexec/kovrelin/kovrelin-decode-movie share/kovrelin/Resources/Kovrelin.rsrc \
         share/kovrelin/Resources/UI_128 share/kovrelin/examples/Patterns/Ripples.kovr \
         share/applications/$id.desktop share/dbus-1/services/$id.service \
         share/mime/packages/$id.xml; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  for icon in apps/$id.png mimetypes/application-x-kovrelin-tree.png; do
    path="$prefix/share/icons/hicolor/${size}x$size/$icon"
    [ -f "$path" ] || fail "no icon $path"
    [ "$(identify -format '%wx%h' "$path")" = "${size}x$size" ] || fail "$path is not $size px"
  done
done
grep -qx "Exec=$prefix/bin/kovrelin-browser %F" "$entry" || fail "the entry's Exec: $(grep ^Exec "$entry")"
grep -qx "Exec=$prefix/bin/kovrelin-browser" "$prefix/share/dbus-1/services/$id.service" ||
  fail "the D-Bus service's Exec"
echo "installed into $prefix"

# A staged install, as the Debian package makes it: the files under DESTDIR,
# the paths inside them without it.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr > "$work/stage.txt" ||
  fail "staged cmake --install"
grep -qx "Exec=/usr/bin/kovrelin-browser %F" "$work/stage/usr/share/applications/$id.desktop" ||
  fail "the staged entry's Exec: $(grep ^Exec "$work/stage/usr/share/applications/$id.desktop")"
grep -qx "Exec=/usr/bin/kovrelin-browser" "$work/stage/usr/share/dbus-1/services/$id.service" ||
  fail "the staged D-Bus service's Exec"
rm -rf "$work/stage"
echo "a staged install names /usr/bin/kovrelin-browser"

# The desktop's data: the prefix's and the system's only, as on a desktop
# without an environment of its own (xdg-mime's generic mode).
export XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$work/data-home"
export XDG_CONFIG_HOME="$work/config"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
out=$(update-mime-database "$prefix/share/mime" 2>&1) || fail "update-mime-database: $out"
[ -z "$out" ] || fail "update-mime-database says: $out"
update-desktop-database "$prefix/share/applications" || fail "update-desktop-database"
echo "desktop-file-validate and update-mime-database accept the entry and the description"

tree="$prefix/share/kovrelin/examples/Patterns/Ripples.kovr"
cp "$tree" "$work/elsewhere/no-extension"
# A compiled-tree file is one component section: the tree file's first one,
# which carries the code that makes a tree file by content.
head -c 14264 "$tree" > "$work/elsewhere/Sub.cp21"
for pair in "$tree|application/x-kovrelin-tree" \
            "$work/elsewhere/no-extension|application/x-kovrelin-tree" \
            "$work/elsewhere/Sub.cp21|application/x-kovrelin-compiled-tree"; do
  file=${pair%|*} want=${pair#*|}
  got=$(xdg-mime query filetype "$file")
  [ "$got" = "$want" ] || fail "xdg-mime query filetype $file gives '$got', not $want"
  echo "xdg-mime: $(basename "$file") is $got"
done
# GIO (GNOME's file manager) by name; it sniffs only a file's first 4 KiB,
# short of the code at byte 14220, so a tree file without its extension is
# not recognised there.
for pair in "$tree|application/x-kovrelin-tree" \
            "$work/elsewhere/Sub.cp21|application/x-kovrelin-compiled-tree"; do
  file=${pair%|*} want=${pair#*|}
  got=$(gio info -a standard::content-type "$file" | sed -n 's/^ *standard::content-type: //p')
  [ "$got" = "$want" ] || fail "gio gives '$got' for $file, not $want"
done
echo "gio names both by their extensions"
got=$(xdg-mime query default application/x-kovrelin-tree)
[ "$got" = "$id.desktop" ] || fail "xdg-mime query default gives '$got'"
echo "xdg-mime: tree files open with $got"

cd "$work/elsewhere"
program="$prefix/bin/kovrelin-browser"
out=$(env -u DISPLAY "$program" --version) || fail "--version failed"
echo "$out" | grep -qx "kovrelin-browser [0-9][0-9.]*" || fail "--version printed '$out'"
out=$(env -u DISPLAY "$program" --help) || fail "--help failed"
echo "$out" | grep -q "^Usage: kovrelin-browser \[OPTION...\] \[FOLDER|FILE...\]" ||
  fail "--help printed '$out'"
for wrong in --frobnicate -x; do
  err=$(env -u DISPLAY "$program" "$wrong" 2>&1 > /dev/null)
  status=$?
  [ "$status" -eq 2 ] || fail "$wrong ended with $status, not 2"
  echo "$err" | grep -q "unknown option '$wrong'" || fail "$wrong said '$err'"
done
# After "--" an argument is a path, whatever it looks like: the program
# goes on to open its window, and without a display says so.
err=$(env -u DISPLAY "$program" -- --frobnicate 2>&1 > /dev/null)
status=$?
[ "$status" -eq 1 ] && echo "$err" | grep -q "no display" ||
  fail "-- --frobnicate ended with $status: $err"
echo "--help, --version, unknown options and -- answer as they should"

# The session bus finds the program's D-Bus service in the prefix through
# XDG_DATA_DIRS; the bus, and so the program it starts, runs from the
# unrelated folder.
sh "$here/../tests/support/on_virtual_display.sh" 1024x768x24 none \
  sh "$here/launch_check.sh" "$prefix" "$work" || exit 1
rm -rf "$prefix"
echo "install_check passed"
