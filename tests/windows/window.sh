#!/bin/sh
# The game in a window under Wine, in the virtual X display of make test-windows (run.sh):
# the window is three times the screen (960 x 720), and closing it (Alt+F4, Windows' close)
# ends the game through its shutdown with status 0, the recording closed, so that the
# checker replays it. F11 and Alt+Enter each take the window to the whole screen and back.
# The window's picture is kept in OUT_DIR/window.png.
#
#   window.sh GAME VERIFY OUT_DIR
set -u
game=$1 verify=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
fail() {
    echo "FAIL: $*"
    exit 1
}
[ -n "${DISPLAY-}" ] || fail "no display: run the Windows tests with make test-windows"
game_pid=""
trap 'if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null; fi' EXIT
cd "$out" || exit 1
SDL_AUDIODRIVER=dummy "$game" --record window.rec >game.log 2>&1 &
game_pid=$!
window=""
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^SKYSCREE$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window within 15 s"
size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$size" = 960x720 ] || fail "the window is $size, not 960x720"
sleep 2
import -window "$window" window.png || fail "cannot take the window's picture"
xdotool windowfocus --sync "$window" || fail "cannot focus the window"
# The window's size once it has settled after KEY, which must be WANTED.
expect_size_after() {
    key=$1 wanted=$2
    xdotool key "$key"
    for _ in $(seq 50); do
        size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
        [ "$size" = "$wanted" ] && return
        sleep 0.1
    done
    fail "after $key the window is $size, not $wanted"
}
screen_size=$(xdotool getdisplaygeometry | tr ' ' x)
for key in F11 alt+Return; do
    expect_size_after "$key" "$screen_size"
    expect_size_after "$key" 960x720
done
xdotool key alt+F4
for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "the game outlived its window's closing by 10 s"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with status $status"
checked=$("$verify" window.rec)
echo "$checked"
case "$checked" in "window.rec: matches, "*) ;; *) fail "the checker's verdict" ;; esac
