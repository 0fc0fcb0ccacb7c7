#!/usr/bin/python3
"""What the page shares with the game and the score server comes from their sources: the
build's generator (web/page-constants.py) run on copies of the sources, one constant or row
changed at a time, must write the changed value into the page's module, and must stop on a
constant or table it cannot read; the site's stamp (web/stamp-site.py) gives the page's
canvas the module's picture size and its worker the module's API root. The page itself names
only what the module has: every member of the module's tables that the page's scripts use,
every button its touch controls name, a key and a pad button for every console button its
help names, and words for every reason and note the server may give a run; it types no path
of the API itself, and its own keys are none of the game's.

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
           "server/words.h", "server/words.cpp", "server/routes.h", "server/routes.cpp")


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
     ('export const buttons = {"Up": 0, "Left": 2, "Down": 4, "Right": 6, "Start": 7, "Select": 9, '
      '"ActionFirst": 12, "ActionLast": 15, "VolumeUp": 16, "VolumeDown": 17};',
      'export const keyWords = {"0": ["Up"], "4": ["Down"], "2": ["Left"], "6": ["Right"], "7": ["Return", '
      '"Escape"],',
      'export const padWords = {"0": ["Up"], "4": ["Down"], "2": ["Left"], "6": ["Right"], "12": ["A"], '
      '"13": ["B"], "14": ["X"], "15": ["Y"], "7": ["Start"],')),
    ("src/platform/desktop/controls.cpp", "{SDLK_z, 13},", "{SDLK_a, 13},",
     ('export const gameKeys = ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Enter", "Escape", '
      '"Backspace", "Shift", " ", "a", "x", "c", "+", "=", "-"];',
      'export const keyWords = {"0": ["Up"], "4": ["Down"], "2": ["Left"], "6": ["Right"], "8": ["Return", '
      '"Escape"], "9": ["Backspace", "right Shift"], "12": ["Space"], "13": ["A"], "14": ["X"],')),
    ("src/platform/desktop/controls.cpp", "{SDLK_RETURN, ButtonStart},", "{SDLK_p, ButtonStart},",
     ('export const gameKeys = ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "p", "Escape", ',
      'export const keyWords = {"0": ["Up"], "4": ["Down"], "2": ["Left"], "6": ["Right"], "8": ["P", "Escape"],')),
    ("src/platform/desktop/controls.cpp", "PadStart = 6,", "PadStart = 15,",
     'export const padLayout = {"A": 0, "B": 1, "X": 2, "Y": 3, "Back": 4, "Guide": 5, "Start": 15, '),
    ("src/platform/desktop/controls.cpp", "{PadBack, ButtonSelect},", "{PadGuide, ButtonSelect},",
     'export const padWords = {"0": ["Up"], "4": ["Down"], "2": ["Left"], "6": ["Right"], "12": ["A"], '
     '"13": ["B"], "14": ["X"], "15": ["Y"], "8": ["Start"], "9": ["Guide"],'),
    ("server/routes.h", 'recordingEnd = ".rec";', 'recordingEnd = "/recording";',
     'export const recordingEnd = "/recording";'),
    ("server/routes.cpp", '{"/api/daily", "POST",', '{"/api/day", "POST",',
     'export const apiPaths = {"seeds": "/api/seeds", "day": "/api/day", "runs": "/api/runs"};'),
    ("server/routes.cpp", '{"/api/boards/", "GET, HEAD",', '{"/api/tables/", "GET, HEAD",',
     'export const apiUnder = {"runs": "/api/runs/", "tables": "/api/tables/"};'),
    ("server/routes.cpp", '"/api/', '"/v2/',
     ('export const apiRoot = "/v2/";', 'export const apiPaths = {"seeds": "/v2/seeds", "daily": "/v2/daily", '
      '"runs": "/v2/runs"};', 'export const apiUnder = {"runs": "/v2/runs/", "boards": "/v2/boards/"};')),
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
    ("src/platform/desktop/controls.cpp", "{SDLK_z, 13},", "{SDLK_z, ButtonJump},", "ButtonJump"),
    ("src/platform/desktop/controls.cpp", "{SDLK_z, 13},", "{SDLK_z, ButtonActionFirst + 1},", "SDLK_z"),
    ("src/platform/desktop/controls.cpp", "enum PadLayout : int", "enum PadButtons : int", "PadLayout"),
    ("src/platform/desktop/controls.cpp", "{PadY, 15},", "{PadZ, 15},", "PadZ"),
    ("server/routes.cpp", "const Route routes[] = {", "const Route table[] = {", "routes"),
    ("server/routes.cpp", '{"/api/daily", "POST",', '{"/daily", "POST",', "/daily"),
    ("server/routes.cpp", '{"/api/daily", "POST",', '{dailyPath, "POST",', "dailyPath"),
    ("server/routes.cpp", '{"/api/daily", "POST",', '{"/api/runs", "POST",', "/api/runs"),
)

# The module's tables whose members the page's scripts name as TABLE.member.
TABLES = ("screens", "buttons", "refusals", "boardWords", "boardPeriods", "runStates", "runReasons", "runNotes",
          "apiPaths", "apiUnder", "padLayout")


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
    # The help names each console button by its first key or pad button: it must have one.
    named = [(os.path.basename(path), *name) for path, text in scripts.items()
             for name in re.findall(r"\b(key|pad)Name\(buttons\.(\w+)\)", text)]
    if not any(script == "help.js" for script, _, _ in named):
        failures.append("help.js names no console button by its key or pad button")
    for script, table, button in named:
        words = module.get(f"{table}Words", {})
        if str(module.get("buttons", {}).get(button)) not in words:
            failures.append(f"{script} names the {table} of button {button}, which the game has none of")
    helper = scripts[os.path.join(root, "web", "page", "help.js")]
    # The page's own keys are never the game's.
    own = re.search(r"^export const pageKeys = \{([^}]*)\};", helper, re.M)
    own = re.findall(r'"([^"]*)"', own.group(1)) if own else []
    if not own:
        failures.append("help.js has no pageKeys")
    for key in own:
        if key in module.get("gameKeys", []):
            failures.append(f"the page's own key {key!r} is one of the game's")
    # The API's paths come from the module: no script types one.
    root_word = module.get("apiRoot", "/api/").rstrip("/")
    for path, text in scripts.items():
        for typed in re.findall(rf"""["'`]{re.escape(root_word)}\b[^"'`]*""", text):
            failures.append(f"{os.path.basename(path)} types the API's path {typed[1:]!r}")
    send = scripts[os.path.join(root, "web", "page", "send.js")]
    for table in ("runReasons", "runNotes"):
        for member in module.get(table, {}):
            if f"[{table}.{member}]:" not in send:
                failures.append(f"send.js has no words for the server's {table}.{member}")


def stamp(root, work, module, page):
    """The site's stamp run on a small site of the page `page` and the module `module`: its
    result, and the page and the worker it wrote."""
    site = os.path.join(work, "site")
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(site)
    files = {"skyscree.js": '{"package_uuid":"00000000-0000-0000-0000-000000000000"}', "skyscree.wasm": "wasm",
             "skyscree.data": "data", "index.html": page, "game-constants.js": module}
    for name, text in files.items():
        with open(os.path.join(site, name), "w") as file:
            file.write(text)
    result = subprocess.run([sys.executable, os.path.join(root, "web", "stamp-site.py"), site,
                             os.path.join(root, "web", "page", "sw.js")], capture_output=True, text=True)
    written = []
    for name in ("index.html", "sw.js"):
        path = os.path.join(site, name)
        written.append(open(path).read() if os.path.exists(path) else "")
    return result, *written


def check_stamp(root, work, source, out, failures):
    """The page's canvas and its worker's API root follow the sources through the module."""
    for header, line, changed in (("src/play/field.h", "screenWidth = 320;", "screenWidth = 400;"),
                                  ("server/routes.cpp", '"/api/', '"/v2/')):
        path = os.path.join(source, header)
        with open(path) as file:
            text = file.read()
        with open(path, "w") as file:
            file.write(text.replace(line, changed))
    generate(os.path.join(root, "web", "page-constants.py"), source, out)
    with open(out) as file:
        module = file.read()
    with open(os.path.join(root, "web", "page", "index.html")) as file:
        page = file.read()
    result, stamped, worker = stamp(root, work, module, page)
    canvas = re.search(r'<canvas id="canvas" width="(\d+)" height="(\d+)"', stamped)
    if result.returncode != 0 or not canvas or canvas.groups() != ("400", "240"):
        failures.append(f"a 400 px wide picture: the stamped page's canvas is "
                        f"{canvas.groups() if canvas else None} ({result.stderr!r})")
    if 'const apiRoot = "/v2/";' not in worker:
        failures.append("the API under /v2/: the stamped worker does not say so")
    # A page whose canvas has no size to write, or a module without the picture's size, stops it.
    for broken_page, broken_module, named in ((re.sub(r'(<canvas id="canvas") width="" height=""', r"\1", page),
                                               module, "canvas"),
                                              (page, module.replace("screenHeight", "pictureHeight"), "screenHeight")):
        result, _, _ = stamp(root, work, broken_module, broken_page)
        if result.returncode == 0 or named not in result.stderr:
            failures.append(f"the stamp went on without the {named} or did not say why ({result.stderr!r})")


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

        check_stamp(root, work, copy_sources(), out, failures)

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
          "the stamp took the picture's size and the API's root from it; the page names only what the module has")


if __name__ == "__main__":
    main()
