#!/usr/bin/python3
"""Stamps a built browser site with its build: run after every build of the site.

    stamp-site.py SITE_DIR SW_TEMPLATE

The build is a hash of all the site's files. index.html is told the build and the size
and SHA-256 of each of the game's files (skyscree.js, skyscree.wasm, skyscree.data), so the
page loads one build's files or refuses them; it asks for them with ?build= in their
addresses, which its service worker reads, and loads skyscree.js with its sum as the
script's integrity, and its canvas the size of the game's picture. sw.js is written from its
template with the build, the files it keeps, the same sums and the API's root. The sizes and
the root come from the page's module the build wrote (game-constants.js). First, the id that
emscripten's file packager gives the media package at random (read only by a preload cache,
which the page does not use) is made the media's own sum, so that the same sources build the
same site.
"""
import base64
import hashlib
import json
import os
import re
import sys
import uuid

GAME_FILES = ("skyscree.js", "skyscree.wasm", "skyscree.data")
BUILD_META = re.compile(r'(<meta name="skyscree-build" content=")[^"]*(">)')
FILES_META = re.compile(r'(<meta name="skyscree-files" content=")[^"]*(">)')
PRELOAD = re.compile(r'<link rel="preload" href="skyscree\.js[^"]*"[^>]*>')
PACKAGE_UUID = re.compile(rb'"package_uuid":"[0-9a-f-]{36}"')
CANVAS = re.compile(r'(<canvas id="canvas" width=")[^"]*(" height=")[^"]*(")')
MODULE = "game-constants.js"


def fix_package_uuid(site):
    """skyscree.js with the media package's id taken from skyscree.data's SHA-256."""
    with open(os.path.join(site, "skyscree.data"), "rb") as file:
        digest = hashlib.sha256(file.read()).digest()
    fixed = uuid.UUID(bytes=digest[:16], version=4)
    path = os.path.join(site, "skyscree.js")
    with open(path, "rb") as file:
        script = file.read()
    if len(PACKAGE_UUID.findall(script)) != 1:
        sys.exit(f"stamp-site: {path} does not name its media package's id once")
    with open(path, "wb") as file:
        file.write(PACKAGE_UUID.sub(f'"package_uuid":"{fixed}"'.encode(), script))


def module_constants(site, names):
    """The constants `names` of the page's module in the site, by name."""
    with open(os.path.join(site, MODULE)) as file:
        found = dict(re.findall(r"^export const (\w+) = (.*?); // ", file.read(), re.M))
    missing = [name for name in names if name not in found]
    if missing:
        sys.exit(f"stamp-site: {MODULE} has no {missing[0]}")
    shared = {name: json.loads(found[name]) for name in names}
    if not all(type(shared[name]) is int and shared[name] > 0 for name in ("screenWidth", "screenHeight")):
        sys.exit(f"stamp-site: {MODULE}'s screenWidth and screenHeight are not sizes")
    return shared


def main():
    site, template = sys.argv[1], sys.argv[2]
    fix_package_uuid(site)
    shared = module_constants(site, ("screenWidth", "screenHeight", "apiRoot"))
    page_path = os.path.join(site, "index.html")
    with open(page_path) as file:
        page = file.read()
    if not BUILD_META.search(page) or not FILES_META.search(page) or not CANVAS.search(page):
        sys.exit(f"stamp-site: {page_path} lacks the skyscree-build or skyscree-files meta tag or "
                 "the canvas's size")
    # The page as it was copied, so that stamping it again gives the same build.
    plain = FILES_META.sub(r"\1\2", BUILD_META.sub(r"\1\2", page))
    plain = PRELOAD.sub('<link rel="preload" href="skyscree.js" as="script">', plain)
    plain = CANVAS.sub(r"\1\2\3", plain)

    names = sorted(name for name in os.listdir(site)
                   if name != "sw.js" and os.path.isfile(os.path.join(site, name)))
    hashes = []
    for name in names:
        if name == "index.html":
            data = plain.encode()
        else:
            with open(os.path.join(site, name), "rb") as file:
                data = file.read()
        hashes.append(f"{name} {hashlib.sha256(data).hexdigest()}\n")
    build = hashlib.sha256("".join(hashes).encode()).hexdigest()[:16]

    sums = {}
    for name in GAME_FILES:
        with open(os.path.join(site, name), "rb") as file:
            data = file.read()
        sums[name] = [len(data), "sha256-" + base64.b64encode(hashlib.sha256(data).digest()).decode()]
    listed = "; ".join(f"{name} {size} {sri}" for name, (size, sri) in sums.items())
    page = BUILD_META.sub(rf"\g<1>{build}\2", plain)
    page = FILES_META.sub(rf"\g<1>{listed}\2", page)
    # Sized in the page itself, the canvas takes its room from the first paint.
    page = CANVAS.sub(rf"\g<1>{shared['screenWidth']}\g<2>{shared['screenHeight']}\3", page)
    page = PRELOAD.sub(f'<link rel="preload" href="skyscree.js?build={build}" as="script" '
                       f'integrity="{sums["skyscree.js"][1]}">', page)
    with open(page_path, "w") as file:
        file.write(page)

    # The worker asks for the game's files by the addresses the page uses.
    kept = [f"{name}?build={build}" if name in GAME_FILES else name for name in names]
    with open(template) as file:
        worker = file.read()
    if "@API_ROOT@" not in worker:
        sys.exit(f"stamp-site: {template} has no @API_ROOT@")
    worker = worker.replace("@SITE_BUILD@", build)
    worker = worker.replace("@SITE_FILES@", ", ".join(json.dumps(name) for name in kept))
    worker = worker.replace("@GAME_FILES@", json.dumps(sums))
    worker = worker.replace("@API_ROOT@", json.dumps(shared["apiRoot"]))
    with open(os.path.join(site, "sw.js"), "w") as file:
        file.write(worker)


if __name__ == "__main__":
    main()
