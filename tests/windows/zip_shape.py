#!/usr/bin/env python3
"""The Windows zip's shape: one folder skyscree/ with the game (a 64-bit window program, no
console), the checker (a console program), SDL2.dll, the media as the game opens them and
the licence of everything shipped; nothing else, no build's stamps. Neither exe carries a
time stamp, so that the same sources give the same exe.

    zip_shape.py ZIP DATA_DIR         (DATA_DIR: the repository's data/)
"""
import os
import struct
import sys
import zipfile

LICENCES = ["skyscree", "SDL2", "sdl12-compat", "SDL_mixer", "SDL_ttf", "FreeType",
            "LiberationSans", "MinGW-w64", "GCC-runtime"]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def pe_header(data):
    """The machine, the time stamp and the subsystem of a PE file."""
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[offset:offset + 4] != b"PE\0\0":
        return None
    machine, _, stamp = struct.unpack_from("<HHI", data, offset + 4)
    subsystem = struct.unpack_from("<H", data, offset + 24 + 68)[0]
    return machine, stamp, subsystem


def main():
    path, data_dir = sys.argv[1], sys.argv[2]
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        media = sorted(f for f in os.listdir(data_dir) if f.endswith((".bmp", ".wav")))
        want = {"skyscree/skyscree.exe", "skyscree/skyscree-verify.exe", "skyscree/SDL2.dll",
                "skyscree/data/arial.ttf", "skyscree/data/arial-LICENSE"}
        want |= {"skyscree/data/" + m for m in media}
        want |= {"skyscree/licenses/LICENSE.%s.txt" % name for name in LICENCES}
        for name in sorted(want - names):
            failures.append("missing: " + name)
        for name in sorted(names - want):
            failures.append("not to be shipped: " + name)
        for name, console in (("skyscree/skyscree.exe", False),
                              ("skyscree/skyscree-verify.exe", True)):
            if name not in names:
                continue
            header = pe_header(z.read(name))
            check(header is not None, name + " is not a Windows program")
            if header:
                machine, stamp, subsystem = header
                check(machine == 0x8664, name + " is not for x86-64")
                check(stamp == 0, name + " carries a time stamp")
                check(subsystem == (3 if console else 2),
                      name + (" is not a console program" if console else " opens a console"))
        for name in names:
            check(z.getinfo(name).file_size > 0, name + " is empty")
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("the zip holds skyscree/ with %d files, as it should" % len(names))
    sys.exit(1 if failures else 0)


main()
