"""What the browser checks of the page share: the verdict, a local server for the site,
headless Chromium, and the page as a check reads and drives it (its lines, its picture,
keys and touches).

Each check notes what failed with check() and goes on; verdict() sums them up at the end.
"""
import argparse
import base64
import contextlib
import functools
import http.server
import json
import os
import re
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains

failures = []  # what failed, in order


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


def verdict(began):
    """Prints the check's seconds and whether it passed; returns the exit status."""
    print(f"{time.monotonic() - began:.1f} s")
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        return 1
    print("passed")
    return 0


def arguments(checks):
    """The command line every check script takes: the check, the built site and the golden
    replays; a script adds its own options before run() reads it."""
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=sorted(checks))
    parser.add_argument("--site", required=True)
    parser.add_argument("--replays")
    return parser


def run(parser, prefix, body):
    """Reads the command line, then runs body(args) with a fresh folder in args.work, gone
    afterwards; returns the exit status."""
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "skyscree.wasm")):
        print(f"FAIL: no site in {args.site}: run make web", file=sys.stderr)
        return 1
    began = time.monotonic()
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        args.work = work
        body(args)
    return verdict(began)


# ---- A local server for the site.

# Answers the server makes up instead of serving a file, by path: each takes the handler.
routes = {}
sent = {"bytes": 0}  # the bytes of the files served, all paths together


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        route = routes.get(self.path.split("?")[0])
        if route:
            route(self)
        else:
            super().do_GET()

    def do_POST(self):
        route = routes.get(self.path.split("?")[0])
        if route:
            route(self)
        else:
            self.send_error(501)

    def copyfile(self, source, outputfile):
        data = source.read()
        sent["bytes"] += len(data)
        outputfile.write(data)


@contextlib.contextmanager
def serving(folder):
    """Serves folder on a free port of 127.0.0.1: yields the server and its address."""
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        yield server, f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()


# ---- The browser.

def start_browser(profile, dialogs=False):
    """Headless Chromium; with dialogs, its log notes each dialog the page opens (see
    dialogs_opened), before ChromeDriver answers it: a before-unload question is accepted."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--no-first-run",
                 "--window-size=1024,800", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", **({"performance": "ALL"} if dialogs else {})})
    if dialogs:
        options.add_experimental_option("perfLoggingPrefs", {"enableNetwork": False, "enablePage": True})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(30)
    return driver


@contextlib.contextmanager
def browser(work, dialogs=False):
    """Headless Chromium with a fresh profile in work, quit at the end."""
    driver = start_browser(os.path.join(work, "profile"), dialogs)
    try:
        yield driver
    finally:
        driver.quit()


def console_errors(driver):
    # A site served without the score board answers the page's questions to the board with
    # an error: the page plays unranked, and the browser's line about it is not the game's.
    return [entry["message"] for entry in driver.get_log("browser")
            if entry["level"] == "SEVERE" and "/api/" not in entry["message"]]


def dialogs_opened(driver):
    """The kinds of the dialogs the page opened since the last call ("beforeunload", "alert"
    and so on), from a browser started with dialogs."""
    return [json.loads(entry["message"])["message"]["params"].get("type") for entry in driver.get_log("performance")
            if "Page.javascriptDialogOpening" in entry["message"]]


def network_off(driver):
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})


def screenshot(driver, path):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    driver.save_screenshot(path)


# ---- The page's lines.

def text_of(driver, selector):
    return driver.execute_script("return document.querySelector(arguments[0]).textContent", selector)


def status(driver):
    return text_of(driver, "#status")


def wait_for(driver, script, timeout):
    """Runs script until it gives something true, at most timeout seconds; returns its last answer."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.05)
    return driver.execute_script(script)


def wait_for_text(driver, selector, pattern, timeout):
    """Waits until the element's text matches pattern; returns its text then, or the last seen."""
    deadline = time.monotonic() + timeout
    text = ""
    while time.monotonic() < deadline:
        text = text_of(driver, selector)
        if re.search(pattern, text):
            return text
        time.sleep(0.05)
    return text


def wait_for_status(driver, pattern, timeout):
    return wait_for_text(driver, "#status", pattern, timeout)


PLAYING = r"^Press (Space|A) to start\. The arrows move"


def start(driver, url):
    """Loads the page and waits until the game runs and asks for a start."""
    driver.get(url)
    check(re.search(PLAYING, wait_for_status(driver, PLAYING, 20)), f"the game did not start at {url}")
    after_frames(driver, 2)


# ---- The picture.

def canvas565(driver):
    """The canvas as shown, read back through toDataURL: RGB565 values, row by row."""
    encoded = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const picture = new Image();
        picture.onload = () => {
            const copy = document.createElement("canvas");
            copy.width = 320;
            copy.height = 240;
            const context = copy.getContext("2d");
            context.drawImage(picture, 0, 0);
            const rgba = context.getImageData(0, 0, 320, 240).data;
            const values = new Uint8Array(320 * 240 * 2);
            for (let i = 0; i < 320 * 240; i++) {
                const v = ((rgba[4 * i] >> 3) << 11) | ((rgba[4 * i + 1] >> 2) << 5) | (rgba[4 * i + 2] >> 3);
                values[2 * i] = v & 255;
                values[2 * i + 1] = v >> 8;
            }
            let text = "";
            for (const byte of values) text += String.fromCharCode(byte);
            done(btoa(text));
        };
        picture.onerror = () => done(null);
        const canvas = document.getElementById("canvas");
        if (canvas.width !== 320 || canvas.height !== 240) done("size " + canvas.width + "x" + canvas.height);
        else picture.src = canvas.toDataURL();
    """)
    if encoded is None or encoded.startswith("size"):
        check(False, f"the canvas cannot be read back ({encoded})")
        return [0] * (320 * 240)
    raw = base64.b64decode(encoded)
    return [raw[i] | raw[i + 1] << 8 for i in range(0, len(raw), 2)]


def region_has(picture, x, y, w, h, value):
    return any(picture[row * 320 + col] == value
               for row in range(y, y + h) for col in range(x, x + w))


WHITE, RED, BLACK = 0xFFFF, 0xF800, 0x0000


# Which screen a picture shows, by the game's texts on it.
def on_title(p):
    return region_has(p, 110, 90, 110, 15, WHITE) and not region_has(p, 0, 0, 320, 85, WHITE)


def on_menu(p, choice_y=129):
    """The menu with the entry at choice_y chosen (129 PLAY, 149 EXIT)."""
    return region_has(p, 59, choice_y, 35, 15, RED)


def on_play(p):
    return not region_has(p, 59, 129, 35, 15, RED) and not region_has(p, 145, 110, 40, 15, RED)


def on_pause(p):
    return region_has(p, 145, 110, 40, 15, RED)


def screen(driver, what, test, timeout=5):
    """Waits until the picture shows the screen test knows, at most timeout seconds."""
    deadline = time.monotonic() + timeout
    while not test(canvas565(driver)):
        if time.monotonic() > deadline:
            check(False, f"not on the {what} screen")
            return
        time.sleep(0.05)


# ---- The game's frames.

# Waits, at animation frames, until the game has run arguments[0] more frames; answers the
# frames it ran, or null when it runs none (not started, ended, or stalled for 5 s).
AFTER_FRAMES = """
    const [count, done] = arguments;
    const checks = window.skyscreeChecks;
    if (!window.Module || !Module._skyscreeFramesRun || !(checks && checks.gameRunning())) return done(null);
    const from = Module._skyscreeFramesRun();
    const until = performance.now() + 5000;
    const look = () => {
        const ran = Module._skyscreeFramesRun() - from;
        if (ran >= count) return done(ran);
        if (performance.now() > until || !checks.gameRunning()) return done(null);
        requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
"""


def after_frames(driver, count):
    """Waits until the game has run count more frames; the frames it ran, or None."""
    return driver.execute_async_script(AFTER_FRAMES, count)


# ---- Keys and touches.

def press(driver, key, frames=3):
    """The key held while the game runs frames frames, then let go and seen up."""
    ActionChains(driver).key_down(key).perform()
    after_frames(driver, frames)
    ActionChains(driver).key_up(key).perform()
    after_frames(driver, 2)


def chord(driver, *keys):
    """The keys pressed in order and let go in the reverse order, as a shortcut is typed."""
    chain = ActionChains(driver)
    for key in keys:
        chain.key_down(key)
    for key in reversed(keys):
        chain.key_up(key)
    chain.perform()


def emulate_phone(driver, width, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def rect(driver, selector):
    return driver.execute_script(
        "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return [r.left, r.top, r.right, r.bottom];", selector)


def centre_of(driver, selector):
    left, top, right, bottom = rect(driver, selector)
    return [(left + right) / 2, (top + bottom) / 2]


def control(button):
    """The touch control for one of the game's buttons, by its name (Up, ActionFirst, Start...)."""
    return f'#touch [data-button="{button}"]'


def touch(driver, kind, points):
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in points]})


def tap(driver, selector, frames=3):
    """One finger on the middle of the element while the game runs frames frames."""
    touch(driver, "touchStart", [(0, centre_of(driver, selector))])
    after_frames(driver, frames)
    touch(driver, "touchEnd", [])
    after_frames(driver, 2)
