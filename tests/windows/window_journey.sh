#!/usr/bin/env bash
# The Win32 window's journey under Wine, met by a Linux client: test_windows.exe drives the window
# (tests/windows/journey_test.cpp) in a folder of this script's. Once its host serves, it writes
# the port into a "ready" file and waits; this script then fetches the server list with curl and
# syncs the addons with the Linux quorvel-cli, and answers "PASS" or the fault in a "done" file.
#   window_journey.sh LINUX_CLI TEST_WINDOWS_EXE
set -euo pipefail

linux_cli=$1
test_exe=$2
command -v wine >/dev/null || { echo "wine is not installed"; exit 77; }
export WINEDEBUG=-all

work=$(mktemp -d)
export XDG_CACHE_HOME=$work/cache  # the Linux scan's key cache
test_pid=
cleanup() {
  if [[ -n $test_pid ]] && kill -0 "$test_pid" 2>/dev/null; then kill "$test_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A Linux path as the Windows program sees it (Wine's drive Z: is the root folder).
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
# Rows "relative path<TAB>MD5" of every file below a folder, sorted.
rows() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort | while IFS= read -r f; do
  printf '%s\t%s\n' "$f" "$(md5sum <"$f" | cut -d' ' -f1)"; done); }
answer() { printf '%s\n' "$1" >"$work/done.tmp"; mv "$work/done.tmp" "$work/done"; }

# Bounded: a window that never ends must not hold up the whole stage.
QUORVEL_JOURNEY_DIR=$(winpath "$work") timeout --kill-after=10 600 wine "$test_exe" --gtest_filter='Win32Journey.*' >"$work/test.log" 2>&1 &
test_pid=$!
for _ in $(seq 1800); do  # at most 3 minutes for the host to serve
  [[ -f $work/ready ]] && break
  kill -0 "$test_pid" 2>/dev/null || break
  sleep 0.1
done

if [[ -f $work/ready ]]; then
  port=$(head -n 1 "$work/ready" | tr -dc 0-9)  # written with a Windows line end
  fault=
  # The server list, byte for byte as the window saved it in the upload folder.
  if ! curl -sS --max-time 60 -o "$work/fetched.dat" "ftp://MyLogin:TeaKettles@127.0.0.1:$port/addonserverlistfile.dat" \
      2>"$work/curl.log"; then
    fault="curl could not fetch the server list: $(cat "$work/curl.log")"
  elif ! cmp -s "$work/fetched.dat" "$work/upload/addonserverlistfile.dat"; then
    fault="the fetched server list differs from the upload folder's"
  else
    # A Linux player with an addon of its own but none of the host's syncs them all.
    mkdir -p "$work/lplayer/game/AddOns" "$work/lplayer/work"
    echo game >"$work/lplayer/game/arma2.exe"
    echo own >"$work/lplayer/game/AddOns/own.pbo"
    if ! (cd "$work/lplayer/work" && "$linux_cli" scan "$work/lplayer/game" &&
          timeout 120 "$linux_cli" sync 127.0.0.1 --port "$port" --download "$work/lplayer/download" \
            --extract "$work/lplayer/extract") >"$work/sync.log" 2>&1; then
      fault="the Linux sync failed: $(tail -n 5 "$work/sync.log")"
    elif [[ $(rows "$work/lplayer/extract") != $(cd "$work/game" && rows . | grep -v '^arma2.exe') ]]; then
      fault="the files the Linux player received differ from the host's addons"
    fi
  fi
  answer "${fault:-PASS}"
  echo "Linux client: ${fault:-PASS}"
fi

status=0
wait "$test_pid" || status=$?
test_pid=
cat "$work/test.log"
exit "$status"
