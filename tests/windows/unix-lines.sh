#!/bin/sh
# Runs the command with its standard output's line ends made Linux's (a Windows program ends
# its lines with CR LF), and ends with the command's status.
#
#   unix-lines.sh COMMAND [ARGUMENTS...]
set -u
status=$(mktemp)
{
    "$@"
    echo $? >"$status"
} | tr -d '\r'
code=$(cat "$status")
rm -f "$status"
exit "$code"
