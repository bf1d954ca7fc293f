#!/usr/bin/env bash
# Checks what an installation of Vellicor under PREFIX gives a desktop: the executable with its
# version record; a desktop entry that names it by its installed path, a software catalogue
# description and a manual page that their validators accept; the entry's icon at every size of the theme and as a scalable drawing, all
# of one picture; the user unit of the headless export.
#
#   check-installed.sh PREFIX
set -euo pipefail

prefix=$1
fail() { echo "check-installed: $*" >&2; exit 1; }

entry="$prefix/share/applications/vellicor.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
field() { sed -n "s/^$1=//p" "$entry"; }
[ "$(field Name)" = "Vellicor for Korvane" ] || fail "entry names $(field Name)"
[ "$(field Categories)" = "Network;FileTransfer;" ] || fail "entry's categories: $(field Categories)"
# The entry names the program by its absolute path where the install put it (the prefix, or /usr
# in a package), as KDE Plasma requires of a program it lets list and raise other windows.
exec_path=$(field Exec)
[[ "$exec_path" =~ ^(/usr|$prefix)/bin/vellicor$ ]] || fail "Exec=$exec_path is not the installed program's path"
[ -x "$prefix/bin/vellicor" ] || fail "no installed program at $prefix/bin/vellicor"
[ "$(field X-KDE-Wayland-Interfaces)" = org_kde_plasma_window_management ] ||
  fail "the entry does not ask KDE Plasma for its window management: $(field X-KDE-Wayland-Interfaces)"
record=$(readelf -n "$prefix/bin/vellicor")
for text in '"version":"1.6.1.0"' '"ProductName":"Vellicor for Korvane"' \
  '"FileVersion":"Version 1.6.1 [2003-01-13]"' '"OriginalFilename":"Vellicor for Korvane.EXE"'; do
  grep -qF "$text" <<<"$record" || fail "the version record lacks $text"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
icons="$prefix/share/icons/hicolor"
for size in 16 32 48 64 128 256; do
  icon="$icons/${size}x${size}/apps/$(field Icon).png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon for Icon=$(field Icon)"
  # Width and height of a PNG are the two big-endian words at offset 16.
  dimensions=$(od -An -tu1 -j16 -N8 "$icon" |
    awk '{ print $1 * 2^24 + $2 * 2^16 + $3 * 2^8 + $4 "x" $5 * 2^24 + $6 * 2^16 + $7 * 2^8 + $8 }')
  [ "$dimensions" = "${size}x${size}" ] || fail "$icon is $dimensions, not ${size}x${size}"
done
# The same picture at every size: the smooth pictures differ from the largest one scaled down
# by rounding only (under 3 % of full scale on average), and so does the scalable drawing.
largest="$icons/256x256/apps/$(field Icon).png"
same_picture() { # REFERENCE PICTURE
  local difference
  # compare prints the difference on standard error and exits 1 when there is any.
  difference=$({ compare -metric MAE "$1" "$2" null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/')
  awk -v d="$difference" 'BEGIN { exit !(d < 0.03) }' || fail "$2 differs by $difference from $1"
}
for size in 48 64 128; do
  convert "$largest" -resize "${size}x${size}" "$work/scaled-$size.png"
  same_picture "$work/scaled-$size.png" "$icons/${size}x${size}/apps/$(field Icon).png"
done
drawing="$icons/scalable/apps/$(field Icon).svg"
[ -f "$drawing" ] || fail "no scalable icon for Icon=$(field Icon)"
rsvg-convert -w 256 -h 256 "$drawing" -o "$work/drawing.png" || fail "$drawing does not render"
same_picture "$largest" "$work/drawing.png"

metainfo="$prefix/share/metainfo/org.vellicor.vellicor.metainfo.xml"
[ -f "$metainfo" ] || fail "no metainfo file"
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.txt" ||
  fail "appstreamcli refuses $metainfo: $(cat "$work/appstream.txt")"
grep -qF '<launchable type="desktop-id">vellicor.desktop</launchable>' "$metainfo" ||
  fail "the metainfo file does not launch the desktop entry"

manual="$prefix/share/man/man1/vellicor.1.gz"
[ -f "$manual" ] || fail "no manual page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has faults: $warnings"
page=$(MANWIDTH=200 man -l "$manual" 2>/dev/null | col -b)
for option in --help --version --minimized --headless; do
  grep -qE "^ *$option( |$)" <<<"$page" || fail "the manual page does not describe $option"
done
# The page's header carries the build's date and the program's version.
zcat "$manual" | head -n 1 | grep -qE '^\.TH VELLICOR 1 "[0-9]{4}-[0-9]{2}-[0-9]{2}" "Vellicor 1\.6\.1" ' ||
  fail "the manual page does not carry the build's date and version"

unit="$prefix/lib/systemd/user/vellicor-headless.service"
[ -f "$unit" ] || fail "no user unit"
# The unit names the program where the install put it: the prefix, or /usr in a package.
grep -qxE "ExecStart=(/usr|$prefix)/bin/vellicor --headless" "$unit" ||
  fail "the unit does not run the headless export"
echo "check-installed: program, version record, desktop entry, icons, metainfo, manual page and user unit in $prefix"
