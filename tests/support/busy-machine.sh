#!/usr/bin/env bash
# Runs COMMAND while every core is busy with other work: one process per core (or BUSY of
# them) spinning at the normal priority, started here and ended by their process ids when
# COMMAND ends, however it ends. The exit status is COMMAND's.
#
#   busy-machine.sh [BUSY] -- COMMAND [ARGS...]
set -u

busy=$(nproc)
if [ "${1:-}" != "--" ]; then
  busy=$1
  shift
fi
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "busy-machine: no command given" >&2; exit 2; }

spinners=()
stop_spinners() {
  [ ${#spinners[@]} -gt 0 ] || return 0
  kill "${spinners[@]}" 2>/dev/null
  wait "${spinners[@]}" 2>/dev/null
  spinners=()
}
trap stop_spinners EXIT
trap 'exit 130' INT TERM HUP

for ((i = 0; i < busy; ++i)); do
  bash -c 'while :; do :; done' &
  spinners+=($!)
done
echo "busy-machine: $busy busy processes beside: $*"
"$@"
