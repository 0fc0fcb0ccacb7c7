#!/bin/sh
# Builds the libraries a Linux handheld's port brings, for one architecture, into
# ROOT/prefix (lib/ with the shared libraries and their pkg-config files, include/SDL):
#
#   handheld/libs.sh ROOT ARCH DOWNLOADS        (ARCH: aarch64 or armhf)
#
# sdl12-compat as libSDL-1.2.so.0, which opens the firmware's SDL2 (its headers come from
# the sysroot in ROOT/sysroot, from scripts/arm-sysroot.sh); SDL_mixer 1.2 with WAV alone;
# SDL_ttf 2.0 and FreeType. The sources are those of the browser version, which
# scripts/web-libs.sh fetches and checks into DOWNLOADS (build-web/libs/downloads); the
# patches in handheld/patches are applied. They are compiled with clang for the handheld's
# processor against the sysroot, so they need no newer C library than it has. The prefix is
# built in a temporary folder and renamed into place with its stamp last; a run that finds
# the stamp for the same inputs does nothing.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
arch=$2
downloads=$(cd "$3" && pwd)
sysroot="$build/sysroot"
prefix="$build/prefix"
stamp="$prefix/.complete"

fail() {
    echo "handheld-libs: $*" >&2
    exit 1
}

case "$arch" in
aarch64) target="--target=aarch64-linux-gnu" ;;
armhf) target="--target=arm-linux-gnueabihf -march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard" ;;
*) fail "no such architecture: $arch (aarch64 or armhf)" ;;
esac
[ -f "$sysroot/.complete" ] || fail "no complete sysroot in $sysroot: run make handheld"

inputs=$(cat "$0" "$root"/handheld/patches/*.patch "$root"/web/config/ftmodule.h |
    sha256sum | cut -c1-16)
if [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" = "inputs: $inputs" ]; then
    exit 0
fi

# The sources as the browser version has them: the Debian source packages' .dsc and the two
# tarballs, already checked by scripts/web-libs.sh.
dsc() {
    ls "$downloads/$1"_*.dsc 2>/dev/null | tail -n 1
}
for f in "$(dsc freetype)" "$(dsc sdl-mixer1.2)" "$downloads/sdl12-compat-1.2.60.tar.gz" \
    "$downloads/SDL_ttf-2.0.11.tar.gz"; do
    [ -f "$f" ] || fail "no sources in $downloads (make web-libs fetches them)"
done

cc="clang $target --sysroot=$sysroot -fuse-ld=lld -O2 -fPIC -DNDEBUG -D_REENTRANT"
work="$build/libs-work"
partial="$build/prefix.partial"
rm -rf "$work" "$partial"
mkdir -p "$work" "$partial/lib/pkgconfig" "$partial/include/SDL" "$partial/include/freetype2"
lib="$partial/lib"

dpkg-source -x "$(dsc freetype)" "$work/freetype" >"$work/freetype.log" 2>&1 ||
    fail "cannot unpack FreeType (see $work/freetype.log)"
dpkg-source -x "$(dsc sdl-mixer1.2)" "$work/sdl-mixer1.2" >"$work/sdl-mixer.log" 2>&1 ||
    fail "cannot unpack SDL_mixer (see $work/sdl-mixer.log)"
tar -xzf "$downloads/sdl12-compat-1.2.60.tar.gz" -C "$work"
mv "$work"/sdl12-compat-* "$work/sdl12-compat"
tar -xzf "$downloads/SDL_ttf-2.0.11.tar.gz" -C "$work"
for p in "$root"/handheld/patches/sdl12-compat-*.patch; do
    patch -s -p1 -d "$work/sdl12-compat" <"$p" >>"$work/patch.log" 2>&1 ||
        fail "$(basename "$p") does not apply (see $work/patch.log)"
done

# Builds one shared library: NAME (its soname) from the sources and flags that follow.
shared() {
    name=$1
    shift
    $cc -shared -Wl,-soname,"$name" -o "$lib/$name" "$@" >"$work/$name.log" 2>&1 ||
        fail "cannot build $name (see $work/$name.log)"
}

# sdl12-compat: SDL 1.2 on top of SDL2, one file; SDL2 is opened when SDL is initialised. It
# is given a fixed build time.
shared libSDL-1.2.so.0 -I"$sysroot/usr/include/SDL2" -I"$work/sdl12-compat/include" \
    -Wno-builtin-macro-redefined -include "$root/web/config/fixed-time.h" \
    "$work/sdl12-compat/src/SDL12_compat.c" -ldl
ln -s libSDL-1.2.so.0 "$lib/libSDL.so"
cp "$work"/sdl12-compat/include/SDL/*.h "$partial/include/SDL/"

# FreeType: the TrueType driver and the two renderers, as in the browser version.
s="$work/freetype/src"
cp "$root/web/config/ftmodule.h" "$partial/include/freetype2/"
shared libfreetype.so.6 -DFT2_BUILD_LIBRARY "-DFT_CONFIG_MODULES_H=<ftmodule.h>" \
    -I"$partial/include/freetype2" -I"$work/freetype/include" \
    "$s"/base/ftsystem.c "$s"/base/ftinit.c "$s"/base/ftdebug.c "$s"/base/ftbase.c \
    "$s"/base/ftbitmap.c "$s"/base/ftglyph.c "$s"/base/ftstroke.c "$s"/truetype/truetype.c \
    "$s"/sfnt/sfnt.c "$s"/smooth/smooth.c "$s"/raster/raster.c "$s"/gzip/ftgzip.c
ln -s libfreetype.so.6 "$lib/libfreetype.so"
cp -r "$work"/freetype/include/* "$partial/include/freetype2/"

# SDL_mixer 1.2: sound effects from WAV files, no music codecs.
s="$work/sdl-mixer1.2"
shared libSDL_mixer-1.2.so.0 -I"$partial/include/SDL" "$s"/mixer.c "$s"/music.c \
    "$s"/effects_internal.c "$s"/effect_position.c "$s"/effect_stereoreverse.c \
    "$s"/load_aiff.c "$s"/load_voc.c -L"$lib" -lSDL
ln -s libSDL_mixer-1.2.so.0 "$lib/libSDL_mixer.so"
cp "$s"/SDL_mixer.h "$partial/include/SDL/"

# SDL_ttf 2.0: one file.
shared libSDL_ttf-2.0.so.0 -I"$partial/include/SDL" -I"$partial/include/freetype2" \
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
mkdir -p "$partial/licenses"
cp "$work/sdl12-compat/LICENSE.txt" "$partial/licenses/sdl12-compat.txt"
cp "$work/sdl-mixer1.2/COPYING" "$partial/licenses/SDL_mixer.txt"
cp "$work/SDL_ttf-2.0.11/COPYING" "$partial/licenses/SDL_ttf.txt"
cp "$work/freetype/docs/FTL.TXT" "$partial/licenses/FreeType.txt"

echo "inputs: $inputs" >"$partial/.complete"
rm -rf "$prefix" "$work"
mv "$partial" "$prefix"
echo "handheld-libs: sdl12-compat, FreeType, SDL_mixer and SDL_ttf for $arch in $prefix"
