#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the user unit of the headless run: it is
# where systemd looks for user units, starts the installed program with --headless, and
# passes systemd's own check.
#
#   headless-unit-test.sh BUILD_DIR
set -euo pipefail

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null

fail() { echo "headless-unit-test: $*" >&2; exit 1; }
unit="$prefix/lib/systemd/user/vellicor-headless.service"
[ -f "$unit" ] || fail "no unit in lib/systemd/user"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$exec_start" = "$prefix/bin/vellicor --headless" ] || fail "ExecStart=$exec_start"
[ -x "${exec_start% --headless}" ] || fail "ExecStart names no installed program"
grep -qx 'WantedBy=default.target' "$unit" || fail "enable does not start it with the session"
systemd-analyze verify "$unit" || fail "systemd-analyze verify refuses the unit"
echo "headless-unit-test: the unit starts the installed program and verifies"
