#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that a desktop finds the program there:
# the executable with its version record, its desktop entry, and the entry's icon in both
# sizes.
#
#   install-test.sh BUILD_DIR
set -euo pipefail

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null

fail() { echo "install-test: $*" >&2; exit 1; }
entry="$prefix/share/applications/vellicor.desktop"
[ -f "$entry" ] || fail "no desktop entry"
field() { sed -n "s/^$1=//p" "$entry"; }
[ "$(sed -n 1p "$entry")" = "[Desktop Entry]" ] || fail "entry does not start with its group"
[ "$(field Type)" = Application ] || fail "entry is not an application"
[ "$(field Name)" = "Vellicor for Korvane" ] || fail "entry names $(field Name)"
exec_name=$(field Exec)
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
record=$(readelf -n "$prefix/bin/$exec_name")
for text in '"version":"1.6.1.0"' '"ProductName":"Vellicor for Korvane"' \
  '"FileVersion":"Version 1.6.1 [2003-01-13]"' '"OriginalFilename":"Vellicor for Korvane.EXE"'; do
  grep -qF "$text" <<<"$record" || fail "the version record lacks $text"
done
for size in 16 32; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$(field Icon).png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon for Icon=$(field Icon)"
  # Width and height of a PNG are the two big-endian words at offset 16.
  dimensions=$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')
  [ "$dimensions" = "0 0 0 $size 0 0 0 $size" ] || fail "$icon is not ${size}x${size}"
done
echo "install-test: installed program, version record, desktop entry and icons found"
