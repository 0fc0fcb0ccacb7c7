#!/bin/bash
# The real game in a real (virtual) window, measured from outside it: Xvfb for the display,
# xdotool for the keys, and the flipstamp library preloaded to timestamp every SDL_Flip.
#
#   window.sh [--env 'NAME=VALUE ...'] GAME_BINARY GAME_DIR FLIPSTAMP_SO OUT_DIR [FRAMES]
#
# Starts the game as `make play` does (window scaled three times, nearest neighbour; audio on
# SDL's dummy driver, which mixes as a sound card would be fed), takes it through the title
# and the menu into play, keeps the hero walking left and right and jumping, then records
# FRAMES (default 3000) consecutive frame periods. Prints the periods' median, 99th
# percentile and maximum, the frames over 33 ms, the game's CPU time as a share of one core
# over those frames, its peak resident memory, and the time from exec to the first flip.
# --env adds settings to the game's environment (for instance to choose SDL's renderer).
set -u

extra_env=""
if [ "${1:-}" = "--env" ]; then
    extra_env=$2
    shift 2
fi

if [ $# -lt 4 ]; then
    echo "usage: $0 [--env 'NAME=VALUE ...'] GAME_BINARY GAME_DIR FLIPSTAMP_SO OUT_DIR [FRAMES]" >&2
    exit 2
fi
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
game_dir=$2
preload=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
out=$4
frames=${5:-3000}

for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$out" || exit 1
figures=$out/flipstamp.txt
rm -f "$figures" "$out"/window-*.png "$out"/display

. "$(dirname "$0")/../tests/xdisplay.sh"
game_pid=""
keys_down=""

fail() {
    echo "FAIL: $*" >&2
    [ -s "$out/game.log" ] && sed 's/^/  game: /' "$out/game.log" >&2
    exit 1
}

cleanup() {
    local key
    for key in $keys_down; do xdotool keyup "$key" 2>/dev/null; done
    # SIGKILL: the game ends at once, wherever the bench stopped.
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    stop_display
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

start_display

# The launcher's real time goes in just before exec; start-up is measured from there.
(
    cd "$game_dir" || exit 1
    export SDL_AUDIODRIVER=dummy SDL12COMPAT_WINDOW_SCALING=3 SDL12COMPAT_SCALE_METHOD=nearest
    export LD_PRELOAD=$preload FLIPSTAMP_OUT=$figures FLIPSTAMP_FRAMES=$frames
    for setting in $extra_env; do export "$setting"; done
    export FLIPSTAMP_EXEC_US=${EPOCHREALTIME/./}
    exec "$binary"
) >"$out/game.log" 2>&1 &
game_pid=$!

window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^SKYSCREE$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window showed"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled SKYSCREE within 10 s"
xdotool windowfocus --sync "$window" || fail "cannot focus the game window"

# Whether the last screenshot shows the white status line of play along the top.
in_play() {
    import -window "$window" "$out/window-check.png" 2>/dev/null || return 1
    local white
    white=$(convert "$out/window-check.png" -sample '320x240!' -crop 320x14+0+0 +repage \
        -alpha off -fuzz 3% -fill black +opaque white -format '%[fx:mean*w*h]' info:)
    [ "${white%.*}" -ge 60 ]
}

# The game's threads: id, CPU ticks so far (user + system), name.
thread_ticks() {
    local task
    for task in /proc/"$game_pid"/task/*; do
        [ -r "$task/stat" ] || continue
        # The counts follow the name in brackets, which may hold spaces.
        printf '%s %s %s\n' "${task##*/}" "$(sed 's/^.*) //' "$task/stat" | awk '{ print $12 + $13 }')" \
            "$(tr ' ' _ <"$task/comm")"
    done
}

press() { xdotool keydown "$1"; keys_down="$keys_down $1"; }
release() { xdotool keyup "$1"; keys_down=${keys_down/ $1/}; }

# Title, then PLAY on the menu (each acts on a key going down).
sleep 0.5
xdotool key --delay 40 space
sleep 0.5
xdotool key --delay 40 space
for _ in $(seq 20); do
    in_play && break
    sleep 0.3
    xdotool key --delay 40 space
done
in_play || fail "the game did not reach play (see $out/window-check.png)"

# Walking and jumping (both sampled held, once a frame), then the recording starts.
press Right
press space
kill -USR1 "$game_pid"
xvfb_cpu_start=$(awk '{ print $14 + $15 }' "/proc/$xvfb_pid/stat")
thread_ticks >"$out/threads-start.txt"
started=$(date +%s)
direction=Right
ticks=0
# Every 0.25 s the jump key goes up and down again: in play that is one more jump, and
# after a game over it starts the next game from the menu (PLAY stays chosen), so at most
# a quarter of a second of menu frames falls among the recorded ones. Every 2 s the hero
# turns round.
while [ ! -s "$figures" ]; do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended during the recording"
    [ $(($(date +%s) - started)) -gt $((frames / 40 + 60)) ] && fail "no figures after $((frames / 40 + 60)) s"
    sleep 0.25
    release space
    press space
    ticks=$((ticks + 1))
    if [ $((ticks % 8)) -eq 0 ]; then
        release "$direction"
        [ "$direction" = Right ] && direction=Left || direction=Right
        press "$direction"
    fi
done
xvfb_cpu_end=$(awk '{ print $14 + $15 }' "/proc/$xvfb_pid/stat")
thread_ticks >"$out/threads-end.txt"
sleep 0.2
in_play && still="in play" || still="NOT in play (a game over left it on the menu)"
for key in $keys_down; do xdotool keyup "$key"; done
keys_down=""

value() { awk -v k="$1" '$1 == k { print $2 }' "$figures"; }
[ "$(value complete)" = 1 ] || fail "the recording is incomplete ($figures)"
wall_ns=$(value wall_ns)
awk '$1 == "period_ns" { print $2 / 1e6 }' "$figures" | sort -g >"$out/periods-ms.txt"
read -r n median p99 max over33 < <(awk '
    { p[NR] = $1; if ($1 > 33) over++ }
    END {
        i50 = int((NR + 1) / 2); i99 = int(NR * 0.99 + 0.999999)
        printf "%d %.3f %.3f %.3f %d\n", NR, p[i50], p[i99], p[NR], over + 0
    }' "$out/periods-ms.txt")
hz=$(getconf CLK_TCK)

size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
echo "Real game in Xvfb, window ${size:-of unknown size}, audio on the dummy driver${extra_env:+, with $extra_env}:"
printf '  frame period over %d frames: median %s ms, 99th percentile %s ms, maximum %s ms, over 33 ms: %d\n' \
    "$n" "$median" "$p99" "$max" "$over33"
awk -v w="$wall_ns" -v c="$(value cpu_ns)" 'BEGIN {
    printf "  recording took %.2f s; game CPU (all its threads) %.3f s = %.2f %% of one core\n",
        w / 1e9, c / 1e9, 100 * c / w }'
awk -v w="$wall_ns" -v t=$((xvfb_cpu_end - xvfb_cpu_start)) -v hz="$hz" 'BEGIN {
    printf "  (the X server meanwhile: %.2f s CPU = %.1f %% of one core, in %d ms ticks)\n",
        t / hz, 100 * t / hz / (w / 1e9), 1000 / hz }'
printf '  peak resident memory (VmHWM): %.1f MB; resident at the end: %.1f MB\n' \
    "$(awk -v k="$(value vmhwm_kb)" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$(value vmrss_kb)" 'BEGIN { print k / 1024 }')"
awk -v e="$(value exec_us)" -v l="$(value loaded_ns)" -v f="$(value first_flip_ns)" 'BEGIN {
    printf "  start-up: exec to first flip %.1f ms (exec to preload library loaded %.1f ms)\n",
        (f / 1e3 - e) / 1e3, (l / 1e3 - e) / 1e3 }'
# Where start-up went: each timed library call, from exec to its first call, and its time.
awk -v e="$(value exec_us)" '$1 == "phase" && $3 > 0 {
        line = line sprintf(" %s%s at %.0f took %.1f;", $2, $3 > 1 ? " (x" $3 ")" : "",
            ($4 / 1e3 - e) / 1e3, $5 / 1e6)
    }
    END { if (line != "") print "  start-up calls (ms from exec):" line }' "$figures"
# CPU by thread name over the recording (threads of one name taken together).
awk -v w="$wall_ns" -v hz="$hz" '
    FNR == NR { start[$1] = $2; next }
    { name = $3; sub(/[-_:]?[0-9]+$/, "", name); used[name] += $2 - start[$1] }
    END {
        printf "  by thread:"
        for (name in used) printf " %s %.2f %%;", name, 100 * used[name] / hz / (w / 1e9)
        printf "\n"
    }' "$out/threads-start.txt" "$out/threads-end.txt"
echo "  after the recording the game was $still"
