#!/bin/sh
# The installer under Wine, silently (/S): the game under Program Files with its Start-menu
# entry for all users and its entry among the installed programs, the installed game runs,
# and the uninstaller, also silent, takes all of it away again.
#
#   installer.sh SETUP.exe          (WINEPREFIX: the build's prefix)
set -u
setup=$1
folder="$WINEPREFIX/drive_c/Program Files/SKYSCREE"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/SKYSCREE.lnk"
fail() {
    echo "FAIL: $*"
    exit 1
}
wine "$setup" /S || fail "the installer ended with status $?"
for f in skyscree.exe skyscree-verify.exe SDL2.dll uninstall.exe data/arial.ttf \
    licenses/LICENSE.skyscree.txt licenses/LICENSE.SDL2.txt; do
    [ -f "$folder/$f" ] || fail "no $f in $folder"
done
[ -f "$menu" ] || fail "no Start-menu entry for all users"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\SKYSCREE' \
    /v UninstallString >/dev/null 2>&1 || fail "not among the installed programs"
version=$(wine "$folder/skyscree.exe" --version | tr -d '\r') || fail "the installed game does not run"
[ "$version" = "skyscree $(sed -n 's/^project(skyscree VERSION \([0-9.]*\).*/\1/p' \
    "$(dirname "$0")/../../CMakeLists.txt")" ] || fail "the installed game says $version"
echo "installed: $version"
# The uninstaller copies itself away and returns at once: its work is waited for.
wine "$folder/uninstall.exe" /S || fail "the uninstaller ended with status $?"
for _ in $(seq 600); do
    [ -e "$folder" ] || [ -e "$menu" ] || break
    sleep 0.1
done
[ ! -e "$folder" ] || fail "left behind: $(find "$folder")"
[ ! -e "$menu" ] || fail "the Start-menu entry is left behind"
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\SKYSCREE' \
    >/dev/null 2>&1; then
    fail "still among the installed programs"
fi
echo "uninstalled"
