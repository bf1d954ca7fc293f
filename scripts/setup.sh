#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Vellicor needs,
# and nothing when they are all present already.
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config
  qt6-base-dev libcurl4-openssl-dev libx11-dev libxrandr-dev qtkeychain-qt6-dev libsecret-1-0
  libwayland-dev wayland-protocols plasma-wayland-protocols qt6-wayland qt6-base-private-dev
  # tests
  libgtest-dev libgmock-dev libgif-dev giflib-tools
  python3 python3-pyftpdlib python3-openssl openssh-server
  xvfb openbox trayer x11-utils xdotool wmctrl
  dbus-daemon dbus-bin gnome-keyring libsecret-tools
  sway grim xwayland wayland-utils pipewire waybar python3-dbus
  xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk
  # the GNOME and KDE Plasma sessions of the Wayland tests
  gnome-shell xdg-desktop-portal-gnome gnome-shell-extension-appindicator mutter
  kwin-wayland xdg-desktop-portal-kde plasma-workspace plasma-desktop
  # KDE's portal and plasmashell as Wayland clients (Qt 5's Wayland platform)
  qtwayland5
  # an S3 gateway on loopback: one Ceph monitor, one memstore OSD, the RADOS Gateway
  ceph-mon ceph-osd radosgw ceph-common
  # the WebDAV server of the publishing tests
  apache2 apache2-utils
  # the digests of object storage (also what libcurl builds on)
  libssl-dev
  # requests signed by the command-line tool in the object storage tests, and its benchmark
  curl
  # the first run's end-to-end test sets the program's clock to shortly before a due capture
  faketime
  # benchmarks and the sanitizer build
  imagemagick gifsicle clang libclang-rt-14-dev
  # the published web page in a real browser
  chromium chromium-driver python3-selenium python3-html5lib
  # the Debian package and the checks of what it installs
  dpkg-dev lintian desktop-file-utils appstream man-db bsdextrautils librsvg2-bin systemd
  # `make format`: the brace rule needs clang-format 15 or later
  clang-format-16
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
# The WebDAV tests start Apache on loopback themselves: the service that the package just
# installed starts, listening on every address, is not wanted.
if printf '%s\n' "${missing[@]}" | grep -qx apache2 && command -v systemctl >/dev/null; then
  $sudo systemctl disable --now apache2 >/dev/null 2>&1 || true
fi
