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
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xdotool import convert compare; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd) # the game runs from its own folder
rm -f "$out"/*.png "$out"/game.* "$out"/display "$out"/*.log
if [ -n "$shots_dir" ]; then mkdir -p "$shots_dir" || exit 1; fi

started=$(date +%s)
. "$here/../xdisplay.sh"
window=""

fail() {
    echo "FAIL: $*" >&2
    [ -s "$out/game.log" ] && sed 's/^/  game: /' "$out/game.log" >&2
    exit 1
}

game_ended() { [ -s "$out/game.status" ]; }

cleanup() {
    # SIGKILL: a game stuck in its shutdown must not outlive the test either.
    local pid
    pid=$(cat "$out/game.pid" 2>/dev/null)
    if [ -n "$pid" ] && ! game_ended; then kill -KILL "$pid" 2>/dev/null; fi
    stop_display
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# ---- Display and game ---------------------------------------------------------------------

start_display

# The game's own window defaults (three times the screen, no smoothing); no sound card is
# needed. With this seed the first four rocks of the game land clear of x 128 to 223, the
# floor the hero walks and jumps on, however long the menu is shown (up to ten seconds): a
# pile there could wall the hero in.
seed=1167039
(
    cd "$game_dir" || exit
    SDL_AUDIODRIVER=dummy "$binary" --seed "$seed" >"$out/game.log" 2>&1 &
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
why=""   # what the checks on the last screenshot found wrong

# Takes a screenshot of the window; the checks read it back at 320 x 240.
capture() {
    game_ended && fail "the game ended with status $(cat "$out/game.status") during step '$1'"
    shots=$((shots + 1))
    big=$(printf '%s/%02d-%s.png' "$out" "$shots" "$1")
    shot="${big%.png}-small.png"
    import -window "$window" "$big" 2>>"$out/import.log" || fail "cannot capture the window in step '$1'"
    # The window is an exact multiple of the screen, scaled without smoothing, so sampling
    # one pixel per block gives back the game's own pixels.
    convert "$big" -sample '320x240!' -alpha off -depth 8 -type TrueColor "$shot" ||
        fail "cannot read $big"
}

# Runs checks on the last shot, one argument a line as regions.awk reads them. One convert
# crops every rectangle and writes its histogram (or its pixels, for a shadow check).
regions() {
    local line i=0 kind x y w h args=() found
    for line in "$@"; do
        i=$((i + 1))
        read -r kind _ x y w h _ <<<"$line"
        if [ "$kind" = shadowed ]; then
            args+=(\( +clone -print "check $i\n" -crop "$((w + 1))x$((h + 1))+$x+$y" +repage -write txt:- +delete \))
        else
            args+=(\( +clone -print "check $i\n" -crop "${w}x$h+$x+$y" +repage -write histogram:info:- +delete \))
        fi
    done
    found=$(convert "$shot" -format %c "${args[@]}" null: | awk -f "$here/regions.awk" <(printf '%s\n' "$@") -) &&
        return 0
    why="$why $found"
    return 1
}

# Takes screenshots until CHECK passes on one, for up to SECONDS.
poll() { # step seconds check
    local deadline=$(($(date +%s%N) + $2 * 1000000000))
    while :; do
        why=""
        capture "$1"
        "$3" && { echo "ok   $1"; return 0; }
        [ "$(date +%s%N)" -ge "$deadline" ] && return 1
        sleep 0.2
    done
}
failed_step() {
    cp "$big" "$out/fail-$1.png"
    fail "step '$1':$why (screenshot: $out/fail-$1.png)"
}
wait_for() { poll "$@" || failed_step "$1"; }

# Keeps a shot of a screen for the README, twice the screen's size.
keep() {
    [ -n "$shots_dir" ] || return 0
    convert "$shot" -sample 200% -strip "$shots_dir/$1.png" || fail "cannot write $shots_dir/$1.png"
}

# Whether the last shot differs from the reference shot.
reference=""
changed() {
    local d
    d=$(compare -metric AE "$reference" "$shot" null: 2>&1)
    [ "${d%% *}" != 0 ] && return 0
    why="$why the screen is the same as $(basename "$reference");"
    return 1
}

# ---- The hero -------------------------------------------------------------------------------

# The colours of a picture file, one "r,g,b" a line.
colours_of() {
    convert "$1" -depth 8 -format %c histogram:info:- |
        sed -n 's/^ *[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\)[,)].*/\1,\2,\3/p'
}

# The hero is found on screen by the colours of its pictures that lie far (more than 24 on
# some channel) from every colour of the background, door and rock pictures; magenta is the
# pictures' transparent colour.
hero_palette() {
    local data=$game_dir/data f
    for f in hero back exit rock-big rock-med rock-lit; do
        [ -f "$data/$f.bmp" ] || fail "$data/$f.bmp is missing"
    done
    {
        colours_of "$data/hero.bmp" | sed 's/^/hero /'
        for f in back exit rock-big rock-med rock-lit; do colours_of "$data/$f.bmp" | sed 's/^/other /'; done
    } | awk '
        $1 == "hero" && $2 != "255,0,255" { hero[$2] = 1 }
        $1 == "other" { other[$2] = 1 }
        END {
            for (h in hero) {
                split(h, a, ",")
                apart = 1
                for (o in other) {
                    split(o, b, ",")
                    far = 0
                    for (k = 1; k <= 3; k++) if ((a[k] - b[k])^2 > 576) far = 1
                    if (!far) { apart = 0; break }
                }
                if (apart) printf "%s ", h
            }
        }'
}

# Reads where the hero is in the last shot into hero_pixels, hero_left and hero_bottom: the
# count, left edge and lowest row of the pixels in its colours between the status line and
# the floor (y 16 to 223). Every hero colour is painted in the first one and everything else
# black; ImageMagick then gives the count and the bounding box. At least 20 pixels must show
# (rocks are drawn over the hero and may hide it).
hero_pixels=0 hero_left=0 hero_bottom=0
hero_seen() {
    local first=${hero_colours%% *} c args=()
    for c in $hero_colours; do args+=(-opaque "rgb($c)"); done
    read -r hero_pixels hero_left hero_bottom < <(
        convert "$shot" -crop 320x208+0+16 +repage -fuzz 6% -fill "rgb($first)" "${args[@]}" \
            -fill black +opaque "rgb($first)" -fill white -opaque "rgb($first)" \
            -format '%[fx:round(mean*w*h)] %@\n' info:- 2>/dev/null |
            awk '{ split($2, g, "[x+]"); print $1, g[3], g[4] + g[2] - 1 + 16 }')
    [ "$hero_pixels" -ge 20 ] && return 0
    why="$why the hero: $hero_pixels pixels of its colours, want at least 20;"
    return 1
}

# ---- The screens --------------------------------------------------------------------------

white=255,255,255
yellow=255,255,0
red=255,0,0
light_red=255,50,50
black=0,0,0

# "Quennick presents" (110, 90) and "SKYSCREE" (130, 110) in white, and black around them.
title_shown() {
    regions \
        "at_least 60 110 90 110 16 $white \"Quennick presents\"" \
        "at_least 40 130 110 80 16 $white \"SKYSCREE\"" \
        "at_most 0 0 0 320 90 nonblack above the texts" \
        "at_most 0 0 90 110 36 nonblack left of the texts" \
        "at_most 0 220 90 100 16 nonblack right of the first text" \
        "at_most 0 110 106 110 4 nonblack between the texts" \
        "at_most 0 110 110 20 16 nonblack left of the second text" \
        "at_most 0 210 106 110 20 nonblack right of the second text" \
        "at_most 0 0 126 320 114 nonblack below the texts"
}

# The five lines of the high-score table (place at x 160, value at 175), none yellow since no
# game has been ranked; PLAY (60, 130) and EXIT (60, 150) in white, the chosen one drawn again
# in red one pixel up and left.
menu_on() { # PLAY or EXIT
    local chosen=130 other=150 other_name=EXIT i lines=()
    if [ "$1" = EXIT ]; then chosen=150 other=130 other_name=PLAY; fi
    for i in 0 1 2 3 4; do
        lines+=("at_least 6 160 $((50 + 15 * i)) 14 14 $white place $((i + 1))"
            "at_least 15 175 $((50 + 15 * i)) 40 14 $white score line $((i + 1))")
    done
    regions "${lines[@]}" \
        "at_most 0 160 50 60 75 $yellow the table's yellow entry" \
        "shadowed 15 58 $((chosen - 1)) 40 16 $red $white red $1 over white" \
        "at_least 15 60 $other 40 16 $white white $other_name" \
        "at_most 0 58 $((other - 1)) 40 16 $red red on $other_name"
}
menu_on_play() { menu_on PLAY; }
menu_on_exit() { menu_on EXIT; }

# The status line "LEVEL: %i" (5, 0), "LIVES: %i" (120, 0), "SCORE: %i" (220, 0) in white,
# and none of the pause texts' light red.
play_shown() {
    regions \
        "at_least 30 5 0 60 14 $white \"LEVEL: \"" \
        "at_least 30 120 0 60 14 $white \"LIVES: \"" \
        "at_least 30 220 0 70 14 $white \"SCORE: \"" \
        "at_most 0 100 140 150 30 $light_red pause texts"
}
play_moves() { play_shown && changed; }

# The status line over the field, "PAUSE" (145, 110) in red and the two instructions (100, 140)
# and (100, 155) in light red, each over its black shadow one pixel right and down.
pause_shown() {
    regions \
        "at_least 30 5 0 60 14 $white \"LEVEL: \"" \
        "at_least 30 120 0 60 14 $white \"LIVES: \"" \
        "at_least 30 220 0 70 14 $white \"SCORE: \"" \
        "shadowed 30 145 110 50 16 $red $black \"PAUSE\"" \
        "shadowed 60 100 140 130 14 $light_red $black \"START - resume game\"" \
        "shadowed 60 100 155 150 14 $light_red $black \"SELECT - return to menu\""
}

# The hero starts at (160, 176) and falls to the floor (y 208); it walks 2 px a frame and a
# jump rises 18 px, so each move is seen on a shot taken while its key is held. The walks
# come first, before rocks pile up in the way.
hero_where() { # what variable comparison limit
    play_shown && hero_seen || return 1
    test "${!2}" "$3" "$4" && return 0
    why="$why the hero's $1 at ${!2}, want $3 $4;"
    return 1
}
on_floor() { hero_where "lowest pixel" hero_bottom -ge 216; }
walked_right() { hero_where "left edge" hero_left -ge $((start_left + 16)); }
walked_left() { hero_where "left edge" hero_left -le $((right_left - 16)); }
in_the_air() { hero_where "lowest pixel" hero_bottom -le $((floor_bottom - 6)); }

# ---- Keys -----------------------------------------------------------------------------------

# A tap, for the title and menu, which act on key-down events.
tap() { xdotool key --delay 40 "$1"; }

# Walks with KEY until CHECK passes. Landed rocks stop a walk, so if the hero gets nowhere
# in 3 s the jump is held too, which climbs a pile one rock high.
walk() { # step key check
    xdotool keydown "$2"
    if ! poll "$1" 3 "$3"; then
        xdotool keydown space
        poll "$1-climbing" 10 "$3" || failed_step "$1"
        xdotool keyup space
    fi
    xdotool keyup "$2"
}

# Holds KEY until its screen shows: play and pause sample held keys once a frame, so a press
# shorter than a (late) frame could go unseen. START and SELECT do not act again while held.
press_until() { # key step seconds check
    xdotool keydown "$1"
    wait_for "$2" "$3" "$4"
    xdotool keyup "$1"
}

# ---- The run --------------------------------------------------------------------------------

hero_colours=$(hero_palette)
[ -n "$hero_colours" ] || fail "no colour of data/hero.bmp tells the hero apart from the other pictures"

wait_for title 20 title_shown
keep title

tap space
wait_for menu 10 menu_on_play
keep menu

tap space
wait_for play 10 on_floor
start_left=$hero_left floor_bottom=$hero_bottom
walk walk-right Right walked_right
right_left=$hero_left
walk walk-left Left walked_left
press_until space jump 10 in_the_air
keep play

press_until Return pause 10 pause_shown
keep pause
reference=$shot
sleep 0.5
capture pause-later
if changed; then
    cp "$big" "$out/fail-pause-frozen.png"
    fail "the field moved while paused (screenshot: $out/fail-pause-frozen.png)"
fi
echo "ok   pause keeps the field still"

press_until Return resumed 10 play_shown
reference=$shot
wait_for resumed-moves 10 play_moves

press_until Return pause-again 10 pause_shown
press_until BackSpace menu-again 10 menu_on_play

tap Down
wait_for menu-exit 10 menu_on_exit

# Timed from when the press has been sent (xdotool returns after the key's release). A
# sanitized build checks its memory for leaks on the way out and is given longer.
limit_ms=${E2E_EXIT_LIMIT_MS:-1000}
tap space
pressed=$(date +%s%N)
while ! game_ended && [ $(($(date +%s%N) - pressed)) -lt $((limit_ms * 1000000)) ]; do sleep 0.02; done
game_ended || fail "the game still runs ${limit_ms} ms after EXIT was taken"
took=$((($(date +%s%N) - pressed) / 1000000))
status=$(cat "$out/game.status")
[ "$status" = 0 ] || fail "the game ended with status $status after EXIT"
echo "ok   EXIT ends the game with status 0 after ${took} ms"
echo "PASS: the whole run in $(($(date +%s) - started)) s; screenshots in $out"
