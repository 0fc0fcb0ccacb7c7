#!/usr/bin/env python3
"""Zips files and folders the same way every time, for a release to build again byte for byte:

    zip-folder.py ZIP BASE ITEM...

Each ITEM (a file or a folder, named relative to BASE) goes in under its name, folders with
every file below them; members in sorted order, each with the time SOURCE_DATE_EPOCH gives
(or 1980-01-01, the earliest a zip holds), mode 755 for a program and 644 for the rest, and
no owner. The zip is written beside ZIP and renamed into place once complete.
"""
import os
import sys
import time
import zipfile


def members(base, items):
    for item in items:
        top = os.path.join(base, item)
        if os.path.isfile(top):
            yield top
            continue
        if not os.path.isdir(top):
            sys.exit(f"zip-folder: no {top}")
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            yield from (os.path.join(folder, f) for f in sorted(files))


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: zip-folder.py ZIP BASE ITEM...")
    out, base, items = sys.argv[1], sys.argv[2], sys.argv[3:]
    epoch = max(int(os.environ.get("SOURCE_DATE_EPOCH", "0")), 315532800)
    stamp = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(out + ".partial", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for path in sorted(members(base, items), key=lambda p: os.path.relpath(p, base)):
            info = zipfile.ZipInfo(os.path.relpath(path, base), stamp)
            info.create_system = 3  # Unix, so that the modes count
            mode = 0o755 if os.stat(path).st_mode & 0o100 else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(out + ".partial", out)


if __name__ == "__main__":
    main()
