#!/bin/sh
# The systemd units and the user in deploy/systemd, checked by systemd's own tools: every unit
# (the worker template through one instance) passes systemd-analyze verify without a warning,
# with ExecStart pointing at the built server, and systemd-sysusers makes the board's user,
# without a login shell, in a throw-away root.
#   systemd.sh DEPLOY_SYSTEMD_DIR SERVER_BINARY WORK_DIR
set -eu
units=$1
server=$2
work=$3
rm -rf "$work"
mkdir -p "$work/units" "$work/root/etc"

for unit in "$units"/*.service; do
    sed "s#/usr/local/bin/skyscree-server#$server#" "$unit" > "$work/units/$(basename "$unit")"
done
grep -q "ExecStart=$server " "$work/units/skyscree-server.service"
grep -q "ExecStart=$server --worker" "$work/units/skyscree-worker@.service"

# verify reports unknown keys and bad values as warnings with status 0: any output fails.
if ! systemd-analyze verify "$work/units/skyscree-server.service" \
    "$work/units/skyscree-worker@1.service" > "$work/verify.txt" 2>&1 || [ -s "$work/verify.txt" ]; then
    cat "$work/verify.txt"
    echo "systemd-analyze verify found faults in the units above" >&2
    exit 1
fi

systemd-sysusers --root="$work/root" "$units/skyscree.sysusers"
grep -q '^skyscree:x:[0-9]*:[0-9]*:.*:/var/lib/skyscree:/usr/sbin/nologin$' "$work/root/etc/passwd"
echo "units verified, user made"
