#!/bin/sh
# A golden replay played back by the game and checked by skyscree-verify: both must say that
# it matches, after the same number of frames. With - for GAME the checker alone replays it
# and must say that it matches.
#
#   both.sh GAME VERIFY FILE        (from the game folder, so that the game finds data/)
set -u
# A golden replay that no longer ends as recorded means that a rule of the game changed.
rules_moved() {
    echo "FAIL: $1"
    echo "A rule changed how this game plays: the rules' version (rulesVersion in"
    echo "src/play/rulesversion.h) must move with it, with a row in rulesOfGames for the game"
    echo "version that plays the new rules; then remake the golden replays (tests/replays/remake.sh)."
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
