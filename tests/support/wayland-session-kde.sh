# shellcheck shell=bash
# KDE Plasma for wayland-session.sh (sourced there): KWin on a virtual output with XWayland,
# the KDE portal, and with --tray plasmashell as the notification area.

check_kde() {
  local tray=$1 program
  for program in kwin_wayland /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde; do
    command -v "$program" >/dev/null || skip "$program is not installed"
  done
  [ "$tray" = 0 ] || command -v plasmashell >/dev/null || skip "plasmashell is not installed"
}

# The installed KWin carries a file capability (to raise its limits); where the bounding set
# lacks it the kernel refuses to run it at all, and a copy, which carries none, runs instead.
kwin_program() {
  if kwin_wayland --version >/dev/null 2>&1; then
    echo kwin_wayland
  else
    cp "$(command -v kwin_wayland)" "$ROOT/kwin_wayland" && echo "$ROOT/kwin_wayland"
  fi
}

start_kde() {
  local size=$1 kwin
  kwin=$(kwin_program) || fail "cannot copy kwin_wayland"
  export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=KDE
  export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
  "$kwin" --virtual --width "${size%x*}" --height "${size#*x}" --xwayland --no-lockscreen \
    --socket wayland-0 >"$logs/kwin.log" 2>&1 &
  pids+=($!)
  local kwin_pid=$!
  kwin_ready() { [ -S "$XDG_RUNTIME_DIR/wayland-0" ] && bus_has org.kde.KWin; }
  wait_for 30 kwin_ready ||
    skip "kwin_wayland cannot start here (see its log: $(tail -3 "$logs/kwin.log"))"
  export WAYLAND_DISPLAY=wayland-0
  # The display of the XWayland that KWin started (it may pass over sockets it finds taken).
  kwin_x_display() {
    ps -o args= --ppid "$kwin_pid" | sed -n 's/^[^ ]*Xwayland \(:[0-9]*\) .*/\1/p' | grep .
  }
  wait_for 30 kwin_x_display || fail "KWin's XWayland did not start"
  export DISPLAY
  DISPLAY=$(kwin_x_display)
}

start_kde_portal() {
  /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde >"$logs/portal-kde.log" 2>&1 &
  pids+=($!)
  wait_for 30 bus_has org.freedesktop.impl.portal.desktop.kde ||
    fail "xdg-desktop-portal-kde did not start"
}

# The StatusNotifierItem watcher is a module of kded, which the session manager would have it
# load; plasmashell's system tray is the host.
start_kde_tray() {
  gdbus call --session --dest org.kde.kded5 --object-path /kded \
    --method org.kde.kded5.loadModule statusnotifierwatcher >/dev/null &&
    wait_for 30 bus_has org.kde.StatusNotifierWatcher || fail "kded's tray watcher did not start"
  plasmashell --no-respawn >"$logs/plasmashell.log" 2>&1 &
  pids+=($!)
  tray_host_registered() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher \
      --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
      org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered | grep -q true
  }
  wait_for 30 tray_host_registered || fail "plasmashell's system tray did not start"
}
