#!/usr/bin/python3
"""What the page shares with the game and the score server comes from their sources: the
build's generator (web/page-constants.py) run on copies of the sources, one constant or row
changed at a time, must write the changed value into the page's module, and must stop on a
constant or table it cannot read. The page itself names only what the module has: every
member of the module's tables that the page's scripts use, every button its touch controls
name, and words for every reason and note the server may give a run.

    page_constants_test.py SOURCE_DIR
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCES = ("src/core/recordtext.h", "src/platform/web/gameover.h", "src/shell/session.h",
           "src/core/screentable.h", "src/play/field.h", "src/core/pacing.h", "src/core/input.h",
           "src/platform/desktop/controls.cpp", "src/shell/options.h", "server/server_limits.h",
           "server/words.h", "server/words.cpp")


def renamed_pause(before):
    """The page's screens as the game's own table gave them, the pause screen's name alone
    changed: a new screen is a row of the table, not a change to this test."""
    starts = ("export const screenNames = ", "export const screens = ")
    lines = [next(l for l in before.splitlines() if l.startswith(start)) for start in starts]
    if any('"pause"' not in line for line in lines):
        return ("(the page's module names no pause screen)",)
    return tuple(line.split(" //")[0].replace('"pause"', '"paused"') for line in lines)


def page_screens(module):
    """The screens' names in the page's module."""
    names = next(l for l in module.splitlines() if l.startswith("export const screenNames = "))
    return json.loads(names.split(" = ", 1)[1].split("; //")[0])


# The source, its line as it is, the line changed, and the page's line (or lines) that must
# follow, a line the same from its start (or how to make them from the page's module before
# the change).
CHANGES = (
    ("src/core/recordtext.h", r"largestRecording = 16 << 20;", "largestRecording = 8 << 20;",
     "export const largestRecording = 8388608;"),
    ("src/platform/web/gameover.h", r'sessionRecordingPath = "/session.rec";',
     'sessionRecordingPath = "/games/run \\"2\\".rec";',
     'export const sessionRecordingPath = "/games/run \\"2\\".rec";'),
    ("src/shell/session.h", r'replayMatches = " frames, matches";', 'replayMatches = " frames, same";',
     'export const replayMatches = " frames, same";'),
    ("src/core/screentable.h", 'ROW(Pause, "pause",', 'ROW(Pause, "paused",', renamed_pause),
    ("src/play/field.h", "screenWidth = 320;", "screenWidth = 400;", "export const screenWidth = 400;"),
    ("src/core/input.h", "ButtonStart = 8,", "ButtonStart = 7,",
     'export const buttons = {"Up": 0, "Left": 2, "Down": 4, "Right": 6, "Start": 7, "Select": 9, '
     '"ActionFirst": 12, "ActionLast": 15, "VolumeUp": 16, "VolumeDown": 17};'),
    ("src/platform/desktop/controls.cpp", "{SDLK_z, 13},", "{SDLK_a, 13},",
     'export const gameKeys = ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Enter", "Escape", '
     '"Backspace", "Shift", " ", "a", "x", "c", "+", "=", "-"];'),
    ("src/shell/options.h", 'ROW(FastWithoutReplay, "--fast needs --replay")',
     'ROW(FastWithoutReplay, "--fast goes with --replay")', 'export const refusals = {'),
    ("server/server_limits.h", "lateBoxMs = 10 * 60 * 1000;", "lateBoxMs = 15 * 60 * 1000;",
     "export const lateBoxMs = 900000;"),
    ("server/server_limits.h", "maxOutsideStretchFrames = 5 * 60 * 1000 / frameMs;",
     "maxOutsideStretchFrames = 6 * 60 * 1000 / frameMs;", "export const maxOutsideStretchFrames = 22500;"),
    ("server/server_limits.h", "tokenLifetimeMs = 7LL * 24 * 3600 * 1000;",
     "tokenLifetimeMs = 14LL * 24 * 3600 * 1000;", "export const tokenLifetimeMs = 1209600000;"),
    ("server/words.h", '{BoardKind::daily, "daily",', '{BoardKind::daily, "day",',
     'export const boardWords = {"open": "open", "ranked": "ranked", "daily": "day"};'),
    ("server/words.cpp", '"too slow"', '"late"',
     'export const runNotes = {"tooSlow": "late", "outsidePlay": "outside play", "expired": "expired"};'),
)

# A source broken so that the generator cannot read it, and what its complaint names.
BROKEN = (
    ("src/core/recordtext.h", "largestRecording = 16 << 20;", "largestRecordingBytes = 16 << 20;",
     "largestRecording"),
    ("src/core/recordtext.h", "largestRecording = 16 << 20;", "largestRecording = sixteen();",
     "largestRecording"),
    ("server/server_limits.h", "lateBoxMs = 10 * 60 * 1000;", "lateBoxMs = 10 * minuteMs;", "lateBoxMs"),
    ("src/core/screentable.h", "#define SKYSCREE_SCREENS(ROW)", "#define SCREENS(ROW)", "SKYSCREE_SCREENS"),
    ("src/shell/options.h", "#define SKYSCREE_REFUSALS(ROW)", "#define REFUSALS(ROW)", "SKYSCREE_REFUSALS"),
    ("src/platform/desktop/controls.cpp", "{SDLK_z, 13},", "{SDLK_F1, 13},", "SDLK_F1"),
    ("server/words.cpp", '"another name"}', '}', "reasonWords"),
    ("server/words.h", "inline constexpr BoardKindInfo boardKinds[]", "inline constexpr BoardKindInfo boards[]",
     "boardKinds"),
)

# The module's tables whose members the page's scripts name as TABLE.member.
TABLES = ("screens", "buttons", "refusals", "boardWords", "boardPeriods", "runStates", "runReasons", "runNotes")


def generate(generator, source, out):
    return subprocess.run([sys.executable, generator, source, out], capture_output=True, text=True)


def exported(text):
    """The module's constants by name."""
    return {name: json.loads(value) for name, value in re.findall(r"^export const (\w+) = (.*?); // ", text, re.M)}


def page_names_only_what_is_there(root, module, failures):
    scripts = {path: open(path).read() for path in glob.glob(os.path.join(root, "web", "page", "*.js"))}
    for path, text in scripts.items():
        # Only the tables a script takes from the module: another may have a name of its own.
        imports = re.search(r'^import \{([^}]*)\} from "\./game-constants\.js";', text, re.M)
        taken = [t for t in TABLES if imports and t in re.findall(r"\w+", imports.group(1))]
        if not taken:
            continue
        for table, member in re.findall(rf"\b({'|'.join(taken)})\.(\w+)", text):
            if member not in module.get(table, {}):
                failures.append(f"{os.path.basename(path)} names {table}.{member}, which the module has not")
    # The refusals the page says in its address's words, by their codes.
    page = scripts[os.path.join(root, "web", "page", "page.js")]
    said = re.search(r"^const addressWords = \{\n(.*?)^\};", page, re.M | re.S)
    codes = re.findall(r"^  (\w+):", said.group(1), re.M) if said else []
    if not codes:
        failures.append("page.js has no addressWords by code")
    for code in codes:
        if code not in module.get("refusals", {}):
            failures.append(f"page.js says the refusal {code} in its own words, which the game has not")
    with open(os.path.join(root, "web", "page", "index.html")) as file:
        named = re.findall(r'data-button="([^"]*)"', file.read())
    for name in named or ["(none)"]:
        if name not in module.get("buttons", {}):
            failures.append(f"index.html has a touch control for button {name!r}, which the game has not")
    send = scripts[os.path.join(root, "web", "page", "send.js")]
    for table in ("runReasons", "runNotes"):
        for member in module.get(table, {}):
            if f"[{table}.{member}]:" not in send:
                failures.append(f"send.js has no words for the server's {table}.{member}")


def main():
    root = sys.argv[1]
    generator = os.path.join(root, "web", "page-constants.py")
    failures = []
    with tempfile.TemporaryDirectory() as work:
        def copy_sources():
            source = os.path.join(work, "src-copy")
            shutil.rmtree(source, ignore_errors=True)
            for header in SOURCES:
                os.makedirs(os.path.dirname(os.path.join(source, header)), exist_ok=True)
                shutil.copy(os.path.join(root, header), os.path.join(source, header))
            return source

        def changed_copy(header, line, changed):
            source = copy_sources()
            path = os.path.join(source, header)
            with open(path) as file:
                text = file.read()
            if line not in text:
                failures.append(f"{header} no longer has {line!r}: the test needs its line")
                return None
            with open(path, "w") as file:
                file.write(text.replace(line, changed))
            return source

        out = os.path.join(work, "game-constants.js")
        plain = generate(generator, copy_sources(), out)
        if plain.returncode != 0:
            sys.exit(f"the generator failed on the game's own sources: {plain.stderr}")
        with open(out) as file:
            before = file.read()
        page_names_only_what_is_there(root, exported(before), failures)
        with open(os.path.join(root, "src/core/screentable.h")) as file:
            rows = [name for _, name in re.findall(r'^\s+ROW\((\w+), "(\w+)"', file.read(), re.M)]
        if page_screens(before) != rows:
            failures.append(f"the page's screens {page_screens(before)} are not the table's rows {rows}")

        for header, line, changed, wanted in CHANGES:
            source = changed_copy(header, line, changed)
            if source is None:
                continue
            result = generate(generator, source, out)
            with open(out) as file:
                after = file.read()
            if callable(wanted):
                wanted = wanted(before)
            wanted = (wanted,) if isinstance(wanted, str) else wanted
            words = changed.split('"')[1] if '"' in changed else None
            for start in wanted:
                lines = [l for l in after.splitlines() if l.startswith(start)]
                if result.returncode != 0 or not lines or (start.endswith("{") and json.dumps(words) not in lines[0]):
                    failures.append(f"{header} changed to {changed!r}: the page's module has no {start!r}:\n{after}")
            # Only those constants changed.
            names = tuple(start.split(" = ")[0] + " " for start in wanted)
            others = [l for l in after.splitlines() if not l.startswith(names)]
            if others != [l for l in before.splitlines() if not l.startswith(names)]:
                failures.append(f"{header} changed to {changed!r}: other constants changed too:\n{after}")

        # A constant renamed or of a form the generator cannot read stops the build.
        for header, line, broken, named in BROKEN:
            source = changed_copy(header, line, broken)
            if source is None:
                continue
            result = generate(generator, source, out)
            if result.returncode == 0 or named not in result.stderr:
                failures.append(f"{header} with {broken!r}: the generator went on or did not say why (status "
                                f"{result.returncode}, {result.stderr!r})")

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print(f"{len(CHANGES)} changed constants reached the page's module; {len(BROKEN)} broken ones stopped it; "
          "the page names only what the module has")


if __name__ == "__main__":
    main()
