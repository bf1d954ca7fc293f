#!/usr/bin/env bash
# Side-by-side figures of publishing 20 files of 20 KB on loopback: `vellicor-bench upload` to
# a Ceph RADOS Gateway (s3+http://) and to Apache with mod_dav (dav+http://), against the same
# PUTs by the curl tool in one process. The two take turns, run after run; prints the median
# wall time of RUNS runs in ms for each and the ratio ours / curl. Each store of ours is also
# verified (HEAD); with --temp WebDAV adds the MOVE of the temporary name.
#
#   compare-upload.sh BENCH RUNS
# Starts both servers itself (tests/support/ceph-gateway.sh, apache2) and stops them after.
set -u
bench=$1 runs=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
apache_pid=
cleanup() {
  [ -n "$apache_pid" ] && kill "$apache_pid" 2>/dev/null && wait "$apache_pid" 2>/dev/null
  bash "$here/../tests/support/ceph-gateway.sh" stop "$scratch/gateway" >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/files" "$scratch/times"
for i in $(seq -w 1 20); do
  head -c 20480 /dev/urandom >"$scratch/files/picture$i.gif"
done
files=("$scratch"/files/*.gif)
free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
# Runs the command; appends its milliseconds to the record $1.
timed() {
  local record=$1 start end
  shift
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || echo "failed: $record" >&2
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 )) >>"$scratch/times/$record"
}
report() {
  local ours curl
  ours=$(median <"$scratch/times/$1") curl=$(median <"$scratch/times/$2")
  printf '%-28s %6s ms   curl %6s ms   ratio %s\n' "$1" "$ours" "$curl" \
    "$(awk -v a="$ours" -v b="$curl" 'BEGIN {printf "%.2f", a / b}')"
}

# Object storage.
bash "$here/../tests/support/ceph-gateway.sh" start "$scratch/gateway" >/dev/null || exit 1
. "$scratch/gateway/gateway.env"
empty=$(printf '' | sha256sum | cut -d' ' -f1)
sign=(--aws-sigv4 "aws:amz:us-east-1:s3" --user "$S3_ACCESS_KEY:$S3_SECRET_KEY")
/usr/bin/curl -sf "${sign[@]}" -H "x-amz-content-sha256: $empty" -X PUT \
  "http://$RGW_ENDPOINT/bench" || exit 1
printf '%s\n' "$S3_SECRET_KEY" >"$scratch/s3-secret"
curl_s3=(/usr/bin/curl -sf)
for f in "${files[@]}"; do
  [ ${#curl_s3[@]} -gt 2 ] && curl_s3+=(--next)
  curl_s3+=("${sign[@]}" -H "x-amz-content-sha256: $(sha256sum "$f" | cut -d' ' -f1)"
            -T "$f" "http://$RGW_ENDPOINT/bench/curl/$(basename "$f")")
done
for _ in $(seq "$runs"); do
  timed s3 "$bench" upload --remote "s3+http://$RGW_ENDPOINT/bench/ours" \
    --login "$S3_ACCESS_KEY" --password-file "$scratch/s3-secret" "${files[@]}"
  timed s3-curl "${curl_s3[@]}"
done

# WebDAV.
mkdir -p "$scratch/dav/www" "$scratch/dav/lock"
chmod 755 "$scratch" "$scratch/dav"
/usr/bin/htpasswd -b -c "$scratch/dav/passwords" writer secret 2>/dev/null
chmod 644 "$scratch/dav/passwords"
[ "$(id -u)" = 0 ] && chown www-data: "$scratch/dav/www" "$scratch/dav/lock"
port=$(free_port)
modules=/usr/lib/apache2/modules
cat >"$scratch/dav/apache.conf" <<CONF
$(for m in mpm_event authz_core authn_core authn_file auth_basic authz_user dav dav_fs; do
    echo "LoadModule ${m}_module $modules/mod_$m.so"; done)
ServerName 127.0.0.1
ServerRoot "$scratch/dav"
PidFile "$scratch/dav/apache.pid"
Mutex file:$scratch/dav default
ErrorLog "$scratch/dav/error.log"
Listen 127.0.0.1:$port
DocumentRoot "$scratch/dav/www"
DavLockDB "$scratch/dav/lock/DavLock"
$([ "$(id -u)" = 0 ] && printf 'User www-data\nGroup www-data')
<Directory "$scratch/dav/www">
  Dav On
  AuthType Basic
  AuthName "bench"
  AuthUserFile "$scratch/dav/passwords"
  Require valid-user
</Directory>
CONF
/usr/sbin/apache2 -f "$scratch/dav/apache.conf" -DFOREGROUND &
apache_pid=$!
until /usr/bin/curl -s -o /dev/null "http://127.0.0.1:$port/"; do sleep 0.1; done
printf 'secret\n' >"$scratch/dav-secret"
curl_dav=(/usr/bin/curl -sf --user writer:secret)
for f in "${files[@]}"; do
  curl_dav+=(-T "$f" "http://127.0.0.1:$port/$(basename "$f")")
done
for _ in $(seq "$runs"); do
  timed dav "$bench" upload --remote "dav+http://127.0.0.1:$port" --login writer \
    --password-file "$scratch/dav-secret" "${files[@]}"
  timed dav-temp "$bench" upload --remote "dav+http://127.0.0.1:$port" --login writer \
    --password-file "$scratch/dav-secret" --temp "${files[@]}"
  timed dav-curl "${curl_dav[@]}"
done

report s3 s3-curl
report dav dav-curl
report dav-temp dav-curl
