#!/bin/bash
# The desktop install as a player gets it: `cmake --install` into a scratch root, the
# installed files checked and validated, then the installed launcher started from another
# folder in a virtual X display. The title must show in a window three times the screen's
# size, and closing the window must end the game with status 0.
#
#   run.sh BUILD_DIR CLOSEWINDOW OUT_DIR
#
# Needs Xvfb, xdotool, ImageMagick, desktop-file-utils and appstream.
set -u

if [ $# -ne 3 ]; then
    echo "usage: $0 BUILD_DIR CLOSEWINDOW OUT_DIR" >&2
    exit 2
fi
build=$1
closewindow=$2
out=$3

for tool in Xvfb xdotool import convert desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
rm -rf "$out" && mkdir -p "$out/elsewhere" || exit 1
out=$(cd "$out" && pwd)
root=$out/root
. "$(dirname "$0")/../xdisplay.sh"

fail() {
    echo "FAIL: $*" >&2
    [ -s "$out/game.log" ] && sed 's/^/  game: /' "$out/game.log" >&2
    exit 1
}

cleanup() {
    local pid
    pid=$(cat "$out/game.pid" 2>/dev/null)
    if [ -n "$pid" ] && [ ! -s "$out/game.status" ]; then kill -KILL "$pid" 2>/dev/null; fi
    stop_display
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# ---- The installed tree -----------------------------------------------------------------------

DESTDIR=$root cmake --install "$build" --prefix /usr >"$out/install.log" 2>&1 ||
    fail "cmake --install failed (see $out/install.log)"

expect_file() { [ -f "$root/$1" ] || fail "$1 is not installed"; }
for f in games/skyscree lib/games/skyscree/skyscree; do
    expect_file "usr/$f"
    [ -x "$root/usr/$f" ] || fail "usr/$f is not executable"
done
for f in back.bmp exit.bmp hero.bmp rock-big.bmp rock-med.bmp rock-lit.bmp \
    hit.wav explosion.wav tic.wav tac.wav shout.wav jump.wav; do
    expect_file "usr/share/games/skyscree/data/$f"
done
for size in 48 64 128 256; do
    icon=usr/share/icons/hicolor/${size}x$size/apps/skyscree.png
    expect_file "$icon"
    [ "$(identify -format %wx%h "$root/$icon")" = "${size}x$size" ] || fail "$icon is not $size px square"
done
expect_file usr/share/man/man6/skyscree.6.gz
expect_file usr/share/doc/skyscree/copyright
font=usr/share/games/skyscree/data/arial.ttf
[ "$(readlink "$root/$font")" = /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf ] ||
    fail "$font is not a link to the system's Liberation Sans"
echo "ok   installed files"

# Both named by the AppStream id the build was given.
id=$(sed -n 's/^SKYSCREE_APPSTREAM_ID:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$id" ] || fail "no SKYSCREE_APPSTREAM_ID in $build/CMakeCache.txt"
desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "the desktop entry's categories"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate: $metainfo"
grep -qF "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -qF ">$id.desktop</launchable>" "$metainfo" || fail "the metainfo does not launch $id.desktop"
grep -qF '<project_license>Zlib</project_license>' "$metainfo" || fail "the metainfo's licence"
echo "ok   desktop entry and metainfo"

# The launcher, beside a stand-in game that shows where it runs and what it was given: file
# names are the caller's, so relative ones reach the game made absolute.
fake=$out/fake/usr
mkdir -p "$fake/games" "$fake/lib/games/skyscree" "$fake/share/games/skyscree" || exit 1
cp "$root/usr/games/skyscree" "$fake/games/" || exit 1
printf '#!/bin/sh\npwd\nprintf "%%s\\n" "$@"\n' >"$fake/lib/games/skyscree/skyscree"
chmod +x "$fake/lib/games/skyscree/skyscree"
(cd "$out/elsewhere" && "$fake/games/skyscree" --seed 5 --record a.rec --replay=b/c.rec --rec /abs.rec \
    --fast "two words" --resume e.rec --res=f.rec -- --replay d.rec) >"$out/launched" ||
    fail "the launcher failed"
printf '%s\n' "$out/fake/usr/share/games/skyscree" --seed 5 --record "$out/elsewhere/a.rec" \
    "--replay=$out/elsewhere/b/c.rec" --rec /abs.rec --fast "two words" --resume "$out/elsewhere/e.rec" \
    "--res=$out/elsewhere/f.rec" -- --replay d.rec >"$out/expected"
diff -u "$out/expected" "$out/launched" || fail "the launcher passed the wrong folder or arguments"
echo "ok   the launcher's folder and arguments"

# ---- The installed game in a window -----------------------------------------------------------

start_display

# Started as from a menu or a shell: another working directory and none of SDL's settings.
(
    cd "$out/elsewhere" || exit
    env -u SDL12COMPAT_WINDOW_SCALING -u SDL12COMPAT_SCALE_METHOD -u SDL_VIDEODRIVER \
        SDL_AUDIODRIVER=dummy "$root/usr/games/skyscree" >"$out/game.log" 2>&1 &
    echo $! >"$out/game.pid"
    wait $!
    echo $? >"$out/game.status.tmp"
    mv "$out/game.status.tmp" "$out/game.status"
) &

window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^SKYSCREE$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    [ -s "$out/game.status" ] && fail "the game ended with status $(cat "$out/game.status") before its window showed"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled SKYSCREE within 10 s"
size=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$size" = 960x720 ] || fail "the window is $size, not 960x720"
echo "ok   the window is $size"

# The number of pixels that are not black in a rectangle of the last shot, read at the
# screen's own size.
lit() { # WxH+X+Y
    convert "$out/title.png" -sample '320x240!' -alpha off -crop "$1" +repage \
        -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:
}
# "Quennick presents" and "SKYSCREE" (white, give or take the 16-bit screen's rounding) with
# black above and below them.
title_shown() {
    import -window "$window" "$out/title.png" 2>>"$out/import.log" || return 1
    [ "$(lit 110x36+110+90)" -ge 100 ] && [ "$(lit 320x90+0+0)" = 0 ] && [ "$(lit 320x114+0+126)" = 0 ]
}
shown=""
for _ in $(seq 50); do
    title_shown && { shown=1; break; }
    sleep 0.2
done
[ -n "$shown" ] || fail "the title screen did not show (screenshot: $out/title.png)"
echo "ok   the title shows"

"$closewindow" "$window" || fail "cannot send the window its close message"
for _ in $(seq 100); do
    [ -s "$out/game.status" ] && break
    sleep 0.1
done
[ -s "$out/game.status" ] || fail "the game still runs 10 s after its window was closed"
status=$(cat "$out/game.status")
[ "$status" = 0 ] || fail "the game ended with status $status after its window was closed"
echo "PASS: closing the window ends the installed game with status 0"
