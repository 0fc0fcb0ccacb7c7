#!/bin/sh
# Builds the C libraries the browser version links, from source, with emscripten's emcc,
# into BUILD_DIR/prefix (lib/*.a, include/SDL for the game, include/SDL2 and include/freetype2):
#
#   scripts/web-libs.sh [BUILD_DIR]        (default: build-web/libs)
#
# SDL2, FreeType and SDL_mixer 1.2 come from Debian's source packages, fetched by apt-get
# source under a private apt configuration in BUILD_DIR/apt that reads the host's sources as
# deb-src entries and keeps its own state, so the host's apt is left as it is; apt checks
# them against the archive's signed indexes, and dpkg-source against their .dsc. sdl12-compat
# and SDL_ttf come as tarballs from SKYSCREE_WEB_SOURCES (default: ../shared/web-sources from
# the repository), or from their upstream releases when that folder lacks them; either way
# the files compiled are checked against known SHA-256 sums. The patches in web/patches are
# applied, and each library is compiled from a plain list of its sources, with only what
# the game uses (web/config), for size (-Os). Downloads are kept in BUILD_DIR/downloads;
# the prefix is built in a temporary folder and renamed into place with its stamp last, so
# an interrupted run never leaves one that looks complete, and a run that finds the stamp
# for the same inputs does nothing. SKYSCREE_WEB_APT_LIST and SKYSCREE_WEB_APT_PARTS name
# other apt sources than the host's /etc/apt/sources.list and /etc/apt/sources.list.d.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-web/libs}
mkdir -p "$build"
build=$(cd "$build" && pwd)
sources=${SKYSCREE_WEB_SOURCES:-$root/../shared/web-sources}
apt="$build/apt"
downloads="$build/downloads"
prefix="$build/prefix"
stamp="$prefix/.complete"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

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

CFLAGS="-Os -DNDEBUG -sUSE_SDL=0"

fail() {
    echo "web-libs: $*" >&2
    exit 1
}

if ! command -v emcc >/dev/null 2>&1; then
    fail "no emscripten compiler (emcc): run scripts/install-deps.sh as root"
fi

# What the libraries are built from: this script, the patches and the configuration.
inputs=$(cat "$0" "$root"/web/patches/*.patch "$root"/web/config/* | sha256sum | cut -c1-16)
if [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" = "inputs: $inputs" ]; then
    exit 0
fi
if [ -e "$prefix" ]; then
    echo "web-libs: $prefix is incomplete or out of date: building it again"
    rm -rf "$prefix"
fi
emcc --version >/dev/null 2>&1 || fail "emcc does not run (emcc --version fails)"

# The private apt configuration: the host's sources as deb-src entries, the host's keys,
# its own state and cache.
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$downloads"
: >"$apt/status"
host_list=${SKYSCREE_WEB_APT_LIST:-/etc/apt/sources.list}
host_parts=${SKYSCREE_WEB_APT_PARTS:-/etc/apt/sources.list.d}
for f in "$host_parts"/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f"
    echo
done >"$apt/sources.list.d/host.sources"
cat "$host_list" "$host_parts"/*.list 2>/dev/null |
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' >"$apt/sources.list.d/host.list"
cat >"$apt/apt.conf" <<EOF
APT::Sandbox::User "root";
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt/cache";
Dir::Etc::sourcelist "/dev/null";
Dir::Etc::sourceparts "$apt/sources.list.d";
EOF
aptget() {
    APT_CONFIG="$apt/apt.conf" apt-get -q "$@"
}

# The source package's .dsc in the downloads, for name=version; empty when there is none.
dsc() {
    ls "$downloads/${1%%=*}_${1#*=}"*.dsc 2>/dev/null | tail -n 1
}

# Fetches the source packages the downloads lack, the package indexes first.
fetch_debian() {
    missing=""
    for p in $DEBIAN_SOURCES; do
        [ -n "$(dsc "$p")" ] || missing="$missing ${p%%=*}"
    done
    [ -n "$missing" ] || return 0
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

# Unpacks a tarball into WORK/DIR, whatever its top folder is named.
unpack_tarball() {
    rm -rf "$work/unpack"
    mkdir -p "$work/unpack"
    tar -xzf "$downloads/$1" -C "$work/unpack" ||
        fail "cannot unpack $downloads/$1: delete it and run make web-libs again"
    mv "$work/unpack"/* "$work/$2"
}

# Applies the project's patches for one library to its tree.
apply_patches() {
    for p in "$root"/web/patches/"$1"-*.patch; do
        [ -f "$p" ] || continue
        patch -s -p1 -d "$2" <"$p" >>"$work/patch.log" 2>&1 ||
            fail "$(basename "$p") does not apply (see $work/patch.log)"
    done
}

# Compiles C files into objects in OUTDIR, in two emcc processes at a time.
compile() {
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
archive() {
    rm -f "$partial/lib/$2"
    emar rcs "$partial/lib/$2" "$1"/*.o || fail "cannot archive $2"
}

fetch_debian
fetch_tarball "$SDL12_TARBALL" "$SDL12_URL"
fetch_tarball "$TTF_TARBALL" "$TTF_URL"

work="$build/work"
partial="$build/prefix.partial"
rm -rf "$work" "$partial"
mkdir -p "$work" "$partial/lib" "$partial/include/SDL" "$partial/include/SDL2" \
    "$partial/include/freetype2"

# The Debian trees, with Debian's own patches; dpkg-source checks the .dsc's checksums.
for p in $DEBIAN_SOURCES; do
    name=${p%%=*}
    d=$(dsc "$p")
    dpkg-source -x "$d" "$work/$name" >"$work/$name.log" 2>&1 ||
        fail "cannot unpack $d (see $work/$name.log): delete $downloads and run make" \
            "web-libs again"
done
unpack_tarball "$SDL12_TARBALL" sdl12-compat-1.2.60
unpack_tarball "$TTF_TARBALL" SDL_ttf-2.0.11
# Whether every file compiled from the two tarballs has a known sum.
sources_known() {
    (cd "$work" && echo "$SOURCE_SUMS" | cut -c67- | sort -u | xargs sha256sum) >"$work/sums.txt" ||
        return 1
    while read -r line; do
        echo "$SOURCE_SUMS" | grep -qxF "$line" || { echo "unknown: $line"; return 1; }
    done <"$work/sums.txt"
}
if ! sources_known >"$work/sums.log" 2>&1; then
    rm -f "$downloads/$SDL12_TARBALL" "$downloads/$TTF_TARBALL"
    fail "the sources of sdl12-compat or SDL_ttf differ from the known ones (see" \
        "$work/sums.log): put the right tarballs in $sources"
fi

for lib in sdl2:libsdl2 sdl12-compat:sdl12-compat-1.2.60 freetype:freetype \
    sdl-mixer:sdl-mixer1.2 sdl-ttf:SDL_ttf-2.0.11; do
    apply_patches "${lib%%:*}" "$work/${lib#*:}"
done

# SDL2: the core, audio, events, joystick, rendering in software to the canvas, threads and
# timers, video; functions renamed SDL_xxx_REAL and without the table that defines the
# public names, so that they are reached only through sdl12-compat.
s="$work/libsdl2/src"
cp "$root/web/config/SDL_config.h" "$partial/include/SDL2/"
cflags="-I$partial/include/SDL2 -I$work/libsdl2/include"
compile "$work/obj/sdl2" "$s"/*.c "$s"/atomic/*.c "$s"/audio/*.c "$s"/audio/emscripten/*.c \
    "$s"/cpuinfo/*.c "$s"/events/*.c "$s"/file/SDL_rwops.c "$s"/joystick/*.c \
    "$s"/joystick/emscripten/*.c "$s"/loadso/dummy/*.c "$s"/render/*.c \
    "$s"/render/software/*.c "$s"/stdlib/*.c "$s"/thread/*.c "$s"/thread/generic/*.c \
    "$s"/timer/*.c "$s"/timer/unix/*.c "$s"/video/*.c "$s"/video/emscripten/*.c \
    "$s"/video/yuv2rgb/*.c
archive "$work/obj/sdl2" libSDL2.a
for h in "$work"/libsdl2/include/*.h; do
    [ "$(basename "$h")" = SDL_config.h ] || cp "$h" "$partial/include/SDL2/"
done

# sdl12-compat: SDL 1.2 on top of SDL2, one file, at a fixed build time.
cflags="-I$partial/include/SDL2 -Wno-builtin-macro-redefined -include $root/web/config/fixed-time.h"
compile "$work/obj/sdl12-compat" "$work/sdl12-compat-1.2.60/src/SDL12_compat.c"
archive "$work/obj/sdl12-compat" libSDL.a
cp "$work"/sdl12-compat-1.2.60/include/SDL/*.h "$partial/include/SDL/"

# FreeType: the TrueType driver and the two renderers (web/config/ftmodule.h), with
# Debian's options; the gzip reader is there for the TrueType driver's WOFF fonts.
s="$work/freetype/src"
cp "$root/web/config/ftmodule.h" "$partial/include/freetype2/"
cflags="-DFT2_BUILD_LIBRARY -DFT_CONFIG_MODULES_H=<ftmodule.h> -I$partial/include/freetype2
    -I$work/freetype/include"
compile "$work/obj/freetype" "$s"/base/ftsystem.c "$s"/base/ftinit.c "$s"/base/ftdebug.c \
    "$s"/base/ftbase.c "$s"/base/ftbitmap.c "$s"/base/ftglyph.c "$s"/base/ftstroke.c \
    "$s"/truetype/truetype.c "$s"/sfnt/sfnt.c "$s"/smooth/smooth.c "$s"/raster/raster.c \
    "$s"/gzip/ftgzip.c
archive "$work/obj/freetype" libfreetype.a
cp -r "$work"/freetype/include/* "$partial/include/freetype2/"

# SDL_mixer 1.2: sound effects from WAV files, no music codecs.
s="$work/sdl-mixer1.2"
cflags="-I$partial/include/SDL"
compile "$work/obj/sdl-mixer" "$s"/mixer.c "$s"/music.c "$s"/effects_internal.c \
    "$s"/effect_position.c "$s"/effect_stereoreverse.c "$s"/load_aiff.c "$s"/load_voc.c
archive "$work/obj/sdl-mixer" libSDL_mixer.a
cp "$s"/SDL_mixer.h "$partial/include/SDL/"

# SDL_ttf 2.0: one file.
cflags="-I$partial/include/SDL -I$partial/include/freetype2"
compile "$work/obj/sdl-ttf" "$work"/SDL_ttf-2.0.11/SDL_ttf.c
archive "$work/obj/sdl-ttf" libSDL_ttf.a
cp "$work"/SDL_ttf-2.0.11/SDL_ttf.h "$partial/include/SDL/"

# The libraries' licences, which the site carries.
mkdir -p "$partial/licenses"
cp "$work/libsdl2/LICENSE.txt" "$partial/licenses/SDL2.txt"
cp "$work/sdl12-compat-1.2.60/LICENSE.txt" "$partial/licenses/sdl12-compat.txt"
cp "$work/freetype/docs/FTL.TXT" "$partial/licenses/FreeType.txt"
cp "$work/sdl-mixer1.2/COPYING" "$partial/licenses/SDL_mixer.txt"
cp "$work/SDL_ttf-2.0.11/COPYING" "$partial/licenses/SDL_ttf.txt"

{
    echo "inputs: $inputs"
    for d in "$downloads"/*.dsc; do basename "$d" .dsc; done
    echo "$SDL12_TARBALL $TTF_TARBALL"
} >"$partial/.complete"
rm -rf "$prefix" "$work"
mv "$partial" "$prefix"
echo "web-libs: SDL2, sdl12-compat, FreeType, SDL_mixer and SDL_ttf in $prefix"
