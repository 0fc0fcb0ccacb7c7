#!/bin/sh
# The ARM sysroot script on what can go wrong: no cross compiler, an archive that cannot be
# reached, and a sysroot left half-built. Each must stop with one line that says what to do,
# and none may leave a sysroot with the stamp that marks it complete.
#   sysroot-faults.sh SOURCE_DIR SCRATCH_DIR
set -u
src=$1
scratch=$2
script="$src/scripts/libs.sh"
rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/parts"
failures=0

# Runs the script into BUILD with the given environment; expects status 1, exactly one
# line on standard error containing WORDS, and no complete sysroot.
expect_stop() {
    name=$1 build=$2 words=$3
    shift 3
    env "$@" /bin/sh "$script" sysroot "$build" >"$scratch/out" 2>"$scratch/err"
    status=$?
    lines=$(wc -l <"$scratch/err")
    if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q "$words" "$scratch/err" ||
        [ -e "$build/sysroot/.complete" ]; then
        echo "FAIL $name: status $status, $lines lines:"
        cat "$scratch/err"
        failures=$((failures + 1))
    else
        echo "ok   $name: $(cat "$scratch/err")"
    fi
}

# No cross compiler: a PATH with only what the script needs before it looks for one.
ln -s "$(command -v mkdir)" "$scratch/bin/mkdir"
expect_stop "no cross compiler" "$scratch/no-compiler" "install-deps" PATH="$scratch/bin"

# An archive that cannot be reached (nothing listens on port 9 of this machine).
echo "deb http://127.0.0.1:9/debian bookworm main" >"$scratch/sources.list"
expect_stop "unreachable archive" "$scratch/unreachable" "network" \
    SKYSCREE_ARM_SOURCES_LIST="$scratch/sources.list" SKYSCREE_ARM_SOURCES_PARTS="$scratch/parts"

# A sysroot left half-built, without its stamp: the script takes it as incomplete and
# builds again (here it then stops at the archive), and the toolchain file refuses it
# with CMake's own error, which says the same.
mkdir -p "$scratch/half/sysroot/usr/lib" "$scratch/half/sysroot.partial/usr"
expect_stop "half-built sysroot" "$scratch/half" "network" \
    SKYSCREE_ARM_SOURCES_LIST="$scratch/sources.list" SKYSCREE_ARM_SOURCES_PARTS="$scratch/parts"
mkdir -p "$scratch/half/sysroot/usr/lib"
printf 'int main() {}\n' >"$scratch/main.cpp"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(t CXX)\nadd_executable(t main.cpp)\n' \
    >"$scratch/CMakeLists.txt"
if cmake -S "$scratch" -B "$scratch/cmake" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/arm-linux-gnueabi.cmake" \
    -DSKYSCREE_ARM_SYSROOT="$scratch/half/sysroot" >"$scratch/out" 2>&1; then
    echo "FAIL toolchain file: took a sysroot without its stamp"
    failures=$((failures + 1))
# CMake wraps its messages where the line grows long (a long path does that), so the words
# are looked for with the lines joined.
elif ! tr -s ' \n' '  ' <"$scratch/out" | grep -q "no complete ARM sysroot in .*: run make arm-sysroot"; then
    echo "FAIL toolchain file: not the line that says what to do:"
    cat "$scratch/out"
    failures=$((failures + 1))
else
    echo "ok   toolchain file refuses the half-built sysroot"
fi

[ "$failures" -eq 0 ]
