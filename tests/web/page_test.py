#!/usr/bin/python3
"""The browser page's ways to play beyond the keyboard, in headless Chromium on 127.0.0.1.

    page_test.py CHECK --site DIR [--replays DIR] [--screenshot FILE]

CHECK is one of:
  touch     touches alone take a game from the title to play and back to the menu; a finger
            sliding on the d-pad moves the held direction; opposite directions hold neither
  pad       a stand-in pad connected after load: title -> menu, the menu's choice, unplugged
            and plugged in again; a pad without the standard mapping is named in #status
  offline   after one visit, with the server stopped and the network off, a reload shows
            the title and a key starts the menu; a new build first replaces the kept files
  phone     a 390 x 844 portrait phone (3 device pixels to the CSS pixel): the picture at a
            whole scale and at least 80 % of the width, every control inside and none over
            the picture, no scrolling (a screenshot of play to FILE); in landscape, the
            controls either side of the picture
  manifest  the web app manifest and its icons, loaded at their sizes
  hidden    a hidden page runs no frames and stops the sound; shown again it goes on with
            no burst of frames
  fullscreen  F11, Alt+Enter and the page's button go full screen and back, the picture
            kept whole (4:3) with sharp pixels; the game takes no button from them
  loading   on a slow network the loading bar fills, then hides when the game starts
  watch     a chosen file that is not a recording gets the reader's line and the game goes
            on; a recording chosen is replayed with its verdict
  csp       the page carries web/csp.txt as its Content-Security-Policy, has no inline script,
            handler or style, and loads and plays with sound under it without a violation
Exit status 0 when the check passes, 1 when it fails.
"""
import argparse
import html.parser
import os
import re
import shutil
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from browser_test import (PLAYING, RED, WHITE, canvas565, check, console_errors, failures,
                          press, region_has, serve, start_browser, status, wait_for_status)


def on_title(p):
    return region_has(p, 110, 90, 110, 15, WHITE) and not region_has(p, 0, 0, 320, 85, WHITE)


def on_menu(p, choice_y=129):
    return region_has(p, 59, choice_y, 35, 15, RED)


def on_play(p):
    return not region_has(p, 59, 129, 35, 15, RED) and not region_has(p, 145, 110, 40, 15, RED)


def on_pause(p):
    return region_has(p, 145, 110, 40, 15, RED)


def start(driver, url):
    driver.get(url)
    check(re.search(PLAYING, wait_for_status(driver, PLAYING, 20)), f"the game did not start at {url}")
    time.sleep(0.3)


def screen(driver, what, test):
    check(test(canvas565(driver)), f"not on the {what} screen")


def centre(driver, button):
    return driver.execute_script("""
        const r = document.querySelector(`#touch [data-button="${arguments[0]}"]`).getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
    """, button)


def touch(driver, kind, points):
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in points]})


def tap(driver, button, hold=0.15):
    touch(driver, "touchStart", [(0, centre(driver, button))])
    time.sleep(hold)
    touch(driver, "touchEnd", [])
    time.sleep(0.25)


def emulate_phone(driver, width, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


# What the page handed the game from its touch controls, in order: [button, down].
SPY_TOUCHES = """
    window.touches = [];
    const plain = Module._skyscreeTouch;
    // The export replaces itself at its first call: the spy puts itself back.
    const spy = (button, down) => {
        window.touches.push([button, down]);
        plain(button, down);
        Module._skyscreeTouch = spy;
    };
    Module._skyscreeTouch = spy;
"""


def check_touch(driver, base, args):
    emulate_phone(driver, 390, 844)
    start(driver, base + "site/index.html?seed=1")
    driver.execute_script(SPY_TOUCHES)
    check(driver.execute_script("return !document.getElementById('touch').hidden"),
          "the touch controls are hidden on a touch screen")
    screen(driver, "title", on_title)
    tap(driver, 12)
    screen(driver, "menu (PLAY chosen)", on_menu)
    tap(driver, 12)
    screen(driver, "play", on_play)
    tap(driver, 8)
    screen(driver, "pause", on_pause)
    tap(driver, 9)
    screen(driver, "menu, back from the pause", on_menu)
    check(driver.execute_script("return window.touches") == [[12, 1], [12, 0]] * 2 + [[8, 1], [8, 0], [9, 1], [9, 0]],
          f"the touches handed to the game: {driver.execute_script('return window.touches')}")

    # A finger slides from left to right; another finger walks while one jumps; opposite
    # directions hold neither.
    driver.execute_script("window.touches = []")
    left, right, action = centre(driver, 2), centre(driver, 6), centre(driver, 12)
    touch(driver, "touchStart", [(0, left)])
    touch(driver, "touchMove", [(0, right)])
    touch(driver, "touchStart", [(0, right), (1, action)])
    touch(driver, "touchEnd", [])
    touch(driver, "touchStart", [(0, left)])
    touch(driver, "touchStart", [(0, left), (1, right)])
    touch(driver, "touchEnd", [])  # the fingers go one by one: the right one holds alone
    time.sleep(0.1)
    got = driver.execute_script("return window.touches")
    check(got == [[2, 1], [2, 0], [6, 1], [12, 1], [6, 0], [12, 0], [2, 1], [2, 0], [6, 1], [6, 0]],
          f"sliding, two fingers and opposite directions handed the game {got}")
    check(driver.execute_script("return window.scrollY") == 0, "the page scrolled under the touches")

    # A pad in use hides the controls; the next touch brings them back.
    controls_shown = "return getComputedStyle(document.getElementById('touch')).display !== 'none'"
    driver.execute_script(STAND_IN_PAD, "standard")
    pad_press(driver, 13)
    check(not driver.execute_script(controls_shown), "the touch controls show while a pad is in use")
    touch(driver, "touchStart", [(0, (195, 120))])
    touch(driver, "touchEnd", [])
    time.sleep(0.1)
    check(driver.execute_script(controls_shown), "the touch controls did not come back at a touch")
    check(not console_errors(driver), f"console errors: {console_errors(driver)}")


# A stand-in for the Gamepad API: window.pad.press(i) and release(i) on a pad in the
# standard mapping, window.pad.plug(connected) to plug it in or out.
STAND_IN_PAD = """
    const buttons = Array.from({length: 17}, () => ({pressed: false, value: 0}));
    const pad = {id: "Stand-in pad", index: 0, mapping: arguments[0], connected: true,
                 buttons: buttons, axes: [0, 0, 0, 0], timestamp: 0};
    let plugged = true;
    navigator.getGamepads = () => [plugged ? pad : null];
    window.pad = {
        press(i) { buttons[i].pressed = true; buttons[i].value = 1; },
        release(i) { buttons[i].pressed = false; buttons[i].value = 0; },
        plug(on) {
            plugged = on;
            const event = new Event(on ? "gamepadconnected" : "gamepaddisconnected");
            event.gamepad = pad;
            window.dispatchEvent(event);
        },
    };
    window.dispatchEvent(Object.assign(new Event("gamepadconnected"), {gamepad: pad}));
"""


def pad_press(driver, button):
    driver.execute_script(f"window.pad.press({button})")
    time.sleep(0.15)
    driver.execute_script(f"window.pad.release({button})")
    time.sleep(0.25)


def check_pad(driver, base, args):
    start(driver, base + "site/index.html?seed=1")
    driver.execute_script(STAND_IN_PAD, "standard")
    screen(driver, "title", on_title)
    pad_press(driver, 0)  # A
    screen(driver, "menu (PLAY chosen)", on_menu)
    pad_press(driver, 13)  # d-pad down
    screen(driver, "menu (EXIT chosen)", lambda p: on_menu(p, 149) and not on_menu(p))
    driver.execute_script("window.pad.plug(false)")
    time.sleep(0.2)
    driver.execute_script("window.pad.plug(true)")
    time.sleep(0.2)
    pad_press(driver, 12)  # d-pad up, after a new plug-in
    screen(driver, "menu (PLAY chosen again)", on_menu)
    # The left stick: a fifth of its travel does nothing, most of it moves the choice.
    for value, choice, what in ((0.2, 129, "PLAY still"), (0.9, 149, "EXIT"), (-0.9, 129, "PLAY")):
        driver.execute_script(f"navigator.getGamepads()[0].axes[1] = {value}")
        time.sleep(0.15)
        driver.execute_script("navigator.getGamepads()[0].axes[1] = 0")
        time.sleep(0.25)
        screen(driver, f"menu ({what} chosen by the stick)", lambda p: on_menu(p, choice))
    pad_press(driver, 0)
    screen(driver, "play", on_play)
    pad_press(driver, 9)  # Start
    screen(driver, "pause", on_pause)
    driver.execute_script("window.pad.plug(false)")
    time.sleep(0.2)
    pad_press(driver, 9)  # unplugged: nothing happens
    screen(driver, "pause, with the pad unplugged", on_pause)
    check(driver.execute_script("return document.body.classList.contains('pad')"),
          "the page does not know a pad is in use")

    # A pad the browser knew before the page loaded: the game hears each press once.
    early = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
        "source": "(function () {" + STAND_IN_PAD.replace("arguments[0]", '"standard"') + "})();"})
    start(driver, base + "site/index.html?seed=1")
    pad_press(driver, 0)
    screen(driver, "menu (PLAY chosen), a pad known from the start pressed once", on_menu)
    pad_press(driver, 13)
    screen(driver, "menu (EXIT chosen), by a pad known from the start", lambda p: on_menu(p, 149))
    driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", early)

    start(driver, base + "site/index.html?seed=1")
    driver.execute_script(STAND_IN_PAD, "")
    pad_press(driver, 0)
    text = status(driver)
    check(text == 'The pad "Stand-in pad" has no standard mapping, so the game cannot use it.',
          f"a pad without the standard mapping: #status says {text!r}")
    screen(driver, "title, a pad without the standard mapping pressed", on_title)
    check(not console_errors(driver), f"console errors: {console_errors(driver)}")


def check_offline(driver, base, args, server):
    start(driver, base + "site/index.html")
    kept = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        navigator.serviceWorker.ready.then(async () => {
            const names = await caches.keys();
            const cache = await caches.open(names[0]);
            done([names, (await cache.keys()).length]);
        });
    """)
    print(f"kept: {kept}", flush=True)
    check(len(kept[0]) == 1 and kept[1] >= 10, f"the service worker kept {kept}")

    # A new build: another version and a changed page replace the kept files by themselves.
    site = os.path.join(args.work, "root", "site")
    for name, old, new in (("sw.js", kept[0][0][len("skyscree-"):], "new-build"),
                           ("index.html", "<body>", '<body data-build="new">')):
        with open(os.path.join(site, name)) as file:
            text = file.read()
        with open(os.path.join(site, name), "w") as file:
            file.write(text.replace(old, new))
    start(driver, base + "site/index.html")
    names = []
    for _ in range(100):
        names = driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; caches.keys().then(done);")
        if names == ["skyscree-new-build"]:
            break
        time.sleep(0.1)
    check(names == ["skyscree-new-build"], f"after a new build the kept files are {names}")
    server.shutdown()
    server.server_close()
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    start(driver, base + "site/index.html")
    build = driver.execute_script("return document.body.dataset.build")
    check(build == "new", f"offline the page is the old build's ({build!r})")
    screen(driver, "title, offline", on_title)
    press(driver, Keys.SPACE)
    screen(driver, "menu, offline", on_menu)


def rect(driver, selector):
    return driver.execute_script(
        "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return [r.left, r.top, r.right, r.bottom];", selector)


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def check_phone(driver, base, args):
    emulate_phone(driver, 390, 844)
    start(driver, base + "site/index.html")
    picture = rect(driver, "#canvas")
    width = picture[2] - picture[0]
    print(f"portrait picture {picture}", flush=True)
    check(width * 3 % 320 == 0 and width * 3 / 320 >= 1, f"the picture is {width} CSS px wide: not a whole scale")
    check(width >= 0.8 * 390, f"the picture is {width} CSS px wide, under 80 % of 390")
    check(abs((picture[3] - picture[1]) * 4 - width * 3) < 1, f"the picture {picture} is not 4:3")
    controls = driver.execute_script("""
        return [...document.querySelectorAll('#touch [data-button]')].map((e) => {
            const r = e.getBoundingClientRect();
            return [e.dataset.button, r.left, r.top, r.right, r.bottom];
        });""")
    buttons = sorted(int(c[0]) for c in controls)
    check(buttons == [0, 2, 4, 6, 8, 9, 12, 16, 17], f"the touch controls are {buttons}")
    for button, *box in controls:
        check(0 <= box[0] and box[2] <= 390 and 0 <= box[1] and box[3] <= 844,
              f"control {button} at {box} is not inside the screen")
        check(not overlaps(box, picture), f"control {button} at {box} is over the picture")
    for selector in ("#status", "#tools"):
        check(not overlaps(rect(driver, selector), picture), f"{selector} is over the picture")
    scroll = driver.execute_script(
        "window.scrollTo(0, 200); return [window.scrollY, document.documentElement.scrollHeight, innerHeight]")
    check(scroll[0] == 0 and scroll[1] <= scroll[2], f"the page scrolls: {scroll}")
    if args.screenshot:
        tap(driver, 12)
        tap(driver, 12)
        time.sleep(1)
        os.makedirs(os.path.dirname(os.path.abspath(args.screenshot)), exist_ok=True)
        driver.save_screenshot(args.screenshot)

    emulate_phone(driver, 844, 390)
    time.sleep(0.5)
    picture = rect(driver, "#canvas")
    left, right = rect(driver, "#touch .left"), rect(driver, "#touch .right")
    print(f"landscape picture {picture}, controls {left} and {right}", flush=True)
    check(left[2] <= picture[0] and picture[2] <= right[0],
          f"in landscape the controls {left} and {right} are not either side of the picture {picture}")
    check((picture[2] - picture[0]) * 3 % 320 == 0, f"in landscape the picture {picture} is not at a whole scale")
    check(not console_errors(driver), f"console errors: {console_errors(driver)}")


def check_manifest(driver, base, args):
    start(driver, base + "site/index.html")
    found = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        (async () => {
            const link = document.querySelector('link[rel="manifest"]');
            const manifest = await (await fetch(link.href)).json();
            const icons = [];
            for (const icon of manifest.icons) {
                const picture = new Image();
                picture.src = new URL(icon.src, link.href);
                await picture.decode();
                icons.push([icon.sizes, picture.naturalWidth + "x" + picture.naturalHeight, icon.type]);
            }
            done([manifest.name, manifest.short_name, manifest.display, manifest.orientation,
                  manifest.theme_color, icons]);
        })().catch((error) => done(String(error)));
    """)
    print(f"manifest: {found}", flush=True)
    check(isinstance(found, list), f"the manifest or an icon did not load: {found}")
    if isinstance(found, list):
        name, short, display, orientation, theme, icons = found
        check(name == "SKYSCREE" and short == "SKYSCREE", f"the names are {name!r} and {short!r}")
        check(display in ("standalone", "fullscreen") and orientation == "landscape" and theme,
              f"display {display!r}, orientation {orientation!r}, theme colour {theme!r}")
        check(sorted(i[0] for i in icons) == ["192x192", "512x512"], f"the icons are {icons}")
        check(all(declared == loaded and kind == "image/png" for declared, loaded, kind in icons),
              f"the icons do not load at their sizes: {icons}")


# Counts the frames shown (the canvas written) and lets the test hide and show the page.
FRAME_COUNTER = """
    window.framesShown = 0;
    const plainPut = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...rest) {
        window.framesShown++;
        return plainPut.apply(this, rest);
    };
    window.pageHidden = false;
    Object.defineProperty(document, "hidden", {configurable: true, get: () => window.pageHidden});
    Object.defineProperty(document, "visibilityState", {configurable: true,
        get: () => window.pageHidden ? "hidden" : "visible"});
    window.setHidden = (hidden) => {
        window.pageHidden = hidden;
        document.dispatchEvent(new Event("visibilitychange"));
    };
"""


def frames_in(driver, seconds):
    before = driver.execute_script("return window.framesShown")
    time.sleep(seconds)
    return driver.execute_script("return window.framesShown") - before


def check_hidden(driver, base, args):
    start(driver, base + "site/index.html?seed=1")
    driver.execute_script(FRAME_COUNTER)
    audio = "return Module.SDL2.audioContext.state"
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    screen(driver, "play", on_play)
    check(driver.execute_script(audio) == "running", "the sound did not start")
    running = frames_in(driver, 0.5)
    hidden = driver.execute_script("window.setHidden(true); return window.framesShown")
    time.sleep(1.5)
    hidden = driver.execute_script("return window.framesShown") - hidden
    sound = driver.execute_script(audio)
    picture = canvas565(driver)
    driver.execute_script("window.setHidden(false)")
    after = frames_in(driver, 0.5)
    print(f"frames in 0.5 s: {running} before hiding, {hidden} in 1.5 s hidden, {after} after", flush=True)
    check(running > 0, "no frames ran before the page was hidden")
    check(hidden == 0, f"{hidden} frames ran while the page was hidden")
    check(sound == "suspended", f"the sound is {sound!r} while the page is hidden")
    # About 31 frames in half a second; catching up the time hidden would add about 94.
    check(0 < after <= 50, f"{after} frames in the half second after the page came back: a burst or none")
    check(driver.execute_script(audio) == "running", "the sound did not come back")
    check(on_play(picture), "the hidden page left the play screen")
    check(not console_errors(driver), f"console errors: {console_errors(driver)}")


def check_watch(driver, base, args):
    start(driver, base + "site/index.html?seed=1")
    press(driver, Keys.SPACE)
    screen(driver, "menu", on_menu)
    chooser = driver.find_element(By.ID, "recording")
    bad = os.path.join(args.work, "notes.rec")
    with open(bad, "w") as file:
        file.write("this is not a recording\n")
    chooser.send_keys(bad)
    text = wait_for_status(driver, r"^skyscree: ", 5)
    check(re.match(r"^skyscree: notes\.rec:1: \S", text), f"a file that is not a recording: #status says {text!r}")
    press(driver, Keys.ARROW_DOWN)
    screen(driver, "menu (EXIT chosen), after the bad file", lambda p: on_menu(p, 149))
    check(driver.execute_script("return window.gameRunning()"), "the game stopped after the bad file")

    chooser.send_keys(os.path.abspath(os.path.join(args.replays, "pause-select.rec")))
    text = wait_for_status(driver, r"has ended|^skyscree:|error", 60)
    check(re.match(r"replay dropped/pause-select\.rec: \d+ frames, matches", text),
          f"a chosen recording: #status says {text!r}")
    print(f"watched: {text}", flush=True)


def check_fullscreen(driver, base, args):
    start(driver, base + "site/index.html?seed=1")
    shown = "return document.fullscreenElement && document.fullscreenElement.id"
    looks = """const style = getComputedStyle(document.getElementById('canvas'));
               return [style.objectFit, style.imageRendering]"""
    for what, enter, leave in (("F11", Keys.F11, Keys.F11),
                               ("Alt+Enter", (Keys.ALT, Keys.ENTER), (Keys.ALT, Keys.ENTER))):
        for keys, wanted in ((enter, "canvas"), (leave, None)):
            chain = ActionChains(driver)
            for key in keys if isinstance(keys, tuple) else (keys,):
                chain.key_down(key)
            for key in reversed(keys if isinstance(keys, tuple) else (keys,)):
                chain.key_up(key)
            chain.perform()
            time.sleep(0.5)
            check(driver.execute_script(shown) == wanted,
                  f"{what}: the full-screen element is {driver.execute_script(shown)!r}, not {wanted!r}")
            if wanted:
                check(driver.execute_script(looks) == ["contain", "pixelated"],
                      f"{what}: in full screen the picture is {driver.execute_script(looks)}")
    driver.find_element(By.ID, "fullscreen").click()
    time.sleep(0.5)
    check(driver.execute_script(shown) == "canvas", "the page's button did not go full screen")
    screen(driver, "title, in full screen, no key pressed through", on_title)
    check(not console_errors(driver), f"console errors: {console_errors(driver)}")


def check_loading(driver, base, args):
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 20, "downloadThroughput": 1000000, "uploadThroughput": -1})
    driver.get(base + "site/index.html")
    seen = []
    for _ in range(200):
        bar = driver.execute_script(
            "const p = document.getElementById('progress'); return [p.hidden, p.value, p.max]")
        seen.append(bar)
        if bar[0]:
            break
        time.sleep(0.05)
    partway = [bar for bar in seen if not bar[0] and 0 < bar[1] < bar[2]]
    print(f"{len(partway)} looks at the bar part way, the last {seen[-1]}", flush=True)
    check(partway, f"the loading bar was never seen part way: {seen[:3]}...")
    check(seen[-1][0] and seen[-1][1] == seen[-1][2], f"the bar at the end: {seen[-1]}")
    check(re.search(PLAYING, status(driver)), f"after loading #status says {status(driver)!r}")


CSP_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "csp.txt")

# Records every Content-Security-Policy violation of the page from its very start.
VIOLATIONS = """
    window.violations = [];
    document.addEventListener("securitypolicyviolation", (event) =>
        window.violations.push(event.violatedDirective + " " + event.blockedURI));
"""


class InlineFinder(html.parser.HTMLParser):
    """The page's policies, and whatever runs or styles from inside the page itself."""
    def __init__(self):
        super().__init__()
        self.policies, self.inline = [], []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "meta" and attrs.get("http-equiv", "").lower() == "content-security-policy":
            self.policies.append(attrs.get("content"))
        if tag == "script" and "src" not in attrs or tag == "style":
            self.inline.append(f"<{tag}>")
        self.inline += [f"{tag} {name}=" for name in attrs if name.startswith("on") or name == "style"]


def check_csp(driver, base, args):
    with open(CSP_FILE) as file:
        policy = file.read()
    check(policy.count("\n") == 1 and policy.endswith("\n") and policy.rstrip() == policy[:-1],
          f"web/csp.txt is not one line without trailing spaces: {policy!r}")
    finder = InlineFinder()
    with open(os.path.join(args.work, "root", "site", "index.html")) as file:
        finder.feed(file.read())
    check(finder.policies == [policy.strip()], f"the page's policies are {finder.policies}")
    check(not finder.inline, f"inline in the page: {finder.inline}")

    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": VIOLATIONS})
    start(driver, base + "site/index.html?seed=1")
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    screen(driver, "play", on_play)
    sound = driver.execute_script("return Module.SDL2.audioContext.state")
    check(sound == "running", f"under the policy the sound is {sound!r}")
    violations = driver.execute_script("return window.violations")
    check(violations == [], f"violations of the policy: {violations}")
    # The policy holds: a script put into the page from inside is refused and reported.
    refused = driver.execute_script("""
        const script = document.createElement("script");
        script.textContent = "window.inlineRan = true";
        document.body.appendChild(script);
        return window.inlineRan === true;
    """)
    time.sleep(0.2)  # the report comes as an event of its own
    refused = [refused, driver.execute_script("return window.violations")]
    check(refused[0] is False and len(refused[1]) == 1 and refused[1][0].startswith("script-src"),
          f"an inline script: [ran, violations] {refused}")
    errors = [e for e in console_errors(driver) if "inlineRan" not in e and "inline script" not in e]
    check(not errors, f"console errors: {errors}")


CHECKS = {"csp": check_csp, "fullscreen": check_fullscreen, "loading": check_loading, "touch": check_touch,
          "pad": check_pad, "offline": check_offline, "phone": check_phone,
          "manifest": check_manifest, "hidden": check_hidden, "watch": check_watch}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=sorted(CHECKS))
    parser.add_argument("--site", required=True)
    parser.add_argument("--replays")
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "skyscree.wasm")):
        print(f"FAIL: no site in {args.site}: run make web", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix="skyscree-page-") as work:
        args.work = work
        root = os.path.join(work, "root")
        shutil.copytree(args.site, os.path.join(root, "site"))
        server, base = serve(root)
        driver = start_browser(os.path.join(work, "profile"))
        try:
            if args.check == "offline":
                check_offline(driver, base, args, server)
            else:
                CHECKS[args.check](driver, base, args)
        finally:
            driver.quit()
            server.shutdown()
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
