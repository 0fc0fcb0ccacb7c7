#!/bin/sh
# Checks the browser build's libraries: builds tests/web/libs_check.c for the desktop and,
# with the libraries in PREFIX, for the browser, and runs the second in headless Chromium,
# which must print the desktop's checksums of text and screen, show the picture on its
# canvas, and log no error:
#
#   tests/web/libs-check.sh PREFIX WORK_DIR
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(cd "$1" && pwd)
mkdir -p "$2/data"
work=$(cd "$2" && pwd)
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

cp "$root/data/hero.bmp" "$root/data/tic.wav" "$work/data/"
cp /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf "$work/data/arial.ttf"

gcc -O2 -o "$work/libs_check" "$root/tests/web/libs_check.c" \
    $(pkg-config --cflags --libs sdl SDL_mixer SDL_ttf)
expected=$(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./libs_check data |
    sed -n 's/^libs-check: \(text .*\)/\1/p')
[ -n "$expected" ] || { echo "libs-check: the desktop build printed no checksums" >&2; exit 1; }
echo "libs-check: desktop: $expected"

mkdir -p "$work/site"
cp "$root/tests/web/libs_check.html" "$work/site/"
emcc -Os -I"$prefix/include/SDL" "$root/tests/web/libs_check.c" -o "$work/site/libs_check.js" \
    "$prefix/lib/libSDL_ttf.a" "$prefix/lib/libfreetype.a" "$prefix/lib/libSDL_mixer.a" \
    "$prefix/lib/libSDL.a" "$prefix/lib/libSDL2.a" -sUSE_SDL=0 \
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['\$autoResumeAudioContext','\$dynCall']" \
    --preload-file "$work/data@data"
/usr/bin/python3 "$root/tests/web/libs_check.py" "$work/site" "$expected"
