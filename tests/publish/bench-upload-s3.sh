#!/usr/bin/env bash
# `vellicor-bench upload` to the suite's S3 gateway: the files stored and read back byte for
# byte, the connection test's summary, and the secret in no output.
set -euo pipefail
bench="$1"
gateway="$2"
[ -s "$gateway/gateway.env" ] || { echo "bench-upload-s3: no gateway runs" >&2; exit 77; }
. "$gateway/gateway.env"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "bench-upload-s3: $*" >&2; exit 1; }

empty=$(printf '' | sha256sum | cut -d' ' -f1)
sign=(--aws-sigv4 "aws:amz:us-east-1:s3" --user "$S3_ACCESS_KEY:$S3_SECRET_KEY"
      -H "x-amz-content-sha256: $empty")
bucket="bench-$$-$RANDOM"
/usr/bin/curl -sf "${sign[@]}" -X PUT "http://$RGW_ENDPOINT/$bucket" || fail "no bucket"
printf '%s\n' "$S3_SECRET_KEY" >"$dir/secret"
head -c 20480 /dev/urandom >"$dir/screen.gif"
printf 'an upload list file' >"$dir/notes (1).txt"

out=$("$bench" upload --remote "s3+http://$RGW_ENDPOINT/$bucket/www" --login "$S3_ACCESS_KEY" \
  --password-file "$dir/secret" --temp "$dir/screen.gif" "$dir/notes (1).txt") ||
  fail "the upload failed: $out"
for name in screen.gif "notes (1).txt"; do
  grep -qF "ZIDUREZ: $dir/$name stored." <<<"$out" || fail "$name not stored: $out"
done
/usr/bin/curl -sf "${sign[@]}" -o "$dir/back.gif" "http://$RGW_ENDPOINT/$bucket/www/screen.gif"
cmp -s "$dir/screen.gif" "$dir/back.gif" || fail "screen.gif differs"
/usr/bin/curl -sf "${sign[@]}" -o "$dir/back.txt" "http://$RGW_ENDPOINT/$bucket/www/notes%20%281%29.txt"
cmp -s "$dir/notes (1).txt" "$dir/back.txt" || fail "notes (1).txt differs"

out=$("$bench" upload --test --remote "s3+http://$RGW_ENDPOINT/$bucket/www" \
  --login "$S3_ACCESS_KEY" --password-file "$dir/secret") || fail "the test failed: $out"
[ "$(tail -n 1 <<<"$out")" = "The S3 server accepts uploads." ] || fail "summary: $out"

printf 'wrong\n' >"$dir/wrong"
if out=$("$bench" upload --test --remote "s3+http://$RGW_ENDPOINT/$bucket/www" \
  --login "$S3_ACCESS_KEY" --password-file "$dir/wrong"); then
  fail "a wrong secret passed the test: $out"
fi
grep -qF "SignatureDoesNotMatch" <<<"$out" || fail "no reason for the wrong secret: $out"
! grep -qF "$S3_SECRET_KEY" <<<"$out" || fail "the secret shows"
