#!/usr/bin/python3
"""Writes what the page shares with the game, taken from the game's own headers, as a module.

    page-constants.py SOURCE_DIR OUT

Each constant is read from its `inline constexpr` line in its header under SOURCE_DIR: a
string literal, or a whole number written with digits, <<, *, + and parentheses. A constant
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


def main():
    source, out = sys.argv[1], sys.argv[2]
    lines = ["// What the page shares with the game, written by the build from the game's headers",
             "// (web/page-constants.py): change them there."]
    for page_name, header, name, what in CONSTANTS:
        value = read(source, header, name)
        lines.append(f"export const {page_name} = {json.dumps(value)}; // {what} ({header})")
    with open(out, "w") as file:
        file.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
