#!/bin/sh
# make test-windows: the Windows build's tests (tests/windows/CMakeLists.txt) under Wine, in
# the build's own prefix BUILD_DIR/wine (never ~/.wine). One Wine server is kept for the
# whole run and the prefix warmed up first, so that no test waits for Wine's services to
# start, with one virtual X display (Wine's desktop takes the display its first program
# has); the server and the display are stopped at the end, whatever the tests did.
#
#   run.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
command -v wine >/dev/null 2>&1 || {
    echo "test-windows: no Wine: run scripts/install-deps.sh as root" >&2
    exit 1
}
fail() {
    echo "test-windows: $*" >&2
    exit 1
}
out="$build/test-windows"
mkdir -p "$WINEPREFIX" "$out"
# shellcheck source=tests/xdisplay.sh
. "$(dirname "$0")/../xdisplay.sh"
# A server left running in this prefix is this build's own.
wineserver -k 2>/dev/null || true
start_display
wineserver -p
trap 'wineserver -k; stop_display' EXIT
started=$(date +%s)
wineboot -i >/dev/null 2>&1 || fail "Wine cannot make its prefix in $WINEPREFIX"
echo "test-windows: Wine's prefix ready in $(($(date +%s) - started)) s"
ctest --test-dir "$build" -j "${JOBS:-4}" --output-on-failure
