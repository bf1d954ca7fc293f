#!/usr/bin/env bash
# The dialog coming forward on KDE, as KWin's focus shows it: a second start from a launcher
# brings forward the dialog the user minimised (in KWin, which the program does not learn), and
# Open from the notification-area icon brings back the dialog hidden behind it.
# The launcher is the focus probe, which hands out a token for its own window as a launcher
# does for the program it starts. Run with --tray.
#
#   come-forward.sh VELLICOR FOCUS_PROBE
set -u
vellicor=$1 probe=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$(mktemp -d)
readonly DIALOG="Vellicor for Korvane" LAUNCHER="Launcher"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "come-forward: $*" >&2; cat "$dir/vellicor.log" >&2 2>/dev/null; exit 1; }
window_is() { /usr/bin/python3 "$here/desktop-window.py" "$@"; }

export XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state QT_QPA_PLATFORM=wayland
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset XDG_ACTIVATION_TOKEN

start_running() {
  "$vellicor" "$@" >>"$dir/vellicor.log" 2>&1 &
  running=$!
  pids+=("$running")
}
# Polls `check` every 100 ms for at most 30 s; false when it never held.
wait_until() {
  local deadline=$((SECONDS + 30))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The launcher: the focus probe, which tells each change of its focus and hands out tokens.
mkfifo "$dir/launcher-in"
"$probe" "$LAUNCHER" <"$dir/launcher-in" >"$dir/launcher-out" &
pids+=($!)
exec {launcher}>"$dir/launcher-in"
launcher_is() {
  grep -E '^(active|inactive)$' "$dir/launcher-out" | tail -1 | grep -qx "$1"
}
more_tokens_than() { [ "$(grep -c '^token ' "$dir/launcher-out")" -gt "$1" ]; }

# A token that KWin granted the launcher, asked for while it is in front (as the user clicks it
# to start the program again); false when the focus moved on meanwhile and KWin refused it.
launcher_token() {
  local given
  window_is raise "$LAUNCHER" && wait_until launcher_is active || return 1
  given=$(grep -c '^token ' "$dir/launcher-out")
  echo token >&"$launcher"
  wait_until more_tokens_than "$given" || return 1
  token=$(sed -n 's/^token //p' "$dir/launcher-out" | tail -1)
  launcher_is active && [ -n "$token" ] && [[ "$token" != not-granted* ]]
}

# A second start from the launcher, with the token it was given for it.
start_again() {
  # KWin refuses a token while the focus is still on its way to the launcher; on a busy machine
  # that can take several rounds of raising it.
  local deadline=$((SECONDS + 90))
  until launcher_token; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the launcher was granted no token"
    sleep 0.1
  done
  XDG_ACTIVATION_TOKEN=$token timeout 30 "$vellicor" >>"$dir/vellicor.log" 2>&1 ||
    fail "the second start did not end well"
}
stop_running() { kill "$running" && wait "$running"; }

# The program's icon as the watcher lists it: "name/path" or "name@/path".
registered_item() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    RegisteredStatusNotifierItems | grep -o "'[^']*'" | head -1 | tr -d "'" | grep .
}
wait_for_item() {
  local _ item
  for _ in $(seq 300); do
    item=$(registered_item) && echo "$item" && return 0
    sleep 0.1
  done
  return 1
}

wait_until launcher_is active || fail "the launcher's window did not come up"

# A second start brings forward the dialog the user minimised.
start_running
# The user clicks the new dialog (KWin may keep a window started without a token behind).
dialog_in_front() { window_is raise "$DIALOG" && window_is active "$DIALOG" 5; }
wait_until dialog_in_front && wait_until launcher_is inactive || fail "the dialog did not open"
window_is minimise "$DIALOG" && window_is inactive "$DIALOG" || fail "the dialog was not minimised"
start_again
window_is active "$DIALOG" || fail "a second start did not bring the minimised dialog forward"
stop_running

# Open from the icon brings back the dialog hidden behind it.
start_running --minimized
item=$(wait_for_item) || fail "the icon did not register"
window_is inactive "$DIALOG" || fail "the dialog is in front while it is hidden"
name=${item%%/*} path=/${item#*/}
gdbus call --session --dest "${name%@}" --object-path "$path" \
  --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null || fail "the icon did not answer"
window_is active "$DIALOG" || fail "Open from the icon did not bring the dialog forward"
stop_running
echo "the dialog came forward"
