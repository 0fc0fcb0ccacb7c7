#!/usr/bin/python3
"""Writes what the page shares with the game and the score server, taken from their own
sources, as a module.

    page-constants.py SOURCE_DIR OUT

Each constant is read from its `inline constexpr` line in its header under SOURCE_DIR: a
string literal, or a whole number written with digits, <<, *, /, + and parentheses and the
constants read before it. The tables come from their rows: the screens' names in the order of
their numbers, the console's buttons, the keys the game takes and the help's words for them,
the pad's layout and its buttons' roles, the game's refusals of its command line, the boards,
the server's words for a run and the paths of its API. A constant or a table that is missing
or of another form stops the build, so the page never keeps an old copy.
"""
import ast
import json
import re
import sys

# The page's name, the header and the name there, and what it is to the page.
CONSTANTS = (
    ("largestRecording", "src/core/recordtext.h", "largestRecording",
     "the largest recording the game's reader takes, in bytes"),
    ("sessionRecordingPath", "src/platform/web/gameover.h", "sessionRecordingPath",
     "where the game records the session in its file system"),
    ("replayVerdict", "src/shell/session.h", "replayVerdict",
     "how a replay's verdict on standard output starts"),
    ("replayMatches", "src/shell/session.h", "replayMatches",
     "how the verdict of a replay that matches ends, after its frames"),
    ("screenWidth", "src/play/field.h", "screenWidth", "the game's picture across, in pixels"),
    ("screenHeight", "src/play/field.h", "screenHeight", "the game's picture down, in pixels"),
    ("frameMs", "src/core/pacing.h", "frameMs", "one frame of play, in milliseconds"),
    ("refusalLead", "src/shell/options.h", "refusalLead",
     "how the game's refusal of its command line starts"),
    ("refusalEnd", "src/shell/options.h", "refusalEnd",
     "how the game's refusal of its command line ends"),
    ("lateBoxMs", "server/server_limits.h", "lateBoxMs",
     "how late after its play a ranked run may be sent, in milliseconds"),
    ("maxOutsideStretchFrames", "server/server_limits.h", "maxOutsideStretchFrames",
     "a ranked run's longest stretch off the play screen, in frames"),
    ("maxOutsideFrames", "server/server_limits.h", "maxOutsideFrames",
     "a ranked run's frames off the play screen in all"),
    ("tokenLifetimeMs", "server/server_limits.h", "tokenLifetimeMs",
     "how long a seed token counts on its board, in milliseconds"),
    ("recordingEnd", "server/routes.h", "recordingEnd",
     "how a run's address ends to ask the API for its recording"),
)

# The table of screens: each ROW(state, "name", update, picture, play) in SKYSCREE_SCREENS.
SCREEN_TABLE = "src/core/screentable.h"
# The console's buttons: enum Button's ButtonName = number lines.
BUTTONS = "src/core/input.h"
# The keys the game takes: keyMap's {SDLK_name, button} rows; the pad's layout: enum
# PadLayout's PadName = number lines, and its buttons' roles: padMap's {PadName, button} rows.
CONTROLS = "src/platform/desktop/controls.cpp"
# The game's refusals of its command line: each ROW(code, "words") in SKYSCREE_REFUSALS.
REFUSALS = "src/shell/options.h"
# The boards: boardKinds' {BoardKind::kind, "word", SeedMaker::how, Period::period} rows; the
# server's words for a run, by the enums' names there and the words' arrays in words.cpp.
BOARD_WORDS = "server/words.h"
RUN_WORDS = "server/words.cpp"
# The score server's API: each route's row {"path", "methods", ...} in routes[], every path
# under one root; a path ending in '/' is a route for every path under it.
ROUTES = "server/routes.cpp"
RUN_WORD_TABLES = (("runStates", "RunState", "stateWords", "a run's states"),
                   ("runReasons", "Reason", "reasonWords", "why a run was refused"),
                   ("runNotes", "Note", "noteWords", "why a counted run is where it is"))

# SDL's keys by what the browser names them (KeyboardEvent.key, letters in lower case), and
# the words the page's help says for them; the right Shift is the page's Shift on its right
# side. Another key in keyMap stops the build until it is named here.
KEYS = {"UP": ("ArrowUp", "Up"), "DOWN": ("ArrowDown", "Down"), "LEFT": ("ArrowLeft", "Left"),
        "RIGHT": ("ArrowRight", "Right"), "RETURN": ("Enter", "Return"), "ESCAPE": ("Escape", "Escape"),
        "BACKSPACE": ("Backspace", "Backspace"), "SPACE": (" ", "Space"), "RSHIFT": ("Shift", "right Shift"),
        "PLUS": ("+", "+"), "KP_PLUS": ("+", "keypad +"), "EQUALS": ("=", "="), "MINUS": ("-", "-"),
        "KP_MINUS": ("-", "keypad -")}
KEYS.update({chr(c): (chr(c), chr(c).upper()) for c in range(ord("a"), ord("z") + 1)})
KEYS.update({str(d): (str(d), str(d)) for d in range(10)})

STRING = r'"(?:[^"\\]|\\.)*"'


def whole(text, known):
    """The value of a whole-number expression of the header, or None."""
    text = re.sub(r"\b(\d+)(?:[uU]?[lL]{0,2}|[lL]{1,2}[uU])\b", r"\1", text.replace("'", ""))
    try:
        tree = ast.parse(text, mode="eval").body
    except SyntaxError:
        return None
    operators = {ast.LShift: lambda a, b: a << b, ast.Mult: lambda a, b: a * b,
                 ast.Add: lambda a, b: a + b, ast.Div: lambda a, b: a // b if b else None}

    def value(node):
        if isinstance(node, ast.Constant) and type(node.value) is int:
            return node.value
        if isinstance(node, ast.Name) and type(known.get(node.id)) is int:
            return known[node.id]
        if isinstance(node, ast.BinOp) and type(node.op) in operators:
            left, right = value(node.left), value(node.right)
            if left is None or right is None or left < 0 or right < 0:
                return None
            return operators[type(node.op)](left, right)
        return None
    return value(tree)


def text_of(source, path):
    with open(f"{source}/{path}") as file:
        return file.read()


def read(source, header, name, known):
    found = re.search(rf"^\s*inline constexpr [\w: *]+?\b{name} = ([^;]+);", text_of(source, header), re.M)
    if not found:
        sys.exit(f"page-constants: {header} has no inline constexpr {name}")
    given = found.group(1).strip()
    if re.fullmatch(STRING, given):
        return ast.literal_eval(given)
    number = whole(given, known) if re.fullmatch(r"[\w' <*/+()]+", given) else None
    if number is None:
        sys.exit(f"page-constants: {header}: {name} is {given}, neither a string nor a whole number")
    return number


def macro_rows(source, header, macro):
    """The arguments of each ROW(...) in `#define macro(ROW)`, as their source texts."""
    table = re.search(rf"^#define {macro}\(ROW\)((?:.*\\\n)*.*)$", text_of(source, header), re.M)
    rows = re.findall(rf"ROW\(((?:\s*(?:{STRING}|[\w:]+)\s*,?)*)\)", table.group(1)) if table else []
    if not rows:
        sys.exit(f"page-constants: {header} has no rows of {macro}")
    return [[part.strip() for part in re.findall(rf"{STRING}|[\w:]+", row)] for row in rows]


def screen_names(source):
    """The screens' names by their numbers, from the rows of the table of screens."""
    return [ast.literal_eval(row[1]) for row in macro_rows(source, SCREEN_TABLE, "SKYSCREE_SCREENS")]


def screens(source):
    """The screens' names by their states."""
    return {row[0]: ast.literal_eval(row[1]) for row in macro_rows(source, SCREEN_TABLE, "SKYSCREE_SCREENS")}


def refusals(source):
    """The game's refusals of its command line: each code's words."""
    return {row[0]: ast.literal_eval(row[1]) for row in macro_rows(source, REFUSALS, "SKYSCREE_REFUSALS")}


def block(source, path, start):
    """The text from a line starting with `start` to the next "};"."""
    found = re.search(rf"^\s*{start}(.*?)^\s*}};", text_of(source, path), re.M | re.S)
    if not found:
        sys.exit(f"page-constants: {path} has no {start}")
    return found.group(1)


def buttons(source):
    """The console's buttons by their names in enum Button, less the prefix."""
    rows = re.findall(r"^\s*Button(\w+) = (\d+),", block(source, BUTTONS, r"enum Button\b"), re.M)
    if not rows:
        sys.exit(f"page-constants: {BUTTONS}: enum Button has no buttons")
    return {name: int(number) for name, number in rows}


def button_rows(source, table, prefix):
    """The rows {PREFIXname, button} of a table of controls.cpp: each name, less the prefix,
    and the number of its console button."""
    rows = re.findall(r"\{([^{}]*)\}", block(source, CONTROLS, rf"constexpr \w+ {table}\[\]"))
    if not rows:
        sys.exit(f"page-constants: {CONTROLS}: {table} has no rows")
    odd = [row for row in rows if not re.fullmatch(rf"{prefix}\w+, \w+", row)]
    if odd:
        sys.exit(f"page-constants: {CONTROLS}: {table}'s row {{{odd[0]}}} is not {{{prefix}name, button}}")
    rows = [re.fullmatch(rf"{prefix}(\w+), (\w+)", row).groups() for row in rows]
    named = {f"Button{name}": number for name, number in buttons(source).items()}
    for name, button in rows:
        if button not in named and not button.isdigit():
            sys.exit(f"page-constants: {CONTROLS}: {table} gives {prefix}{name} to {button}, which is no button")
    return [(name, named[button] if button in named else int(button)) for name, button in rows]


def key_rows(source):
    """keyMap's rows: each key's SDL name and the number of its console button."""
    rows = button_rows(source, "keyMap", "SDLK_")
    for key, _ in rows:
        if key not in KEYS:
            sys.exit(f"page-constants: {CONTROLS}: keyMap has SDLK_{key}, which the page has no name for")
    return rows


def game_keys(source):
    """The keys the game takes, as the browser names them, in keyMap's order."""
    return list(dict.fromkeys(KEYS[key][0] for key, _ in key_rows(source)))


def key_words(source):
    """The help's words for the keys of each console button, by its number, in keyMap's order."""
    words = {}
    for key, button in key_rows(source):
        words.setdefault(button, []).append(KEYS[key][1])
    return words


def pad_words(source):
    """The names of the pad's buttons on each console button, by its number, in padMap's order."""
    layout = pad_layout(source)
    words = {}
    for name, button in button_rows(source, "padMap", "Pad"):
        if name not in layout:
            sys.exit(f"page-constants: {CONTROLS}: padMap has Pad{name}, which PadLayout has not")
        words.setdefault(button, []).append(name)
    return words


def pad_layout(source):
    """The desktop pad's buttons by their names in enum PadLayout, less the prefix."""
    rows = re.findall(r"^\s*Pad(\w+) = (\d+),", block(source, CONTROLS, r"enum PadLayout\b"), re.M)
    if not rows:
        sys.exit(f"page-constants: {CONTROLS}: enum PadLayout has no buttons")
    return {name: int(number) for name, number in rows}


def boards(source):
    """Each board's word and its period, by its kind's name."""
    rows = re.findall(rf"\{{BoardKind::(\w+), ({STRING}), SeedMaker::\w+, Period::(\w+)\}}",
                      block(source, BOARD_WORDS, r"inline constexpr BoardKindInfo boardKinds\[\]"))
    if not rows:
        sys.exit(f"page-constants: {BOARD_WORDS}: boardKinds has no boards")
    return ({kind: ast.literal_eval(word) for kind, word, _ in rows},
            {kind: period for kind, _, period in rows})


def run_words(source, enum, array):
    """The server's words of an enum of words.h, by the enum's names."""
    names = re.search(rf"enum class {enum} \{{([^}}]*)\}}", text_of(source, BOARD_WORDS))
    words = re.search(rf"\b{array}\[\] = \{{([^}}]*)\}}", text_of(source, RUN_WORDS))
    names = re.findall(r"\w+", names.group(1)) if names else []
    words = [ast.literal_eval(word) for word in re.findall(STRING, words.group(1))] if words else []
    if not names or len(names) != len(words):
        sys.exit(f"page-constants: {BOARD_WORDS}'s {enum} and {RUN_WORDS}'s {array} are not one word each")
    return dict(zip(names, words))


def api_paths(source):
    """The API's root, and its routes' paths by their names past it: those of one path, and
    those of every path under theirs."""
    rows = re.findall(r"^\s*\{(.*)$", block(source, ROUTES, r"const Route routes\[\] = \{"), re.M)
    if not rows:
        sys.exit(f"page-constants: {ROUTES}: routes has no routes")
    paths = [re.match(rf"({STRING}), {STRING}, (?:true|false),", row) for row in rows]
    if not all(paths):
        odd = rows[paths.index(None)]
        sys.exit(f"page-constants: {ROUTES}: the route {{{odd} does not start with its path, methods and database")
    paths = [ast.literal_eval(path.group(1)) for path in paths]
    root = re.match(r"/\w+/", paths[0])
    root = root.group(0) if root else paths[0]
    exact, under = {}, {}
    for path in paths:
        name = re.fullmatch(rf"{re.escape(root)}(\w+)(/?)", path)
        if not name:
            sys.exit(f"page-constants: {ROUTES}: the route {path} is not one word under the API's root {root}")
        table = under if name.group(2) else exact
        if name.group(1) in table:
            sys.exit(f"page-constants: {ROUTES}: the route {path} is there twice")
        table[name.group(1)] = path
    return root, exact, under


def main():
    source, out = sys.argv[1], sys.argv[2]
    lines = ["// What the page shares with the game and the score server, written by the build from",
             "// their sources (web/page-constants.py): change them there."]

    def export(name, value, what, where):
        lines.append(f"export const {name} = {json.dumps(value)}; // {what} ({where})")

    known = {}
    for page_name, header, name, what in CONSTANTS:
        known[name] = read(source, header, name, known)
        export(page_name, known[name], what, header)
    export("screenNames", screen_names(source), "the game's screens' names, by their numbers", SCREEN_TABLE)
    export("screens", screens(source), "the game's screens' names, by their states", SCREEN_TABLE)
    export("buttons", buttons(source), "the console's buttons by name: the numbers the game takes", BUTTONS)
    export("gameKeys", game_keys(source), "the keys the game takes, as the browser names them", CONTROLS)
    export("keyWords", key_words(source), "the help's words for each console button's keys, by its number",
           CONTROLS)
    export("padLayout", pad_layout(source), "the pad's buttons by name: their numbers the game takes", CONTROLS)
    export("padWords", pad_words(source), "the names of each console button's pad buttons, by its number",
           CONTROLS)
    export("refusals", refusals(source), "the game's refusals of its command line, by code", REFUSALS)
    words, periods = boards(source)
    export("boardWords", words, "each board's word, by its kind", BOARD_WORDS)
    export("boardPeriods", periods, "the period a board's name carries, by its kind", BOARD_WORDS)
    for page_name, enum, array, what in RUN_WORD_TABLES:
        export(page_name, run_words(source, enum, array), f"the server's words for {what}", RUN_WORDS)
    root, exact, under = api_paths(source)
    export("apiRoot", root, "where the score server's API starts", ROUTES)
    export("apiPaths", exact, "the API's routes of one path, by their names", ROUTES)
    export("apiUnder", under, "the API's routes for every path under theirs, by their names", ROUTES)
    with open(out, "w") as file:
        file.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
