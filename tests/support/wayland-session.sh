#!/usr/bin/env bash
# Runs a command inside a private Wayland desktop on a session bus of its own: by default
# headless sway (with XWayland), pipewire, the screenshot portal (xdg-desktop-portal with its
# wlroots backend) and, with --tray, waybar showing only its notification area (the
# StatusNotifierItem watcher and host). --desktop gnome and --desktop kde start those desktops
# instead (wayland-session-gnome.sh, wayland-session-kde.sh). The desktop lives in fresh PID and
# mount namespaces with a private /tmp, so that everything it starts (bus-activated helpers,
# Xwayland) ends with it and leaves nothing behind. Desktop and command run as the unprivileged
# user 65534, which sway requires.
#
#   wayland-session.sh [--desktop sway|gnome|kde] [--tray] [--no-portal] [--size WxH]
#                      [--screenshot-permission yes|no] [--share DIR]... [--foreign-file FILE]
#                      -- COMMAND [ARGS...]
#
# --no-portal starts no screenshot portal and lets none be started on demand by the bus (sway
# only: the other desktops start their helpers on demand).
# --screenshot-permission stores that answer for programs without an app id in the portal's
# permission store before the command starts; without it the desktop asks (GNOME).
# --foreign-file FILE plants the empty FILE, writable for all, owned by another user (daemon),
# in the private /tmp before the desktop starts.
# The command sees VELLICOR_SESSION_DESKTOP (sway, gnome or kde) and VELLICOR_SESSION_LOGS (the
# desktop's logs).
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

# The session bus; without the portal nothing can be started on it either: a test's own fake
# portal then has the name to itself.
start_session_bus() {
  local portal=$1 bus_config=(--session)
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
}

# An empty system bus of the session's own, which the big desktops look for (logind, accounts,
# colour management: nobody answers there, and they do without).
start_system_bus() {
  cat >"$ROOT/system-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$ROOT/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$ROOT/system-bus.conf" --nofork >"$logs/system-dbus.log" 2>&1 &
  pids+=($!)
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$ROOT/system-bus"
  wait_for 30 test -S "$ROOT/system-bus" || fail "the system bus did not start"
}

start_sway() {
  local size=$1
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
}

start_sway_portal() {
  pipewire >"$logs/pipewire.log" 2>&1 &
  pids+=($!)
  wait_for 30 test -S "$XDG_RUNTIME_DIR/pipewire-0" || fail "pipewire did not start"
  printf '[screencast]\noutput_name=HEADLESS-1\nchooser_type=none\n' >"$ROOT/portal-wlr.conf"
  /usr/libexec/xdg-desktop-portal-wlr -c "$ROOT/portal-wlr.conf" >"$logs/portal-wlr.log" 2>&1 &
  pids+=($!)
  wait_for 30 bus_has org.freedesktop.impl.portal.desktop.wlr ||
    fail "xdg-desktop-portal-wlr did not start"
}

start_sway_tray() {
  cat >"$ROOT/waybar.json" <<EOF
{ "layer": "top", "position": "top", "height": 26, "modules-right": ["tray"],
  "tray": { "icon-size": 18, "spacing": 4 } }
EOF
  printf 'window#waybar { background: #303030; }\n' >"$ROOT/waybar.css"
  waybar -c "$ROOT/waybar.json" -s "$ROOT/waybar.css" >"$logs/waybar.log" 2>&1 &
  pids+=($!)
  wait_for 30 bus_has org.kde.StatusNotifierWatcher || fail "waybar's tray did not start"
}

# The answer the portal keeps for screenshots of programs without an app id (the portal names
# a program by its desktop file's id; ours, started from a shell, has none).
preset_screenshot_permission() {
  gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
    --object-path /org/freedesktop/impl/portal/PermissionStore \
    --method org.freedesktop.impl.portal.PermissionStore.SetPermission \
    screenshot true screenshot "" "['$1']" >/dev/null ||
    fail "cannot store the screenshot permission"
}

# Stage 3, as the session user inside the namespaces: the desktop, then the command.
run_desktop() {
  local desktop=$1 tray=$2 portal=$3 size=$4 permission=$5; shift 5
  pids=()
  cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do kill "${pids[i]}" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  }
  trap cleanup EXIT
  logs=$ROOT/logs
  [ "$desktop" = sway ] || source "$ROOT/wayland-session-$desktop.sh"

  start_session_bus "$portal"
  [ "$desktop" = sway ] || start_system_bus
  "start_$desktop" "$size" "$tray"
  dbus-update-activation-environment XDG_CURRENT_DESKTOP WAYLAND_DISPLAY DISPLAY SWAYSOCK \
    XAUTHORITY PATH HOME XDG_RUNTIME_DIR XDG_SESSION_TYPE DBUS_SYSTEM_BUS_ADDRESS >/dev/null 2>&1

  if [ "$portal" = 1 ]; then
    "start_${desktop}_portal"
    /usr/libexec/xdg-desktop-portal -r >"$logs/portal.log" 2>&1 &
    pids+=($!)
    wait_for 30 bus_has org.freedesktop.portal.Desktop || fail "xdg-desktop-portal did not start"
  fi
  [ -z "$permission" ] || preset_screenshot_permission "$permission"
  [ "$tray" = 0 ] || "start_${desktop}_tray"

  export VELLICOR_SESSION_LOGS=$logs VELLICOR_SESSION_DESKTOP=$desktop
  "$@"
}

# Stage 2, as root inside the new namespaces: a private /tmp, the session's folders, the
# shared folders, then the session user. A checkout under /tmp is hidden by the private /tmp:
# the shared folders and these scripts are opened first and reached through their descriptors.
enter_session() {
  local desktop=$1 tray=$2 portal=$3 size=$4 permission=$5 shares=$6; shift 6
  local -a args=("$@") from=() to=() opened=()
  local n=0 dir fd script part=""
  IFS=: read -r -a dirs <<<"$shares"
  for dir in "${dirs[@]}"; do
    [ -n "$dir" ] || continue
    exec {fd}<"$dir" || fail "cannot open $dir"
    opened+=("$fd") from+=("$dir") to+=("$ROOT/share/$n")
    n=$((n + 1))
  done
  exec {script}<"$self" || fail "cannot open $self"
  if [ "$desktop" != sway ]; then
    exec {part}<"$here/wayland-session-$desktop.sh" || fail "cannot open the $desktop part"
  fi
  mount -t tmpfs -o mode=1777 tmpfs /tmp || fail "cannot mount a private /tmp"
  if [ -n "${VELLICOR_SESSION_FOREIGN_FILE:-}" ]; then
    install -m 0666 -o daemon -g daemon /dev/null "$VELLICOR_SESSION_FOREIGN_FILE" ||
      fail "cannot plant $VELLICOR_SESSION_FOREIGN_FILE"
  fi
  # XWayland of GNOME and KDE expects the X sockets' folder to be there, as the system makes it.
  [ "$desktop" = sway ] || install -d -m 1777 /tmp/.X11-unix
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
  if [ -n "$part" ]; then
    cat <&"$part" >"$ROOT/wayland-session-$desktop.sh" || fail "cannot keep the $desktop part"
    exec {part}<&-
  fi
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
    env -i "${environment[@]}" bash "$self" --stage-desktop "$desktop" "$tray" "$portal" "$size" \
    "$permission" -- "${args[@]}"
}

case "${1:-}" in
  --stage-session)
    shift; s=("$1" "$2" "$3" "$4" "$5" "$6"); shift 7; enter_session "${s[@]}" "$@"; exit ;;
  --stage-desktop) shift; s=("$1" "$2" "$3" "$4" "$5"); shift 6; run_desktop "${s[@]}" "$@"; exit ;;
esac

desktop=sway tray=0 portal=1 size=1024x768 permission="" shares=""
while [ $# -gt 0 ]; do
  case "$1" in
    --desktop) desktop=$2; shift 2 ;;
    --tray) tray=1; shift ;;
    --no-portal) portal=0; shift ;;
    --size) size=$2; shift 2 ;;
    --screenshot-permission) permission=$2; shift 2 ;;
    --share) shares="$shares:$(cd "$2" && pwd)"; shift 2 ;;
    --foreign-file) export VELLICOR_SESSION_FOREIGN_FILE=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || fail "no command given"
case "$desktop" in sway | gnome | kde) ;; *) fail "no desktop called $desktop" ;; esac
case "$permission" in "" | yes | no) ;; *) fail "the screenshot permission is yes or no" ;; esac
[[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || fail "the size is WIDTHxHEIGHT"
[ "$portal" = 1 ] || [ "$desktop" = sway ] || fail "--no-portal is for sway"

[ "$(id -u)" -eq 0 ] || skip "the desktop needs root to enter its namespaces"
for program in unshare setpriv dbus-daemon dbus-send dbus-update-activation-environment; do
  command -v "$program" >/dev/null || skip "$program is not installed"
done
[ -z "$permission" ] || command -v gdbus >/dev/null || skip "gdbus is not installed"
[ "$portal" = 0 ] || command -v /usr/libexec/xdg-desktop-portal >/dev/null ||
  skip "xdg-desktop-portal is not installed"
if [ "$desktop" = sway ]; then
  for program in sway swaymsg Xwayland; do
    command -v "$program" >/dev/null || skip "$program is not installed"
  done
  if [ "$portal" = 1 ]; then
    for program in pipewire /usr/libexec/xdg-desktop-portal-wlr; do
      command -v "$program" >/dev/null || skip "$program is not installed"
    done
  fi
  [ "$tray" = 0 ] || command -v waybar >/dev/null || skip "waybar is not installed"
else
  source "$here/wayland-session-$desktop.sh"
  "check_$desktop" "$tray"
fi
unshare --pid --fork --mount --mount-proc --propagation private true 2>/dev/null ||
  skip "no PID and mount namespaces here"

exec unshare --pid --fork --kill-child --mount --mount-proc --propagation private \
  bash "$self" --stage-session "$desktop" "$tray" "$portal" "$size" "$permission" "$shares" -- "$@"
