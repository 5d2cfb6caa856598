#!/bin/bash
# ftpsh at work, in one command, as root on a fresh Debian 12:
#   1. installs what is missing: the build tools (apt-get) and the FTP servers with their
#      local account (servers/install-servers.sh);
#   2. builds the native module and ftpsh (build-run, without the test suite);
#   3. starts a real FTP server on 127.0.0.1 with servers/ftpserver.py (vsftpd, or
#      pyftpdlib where vsftpd cannot run), serving the sample tree from a temporary folder;
#   4. opens ftpsh logged on to it, at its prompt, with the protocol shown.
# The server stops and its folder goes when ftpsh ends (quit, or Ctrl-D).
#
# Settings (environment): TVFTP_BUILD_ROOT (where build-run goes; default the source
# tree), TVFTP_JOBS (parallel compile jobs, default 2), TVFTP_DEMO_SERVER (vsftpd,
# proftpd, pure-ftpd or pyftpdlib instead of the default choice).
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TVFTP_BUILD_ROOT:-$source_dir}/build-run
jobs=${TVFTP_JOBS:-2}
launcher=$source_dir/servers/ftpserver.py
# Debian's own interpreter, which has pyftpdlib.
python=/usr/bin/python3

packages=(cmake make g++ python3 libedit-dev)

source "$source_dir/tests/install_packages.sh"

server_ready() {
    "$python" "$launcher" check "$1" >/dev/null 2>&1
}

install_missing_packages "${packages[@]}"
# The servers come with their installer, which also makes the local account they serve.
if [ "$(id -u)" = 0 ] && ! server_ready vsftpd && ! server_ready pyftpdlib; then
    echo "== installing the FTP servers"
    sh "$source_dir/servers/install-servers.sh"
fi

echo "== building the module and ftpsh in $build_dir"
cmake -S "$source_dir" -B "$build_dir" -G "Unix Makefiles" -DTVFTP_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target ftpsh -j "$jobs"

kind=${TVFTP_DEMO_SERVER:-}
if [ -z "$kind" ]; then
    for candidate in vsftpd pyftpdlib; do
        if server_ready "$candidate"; then
            kind=$candidate
            break
        fi
    done
fi
if [ -z "$kind" ]; then
    echo "no FTP server can run here; as root, servers/install-servers.sh installs them" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ftpsh-demo.XXXXXX")
stop_server() {
    "$python" "$launcher" stop --pidfile "$work/server.pid" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap stop_server EXIT

echo "== starting $kind on 127.0.0.1"
"$python" "$launcher" start "$kind" --daemon --pidfile "$work/server.pid" >"$work/ready.json"
field() {
    "$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' \
        "$work/ready.json" "$1"
}
port=$(field port)
user=$(field user)
password=$(field password)
echo "   serving $(field root) as / to $user (password $password) on port $port"
echo "== ftpsh (help lists the commands; quit or Ctrl-D ends it and stops the server)"

# Ctrl-C belongs to ftpsh here: it cancels a connect and leaves the prompt alone.
status=0
"$build_dir/ftpsh" --show-protocol "ftp://$user:$password@127.0.0.1:$port" || status=$?
exit "$status"
