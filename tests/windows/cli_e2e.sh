#!/usr/bin/env bash
# quorvel-cli.exe under Wine and the Linux quorvel-cli hand a game folder to each other: the
# Windows build scans, packs and serves, the Linux build syncs; then the other way round. The
# delivered files must be the host's, byte for byte, and both scans of one folder must write the
# same list-file bytes.
#   cli_e2e.sh LINUX_CLI WINDOWS_CLI
# Exit status 77 (skipped) when Wine is missing.
set -euo pipefail

linux_cli=$1
windows_cli=$2
command -v wine >/dev/null || { echo "wine is not installed"; exit 77; }
export WINEDEBUG=-all

work=$(mktemp -d)
export XDG_CACHE_HOME=$work/cache  # the Linux scans' key cache
server=
cleanup() {
  if [[ -n $server ]] && kill -0 "$server" 2>/dev/null; then
    kill -INT "$server" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# A Linux path as the Windows program sees it (Wine's drive Z: is the root folder).
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
win() { wine "$windows_cli" "$@"; }

# A free TCP port on 127.0.0.1, from the system (port 0), released before use.
free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# Waits until something listens on the port (at most 60 s: Wine starts slowly on a busy machine).
wait_port() {
  for _ in $(seq 600); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
stop_server() {
  kill -INT "$server" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
}

# Rows "relative path<TAB>MD5" of every file below a folder, sorted (Wine and ext4 list folders
# in different orders).
rows() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort | while IFS= read -r f; do
  printf '%s\t%s\n' "$f" "$(md5sum <"$f" | cut -d' ' -f1)"; done); }

addon() {  # addon FILE LETTER SIZE: distinct content of the given size
  mkdir -p "$(dirname "$1")"
  head -c "$3" /dev/zero | tr '\0' "$2" >"$1"
  printf '%s' "$1" >>"$1"
}

# The game folder: nested addon folders and names outside ASCII.
game=$work/game
mkdir -p "$game"
echo game >"$game/arma2.exe"
addon "$game/AddOns/a.pbo" a 40000
addon "$game/@Мод/addons/ä ö.pbo" b 70000
addon "$game/@Мод/addons/ä ö.pbo.bisign" c 300
addon "$game/@Мод/keys/мод.bikey" d 200
addon "$game/Mod1/addons/c.pbo" e 5000
addon "$game/Mod1/addons/deeper/d.pbo" f 1000
expected=$(cd "$game" && rows . | grep -v '^arma2.exe')

# A player: a game folder with an addon of its own but none of the host's, and empty folders to
# fetch into.
player() {  # player DIR
  mkdir -p "$1/game" "$1/work" "$1/download" "$1/extract"
  echo game >"$1/game/arma2.exe"
  addon "$1/game/AddOns/own.pbo" z 100
}

echo "== Windows host, Linux player"
mkdir -p "$work/winhost/work" "$work/winhost/upload"
(cd "$work/winhost/work" && win scan "$(winpath "$game")") >"$work/log" 2>&1 || { cat "$work/log"; fail "Windows scan"; }
(cd "$work/winhost/work" && win pack "$(winpath "$game")" "$(winpath "$work/winhost/upload")" --all) >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "Windows pack"; }
player "$work/lplayer"
(cd "$work/lplayer/work" && "$linux_cli" scan "$work/lplayer/game") >/dev/null
port=$(free_port)
(cd "$work/winhost/work" && exec wine "$windows_cli" serve "$(winpath "$work/winhost/upload")" --port "$port") \
  >"$work/serve.log" 2>&1 &
server=$!
wait_port "$port" || { cat "$work/serve.log"; fail "the Windows server did not listen"; }
(cd "$work/lplayer/work" &&
  timeout 120 "$linux_cli" sync 127.0.0.1 --port "$port" --download "$work/lplayer/download" --extract "$work/lplayer/extract") \
  >"$work/log" 2>&1 || { cat "$work/log" "$work/serve.log"; fail "Linux sync from the Windows host"; }
stop_server
# Ctrl+C (Wine's form of SIGINT) ran the close sequence.
grep -q "Server Stopped" "$work/serve.log" || { cat "$work/serve.log"; fail "the Windows server did not log its stop"; }
got=$(rows "$work/lplayer/extract")
[[ $got == "$expected" ]] || { diff <(echo "$expected") <(echo "$got") || true; fail "files delivered by the Windows host"; }
echo "delivered: $(echo "$got" | wc -l) files"

echo "== Linux host, Windows player"
mkdir -p "$work/lhost/work" "$work/lhost/upload"
(cd "$work/lhost/work" && "$linux_cli" scan "$game" && "$linux_cli" pack "$game" "$work/lhost/upload" --all) >/dev/null
player "$work/wplayer"
(cd "$work/wplayer/work" && win scan "$(winpath "$work/wplayer/game")") >/dev/null 2>&1 || fail "Windows scan of the player"
port=$(free_port)
(cd "$work/lhost/work" && exec "$linux_cli" serve "$work/lhost/upload" --port "$port") >"$work/serve.log" 2>&1 &
server=$!
wait_port "$port" || { cat "$work/serve.log"; fail "the Linux server did not listen"; }
(cd "$work/wplayer/work" && timeout 300 wine "$windows_cli" sync 127.0.0.1 --port "$port" \
  --download "$(winpath "$work/wplayer/download")" --extract "$(winpath "$work/wplayer/extract")") >"$work/log" 2>&1 ||
  { cat "$work/log" "$work/serve.log"; fail "Windows sync from the Linux host"; }
stop_server
got=$(rows "$work/wplayer/extract")
[[ $got == "$expected" ]] || { diff <(echo "$expected") <(echo "$got") || true; fail "files delivered to the Windows player"; }
echo "delivered: $(echo "$got" | wc -l) files"

echo "== the same list-file bytes from both scans"
# One addon file per folder, so that every folder lists in the same order on both systems.
single=$work/single
mkdir -p "$single"
echo game >"$single/arma2.exe"
addon "$single/@Мод/addons/ä ö.pbo" g 3000
mkdir -p "$work/lscan" "$work/wscan"
(cd "$work/lscan" && "$linux_cli" scan "$single") >/dev/null
(cd "$work/wscan" && win scan "$(winpath "$single")") >/dev/null 2>&1 || fail "Windows scan of the single-file folder"
lists=0
for list in "$work/lscan"/*; do
  name=$(basename "$list")
  [[ -f $work/wscan/$name ]] || fail "the Windows scan wrote no $name"
  cmp "$list" "$work/wscan/$name" || fail "$name differs between the Linux and the Windows scan"
  lists=$((lists + 1))
done
((lists > 0)) || fail "the Linux scan wrote no list file"
echo "identical list files: $lists"
echo "PASS"
