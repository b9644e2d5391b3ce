#!/usr/bin/env bash
# A private PostgreSQL 15 cluster for the tests of the central archive.
#
#   pg-cluster.sh start DIR   initdb in a new temporary folder (/tmp/calvetra-pg.*), a test CA
#                             and a server certificate made with openssl, the server on a Unix
#                             socket in that folder and on a free loopback port with TLS; writes
#                             DIR/cluster.env (PGHOST, PGPORT, PGUSER, CALVETRA_PG_SOCKET,
#                             CALVETRA_PG_PORT, CALVETRA_PG_CA, ...)
#   pg-cluster.sh stop DIR    stops the server started from DIR, by the pid it wrote, and removes
#                             the temporary folder and DIR
#
# The server never runs as root: under root (CI) the cluster belongs to the user "nobody" and
# initdb and the server are run as that user with setpriv; otherwise as the calling user.
# The superuser of the cluster is "calvetra_test_admin", trusted on the socket only; every other
# role logs in with its password (scram-sha-256), over the socket or TLS on loopback.
set -euo pipefail

command=${1:-}
dir=${2:-}
if [[ -z "$command" || -z "$dir" ]]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi
bin=/usr/lib/postgresql/15/bin
superuser=calvetra_test_admin

as_owner() {
    if [[ $(id -u) -eq 0 ]]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}

free_port() {
    python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

start() {
    if [[ -f "$dir/server.pid" ]]; then
        stop
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    # The cluster lives in /tmp: a short socket path (the kernel's limit is 107 bytes), and a
    # folder that the unprivileged owner reaches without any change to the build folder's parents.
    local cluster
    cluster=$(mktemp -d /tmp/calvetra-pg.XXXXXX)
    echo "$cluster" >"$dir/cluster-dir"
    local socket_dir="$cluster"
    local port
    port=$(free_port)

    # The test CA and the server's certificate for localhost, 127.0.0.1 and ::1.
    local tls="$cluster/tls"
    mkdir -p "$tls"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Calvetra test CA" \
        -keyout "$tls/ca.key" -out "$tls/ca.crt" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
        -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n' >"$tls/san.ext"
    openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" \
        -CAcreateserial -days 2 -extfile "$tls/san.ext" -out "$tls/server.crt" 2>/dev/null
    chmod 600 "$tls/server.key"

    if [[ $(id -u) -eq 0 ]]; then
        chown -R nobody:nogroup "$cluster"
    fi
    as_owner "$bin/initdb" -D "$cluster/data" -U "$superuser" --auth-local=trust --auth-host=reject \
        -E UTF8 --locale=C.UTF-8 --no-sync >"$cluster/initdb.log" 2>&1
    cat >"$cluster/data/pg_hba.conf" <<HBA
local   all   $superuser                 trust
local   all   all                        scram-sha-256
hostssl all   all        127.0.0.1/32    scram-sha-256
hostssl all   all        ::1/128         scram-sha-256
HBA
    cat >>"$cluster/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1,::1'
port = $port
unix_socket_directories = '$socket_dir'
ssl = on
ssl_cert_file = '$tls/server.crt'
ssl_key_file = '$tls/server.key'
ssl_ca_file = '$tls/ca.crt'
password_encryption = 'scram-sha-256'
fsync = on
max_connections = 200
shared_buffers = 64MB
log_min_messages = warning
CONF
    if [[ $(id -u) -eq 0 ]]; then
        chown nobody:nogroup "$cluster/data/pg_hba.conf"
    fi
    # The server runs in the background; its pid is in data/postmaster.pid.
    as_owner "$bin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 start >/dev/null
    head -1 "$cluster/data/postmaster.pid" >"$dir/server.pid"
    cat >"$dir/cluster.env" <<ENV
export PGHOST='$socket_dir'
export PGPORT='$port'
export PGUSER='$superuser'
export CALVETRA_PG_SOCKET='$socket_dir'
export CALVETRA_PG_PORT='$port'
export CALVETRA_PG_SUPERUSER='$superuser'
export CALVETRA_PG_CA='$tls/ca.crt'
export CALVETRA_PG_DATA='$cluster/data'
export CALVETRA_PG_PID='$(cat "$dir/server.pid")'
ENV
    echo "pg-cluster: PostgreSQL 15 on $socket_dir and 127.0.0.1:$port (pid $(cat "$dir/server.pid"))"
}

stop() {
    if [[ ! -d "$dir" ]]; then
        return 0
    fi
    local cluster=""
    [[ -f "$dir/cluster-dir" ]] && cluster=$(cat "$dir/cluster-dir")
    if [[ -f "$dir/server.pid" && -n "$cluster" ]]; then
        local pid
        pid=$(cat "$dir/server.pid")
        # Only the server this script started: the pid written at start, still a postgres
        # process on this cluster's data folder.
        if kill -0 "$pid" 2>/dev/null && grep -qa "$cluster/data" "/proc/$pid/cmdline" 2>/dev/null; then
            kill -INT "$pid"
            for _ in $(seq 1 100); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
        fi
    fi
    if [[ "$cluster" == /tmp/calvetra-pg.* ]]; then
        rm -rf "$cluster"
    fi
    rm -rf "$dir"
}

case "$command" in
start) start ;;
stop) stop ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
