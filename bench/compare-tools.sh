#!/usr/bin/env bash
# Side-by-side figures of whole processes: vellicor-bench image, frame and step against
# giflib's gif2rgb (from raw top-down RGB) and ImageMagick's convert, on the same capture.
# The tools take turns, run after run, so that a change in the machine's load meets them all.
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
tools=(image frame step gif2rgb convert)

# Runs one tool once on the capture; appends its microseconds and peak KiB to its record.
run() {
  local tool=$1 capture=$2 width=$3 height=$4 command
  case $tool in
    image) command=("$bench" image "$capture" "$scratch/image.gif" --depth auto) ;;
    frame) rm -f "$scratch/anim.gif"
           command=("$bench" frame "$capture" "$scratch/anim.gif" --depth auto) ;;
    step) rm -f "$scratch/anim.gif"
          command=("$bench" step "$capture" --image "$scratch/image.gif" --animation
                   "$scratch/anim.gif" --image-depth 7 --animation-depth 7 --cutoff 0 --rate 1
                   --pause 100 --skip 0) ;;
    gif2rgb) command=(gif2rgb -1 -s "$width" "$height" "${capture%.bmp}.rgb") ;;
    convert) command=(/usr/bin/convert "$capture" "$scratch/convert.gif") ;;
  esac
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$scratch/rss" "${command[@]}" >"$scratch/out.gif" 2>/dev/null ||
    echo "failed: ${command[*]}" >&2
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -1 "$scratch/rss")" >>"$scratch/$tool"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

printf '%-28s %-8s %10s %7s %9s\n' capture tool ms ratio peakMiB
for capture in "$@"; do
  name=$(basename "$capture" .bmp)
  size=${name##*-}
  width=${size%x*} height=${size#*x}
  for tool in "${tools[@]}"; do rm -f "$scratch/$tool"; done
  for _ in $(seq "$runs"); do
    for tool in "${tools[@]}"; do run "$tool" "$capture" "$width" "$height"; done
  done
  base=$(cut -d' ' -f1 "$scratch/image" | median)
  for tool in "${tools[@]}"; do
    time=$(cut -d' ' -f1 "$scratch/$tool" | median)
    peak=$(cut -d' ' -f2 "$scratch/$tool" | sort -n | tail -1)
    printf '%-28s %-8s %10.1f %7.2f %9.1f\n' "$name" "$tool" "$(echo "$time / 1000" | bc -l)" \
      "$(echo "$time / $base" | bc -l)" "$(echo "$peak / 1024" | bc -l)"
  done
done
