#!/usr/bin/env bash
# Runs every conversion subcommand of vellicor-bench once on small captures and checks what
# each one reports: the driver the benchmarks rely on keeps working.
set -euo pipefail
bench="$1"
captures="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "bench-smoke: $*" >&2; exit 1; }

/usr/bin/python3 "$captures" screenshot 64 48 "$dir/shot.bmp" 3
/usr/bin/python3 "$captures" photo 40 30 "$dir/photo.bmp" 1
touch -d '2026-01-15 09:00:00' "$dir/shot.bmp"
printf 'XM%052d' 0 > "$dir/not.bmp"

colors=$("$bench" census "$dir/shot.bmp")
[[ "$colors" =~ ^[0-9]+$ && "$colors" -gt 1 ]] || fail "census printed '$colors'"
[ "$("$bench" census "$dir/not.bmp")" = "-1 The screen capture file is not a bitmap (*.BMP) file." ] ||
  fail "census of a file that is no bitmap"

"$bench" image "$dir/shot.bmp" "$dir/shot.gif" --depth auto --comment "smoke" || fail "image"
"$bench" image "$dir/photo.bmp" "$dir/photo.gif" --depth 3 || fail "image at depth 3"
[ "$(head -c 6 "$dir/shot.gif")" = "GIF89a" ] || fail "image wrote no GIF"
if "$bench" image "$dir/not.bmp" "$dir/not.gif" --depth auto 2>/dev/null; then fail "image of no bitmap"; fi
set +e
"$bench" image "$dir/shot.bmp" "$dir/x.gif" --depth 9 2>/dev/null
[ $? -eq 2 ] || fail "depth 9 is no usage error"
set -e

"$bench" frame "$dir/shot.bmp" "$dir/anim.gif" --depth auto || fail "first frame"
touch -d '2026-01-15 09:05:00' "$dir/shot.bmp"
"$bench" frame "$dir/shot.bmp" "$dir/anim.gif" --depth 4 || fail "second frame"
cutoff=$(date -d '2026-01-15 09:01:00' +%s)
"$bench" update "$dir/anim.gif" --cutoff "$cutoff" --rate 1 --pause 250 --skip 0 || fail "update"
frames=$(/usr/bin/python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); print(d.count(b"Frame_ID: "))' "$dir/anim.gif")
[ "$frames" = 1 ] || fail "the update kept $frames frames instead of 1"

"$bench" step "$dir/shot.bmp" --image "$dir/step.gif" --animation "$dir/step-anim.gif" \
  --image-depth 7 --animation-depth 7 --cutoff 0 --rate 1 --pause 100 --skip 0 || fail "step"
"$bench" image "$dir/shot.bmp" "$dir/alone.gif" --depth auto
cmp -s "$dir/step.gif" "$dir/alone.gif" || fail "step wrote another image than image does"
# The animation alone; the span ends the first frame, which is months older.
"$bench" step "$dir/photo.bmp" --animation "$dir/step-anim.gif" \
  --cutoff $(( $(stat -c %Y "$dir/photo.bmp") - 60 )) --rate 1 --pause 100 --skip 0 ||
  fail "step without an image"
[ "$(/usr/bin/python3 -c 'import sys; print(open(sys.argv[1],"rb").read().count(b"Frame_ID: "))' \
  "$dir/step-anim.gif")" = 1 ] || fail "step did not update the animation"

# Frames that store only what changed: the second capture differs from the first in a corner.
/usr/bin/python3 "$captures" screenshot 64 48 "$dir/next.bmp" 4
touch -d '2026-01-15 09:00:00' "$dir/shot.bmp"
touch -d '2026-01-15 09:05:00' "$dir/next.bmp"
"$bench" frame "$dir/shot.bmp" "$dir/c.gif" --depth auto --changed-only || fail "changed-only frame"
"$bench" frame "$dir/next.bmp" "$dir/c.gif" --depth auto --changed-only ||
  fail "second changed-only frame"
"$bench" update "$dir/c.gif" --cutoff 0 --rate 1 --pause 100 --skip 0 --changed-only ||
  fail "changed-only update"
touch -d '2026-01-15 09:10:00' "$dir/shot.bmp"
"$bench" step "$dir/shot.bmp" --animation "$dir/c.gif" --cutoff 0 --rate 1 --pause 100 --skip 0 \
  --changed-only || fail "changed-only step"
# The frame after the first leaves its first pixel transparent unless it changed: a graphic
# control with the transparency flag and "do not dispose".
/usr/bin/python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); sys.exit(0 if b"\x21\xf9\x04\x05" in d or b"\x21\xf9\x04\x04" in d else 1)' \
  "$dir/c.gif" || fail "changed-only frames store no changed part"

out=$("$bench" pipeline "$dir/photo.bmp" --image "$dir/p.gif" --animation "$dir/p-anim.gif" --repeat 2)
for step in census image frame update "peak resident memory"; do
  grep -q "^$step" <<<"$out" || fail "pipeline printed no $step line"
done
echo "bench-smoke: every subcommand answered as expected"
