#!/bin/bash
# The whole run as a player plays it: the built game in a virtual X display, real key presses,
# and each screen checked by the colours of its screenshots in known regions.
#
#   run.sh [--shots DIR] GAME_BINARY GAME_DIR OUT_DIR
#
# GAME_DIR is the game folder (data/ beside the binary); the game runs with it as working
# directory, as the console's launcher starts it. Every screenshot taken and the logs go to
# OUT_DIR; a failing step leaves its last screenshot there as fail-<step>.png. With --shots,
# the title, menu, play and pause screens are also saved, twice the screen's size, to DIR.
# Needs Xvfb, xdotool and ImageMagick (scripts/install-deps.sh installs them).
set -u

shots_dir=""
if [ "${1:-}" = "--shots" ]; then
    shots_dir=$2
    shift 2
fi
if [ $# -ne 3 ]; then
    echo "usage: $0 [--shots DIR] GAME_BINARY GAME_DIR OUT_DIR" >&2
    exit 2
fi
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
game_dir=$2
out=$3

for tool in Xvfb xdotool import convert compare; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$out" || exit 1
rm -f "$out"/*.png "$out"/game.* "$out"/display "$out"/*.log
[ -n "$shots_dir" ] && { mkdir -p "$shots_dir" || exit 1; }

started=$(date +%s)
xvfb_pid=""
window=""

fail() {
    echo "FAIL: $*" >&2
    [ -f "$out/game.log" ] && sed 's/^/  game: /' "$out/game.log" >&2
    exit 1
}

game_pid() { cat "$out/game.pid" 2>/dev/null; }
game_ended() { [ -s "$out/game.status" ]; }

cleanup() {
    # SDL turns SIGTERM into a quit event, which no screen acts on: the game needs SIGKILL.
    local pid
    pid=$(game_pid)
    if [ -n "$pid" ] && ! game_ended; then kill -KILL "$pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# ---- Display and game ---------------------------------------------------------------------

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    grep -q '[0-9]' "$out/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start (see $out/xvfb.log)"
    sleep 0.1
done
grep -q '[0-9]' "$out/display" || fail "Xvfb gave no display number within 10 s"
DISPLAY=":$(tr -dc 0-9 <"$out/display")"
export DISPLAY

# Scaled three times without smoothing, as `make play` runs it; no sound card is needed.
(
    cd "$game_dir" || exit
    SDL_AUDIODRIVER=dummy SDL12COMPAT_WINDOW_SCALING=3 SDL12COMPAT_SCALE_METHOD=nearest \
        "$binary" >"$out/game.log" 2>&1 &
    echo $! >"$out/game.pid"
    wait $!
    echo $? >"$out/game.status.tmp"
    mv "$out/game.status.tmp" "$out/game.status"
) 2>>"$out/game.log" &

for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^SKYSCREE$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    game_ended && fail "the game ended with status $(cat "$out/game.status") before its window showed"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled SKYSCREE within 10 s"
# No window manager runs, so focus is given directly; keys then go to the focused window
# through XTEST, as from a keyboard (SDL ignores events sent to a window with --window).
xdotool windowfocus --sync "$window" || fail "cannot focus the game window"

# ---- Screenshots and colour checks ----------------------------------------------------------

shot=""  # the last screenshot at the screen's own 320 x 240 size, for the checks
big=""   # the same as the window shows it
shots=0

# Takes a screenshot of the window; the checks read it back at 320 x 240.
capture() {
    game_ended && fail "the game ended with status $(cat "$out/game.status") during step '$1'"
    shots=$((shots + 1))
    big=$(printf '%s/%02d-%s.png' "$out" "$shots" "$1")
    shot="${big%.png}-small.png"
    import -window "$window" "$big" 2>>"$out/import.log" || fail "cannot capture the window in step '$1'"
    # The window is an exact multiple of the screen, scaled without smoothing, so sampling
    # one pixel per block gives back the game's own pixels.
    convert "$big" -sample '320x240!' -alpha off -depth 8 "$shot" || fail "cannot read $big"
}

# Counts the pixels of the last shot in the rectangle X Y W H (screen pixels) whose colour is
# within 8 of R,G,B on every channel (the 16-bit display rounds colours by up to 7).
# With R,G,B "nonblack" it counts every pixel that is not black.
count() {
    convert "$shot" -crop "${3}x${4}+${1}+${2}" +repage -format %c histogram:info:- |
        awk -v want="$5" '
            BEGIN { n = split(want, w, ",") }
            {
                match($0, /\([0-9., ]+\)/)
                split(substr($0, RSTART + 1, RLENGTH - 2), c, ",")
                if (c[2] == "") { c[2] = c[1]; c[3] = c[1] }
                if (want == "nonblack") hit = c[1] > 8 || c[2] > 8 || c[3] > 8
                else hit = (c[1] - w[1])^2 <= 64 && (c[2] - w[2])^2 <= 64 && (c[3] - w[3])^2 <= 64
                if (hit) total += $1 + 0
            }
            END { print total + 0 }'
}

# Checks that text of colour A in the rectangle was drawn over a copy one pixel right of and
# below it in colour B: every A pixel has an A or B pixel at (x+1, y+1). Prints the A pixels
# and the ones without that copy.
offset_copy() {
    convert "$shot" -crop "$(($3 + 1))x$(($4 + 1))+${1}+${2}" +repage txt:- |
        awk -v a="$5" -v b="$6" -v w="$3" -v h="$4" '
            function near(c, want,   k, p) {
                split(want, p, ",")
                for (k = 1; k <= 3; k++) if ((c[k] - p[k])^2 > 64) return 0
                return 1
            }
            /^[0-9]/ {
                split($1, xy, "[,:]")
                match($0, /\([0-9., ]+\)/)
                split(substr($0, RSTART + 1, RLENGTH - 2), c, ",")
                if (c[2] == "") { c[2] = c[1]; c[3] = c[1] }
                key = xy[1] "," xy[2]
                isA[key] = near(c, a)
                isAB[key] = isA[key] || near(c, b)
            }
            END {
                for (y = 0; y < h; y++) for (x = 0; x < w; x++)
                    if (isA[x "," y]) { n++; if (!isAB[(x + 1) "," (y + 1)]) bad++ }
                print n + 0, bad + 0
            }'
}

why=""  # what the last check found wrong

# Checks that need at least MIN pixels of a colour in a rectangle; note the shortfall.
need() { # name min x y w h colour
    local n
    n=$(count "$3" "$4" "$5" "$6" "$7")
    [ "$n" -ge "$2" ] && return 0
    why="$why $1: $n pixels of ($7), want >= $2;"
    return 1
}
none() { # name x y w h colour
    local n
    n=$(count "$2" "$3" "$4" "$5" "$6")
    [ "$n" -eq 0 ] && return 0
    why="$why $1: $n pixels of ($6), want none;"
    return 1
}
# Text of colour A with its copy in colour B one pixel right and down, at least MIN pixels.
copied() { # name min x y w h a b
    local n bad
    read -r n bad < <(offset_copy "$3" "$4" "$5" "$6" "$7" "$8")
    [ "$n" -ge "$2" ] && [ "$bad" -eq 0 ] && return 0
    why="$why $1: $n pixels of ($7), $bad without ($8) one pixel right and down, want >= $2 and 0;"
    return 1
}

# Takes screenshots until CHECK passes on one, for up to SECONDS; fails the run otherwise.
wait_for() { # step seconds check
    local deadline=$(($(date +%s%N) + $2 * 1000000000))
    while :; do
        why=""
        capture "$1"
        "$3" && { echo "ok   $1"; return 0; }
        [ "$(date +%s%N)" -ge "$deadline" ] && break
        sleep 0.2
    done
    cp "$big" "$out/fail-$1.png"
    fail "step '$1':$why (screenshot: $out/fail-$1.png)"
}

# Keeps a shot of a screen for the README, twice the screen's size.
keep() {
    [ -n "$shots_dir" ] || return 0
    convert "$shot" -sample 200% -strip "$shots_dir/$1.png" || fail "cannot write $shots_dir/$1.png"
}

# A tap, for the title and menu, which act on key-down events.
tap() { xdotool key --delay 40 "$1"; }
# A press held over several frames, for play and pause, which sample held keys once a frame.
hold() { xdotool keydown "$1" sleep "$2" keyup "$1"; }

# ---- The screens --------------------------------------------------------------------------

white=255,255,255
yellow=255,255,0
red=255,0,0
light_red=255,50,50
black=0,0,0

# Texts in their regions, and nothing but black anywhere else.
title_shown() {
    local ok=0 all texts
    need '"Quennick presents"' 60 110 90 110 16 $white || ok=1
    need '"SKYSCREE"' 40 130 110 80 16 $white || ok=1
    all=$(count 0 0 320 240 nonblack)
    texts=$(($(count 110 90 110 16 nonblack) + $(count 130 110 80 16 nonblack)))
    [ "$all" -eq "$texts" ] || { why="$why $((all - texts)) pixels that are not black outside the texts;"; ok=1; }
    return $ok
}

# The five lines of the high-score table, none of them yellow (no game has been ranked),
# PLAY and EXIT, and the chosen entry in red over the white one.
table_shown() {
    local ok=0 i
    for i in 0 1 2 3 4; do
        need "place $((i + 1))" 6 160 $((50 + 15 * i)) 14 14 $white || ok=1
        need "score line $((i + 1))" 15 175 $((50 + 15 * i)) 40 14 $white || ok=1
    done
    none "yellow entry" 160 50 60 75 $yellow || ok=1
    return $ok
}
menu_on() { # PLAY or EXIT
    local ok=0 chosen=130 other=150 other_name=EXIT
    [ "$1" = EXIT ] && { chosen=150; other=130; other_name=PLAY; }
    table_shown || ok=1
    copied "red $1" 15 58 $((chosen - 1)) 40 16 $red $white || ok=1
    need "white $other_name" 15 60 "$other" 40 16 $white || ok=1
    none "red on the other entry" 58 $((other - 1)) 40 16 $red || ok=1
    return $ok
}
menu_on_play() { menu_on PLAY; }
menu_on_exit() { menu_on EXIT; }

# The status line: "LEVEL: 1", "LIVES: 3", "SCORE: ..." in white along the top.
status_shown() {
    local ok=0
    need '"LEVEL:"' 30 5 0 60 14 $white || ok=1
    need '"LIVES:"' 30 120 0 60 14 $white || ok=1
    need '"SCORE:"' 30 220 0 70 14 $white || ok=1
    return $ok
}
pause_texts() {
    local ok=0
    copied '"PAUSE"' 30 145 110 50 16 $red $black || ok=1
    copied '"START - resume game"' 60 100 140 130 14 $light_red $black || ok=1
    copied '"SELECT - return to menu"' 60 100 155 150 14 $light_red $black || ok=1
    return $ok
}
play_shown() {
    local ok=0
    status_shown || ok=1
    none "pause texts" 100 110 150 60 $light_red || ok=1
    return $ok
}
pause_shown() {
    local ok=0
    status_shown || ok=1
    pause_texts || ok=1
    return $ok
}

# Whether the last shot differs from the reference shot, somewhere in the play field.
reference=""
changed() {
    local d
    d=$(compare -metric AE "$reference" "$shot" null: 2>&1)
    [ "${d%% *}" != 0 ] && return 0
    why="$why the screen is the same as $(basename "$reference");"
    return 1
}
play_moves() { play_shown && changed; }

wait_for title 10 title_shown
keep title

tap space
wait_for menu 5 menu_on_play
keep menu

tap space
wait_for play 5 play_shown
reference=$shot
xdotool keydown Right
wait_for walk-right 3 play_moves
xdotool keyup Right
reference=$shot
xdotool keydown space
wait_for jump 3 play_moves
xdotool keyup space
keep play
reference=$shot
xdotool keydown Left
wait_for walk-left 3 play_moves
xdotool keyup Left

hold Return 0.1
wait_for pause 3 pause_shown
keep pause
reference=$shot
sleep 0.5
capture pause-later
changed && { cp "$big" "$out/fail-pause-frozen.png"; fail "the field moved while paused (see $out/fail-pause-frozen.png)"; }
echo "ok   pause keeps the field still"

hold Return 0.1
wait_for resumed 3 play_shown
reference=$shot
wait_for resumed-moves 5 play_moves

hold Return 0.1
wait_for pause-again 3 pause_shown
hold BackSpace 0.1
wait_for menu-again 5 menu_on_play

tap Down
wait_for menu-exit 3 menu_on_exit

pressed=$(date +%s%N)
tap space
while ! game_ended && [ $(($(date +%s%N) - pressed)) -lt 1000000000 ]; do sleep 0.02; done
game_ended || fail "the game still runs 1 s after EXIT was taken"
took=$((($(date +%s%N) - pressed) / 1000000))
status=$(cat "$out/game.status")
[ "$status" = 0 ] || fail "the game ended with status $status after EXIT"
echo "ok   EXIT ends the game with status 0 after ${took} ms"
echo "PASS: the whole run in $(($(date +%s) - started)) s; screenshots in $out"
