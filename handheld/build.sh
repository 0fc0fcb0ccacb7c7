#!/bin/sh
# Builds the port for Linux handhelds: the game for aarch64 and armhf, each against a sysroot
# of Debian 11 (bullseye) with the libraries the port brings, then the port's folder
# BUILD_DIR/port/skyscree/ and the zip BUILD_DIR/skyscree.zip:
#
#   handheld/build.sh BUILD_DIR DOWNLOADS     (DOWNLOADS: the browser libraries' sources)
#
# Each architecture has its folder BUILD_DIR/ARCH: sysroot/ (scripts/libs.sh sysroot),
# prefix/ (scripts/libs.sh handheld) and game/ (the CMake build, with the tests that make
# test-handheld runs). SKYSCREE_HANDHELD_LIBS names another folder for ARCH/sysroot and
# ARCH/prefix, which builds from other clones may share: each is built again only when its
# inputs change.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
libs=${SKYSCREE_HANDHELD_LIBS:-$build}
mkdir -p "$libs"
libs=$(cd "$libs" && pwd)
downloads=$2
jobs=${JOBS:-$(nproc)}
[ "$jobs" -le 6 ] || jobs=6

for arch in aarch64 armhf; do
    case "$arch" in
    aarch64) debian=arm64 ;;
    armhf) debian=armhf ;;
    esac
    "$root/scripts/libs.sh" sysroot "$libs/$arch" "$debian" bullseye
    "$root/scripts/libs.sh" handheld "$libs/$arch" "$arch" "$downloads"
    # No run path: the launch script's LD_LIBRARY_PATH is the only one.
    cmake -S "$root" -B "$build/$arch/game" -DCMAKE_TOOLCHAIN_FILE="$root/handheld/toolchain.cmake" \
        -DSKYSCREE_HANDHELD_ARCH="$arch" -DSKYSCREE_HANDHELD_ROOT="$libs/$arch" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_RPATH=ON -DSKYSCREE_TESTS=ON \
        -DSKYSCREE_SERVER=OFF >/dev/null
    cmake --build "$build/$arch/game" -j "$jobs" --target skyscree
done

# The port's folder, as the port manager's repository takes a new port: its description,
# screenshot, cover and launch script (mode 644: the port manager sets modes itself) beside
# the game folder.
port="$build/port/skyscree"
rm -rf "$build/port" "$build/zip"
mkdir -p "$port/skyscree/licenses"
cp "$root"/handheld/port.json "$root"/handheld/README.md "$root"/handheld/gameinfo.xml \
    "$root"/handheld/Skyscree.sh "$port/"
chmod 644 "$port/Skyscree.sh"
cp "$root/docs/screenshots/play.png" "$port/screenshot.png"
cp "$root/data/cover.png" "$port/cover.png"
game="$port/skyscree"
cp -r "$build/aarch64/game/game/data" "$game/data"
rm -f "$game/data/.stamp" "$game/data/arial-LICENSE"
for arch in aarch64 armhf; do
    llvm-strip -o "$game/skyscree.$arch" "$build/$arch/game/game/skyscree"
    mkdir -p "$game/libs.$arch"
    for lib in "$libs/$arch"/prefix/lib/*.so.*; do
        llvm-strip -o "$game/libs.$arch/$(basename "$lib")" "$lib"
    done
done
# The licences of what the port ships, one flat folder of LICENSE.NAME.txt.
for licence in "$libs"/aarch64/prefix/licenses/*.txt; do
    cp "$licence" "$game/licenses/LICENSE.$(basename "$licence")"
done
cp /usr/share/doc/fonts-liberation/copyright "$game/licenses/LICENSE.LiberationSans.txt"
cp "$root/LICENSE" "$game/licenses/LICENSE.skyscree.txt"

# The zip holds what port.json names, and, as the port manager's own release does, the game
# folder holds port.json, gameinfo.xml and the cover that gameinfo.xml names, so that a port
# unpacked by hand gets its entry in the game list. The script and the programs are
# executable in the zip, for a file system that keeps modes.
mkdir -p "$build/zip"
cp -al "$game" "$build/zip/skyscree"
cp "$port/port.json" "$port/gameinfo.xml" "$port/cover.png" "$build/zip/skyscree/"
cp "$port/Skyscree.sh" "$build/zip/"
chmod 755 "$build/zip/Skyscree.sh"
python3 "$root/scripts/zip-folder.py" "$build/skyscree.zip" "$build/zip" Skyscree.sh skyscree
echo "handheld: $port and $build/skyscree.zip ($(du -k "$build/skyscree.zip" | cut -f1) KiB)"
