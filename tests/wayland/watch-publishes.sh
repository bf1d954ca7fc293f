#!/usr/bin/env bash
# The export routine's own capture in a Wayland session, end to end: vellicor-bench watch takes
# the screen through the portal at the next due minute, and the update publishes its GIF image
# to an FTP server on loopback. The capture holds what grim reads from the compositor.
#
#   watch-publishes.sh BENCH FTP_SERVER TEST_WINDOW
set -u
bench=$1 server=$2 window=$3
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

QT_QPA_PLATFORM=wayland QT_WAYLAND_DISABLE_WINDOWDECORATION=1 \
  "$window" "Vellicor native test window" 3366cc &
pids+=($!)
for _ in $(seq 200); do
  swaymsg -t get_tree | grep -q '"name": "Vellicor native test window"' && break
  sleep 0.05
done

mkfifo "$dir/port"
/usr/bin/python3 "$server" --root "$dir/ftp" >"$dir/port" &
pids+=($!)
read -r -t 20 port <"$dir/port" || fail "the FTP server did not start"

# Through the next minute's capture and its update.
seconds=$((60 - 10#$(date +%S) + 15))
"$bench" watch --capture "$dir/capture.bmp" --image "$dir/image.gif" \
  --remote "127.0.0.1:$port" --capture-interval 1 --seconds "$seconds" >"$dir/log.txt" 2>&1 ||
  fail "watch failed"
grim -o HEADLESS-1 "$dir/grim.png" || fail "grim failed"

[ -s "$dir/ftp/image.gif" ] || fail "nothing was published"
cmp -s "$dir/image.gif" "$dir/ftp/image.gif" || fail "the published image differs from the written one"
[ "$(/usr/bin/convert "$dir/capture.bmp" -format '%w %h' info:)" = "1024 768" ] ||
  fail "the capture is not the screen's size"
[ "$(/usr/bin/convert "$dir/capture.bmp" rgb:- | md5sum)" = \
  "$(/usr/bin/convert "$dir/grim.png" rgb:- | md5sum)" ] || fail "the capture differs from grim's picture"
echo "published $(stat -c %s "$dir/ftp/image.gif") bytes"
