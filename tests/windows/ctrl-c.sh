#!/bin/sh
# A recording closed by the console's Ctrl+C: the game, started in a terminal (a pseudo
# terminal, so that Wine gives it a console) from another folder, is sent SIGINT, which the
# terminal sends for Ctrl+C and Wine hands over as the console's Ctrl+C. It must end through
# its shutdown, the recording closed, so that the game and the checker both replay it.
#
#   ctrl-c.sh GAME VERIFY SCRATCH_DIR
set -u
game=$1 verify=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch" || exit 1
file="ctrl-c-$$.rec"
script -qec "\"$game\" --record $file" /dev/null </dev/null >script.log 2>&1 &
terminal=$!
# The game's own process, once it runs, and a second of play.
pid=""
for _ in $(seq 100); do
    for p in $(pgrep -f -- "--record $file\$"); do
        [ "$(cat "/proc/$p/comm" 2>/dev/null)" = skyscree.exe ] && pid=$p
    done
    [ -n "$pid" ] && break
    sleep 0.1
done
[ -n "$pid" ] || { echo "FAIL: the game did not start"; cat script.log; exit 1; }
sleep 2
kill -INT "$pid"
for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the game outlived Ctrl+C by 30 s"
    kill -KILL "$pid"
    exit 1
fi
wait "$terminal"
tail -n 1 "$file" | grep -q '^end ' || { echo "FAIL: no closing line:"; cat "$file"; exit 1; }
# Written as bytes: lines end as on every other platform, so that any checker reads them.
if grep -q "$(printf '\r')" "$file"; then
    echo "FAIL: the recording's lines end with CR LF"
    exit 1
fi
replayed=$("$game" --replay "$file" --fast)
echo "$replayed"
checked=$("$verify" "$file")
echo "$checked"
case "$replayed" in *" frames, matches") ;; *) echo "FAIL: the game's replay differs"; exit 1 ;; esac
case "$checked" in "$file: matches, "*) ;; *) echo "FAIL: the checker's verdict differs"; exit 1 ;; esac
