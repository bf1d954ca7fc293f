#!/usr/bin/env bash
# Checks that the core libraries reach the system only through objects they are handed: every
# symbol they leave undefined is defined by one of them or by the C++ and C runtime, never
# left for a platform library to resolve when a program is linked.
#
#   check-core-symbols.sh COMPILER ARCHIVE...
set -euo pipefail

compiler=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first column of nm's portable format, without a dynamic symbol's version.
names() { nm --format=posix "$@" | awk '{ sub(/@.*/, "", $1); print $1 }' | sort -u; }

names --defined-only "$@" >"$work/core"
for library in libstdc++.so.6 libm.so.6 libc.so.6 libgcc_s.so.1; do
    names -D --defined-only "$("$compiler" -print-file-name="$library")"
done | sort -u >"$work/runtime"
names --undefined-only "$@" | comm -23 - "$work/core" | comm -23 - "$work/runtime" |
    grep -Ev '^(__(asan|ubsan|tsan|sanitizer|lsan)_|_GLOBAL_OFFSET_TABLE_$|__dso_handle$)' \
        >"$work/foreign" || true

if [[ -s $work/foreign ]]; then
    echo "The core leaves symbols for another library to resolve:"
    while read -r symbol; do
        users=$(nm -A --format=posix --undefined-only "$@" 2>/dev/null |
            awk -v s="$symbol" '{ n = $2; sub(/@.*/, "", n) } n == s { print $1 }' |
            sed 's/:$//' | sort -u | tr '\n' ' ')
        echo "  $(echo "$symbol" | c++filt)   (used by ${users% })"
    done <"$work/foreign"
    exit 1
fi
