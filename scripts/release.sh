#!/bin/sh
# Makes the release from the committed tree: every build the project makes, named
# skyscree-VERSION-KIND.EXT, with SHA256SUMS over them and the release notes, in OUT_DIR:
#
#   scripts/release.sh [OUT_DIR]        (default: build-release; make release runs it)
#
# VERSION is the project's, from CMakeLists.txt. A tree with changes not committed is refused:
# what is released is the commit. Everything is built with SOURCE_DATE_EPOCH the commit's
# time, and packed with sorted members, fixed times and owners, so that two runs from the same
# commit, in any folders, give the same bytes. The builds are those of make package, console,
# web, handheld and windows, in their own folders; the Makefile's WEB_LIBS, ARM_BUILD and
# WINDOWS_LIBS and handheld/build.sh's SKYSCREE_HANDHELD_LIBS may name folders of fetched and
# built libraries that clones share.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${1:-build-release}

fail() {
    echo "release: $*" >&2
    exit 1
}

git rev-parse --verify -q HEAD >/dev/null || fail "$root is not a git clone with a commit"
changes=$(git status --porcelain)
if [ -n "$changes" ]; then
    echo "$changes" >&2
    fail "the tree has changes not committed (above): a release is made from a commit only;" \
        "commit or stash them first"
fi

version=$(sed -n 's/^project(skyscree VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt's project()"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
name=skyscree-$version
jobs=${JOBS:-4}

make JOBS="$jobs" package console web handheld windows

rm -rf "$out"
mkdir -p "$out"

# Copies a build's file into the release under its release name.
collect() {
    [ -f "$1" ] || fail "no $1: the build did not make it"
    cp "$1" "$out/$2"
}

# Packs a folder of FOLDER's parent as a .tar.gz whose top folder is TOP.
tarball() {
    tar -C "$(dirname "$1")" --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" \
        --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
        --transform="s,^$(basename "$1"),$2," -cf - "$(basename "$1")" | gzip -9n >"$3"
}

git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$out/$name-source.tar.gz"
collect "build-package/skyscree_${version}_amd64.deb" "$name-amd64.deb"
tarball build-web/site "$name-web" "$out/$name-web.tar.gz"
collect build-console/skyscree.zip "$name-console.zip"
python3 scripts/zip-folder.py "$out/$name-handheld.zip" build-handheld/zip Skyscree.sh skyscree
collect "build-windows/$name-win64.zip" "$name-win64.zip"
collect "build-windows/$name-setup.exe" "$name-setup.exe"

# The release notes: the changelog's entry for this version, and what the builds were built
# against (the sysroots and sources as Debian's archive had them, and this machine's tools).
entry=$(awk -v v="skyscree ($version)" 'index($0, v) == 1 { on = 1; next }
    on && /^ -- / { exit }
    on && (started || NF) { started = 1; print }' build-package/desktop/changelog)
[ -n "$entry" ] || fail "desktop/changelog has no entry for $version"
{
    echo "SKYSCREE $version"
    echo
    echo "$entry"
    echo "Built from commit $(git rev-parse HEAD) of $(git log -1 --format=%cI)."
    echo
    echo "The console's armel sysroot (Debian packages):"
    sed -n 's/^\([^ ]*\)=\(.*\)/  \1 \2/p' "${ARM_BUILD:-build-arm}/sysroot/.complete"
    for arch in aarch64 armhf; do
        echo
        echo "The handheld port's $arch sysroot (Debian 11 packages):"
        sed -n 's/^\([^ ]*\)=\(.*\)/  \1 \2/p' \
            "${SKYSCREE_HANDHELD_LIBS:-build-handheld}/$arch/sysroot/.complete"
    done
    echo
    echo "The libraries compiled in (Debian source packages and upstream tarballs):"
    sed -n '2,$s/^/  /p' "${WEB_LIBS:-build-web/libs}/prefix/.complete"
    echo
    echo "The tools:"
    dpkg-query -W -f '  ${Package} ${Version}\n' g++-12 gcc-arm-linux-gnueabi clang lld \
        emscripten cmake dpkg-dev libsdl1.2-compat-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev \
        fonts-liberation 2>/dev/null
} >"$out/$name-notes.txt"

(cd "$out" && sha256sum "$name"-* >SHA256SUMS)
echo "release: $version in $out:"
(cd "$out" && wc -c "$name"-* SHA256SUMS | sed '$d; s/^/  /')
