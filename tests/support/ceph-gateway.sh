#!/usr/bin/env bash
# A single-node Ceph cluster with an S3 gateway on 127.0.0.1, for the tests of S3 publishing:
# one monitor, one OSD on memstore (nothing on disk but logs), one RADOS Gateway.
#
#   ceph-gateway.sh start DIR [CERT KEY]   starts it in DIR (made empty first), also over TLS
#                                          with the PEM certificate and key when given, and
#                                          writes DIR/gateway.env
#   ceph-gateway.sh stop DIR               ends the daemons it started there, by their ids
#
# gateway.env holds RGW_PORT and RGW_ENDPOINT (plain HTTP), RGW_TLS_PORT (HTTPS, with a
# certificate) and two S3 users: S3_ACCESS_KEY/S3_SECRET_KEY (full
# access) and S3_RO_ACCESS_KEY/S3_RO_SECRET_KEY (a subuser that may only read). The cluster
# itself runs without cephx; the gateway's users still sign every request (SigV4).
# Exits 77 where the Ceph daemons are not installed, so that ctest skips what needs it.
set -euo pipefail

usage() { echo "usage: $0 start DIR [CERT KEY] | stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || [ $# -eq 4 ] || usage
action=$1
dir=$2
certificate=${3:-}
key=${4:-}

free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to $2 seconds for the command $1 to succeed.
wait_for() {
    local deadline=$((SECONDS + $2))
    until eval "$1" >/dev/null 2>&1; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "ceph-gateway: gave up waiting for: $1" >&2
            return 1
        fi
        sleep 0.2
    done
}

stop() {
    local pids=()
    for f in "$dir"/run/*.daemon-pid; do
        [ -e "$f" ] && pids+=("$(cat "$f")")
    done
    [ ${#pids[@]} -gt 0 ] || return 0
    kill "${pids[@]}" 2>/dev/null || true
    local deadline=$((SECONDS + 20))
    for pid in "${pids[@]}"; do
        while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -f "$dir"/run/*.daemon-pid
}

# Starts a daemon in the foreground of its own process, recording its id for stop.
daemon() {
    local name=$1
    shift
    "$@" -f -c "$conf" >"$dir/log/$name.out" 2>&1 &
    echo $! >"$dir/run/$name.daemon-pid"
}

start() {
    for tool in ceph-mon ceph-osd radosgw radosgw-admin monmaptool ceph; do
        command -v "$tool" >/dev/null || { echo "ceph-gateway: $tool is not installed" >&2; exit 77; }
    done
    [ -d "$dir" ] && stop
    rm -rf "$dir"
    mkdir -p "$dir"/{run,log,mon,osd/ceph-0}
    dir=$(cd "$dir" && pwd)
    conf=$dir/ceph.conf
    local fsid mon_port rgw_port tls_port="" frontends
    fsid=$(cat /proc/sys/kernel/random/uuid)
    mon_port=$(free_port)
    rgw_port=$(free_port)
    frontends="beast endpoint=127.0.0.1:$rgw_port"
    if [ -n "$certificate" ]; then
        tls_port=$(free_port)
        frontends+=" ssl_endpoint=127.0.0.1:$tls_port"
        frontends+=" ssl_certificate=$(realpath "$certificate") ssl_private_key=$(realpath "$key")"
    fi
    cat >"$conf" <<CONF
[global]
fsid = $fsid
mon host = [v2:127.0.0.1:$mon_port]
mon initial members = a
public network = 127.0.0.0/8
auth cluster required = none
auth service required = none
auth client required = none
ms mon client mode = crc secure
run dir = $dir/run
admin socket = $dir/run/\$name.asok
pid file = $dir/run/\$name.pid
log file = $dir/log/\$name.log
mon data = $dir/mon/\$cluster-\$id
osd data = $dir/osd/\$cluster-\$id
keyring = $dir/keyring
osd objectstore = memstore
memstore device bytes = 1073741824
osd pool default size = 1
osd pool default min size = 1
osd pool default pg num = 8
osd pool default pgp num = 8
osd crush chooseleaf type = 0
mon allow pool size one = true
mon allow pool delete = true
mon warn on pool no redundancy = false
mon max pg per osd = 1000
osd pool default pg autoscale mode = off
mgr initial modules =
[client.rgw.a]
rgw frontends = $frontends
rgw dns name = localhost
rgw thread pool size = 32
CONF
    monmaptool --create --addv a "[v2:127.0.0.1:$mon_port]" --fsid "$fsid" "$dir/monmap" >/dev/null
    ceph-mon -c "$conf" --mkfs -i a --monmap "$dir/monmap" >"$dir/log/mkfs-mon.out" 2>&1
    daemon mon ceph-mon -i a
    wait_for "timeout 5 ceph -c '$conf' mon stat" 60
    ceph -c "$conf" osd create >/dev/null
    ceph-osd -c "$conf" -i 0 --mkfs >"$dir/log/mkfs-osd.out" 2>&1
    daemon osd ceph-osd -i 0
    wait_for "timeout 5 ceph -c '$conf' osd stat | grep -q '1 up'" 60
    daemon rgw radosgw -n client.rgw.a
    wait_for "/usr/bin/python3 -c 'import socket; socket.create_connection((\"127.0.0.1\", $rgw_port), 1)'" 90
    radosgw-admin -c "$conf" user create --uid=tester --display-name=Tester \
        --access-key=VELLICORTESTKEY00001 --secret-key=vellicor-test-secret-key-000000000000001 >/dev/null
    radosgw-admin -c "$conf" subuser create --uid=tester --subuser=tester:reader --access=read \
        --key-type=s3 --access-key=VELLICORREADKEY00001 \
        --secret-key=vellicor-read-secret-key-000000000000001 >/dev/null
    cat >"$dir/gateway.env" <<ENV
RGW_PORT=$rgw_port
RGW_ENDPOINT=127.0.0.1:$rgw_port
RGW_TLS_PORT=$tls_port
S3_ACCESS_KEY=VELLICORTESTKEY00001
S3_SECRET_KEY=vellicor-test-secret-key-000000000000001
S3_RO_ACCESS_KEY=VELLICORREADKEY00001
S3_RO_SECRET_KEY=vellicor-read-secret-key-000000000000001
ENV
}

case $action in
start) start ;;
stop) stop ;;
*) usage ;;
esac
