#!/bin/sh
# Installs the Debian packages that are missing. `install-deps.sh play` installs only what
# building and running the game needs; with no argument it installs everything the tests,
# tools, package, browser build and ARM cross build need as well (the ARM build's armel
# libraries: scripts/libs.sh sysroot), the handhelds' port (clang with lld against Debian 11
# sysroots, and the checks of its launch script and files), the Windows build and its checks
# under Wine, and the score server with its deployment. Runs apt-get as root, through sudo
# for a normal user.
set -e

play_packages="build-essential cmake pkg-config libsdl1.2-compat-dev libsdl-mixer1.2-dev
  libsdl-ttf2.0-dev fonts-liberation"
# The score server (Boost.Beast, JSON, SQLite, PostgreSQL's client and server for its tests,
# OpenSSL, ICU), its nginx site and systemd units and their checks, and its load benchmark.
server_packages="libboost1.81-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libpq-dev libssl-dev
  libicu-dev postgresql-15 nginx openssl systemd curl wrk"
# The Windows build: MinGW-w64's -posix compilers (the default ones' threads have no
# std::mutex), GoogleTest's sources for its tests, NSIS for the installer, and Wine with
# procps and a pseudo terminal (script) for its tests.
windows_packages="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix googletest nsis zip
  wine wine64 procps bsdutils"
all_packages="$play_packages libgtest-dev xvfb xdotool imagemagick
  libbenchmark-dev valgrind clang libclang-rt-14-dev libx11-dev dpkg-dev desktop-file-utils
  appstream lintian g++-arm-linux-gnueabi qemu-user emscripten chromium chromium-driver
  python3-selenium lld llvm shellcheck libxml2-utils $windows_packages $server_packages"

case "${1-}" in
play) packages=$play_packages ;;
"") packages=$all_packages ;;
*)
    echo "usage: $0 [play]" >&2
    exit 2
    ;;
esac

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086 # one word a package
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
