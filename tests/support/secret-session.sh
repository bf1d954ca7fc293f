#!/usr/bin/env bash
# Runs a command inside a private desktop session for the secret store: a D-Bus session bus
# of its own (no service is started on demand, so only what this script starts answers),
# temporary HOME and XDG folders, and with --keyring a gnome-keyring daemon whose login
# keyring is made and unlocked with a test password; --frozen then stops that daemon, so
# that it holds the secret service's name but never answers. With --no-bus there is no bus at
# all, and a stand-in for D-Bus's "dbus-launch" comes first on PATH: where a program asks
# for a bus anyway, it notes the call in $SECRET_SESSION_AUTOLAUNCH_LOG and leaves a process
# behind, as the bus it would start does. Everything it starts it stops by PID when the
# command ends (the stand-in's leftovers included); the command's exit status is the script's.
#
#   secret-session.sh [--keyring [--frozen] | --no-bus] -- COMMAND [ARGS...]
set -u

keyring=0 frozen=0 bus=1
while [ $# -gt 0 ]; do
  case "$1" in
    --no-bus) bus=0; shift ;;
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
  if [ -f "$root/leftovers" ]; then
    while read -r pid; do kill "$pid" 2>/dev/null; done <"$root/leftovers"
  fi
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

if [ "$bus" = 0 ]; then
  unset DBUS_SESSION_BUS_ADDRESS
  export SECRET_SESSION_AUTOLAUNCH_LOG="$root/autolaunched"
  mkdir -p "$root/bin"
  cat >"$root/bin/dbus-launch" <<EOF
#!/bin/sh
echo "dbus-launch \$*" >>"$root/autolaunched"
sleep 60 </dev/null >/dev/null 2>&1 &
echo \$! >>"$root/leftovers"
exit 1
EOF
  chmod +x "$root/bin/dbus-launch"
  export PATH="$root/bin:$PATH"
  "$@"
  exit $?
fi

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
