#!/bin/sh
# Makes every golden replay here again, in the recording format the game now writes, with
# the scripted player of make_replay.cpp, and replays each at once as make test does:
#
#   tests/replays/remake.sh [BUILD_DIR]      (default: build-test, made by make build)
#
# Each file is recorded under a new name and put in place only when its script played out.
# The recordings in v1/ are kept as they are: they show that format 1 still replays.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-test}" && pwd)
cmake --build "$build" --target make_replay skyscree
cd "$build/game"
for golden in "game-over game-over 1" "pause-select pause-select 1" "volume volume 1" \
    "climb-big-rocks climb 101" "climb-medium-rocks climb 103" "climb-little-rocks climb 4" \
    "long/climb-seed-1 climb-far 1" "long/climb-seed-3 climb-far 3" "long/climb-seed-5 climb-far 5"; do
    set -- $golden
    made="$here/$1.rec.new"
    rm -f "$made"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$build/tests/make_replay" "$2" "$3" "$made"
    mv "$made" "$here/$1.rec"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./skyscree --replay "$here/$1.rec" --fast
done
