#!/usr/bin/python3
"""What the page shares with the game comes from the game's headers: the build's generator
(web/page-constants.py) run on copies of the headers, one constant changed at a time, must
write the changed value into the page's module, and must stop on a constant it cannot find.

    page_constants_test.py SOURCE_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HEADERS = ("src/core/recordtext.h", "src/platform/web/gameover.h", "src/shell/session.h",
           "src/core/screentable.h")


def renamed_pause(before):
    """The page's screens as the game's own table gave them, the pause screen's name alone
    changed: a new screen is a row of the table, not a change to this test."""
    names = next(l for l in before.splitlines() if l.startswith("export const screenNames = "))
    if '"pause"' not in names:
        return "(the page's module names no pause screen)"
    return names.split(" //")[0].replace('"pause"', '"paused"')


def page_screens(module):
    """The screens' names in the page's module."""
    names = next(l for l in module.splitlines() if l.startswith("export const screenNames = "))
    return json.loads(names.split(" = ", 1)[1].split("; //")[0])


# The header, its line as it is, the line changed, and the page's line that must follow (or
# how to make it from the page's module before the change).
CHANGES = (
    ("src/core/recordtext.h", r"largestRecording = 16 << 20;", "largestRecording = 8 << 20;",
     "export const largestRecording = 8388608;"),
    ("src/platform/web/gameover.h", r'sessionRecordingPath = "/session.rec";',
     'sessionRecordingPath = "/games/run \\"2\\".rec";',
     'export const sessionRecordingPath = "/games/run \\"2\\".rec";'),
    ("src/shell/session.h", r'replayMatches = " frames, matches";', 'replayMatches = " frames, same";',
     'export const replayMatches = " frames, same";'),
    ("src/core/screentable.h", 'ROW(Pause, "pause",', 'ROW(Pause, "paused",', renamed_pause),
)


def generate(generator, source, out):
    return subprocess.run([sys.executable, generator, source, out], capture_output=True, text=True)


def main():
    root = sys.argv[1]
    generator = os.path.join(root, "web", "page-constants.py")
    failures = []
    with tempfile.TemporaryDirectory() as work:
        def copy_headers():
            source = os.path.join(work, "src-copy")
            shutil.rmtree(source, ignore_errors=True)
            for header in HEADERS:
                os.makedirs(os.path.dirname(os.path.join(source, header)), exist_ok=True)
                shutil.copy(os.path.join(root, header), os.path.join(source, header))
            return source

        out = os.path.join(work, "game-constants.js")
        source = copy_headers()
        plain = generate(generator, source, out)
        if plain.returncode != 0:
            sys.exit(f"the generator failed on the game's own headers: {plain.stderr}")
        with open(out) as file:
            before = file.read()
        with open(os.path.join(root, "src/core/screentable.h")) as file:
            rows = re.findall(r'^\s+ROW\((\w+), "(\w+)"', file.read(), re.M)
        if page_screens(before) != [name for _, name in rows]:
            failures.append(f"the page's screens {page_screens(before)} are not the table's rows {rows}")

        for header, line, changed, wanted in CHANGES:
            if callable(wanted):
                wanted = wanted(before)
            source = copy_headers()
            path = os.path.join(source, header)
            with open(path) as file:
                text = file.read()
            if line not in text:
                failures.append(f"{header} no longer has {line!r}: the test needs its line")
                continue
            with open(path, "w") as file:
                file.write(text.replace(line, changed))
            result = generate(generator, source, out)
            with open(out) as file:
                after = file.read()
            if result.returncode != 0 or not any(l.startswith(wanted + " //") for l in after.splitlines()):
                failures.append(f"{header} changed to {changed!r}: the page's module has no {wanted!r}:\n{after}")
            # Only that constant changed.
            others = [l for l in after.splitlines() if not l.startswith(wanted.split(" = ")[0] + " ")]
            if others != [l for l in before.splitlines() if not l.startswith(wanted.split(" = ")[0] + " ")]:
                failures.append(f"{header} changed to {changed!r}: other constants changed too:\n{after}")

        # A constant renamed or of a form the generator cannot read stops the build.
        for header, line, broken in (
                ("src/core/recordtext.h", "largestRecording = 16 << 20;", "largestRecordingBytes = 16 << 20;"),
                ("src/core/recordtext.h", "largestRecording = 16 << 20;", "largestRecording = sixteen();"),
                ("src/core/screentable.h", "#define SKYSCREE_SCREENS(ROW)", "#define SCREENS(ROW)")):
            source = copy_headers()
            path = os.path.join(source, header)
            with open(path) as file:
                text = file.read()
            with open(path, "w") as file:
                file.write(text.replace(line, broken))
            result = generate(generator, source, out)
            if result.returncode == 0 or not re.search(r"largestRecording|SKYSCREE_SCREENS", result.stderr):
                failures.append(f"{header} with {broken!r}: the generator went on (status "
                                f"{result.returncode}, {result.stderr!r})")

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print(f"{len(CHANGES)} changed constants reached the page's module; 3 broken ones stopped it")


if __name__ == "__main__":
    main()
