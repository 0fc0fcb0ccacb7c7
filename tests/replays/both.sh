#!/bin/sh
# A golden replay played back by the game and checked by skyscree-verify: both must say that
# it matches, after the same number of frames.
#
#   both.sh GAME VERIFY FILE        (from the game folder, so that the game finds data/)
set -u
game=$("$1" --replay "$3" --fast)
played=$?
echo "$game"
checked=$("$2" "$3")
verdict=$?
echo "$checked"
[ $played -eq 0 ] || { echo "FAIL: the game's replay ended with status $played"; exit 1; }
frames=${game#"replay $3: "}
frames=${frames%" frames, matches"}
case $checked in
"$3: matches, $frames frames, "*) [ $verdict -eq 0 ] && exit 0 ;;
esac
echo "FAIL: skyscree-verify (status $verdict) does not say what the game says"
exit 1
