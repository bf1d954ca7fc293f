#!/usr/bin/env bash
# `vellicor-bench upload --test` against the FTP test server: the summary is the last line, the
# exit code says whether uploads work as set, and the password never shows.
set -euo pipefail
bench="$1"
server_script="$2"
dir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "bench-connection-test: $*" >&2; exit 1; }

# Starts a server with the given options; its port in $port.
start() {
  local name="$1"; shift
  mkdir -p "$dir/$name/pub"
  /usr/bin/python3 "$server_script" --root "$dir/$name" "$@" > "$dir/$name.port" &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$dir/$name.port" ] && break; sleep 0.1; done
  port=$(head -n 1 "$dir/$name.port")
  [ -n "$port" ] || fail "the $name server did not start"
}

printf 'secret\n' > "$dir/password"
start plain
out=$("$bench" upload --test --remote "127.0.0.1:$port/pub" --login writer \
  --password-file "$dir/password" --passive --temp) || fail "good setting failed: $out"
[ "$(tail -n 1 <<< "$out")" = "The FTP server accepts uploads in passive mode." ] ||
  fail "good setting said: $out"
grep -q secret <<< "$out" && fail "the password was shown"

start passive-only --no-active
set +e
out=$("$bench" upload --test --remote "127.0.0.1:$port/pub" --login writer \
  --password-file "$dir/password")
status=$?
set -e
[ "$status" -eq 1 ] || fail "active mode on a passive-only server exited $status"
[ "$(tail -n 1 <<< "$out")" = "The FTP server accepts uploads in passive mode, but not in active mode. Select passive mode." ] ||
  fail "passive-only server said: $out"

set +e
"$bench" upload --test --remote "127.0.0.1:$port/pub" a.gif 2>/dev/null
status=$?
set -e
[ "$status" -eq 2 ] || fail "a test with files to upload is no usage error"

# An upload: 0 only when every file was stored.
printf 'picture\n' > "$dir/stored.gif"
"$bench" upload --remote "127.0.0.1:$port/pub" --login writer --password-file "$dir/password" \
  --passive "$dir/stored.gif" >/dev/null || fail "a stored file failed the upload"
cmp -s "$dir/stored.gif" "$dir/passive-only/pub/stored.gif" || fail "the file was not stored"
set +e
out=$("$bench" upload --remote "127.0.0.1:$port/pub" --login writer \
  --password-file "$dir/password" --passive "$dir/stored.gif" "$dir/missing.gif")
status=$?
set -e
[ "$status" -eq 1 ] || fail "an upload with a file not stored exited $status: $out"
echo "bench-connection-test: ok"
