#!/usr/bin/env bash
# Runs a command inside a private X session: Xvfb on a free display, the openbox window
# manager (none with --no-wm) and, with --tray, the trayer notification area. Everything it
# starts it stops by PID when the command ends; the command's exit status is the script's.
#
#   x-session.sh [--tray] [--no-wm] [--depth 8|16|24] [--size WxH] -- COMMAND [ARGS...]
set -u

tray=0 wm=1 depth=24 size=1280x1024
while [ $# -gt 0 ]; do
  case "$1" in
    --tray) tray=1; shift ;;
    --no-wm) wm=0; shift ;;
    --depth) depth=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done

pids=()
runtime=""
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  [ -z "$runtime" ] || rm -rf "$runtime"
}
trap cleanup EXIT

# A runtime folder of the session's own, as a login has, unless one is given: the program's
# socket and the export routine's lock are then the session's, not shared with the sessions
# of tests that run beside it.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime=$(mktemp -d) && export XDG_RUNTIME_DIR=$runtime
fi

fifo=$(mktemp -u)
mkfifo "$fifo"
# -noreset: the server otherwise resets whenever its last client leaves, and a client that
# connects meanwhile (the window manager, while a look at the root window just ended) fails.
Xvfb -displayfd 3 -screen 0 "${size}x${depth}" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 display <"$fifo"
rm -f "$fifo"
if [ -z "${display:-}" ]; then echo "x-session: Xvfb did not start" >&2; exit 1; fi
export DISPLAY=":$display"
# Started from a Wayland desktop, programs would otherwise talk to that compositor: the tests
# here are about X11. A platform a test chose (offscreen) is kept.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
case "${QT_QPA_PLATFORM:-}" in
  "" | *wayland*) export QT_QPA_PLATFORM=xcb ;;
esac

# Waits up to 60 s for `look` to succeed while the process `pid` runs; says why not.
await() {
  local what=$1 pid=$2 look=$3 deadline=$((SECONDS + 60))
  until eval "$look"; do
    kill -0 "$pid" 2>/dev/null || { echo "x-session: $what ended before it was ready" >&2; return 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "x-session: $what not ready within 60 s" >&2; return 1; }
    sleep 0.05
  done
}

if [ "$wm" = 1 ]; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  # The window manager names its check window on the root once it manages the screen.
  await openbox $! "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
    exit 1
fi

if [ "$tray" = 1 ]; then
  trayer --edge top --align right --widthtype pixel --width 200 --height 24 >/dev/null 2>&1 &
  pids+=($!)
  await trayer $! "xwininfo -root -tree 2>/dev/null | grep -qi trayer" || exit 1
fi

"$@"
