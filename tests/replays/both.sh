#!/bin/sh
# A golden replay played back by the game and checked by skyscree-verify: both must say that
# it matches, after the same number of frames. With - for GAME the checker alone replays it,
# with - for VERIFY the game alone (built for another machine), and it must say that it
# matches.
#
#   both.sh GAME VERIFY FILE        (from the game folder, so that the game finds data/)
set -u
# A golden replay that no longer ends as recorded: what that means, in the words of every
# test that plays them.
rules_moved() {
    echo "FAIL: $1"
    cat "$(dirname "$0")/rules-moved.txt"
    exit 1
}
if [ "$1" = - ]; then
    checked=$("$2" "$3")
    verdict=$?
    echo "$checked"
    case $checked in
    "$3: matches, "*) [ $verdict -eq 0 ] && exit 0 ;;
    esac
    rules_moved "skyscree-verify (status $verdict) does not say that it matches"
fi
game=$("$1" --replay "$3" --fast)
played=$?
echo "$game"
if [ "$2" = - ]; then
    [ $played -eq 0 ] && exit 0
    rules_moved "the game's replay ended with status $played"
fi
checked=$("$2" "$3")
verdict=$?
echo "$checked"
[ $played -eq 0 ] || rules_moved "the game's replay ended with status $played"
frames=${game#"replay $3: "}
frames=${frames%" frames, matches"}
case $checked in
"$3: matches, $frames frames, "*) [ $verdict -eq 0 ] && exit 0 ;;
esac
rules_moved "skyscree-verify (status $verdict) does not say what the game says"
