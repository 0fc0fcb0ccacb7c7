#!/usr/bin/python3
"""The browser build's site (make web) in headless Chromium, served on 127.0.0.1.

    browser_test.py CHECK --site DIR [--replays DIR] [--desktop-title PROGRAM --game-dir DIR]
                    [--rand-table FILE]

CHECK is one of:
  title      the title's canvas equals the desktop's title screen, pixel for pixel in RGB565,
             shown at a whole scale with sharp pixels
  keys       title, menu, play, pause, back to the menu and EXIT by keys; the page never
             scrolls and takes no default action for the game's keys; the sound starts after
             an Escape first; keys typed in a text field do not play; the browser keeps its
             own keys and Tab reaches the page's buttons during play; the page's parts are
             named for assistive technology and "Play again" takes the focus; no console error
  replays    every golden replay says "matches" in #status and on the console (fast=1)
  rand       the game's random sequence in the page gives glibc's draws from the desktop
             test's table, and the C library's rand() is the page's own, not the game's
  addresses  bad addresses, broken sites and a crash in the game: one line in #status with a
             way on, and no game starts; a recording over the reader's limit is refused before
             it is downloaded
The site is copied into a fresh folder with the replays beside it, so the page fetches
them from its own site. Exit status 0 when the check passes, 1 when it fails.
"""
import os
import re
import shutil
import subprocess
import sys
import threading
import time

from selenium.webdriver.common.keys import Keys

from pagecheck import (BLACK, WHITE, arguments, browser, canvas565, check, chord, console_errors, on_menu,
                       on_pause, on_play, on_title, press, region_has, routes, run, screen, serving, start,
                       status, text_of, wait_for_status)


def held_back(announce, first, release):
    """A route answering with 200 MB of digits, the length announced or not, that sends the
    first bytes and holds the rest back until release is set: a page that waits for all of
    it never gets there."""
    def answer(handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "text/plain")
        if announce:
            handler.send_header("Content-Length", str(200 << 20))
        handler.end_headers()
        handler.close_connection = True
        piece = b"0" * 65536
        try:
            for _ in range(first // len(piece)):
                handler.wfile.write(piece)
            handler.wfile.flush()
            release.wait(30)
            for _ in range(((200 << 20) - first) // len(piece)):
                handler.wfile.write(piece)
        except (BrokenPipeError, ConnectionResetError):
            pass
    return answer


def cut_midway(path):
    """A route announcing the whole file at path but ending the connection halfway."""
    def answer(handler):
        with open(path, "rb") as file:
            data = file.read()
        handler.send_response(200)
        handler.send_header("Content-Length", str(len(data)))
        handler.end_headers()
        handler.wfile.write(data[:len(data) // 2])
        handler.wfile.flush()
        handler.close_connection = True
    return answer


# ---- The checks.

def check_title(driver, base, args):
    reference = os.path.join(args.work, "desktop-title.raw")
    subprocess.run([args.desktop_title, reference], cwd=args.game_dir, check=True)
    with open(reference, "rb") as file:
        raw = file.read()
    desktop = [raw[i] | raw[i + 1] << 8 for i in range(0, len(raw), 2)]
    start(driver, base + "site/index.html")
    time.sleep(0.2)
    shown = canvas565(driver)
    differing = [i for i in range(len(desktop)) if desktop[i] != shown[i]]
    if differing:
        first = differing[0]
        check(False, f"{len(differing)} of the title's pixels differ from the desktop's, the first "
                     f"at ({first % 320}, {first // 320}): {shown[first]:#06x} in the page, "
                     f"{desktop[first]:#06x} on the desktop")
    check(region_has(desktop, 110, 90, 110, 15, WHITE), "the desktop's title has no white text")
    # Shown at a whole scale with sharp pixels, in a window of 1024 x 800.
    width, height, rendering = driver.execute_script(
        "const style = getComputedStyle(document.getElementById('canvas'));"
        "return [parseFloat(style.width), parseFloat(style.height), style.imageRendering];")
    check(width in (640, 960) and width * 3 == height * 4 and rendering == "pixelated",
          f"the canvas is shown at {width} x {height}, {rendering}")
    check(not console_errors(driver), f"console errors: {console_errors(driver)}")


def check_keys(driver, base, args):
    start(driver, base + "site/index.html?seed=1")
    # Records, once every handler has seen a key, whether the browser's action was prevented.
    driver.execute_script("""
        window.keyDefaults = [];
        // Whether the last picture the game put on its canvas was all black.
        const plainPut = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
            window.lastPictureBlack = new Uint32Array(image.data.buffer).every((v) => (v & 0xffffff) === 0);
            return plainPut.call(this, image, ...rest);
        };
        window.addEventListener("keydown", (event) => setTimeout(() =>
            window.keyDefaults.push([event.key, event.ctrlKey, event.defaultPrevented])), true);
    """)
    time.sleep(0.3)

    def screen_unscrolled(what, test):
        screen(driver, what, test)
        check(driver.execute_script("return window.scrollY") == 0, f"the page scrolled on the {what} screen")

    screen_unscrolled("title", on_title)
    audio = "return Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'"
    before = driver.execute_script(audio)
    check(before == "suspended", f"the sound is {before!r} before the first key, not 'suspended'")
    # Escape cannot start the sound (the browser does not count it), nor the title; the next key can.
    press(driver, Keys.ESCAPE)
    screen_unscrolled("title, after Escape", on_title)
    press(driver, Keys.SPACE)
    after = driver.execute_script(audio)
    check(after == "running", f"the sound is {after!r} after Escape and Space, not 'running'")
    screen_unscrolled("menu (PLAY chosen)", on_menu)

    # A name typed in a text field of the page: the field has it and the game none of it.
    driver.execute_script("""
        const field = document.createElement("input");
        field.id = "name";
        document.body.appendChild(field);
        field.focus();
    """)
    for key in ("z", "x", Keys.SPACE, Keys.ARROW_DOWN, Keys.BACKSPACE, "c"):
        press(driver, key, frames=1)
    typed = driver.execute_script("return document.getElementById('name').value")
    check(typed == "zxc", f"the text field holds {typed!r}, not 'zxc'")
    screen_unscrolled("menu (PLAY still chosen), after typing in a text field", on_menu)
    driver.execute_script("document.getElementById('name').remove()")
    press(driver, Keys.SPACE)
    screen_unscrolled("play", on_play)

    # During play the browser keeps its own keys, and Tab reaches the page's buttons.
    driver.execute_script("window.keyDefaults = []")
    for keys in ((Keys.F5,), (Keys.F12,), (Keys.CONTROL, "r"), (Keys.CONTROL, "f"), (Keys.CONTROL, "="),
                 (Keys.CONTROL, "-"), (Keys.CONTROL, "0")):
        chord(driver, *keys)
    time.sleep(0.3)
    taken = [key for key in driver.execute_script("return window.keyDefaults") if key[0] != "Control" and key[2]]
    check(not taken, f"keys taken from the browser during play: {taken}")
    check(driver.execute_script("return window.scrollY === 0 && document.getElementById('canvas') !== null"),
          "the page changed under the browser's keys")
    focused = []
    for _ in range(2):
        press(driver, Keys.TAB)
        focused.append(driver.execute_script("return document.activeElement.textContent"))
    check(focused == ["Full screen", "Watch a recording"], f"Tab during play reached {focused}")
    driver.execute_script("document.activeElement.blur(); window.keyDefaults = []")
    screen_unscrolled("play, after Tab", on_play)
    press(driver, Keys.ARROW_LEFT, frames=24)
    press(driver, Keys.ENTER)
    screen_unscrolled("pause", on_pause)
    press(driver, Keys.BACKSPACE)
    screen_unscrolled("menu, back from the pause", on_menu)
    press(driver, Keys.ARROW_DOWN)
    screen_unscrolled("menu (EXIT chosen)", lambda p: on_menu(p, 149) and not on_menu(p))
    press(driver, Keys.SPACE)
    text = wait_for_status(driver, r"left", 10)
    check(text.startswith("You have left the game."), f"after EXIT #status says {text!r}")
    check(driver.execute_script("return document.getElementById('board-line').hidden"),
          f"after EXIT the board's line still says {text_of(driver, '#board-line')!r}")
    check(driver.execute_script("return document.activeElement === document.querySelector('#status button')"),
          "no way to play again after EXIT, or it does not have the focus")
    check(driver.execute_script("return window.lastPictureBlack") is True,
          "the game's last picture before it ended was not black")
    check(all(v == BLACK for v in canvas565(driver)), "the canvas is not black after EXIT")
    keys = driver.execute_script("return window.keyDefaults")
    check(len(keys) >= 5, f"the page saw {len(keys)} key presses after Tab, not 5")
    check(all(prevented for key, _, prevented in keys if key != "Enter"),
          f"the browser's action was not prevented for some game keys: {keys}")
    # What assistive technology is told of the picture, the recording's button and #status.
    nodes = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    named = {(node["role"]["value"], node.get("name", {}).get("value", "")):
             {p["name"]: p["value"].get("value") for p in node.get("properties", [])} for node in nodes}
    check(("image", "SKYSCREE, the game") in named or ("img", "SKYSCREE, the game") in named,
          f"the canvas has no accessible name: {[k for k in named if k[0] in ('image', 'img', 'canvas')]}")
    check(named.get(("button", "Watch a recording"), {}).get("focusable") is True,
          f"'Watch a recording' is not a focusable button: {named.get(('button', 'Watch a recording'))}")
    live = [props.get("live") for (role, _), props in named.items() if role == "status"]
    check(live == ["polite"], f"#status as a live region: {live}")
    check(driver.execute_script("return window.scrollY") == 0, "the page scrolled")
    check(not console_errors(driver), f"console errors: {console_errors(driver)}")


def check_replays(driver, base, args):
    names = sorted(name for name in os.listdir(args.replays) if name.endswith(".rec"))
    check(names, f"no replays in {args.replays}")
    for name in names:
        started = time.monotonic()
        driver.get(base + f"site/index.html?replay=../replays/{name}&fast=1")
        text = wait_for_status(driver, r"has ended|^skyscree:|error", 240)
        logged = [entry["message"] for entry in driver.get_log("browser")]
        verdict = re.match(r"replay \.\./replays/" + re.escape(name) + r": \d+ frames, matches", text)
        print(f"{name}: {text} ({time.monotonic() - started:.1f} s)", flush=True)
        if not check(verdict, f"{name}: #status says {text!r}"):
            with open(os.path.join(args.replays, "rules-moved.txt")) as words:
                print(words.read(), end="")
        check(verdict and any(verdict.group(0) in message for message in logged),
              f"{name}: the verdict is not on the console: {logged}")
        check(not [m for m in logged if "SEVERE" in m], f"{name}: console errors")


def check_rand(driver, base, args):
    with open(args.rand_table) as file:
        rows = [(int(s), int(n), int(v)) for s, n, v in
                re.findall(r"\{(\d+)u, (\d+), (\d+)\}", file.read())]
    check(len(rows) >= 20, f"only {len(rows)} rows read from {args.rand_table}")
    start(driver, base + "site/index.html?seed=1")
    overridden = driver.execute_script("return typeof Module._rand + ' ' + typeof Module._srand;")
    check(overridden == "undefined undefined", f"the page exports rand and srand: {overridden}")
    draws = driver.execute_script("""
        return arguments[0].map(([seed, n]) => Module._skyscreeRandomDraw(seed, n));
    """, [[s, n] for s, n, _ in rows])
    for (seed, n, value), drawn in zip(rows, draws):
        check(drawn == value, f"seed {seed}, draw {n}: {drawn} in the page, {value} from glibc")
    print(f"{len(rows)} draws compared", flush=True)


# The game's main function crashing as it starts: the canvas it opens throws.
CRASHING_MAIN = """
    HTMLCanvasElement.prototype.getContext = () => { throw new Error("the canvas broke"); };
"""

PLAIN, RELOAD, PLAY = " Play without the options", " Reload", " Play a game"  # the buttons of the ways on


def check_addresses(driver, base, args):
    site = os.path.join(args.work, "root", "site")
    # A recording over the reader's limit: refused from its announced size with only the
    # first MiB sent, or once 17 MiB have come without a size announced.
    release = threading.Event()
    routes["/large/sized.rec"] = held_back(True, 1 << 20, release)
    routes["/large/unsized.rec"] = held_back(False, 17 << 20, release)
    routes["/cut/skyscree.data"] = cut_midway(os.path.join(site, "skyscree.data"))
    too_large = r"not replayed: (200 MB|over 16 MB), more than the 16 MB a recording can have"
    # Each: the page's path and address, what #status must say, and its way on.
    cases = [
        ("site/?seed=abc", r'^seed in the address wants a whole number from 0 to 4294967295, not "abc"\.', PLAIN),
        ("site/?seed=4294967296", r'^seed in the address wants .* not "4294967296"\.', PLAIN),
        ("site/?seed=-1", r'^seed in the address wants .* not "-1"\.', PLAIN),
        ("site/?seed=", r'^seed in the address wants .* not ""\.', PLAIN),
        ("site/?fast=1", r"^fast=1 in the address needs a replay beside it\.", PLAIN),
        ("site/?fast=yes&replay=../replays/game-over.rec", r'^fast in the address wants 1, not "yes"\.', PLAIN),
        ("site/?seed=3&replay=../replays/game-over.rec", r"^seed cannot be in the address with replay: ", PLAIN),
        ("site/?record=x.rec", r"^The address has an option the game does not know: record\.", PLAIN),
        ("site/?replay=", r'^replay in the address wants a recording\'s file, not ""\.', PLAIN),
        ("site/?replay=.", r'^replay in the address wants a recording\'s file, not "\."\.', PLAIN),
        ("site/?replay=/", r'^replay in the address wants a recording\'s file, not "/"\.', PLAIN),
        ("site/?replay=../replays/missing.rec", r"^skyscree: \.\./replays/missing\.rec: cannot read: 404 ", PLAIN),
        ("site/?replay=../replays/malformed.rec", r"^skyscree: \.\./replays/malformed\.rec:1: ", PLAIN),
        ("site/?replay=http://localhost:9/replays/game-over.rec",
         r"^skyscree: http://localhost:9/replays/game-over\.rec: not replayed: only a file from this page's site",
         PLAIN),
        ("site/?replay=../large/sized.rec", r"^skyscree: \.\./large/sized\.rec: " + too_large, PLAIN),
        ("site/?replay=../large/unsized.rec", r"^skyscree: \.\./large/unsized\.rec: " + too_large, PLAIN),
        # A board's run by a link that names none, and one no run's id could be.
        ("site/?run=deadbeef", r"^No run with that link is on this board\.", PLAY),
        ("site/?run=xyz", r"^No run with that link is on this board\.", PLAY),
        # Sites with their files broken: one missing, one short, one cut off on the way.
        ("broken/", r"^The game could not be loaded: skyscree\.wasm: 404 File not found\. Reload the page", RELOAD),
        ("short/", r"^The game could not be loaded: skyscree\.data came cut short, [\d,]+ KB of [\d,]+ KB\.", RELOAD),
        ("cut/", r"^The game could not be loaded: the download of skyscree\.data broke off at [\d,]+ KB of ", RELOAD),
    ]
    for page, expected, way in cases:
        driver.get(base + page)
        time.sleep(0.2)
        text = wait_for_status(driver, expected, 15)
        check(re.search(expected, text) and text.endswith(way), f"{page}: #status says {text!r}")
        check("\n" not in text, f"{page}: more than one line: {text!r}")
        time.sleep(0.5)
        check(status(driver) == text, f"{page}: #status changed to {status(driver)!r}")
        check(all(v == BLACK for v in canvas565(driver)), f"{page}: something was drawn")
        print(f"{page}: {text}", flush=True)
    release.set()
    driver.get_log("browser")

    # A crash in the game's main function, a promise of the start rejected, and a browser
    # without WebAssembly.
    for source, expected in ((CRASHING_MAIN, r"^The game stopped on an error \(.*the canvas broke\)\. Reload the page"),
                             ("WebAssembly.compile = () => Promise.reject(new Error('no room'));",
                              r"^The game stopped on an error \(no room\)\. Reload the page"),
                             ("delete window.WebAssembly;",
                              r"^This browser cannot run the game: it has no WebAssembly\.")):
        script = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})
        driver.get(base + "site/index.html")
        text = wait_for_status(driver, expected, 15)
        check(re.search(expected, text) and "\n" not in text, f"#status says {text!r}")
        time.sleep(0.5)
        check(status(driver) == text, f"#status changed to {status(driver)!r}")
        print(text, flush=True)
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", script)


CHECKS = {"title": check_title, "keys": check_keys, "replays": check_replays, "rand": check_rand,
          "addresses": check_addresses}


def lay_out(args, root):
    """The site in root/site, broken copies of it beside, and the replays in root/replays."""
    shutil.copytree(args.site, os.path.join(root, "site"))
    shutil.copytree(args.site, os.path.join(root, "broken"))
    os.remove(os.path.join(root, "broken", "skyscree.wasm"))
    # The site with its skyscree.data 160 KB short, and one whose skyscree.data breaks off.
    shutil.copytree(args.site, os.path.join(root, "short"))
    os.truncate(os.path.join(root, "short", "skyscree.data"),
                os.path.getsize(os.path.join(args.site, "skyscree.data")) - 160 * 1024)
    shutil.copytree(args.site, os.path.join(root, "cut"))
    replays = os.path.join(root, "replays")
    if args.replays:
        shutil.copytree(args.replays, replays)
    else:
        os.makedirs(replays)
    with open(os.path.join(replays, "malformed.rec"), "w") as file:
        file.write("this is not a recording\n")


def main():
    parser = arguments(CHECKS)
    parser.add_argument("--desktop-title")
    parser.add_argument("--game-dir")
    parser.add_argument("--rand-table")

    def in_browser(args):
        root = os.path.join(args.work, "root")
        lay_out(args, root)
        with serving(root) as (_, base), browser(args.work) as driver:
            CHECKS[args.check](driver, base, args)
    return run(parser, "skyscree-web-", in_browser)


if __name__ == "__main__":
    sys.exit(main())
