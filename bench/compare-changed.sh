#!/usr/bin/env bash
# Size, time and memory of animations whose frames store only the changed part, against
# whole-frame animations of the same captures and what gifsicle -O2 makes of those.
#
#   compare-changed.sh BENCH SEQUENCE_DIR RUNS
#
# SEQUENCE_DIR holds frame-000.bmp and on (bench/make-sequence.py); the captures are taken 5
# minutes apart. Prints the sizes of the three animations, then the median wall time of RUNS
# runs of `step --changed-only` adding one more capture to the changed-part animation, beside
# `step` on the whole-frame one and `image` of the same capture, run in turn, and the peak
# resident memory of each step.
set -eu
bench=$1 sequence=$2 runs=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
start=1767254400
frames=("$sequence"/frame-*.bmp)
step() { # CAPTURE ANIMATION [--changed-only]
  "$bench" step "$1" --animation "$2" --cutoff 0 --rate 1 --pause 100 --skip 0 "${@:3}"
}
for i in "${!frames[@]}"; do
  cp "${frames[$i]}" "$scratch/capture.bmp"
  touch -d "@$((start + i * 300))" "$scratch/capture.bmp"
  step "$scratch/capture.bmp" "$scratch/whole.gif"
  step "$scratch/capture.bmp" "$scratch/changed.gif" --changed-only
done
gifsicle -O2 "$scratch/whole.gif" -o "$scratch/optimised.gif"
size() { stat -c %s "$1"; }
whole=$(size "$scratch/whole.gif") changed=$(size "$scratch/changed.gif")
optimised=$(size "$scratch/optimised.gif")
echo "frames ${#frames[@]}"
echo "whole frames   $whole bytes"
echo "gifsicle -O2   $optimised bytes"
echo "changed parts  $changed bytes"
awk -v w="$whole" -v o="$optimised" -v c="$changed" \
  'BEGIN {printf "changed/whole %.3f   changed/gifsicle %.3f\n", c / w, c / o}'

# One more capture, 5 minutes after the last.
cp "${frames[-1]}" "$scratch/next.bmp"
touch -d "@$((start + ${#frames[@]} * 300))" "$scratch/next.bmp"
for _ in $(seq "$runs"); do
  for tool in changed whole image; do
    case $tool in
      changed) cp "$scratch/changed.gif" "$scratch/work.gif"
               set -- step "$scratch/next.bmp" --animation "$scratch/work.gif" --changed-only ;;
      whole) cp "$scratch/whole.gif" "$scratch/work.gif"
             set -- step "$scratch/next.bmp" --animation "$scratch/work.gif" ;;
      image) set -- image "$scratch/next.bmp" "$scratch/image.gif" --depth auto ;;
    esac
    [ "$1" = step ] && set -- "$@" --cutoff 0 --rate 1 --pause 100 --skip 0
    begin=$(date +%s%N)
    /usr/bin/time -f %M -o "$scratch/rss" "$bench" "$@"
    end=$(date +%s%N)
    echo "$tool $(( (end - begin) / 1000 )) $(cat "$scratch/rss")" >> "$scratch/times"
  done
done
for tool in changed whole image; do
  ms=$(awk -v t=$tool '$1 == t {print $2}' "$scratch/times" | median)
  kb=$(awk -v t=$tool '$1 == t {print $3}' "$scratch/times" | sort -n | tail -1)
  awk -v t="$tool" -v ms="$ms" -v kb="$kb" \
    'BEGIN {printf "%-8s %8.1f ms   peak %6.1f MiB\n", t, ms / 1000, kb / 1024}'
  echo "$tool $ms" >> "$scratch/medians"
done
awk '{m[$1] = $2} END {printf "changed/image %.2f   whole/image %.2f\n", m["changed"] / m["image"], m["whole"] / m["image"]}' "$scratch/medians"
