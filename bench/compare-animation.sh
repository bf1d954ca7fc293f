#!/usr/bin/env bash
# Side-by-side figures of the animation part of one update on a copy of ANIM: `vellicor-bench
# step` without an image (census, frame and update of CAPTURE, the animation written once)
# against `cp` of the animation and gifsicle appending NEW.gif to it without its first frame.
# Prints the median wall time of RUNS runs of each in ms.
#
#   compare-animation.sh BENCH CAPTURE.bmp ANIM.gif NEW.gif RUNS
set -u
bench=$1 capture=$2 animation=$3 new=$4 runs=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
for tool in step cp gifsicle; do
  for _ in $(seq "$runs"); do
    cp "$animation" "$scratch/work.gif"
    start=$(date +%s%N)
    case $tool in
      step) "$bench" step "$capture" --animation "$scratch/work.gif" --cutoff 0 --rate 1 \
              --pause 100 --skip 0 ;;
      cp) cp "$scratch/work.gif" "$scratch/out.gif" ;;
      gifsicle) gifsicle "$scratch/work.gif" '#1-' "$new" -o "$scratch/out.gif" ;;
    esac
    end=$(date +%s%N)
    echo $(( (end - start) / 1000 ))
  done | median | awk -v tool=$tool '{printf "%-9s %8.1f ms\n", tool, $1 / 1000}'
done
