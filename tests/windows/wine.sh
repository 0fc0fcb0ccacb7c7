#!/bin/sh
# Runs a Windows program under Wine in the build's own prefix, WINEPREFIX (tests/windows/
# run.sh sets it to wine/ in the build folder, and starts its server once for every test),
# never ~/.wine:
#
#   wine.sh PROGRAM.exe [ARGUMENTS...]
set -eu
[ -n "${WINEPREFIX-}" ] || {
    echo "wine.sh: no WINEPREFIX: run the Windows tests with make test-windows" >&2
    exit 2
}
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
