#!/bin/sh
# Builds the port for Linux handhelds: the game for aarch64 and armhf, each against a sysroot
# of Debian 11 (bullseye) with the libraries the port brings, then the port's folder
# BUILD_DIR/port/skyscree/ and the zip BUILD_DIR/skyscree.zip:
#
#   handheld/build.sh BUILD_DIR DOWNLOADS     (DOWNLOADS: the browser libraries' sources)
#
# Each architecture has its folder BUILD_DIR/ARCH: sysroot/ (scripts/libs.sh sysroot),
# prefix/ (scripts/libs.sh handheld) and game/ (the CMake build, with the tests that make
# test-handheld runs).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
downloads=$2
jobs=${JOBS:-$(nproc)}
[ "$jobs" -le 6 ] || jobs=6

for arch in aarch64 armhf; do
    case "$arch" in
    aarch64) debian=arm64 ;;
    armhf) debian=armhf ;;
    esac
    "$root/scripts/libs.sh" sysroot "$build/$arch" "$debian" bullseye
    "$root/scripts/libs.sh" handheld "$build/$arch" "$arch" "$downloads"
    cmake -S "$root" -B "$build/$arch/game" -DCMAKE_TOOLCHAIN_FILE="$root/handheld/toolchain.cmake" \
        -DSKYSCREE_HANDHELD_ARCH="$arch" -DSKYSCREE_HANDHELD_ROOT="$build/$arch" \
        -DCMAKE_BUILD_TYPE=Release -DSKYSCREE_TESTS=ON -DSKYSCREE_SERVER=OFF >/dev/null
    cmake --build "$build/$arch/game" -j "$jobs" --target skyscree
done

# The port's folder, as the port manager's repository takes a new port: its description,
# pictures and launch script beside the game folder, whose contents the zip carries.
port="$build/port/skyscree"
rm -rf "$build/port"
mkdir -p "$port/skyscree/licenses"
cp "$root"/handheld/port.json "$root"/handheld/README.md "$root"/handheld/gameinfo.xml \
    "$root"/handheld/Skyscree.sh "$port/"
cp "$root/docs/screenshots/play.png" "$port/screenshot.png"
game="$port/skyscree"
cp "$root/docs/screenshots/play.png" "$game/cover.png"
cp -r "$build/aarch64/game/game/data" "$game/data"
rm -f "$game/data/.stamp"
for arch in aarch64 armhf; do
    llvm-strip -o "$game/skyscree.$arch" "$build/$arch/game/game/skyscree"
    mkdir -p "$game/libs.$arch"
    for lib in "$build/$arch"/prefix/lib/*.so.*; do
        llvm-strip -o "$game/libs.$arch/$(basename "$lib")" "$lib"
    done
done
cp "$build"/aarch64/prefix/licenses/* "$game/licenses/"
cp "$game/data/arial-LICENSE" "$game/licenses/LiberationSans.txt"
cp "$root/desktop/copyright" "$game/licenses/skyscree.txt"

# The zip holds what port.json names, with the programs' and the script's modes.
python3 - "$port" "$build/skyscree.zip" <<'EOF'
import os, sys, zipfile
port, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out + ".partial", "w", zipfile.ZIP_DEFLATED) as z:
    for item in ("Skyscree.sh", "skyscree"):
        top = os.path.join(port, item)
        paths = [top] if os.path.isfile(top) else sorted(
            os.path.join(d, f) for d, _, files in os.walk(top) for f in files)
        for path in paths:
            z.write(path, os.path.relpath(path, port))
os.replace(out + ".partial", out)
EOF
echo "handheld: $port and $build/skyscree.zip ($(du -k "$build/skyscree.zip" | cut -f1) KiB)"
