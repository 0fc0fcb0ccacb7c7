#!/bin/sh
# Builds an ARM sysroot (Debian's libraries a build links against, and the C and C++
# runtimes qemu runs its programs with) in BUILD_DIR/sysroot:
#
#   scripts/arm-sysroot.sh [BUILD_DIR [ARCH [SUITE]]]     (default: build-arm armel)
#
# armel is the console's: the libraries the game and its tests link against, from the host's
# own Debian release. arm64 and armhf are a Linux handheld's: SDL2, the C and C++ runtimes and
# what compiles against them, from SUITE (say bullseye), whose older C library is what the
# handhelds' firmwares carry.
#
# The packages are resolved by apt itself, from the few the build needs, under a private apt
# configuration in BUILD_DIR/apt that reads the host's sources (or SUITE's, from
# SKYSCREE_ARM_MIRROR, default http://deb.debian.org/debian) but keeps its own state, so
# the host's apt and dpkg are left as they are. Downloaded packages are kept in
# BUILD_DIR/debs. The sysroot is unpacked into a temporary folder and renamed into place
# with its stamp last, so an interrupted run never leaves one that looks complete; a run
# that finds the stamp for the same packages does nothing, and fetches nothing.
# SKYSCREE_ARM_SOURCES_LIST and SKYSCREE_ARM_SOURCES_PARTS name other apt sources than the
# host's /etc/apt/sources.list and /etc/apt/sources.list.d.
set -eu

build=${1:-build-arm}
arch=${2:-armel}
suite=${3:-}
case "$arch" in
armel)
    # What the game, its tests and the emulated run need; apt adds what these depend on.
    ROOTS="libsdl1.2-compat-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev libgtest-dev
  libc6 libstdc++6 libgcc-s1"
    compiler=arm-linux-gnueabi-g++
    again="make arm-sysroot"
    ;;
arm64 | armhf)
    # SDL2 (the firmware's, under the sdl12-compat the port brings), the C and C++ runtimes
    # that clang links against, and the tests' framework.
    ROOTS="libsdl2-dev libc6-dev libstdc++-10-dev libgcc-10-dev libgtest-dev libgmock-dev"
    compiler=clang++
    again="make handheld"
    ;;
*)
    echo "arm-sysroot: no such architecture: $arch (armel, arm64 or armhf)" >&2
    exit 2
    ;;
esac
mkdir -p "$build"
build=$(cd "$build" && pwd)
apt="$build/apt"
debs="$build/debs"
sysroot="$build/sysroot"
stamp="$sysroot/.complete"
roots=$(echo $ROOTS)
[ -z "$suite" ] || roots="$roots ($arch, $suite)"

fail() {
    echo "arm-sysroot: $*" >&2
    exit 1
}

if ! command -v $compiler >/dev/null 2>&1; then
    fail "no compiler for $arch ($compiler): run scripts/install-deps.sh as root"
fi
if [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" = "roots: $roots" ]; then
    exit 0
fi
if [ -e "$sysroot" ]; then
    echo "arm-sysroot: $sysroot is incomplete or out of date: building it again"
    rm -rf "$sysroot"
fi

# The private apt configuration: the host's sources (or SUITE's) and keys, its own state
# and cache.
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$debs"
: >"$apt/status"
sources_list=${SKYSCREE_ARM_SOURCES_LIST:-/etc/apt/sources.list}
sources_parts=${SKYSCREE_ARM_SOURCES_PARTS:-/etc/apt/sources.list.d}
if [ -n "$suite" ]; then
    mkdir -p "$apt/sources.list.d"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
        "${SKYSCREE_ARM_MIRROR:-http://deb.debian.org/debian} $suite main" >"$apt/sources.list"
    sources_list="$apt/sources.list"
    sources_parts="$apt/sources.list.d"
fi
cat >"$apt/apt.conf" <<EOF
APT::Architecture "$arch";
APT::Architectures { "$arch"; };
APT::Install-Recommends "false";
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt/cache";
Dir::Etc::sourcelist "$sources_list";
Dir::Etc::sourceparts "$sources_parts";
EOF
aptget() {
    APT_CONFIG="$apt/apt.conf" apt-get -q "$@"
}

# The package indexes; read again when a package cannot be found or fetched with them.
update() {
    aptget --error-on=any update >"$apt/update.log" 2>&1 ||
        fail "cannot read the Debian package archive (see $apt/update.log): check the network" \
            "and the host's apt sources, then run $again again"
}

# Every package to unpack, with its version: apt's own install plan into an empty system.
resolve() {
    aptget -s install $ROOTS >"$apt/plan.txt" 2>"$apt/resolve.log" &&
        sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1=\2/p' "$apt/plan.txt" >"$apt/packages.txt" &&
        [ -s "$apt/packages.txt" ]
}

# Downloads what the cache lacks; each package lands in the cache only once complete.
download() {
    missing=""
    for p in $(cat "$apt/packages.txt"); do
        [ -n "$(cached "$p")" ] || missing="$missing $p"
    done
    [ -n "$missing" ] || return 0
    rm -rf "$build/debs.partial"
    mkdir -p "$build/debs.partial"
    (cd "$build/debs.partial" && aptget download $missing) >"$apt/download.log" 2>&1 &&
        mv "$build/debs.partial"/*.deb "$debs/" && rm -rf "$build/debs.partial"
}

# The cached file of name=version, if any.
cached() {
    name=${1%%=*}
    version=$(echo "${1#*=}" | sed 's/:/%3a/')
    ls "$debs/${name}_${version}_"*.deb 2>/dev/null
}

[ -n "$(ls "$apt/lists" | grep -v partial)" ] || update
resolve || { update && resolve; } ||
    fail "cannot resolve the $arch packages (see $apt/resolve.log): run $again again"
download || { update && resolve && download; } ||
    fail "cannot download the $arch packages (see $apt/download.log): check the network," \
        "then run $again again"

# Unpacks every package into a fresh folder, then makes absolute links relative to the
# sysroot, so that the cross linker and qemu follow them inside it.
partial="$build/sysroot.partial"
rm -rf "$partial"
mkdir -p "$partial"
for p in $(cat "$apt/packages.txt"); do
    deb=$(cached "$p")
    dpkg-deb -x "$deb" "$partial" ||
        fail "cannot unpack $deb: delete it and run $again again"
done
find "$partial" -type l | while read -r link; do
    target=$(readlink "$link")
    case "$target" in
    /*)
        dir=$(dirname "${link#"$partial"}")
        up=$(echo "$dir" | sed 's|/[^/]*|../|g')
        ln -sfn "${up%/}$target" "$link"
        ;;
    esac
done
{
    echo "roots: $roots"
    cat "$apt/packages.txt"
} >"$partial/.complete"
rm -rf "$sysroot"
mv "$partial" "$sysroot"
echo "arm-sysroot: $(wc -l <"$apt/packages.txt") packages in $sysroot"
