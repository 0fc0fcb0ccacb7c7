#!/bin/bash
# The Debian package made by CPack from a build folder into OUT_DIR, packed again to be the
# same bytes every time, and checked: its files, its control fields and what lintian says of
# it (errors, or lintian failing to run, fail; warnings and the rest are shown). `make
# package` runs it, and so does the Package test.
#
#   package.sh BUILD_DIR OUT_DIR
#
# Needs dpkg-deb, dpkg-shlibdeps (dpkg-dev) and lintian.
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR OUT_DIR" >&2
    exit 2
fi
build=$1
out=$2
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$out" && rm -f "$out"/skyscree_*.deb || exit 1
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    fail "cpack failed (see $out/cpack.log)"
deb=$(ls "$out"/skyscree_*.deb 2>/dev/null)
[ -n "$deb" ] || fail "cpack made no skyscree_*.deb (see $out/cpack.log)"

# CPack stamps the package's archives with the time it runs: dpkg-deb packs its tree again
# with every time SOURCE_DATE_EPOCH (a release's commit time; the last commit's when not
# set), its members sorted and owned by root.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$(dirname "$0")" log -1 --format=%ct 2>/dev/null || echo 0)}
rm -rf "$out/tree"
dpkg-deb -R "$deb" "$out/tree" || fail "dpkg-deb -R $deb"
find "$out/tree" -exec touch -h -d "@$epoch" {} + || exit 1
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zgzip -z9 --build "$out/tree" "$deb" \
    >"$out/repack.log" 2>&1 || fail "dpkg-deb --build (see $out/repack.log)"

id=$(sed -n 's/^SKYSCREE_APPSTREAM_ID:[A-Z]*=//p' "$build/CMakeCache.txt")
dpkg-deb -c "$deb" | awk '{ print $6 ($7 ? " " $7 " " $8 : "") }' | sort >"$out/files"
for path in ./usr/games/skyscree ./usr/lib/games/skyscree/skyscree \
    ./usr/share/games/skyscree/data/hero.bmp ./usr/share/games/skyscree/data/jump.wav \
    "./usr/share/games/skyscree/data/arial.ttf -> /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf" \
    "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
    ./usr/share/icons/hicolor/48x48/apps/skyscree.png ./usr/share/icons/hicolor/256x256/apps/skyscree.png \
    ./usr/share/man/man6/skyscree.6.gz ./usr/share/doc/skyscree/copyright \
    ./usr/share/doc/skyscree/changelog.gz; do
    grep -qxF "$path" "$out/files" || fail "the package lacks $path"
done
[ "$(grep -c '\.\(bmp\|wav\)$' "$out/files")" = 12 ] || fail "the package should hold the 12 pictures and sounds"
echo "ok   files"

dpkg-deb -I "$deb" >"$out/info" || fail "dpkg-deb -I $deb"
field() { sed -n "s/^ $1: //p" "$out/info"; }
[ "$(field Package)" = skyscree ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for package in libsdl1.2debian libsdl-mixer1.2 libsdl-ttf2.0-0 fonts-liberation; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends: $depends lacks $package"
done
# The changelog's newest entry, the man page and the package name the package's version.
version=$(field Version)
rm -rf "$out/docs"
dpkg-deb -x "$deb" "$out/docs" || fail "dpkg-deb -x $deb"
[ "$(basename "$deb")" = "skyscree_${version}_$(field Architecture).deb" ] ||
    fail "$(basename "$deb") does not name version $version"
zcat "$out/docs/usr/share/doc/skyscree/changelog.gz" | head -n 1 | grep -qF "skyscree ($version) " ||
    fail "the changelog's newest entry is not $version"
zcat "$out/docs/usr/share/man/man6/skyscree.6.gz" | head -n 1 | grep -qF "\"SKYSCREE $version\"" ||
    fail "the man page does not name version $version"
echo "ok   control fields; Depends: $depends; version $version throughout"

lintian --no-cfg "$deb" >"$out/lintian.log" 2>&1
status=$?
sed 's/^/  lintian: /' "$out/lintian.log"
grep -q '^E: ' "$out/lintian.log" && fail "lintian reports errors"
[ "$status" -eq 0 ] || fail "lintian ended with status $status"
echo "PASS: $(basename "$deb")"
