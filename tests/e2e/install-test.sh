#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that a desktop finds the program there
# (tests/package/check-installed.sh).
#
#   install-test.sh BUILD_DIR
set -euo pipefail

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
"$(dirname "$0")/../package/check-installed.sh" "$prefix"
