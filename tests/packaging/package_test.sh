#!/usr/bin/env bash
# The Debian package, end to end: cpack makes it from the build folder; it installs into a clean
# root of its own (dpkg --root) and is checked there: the programs run, the menu entry, the
# metadata, the manual page and the service unit are valid, the host's server starts exactly as
# the unit starts it and answers, the installed window keeps its settings per user; removing the
# package leaves nothing. Checkers that are missing are named and passed over.
#   package_test.sh BUILD_FOLDER
set -euo pipefail

if ((EUID != 0)); then
    echo "skipped: installing into a root of its own and switching to an unprivileged user need root"
    exit 77
fi
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/quorvel-package.XXXXXX)
server_pid=""
cleanup() {
    if [[ -n "$server_pid" ]]; then kill -KILL "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
skip() { echo "skipped: $*"; }
# check DESCRIPTION COMMAND...: passes when the command succeeds; its output is shown when it fails.
check() {
    local what=$1; shift
    local out
    if out=$("$@" 2>&1); then pass "$what"; else fail "$what"; echo "$out"; fi
}
# check_quiet DESCRIPTION COMMAND...: as check, and the command must print nothing (warnings fail too).
check_quiet() {
    local what=$1; shift
    local out
    if out=$("$@" 2>&1) && [[ -z "$out" ]]; then pass "$what"; else fail "$what"; echo "$out"; fi
}
have() { command -v "$1" >/dev/null 2>&1; }

# --- Make the package --------------------------------------------------------------------------
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
(cd "$build" && cpack --config CPackConfig.cmake -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb="$work/out/quorvel_${version}_amd64.deb"
[[ -f "$deb" ]] || { echo "FAIL: no $deb"; ls "$work/out"; exit 1; }
pass "cpack made $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libzip4 libssl3; do
    [[ "$depends" == *"$lib "* || "$depends" == *"$lib," || "$depends" == *"$lib" ]] || fail "Depends lacks $lib: $depends"
done

if have lintian; then
    check "lintian reports no error or warning" lintian --fail-on error,warning "$deb"
else
    skip "lintian is not installed"
fi

# --- Install into a clean root -----------------------------------------------------------------
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The root holds no other package, so the libraries it depends on are those of this machine.
dpkg --root="$root" --log=/dev/null --force-depends --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log"; exit 1; }
pass "installed into a clean root"

check "quorvel-cli --version" test "$("$root/usr/bin/quorvel-cli" --version)" = "quorvel-cli $version"
for f in usr/bin/quorvel usr/share/man/man1/quorvel-cli.1.gz usr/share/man/man1/quorvel.1.gz \
         usr/share/doc/quorvel/copyright etc/default/quorvel-serve lib/systemd/system/quorvel-serve.service; do
    [[ -e "$root/$f" ]] || fail "missing /$f"
done

# The manual page renders without a warning and describes every command.
manual=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/quorvel-cli.1.gz" 2>"$work/man.err") || true
[[ ! -s "$work/man.err" ]] || { fail "man warns"; cat "$work/man.err"; }
for word in "scan GAME_FOLDER" "pack GAME_FOLDER" "serve UPLOAD_FOLDER" "sync HOST" "--password-file" "EXIT STATUS"; do
    [[ "$manual" == *"$word"* ]] || fail "the manual page lacks \"$word\""
done

desktop=$(ls "$root"/usr/share/applications/*.desktop)
if have desktop-file-validate; then
    check_quiet "desktop-file-validate" desktop-file-validate "$desktop"
else
    skip "desktop-file-validate is not installed"
fi
if have appstreamcli; then
    check "appstreamcli validate" appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml
else
    skip "appstreamcli is not installed"
fi
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "no scalable icon $icon"
[[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ]] || fail "no 48x48 icon $icon"
[[ "$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")" == quorvel && -x "$root/usr/bin/quorvel" ]] || fail "Exec= is not the installed program"

# --- The service unit ----------------------------------------------------------------------------
unit="$root/lib/systemd/system/quorvel-serve.service"
# The unit as installed, but with its programs and manual pages looked up in the root.
mkdir -p "$work/unit"
sed "s#=/usr/bin/#=$root/usr/bin/#" "$unit" >"$work/unit/quorvel-serve.service"
if ! have systemd-analyze; then
    skip "systemd-analyze is not installed"
elif ! systemd-analyze --version >/dev/null 2>&1; then
    skip "systemd-analyze cannot run here"
else
    check_quiet "systemd-analyze verify" env MANPATH="$root/usr/share/man" systemd-analyze verify "$work/unit/quorvel-serve.service"
    # "OK" means an exposure below 5.0; this unit keeps below 2.0.
    check "systemd-analyze security (exposure below 2.0)" \
        systemd-analyze security --offline=true --threshold=20 "$work/unit/quorvel-serve.service"
fi

# The server, started as the unit starts it: the ExecStart line, its variables from the
# environment file (set as an admin would: an upload folder and a free port), the password as a
# credential in a folder of its own, as an unprivileged user without new privileges.
upload="$work/upload"
mkdir -p "$upload" "$work/credentials"
chmod 755 "$work"
printf 'zipped' >"$upload/a.zip"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
env_file=$(sed -n 's/^EnvironmentFile=-\{0,1\}//p' "$unit")
[[ "$env_file" == /etc/default/quorvel-serve ]] || fail "EnvironmentFile= is $env_file"
sed -e "s#^QUORVEL_UPLOAD_FOLDER=.*#QUORVEL_UPLOAD_FOLDER=$upload#" -e "s#^QUORVEL_PORT=.*#QUORVEL_PORT=$port#" \
    "$root$env_file" >"$work/environment"
credential=$(sed -n 's/^LoadCredential=\([^:]*\):.*/\1/p' "$unit")
printf 's3cret pass\n' >"$work/credentials/$credential"
chmod 700 "$work/credentials"
chmod 400 "$work/credentials/$credential"
chown -R nobody "$work/credentials"

declare -A vars=()
while IFS='=' read -r key value; do
    [[ "$key" =~ ^[A-Z_][A-Z0-9_]*$ ]] && vars[$key]=$value
done <"$work/environment"
read -r -a words <<<"$(sed -n 's/^ExecStart=//p' "$work/unit/quorvel-serve.service")"
command=()
for word in "${words[@]}"; do
    while [[ "$word" =~ \$\{([A-Z_][A-Z0-9_]*)\} ]]; do
        word=${word//"${BASH_REMATCH[0]}"/${vars[${BASH_REMATCH[1]}]-}}
    done
    command+=("${word//%d/$work/credentials}")
done
[[ "${command[0]}" == "$root/usr/bin/quorvel-cli" && "${command[1]}" == serve ]] || fail "ExecStart= is ${command[*]}"
environment=()
for key in "${!vars[@]}"; do environment+=("$key=${vars[$key]}"); done

setpriv --reuid=nobody --regid=nogroup --clear-groups --no-new-privs \
    env -i PATH=/usr/bin:/bin CREDENTIALS_DIRECTORY="$work/credentials" "${environment[@]}" \
    "${command[@]}" >"$work/serve.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
    grep -q "listening on port" "$work/serve.log" && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if grep -q "listening on port $port" "$work/serve.log"; then
    pass "quorvel-cli serve started as the unit starts it"
    login=${vars[QUORVEL_LOGIN]}
    fetched=$(curl -s -S --max-time 20 "ftp://$login:s3cret%20pass@127.0.0.1:$port/a.zip" 2>&1) || true
    [[ "$fetched" == zipped ]] && pass "the server answers with the archive" || fail "fetched: $fetched"
    if curl -s --max-time 20 "ftp://$login:wrong@127.0.0.1:$port/a.zip" >/dev/null 2>&1; then fail "a wrong password was let in"; fi
    kill -TERM "$server_pid"
    status=0
    wait "$server_pid" || status=$?
    server_pid=""
    [[ $status == 0 ]] && pass "SIGTERM stops the server cleanly" || fail "exit status $status after SIGTERM"
    grep -q "^Server Stopped : " "$work/serve.log" || fail "no \"Server Stopped\" line"
    if grep -q "s3cret" "$work/serve.log"; then fail "the password was printed"; fi
else
    fail "quorvel-cli serve did not start"
fi
[[ "$(ls "$upload")" == a.zip ]] || fail "the upload folder changed: $(ls "$upload")"
sed 's/^/  serve: /' "$work/serve.log"

# --- The installed window keeps its settings per user -------------------------------------------
home="$work/home"
mkdir -p "$home"
HOME="$home" QT_QPA_PLATFORM=offscreen "$root/usr/bin/quorvel" >"$work/window.log" 2>&1 &
window_pid=$!
server_pid=$window_pid
# It closes as the user would on SIGTERM once its handler is in place.
catches_term() {
    local mask
    mask=$(sed -n 's/^SigCgt:\s*//p' "/proc/$window_pid/status" 2>/dev/null) || return 1
    [[ -n "$mask" ]] && (((16#$mask >> 14) & 1))
}
for _ in $(seq 200); do catches_term && break; sleep 0.1; done
kill -TERM "$window_pid"
status=0
wait "$window_pid" || status=$?
server_pid=""
[[ $status == 0 ]] || { fail "the window exited with $status"; cat "$work/window.log"; }
[[ -f "$home/.config/quorvel/quorvel.ini" ]] && pass "the installed window saved its settings per user" \
    || fail "no per-user settings file: $(find "$home" -type f)"
[[ ! -e "$root/usr/bin/quorvel.ini" ]] || fail "the installed window wrote its settings beside itself"

# --- Removal leaves nothing ----------------------------------------------------------------------
dpkg --root="$root" --log=/dev/null --force-script-chrootless --purge quorvel >>"$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log"; fail "dpkg --purge"; }
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
[[ -z "$left" ]] && pass "purging the package left no file" || fail "left after purging: $left"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "all packaging checks passed"
