#!/bin/sh
# Installs the Debian packages the game, its tests and its tools need, when missing, the
# ARM cross compiler and emulator among them (their armel libraries: scripts/arm-sysroot.sh).
# Runs apt-get as root, through sudo for a normal user.
set -e

packages="build-essential cmake pkg-config libsdl1.2-compat-dev libsdl-mixer1.2-dev
  libsdl-ttf2.0-dev fonts-liberation libgtest-dev xvfb xdotool imagemagick
  libbenchmark-dev valgrind clang libclang-rt-14-dev libx11-dev dpkg-dev desktop-file-utils
  appstream lintian g++-arm-linux-gnueabi qemu-user
  emscripten chromium chromium-driver python3-selenium"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
