#!/bin/sh
# Makes golden replays here again, in the recording format the game now writes, with the
# scripted player of make_replay.cpp, and replays each at once as make test does:
#
#   tests/replays/remake.sh WHICH [BUILD_DIR]      (default: build-test, made by make build)
#   tests/replays/remake.sh list
#
# WHICH is short (the replays in this folder), long (the climbs in long/), all, or one
# replay's name as list prints it (climb-big-rocks, long/climb-seed-3); list prints every
# replay with the make_replay script and seed that make it. Each file is recorded under a
# new name and put in place only when its script played out and the game it holds differs
# from the one already here: one that differs only by the game version in its header is
# left as it was recorded. At the end the script says which files it rewrote and which it
# left. The recordings in v1/ are kept as they are: they show that format 1 still replays.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

# Every golden replay but v1/'s: its name, make_replay's script and the seed. The long
# climbs' seeds between them see every door column (README.md); their names hold the seed.
short="game-over:game-over:1 pause-select:pause-select:1 volume:volume:1
climb-big-rocks:climb:101 climb-medium-rocks:climb:103 climb-little-rocks:climb:4"
long=""
for seed in 1 3 5; do
    long="$long long/climb-seed-$seed:climb-far:$seed"
done

usage() {
    echo "usage: $0 short|long|all|NAME [BUILD_DIR], or $0 list" >&2
    exit 2
}
[ $# -ge 1 ] || usage
case $1 in
list)
    for golden in $short $long; do
        echo "$golden" | awk -F: '{ printf "%-24s make_replay %s %s FILE\n", $1 ".rec", $2, $3 }'
    done
    exit 0
    ;;
short) chosen=$short ;;
long) chosen=$long ;;
all) chosen="$short $long" ;;
*)
    chosen=""
    for golden in $short $long; do
        [ "${golden%%:*}" != "$1" ] || chosen=$golden
    done
    [ -n "$chosen" ] || usage
    ;;
esac

# A recording's game: all of it but the game version in its header.
game_of() {
    sed '1s/ version [^ ]*$//' "$1"
}

build=$(cd "${2:-build-test}" && pwd)
cmake --build "$build" --target make_replay skyscree
cd "$build/game"
rewrote="" left=""
for golden in $chosen; do
    name=${golden%%:*}
    script=${golden#*:}
    seed=${script#*:}
    script=${script%:*}
    kept="$here/$name.rec"
    made="$kept.new"
    rm -f "$made"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$build/tests/make_replay" "$script" "$seed" "$made"
    if [ -e "$kept" ] && [ "$(game_of "$made")" = "$(game_of "$kept")" ]; then
        rm "$made"
        left="$left $name"
    else
        mv "$made" "$kept"
        rewrote="$rewrote $name"
    fi
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./skyscree --replay "$kept" --fast
done
echo "rewrote:${rewrote:- none}"
echo "left as they were:${left:- none}"
