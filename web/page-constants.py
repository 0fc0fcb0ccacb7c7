#!/usr/bin/python3
"""Writes what the page shares with the game, taken from the game's own headers, as a module.

    page-constants.py SOURCE_DIR OUT

Each constant is read from its `inline constexpr` line in its header under SOURCE_DIR: a
string literal, or a whole number written with digits, <<, *, + and parentheses. The screens'
names come from the rows of the table of screens, in the order of their numbers. A constant
that is missing or of another form stops the build, so the page never keeps an old copy.
"""
import ast
import json
import re
import sys

# The page's name, the header and the game's name, and what it is to the page.
CONSTANTS = (
    ("largestRecording", "src/core/recordtext.h", "largestRecording",
     "the largest recording the game's reader takes, in bytes"),
    ("sessionRecordingPath", "src/platform/web/gameover.h", "sessionRecordingPath",
     "where the game records the session in its file system"),
    ("replayVerdict", "src/shell/session.h", "replayVerdict",
     "how a replay's verdict on standard output starts"),
    ("replayMatches", "src/shell/session.h", "replayMatches",
     "how the verdict of a replay that matches ends, after its frames"),
)

# The table of screens: each ROW(state, "name", update, picture, play) in SKYSCREE_SCREENS.
SCREEN_TABLE = "src/core/screentable.h"


def whole(text):
    """The value of a whole-number expression of the header, or None."""
    try:
        tree = ast.parse(text.replace("'", ""), mode="eval").body
    except SyntaxError:
        return None

    def value(node):
        if isinstance(node, ast.Constant) and type(node.value) is int:
            return node.value
        if isinstance(node, ast.BinOp) and type(node.op) in (ast.LShift, ast.Mult, ast.Add):
            left, right = value(node.left), value(node.right)
            if left is None or right is None:
                return None
            if isinstance(node.op, ast.LShift):
                return left << right
            return left * right if isinstance(node.op, ast.Mult) else left + right
        return None
    return value(tree)


def read(source, header, name):
    with open(f"{source}/{header}") as file:
        text = file.read()
    found = re.search(rf"^inline constexpr [\w: *]+?\b{name} = ([^;]+);", text, re.M)
    if not found:
        sys.exit(f"page-constants: {header} has no inline constexpr {name}")
    given = found.group(1).strip()
    if re.fullmatch(r'"(?:[^"\\]|\\.)*"', given):
        return ast.literal_eval(given)
    number = whole(given) if re.fullmatch(r"[\d' <*+()]+", given) else None
    if number is None:
        sys.exit(f"page-constants: {header}: {name} is {given}, neither a string nor a whole number")
    return number


def screen_names(source):
    """The screens' names by their numbers, from the rows of the table of screens."""
    with open(f"{source}/{SCREEN_TABLE}") as file:
        text = file.read()
    table = re.search(r"^#define SKYSCREE_SCREENS\(ROW\)((?:.*\\\n)*.*)$", text, re.M)
    rows = re.findall(r'ROW\(\s*\w+\s*,\s*("(?:[^"\\]|\\.)*")\s*,', table.group(1)) if table else []
    if not rows:
        sys.exit(f"page-constants: {SCREEN_TABLE} has no rows of SKYSCREE_SCREENS")
    return [ast.literal_eval(name) for name in rows]


def main():
    source, out = sys.argv[1], sys.argv[2]
    lines = ["// What the page shares with the game, written by the build from the game's headers",
             "// (web/page-constants.py): change them there."]
    for page_name, header, name, what in CONSTANTS:
        value = read(source, header, name)
        lines.append(f"export const {page_name} = {json.dumps(value)}; // {what} ({header})")
    lines.append(f"export const screenNames = {json.dumps(screen_names(source))}; "
                 f"// the game's screens' names, by their numbers ({SCREEN_TABLE})")
    with open(out, "w") as file:
        file.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
