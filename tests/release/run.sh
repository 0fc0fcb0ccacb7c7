#!/bin/sh
# make test-release: the release made twice from the last commit, in two clones at different
# paths, one after the other, must be the same bytes (the same SHA256SUMS); then the first
# release is checked: every file SHA256SUMS names is there with its sum and nothing else is,
# each archive unpacks and holds its licence files, no file holds a path of the machine that
# built it, and the source archive, unpacked alone, builds and passes make check.
#
#   tests/release/run.sh WORK_DIR
#
# The fetched sysroots and the libraries built from source are shared by the two clones (and
# kept for the next run) in WORK_DIR/cache/KEY, KEY a sum of the scripts, patches and
# configuration they are made from, so each is made once for those inputs.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
work=$(cd "$1" && pwd)
jobs=${JOBS:-4}
started=$(date +%s)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cd "$root"
[ -z "$(git status --porcelain)" ] ||
    fail "the tree has changes not committed: the clones take the last commit, so commit first"
commit=$(git rev-parse HEAD)
version=$(sed -n 's/^project(skyscree VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
name=skyscree-$version

key=$(cat scripts/libs.sh web/patches/*.patch handheld/patches/*.patch windows/patches/*.patch \
    web/config/* | sha256sum | cut -c1-16)
cache=$work/cache/$key
mkdir -p "$cache"
# The clones look for the browser libraries' tarballs where this tree does.
SKYSCREE_WEB_SOURCES=${SKYSCREE_WEB_SOURCES:-$root/../shared/web-sources}
export SKYSCREE_WEB_SOURCES
find "$work/cache" -mindepth 1 -maxdepth 1 ! -name "$key" -exec rm -rf {} +

# Makes the release in a fresh clone at CLONE; its log is CLONE.log.
release() {
    rm -rf "$1"
    mkdir -p "$(dirname "$1")"
    git clone -q --shared "$root" "$1"
    git -C "$1" checkout -q "$commit"
    (cd "$1" && make release JOBS="$jobs" WEB_LIBS="$cache/web-libs" ARM_BUILD="$cache/arm" \
        SKYSCREE_HANDHELD_LIBS="$cache/handheld" WINDOWS_LIBS="$cache/windows-libs") \
        >"$1.log" 2>&1 ||
        fail "make release in $1 (see $1.log)"
    echo "ok   the release made in $1 ($(($(date +%s) - started)) s so far)"
}
a=$work/a/skyscree
b=$work/b/elsewhere/at/another/depth/skyscree
release "$a"
release "$b"
ra=$a/build-release
rb=$b/build-release
if ! cmp -s "$ra/SHA256SUMS" "$rb/SHA256SUMS"; then
    diff "$ra/SHA256SUMS" "$rb/SHA256SUMS" >&2 || true
    fail "the two releases differ (above)"
fi
echo "ok   the two releases are the same bytes"

# A tree with a change not committed is refused before anything is built, and says why.
echo "# a change" >>"$a/README.md"
if (cd "$a" && scripts/release.sh "$work/refused") >"$work/refused.log" 2>&1; then
    fail "a release was made from a tree with a change not committed"
fi
grep -q "changes not committed" "$work/refused.log" ||
    fail "the refusal of a changed tree does not say why (see $work/refused.log)"
[ ! -e "$work/refused" ] || fail "the refused release made $work/refused"
git -C "$a" checkout -q README.md
echo "ok   a tree with changes not committed is refused"

# Every file SHA256SUMS names, with its sum, and nothing besides.
(cd "$ra" && sha256sum --quiet -c SHA256SUMS) || fail "a file differs from its sum in SHA256SUMS"
listed=$(cut -c67- "$ra/SHA256SUMS" | sort)
present=$(cd "$ra" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | sort)
[ "$listed" = "$present" ] || fail "SHA256SUMS names $listed, the release holds $present"
for kind in source.tar.gz amd64.deb web.tar.gz console.zip handheld.zip win64.zip setup.exe \
    notes.txt; do
    echo "$listed" | grep -qxF "$name-$kind" || fail "the release lacks $name-$kind"
done
echo "ok   SHA256SUMS: every file with its sum"

# Each archive unpacked, with the licences of what it ships; the game's is LICENSE itself.
out=$work/unpacked
rm -rf "$out"
mkdir -p "$out/source" "$out/deb" "$out/web" "$out/console" "$out/handheld"
tar -xzf "$ra/$name-source.tar.gz" -C "$out/source" || fail "the source archive does not unpack"
dpkg-deb -x "$ra/$name-amd64.deb" "$out/deb" || fail "the package does not unpack"
tar -xzf "$ra/$name-web.tar.gz" -C "$out/web" || fail "the web site does not unpack"
unzip -q "$ra/$name-console.zip" -d "$out/console" || fail "the console's zip does not unpack"
unzip -q "$ra/$name-handheld.zip" -d "$out/handheld" || fail "the handheld zip does not unpack"
# Checks that FOLDER holds LICENSE.NAME.txt for each NAME, the game's the same as LICENSE.
licences() {
    folder=$1
    shift
    for licence in skyscree "$@"; do
        [ -s "$folder/LICENSE.$licence.txt" ] || fail "no $folder/LICENSE.$licence.txt"
    done
    cmp -s "$folder/LICENSE.skyscree.txt" LICENSE || fail "$folder/LICENSE.skyscree.txt is not LICENSE"
}
cmp -s "$out/source/$name/LICENSE" LICENSE || fail "the source archive's LICENSE"
grep -qx 'License: Zlib' "$out/deb/usr/share/doc/skyscree/copyright" ||
    fail "the package's copyright does not give the zlib licence"
[ -f "$out/web/$name-web/index.html" ] || fail "the web site has no index.html at its top"
licences "$out/web/$name-web/licenses" sdl12-compat SDL_mixer SDL_ttf FreeType LiberationSans \
    SDL2 emscripten musl
licences "$out/console/skyscree/licenses" LiberationSans
licences "$out/handheld/skyscree/licenses" sdl12-compat SDL_mixer SDL_ttf FreeType LiberationSans
for f in port.json gameinfo.xml cover.png; do
    [ -f "$out/handheld/skyscree/$f" ] || fail "the handheld zip has no skyscree/$f"
done
grep -q '^  \* ' "$ra/$name-notes.txt" || fail "the release notes hold no changelog entry"
mkdir -p "$out/windows"
unzip -q "$ra/$name-win64.zip" -d "$out/windows" || fail "the Windows zip does not unpack"
licences "$out/windows/skyscree/licenses" SDL2 sdl12-compat SDL_mixer SDL_ttf FreeType \
    LiberationSans MinGW-w64 GCC-runtime
echo "ok   each archive unpacks, with its licence files"

# No file of the builds names a folder of the machine that built them: the clones' and the
# shared libraries' (which are both under WORK_DIR).
found=$(grep -rlF "$work" "$out/deb" "$out/web" "$out/console" "$out/handheld" || true)
[ -z "$found" ] || fail "these files hold the build's path $work: $found"
echo "ok   no build paths"

# The source archive alone builds and passes make check.
(cd "$out/source/$name" && make check JOBS="$jobs") >"$out/source.log" 2>&1 ||
    fail "make check in the unpacked source archive (see $out/source.log)"
echo "ok   the source archive builds and passes make check"

echo "The release of $commit:"
(cd "$ra" && for f in *; do echo "  $(wc -c <"$f") $(sha256sum "$f")"; done)
echo "PASS: make test-release in $(($(date +%s) - started)) s"
