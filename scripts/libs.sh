#!/bin/sh
# Lists of packages, of sources and of flags are split into words on purpose, and the
# downloads' names are Debian's and the tarballs' own.
# shellcheck disable=SC2086,SC2046,SC2013,SC2116,SC2012
# Builds the libraries each of the game's builds links against that Debian does not install
# on this machine, with a target per platform:
#
#   scripts/libs.sh sysroot [BUILD_DIR [ARCH [SUITE]]]   (default: build-arm armel)
#   scripts/libs.sh web [BUILD_DIR]                      (default: build-web/libs)
#   scripts/libs.sh handheld ROOT ARCH DOWNLOADS         (ARCH: aarch64 or armhf)
#   scripts/libs.sh windows BUILD_DIR DOWNLOADS
#
# sysroot: an ARM sysroot of Debian's binary packages in BUILD_DIR/sysroot (armel is the
# console's, from the host's own release; arm64 and armhf a Linux handheld's, from SUITE,
# say bullseye, whose older C library is what the handhelds' firmwares carry). apt resolves
# them from the few the build needs; downloaded packages are kept in BUILD_DIR/debs.
# SKYSCREE_ARM_SOURCES_LIST and SKYSCREE_ARM_SOURCES_PARTS name other apt sources than the
# host's, SKYSCREE_ARM_MIRROR SUITE's mirror (default http://deb.debian.org/debian).
#
# web, handheld, windows: SDL2 (Debian 12's 2.26.5), sdl12-compat, SDL_mixer 1.2 with WAV
# alone, SDL_ttf 2.0 and FreeType, from one set of checked sources. SDL2, FreeType and
# SDL_mixer come from Debian's source packages, fetched by apt-get source and checked
# against the archive's signed indexes, and by dpkg-source against their .dsc. sdl12-compat
# and SDL_ttf come as tarballs from SKYSCREE_WEB_SOURCES (default: ../shared/web-sources
# from the repository), or from their upstream releases when that folder lacks them; either
# way the files compiled are checked against known SHA-256 sums. The sources are kept in
# DOWNLOADS (web: BUILD_DIR/downloads, which the others are given). Each platform applies
# its own patches (web/patches, handheld/patches, windows/patches) and compiles only what
# the game uses:
#   web: static libraries for emscripten, for size (-Os), into BUILD_DIR/prefix.
#   handheld: shared libraries for the handheld's processor with clang against the sysroot
#     in ROOT/sysroot, into ROOT/prefix; sdl12-compat opens the firmware's SDL2.
#   windows: SDL2.dll and static sdl12-compat, FreeType, SDL_mixer and SDL_ttf for 64-bit
#     Windows with MinGW-w64, into BUILD_DIR/prefix, with the pkg-config files the game's
#     build reads and the libraries' licences.
#
# Every apt run has a private configuration in BUILD_DIR/apt that reads the host's sources
# (SKYSCREE_WEB_APT_LIST and SKYSCREE_WEB_APT_PARTS name others for the web's) but keeps its
# own state, so the host's apt and dpkg are left as they are. A result is built in a
# temporary folder and renamed into place with its stamp last, so an interrupted run never
# leaves one that looks complete, and a run that finds the stamp for the same inputs does
# nothing and fetches nothing.
set -eu

here=${0%/*}
[ "$here" != "$0" ] || here=.
target=${1-}
[ $# -eq 0 ] || shift

# What a failure's line starts with: the name of the make target's step.
case "$target" in
sysroot) me=arm-sysroot ;;
web) me=web-libs ;;
handheld) me=handheld-libs ;;
windows) me=windows-libs ;;
*)
    echo "usage: $0 sysroot|web|handheld|windows ..." >&2
    exit 2
    ;;
esac

fail() {
    echo "$me: $*" >&2
    exit 1
}

# ---- The private apt ----------------------------------------------------------------------

# Writes APT/apt.conf over its own state and cache, reading the sources LIST and PARTS, with
# the lines that follow added.
private_apt() {
    apt=$1 list=$2 parts=$3
    shift 3
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    : >"$apt/status"
    {
        for line in "$@"; do echo "$line"; done
        cat <<EOF
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt/cache";
Dir::Etc::sourcelist "$list";
Dir::Etc::sourceparts "$parts";
EOF
    } >"$apt/apt.conf"
}

aptget() {
    APT_CONFIG="$apt/apt.conf" apt-get -q "$@"
}

# ---- The ARM sysroot ----------------------------------------------------------------------

# The package indexes; read again when a package cannot be found or fetched with them.
sysroot_update() {
    aptget --error-on=any update >"$apt/update.log" 2>&1 ||
        fail "cannot read the Debian package archive (see $apt/update.log): check the network" \
            "and the host's apt sources, then run $again again"
}

# Every package to unpack, with its version: apt's own install plan into an empty system.
sysroot_resolve() {
    aptget -s install $ROOTS >"$apt/plan.txt" 2>"$apt/resolve.log" &&
        sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1=\2/p' "$apt/plan.txt" >"$apt/packages.txt" &&
        [ -s "$apt/packages.txt" ]
}

# Downloads what the cache lacks; each package lands in the cache only once complete.
sysroot_download() {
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

build_sysroot() {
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
        # SDL2 (the firmware's, under the sdl12-compat the port brings), the C and C++
        # runtimes that clang links against, and the tests' framework.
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
    debs="$build/debs"
    sysroot="$build/sysroot"
    stamp="$sysroot/.complete"
    roots=$(echo $ROOTS)
    [ -z "$suite" ] || roots="$roots ($arch, $suite)"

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

    # The host's sources (or SUITE's) and keys.
    apt="$build/apt"
    mkdir -p "$debs"
    list=${SKYSCREE_ARM_SOURCES_LIST:-/etc/apt/sources.list}
    parts=${SKYSCREE_ARM_SOURCES_PARTS:-/etc/apt/sources.list.d}
    if [ -n "$suite" ]; then
        mkdir -p "$apt/sources.list.d"
        echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
            "${SKYSCREE_ARM_MIRROR:-http://deb.debian.org/debian} $suite main" >"$apt/sources.list"
        list="$apt/sources.list"
        parts="$apt/sources.list.d"
    fi
    private_apt "$apt" "$list" "$parts" "APT::Architecture \"$arch\";" \
        "APT::Architectures { \"$arch\"; };" 'APT::Install-Recommends "false";'

    [ -n "$(find "$apt/lists" -mindepth 1 -maxdepth 1 ! -name partial)" ] || sysroot_update
    sysroot_resolve || { sysroot_update && sysroot_resolve; } ||
        fail "cannot resolve the $arch packages (see $apt/resolve.log): run $again again"
    sysroot_download || { sysroot_update && sysroot_resolve && sysroot_download; } ||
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
        to=$(readlink "$link")
        case "$to" in
        /*)
            dir=$(dirname "${link#"$partial"}")
            up=$(echo "$dir" | sed 's|/[^/]*|../|g')
            ln -sfn "${up%/}$to" "$link"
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
}

# ---- The libraries' sources ---------------------------------------------------------------

# The Debian source packages, by name and upstream version.
DEBIAN_SOURCES="libsdl2=2.26.5 freetype=2.12.1 sdl-mixer1.2=1.2.12"

# The two tarballs Debian's archive does not serve, their upstream releases, and the sums
# of the tarballs and of the files compiled from them, as the sources folder's README lists
# them.
SDL12_TARBALL=sdl12-compat-1.2.60.tar.gz
SDL12_URL=${SKYSCREE_SDL12_URL:-https://github.com/libsdl-org/sdl12-compat/archive/refs/tags/release-1.2.60.tar.gz}
TTF_TARBALL=SDL_ttf-2.0.11.tar.gz
TTF_URL=${SKYSCREE_TTF_URL:-https://www.libsdl.org/projects/SDL_ttf/release/SDL_ttf-2.0.11.tar.gz}
TARBALL_SUMS="81ddb62f031d39b92f2eac9ad6ae40c3f64afca788bc91e06ff4dc42d0724a27  $SDL12_TARBALL
1bed16327eb5c0b172d5501eca77eacdeedcb11d3f924fd43254ee6ad0c083f4  $TTF_TARBALL"
SOURCE_SUMS="6c02ae4e0ad9fea55705315553dbbc480510536a81263538107482aad50a0088  sdl12-compat-1.2.60/src/SDL12_compat.c
4293e2106cf010fffe5d6e44955b5bd0e661a7c4e6bc6ec1e39b9003c8367aac  SDL_ttf-2.0.11/SDL_ttf.c
3c52109d6ec58ac677e2a93d2a74e258a552dfa6439532607b6ff8360586a2f5  SDL_ttf-2.0.11/SDL_ttf.h"

# The source package's .dsc in the downloads, for name=version; empty when there is none.
dsc() {
    ls "$downloads/${1%%=*}_${1#*=}"*.dsc 2>/dev/null | tail -n 1
}

# Fetches the source packages the downloads lack, the package indexes first, under a
# private apt in APT that reads the host's sources as deb-src entries.
fetch_debian() {
    missing=""
    for p in $DEBIAN_SOURCES; do
        [ -n "$(dsc "$p")" ] || missing="$missing ${p%%=*}"
    done
    [ -n "$missing" ] || return 0
    apt=$1
    host_list=${SKYSCREE_WEB_APT_LIST:-/etc/apt/sources.list}
    host_parts=${SKYSCREE_WEB_APT_PARTS:-/etc/apt/sources.list.d}
    mkdir -p "$apt/sources.list.d"
    for f in "$host_parts"/*.sources; do
        [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f"
        echo
    done >"$apt/sources.list.d/host.sources"
    cat "$host_list" "$host_parts"/*.list 2>/dev/null |
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' >"$apt/sources.list.d/host.list"
    private_apt "$apt" /dev/null "$apt/sources.list.d" 'APT::Sandbox::User "root";'
    aptget --error-on=any update >"$apt/update.log" 2>&1 ||
        fail "cannot read the Debian package archive (see $apt/update.log): check the network" \
            "and the host's apt sources, then run make web-libs again"
    rm -rf "$downloads/partial"
    mkdir -p "$downloads/partial"
    (cd "$downloads/partial" && aptget source --download-only $missing) \
        >"$apt/download.log" 2>&1 ||
        fail "cannot download the source packages$missing (see $apt/download.log): check" \
            "the network, then run make web-libs again"
    mv "$downloads/partial"/* "$downloads/"
    rm -rf "$downloads/partial"
    for p in $DEBIAN_SOURCES; do
        [ -n "$(dsc "$p")" ] ||
            fail "the archive has no ${p%%=*} ${p#*=} (see $apt/download.log)"
    done
}

# Puts the tarball in the downloads: from the sources folder, checked against its sum, or
# else from its upstream release, whose files are checked once unpacked.
fetch_tarball() {
    name=$1
    url=$2
    [ -f "$downloads/$name" ] && return 0
    if [ -f "$sources/$name" ]; then
        (cd "$sources" && echo "$TARBALL_SUMS" | grep " $name\$" | sha256sum -c --quiet -) \
            >/dev/null 2>&1 ||
            fail "$sources/$name is not the expected tarball (its SHA-256 differs)"
        cp "$sources/$name" "$downloads/$name"
        return 0
    fi
    curl -fsSL --max-time 120 -o "$downloads/$name.partial" "$url" 2>/dev/null ||
        fail "no $name in $sources, and cannot download $url: put the tarball there" \
            "(or set SKYSCREE_WEB_SOURCES to its folder)"
    mv "$downloads/$name.partial" "$downloads/$name"
}

# Every source in DOWNLOADS, fetched where missing with the private apt in APT.
fetch_sources() {
    mkdir -p "$downloads"
    fetch_debian "$1"
    fetch_tarball "$SDL12_TARBALL" "$SDL12_URL"
    fetch_tarball "$TTF_TARBALL" "$TTF_URL"
}

# Unpacks a tarball into WORK/DIR, whatever its top folder is named.
unpack_tarball() {
    rm -rf "$work/unpack"
    mkdir -p "$work/unpack"
    tar -xzf "$downloads/$1" -C "$work/unpack" ||
        fail "cannot unpack $downloads/$1: delete it and run make web-libs again"
    mv "$work/unpack"/* "$work/$2"
}

# Whether every file compiled from the two tarballs has a known sum.
sources_known() {
    (cd "$work" && echo "$SOURCE_SUMS" | cut -c67- | sort -u | xargs sha256sum) >"$work/sums.txt" ||
        return 1
    while read -r line; do
        echo "$SOURCE_SUMS" | grep -qxF "$line" || { echo "unknown: $line"; return 1; }
    done <"$work/sums.txt"
}

# Every library's tree in WORK (libsdl2, freetype, sdl-mixer1.2, sdl12-compat-1.2.60,
# SDL_ttf-2.0.11), checked, with the patches in PATCHES (NAME-*.patch for the library
# NAME: sdl2, sdl12-compat, freetype, sdl-mixer, sdl-ttf) applied.
unpack_sources() {
    patches=$1
    # The Debian trees, with Debian's own patches; dpkg-source checks the .dsc's checksums.
    for p in $DEBIAN_SOURCES; do
        name=${p%%=*}
        d=$(dsc "$p")
        [ -n "$d" ] || fail "no $name sources in $downloads (make web-libs fetches them)"
        dpkg-source -x "$d" "$work/$name" >"$work/$name.log" 2>&1 ||
            fail "cannot unpack $d (see $work/$name.log): delete $downloads and run make" \
                "web-libs again"
    done
    unpack_tarball "$SDL12_TARBALL" sdl12-compat-1.2.60
    unpack_tarball "$TTF_TARBALL" SDL_ttf-2.0.11
    if ! sources_known >"$work/sums.log" 2>&1; then
        rm -f "$downloads/$SDL12_TARBALL" "$downloads/$TTF_TARBALL"
        fail "the sources of sdl12-compat or SDL_ttf differ from the known ones (see" \
            "$work/sums.log): put the right tarballs in $sources"
    fi
    for tree in sdl2:libsdl2 sdl12-compat:sdl12-compat-1.2.60 freetype:freetype \
        sdl-mixer:sdl-mixer1.2 sdl-ttf:SDL_ttf-2.0.11; do
        for p in "$patches/${tree%%:*}"-*.patch; do
            [ -f "$p" ] || continue
            patch -s -p1 -d "$work/${tree#*:}" <"$p" >>"$work/patch.log" 2>&1 ||
                fail "$(basename "$p") does not apply (see $work/patch.log)"
        done
    done
}

# Whether PREFIX's stamp is for INPUTS (a hash of what the libraries are built from); when
# it is not, a prefix left there is removed.
# The libraries' licences into PARTIAL/licenses, SDL2's too when asked ("sdl2"): each
# build carries those of what it ships.
licences() {
    mkdir -p "$partial/licenses"
    if [ "${1-}" = sdl2 ]; then cp "$work/libsdl2/LICENSE.txt" "$partial/licenses/SDL2.txt"; fi
    cp "$work/sdl12-compat-1.2.60/LICENSE.txt" "$partial/licenses/sdl12-compat.txt"
    cp "$work/sdl-mixer1.2/COPYING" "$partial/licenses/SDL_mixer.txt"
    cp "$work/SDL_ttf-2.0.11/COPYING" "$partial/licenses/SDL_ttf.txt"
    cp "$work/freetype/docs/FTL.TXT" "$partial/licenses/FreeType.txt"
}

up_to_date() {
    if [ -f "$prefix/.complete" ] && [ "$(head -n 1 "$prefix/.complete")" = "inputs: $1" ]; then
        return 0
    fi
    if [ -e "$prefix" ]; then
        echo "$me: $prefix is incomplete or out of date: building it again"
        rm -rf "$prefix"
    fi
    return 1
}

# Puts the finished PARTIAL in place as PREFIX, its stamp for INPUTS last.
finish() {
    {
        echo "inputs: $1"
        for d in "$downloads"/*.dsc; do basename "$d" .dsc; done
        echo "$SDL12_TARBALL $TTF_TARBALL"
    } >"$partial/.complete"
    rm -rf "$prefix" "$work"
    mv "$partial" "$prefix"
}

# The source files FreeType is built from: the TrueType driver and the two renderers
# (web/config/ftmodule.h); the gzip reader is there for the TrueType driver's WOFF fonts.
freetype_sources() {
    s="$work/freetype/src"
    echo "$s"/base/ftsystem.c "$s"/base/ftinit.c "$s"/base/ftdebug.c "$s"/base/ftbase.c \
        "$s"/base/ftbitmap.c "$s"/base/ftglyph.c "$s"/base/ftstroke.c "$s"/truetype/truetype.c \
        "$s"/sfnt/sfnt.c "$s"/smooth/smooth.c "$s"/raster/raster.c "$s"/gzip/ftgzip.c
}

# SDL_mixer 1.2's: sound effects from WAV files, no music codecs.
mixer_sources() {
    s="$work/sdl-mixer1.2"
    echo "$s"/mixer.c "$s"/music.c "$s"/effects_internal.c "$s"/effect_position.c \
        "$s"/effect_stereoreverse.c "$s"/load_aiff.c "$s"/load_voc.c
}

# ---- The browser's ------------------------------------------------------------------------

# Compiles C files into objects in OUTDIR, in two emcc processes at a time.
web_compile() {
    out=$1
    shift
    mkdir -p "$out"
    printf '%s\n' "$@" >"$out/sources.txt"
    dups=$(for f in "$@"; do basename "$f"; done | sort | uniq -d)
    [ -z "$dups" ] || fail "two sources named $dups in one library"
    half=$((($# + 1) / 2))
    head -n "$half" "$out/sources.txt" >"$out/sources.1"
    tail -n +"$((half + 1))" "$out/sources.txt" >"$out/sources.2"
    ok=true
    (cd "$out" && xargs -r emcc $CFLAGS $cflags -c <sources.1 >log.1 2>&1) &
    first=$!
    (cd "$out" && xargs -r emcc $CFLAGS $cflags -c <sources.2 >log.2 2>&1) || ok=false
    wait "$first" || ok=false
    $ok || fail "cannot compile $(basename "$out") (see $out/log.1 and $out/log.2)"
}

# Archives the objects of OUTDIR as PREFIX/lib/NAME.
web_archive() {
    rm -f "$partial/lib/$2"
    emar rcs "$partial/lib/$2" "$1"/*.o || fail "cannot archive $2"
}

build_web() {
    build=${1:-build-web/libs}
    mkdir -p "$build"
    build=$(cd "$build" && pwd)
    downloads="$build/downloads"
    prefix="$build/prefix"
    export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
    CFLAGS="-Os -DNDEBUG -sUSE_SDL=0"
    if ! command -v emcc >/dev/null 2>&1; then
        fail "no emscripten compiler (emcc): run scripts/install-deps.sh as root"
    fi
    inputs=$(cat "$0" "$root"/web/patches/*.patch "$root"/web/config/* | sha256sum | cut -c1-16)
    up_to_date "$inputs" && exit 0
    emcc --version >/dev/null 2>&1 || fail "emcc does not run (emcc --version fails)"
    fetch_sources "$build/apt"

    work="$build/work"
    partial="$build/prefix.partial"
    rm -rf "$work" "$partial"
    mkdir -p "$work" "$partial/lib" "$partial/include/SDL" "$partial/include/SDL2" \
        "$partial/include/freetype2"
    unpack_sources "$root/web/patches"

    # SDL2: the core, audio, events, joystick, rendering in software to the canvas, threads
    # and timers, video; functions renamed SDL_xxx_REAL and without the table that defines
    # the public names, so that they are reached only through sdl12-compat.
    s="$work/libsdl2/src"
    cp "$root/web/config/SDL_config.h" "$partial/include/SDL2/"
    cflags="-I$partial/include/SDL2 -I$work/libsdl2/include"
    web_compile "$work/obj/sdl2" "$s"/*.c "$s"/atomic/*.c "$s"/audio/*.c \
        "$s"/audio/emscripten/*.c "$s"/cpuinfo/*.c "$s"/events/*.c "$s"/file/SDL_rwops.c \
        "$s"/joystick/*.c "$s"/joystick/emscripten/*.c "$s"/loadso/dummy/*.c "$s"/render/*.c \
        "$s"/render/software/*.c "$s"/stdlib/*.c "$s"/thread/*.c "$s"/thread/generic/*.c \
        "$s"/timer/*.c "$s"/timer/unix/*.c "$s"/video/*.c "$s"/video/emscripten/*.c \
        "$s"/video/yuv2rgb/*.c
    web_archive "$work/obj/sdl2" libSDL2.a
    for h in "$work"/libsdl2/include/*.h; do
        [ "$(basename "$h")" = SDL_config.h ] || cp "$h" "$partial/include/SDL2/"
    done

    # sdl12-compat: SDL 1.2 on top of SDL2, one file, at a fixed build time.
    cflags="-I$partial/include/SDL2 $fixed_time"
    web_compile "$work/obj/sdl12-compat" "$work/sdl12-compat-1.2.60/src/SDL12_compat.c"
    web_archive "$work/obj/sdl12-compat" libSDL.a
    cp "$work"/sdl12-compat-1.2.60/include/SDL/*.h "$partial/include/SDL/"

    # FreeType with Debian's options.
    cp "$root/web/config/ftmodule.h" "$partial/include/freetype2/"
    cflags="-DFT2_BUILD_LIBRARY -DFT_CONFIG_MODULES_H=<ftmodule.h> -I$partial/include/freetype2
    -I$work/freetype/include"
    web_compile "$work/obj/freetype" $(freetype_sources)
    web_archive "$work/obj/freetype" libfreetype.a
    cp -r "$work"/freetype/include/* "$partial/include/freetype2/"

    cflags="-I$partial/include/SDL"
    web_compile "$work/obj/sdl-mixer" $(mixer_sources)
    web_archive "$work/obj/sdl-mixer" libSDL_mixer.a
    cp "$work"/sdl-mixer1.2/SDL_mixer.h "$partial/include/SDL/"

    # SDL_ttf 2.0: one file.
    cflags="-I$partial/include/SDL -I$partial/include/freetype2"
    web_compile "$work/obj/sdl-ttf" "$work"/SDL_ttf-2.0.11/SDL_ttf.c
    web_archive "$work/obj/sdl-ttf" libSDL_ttf.a
    cp "$work"/SDL_ttf-2.0.11/SDL_ttf.h "$partial/include/SDL/"

    # The libraries' licences, which the site carries.
    licences sdl2

    finish "$inputs"
    echo "web-libs: SDL2, sdl12-compat, FreeType, SDL_mixer and SDL_ttf in $prefix"
}

# ---- A Linux handheld's -------------------------------------------------------------------

# Builds one shared library: NAME (its soname) from the sources and flags that follow.
handheld_shared() {
    name=$1
    shift
    $cc -shared -Wl,-soname,"$name" -o "$lib/$name" "$@" >"$work/$name.log" 2>&1 ||
        fail "cannot build $name (see $work/$name.log)"
}

build_handheld() {
    [ $# -eq 3 ] || fail "usage: $0 handheld ROOT ARCH DOWNLOADS"
    build=$(cd "$1" && pwd)
    arch=$2
    downloads=$(cd "$3" && pwd)
    sysroot="$build/sysroot"
    prefix="$build/prefix"
    case "$arch" in
    aarch64) flags="--target=aarch64-linux-gnu" ;;
    armhf) flags="--target=arm-linux-gnueabihf -march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard" ;;
    *) fail "no such architecture: $arch (aarch64 or armhf)" ;;
    esac
    [ -f "$sysroot/.complete" ] || fail "no complete sysroot in $sysroot: run make handheld"
    inputs=$(cat "$0" "$root"/handheld/patches/*.patch "$root"/web/config/ftmodule.h |
        sha256sum | cut -c1-16)
    up_to_date "$inputs" && exit 0

    cc="clang $flags --sysroot=$sysroot -fuse-ld=lld -O2 -fPIC -DNDEBUG -D_REENTRANT"
    work="$build/libs-work"
    partial="$build/prefix.partial"
    rm -rf "$work" "$partial"
    mkdir -p "$work" "$partial/lib/pkgconfig" "$partial/include/SDL" "$partial/include/freetype2"
    lib="$partial/lib"
    unpack_sources "$root/handheld/patches"

    # sdl12-compat: SDL 1.2 on top of SDL2, one file; SDL2 is opened when SDL is initialised.
    # It is given a fixed build time.
    s="$work/sdl12-compat-1.2.60"
    # shellcheck disable=SC2086 # the fixed time's flags, split
    handheld_shared libSDL-1.2.so.0 -I"$sysroot/usr/include/SDL2" -I"$s/include" $fixed_time \
        "$s/src/SDL12_compat.c" -ldl
    ln -s libSDL-1.2.so.0 "$lib/libSDL.so"
    cp "$s"/include/SDL/*.h "$partial/include/SDL/"

    cp "$root/web/config/ftmodule.h" "$partial/include/freetype2/"
    handheld_shared libfreetype.so.6 -DFT2_BUILD_LIBRARY "-DFT_CONFIG_MODULES_H=<ftmodule.h>" \
        -I"$partial/include/freetype2" -I"$work/freetype/include" $(freetype_sources)
    ln -s libfreetype.so.6 "$lib/libfreetype.so"
    cp -r "$work"/freetype/include/* "$partial/include/freetype2/"

    handheld_shared libSDL_mixer-1.2.so.0 -I"$partial/include/SDL" $(mixer_sources) \
        -L"$lib" -lSDL
    ln -s libSDL_mixer-1.2.so.0 "$lib/libSDL_mixer.so"
    cp "$work"/sdl-mixer1.2/SDL_mixer.h "$partial/include/SDL/"

    handheld_shared libSDL_ttf-2.0.so.0 -I"$partial/include/SDL" -I"$partial/include/freetype2" \
        "$work"/SDL_ttf-2.0.11/SDL_ttf.c -L"$lib" -lfreetype -lSDL
    ln -s libSDL_ttf-2.0.so.0 "$lib/libSDL_ttf.so"
    cp "$work"/SDL_ttf-2.0.11/SDL_ttf.h "$partial/include/SDL/"

    # What the game's build asks pkg-config for.
    for pc in sdl:SDL SDL_mixer:SDL_mixer SDL_ttf:SDL_ttf; do
        cat >"$lib/pkgconfig/${pc%%:*}.pc" <<EOF
prefix=$prefix
Name: ${pc%%:*}
Description: ${pc%%:*} for a Linux handheld
Version: 1.2.60
Cflags: -I\${prefix}/include/SDL -D_GNU_SOURCE=1 -D_REENTRANT
Libs: -L\${prefix}/lib -l${pc#*:}
EOF
    done

    # The licences of what the port ships.
    licences

    finish "$inputs"
    echo "handheld-libs: sdl12-compat, FreeType, SDL_mixer and SDL_ttf for $arch in $prefix"
}

# ---- Windows' -----------------------------------------------------------------------------

# Compiles C files with FLAGS (the words before --) into the static library PREFIX/lib/NAME.
windows_static() {
    name=$1
    shift
    flags=""
    while [ "$1" != -- ]; do
        flags="$flags $1"
        shift
    done
    shift
    out="$work/obj/$name"
    mkdir -p "$out"
    printf '%s\n' "$@" >"$out/sources.txt"
    (cd "$out" && xargs -r -P "$jobs" -n 4 $cc $flags -c <sources.txt >log 2>&1) ||
        fail "cannot compile $name (see $out/log)"
    x86_64-w64-mingw32-ar rcs "$partial/lib/$name" "$out"/*.o || fail "cannot archive $name"
}

build_windows() {
    [ $# -eq 2 ] || fail "usage: $0 windows BUILD_DIR DOWNLOADS"
    mkdir -p "$1" "$2"
    build=$(cd "$1" && pwd)
    downloads=$(cd "$2" && pwd)
    prefix="$build/prefix"
    jobs=${JOBS:-4}
    # The -posix compilers: the default ones' win32 threads have no std::mutex.
    command -v x86_64-w64-mingw32-gcc-posix >/dev/null 2>&1 ||
        fail "no MinGW-w64 compiler (x86_64-w64-mingw32-gcc-posix): run scripts/install-deps.sh as root"
    inputs=$(cat "$0" "$root"/windows/patches/*.patch "$root"/web/config/ftmodule.h |
        sha256sum | cut -c1-16)
    up_to_date "$inputs" && exit 0
    fetch_sources "$build/apt"

    # No build paths in what is compiled, for builds that are the same wherever they run.
    cc="x86_64-w64-mingw32-gcc-posix -O2 -DNDEBUG -ffile-prefix-map=$build/=
        -ffile-prefix-map=$downloads/="
    work="$build/work"
    partial="$build/prefix.partial"
    rm -rf "$work" "$partial"
    mkdir -p "$work" "$partial/lib/pkgconfig" "$partial/bin" "$partial/include/SDL" \
        "$partial/include/freetype2" "$partial/licenses"
    unpack_sources "$root/windows/patches"

    # SDL2 as SDL2.dll, with SDL2's own build for Windows (video, audio, pads, timers,
    # threads); the C runtime of the compiler linked in, so that it needs no other DLL.
    cmake -S "$work/libsdl2" -B "$work/sdl2-build" -G "Unix Makefiles" \
        -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix \
        -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres \
        -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS=-ffile-prefix-map=$build/=" \
        "-DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc -s -Wl,--no-insert-timestamp" \
        -DCMAKE_INSTALL_PREFIX="$work/sdl2-install" -DSDL_SHARED=ON -DSDL_STATIC=OFF \
        -DSDL_TEST=OFF >"$work/sdl2-configure.log" 2>&1 ||
        fail "cannot configure SDL2 (see $work/sdl2-configure.log)"
    cmake --build "$work/sdl2-build" -j "$jobs" --target install >"$work/sdl2-build.log" 2>&1 ||
        fail "cannot build SDL2 (see $work/sdl2-build.log)"
    cp "$work/sdl2-install/bin/SDL2.dll" "$partial/bin/"
    sdl2_include="$work/sdl2-install/include/SDL2"

    # sdl12-compat: SDL 1.2 on top of SDL2, one file, linked into the game; SDL2.dll beside
    # the exe is loaded when the exe starts.
    s="$work/sdl12-compat-1.2.60"
    # shellcheck disable=SC2086 # the fixed time's flags, split
    windows_static libSDL.a -DSDL12COMPAT_STATIC_EXE -I"$sdl2_include" -I"$s/include" $fixed_time \
        -- "$s/src/SDL12_compat.c"
    cp "$s"/include/SDL/*.h "$partial/include/SDL/"

    cp "$root/web/config/ftmodule.h" "$partial/include/freetype2/"
    windows_static libfreetype.a -DFT2_BUILD_LIBRARY "-DFT_CONFIG_MODULES_H=<ftmodule.h>" \
        -I"$partial/include/freetype2" -I"$work/freetype/include" -- $(freetype_sources)
    cp -r "$work"/freetype/include/* "$partial/include/freetype2/"

    windows_static libSDL_mixer.a -I"$partial/include/SDL" -- $(mixer_sources)
    cp "$work"/sdl-mixer1.2/SDL_mixer.h "$partial/include/SDL/"

    windows_static libSDL_ttf.a -I"$partial/include/SDL" -I"$partial/include/freetype2" -- \
        "$work"/SDL_ttf-2.0.11/SDL_ttf.c
    cp "$work"/SDL_ttf-2.0.11/SDL_ttf.h "$partial/include/SDL/"

    # What the game's build asks pkg-config for. Not sdl12-compat's own file: that one adds
    # SDLmain and -mwindows to every program, the tests and the checker too. SDL_main.h is
    # kept out, so that a program's main stays its own.
    for pc in sdl:SDL SDL_mixer:SDL_mixer SDL_ttf:"SDL_ttf -lfreetype"; do
        cat >"$partial/lib/pkgconfig/${pc%%:*}.pc" <<EOF
prefix=$prefix
Name: ${pc%%:*}
Description: ${pc%%:*} for 64-bit Windows
Version: 1.2.60
Cflags: -I\${prefix}/include/SDL -D_SDL_main_h
Libs: -L\${prefix}/lib -l${pc#*:}
EOF
    done

    # The licences of what the game ships.
    licences sdl2

    finish "$inputs"
    echo "windows-libs: SDL2.dll, sdl12-compat, FreeType, SDL_mixer and SDL_ttf in $prefix"
}

root=$(cd "$here/.." && pwd)
# sdl12-compat stamps its build time into the library: a fixed one, so that a release builds
# the same bytes every time.
fixed_time="-Wno-builtin-macro-redefined -include $root/web/config/fixed-time.h"
sources=${SKYSCREE_WEB_SOURCES:-$root/../shared/web-sources}
case "$target" in
sysroot) build_sysroot "$@" ;;
web) build_web "$@" ;;
handheld) build_handheld "$@" ;;
windows) build_windows "$@" ;;
esac
