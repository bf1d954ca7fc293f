#!/usr/bin/env bash
# Builds the Debian package of BUILD_DIR as `make package` does and checks it: its name and
# the dependencies found from the libraries the program links, lintian without errors (its
# warnings are printed), and what it holds (check-installed.sh on its unpacked files). As root
# it then installs the package with dpkg, checks the installed files and the user unit, runs
# the installed program (--version, and --headless publishing to an FTP server on loopback
# with no display), removes the package and checks that its files are gone. The package is
# purged at the end whatever happened; a package installed before is left alone and that part
# skipped.
#
#   package-test.sh BUILD_DIR VERSION
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2
here=$(cd "$(dirname "$0")" && pwd)
sources=$(cd "$here/../.." && pwd)
fail() { echo "package-test: $*" >&2; exit 1; }
note() { echo "package-test: $*"; }

# dpkg with ARGS, waiting up to 5 minutes while another dpkg or apt holds its lock (on a
# machine that installs other things meanwhile). Its output goes to standard output.
dpkg_when_free() {
  local deadline=$((SECONDS + 300)) output status
  while :; do
    status=0
    output=$(dpkg "$@" 2>&1) || status=$?
    if [ "$status" -eq 0 ] || ! grep -q 'locked by another process' <<<"$output" ||
      [ "$SECONDS" -ge "$deadline" ]; then
      printf '%s\n' "$output"
      return "$status"
    fi
    sleep 1
  done
}

work=$(mktemp -d)
installed_by_us=""
marker=""
server=""
program=""
clean_up() {
  set +e # everything is cleaned up, whatever fails
  [ -n "$program" ] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  if [ -n "$installed_by_us" ]; then
    # A package already removed is purged without a word.
    dpkg_when_free --purge vellicor >/dev/null && rm -f "$marker" ||
      echo "package-test: could not purge vellicor" >&2
  fi
  rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 1' INT TERM HUP

# The package, built into a folder of its own so that the test never meets `make package`.
cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.txt" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.txt")"
deb="$work/cpack/vellicor_${version}_amd64.deb"
[ -f "$deb" ] || fail "no vellicor_${version}_amd64.deb among: $(ls "$work/cpack")"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libcurl4 libx11-6 libc6; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# lintian exits 1 when it finds errors, 2 when it could not check.
status=0
lintian --allow-root --display-level '>=warning' "$deb" >"$work/lintian.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -q '^E: ' "$work/lintian.txt"; then
  fail "lintian exits with $status: $(cat "$work/lintian.txt")"
fi
note "lintian finds no errors; its warnings: $(grep '^W: ' "$work/lintian.txt" || echo none)"

dpkg-deb -x "$deb" "$work/unpacked"
outside=$(cd "$work/unpacked" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "the package installs outside /usr: $outside"
"$here/check-installed.sh" "$work/unpacked/usr"

if [ "$(id -u)" -ne 0 ]; then
  note "SKIP dpkg -i, the installed program and dpkg -r: they need root"
  exit 0
fi
# One package test at a time on this machine installs and removes the package. The marker
# says that the installed package is a test's: one left by a test that was killed is purged.
exec 9>/var/lock/vellicor-package-test.lock
flock -w 300 9 || fail "another package test holds the machine's lock"
marker=/var/lock/vellicor-package-test.installed
if [ -e "$marker" ]; then
  dpkg_when_free --purge vellicor >/dev/null ||
    fail "could not purge the package a killed test left"
  rm -f "$marker"
fi
if dpkg-query -W -f='${Status}' vellicor 2>/dev/null | grep -q 'install ok installed'; then
  note "SKIP dpkg -i, the installed program and dpkg -r: a vellicor package is installed already"
  exit 0
fi

installed_by_us=yes
touch "$marker"
dpkg_when_free -i "$deb" >"$work/dpkg.txt" 2>&1 || fail "dpkg -i failed: $(cat "$work/dpkg.txt")"
"$here/check-installed.sh" /usr
systemd-analyze verify /usr/lib/systemd/user/vellicor-headless.service ||
  fail "systemd-analyze refuses the installed user unit"
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort)
listed=$(dpkg -L vellicor | sort)
missing=$(comm -23 <(echo "$packaged") <(echo "$listed"))
[ -z "$missing" ] || fail "dpkg does not list $missing"

# The installed program, from a folder and home of its own, with no display and no session bus.
home="$work/home"
mkdir -p "$home/config/Vellicor" "$home/out" "$home/served"
chmod 700 "$home"
installed() { # [NAME=VALUE...] COMMAND...: in a subshell, so that COMMAND takes its place
  cd "$work"
  exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" \
    XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vellicor-no-bus "$@"
}
# A program without a command line opens its dialog instead of printing the options.
help=$( (installed QT_QPA_PLATFORM=offscreen timeout -k 2 5 /usr/bin/vellicor --help) 2>&1 || true)
ran="installs"
if ! grep -q -- '--headless' <<<"$help"; then
  note "SKIP vellicor --version and --headless: this vellicor has no command line yet (--help does not list --headless)"
else
  printed=$( (installed /usr/bin/vellicor --version) 2>"$work/version.txt") ||
    fail "vellicor --version failed: $(cat "$work/version.txt")"
  [ "$printed" = "Vellicor for Korvane $version" ] || fail "vellicor --version printed: $printed"

  /usr/bin/python3 "$sources/bench/make-captures.py" screenshot 64 48 "$home/capture.bmp" 1
  coproc FTP { exec /usr/bin/python3 "$sources/tests/support/ftp-test-server.py" --root "$home/served"; }
  server=$FTP_PID
  read -r -t 30 port <&"${FTP[0]}" || fail "the FTP server did not start"
  cat >"$home/config/Vellicor/Vellicor.conf" <<EOF
[General]
SC=$home/capture.bmp
ISC=FALSE
SW=FALSE
BP=FALSE
SCI=5
IF=$home/out/screen.gif
AF=
IC=
AC=
RT=10
SP=120
PA=300
SF=5
RM=127.0.0.1:$port
LG=
EG=
FM=TRUE
UST=FALSE
DC=FALSE
AUS=FALSE
EOF
  (installed /usr/bin/vellicor --headless >"$work/headless.txt" 2>&1) &
  program=$!
  # Each new modification second of the capture is an update.
  for _ in $(seq 30); do
    [ -f "$home/served/screen.gif" ] && cmp -s "$home/served/screen.gif" "$home/out/screen.gif" && break
    kill -0 "$program" 2>/dev/null || fail "vellicor --headless ended early: $(cat "$work/headless.txt")"
    touch "$home/capture.bmp"
    sleep 1
  done
  cmp -s "$home/served/screen.gif" "$home/out/screen.gif" ||
    fail "vellicor --headless published nothing in 30 s: $(cat "$work/headless.txt")"
  grep -qF "ZIDUREZ: $home/out/screen.gif stored." "$work/headless.txt" ||
    fail "standard output does not say that the image was stored: $(cat "$work/headless.txt")"
  kill -TERM "$program"
  status=0
  wait "$program" || status=$?
  program=""
  [ "$status" -eq 0 ] || fail "vellicor --headless ended with status $status on SIGTERM: $(cat "$work/headless.txt")"
  note "the installed vellicor prints its version and publishes headless to an FTP server"
  ran="installs, runs"
fi

dpkg_when_free -r vellicor >"$work/dpkg.txt" 2>&1 || fail "dpkg -r failed: $(cat "$work/dpkg.txt")"
left=$(for file in $packaged; do if [ -e "$file" ]; then echo "$file"; fi; done)
[ -z "$left" ] || fail "dpkg -r left $left"
note "vellicor_${version}_amd64.deb builds, passes lintian, $ran and removes cleanly"
