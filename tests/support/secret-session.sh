#!/usr/bin/env bash
# Runs a command inside a private desktop session for the secret store: a D-Bus session bus
# of its own (no service is started on demand, so only what this script starts answers),
# temporary HOME and XDG folders, and with --keyring a gnome-keyring daemon whose login
# keyring is made and unlocked with a test password; --frozen then stops that daemon, so
# that it holds the secret service's name but never answers. Everything it starts it stops
# by PID when the command ends; the command's exit status is the script's.
#
#   secret-session.sh [--keyring [--frozen]] -- COMMAND [ARGS...]
set -u

keyring=0 frozen=0
while [ $# -gt 0 ]; do
  case "$1" in
    --keyring) keyring=1; shift ;;
    --frozen) frozen=1; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done

root=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$root"
}
trap cleanup EXIT

mkdir -p "$root"/{home,data,config,cache,run}
chmod 700 "$root/run"
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config"
export XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run"
# The secret store picks its backend from the desktop; without these it asks the Secret Service.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION \
  KDE_SESSION_VERSION QTKEYCHAIN_BACKEND

cat >"$root/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$root/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
fifo="$root/address"
mkfifo "$fifo"
dbus-daemon --config-file="$root/bus.conf" --nofork --print-address=3 3>"$fifo" \
  >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 address <"$fifo"
if [ -z "${address:-}" ]; then echo "secret-session: dbus-daemon did not start" >&2; exit 1; fi
export DBUS_SESSION_BUS_ADDRESS="$address"

if [ "$keyring" = 1 ]; then
  printf '%s' 'vellicor-test-keyring' |
    gnome-keyring-daemon --foreground --components=secrets --unlock >/dev/null 2>&1 &
  pids+=($!)
  owned=0
  for _ in $(seq 400); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q 'boolean true'; then
      owned=1
      break
    fi
    sleep 0.05
  done
  if [ "$owned" = 0 ]; then echo "secret-session: the keyring did not start" >&2; exit 1; fi
  if [ "$frozen" = 1 ]; then kill -STOP "${pids[-1]}"; fi
fi

"$@"
