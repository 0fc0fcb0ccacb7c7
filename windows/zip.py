#!/usr/bin/env python3
"""Packs the game folder into a zip whose top folder is skyscree/: its programs and DLLs,
data/ and licenses/, nothing else that may lie in the folder (a recording made there, the
build's stamps); the files in name order and each with the same time and mode, so that the
same folder gives the same zip:

    zip.py GAME_DIR OUT.zip
"""
import os
import sys
import zipfile

game, out = sys.argv[1], sys.argv[2]
paths = [f for f in os.listdir(game) if f.endswith((".exe", ".dll"))]
for folder in ("data", "licenses"):
    paths += [os.path.join(folder, f) for f in os.listdir(os.path.join(game, folder))]
paths.sort()
with zipfile.ZipFile(out + ".partial", "w", zipfile.ZIP_DEFLATED) as z:
    for path in paths:
        info = zipfile.ZipInfo("skyscree/" + path.replace(os.sep, "/"), (1980, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        with open(os.path.join(game, path), "rb") as f:
            z.writestr(info, f.read())
os.replace(out + ".partial", out)
