# shellcheck shell=bash
# GNOME for wayland-session.sh (sourced there): the shell headless on one virtual monitor, its
# portal, and with --tray the AppIndicator extension as the notification area.

readonly GNOME_APPINDICATOR=ubuntu-appindicators@ubuntu.com

check_gnome() {
  local tray=$1 program
  for program in gnome-shell gsettings /usr/libexec/xdg-desktop-portal-gnome; do
    command -v "$program" >/dev/null || skip "$program is not installed"
  done
  [ "$tray" = 0 ] || [ -d "/usr/share/gnome-shell/extensions/$GNOME_APPINDICATOR" ] ||
    skip "the AppIndicator extension is not installed"
}

gnome_shell_ready() {
  [ -S "$XDG_RUNTIME_DIR/wayland-0" ] && bus_has org.gnome.Shell &&
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
      --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion
}

gnome_overview_closed() {
  local shell=(--session --dest org.gnome.Shell --object-path /org/gnome/Shell)
  gdbus call "${shell[@]}" --method org.freedesktop.DBus.Properties.Set org.gnome.Shell \
    OverviewActive '<false>' &&
    gdbus call "${shell[@]}" --method org.freedesktop.DBus.Properties.Get org.gnome.Shell \
      OverviewActive | grep -q false
}

start_gnome() {
  local size=$1 tray=$2
  # The settings go to dconf before the shell reads them.
  local extensions="[]"
  [ "$tray" = 0 ] || extensions="['$GNOME_APPINDICATOR']"
  gsettings set org.gnome.shell enabled-extensions "$extensions" &&
    gsettings set org.gnome.shell welcome-dialog-last-shown-version '99' &&
    gsettings set org.gnome.desktop.interface enable-animations false ||
    fail "cannot write GNOME's settings"
  export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=gnome
  gnome-shell --wayland --headless --virtual-monitor "$size" --sm-disable \
    >"$logs/gnome-shell.log" 2>&1 &
  pids+=($!)
  wait_for 30 gnome_shell_ready ||
    skip "gnome-shell cannot start here (see its log: $(tail -3 "$logs/gnome-shell.log"))"
  # The shell opens in its overview; a desktop in use shows its windows.
  wait_for 30 gnome_overview_closed || fail "gnome-shell's overview stays open"
  export WAYLAND_DISPLAY=wayland-0
  # The shell keeps a second X display for its own services; programs get the public one.
  gnome_x_display() {
    sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$logs/gnome-shell.log" | grep .
  }
  wait_for 30 gnome_x_display || fail "gnome-shell's XWayland did not start"
  export DISPLAY XAUTHORITY
  DISPLAY=$(gnome_x_display)
  # XWayland admits only the clients with the cookie the shell wrote.
  XAUTHORITY=$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -1)
  [ -n "$XAUTHORITY" ] || fail "gnome-shell wrote no X authority"
}

start_gnome_portal() {
  /usr/libexec/xdg-desktop-portal-gnome >"$logs/portal-gnome.log" 2>&1 &
  pids+=($!)
  wait_for 30 bus_has org.freedesktop.impl.portal.desktop.gnome ||
    fail "xdg-desktop-portal-gnome did not start"
}

# The AppIndicator extension is the StatusNotifierItem watcher and host.
start_gnome_tray() {
  wait_for 30 bus_has org.kde.StatusNotifierWatcher ||
    fail "the AppIndicator extension did not start"
}
