#!/bin/bash
# package.sh must fail, saying why, when lintian is missing, fails to run or reports an
# error: no package passes without lintian's verdict. Each case puts a stand-in for lintian
# in front of the real one on the PATH, or leaves lintian off it.
#
#   lintian_faults.sh BUILD_DIR OUT_DIR
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR OUT_DIR" >&2
    exit 2
fi
build=$1
out=$2
package=$(dirname "$0")/package.sh
rm -rf "$out" && mkdir -p "$out" || exit 1
failed=0

# Runs package.sh with the PATH given and expects it to fail with the message given.
expect_failure() {
    local name=$1 path=$2 message=$3
    PATH=$path "$package" "$build" "$out/$name/package" >"$out/$name.log" 2>&1
    local status=$?
    if [ "$status" -ne 0 ] && grep -qF "FAIL: $message" "$out/$name.log"; then
        echo "ok   $name"
    else
        echo "FAIL: $name: status $status, without \"FAIL: $message\"; its output:"
        sed 's/^/  /' "$out/$name.log"
        failed=1
    fi
}

# A folder for the PATH: a stand-in lintian written as given in front of the real PATH; or,
# alone on the PATH, the other tools that package.sh looks for before it starts, and no lintian.
standin() {
    local bin=$out/$1/bin tool
    mkdir -p "$bin"
    if [ $# -eq 2 ]; then
        printf '%s\n' "$2" >"$bin/lintian"
        chmod +x "$bin/lintian"
        echo "$bin:$PATH"
    else
        for tool in cpack dpkg-deb dpkg-shlibdeps; do
            ln -s "$(command -v "$tool")" "$bin/$tool"
        done
        echo "$bin"
    fi
}

expect_failure missing "$(standin missing)" "lintian is not installed"
expect_failure fails-to-run \
    "$(standin fails-to-run $'#!/bin/sh\necho "internal error" >&2\nexit 1')" \
    "lintian ended with status 1"
expect_failure reports-error \
    "$(standin reports-error $'#!/bin/sh\necho "E: skyscree: some-error-tag"\nexit 2')" \
    "lintian reports errors"
[ "$failed" -eq 0 ] && echo "PASS"
exit "$failed"
