#!/usr/bin/env bash
# The export routine's own capture in a Wayland session, end to end: vellicor-bench watch takes
# the screen through the portal at the next due minute, and the update publishes its GIF image
# to an FTP server on loopback. The capture holds what the desktop's own screenshot shows
# (screen-picture.py: grim on sway, the shell's on GNOME, the portal's on KDE).
#
#   watch-publishes.sh BENCH FTP_SERVER TEST_WINDOW
set -u
bench=$1 server=$2 window=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$(mktemp -d)
mkdir "$dir/ftp"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "watch-publishes: $*" >&2; cat "$dir/log.txt" >&2 2>/dev/null; exit 1; }

# KDE's portal keeps its pictures in ~/Pictures and gives up where there is none.
mkdir -p "$HOME/Pictures"
QT_QPA_PLATFORM=wayland QT_WAYLAND_DISABLE_WINDOWDECORATION=1 \
  "$window" "Vellicor native test window" 3366cc &
pids+=($!)
# Until the window is on the screen: in sway's tree, or in the other desktops' picture.
window_shown() {
  if [ "${VELLICOR_SESSION_DESKTOP:-sway}" = sway ]; then
    swaymsg -t get_tree | grep -q '"name": "Vellicor native test window"'
  else
    /usr/bin/python3 "$here/screen-picture.py" "$dir/shown.png" &&
      /usr/bin/convert "$dir/shown.png" -format %c histogram:info:- | grep -qi '#3366CC'
  fi
}
shown=0
for _ in $(seq 200); do
  window_shown && shown=1 && break
  sleep 0.1
done
[ "$shown" = 1 ] || fail "the test window did not show"

mkfifo "$dir/port"
/usr/bin/python3 "$server" --root "$dir/ftp" >"$dir/port" &
pids+=($!)
read -r -t 20 port <"$dir/port" || fail "the FTP server did not start"

# Through the next minute's capture and its update.
seconds=$((60 - 10#$(date +%S) + 15))
"$bench" watch --capture "$dir/capture.bmp" --image "$dir/image.gif" \
  --remote "127.0.0.1:$port" --capture-interval 1 --seconds "$seconds" >"$dir/log.txt" 2>&1 ||
  fail "watch failed"
/usr/bin/python3 "$here/screen-picture.py" "$dir/screen.png" || fail "no picture of the screen"

[ -s "$dir/ftp/image.gif" ] || fail "nothing was published"
cmp -s "$dir/image.gif" "$dir/ftp/image.gif" || fail "the published image differs from the written one"
[ "$(/usr/bin/convert "$dir/capture.bmp" -format '%w %h' info:)" = "1024 768" ] ||
  fail "the capture is not the screen's size"
[ "$(/usr/bin/convert "$dir/capture.bmp" rgb:- | md5sum)" = \
  "$(/usr/bin/convert "$dir/screen.png" rgb:- | md5sum)" ] ||
  fail "the capture differs from the screen"
echo "published $(stat -c %s "$dir/ftp/image.gif") bytes"
