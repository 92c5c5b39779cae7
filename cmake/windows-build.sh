#!/usr/bin/env bash
# Cross-builds the core, quorvel-cli.exe and the test programs for 64-bit Windows and runs the
# tests under Wine, one at a time; then, when QUORVEL_LINUX_CLI names a Linux quorvel-cli, the
# end-to-end run in which the two builds serve and sync a game folder to each other, and the
# window's journey in which a Linux client fetches from the Win32 window's server.
# Third-party pieces that Debian does not package for mingw are built once from Debian's own source
# packages into a cache folder (QUORVEL_WINDOWS_CACHE, by default .cache/windows); a rerun reuses them.
# The build folder is QUORVEL_WINDOWS_BUILD, by default build-windows; the Wine prefix is
# QUORVEL_WINE_PREFIX, by default the cache's wine folder (a prefix of its own keeps two runs apart).
set -euo pipefail
cd "$(dirname "$0")/.."

# The window's tests need a display, and Wine takes its display when the prefix starts: without
# one, the whole run gets a virtual one.
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$PWD/cmake/windows-build.sh" "$@"
fi

root=$PWD
cache=${QUORVEL_WINDOWS_CACHE:-$root/.cache/windows}
prefix=$cache/prefix
build=${QUORVEL_WINDOWS_BUILD:-$root/build-windows}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
mkdir -p "$cache"

step() { printf '== %s (%ds)\n' "$*" "$SECONDS"; }

# A deb-src entry for every archive the machine already takes binary packages from, in a file
# of its own; rewritten (and the package lists updated) only when it changes.
add_source_entries() {
  local list=/etc/apt/sources.list.d/quorvel-deb-src.sources new
  new=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -e $f && $f != "$list" ]] || continue
    # deb822 stanzas that are on and give binary packages, repeated as source stanzas.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/(^|\n)Enabled: *no/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$new"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -e $f ]] || continue
    # One-line entries, as deb822 stanzas.
    awk '$1 == "deb" && $2 !~ /^\[/ { printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $2, $3;
                                       for (i = 4; i <= NF; i++) printf " %s", $i; printf "\n\n" }' "$f" >>"$new"
  done
  if ! cmp -s "$new" "$list"; then
    install -m 644 "$new" "$list"
    apt-get update -qq
  elif [[ -z $(apt-cache showsrc libzip 2>/dev/null) ]]; then
    apt-get update -qq
  fi
  rm -f "$new"
}

build_libzip() {
  [[ -f $prefix/lib/libzip.a ]] && return
  step "libzip from its Debian source package"
  add_source_entries
  rm -rf "$cache/src" "$cache/libzip-build"
  mkdir -p "$cache/src"
  (cd "$cache/src" && apt-get source -q libzip >"$cache/libzip-source.log" 2>&1) ||
    { echo "apt-get source libzip failed; see $cache/libzip-source.log" >&2; exit 1; }
  local src
  src=$(find "$cache/src" -maxdepth 1 -mindepth 1 -type d -name 'libzip-*' | head -n 1)
  cmake -S "$src" -B "$cache/libzip-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DZLIB_USE_STATIC_LIBS=ON -DENABLE_WINDOWS_CRYPTO=ON -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >"$cache/libzip-configure.log"
  cmake --build "$cache/libzip-build" -j "$jobs" >"$cache/libzip-build.log"
  cmake --install "$cache/libzip-build" >/dev/null
}

# libdeflate's own Makefile knows mingw; only its static library and header are needed.
build_libdeflate() {
  [[ -f $prefix/lib/libdeflate.a ]] && return
  step "libdeflate from its Debian source package"
  add_source_entries
  rm -rf "$cache/src"/libdeflate-*
  mkdir -p "$cache/src"
  (cd "$cache/src" && apt-get source -q libdeflate >"$cache/libdeflate-source.log" 2>&1) ||
    { echo "apt-get source libdeflate failed; see $cache/libdeflate-source.log" >&2; exit 1; }
  local src
  src=$(find "$cache/src" -maxdepth 1 -mindepth 1 -type d -name 'libdeflate-*' | head -n 1)
  make -C "$src" -j "$jobs" CC=x86_64-w64-mingw32-gcc libdeflatestatic.lib >"$cache/libdeflate-build.log"
  install -D -m 644 "$src/libdeflate.h" "$prefix/include/libdeflate.h"
  install -D -m 644 "$src/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
}

build_googletest() {
  [[ -f $prefix/lib/libgtest.a ]] && return
  step "GoogleTest from /usr/src/googletest"
  rm -rf "$cache/googletest-build"
  cmake -S /usr/src/googletest -B "$cache/googletest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_GMOCK=OFF -Dgtest_force_shared_crt=ON >"$cache/googletest-configure.log"
  cmake --build "$cache/googletest-build" -j "$jobs" >"$cache/googletest-build.log"
  cmake --install "$cache/googletest-build" >/dev/null
}

build_quorvel() {
  step "the core and its tests"
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUORVEL_WINDOWS_PREFIX="$prefix" -DQUORVEL_GUI=OFF \
    "${launcher[@]}" >/dev/null
  cmake --build "$build" -j "$jobs"
}

# One Wine prefix for the tests, started before the first test: two Wine processes starting at
# the same moment on a cold prefix can hang.
run_tests() {
  export WINEPREFIX=${QUORVEL_WINE_PREFIX:-$cache/wine} WINEDEBUG=-all WINEARCH=win64
  step "Wine prefix"
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wineboot -i >/dev/null 2>&1 || true
  step "tests under Wine"
  local status=0
  ctest --test-dir "$build" --output-on-failure -j 1 --timeout 900 || status=$?
  if [[ -n ${QUORVEL_LINUX_CLI:-} ]]; then
    step "end to end with $QUORVEL_LINUX_CLI"
    tests/windows/cli_e2e.sh "$QUORVEL_LINUX_CLI" "$build/cli/quorvel-cli.exe" || status=$?
    step "the window's journey, met by $QUORVEL_LINUX_CLI"
    tests/windows/window_journey.sh "$QUORVEL_LINUX_CLI" "$build/test_windows.exe" || status=$?
  fi
  wineserver -k || true
  return $status
}

build_libzip
build_libdeflate
build_googletest
build_quorvel
run_tests
step "done"
