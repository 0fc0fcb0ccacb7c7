#!/bin/bash
# `make bench`: prints, in one run, the machine, the cost of a whole frame of each screen on
# the dummy video driver (Google Benchmark), the instructions of the same frames (callgrind),
# the real game's pacing, CPU, memory and start-up in a virtual window, and what recording
# costs the frames it falls in.
#
#   run.sh BENCH_BUILD_DIR
#
# Everything printed is also kept in BENCH_BUILD_DIR/bench-results.txt, with the callgrind
# profiles beside it in BENCH_BUILD_DIR/bench-out/. Timings are only worth comparing on an
# otherwise idle machine; the load average is printed before each timed run.
# BENCH_RUN chooses what to run (default "frames count window record verify resume"), for
# instance to repeat only the timed runs once the machine is quiet.
set -u
set -o pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 BENCH_BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)
game_dir=$build/game
out=$build/bench-out
counted_frames=${BENCH_COUNTED_FRAMES:-100}
chosen=" ${BENCH_RUN:-frames count window record verify resume} "
mkdir -p "$out" || exit 1
scenes="bare title menu play-typical play-worst pause-worst"

for tool in valgrind callgrind_annotate; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

load() { cut -d' ' -f1-3 /proc/loadavg; }

# Lines of callgrind_annotate with their counts divided by the frames counted, paths shortened.
per_frame() {
    awk -v n="$counted_frames" '{
        v = $1
        gsub(",", "", v)
        line = $0
        sub(/^ *[0-9,]+ +\([ 0-9.%]+\) +/, "", line)
        gsub(/\[[^]]*\//, "[", line)
        if (match(line, /(src|bench)\/[^ ]*\.cpp:/)) line = substr(line, RSTART)
        sub(/ \[frame_count\]$/, "", line)
        printf "    %10d  %s\n", v / n, line
    }'
}

# Instructions per frame spent in drawText and below it, 0 when the frames draw no text.
text_per_frame() {
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null | awk -v n="$counted_frames" '
        /^ *[0-9,]+ \([ 0-9.%]+\)  \/[^ ]*src\/media\/text\.cpp:drawText\(/ && !t {
            v = $1
            gsub(",", "", v)
            t = v / n
        }
        END { printf "%d\n", t }'
}

# One line for a target: what it is, the figure, the limit it must stay under, the scene.
target() {
    awk -v what="$1" -v v="$2" -v limit="$3" -v s="$4" 'BEGIN {
        printf "  target: %s under %d instructions: %d (%s), %s\n", what, limit, v, s,
            v < limit ? "met" : "NOT MET" }'
}

main() {
    echo "SKYSCREE benchmarks, $(date '+%Y-%m-%d %H:%M %Z')"
    echo "  CPU: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores"
    echo "  kernel: $(uname -sr); compiler: $(c++ --version | head -n 1); build: Release, -O2"
    echo "  libraries: $(dpkg-query -W -f='${Package} ${Version}, ' libsdl1.2-compat libsdl2-2.0-0 \
        libsdl-mixer1.2 libsdl-ttf2.0-0 libgl1-mesa-dri libbenchmark1debian 2>/dev/null | sed 's/, $//')"
    echo

    [[ $chosen == *" frames "* ]] && frames
    [[ $chosen == *" count "* ]] && count
    [[ $chosen == *" window "* ]] && window
    [[ $chosen == *" record "* ]] && record
    [[ $chosen == *" verify "* ]] && verify
    [[ $chosen == *" resume "* ]] && resume
    return 0
}

frames() {
    echo "== Whole frames on the dummy video driver (Google Benchmark; load average $(load)) =="
    (
        cd "$game_dir" || exit 1
        # Repetitions in random order, so that a slow spell of the machine spreads over them all.
        "$build/bench/bench_frames" --benchmark_repetitions=15 --benchmark_min_time=0.3 \
            --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true
    ) || echo "FAIL: bench_frames"
    echo "  (load average afterwards $(load))"
    echo
}

count() {
    echo "== Instructions per frame (callgrind, main thread, $counted_frames frames each) =="
    local scene total per text bare_per="" worst="" worst_per=0 most_text=0 most_text_scene=""
    printf '  %-14s %12s %10s %12s %12s\n' screen "instr/frame" "x bare" "of 3.2M cyc" "text/frame"
    for scene in $scenes; do
        rm -f "$out/callgrind.$scene".*
        (
            cd "$game_dir" || exit 1
            valgrind --tool=callgrind --collect-atstart=no --separate-threads=yes \
                --callgrind-out-file="$out/callgrind.$scene" \
                "$build/bench/frame_count" "$scene" "$counted_frames" 2>"$out/callgrind.$scene.log"
        ) || { echo "FAIL: frame_count $scene (see $out/callgrind.$scene.log)"; continue; }
        # Thread 1 is the game's; the others are the audio driver's.
        total=$(sed -n 's/^totals: //p' "$out/callgrind.$scene-01")
        per=$((total / counted_frames))
        [ "$scene" = bare ] && bare_per=$per
        if [ "$scene" != bare ] && [ "$per" -gt "$worst_per" ]; then
            worst=$scene
            worst_per=$per
        fi
        text=$(text_per_frame "$out/callgrind.$scene-01")
        if [ "$text" -gt "$most_text" ]; then
            most_text=$text
            most_text_scene=$scene
        fi
        awk -v s="$scene" -v p="$per" -v b="${bare_per:-$per}" -v t="$text" 'BEGIN {
            printf "  %-14s %12d %10.2f %11.1f%% %12d\n", s, p, p / b, 100 * p / 3.2e6, t }'
    done
    if [ -n "$worst" ] && [ -n "$bare_per" ]; then
        awk -v s="$worst" -v p="$worst_per" -v b="$bare_per" 'BEGIN {
            printf "  worst frame: %s, its own work above the bare frame %d instructions " \
                "(%.1f%% of 3.2M)\n", s, p - b, 100 * (p - b) / 3.2e6 }'
        target "worst frame's own work" $((worst_per - bare_per)) 600000 "$worst"
        target "text in a frame (drawText, inclusive)" "$most_text" 50000 "$most_text_scene"
        local profile=$out/callgrind.$worst-01
        echo "  where the worst frame's instructions go, per frame (self cost, top 15; the libraries"
        echo "  are stripped, so their inner functions show as addresses):"
        callgrind_annotate "$profile" 2>/dev/null | tee "$out/profile-$worst.txt" |
            awk '/^-- Auto-annotated/ { exit } /^-+$/ { n++; next } n >= 3 && NF' | grep -v -e 'PROGRAM TOTALS' -e '^Ir' |
            sed -n '1,15p' | per_frame
        echo "  the game's own functions in it, per frame (inclusive):"
        callgrind_annotate --inclusive=yes "$profile" 2>/dev/null |
            grep -E '^ *[0-9,]+ \([ 0-9.%]+\)  /[^ ]*/(src|bench)/[a-z/]+\.cpp:' | per_frame
    fi
    for scene in $scenes; do
        grep -h ' set up: ' "$out/callgrind.$scene.log" | sed 's/^/  /'
    done
    echo
}

window() {
    # As `make play` runs it: SDL picks its OpenGL renderer, which in Xvfb is Mesa's software
    # rasteriser (llvmpipe). Then with SDL's own software renderer and no OpenGL at all.
    echo "== The real game in a virtual window, as make play runs it (load average $(load)) =="
    "$here/window.sh" "$game_dir/skyscree" "$game_dir" "$build/bench/libflipstamp.so" \
        "$out/window-default" || echo "FAIL: window run"
    echo
    echo "== The same with SDL's software renderer, no OpenGL (load average $(load)) =="
    "$here/window.sh" --env "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0" \
        "$game_dir/skyscree" "$game_dir" "$build/bench/libflipstamp.so" "$out/window-software" ||
        echo "FAIL: window run"
    echo
    echo "== The same, software renderer and the window unscaled (load average $(load)) =="
    "$here/window.sh" --env "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
SDL12COMPAT_WINDOW_SCALING=1" "$game_dir/skyscree" "$game_dir" "$build/bench/libflipstamp.so" \
        "$out/window-unscaled" || echo "FAIL: window run"
    echo "  (load average afterwards $(load))"
}

record() {
    echo "== What recording costs a frame: paced frames of play, 20 s without, then 20 s" \
        "recording (load average $(load)) =="
    rm -f "$out/record-cost.rec"
    (
        cd "$game_dir" || exit 1
        "$build/bench/record_cost" 20 "$out/record-cost.rec"
    ) || echo "FAIL: record_cost"
    echo "  (load average afterwards $(load))"
    echo
}

# Seconds of CPU (user and system) that a command takes, its output thrown away.
cpu_seconds() {
    local TIMEFORMAT='%U %S'
    { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}

verify() {
    local replays=$here/../tests/replays ten=$here/ten-minutes.rec runs=50
    local worst=$replays/climb-little-rocks.rec
    echo "== The checker, skyscree-verify (load average $(load)) =="
    echo "  in one process, reading each file included (CPU time, at least 2 s a file):"
    (cd "$replays" && "$build/bench/verify_speed" 2 *.rec) || echo "FAIL: verify_speed"
    (cd "$here" && "$build/bench/verify_speed" 2 ten-minutes.rec) || echo "FAIL: verify_speed"
    echo "  worst case, the field piled high with little rocks (level 1 of climb-little-rocks.rec):"
    (cd "$replays" && "$build/bench/verify_speed" 2 climb-little-rocks.rec) || echo "FAIL: verify_speed"
    local total e2e
    e2e=$(cpu_seconds bash -c "for i in \$(seq $runs); do '$build/skyscree-verify' '$ten'; done")
    local bare
    bare=$(cpu_seconds bash -c "for i in \$(seq $runs); do /bin/true; done")
    awk -v t="$e2e" -v b="$bare" -v n="$runs" 'BEGIN {
        printf "  end to end, process start included: skyscree-verify ten-minutes.rec, %.2f ms of CPU " \
            "a run (%d runs from a shell loop; /bin/true the same way: %.2f ms)\n", 1e3 * t / n, n,
            1e3 * b / n }'
    rm -f "$out/callgrind.verify"*
    valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.verify" \
        "$build/bench/verify_speed" 0 "$ten" 2>"$out/callgrind.verify.log" ||
        echo "FAIL: callgrind of verify_speed (see $out/callgrind.verify.log)"
    total=$(sed -n 's/^totals: //p' "$out/callgrind.verify")
    awk -v t="$total" 'BEGIN { printf "  callgrind: %d instructions in all, %.0f a frame over " \
        "ten-minutes.rec (37,500 frames; start-up and reading included)\n", t, t / 37500 }'
    echo "  the game itself: skyscree --replay ten-minutes.rec --fast on SDL's dummy drivers" \
        "(load average $(load)):"
    local game checker
    checker=$(awk -v t="$e2e" -v n="$runs" 'BEGIN { print t / n }')
    game=$(cd "$game_dir" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        cpu_seconds ./skyscree --replay "$ten" --fast)
    awk -v g="$game" -v c="$checker" 'BEGIN {
        printf "    %.2f s of CPU, %.0f frames a second; skyscree-verify %.2f ms: %.0f times faster\n",
            g, 37500 / g, 1e3 * c, (c > 0 ? g / c : 0) }'
    echo "  (load average afterwards $(load))"
    echo
}

# A game taken up again (--resume): the ten-minute game's frames run through before the
# game holds for the player's first key.
resume() {
    echo "== Taking up a game with --resume (load average $(load)) =="
    rm -f "$out/resumed.rec"
    (cd "$game_dir" && "$build/bench/resume_speed" "$here/ten-minutes.rec" "$out/resumed.rec") ||
        echo "FAIL: resume_speed"
    echo
}

main 2>&1 | tee "$build/bench-results.txt"
