#!/usr/bin/env bash
# Side-by-side figures of whole processes: vellicor-bench image, frame and step against
# giflib's gif2rgb (from raw top-down RGB) and ImageMagick's convert, on the same capture.
# Prints, per capture and tool, the median wall time of RUNS runs in ms, its ratio to
# `vellicor-bench image`, and the largest peak resident memory in MiB.
#
#   compare-tools.sh BENCH RUNS CAPTURE.bmp...
# Each CAPTURE.bmp needs CAPTURE.rgb beside it (width x height x 3 bytes, top row first).
set -u
bench=$1 runs=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs "$@" RUNS times; prints "median_ms peak_kib".
measure() {
  local times=() peak=0
  for _ in $(seq "$runs"); do
    rm -f "$scratch"/anim.gif
    local start end rss
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$scratch/rss" "$@" >"$scratch/out.gif" 2>/dev/null || { echo "failed: $*" >&2; }
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
    rss=$(tail -1 "$scratch/rss")
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}')
  echo "$median $peak"
}

printf '%-28s %-8s %10s %7s %9s\n' capture tool ms ratio peakMiB
for capture in "$@"; do
  name=$(basename "$capture" .bmp)
  size=${name##*-}
  width=${size%x*} height=${size#*x}
  read -r base basePeak < <(measure "$bench" image "$capture" "$scratch/image.gif" --depth auto)
  row() {
    printf '%-28s %-8s %10.1f %7.2f %9.1f\n' "$name" "$1" "$(echo "$2 / 1000" | bc -l)" \
      "$(echo "$2 / $base" | bc -l)" "$(echo "$3 / 1024" | bc -l)"
  }
  row image "$base" "$basePeak"
  read -r t p < <(measure "$bench" frame "$capture" "$scratch/anim.gif" --depth auto)
  row frame "$t" "$p"
  if "$bench" step 2>&1 | grep -q "usage: vellicor-bench step"; then
    read -r t p < <(measure "$bench" step "$capture" --image "$scratch/image.gif" \
      --animation "$scratch/anim.gif" --image-depth 7 --animation-depth 7 --cutoff 0 \
      --rate 1 --pause 100 --skip 0)
    row step "$t" "$p"
  fi
  read -r t p < <(measure gif2rgb -1 -s "$width" "$height" "${capture%.bmp}.rgb")
  row gif2rgb "$t" "$p"
  read -r t p < <(measure /usr/bin/convert "$capture" "$scratch/convert.gif")
  row convert "$t" "$p"
done
