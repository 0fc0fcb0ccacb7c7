#!/bin/sh
# The checker reads a recording's bytes as they are, from a file and from standard input: a
# Ctrl+Z (which Windows' text mode takes for the end of a file) after the closing line is
# text after it, as on Linux, not the end of a recording that matches.
#
#   bytes.sh VERIFY REPLAY SCRATCH_DIR
set -u
verify=$1 replay=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch" || exit 1
lines=$(wc -l <"$replay")
{
    cat "$replay"
    printf '\032 and more\n'
} >ctrl-z.rec
want="not a recording: $((lines + 1)): text after the closing line"
from_file=$("$verify" ctrl-z.rec)
from_input=$("$verify" - <ctrl-z.rec)
echo "$from_file"
echo "$from_input"
[ "$from_file" = "ctrl-z.rec: $want" ] || { echo "FAIL: from a file"; exit 1; }
[ "$from_input" = "-: $want" ] || { echo "FAIL: from standard input"; exit 1; }
