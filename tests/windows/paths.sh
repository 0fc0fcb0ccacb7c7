#!/bin/sh
# A golden replay under a folder and a name that are not ASCII, given relative to another
# folder than the game's: the game must find its media in its own folder, take the path from
# the folder it was started in, and both it and the checker must say that it matches.
#
#   paths.sh GAME VERIFY REPLAY SCRATCH_DIR
set -u
game=$1 verify=$2 replay=$3 scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch/élan ü"
cp "$replay" "$scratch/élan ü/rejouée-ö.rec"
cd "$scratch" || exit 1
file="élan ü/rejouée-ö.rec"
replayed=$("$game" --replay "$file" --fast)
echo "$replayed"
checked=$("$verify" "$file")
echo "$checked"
[ "$replayed" = "replay $file: 237 frames, matches" ] || { echo "FAIL: the game's replay"; exit 1; }
case "$checked" in "$file: matches, 237 frames, "*) ;; *) echo "FAIL: the checker"; exit 1 ;; esac
