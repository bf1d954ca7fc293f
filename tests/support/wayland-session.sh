#!/usr/bin/env bash
# Runs a command inside a private Wayland desktop: headless sway (with XWayland) on a session
# bus of its own, pipewire, the screenshot portal (xdg-desktop-portal with its wlroots
# backend) and, with --tray, waybar showing only its notification area (the StatusNotifierItem
# watcher and host). The desktop lives in fresh PID and mount namespaces with a private /tmp,
# so that everything it starts (bus-activated helpers, Xwayland) ends with it and leaves
# nothing behind. Desktop and command run as the unprivileged user 65534, which sway requires.
#
#   wayland-session.sh [--tray] [--no-portal] [--size WxH] [--share DIR]... [--foreign-file FILE]
#                      -- COMMAND [ARGS...]
#
# --no-portal starts no screenshot portal and lets none be started on demand by the bus.
# --foreign-file FILE plants the empty FILE, writable for all, owned by another user (daemon),
# in the private /tmp before the desktop starts.
# --share DIR makes DIR visible to that user under the session's own folder, whatever the
# modes of the folders above it; every argument and environment value naming DIR is
# rewritten to the new place. The command's exit status is the script's; 77 when the desktop
# cannot be started here (missing programs, no namespaces, not root), so that ctest skips.
set -u

SKIP=77
readonly SESSION_USER=65534
readonly ROOT=/tmp/wayland-session
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self="$here/$(basename "${BASH_SOURCE[0]}")"

skip() { echo "wayland-session: $*; skipped" >&2; exit $SKIP; }
fail() { echo "wayland-session: $*" >&2; exit 1; }

# Polls `check` every 50 ms until `seconds` have passed; false when it never held.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

bus_has() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# Stage 3, as the session user inside the namespaces: the desktop, then the command.
run_desktop() {
  local tray=$1 portal=$2 size=$3; shift 3
  pids=()
  cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do kill "${pids[i]}" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  }
  trap cleanup EXIT
  local logs=$ROOT/logs

  # Without the portal nothing can be started on the bus either: a test's own fake portal
  # then has the name to itself.
  local bus_config=(--session)
  if [ "$portal" = 0 ]; then
    mkdir -p "$ROOT/no-services"
    cat >"$ROOT/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$ROOT/no-services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    bus_config=(--config-file="$ROOT/bus.conf")
  fi
  dbus-daemon "${bus_config[@]}" --nofork --address="unix:path=$XDG_RUNTIME_DIR/bus" \
    >"$logs/dbus.log" 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  wait_for 30 bus_has org.freedesktop.DBus || fail "the session bus did not start"

  cat >"$ROOT/sway.conf" <<EOF
output HEADLESS-1 resolution $size position 0 0 bg #204060 solid_color
xwayland enable
default_border none
default_floating_border none
focus_follows_mouse no
EOF
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$ROOT/sway.conf" >"$logs/sway.log" 2>&1 &
  pids+=($!)
  local sway=$!
  sway_socket() {
    local sock
    for sock in "$XDG_RUNTIME_DIR"/sway-ipc.*."$sway".sock; do
      [ -S "$sock" ] && SWAYSOCK=$sock swaymsg -t get_outputs | grep -q HEADLESS-1 && \
        echo "$sock" && return 0
    done
    return 1
  }
  wait_for 30 sway_socket || fail "sway did not start (see its log: $(tail -3 "$logs/sway.log"))"
  export SWAYSOCK
  SWAYSOCK=$(sway_socket)
  export WAYLAND_DISPLAY
  WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && ls wayland-* | grep -v '\.lock$' | head -1)
  # XWayland starts on the first X client; its socket is there from the start.
  local x
  for x in /tmp/.X11-unix/X*; do [ -S "$x" ] && export DISPLAY=":${x##*/X}"; done
  export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
  dbus-update-activation-environment XDG_CURRENT_DESKTOP WAYLAND_DISPLAY DISPLAY SWAYSOCK \
    PATH HOME XDG_RUNTIME_DIR XDG_SESSION_TYPE >/dev/null 2>&1

  if [ "$portal" = 1 ]; then
    pipewire >"$logs/pipewire.log" 2>&1 &
    pids+=($!)
    wait_for 30 test -S "$XDG_RUNTIME_DIR/pipewire-0" || fail "pipewire did not start"
    printf '[screencast]\noutput_name=HEADLESS-1\nchooser_type=none\n' >"$ROOT/portal-wlr.conf"
    /usr/libexec/xdg-desktop-portal-wlr -c "$ROOT/portal-wlr.conf" >"$logs/portal-wlr.log" 2>&1 &
    pids+=($!)
    wait_for 30 bus_has org.freedesktop.impl.portal.desktop.wlr ||
      fail "xdg-desktop-portal-wlr did not start"
    /usr/libexec/xdg-desktop-portal -r >"$logs/portal.log" 2>&1 &
    pids+=($!)
    wait_for 30 bus_has org.freedesktop.portal.Desktop || fail "xdg-desktop-portal did not start"
  fi

  if [ "$tray" = 1 ]; then
    cat >"$ROOT/waybar.json" <<EOF
{ "layer": "top", "position": "top", "height": 26, "modules-right": ["tray"],
  "tray": { "icon-size": 18, "spacing": 4 } }
EOF
    printf 'window#waybar { background: #303030; }\n' >"$ROOT/waybar.css"
    waybar -c "$ROOT/waybar.json" -s "$ROOT/waybar.css" >"$logs/waybar.log" 2>&1 &
    pids+=($!)
    wait_for 30 bus_has org.kde.StatusNotifierWatcher || fail "waybar's tray did not start"
  fi

  export VELLICOR_SESSION_LOGS=$logs
  "$@"
}

# Stage 2, as root inside the new namespaces: a private /tmp, the session's folders, the
# shared folders, then the session user. A checkout under /tmp is hidden by the private /tmp:
# the shared folders and this script are opened first and reached through their descriptors.
enter_session() {
  local tray=$1 portal=$2 size=$3 shares=$4; shift 4
  local -a args=("$@") from=() to=() opened=()
  local n=0 dir fd script
  IFS=: read -r -a dirs <<<"$shares"
  for dir in "${dirs[@]}"; do
    [ -n "$dir" ] || continue
    exec {fd}<"$dir" || fail "cannot open $dir"
    opened+=("$fd") from+=("$dir") to+=("$ROOT/share/$n")
    n=$((n + 1))
  done
  exec {script}<"$self" || fail "cannot open $self"
  mount -t tmpfs -o mode=1777 tmpfs /tmp || fail "cannot mount a private /tmp"
  if [ -n "${VELLICOR_SESSION_FOREIGN_FILE:-}" ]; then
    install -m 0666 -o daemon -g daemon /dev/null "$VELLICOR_SESSION_FOREIGN_FILE" ||
      fail "cannot plant $VELLICOR_SESSION_FOREIGN_FILE"
  fi
  mkdir -p "$ROOT/run" "$ROOT/home" "$ROOT/share" "$ROOT/logs"
  chmod 0755 "$ROOT"
  chmod 0700 "$ROOT/run"
  chown "$SESSION_USER:$SESSION_USER" "$ROOT" "$ROOT/run" "$ROOT/home" "$ROOT/logs"
  local i j
  for ((i = 0; i < n; ++i)); do
    mkdir -p "${to[i]}"
    mount --bind "/proc/self/fd/${opened[i]}" "${to[i]}" || fail "cannot share ${from[i]}"
    eval "exec ${opened[i]}<&-"
  done
  self=$ROOT/wayland-session.sh
  cat <&"$script" >"$self" || fail "cannot keep this script"
  exec {script}<&-
  # The longest folder first, so that a build inside the source tree keeps its own place.
  for ((i = 0; i < n; ++i)); do
    for ((j = i + 1; j < n; ++j)); do
      if [ ${#from[j]} -gt ${#from[i]} ]; then
        local f=${from[i]} t=${to[i]}
        from[i]=${from[j]} to[i]=${to[j]} from[j]=$f to[j]=$t
      fi
    done
  done
  rewrite() {
    local value=$1 k
    for ((k = 0; k < n; ++k)); do value=${value//"${from[k]}"/"${to[k]}"}; done
    printf '%s' "$value"
  }
  for ((i = 0; i < ${#args[@]}; ++i)); do args[i]=$(rewrite "${args[i]}"); done
  local -a environment=(PATH="$PATH" HOME="$ROOT/home" XDG_RUNTIME_DIR="$ROOT/run"
    LANG=C.UTF-8 USER=nobody LOGNAME=nobody)
  local name
  for name in $(compgen -e); do
    case "$name" in
      ASAN_OPTIONS | LSAN_OPTIONS | UBSAN_OPTIONS | TSAN_OPTIONS | QT_* | VELLICOR_* | GTEST_*)
        environment+=("$name=$(rewrite "${!name}")") ;;
    esac
  done
  cd "$ROOT/home" || fail "no home"
  exec setpriv --reuid=$SESSION_USER --regid=$SESSION_USER --clear-groups \
    env -i "${environment[@]}" bash "$self" --stage-desktop "$tray" "$portal" "$size" -- "${args[@]}"
}

case "${1:-}" in
  --stage-session) shift; s=("$1" "$2" "$3" "$4"); shift 5; enter_session "${s[@]}" "$@"; exit ;;
  --stage-desktop) shift; s=("$1" "$2" "$3"); shift 4; run_desktop "${s[@]}" "$@"; exit ;;
esac

tray=0 portal=1 size=1024x768 shares=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tray) tray=1; shift ;;
    --no-portal) portal=0; shift ;;
    --size) size=$2; shift 2 ;;
    --share) shares="$shares:$(cd "$2" && pwd)"; shift 2 ;;
    --foreign-file) export VELLICOR_SESSION_FOREIGN_FILE=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || fail "no command given"

[ "$(id -u)" -eq 0 ] || skip "the desktop needs root to enter its namespaces"
for program in unshare setpriv dbus-daemon dbus-send dbus-update-activation-environment sway \
  swaymsg Xwayland; do
  command -v "$program" >/dev/null || skip "$program is not installed"
done
if [ "$portal" = 1 ]; then
  for program in pipewire /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr; do
    command -v "$program" >/dev/null || skip "$program is not installed"
  done
fi
[ "$tray" = 0 ] || command -v waybar >/dev/null || skip "waybar is not installed"
unshare --pid --fork --mount --mount-proc --propagation private true 2>/dev/null ||
  skip "no PID and mount namespaces here"

exec unshare --pid --fork --kill-child --mount --mount-proc --propagation private \
  bash "$self" --stage-session "$tray" "$portal" "$size" "$shares" -- "$@"
