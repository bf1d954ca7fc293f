#!/usr/bin/env bash
# Runs every fuzz target in a folder for a number of seconds each; a finding fails the run and
# leaves its input (crash-*, leak-*, timeout-*) in fuzz/findings/<target>/.
set -euo pipefail
bin_dir=$1 seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
status=0
shopt -s nullglob
for target in "$bin_dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  corpus=("$work")
  [ -d "$here/corpus/$name" ] && corpus+=("$here/corpus/$name")
  mkdir -p "$here/findings/$name"
  echo "fuzz: $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$here/findings/$name/" -print_final_stats=1 "${corpus[@]}" \
      >"$work/log" 2>&1; then
    tail -n 40 "$work/log"
    status=1
  else
    grep -E '^(stat::number_of_executed_units|Done)' "$work/log" || tail -n 2 "$work/log"
  fi
  rm -rf "$work"
done
exit $status
