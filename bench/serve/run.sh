#!/usr/bin/env bash
# Download throughput of `quorvel-cli serve` against vsftpd serving the same folder, on loopback,
# with curl as the client: one client fetching every archive in turn, then 20 clients at once.
# Prints MB/s for both servers and the ratio ours / vsftpd (target: at least 1.0).
#
#   bench/serve/run.sh [QUORVEL_CLI]      (default: build/cli/quorvel-cli)
#   FILES=3 SIZE_MB=500 CLIENTS=20 ROUNDS=3 bench/serve/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

CLI=${1:-build/cli/quorvel-cli}
FILES=${FILES:-3}
SIZE_MB=${SIZE_MB:-500}
CLIENTS=${CLIENTS:-20}
ROUNDS=${ROUNDS:-3}
VSFTPD=${VSFTPD:-/usr/sbin/vsftpd}

[[ -x "$CLI" ]] || { echo "no $CLI: build quorvel-cli first" >&2; exit 2; }
[[ -x "$VSFTPD" ]] || { echo "no $VSFTPD: install vsftpd" >&2; exit 2; }

work=$(mktemp -d /tmp/quorvel-bench-serve-XXXXXX)
ours_pid='' theirs_pid=''
cleanup() {
  [[ -n "$ours_pid" ]] && kill "$ours_pid" 2>/dev/null && wait "$ours_pid" 2>/dev/null
  [[ -n "$theirs_pid" ]] && kill "$theirs_pid" 2>/dev/null && wait "$theirs_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/up" "$work/empty"
echo "making $FILES archives of $SIZE_MB MB in $work/up"
for i in $(seq 1 "$FILES"); do
  head -c "$((SIZE_MB * 1024 * 1024))" /dev/urandom > "$work/up/addon$i.pbo.zip"
done

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# Ours, with its own login.
echo "BenchPassword" > "$work/password"
"$CLI" serve "$work/up" --port 0 --login bench --password-file "$work/password" > "$work/ours.log" &
ours_pid=$!
for _ in $(seq 100); do grep -q "listening on port" "$work/ours.log" && break; sleep 0.05; done
ours_port=$(sed -n 's/^listening on port //p' "$work/ours.log")
[[ -n "$ours_port" ]] || { echo "quorvel-cli serve did not start" >&2; cat "$work/ours.log" >&2; exit 1; }

# vsftpd, anonymous, read-only, over the same folder, as a child in the foreground.
theirs_port=$(free_port)
cat > "$work/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_port=$theirs_port
background=NO
run_as_launching_user=YES
anonymous_enable=YES
no_anon_password=YES
anon_root=$work/up
local_enable=NO
write_enable=NO
pasv_enable=YES
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
secure_chroot_dir=$work/empty
xferlog_enable=NO
max_clients=0
max_per_ip=0
EOF
"$VSFTPD" "$work/vsftpd.conf" > "$work/vsftpd.log" 2>&1 &
theirs_pid=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$theirs_port") 2>/dev/null && break; sleep 0.05; done

ours_url="ftp://bench:BenchPassword@127.0.0.1:$ours_port"
theirs_url="ftp://anonymous:x@127.0.0.1:$theirs_port"

# Seconds (with fractions) for `$@`.
seconds() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }

one_client() {  # every archive in turn, one after the other
  local url=$1
  for i in $(seq 1 "$FILES"); do
    curl -s -S -o /dev/null "$url/addon$i.pbo.zip"
  done
}

many_clients() {  # $CLIENTS downloads at once, spread over the archives
  local url=$1 pids=()
  for c in $(seq 1 "$CLIENTS"); do
    curl -s -S -o /dev/null "$url/addon$(( (c - 1) % FILES + 1 )).pbo.zip" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
}

# Checks first: both servers hand out the same bytes.
want=$(md5sum < "$work/up/addon1.pbo.zip" | cut -c1-32)
for url in "$ours_url" "$theirs_url"; do
  got=$(curl -s -S "$url/addon1.pbo.zip" | md5sum | cut -c1-32)
  [[ "$got" == "$want" ]] || { echo "wrong content from $url" >&2; exit 1; }
done

mb_one=$((FILES * SIZE_MB))
mb_many=$((CLIENTS * SIZE_MB))
best() { sort -g | head -1; }

run_case() {  # run_case NAME FUNCTION MEGABYTES
  local name=$1 fn=$2 mb=$3 ours=() theirs=()
  # Rounds alternate between the servers, so that load from elsewhere falls on both alike.
  for _ in $(seq "$ROUNDS"); do
    ours+=("$(seconds "$fn" "$ours_url")")
    theirs+=("$(seconds "$fn" "$theirs_url")")
  done
  ours=$(printf '%s\n' "${ours[@]}" | best)
  theirs=$(printf '%s\n' "${theirs[@]}" | best)
  printf '%-22s quorvel %8.1f MB/s   vsftpd %8.1f MB/s   ratio %.2f\n' "$name" \
    "$(echo "$mb / $ours" | bc -l)" "$(echo "$mb / $theirs" | bc -l)" "$(echo "$theirs / $ours" | bc -l)"
}

echo "RETR over loopback, best of $ROUNDS rounds"
run_case "1 client, $FILES files" one_client "$mb_one"
run_case "$CLIENTS clients at once" many_clients "$mb_many"
