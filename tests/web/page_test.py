#!/usr/bin/python3
"""The browser page's ways to play beyond the keyboard, in headless Chromium on 127.0.0.1.

    page_test.py CHECK --site DIR [--replays DIR] [--screenshot FILE]

CHECK is one of:
  touch     a touch laptop: the desktop's layout until the first touch shows the controls,
            and a key hides them; touches alone take a game from the title to play and back
            to the menu, with sound; a finger sliding on the d-pad moves the held direction;
            opposite directions hold neither; two fingers zoom the page but not the controls
  pad       a stand-in pad connected after load: title -> menu, the menu's choice, unplugged
            and plugged in again, the pad's words in the help and on the pause; Back on the
            menu hands the pad to the page: the d-pad moves between its buttons, opens the
            boards panel, shows a tab and closes it, and B gives the pad back to the game; a
            pad without the standard mapping is named in #status
  offline   two builds in two folders of one site, each visited once: with the server stopped
            and the network off, each shows its own build's title and a key starts the menu
  update    the next build (another emcc run) put on the server: a page loading while its
            worker takes over gets its own build's files, the next load is the new build,
            and the old build's files go once no page uses them
  redirect  a host sending .../index.html on to .../: the page loads again with its worker
  firstvisit  a first visit sends each file about once (at most 1.1 times the site's bytes),
            all of which gzip to at most 600 KB; the score board's /api/ always reaches the
            server and is never kept
  phone     a 390 x 844 portrait phone (3 device pixels to the CSS pixel): the picture at a
            whole scale and at least 80 % of the width, every control inside and none over
            the picture, no scrolling, the free room above and below alike (a screenshot of
            play to FILE); in landscape, the controls either side of the picture, which takes
            at least 80 % of the height (a screenshot to FILE with -landscape in its name);
            full screen takes the controls with the picture
  manifest  the web app manifest and its icons, loaded at their sizes
  hidden    a tab hidden for real (another tab brought to the front) during play runs no
            frames and stops the sound; the page pressed START for the player, so in front
            again the first frame pauses, with no burst of frames; away longer than the board's
            lateness allows, #status says the session has left the ranked board
  fullscreen  F11, Alt+Enter and the page's button take the whole page full screen and back;
            the game takes no button from them; there the picture takes the layout's scale
            (4:3) above its lines, and a game lost shows its game-over moment over it, the
            name field in reach (a screenshot to --shots)
  loading   on a slow network the loading bar fills, then hides when the game starts; the
            canvas has the game's picture's size in the page as served, while the game loads
            and once it runs, and its box keeps its size when the game starts
  watch     a chosen file that is not a recording gets the reader's line until the next key,
            and the game goes on; a dropped one too large for the reader is refused by its size;
            a recording chosen is replayed with its verdict; once it
            ended, and on the error page that follows, a file chosen is tried; "Play again"
            plays a game, not the replay again
  csp       the page carries web/csp.txt as its Content-Security-Policy, has no inline script,
            handler or style, and loads and plays with sound under it without a violation
  leave     leaving the page asks first (the browser's before-unload question, once) in play,
            on the pause and with a finished game unsent, and not on the title or the menu;
            a game played to its end is kept on the device at once, without moving the
            picture, offered again after a reload, and no longer kept once handed to the board
  mute      M and the page's button mute and unmute the sound, remembered on the device,
            without the game hearing them; a muted page's first key leaves it muted
  help      the help line goes once a game starts, comes back at H and after a while on the menu
  layout    at window sizes from 360 to 1920 px wide the picture takes the largest whole scale
            that fits beside the boards panel and above the lines and the tools where that is
            2 or more, and fills that room (Fit) below it, a 1024 x 457 laptop window among
            them, where Sharp chosen is remembered after a reload; the text and the panel
            grow beyond 1920 x 1080, up to 4K; at each size the boards panel, docked or opened,
            holds a board of 16-letter names inside it, cut with an ellipsis, its buttons
            whole (screenshots to --shots)
  moment    the game-over moment: keys pressed in the first moment after a game over (a jump
            held through it and pressed again, Z, C, an arrow) reach no game; then Space plays
            on, Return without a name asks for one, Escape leaves the offer under the picture;
            with a pad, A in the hold plays no game, B dismisses, Start sends with the name
            kept, and the line says where the game counted; "Mine" says where each of the
            session's games stands, asked again each time it shows (the run's place moved)
  session   watching a board's run of three games (stood out here, sent by a stand-in board):
            the games found, those before the one that counted at full speed, that one
            played, paused and going on at Space and the button, stopped at its end over its
            own picture; the next or previous game, and back; the run's recording replaced,
            its games found again
  countdown a ranked session off the play screen, on a stand-in board's small time box and a
            test clock: how long it keeps its board at a stretch and in all, on the title and
            afresh on the pause, gone in play, with time away when that comes first; the line
            says at once when the session has left its board, and its game over and send
            button name the open board; past the lateness on the clock, the same
Exit status 0 when the check passes, 1 when it fails.
"""
import gzip
import hashlib
import html.parser
import http.server
import json
import os
import re
import shutil
import sys
import threading
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from pagecheck import (BLACK, PLAYING, after_frames, canvas565, arguments, browser, centre_of, check, chord, console_errors,
                       control, dialogs_opened, emulate_phone, network_off, on_menu, on_pause, on_play, on_title,
                       press, rect, routes, run, screen, screenshot, sent, serving, start, status, tap, text_of, touch,
                       wait_for, wait_for_status, wait_for_text)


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


def controls_shown(driver):
    return driver.execute_script("return getComputedStyle(document.getElementById('touch')).display !== 'none'")


def pinch(driver, x, y):
    """Two fingers drawn apart around (x, y); the page's zoom after it."""
    touch(driver, "touchStart", [(0, (x - 30, y)), (1, (x + 30, y))])
    for step in range(1, 11):
        time.sleep(0.02)
        touch(driver, "touchMove", [(0, (x - 30 - 8 * step, y)), (1, (x + 30 + 8 * step, y))])
    touch(driver, "touchEnd", [])
    time.sleep(0.3)
    return driver.execute_script("return visualViewport.scale")


def check_touch(driver, base, args):
    # A touch laptop: the keyboard's layout and help until a finger touches the screen; a
    # key for the game gives them back.
    start(driver, base + "site/index.html?seed=1")
    check(not controls_shown(driver) and status(driver).startswith("Press Space"),
          f"before a touch the touch controls show or the help says {status(driver)!r}")
    touch(driver, "touchStart", [(0, (512, 20))])
    touch(driver, "touchEnd", [])
    time.sleep(0.2)
    check(controls_shown(driver) and status(driver).startswith("Press A"),
          f"after a touch the touch controls are hidden or the help says {status(driver)!r}")
    check(rect(driver, "#touch .left")[2] <= rect(driver, "#canvas")[0], "the controls are over the picture")
    press(driver, "x")
    check(not controls_shown(driver) and status(driver).startswith("Press Space"),
          f"after a key the touch controls show or the help says {status(driver)!r}")

    emulate_phone(driver, 390, 844)
    start(driver, base + "site/index.html?seed=1")
    driver.execute_script(SPY_TOUCHES)
    check(driver.execute_script("return !document.getElementById('touch').hidden"),
          "the touch controls are hidden on a touch screen")
    screen(driver, "title", on_title)
    tap(driver, control("ActionFirst"))
    screen(driver, "menu (PLAY chosen)", on_menu)
    sound = driver.execute_script("return Module.SDL2.audioContext.state")
    check(sound == "running", f"the sound is {sound!r} after the first tap")
    tap(driver, control("ActionFirst"))
    screen(driver, "play", on_play)
    tap(driver, control("Start"))
    screen(driver, "pause", on_pause)
    tap(driver, control("Select"))
    screen(driver, "menu, back from the pause", on_menu)
    check(driver.execute_script("return window.touches") == [[12, 1], [12, 0]] * 2 + [[8, 1], [8, 0], [9, 1], [9, 0]],
          f"the touches handed to the game: {driver.execute_script('return window.touches')}")

    # A finger slides from left to right; another finger walks while one jumps; opposite
    # directions hold neither.
    driver.execute_script("window.touches = []")
    left, right, action = (centre_of(driver, control(button)) for button in ("Left", "Right", "ActionFirst"))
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
    driver.execute_script(STAND_IN_PAD, "standard")
    pad_press(driver, 13)
    check(not controls_shown(driver), "the touch controls show while a pad is in use")
    touch(driver, "touchStart", [(0, (195, 120))])
    touch(driver, "touchEnd", [])
    time.sleep(0.1)
    check(controls_shown(driver), "the touch controls did not come back at a touch")
    errors = console_errors(driver)
    check(not errors, f"console errors: {errors}")

    # Two fingers on the controls play; anywhere else they zoom the page.
    scales = [pinch(driver, *centre_of(driver, control("ActionFirst"))), pinch(driver, 195, rect(driver, "#canvas")[1] / 2)]
    check(scales[0] == 1 and scales[1] > 1.5,
          f"the page's zoom after pinching the controls, then above the picture: {scales}")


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
    """The pad's button held while the game runs three frames, then let go and seen up."""
    driver.execute_script(f"window.pad.press({button})")
    after_frames(driver, 3)
    driver.execute_script(f"window.pad.release({button})")
    after_frames(driver, 2)


def check_pad(driver, base, args):
    start(driver, base + "site/index.html?seed=1")
    driver.execute_script(STAND_IN_PAD, "standard")
    screen(driver, "title", on_title)
    pad_press(driver, 0)  # A
    screen(driver, "menu (PLAY chosen)", on_menu)
    help_line = wait_for_status(driver, r"^Press A", 5)
    check(help_line == "Press A to start. The d-pad or the stick moves, A jumps, Start pauses, Back leaves a "
                       "paused game.", f"with a pad the help says {help_line!r}")
    pad_press(driver, 13)  # d-pad down
    screen(driver, "menu (EXIT chosen)", lambda p: on_menu(p, 149) and not on_menu(p))
    driver.execute_script("window.pad.plug(false)")
    after_frames(driver, 2)
    driver.execute_script("window.pad.plug(true)")
    after_frames(driver, 2)
    pad_press(driver, 12)  # d-pad up, after a new plug-in
    screen(driver, "menu (PLAY chosen again)", on_menu)
    # The left stick: a fifth of its travel does nothing, most of it moves the choice.
    for value, choice, what in ((0.2, 129, "PLAY still"), (0.9, 149, "EXIT"), (-0.9, 129, "PLAY")):
        driver.execute_script(f"navigator.getGamepads()[0].axes[1] = {value}")
        after_frames(driver, 3)
        driver.execute_script("navigator.getGamepads()[0].axes[1] = 0")
        after_frames(driver, 2)
        screen(driver, f"menu ({what} chosen by the stick)", lambda p: on_menu(p, choice))
    pad_press(driver, 0)
    screen(driver, "play", on_play)
    pad_press(driver, 9)  # Start
    screen(driver, "pause", on_pause)
    check(status(driver) == "Paused: Start goes on, Back leaves the game.",
          f"on the pause with a pad #status says {status(driver)!r}")
    driver.execute_script("window.pad.plug(false)")
    after_frames(driver, 2)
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

    # The page's buttons and the boards panel by the pad: Back on the menu hands it to the page.
    start(driver, base + "site/index.html?seed=1")
    driver.execute_script(STAND_IN_PAD, "standard")
    pad_press(driver, 0)
    screen(driver, "menu (PLAY chosen), for the page's buttons", on_menu)
    pad_press(driver, 8)  # Back
    on = "const b = document.querySelector('button.pad-chosen'); return b && b === document.activeElement && b.textContent"
    check(driver.execute_script(on) == "Full screen", f"Back on the menu chose {driver.execute_script(on)!r}")

    def pad_to(label, step=13):
        for _ in range(20):
            if driver.execute_script(on) == label:
                return True
            pad_press(driver, step)
        return check(False, f"the pad did not reach {label!r}, only {driver.execute_script(on)!r}")
    pad_to("Boards", 15)  # d-pad right
    pad_press(driver, 0)
    check(wait_for(driver, "return document.getElementById('boards').classList.contains('open')", 5),
          "A on Boards did not open the panel")
    pad_to("Mine")  # d-pad down, within the panel
    pad_press(driver, 0)
    caption = wait_for(driver, "const c = document.querySelector('#boards-table caption');"
                               " return c && c.textContent !== 'Asking the board…' && c.textContent", 5)
    check(caption == "No games yet.", f"the pad's Mine tab shows {caption!r}")
    pad_to("Close", 12)  # d-pad up
    pad_press(driver, 0)
    check(wait_for(driver, "return !document.getElementById('boards').classList.contains('open')", 5),
          "A on Close did not close the panel")
    screen(driver, "menu (PLAY still chosen): the d-pad moved the page's buttons only", on_menu)
    pad_press(driver, 1)  # B: the pad is the game's again
    pad_press(driver, 0)
    screen(driver, "play, started by the pad back with the game", on_play)

    start(driver, base + "site/index.html?seed=1")
    driver.execute_script(STAND_IN_PAD, "")
    pad_press(driver, 0)
    text = status(driver)
    check(text == 'The pad "Stand-in pad" has no standard mapping, so the game cannot use it.',
          f"a pad without the standard mapping: #status says {text!r}")
    screen(driver, "title, a pad without the standard mapping pressed", on_title)
    errors = console_errors(driver)
    check(not errors, f"console errors: {errors}")


# The caches of the site's service worker once it is ready: [name, files kept] each.
KEPT = """
    const done = arguments[arguments.length - 1];
    navigator.serviceWorker.ready.then(async () => {
        const kept = [];
        for (const name of await caches.keys()) kept.push([name, (await (await caches.open(name)).keys()).length]);
        done(kept);
    });
"""

# Which build the page is of, and which build's game it runs.
BUILDS = """
    const at = window.Module && Module._skyscreeBuild ? Module._skyscreeBuild() : 0;
    let end = at;
    while (at && Module.HEAPU8[end] !== 0) end++;
    return [document.querySelector('meta[name="skyscree-build"]').content,
            at ? new TextDecoder().decode(Module.HEAPU8.subarray(at, end)) : null];
"""


def page_build(driver):
    return driver.execute_script(BUILDS)


def site_files(folder):
    """The site's own files, which the worker keeps: its top level, not its licenses/."""
    return [name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name))]


def wait_kept(driver, folder):
    """Waits until the worker of the page's site has kept the page's build, all of it;
    returns the caches then."""
    build = page_build(driver)[0]
    files = len(site_files(folder)) - 1  # all but sw.js
    kept = []
    for _ in range(100):
        kept = driver.execute_async_script(KEPT)
        if any(name.endswith(" " + build) and count == files for name, count in kept):
            return kept
        time.sleep(0.1)
    check(False, f"the worker did not keep build {build} ({files} files): {kept}")
    return kept


def go_offline(driver, server):
    server.shutdown()
    server.server_close()
    network_off(driver)


def check_offline(driver, base, args, server):
    # Two builds in two folders of one site, each kept by its own worker.
    root = os.path.join(args.work, "root")
    shutil.copytree(args.next_site, os.path.join(root, "next"))
    builds = {}
    for folder in ("site", "next"):
        start(driver, base + folder + "/index.html")
        builds[folder] = page_build(driver)
        kept = wait_kept(driver, os.path.join(root, folder))
        print(f"{folder}: build {builds[folder]}, kept {kept}", flush=True)
    check(len(kept) == 2, f"the two folders' workers kept {kept}")
    go_offline(driver, server)
    for folder in ("site", "next"):
        start(driver, base + folder + "/index.html")
        check(page_build(driver) == builds[folder], f"offline {folder}/ runs {page_build(driver)}")
        screen(driver, f"title of {folder}/, offline", on_title)
    press(driver, Keys.SPACE)
    screen(driver, "menu, offline", on_menu)


# Holds the page's download of skyscree.wasm until a new worker has taken the page over, and
# notes the SHA-256 of the game's files the page gets.
HOLD_WASM = """
    window.gotFiles = [];
    const tookOver = new Promise((resolve) => navigator.serviceWorker.addEventListener("controllerchange", resolve));
    const plainFetch = window.fetch;
    window.fetch = async (resource, ...rest) => {
        const url = String(resource instanceof Request ? resource.url : resource);
        if (url.includes("skyscree.wasm")) await tookOver;
        const answer = await plainFetch(resource, ...rest);
        const name = (url.match(/skyscree\\.(wasm|data)/) || [null])[0];
        if (name) {
            const hex = (sum) => [...new Uint8Array(sum)].map((b) => b.toString(16).padStart(2, "0")).join("");
            answer.clone().arrayBuffer().then((bytes) => crypto.subtle.digest("SHA-256", bytes))
                .then((sum) => window.gotFiles.push([name, hex(sum)]));
        }
        return answer;
    };
"""


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def check_update(driver, base, args, server):
    site = os.path.join(args.work, "root", "site")
    start(driver, base + "site/index.html?seed=1")
    wait_kept(driver, site)
    old = page_build(driver)
    sums = {name: sha256(os.path.join(args.site, name)) for name in ("skyscree.wasm", "skyscree.data")}
    new_sums = {name: sha256(os.path.join(args.next_site, name)) for name in sums}
    check(all(sums[name] != new_sums[name] for name in sums), f"the two builds' files are alike: {sums}")

    # The next build goes on the server; its worker is held back until the old page loads.
    release = threading.Event()

    def held_worker(handler):
        release.wait(30)
        handler.path = "/site/sw.js"
        http.server.SimpleHTTPRequestHandler.do_GET(handler)
    routes["/site/sw.js"] = held_worker
    for name in site_files(args.next_site):
        shutil.copy(os.path.join(args.next_site, name), site)
    hold = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": HOLD_WASM})
    driver.get(base + "site/index.html?seed=1")
    driver.execute_script("navigator.serviceWorker.getRegistration().then((r) => r.update())")
    release.set()
    text = wait_for_status(driver, PLAYING + "|error|could not", 30)
    got = dict(driver.execute_script("return window.gotFiles"))
    print(f"the old page ({old}): {text!r}, files {got}, game {page_build(driver)}", flush=True)
    check(re.search(PLAYING, text), f"the old page during the update: #status says {text!r}")
    check(page_build(driver) == old, f"the old page runs {page_build(driver)}, not {old}")
    check(got == sums, f"the old page got files summing to {got}, not its build's {sums}")
    screen(driver, "title of the old page", on_title)
    errors = console_errors(driver)
    check(not errors, f"console errors: {errors}")
    driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", hold)

    # The next load is the new build, and the old build's files go once no page uses them.
    start(driver, base + "site/index.html?seed=1")
    new = page_build(driver)
    check(new[0] != old[0] and new[1] == "next-build", f"after the update the page runs {new}, before {old}")
    kept = []
    for _ in range(50):
        kept = driver.execute_async_script(KEPT)
        if len(kept) == 1 and kept[0][0].endswith(" " + new[0]):
            break
        time.sleep(0.1)
    print(f"the new page: {new}, kept {kept}", flush=True)
    check(len(kept) == 1 and kept[0][0].endswith(" " + new[0]), f"after the update the kept files are {kept}")
    press(driver, Keys.SPACE)
    screen(driver, "menu of the new build", on_menu)


def check_redirect(driver, base, args, server):
    # A host that sends .../index.html on to .../, keeping the address's options.
    def to_folder(handler):
        query = handler.path.partition("?")[2]
        handler.send_response(301)
        handler.send_header("Location", "/site/" + ("?" + query if query else ""))
        handler.send_header("Content-Length", "0")
        handler.end_headers()
    routes["/site/index.html"] = to_folder
    start(driver, base + "site/index.html?seed=1")
    wait_kept(driver, os.path.join(args.work, "root", "site"))
    for page in ("site/index.html?seed=1", "site/", "site/?seed=2"):
        start(driver, base + page)
        screen(driver, f"title, at {page} with the worker", on_title)


def check_firstvisit(driver, base, args, server):
    site = os.path.join(args.work, "root", "site")
    total = sum(os.path.getsize(os.path.join(site, name)) for name in site_files(site))
    sent["bytes"] = 0
    start(driver, base + "site/index.html")
    wait_kept(driver, site)
    print(f"first visit: {sent['bytes']} bytes sent for a site of {total}", flush=True)
    check(sent["bytes"] <= 1.1 * total, f"the first visit sent {sent['bytes']} bytes for a site of {total}")
    gzipped = 0
    for name in site_files(site):
        with open(os.path.join(site, name), "rb") as file:
            gzipped += len(gzip.compress(file.read(), 9))
    print(f"the site's files gzip to {gzipped} bytes", flush=True)
    check(gzipped <= 600_000, f"the site's files gzip to {gzipped} bytes, over 600 KB")

    # The score board's /api/ goes to the network every time and is never kept.
    answers = iter(range(1, 100))

    def board(handler):
        body = str(next(answers)).encode()
        handler.send_response(200)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)
    routes["/api/board"] = board
    routes["/site/api/board"] = board
    got = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        (async () => {
            const got = [navigator.serviceWorker.controller !== null];
            for (const url of ["/api/board", "/api/board", "api/board"]) got.push(await (await fetch(url)).text());
            for (const name of await caches.keys())
                for (const request of await (await caches.open(name)).keys())
                    if (request.url.includes("/api/")) got.push(request.url);
            done(got);
        })();
    """)
    check(got == [True, "1", "2", "3"], f"the board's answers through the worker, and what it kept: {got}")


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def whole_scale(width):
    """Whether a picture width CSS px wide shows each game pixel as a whole block of device pixels."""
    return abs(width * 3 / 320 - round(width * 3 / 320)) < 0.01 and width * 3 / 320 >= 1


def check_layout(driver, what, width, height, shot):
    """The picture at a whole scale (or Fit's), every control inside the screen and none over the picture
    or its lines, no scrolling, the free room of the picture's column above and below alike."""
    picture = rect(driver, "#canvas")
    print(f"{what}: picture {picture}", flush=True)
    fit = driver.execute_script("return document.getElementById('picture-fit').dataset.fit === '1'")
    check(fit or whole_scale(picture[2] - picture[0]), f"{what}: the picture {picture} is not at a whole scale")
    check(abs((picture[3] - picture[1]) * 4 - (picture[2] - picture[0]) * 3) < 1,
          f"{what}: the picture {picture} is not 4:3")
    controls = driver.execute_script("""
        return [...document.querySelectorAll('#touch [data-button]')].map((e) => {
            const r = e.getBoundingClientRect();
            return [e.dataset.button, r.left, r.top, r.right, r.bottom];
        });""")
    buttons = sorted(c[0] for c in controls)
    wanted = ["Up", "Left", "Down", "Right", "Start", "Select", "ActionFirst", "VolumeUp", "VolumeDown"]
    check(buttons == sorted(wanted), f"{what}: the touch controls are {buttons}")
    lines = [rect(driver, selector) for selector in ("#lines", "#tools")]
    for button, *box in controls:
        check(0 <= box[0] and box[2] <= width and 0 <= box[1] and box[3] <= height,
              f"{what}: control {button} at {box} is not inside the screen")
        check(not any(overlaps(box, other) for other in [picture] + lines),
              f"{what}: control {button} at {box} is over the picture or its lines")
    for selector, box in zip(("#lines", "#tools"), lines):
        check(not overlaps(box, picture), f"{what}: {selector} is over the picture")
    scroll = driver.execute_script(
        "window.scrollTo(0, 200); return [window.scrollY, document.documentElement.scrollHeight, innerHeight]")
    check(scroll[0] == 0 and scroll[1] <= scroll[2], f"{what}: the page scrolls: {scroll}")
    # The room left in the picture's column: above the picture, and below its lowest line
    # down to the controls under it or the screen's edge.
    column = [box for box in [picture] + lines if box[0] < picture[2] and picture[0] < box[2]]
    under = rect(driver, "#touch")
    floor = under[1] if under[1] >= picture[3] and under[3] > under[1] else height
    above, below = picture[1], floor - max(box[3] for box in column)
    check(abs(above - below) <= 24, f"{what}: {above:.0f} px free above the picture and {below:.0f} below")
    if shot:
        screenshot(driver, shot)
    return picture


def check_phone(driver, base, args):
    emulate_phone(driver, 390, 844)
    start(driver, base + "site/index.html")
    picture = check_layout(driver, "portrait", 390, 844, None)
    # 1x only would fit at a whole scale: Fit takes the phone's whole width.
    check(picture[2] - picture[0] >= 386, f"the picture is {picture[2] - picture[0]} CSS px wide, not Fit's 390 or so")
    if args.screenshot:
        tap(driver, control("ActionFirst"))
        tap(driver, control("ActionFirst"))
        time.sleep(1)
    check_layout(driver, "portrait in play", 390, 844, args.screenshot)

    emulate_phone(driver, 844, 390)
    time.sleep(0.5)
    shot = args.screenshot and re.sub(r"(\.png)?$", "-landscape.png", args.screenshot, count=1)
    picture = check_layout(driver, "landscape", 844, 390, shot)
    left, right = rect(driver, "#touch .left"), rect(driver, "#touch .right")
    check(left[2] <= picture[0] and picture[2] <= right[0],
          f"in landscape the controls {left} and {right} are not either side of the picture {picture}")
    check(picture[3] - picture[1] >= 0.8 * 390,
          f"in landscape the picture is {picture[3] - picture[1]} CSS px high, under 80 % of 390")

    # Full screen from a tap on the page's button: the controls go with the picture.
    touch(driver, "touchStart", [(0, centre_of(driver, "#fullscreen"))])
    touch(driver, "touchEnd", [])
    time.sleep(0.5)
    shown = driver.execute_script("return document.fullscreenElement && document.fullscreenElement.tagName")
    check(shown == "HTML", f"full screen on a phone shows {shown!r}, not the whole page")
    check_layout(driver, "landscape, full screen", *driver.execute_script("return [innerWidth, innerHeight]"), None)
    errors = console_errors(driver)
    check(not errors, f"console errors: {errors}")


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


# Counts the frames shown (the canvas written), and logs each change of the page's
# visibility and of the sound's state with the frames shown by then.
FRAME_COUNTER = """
    window.framesShown = 0;
    const plainPut = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...rest) {
        window.framesShown++;
        return plainPut.apply(this, rest);
    };
    window.changes = [];
    document.addEventListener("visibilitychange", () =>
        window.changes.push([document.visibilityState, window.framesShown, Module._skyscreeFramesRun()]));
    Module.SDL2.audioContext.addEventListener("statechange", () =>
        window.changes.push([Module.SDL2.audioContext.state, window.framesShown, Module._skyscreeFramesRun()]));
"""


def frames_in(driver, seconds):
    before = driver.execute_script("return window.framesShown")
    time.sleep(seconds)
    return driver.execute_script("return window.framesShown") - before


# Notes each screen the game says it shows, with the frames run by then.
SPY_SCREENS = """
    window.screensShown = [];
    const plainScreen = Module.onScreen;
    Module.onScreen = (shown) => {
        window.screensShown.push([shown, Module._skyscreeFramesRun()]);
        plainScreen(shown);
    };
"""

# A seed token from the stand-in board, with a lateness allowance of LATE_MS.
LATE_MS = 4000


def token(handler):
    answer(handler, 200, {"seed": 1, "token": "stand-in", "timeBox": {"frameMs": 16, "lateMs": LATE_MS}})


def hide_tab(driver, seconds):
    """Another tab in front for some seconds, then the game's tab again."""
    game = driver.current_window_handle
    driver.switch_to.new_window("tab")
    time.sleep(seconds)  # the time away itself is what is being tried
    driver.close()
    driver.switch_to.window(game)
    driver.execute_cdp_cmd("Target.activateTarget", {"targetId": game})


def check_hidden(driver, base, args):
    routes["/api/seeds"] = token  # a ranked session on seed 1, its allowance known
    start(driver, base + "site/index.html")
    driver.execute_script(FRAME_COUNTER + SPY_TOUCHES + SPY_SCREENS)
    audio = "return Module.SDL2.audioContext.state"
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    screen(driver, "play", on_play)
    check(driver.execute_script(audio) == "running", "the sound did not start")
    running = frames_in(driver, 0.5)
    driver.execute_script("window.changes = []; window.touches = []; window.screensShown = []")
    hide_tab(driver, 1.5)
    wait_for(driver, "return window.screensShown.length", 5)
    screen(driver, "pause, back from the hidden tab", on_pause)
    after = frames_in(driver, 0.5)
    changes = driver.execute_script("return window.changes")
    print(f"frames in 0.5 s: {running} before hiding, {after} after; changes {changes}", flush=True)
    check(running > 0, "no frames ran before the tab was hidden")
    states = [state for state, _, _ in changes]
    check(states == ["hidden", "suspended", "visible", "running"],
          f"hiding the tab and bringing it back changed the page and sound: {states}")
    # The page pressed START as the tab went and let it go after a frame had run: the first
    # frame back paused, with no frame of play before it.
    touches = wait_for(driver, "return window.touches.length === 2 && window.touches", 5)
    check(touches == [[8, 1], [8, 0]], f"the page handed the game {touches} for the hidden tab")
    shown = driver.execute_script("return window.screensShown")
    if check(len(changes) == 4 and shown, f"changes {changes}, screens {shown}"):
        check(changes[2][1] == changes[0][1], f"{changes[2][1] - changes[0][1]} frames ran while the tab was hidden")
        check(shown[0] == [3, changes[2][2] + 1],
              f"back at frame {changes[2][2]}, the game told the screens {shown}: not the pause at the first frame")
    # About 31 frames in half a second; catching up the time hidden would add about 94.
    check(0 < after <= 50, f"{after} frames in the half second after the tab came back: a burst or none")
    text = status(driver)
    check("board" not in text, f"a short time away: #status says {text!r}")

    # Back to play, then away for longer than the board allows: the line says so.
    press(driver, Keys.ENTER)
    screen(driver, "play again after the pause", on_play)
    hide_tab(driver, LATE_MS / 1000 + 1)
    screen(driver, "pause, back from a long time away", on_pause)
    text = wait_for_status(driver, "board", 5)
    check(text == "The time away has moved this session off the ranked board: its games can count on the open board.",
          f"after a long time away #status says {text!r}")
    errors = console_errors(driver)
    check(not errors, f"console errors: {errors}")


def check_watch(driver, base, args):
    start(driver, base + "site/index.html?seed=1")
    press(driver, Keys.SPACE)
    screen(driver, "menu", on_menu)
    # A dropped file over the reader's limit is refused by its size, unread.
    text = driver.execute_script("""
        window.filesRead = 0;
        const plainRead = File.prototype.arrayBuffer;
        File.prototype.arrayBuffer = function () { window.filesRead++; return plainRead.call(this); };
        const drop = new DragEvent("drop", {dataTransfer: new DataTransfer(), cancelable: true});
        drop.dataTransfer.items.add(new File([new Uint8Array(16 * 1024 * 1024 + 1)], "huge.rec"));
        window.dispatchEvent(drop);
        return document.getElementById("status").textContent;
    """)
    check(text == "skyscree: huge.rec: not watched: 17 MB, more than the 16 MB a recording can have"
          and driver.execute_script("return window.filesRead") == 0, f"a dropped file of 16 MiB and a byte: {text!r}")
    chooser = driver.find_element(By.ID, "recording")
    bad = os.path.join(args.work, "notes.rec")
    with open(bad, "w") as file:
        file.write("this is not a recording\n")
    good = os.path.abspath(os.path.join(args.replays, "pause-select.rec"))
    chooser.send_keys(bad)
    text = wait_for_status(driver, r"^skyscree: ", 5)
    check(re.match(r"^skyscree: notes\.rec:1: \S", text), f"a file that is not a recording: #status says {text!r}")
    press(driver, Keys.ARROW_DOWN)
    screen(driver, "menu (EXIT chosen), after the bad file", lambda p: on_menu(p, 149))
    check(driver.execute_script("return skyscreeChecks.gameRunning()"), "the game stopped after the bad file")
    check(re.search(PLAYING, status(driver)), f"after the next key #status says {status(driver)!r}")

    # A recording chosen during play, then files chosen once the replay has ended and on the
    # error page that follows: each is tried.
    for chosen, expected in ((good, r"^replay dropped/pause-select\.rec: \d+ frames, matches"),
                             (bad, r"^skyscree: dropped/notes\.rec:1: \S"),
                             (good, r"^replay dropped/pause-select\.rec: \d+ frames, matches")):
        driver.execute_script("window.leaving = true")
        driver.find_element(By.ID, "recording").send_keys(chosen)
        wait_for(driver, "return window.leaving !== true", 5)
        text = wait_for_status(driver, r"has ended|^skyscree:|error", 60)
        print(f"chose {os.path.basename(chosen)}: {text}", flush=True)
        check(re.match(expected, text), f"chose {os.path.basename(chosen)}: #status says {text!r}")
    focused = driver.execute_script("return document.activeElement.textContent")
    check(focused == "Play again", f"after the replay the focus is on {focused!r}")
    driver.find_element(By.CSS_SELECTOR, "#status button").click()
    text = wait_for_status(driver, PLAYING, 20)
    check(re.search(PLAYING, text) and driver.execute_script("return location.search") == "",
          f"Play again after a replay: #status says {text!r} at {driver.current_url}")


# The games the page kept unsent on this device: [score, level, the recording's first line].
KEPT_UNSENT = """
    const done = arguments[arguments.length - 1];
    const request = indexedDB.open("skyscree-page", 1);
    request.onsuccess = () => {
        const got = request.result.transaction("unsent").objectStore("unsent").getAll();
        got.onsuccess = () => done(got.result.map((g) => [g.score, g.level, g.text.split("\\n")[0]]));
    };
    request.onerror = () => done(null);
"""

# Notes each game over the game tells the page: [score, level].
SPY_GAME_OVER = """
    window.gamesOver = [];
    const plainOver = Module.onGameOver;
    Module.onGameOver = (score, level, frame, text) => {
        window.gamesOver.push([score, level]);
        plainOver(score, level, frame, text);
    };
"""


def leaving(driver, leave, what, asks):
    """Leaves the page by leave(); the browser asked first (its before-unload dialog, which
    ChromeDriver accepts) exactly when asks, and once."""
    dialogs_opened(driver)
    leave()
    check(re.search(PLAYING, wait_for_status(driver, PLAYING, 20)), f"{what}: the page did not load again")
    asked = dialogs_opened(driver)
    check(asked == (["beforeunload"] if asks else []), f"{what}: the browser's questions {asked}")


def check_leave(driver, base, args):
    driver.set_window_size(1280, 800)  # the boards panel docked beside the picture
    start(driver, base + "site/index.html?seed=1")
    leaving(driver, driver.refresh, "a reload on the title", False)
    press(driver, Keys.SPACE)
    screen(driver, "menu", on_menu)
    leaving(driver, driver.refresh, "a reload on the menu, nothing unsent", False)
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    screen(driver, "play", on_play)
    leaving(driver, driver.refresh, "a reload in play", True)
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    press(driver, Keys.ENTER)
    screen(driver, "pause", on_pause)
    leaving(driver, driver.find_element(By.ID, "daily-button").click, "Play the daily game from the pause", True)
    check(driver.execute_script("return location.search") == "?daily=1", "the daily game did not load")

    # A game played to its end, standing still: nothing moves when its line shows; the
    # recording is kept on the device at once, and leaving asks while it is unsent.
    driver.execute_script(SPY_GAME_OVER)
    picture = rect(driver, "#canvas")
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    over = wait_for(driver, "return window.gamesOver.length && window.gamesOver[0]", 240)
    check(over, "no game over after standing still")
    wait_for(driver, "return !document.getElementById('board-line').hidden", 5)
    check(rect(driver, "#canvas") == picture, f"the picture moved from {picture} to {rect(driver, '#canvas')}")
    kept = driver.execute_async_script(KEPT_UNSENT)
    seed = driver.execute_script("return skyscreeChecks.boardSession().seed")
    check(over and kept and len(kept) == 1 and kept[0][:2] == over
          and kept[0][2].startswith(f"skyscree-recording 2 seed {seed} "),
          f"kept unsent on the device after the game over {over} (seed {seed}): {kept}")
    screen(driver, "menu, after the game over", on_menu)
    leaving(driver, driver.refresh, "a reload with a game unsent", True)

    # The next visit offers the kept game; once handed to the board it is no longer unsent.
    offer = wait_for(driver, "const o = document.getElementById('board-offer');"
                             "return !o.hidden && document.getElementById('game-over').textContent", 10)
    check(over and offer and f"score {over[0]}, level {over[1]}" in offer, f"after a reload the line offers {offer!r}")
    field = driver.find_element(By.ID, "board-name")
    field.clear()
    field.send_keys("Ann")
    driver.find_element(By.ID, "board-submit").click()
    wait_for_text(driver, "#run-state", r"\S", 10)
    for _ in range(50):
        kept = driver.execute_async_script(KEPT_UNSENT)
        if kept == []:
            break
        after_frames(driver, 5)
    check(kept == [], f"the game handed to the board is still kept unsent: {kept}")
    leaving(driver, driver.refresh, "a reload on the title once the game was handed over", False)


def check_mute(driver, base, args):
    start(driver, base + "site/index.html?seed=1")
    audio = "return Module.SDL2.audioContext.state"
    mute = lambda: driver.find_element(By.ID, "mute").text
    press(driver, Keys.SPACE)
    screen(driver, "menu", on_menu)
    check(wait_for(driver, f"return ({audio.removeprefix('return ')}) === 'running'", 5), "the sound did not start")
    press(driver, "m")
    state = wait_for(driver, f"const s = {audio.removeprefix('return ')}; return s === 'suspended' && s", 5)
    check(state == "suspended" and mute() == "Sound: off", f"after M the sound is {state!r}, the button {mute()!r}")
    screen(driver, "menu (PLAY still chosen): M is not the game's", on_menu)

    # Remembered on the device: the next visit starts muted, and its first key (which starts
    # the browser's audio) leaves it so.
    start(driver, base + "site/index.html?seed=1")
    check(mute() == "Sound: off", f"after a reload the button says {mute()!r}")
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    screen(driver, "play, muted", on_play)
    after_frames(driver, 10)
    check(driver.execute_script(audio) == "suspended", f"muted, a key made the sound {driver.execute_script(audio)!r}")
    driver.find_element(By.ID, "mute").click()
    state = wait_for(driver, f"const s = {audio.removeprefix('return ')}; return s === 'running' && s", 5)
    check(state == "running" and mute() == "Sound: on", f"unmuted by the button: {state!r}, {mute()!r}")
    screen(driver, "play, after the button", on_play)
    errors = console_errors(driver)
    check(not errors, f"console errors: {errors}")


HELP_AGAIN_S = 10  # the page's wait on the title or the menu before the help line comes back


def check_help(driver, base, args):
    start(driver, base + "site/index.html?seed=1")
    # The keys' help, word for word, as the game's keys give it.
    keys = ("Press Space to start. The arrows move, Space jumps, Return pauses, Backspace leaves a paused game, "
            "M mutes, H shows this help.")
    check(status(driver) == keys, f"the keys' help says {status(driver)!r}")
    press(driver, Keys.SPACE)
    check(re.search(PLAYING, status(driver)), f"on the menu #status says {status(driver)!r}")
    press(driver, Keys.SPACE)
    screen(driver, "play", on_play)
    text = wait_for_status(driver, r"^$", 5)
    check(text == "", f"once the game started #status says {text!r}")
    press(driver, Keys.ENTER)
    screen(driver, "pause", on_pause)
    # The pause's words name the console's buttons: the line names their keys.
    paused = "Paused: Return goes on, Backspace leaves the game."
    check(status(driver) == paused, f"on the pause #status says {status(driver)!r}")
    press(driver, "h")
    check(re.search(PLAYING, status(driver)), f"after the help key #status says {status(driver)!r}")
    screen(driver, "pause still: the help key is not the game's", on_pause)
    press(driver, Keys.ENTER)
    check(re.search(PLAYING, status(driver)), f"back in play after the help key #status says {status(driver)!r}")
    press(driver, Keys.ENTER)
    press(driver, Keys.BACKSPACE)
    screen(driver, "menu, the game left", on_menu)
    # The help stayed until the next game; on the menu again it comes back after a while.
    press(driver, Keys.SPACE)
    screen(driver, "play, the second game", on_play)
    check(wait_for_status(driver, r"^$", 5) == "", f"in the second game #status says {status(driver)!r}")
    press(driver, Keys.ENTER)
    check(status(driver) == paused, f"on the second game's pause #status says {status(driver)!r}")
    press(driver, Keys.BACKSPACE)
    screen(driver, "menu, the second game left", on_menu)
    check(status(driver) == "", f"at once on the menu #status says {status(driver)!r}")
    text = wait_for_status(driver, PLAYING, HELP_AGAIN_S + 10)
    check(re.search(PLAYING, text), f"a while on the menu: #status says {text!r}")


# Window sizes (CSS px) and the scale the picture takes at each: the largest whole scale
# that fits beside the boards panel (docked from 1100 px wide) and above the lines and the
# tools (Sharp) where it is 2 or more, else the largest scale that fits (Fit, FIT here):
# 1024 x 457 is a 1024 x 600 laptop's window less the browser's own bars.
FIT = 0
SCALES = [((360, 640), FIT), ((640, 480), FIT), ((800, 600), 2), ((1024, 457), FIT), ((1024, 600), 2),
          ((1024, 768), 2), ((1280, 720), 2), ((1280, 800), 2), ((1366, 768), 2), ((1600, 900), 3),
          ((1920, 1080), 4), ((3840, 2160), 8)]
DOCKED_FROM = 1100  # px wide: the panel stands beside the picture


def text_size(width, height):
    """The page's text (px) at a window size: its base size up to 1920 x 1080, then growing
    with the window to at most 24 px."""
    return max(15, min(15 + (height - 1080) / 100, 15 + (width - 1920) / 150, 24))


SETTLED = """
const picture = document.getElementById("canvas").getBoundingClientRect();
const panel = document.getElementById("boards");
const docked = panel.classList.contains("docked");
const room = innerWidth - (docked ? panel.getBoundingClientRect().width : 0);
const fit = document.getElementById("picture-fit").dataset.fit === "1";
const scale = picture.width / 320;
const lines = document.getElementById("lines").getBoundingClientRect();
return innerWidth === %(width)d && innerHeight === %(height)d && docked === %(docked)s
  && (%(wanted)d ? !fit && scale === %(wanted)d : fit && scale > 1)
  && Math.abs(picture.left + picture.width / 2 - room / 2) <= 1 && picture.top >= 0 && lines.bottom <= innerHeight
  && scale;
"""


# A stand-in board of ten runs under names of sixteen wide letters.
LONG_NAME = "WMWMWMWMWMWMWMWM"


def long_names_board(handler):
    answer(handler, 200, {"runs": [{"id": f"{n:02x}", "place": n, "name": LONG_NAME, "score": 99999 - n,
                                    "level": 10, "date": "2027-01-03T08:00:00Z"} for n in range(1, 11)]})


# What of the boards panel is not inside it, or cut: [what, its box] each, the panel's box.
PANEL_OUTSIDE = """
const panel = document.getElementById("boards");
const box = panel.getBoundingClientRect();
const out = [];
if (panel.scrollWidth > panel.clientWidth) out.push(["a sideways scrollbar", panel.scrollWidth, panel.clientWidth]);
for (const part of panel.querySelectorAll("th, td, button")) {
  const r = part.getBoundingClientRect();
  if (r.width && (r.left < box.left - 0.5 || r.right > box.right + 0.5))
    out.push([part.tagName + " " + part.textContent, r.left, r.right]);
  if (part.tagName === "BUTTON" && part.scrollWidth > part.clientWidth + 1) out.push(["cut " + part.textContent]);
}
const names = [...panel.querySelectorAll("td.name")];
if (names.length !== 10 || names.some((cell) => cell.title !== arguments[0])) out.push(["names without their title"]);
return [out, [box.left, box.right]];
"""


def panel_fits(driver, what):
    """The boards panel, opened where it is not docked, holds its ranked board inside it."""
    docked = driver.execute_script("return document.getElementById('boards').classList.contains('docked')")
    if not docked:
        driver.find_element(By.ID, "boards-button").click()
    rows = wait_for(driver, "return document.querySelectorAll('#boards-table td.name').length === 10", 5)
    out, box = driver.execute_script(PANEL_OUTSIDE, LONG_NAME)
    check(rows and not out, f"{what}: the boards panel {box} has outside it or cut: {out}")
    if not docked:
        driver.find_element(By.ID, "boards-close").click()


def layout_parts(driver):
    return {name: rect(driver, selector) for name, selector in
            (("picture", "#canvas"), ("lines", "#lines"), ("tools", "#tools"), ("panel", "#boards"))}


def check_sizes(driver, base, args):
    """The picture's scale at each window size; every part inside the window, none over
    another; at a whole scale one larger would not fit, and Fit fills the room's width or
    height; a screenshot of each to --shots. At the laptop's window, Sharp chosen instead is
    remembered on the device. At each size the boards panel holds a board of 16-letter names."""
    routes["/api/boards/ranked"] = long_names_board
    start(driver, base + "site/index.html?seed=1")
    for (width, height), wanted in SCALES:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        # Settled: the window at its size, the panel docked or not, the picture at its scale
        # and in the middle of the room the panel leaves (it docks a moment after the resize).
        docks = "true" if width >= DOCKED_FROM else "false"
        got = wait_for(driver, SETTLED % {"width": width, "height": height, "docked": docks, "wanted": wanted}, 5)
        parts = layout_parts(driver)
        scale = (parts["picture"][2] - parts["picture"][0]) / 320
        print(f"{width}x{height}: scale {scale}, {parts}", flush=True)
        check(got, f"{width}x{height}: the picture is at {scale}, not {wanted or 'Fit'}")
        docked = driver.execute_script("return document.getElementById('boards').classList.contains('docked')")
        lines = parts["lines"][3] - parts["lines"][1]
        check(lines >= 3 * 15 * 1.4, f"{width}x{height}: the lines are squeezed to {lines} px")
        # The text, and the panel beside the picture, grow with a window larger than 1920 x 1080.
        size = driver.execute_script("return parseFloat(getComputedStyle(document.getElementById('lines')).fontSize)")
        check(abs(size - text_size(width, height)) < 0.1, f"{width}x{height}: the lines' text is {size} px")
        panel = parts["panel"][2] - parts["panel"][0]
        check(not docked or abs(panel - max(380, min(380 + (width - 1920) / 4, 680))) < 1,
              f"{width}x{height}: the docked panel is {panel} px wide")
        shown = [name for name in ("picture", "lines", "tools") + (("panel",) if docked else ())]
        for name in shown:
            box = parts[name]
            check(0 <= box[0] and box[2] <= width and 0 <= box[1] and box[3] <= height,
                  f"{width}x{height}: the {name} {box} is not inside the window")
        for one in shown:
            for other in shown:
                if one < other and overlaps(parts[one], parts[other]):
                    check(False, f"{width}x{height}: the {one} {parts[one]} is over the {other} {parts[other]}")
        # The room beside the panel and above the tools and the lines: one whole scale more
        # would not fit in it, and Fit leaves none of its width or its height.
        across = width - (parts["panel"][2] - parts["panel"][0] if docked else 0)
        down = height - (max(parts["tools"][3], parts["lines"][3]) - parts["picture"][3])
        if wanted:
            check(320 * (scale + 1) > across or 240 * (scale + 1) > down,
                  f"{width}x{height}: scale {scale + 1} would fit in {across} x {down}")
        else:
            # Less the few pixels the page keeps free, in blocks of 4 x 3 whole device pixels.
            check(min(across - 320 * scale, down - 240 * scale) < 10,
                  f"{width}x{height}: Fit at {scale} leaves room in {across} x {down}")
        if args.shots:
            screenshot(driver, os.path.join(args.shots, f"layout-{width}x{height}.png"))
        panel_fits(driver, f"{width}x{height}")

    # Sharp chosen at the laptop's window: 1x, and so after a reload, until Fit is chosen again.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 1024, "height": 457, "deviceScaleFactor": 1, "mobile": False})
    driver.find_element(By.ID, "picture-fit").click()
    settled = SETTLED % {"width": 1024, "height": 457, "docked": "false", "wanted": 1}
    check(wait_for(driver, settled, 5) == 1, "Sharp chosen at 1024x457 is not 1x")
    start(driver, base + "site/index.html?seed=1")
    chosen = [wait_for(driver, settled, 5), driver.find_element(By.ID, "picture-fit").text]
    check(chosen == [1, "Picture: Sharp"], f"after a reload Sharp chosen gives {chosen}")
    driver.find_element(By.ID, "picture-fit").click()
    settled = SETTLED % {"width": 1024, "height": 457, "docked": "false", "wanted": FIT}
    check(wait_for(driver, settled, 5), "Fit chosen again at 1024x457 does not fit")


# Notes each game over and game start the game tells the page ([score, level] and the
# frame), and plays unpaced until the next game over when window.fastToOver is set: a game
# stood out in a second or two instead of a minute. The game's own pace comes back in the
# frame that lost the game.
SPY_GAMES = """
    window.gamesOver = [];
    window.gamesStarted = [];
    const plainOver = Module.onGameOver, plainStart = Module.onGameStart;
    Module.onGameOver = (score, level, frame, text) => {
        if (window.fastToOver) Module._skyscreeWatchSpeed(1);
        window.fastToOver = false;
        window.gamesOver.push([score, level]);
        window.lastRecording = text;
        plainOver(score, level, frame, text);
    };
    Module.onGameStart = (frame) => {
        window.gamesStarted.push(frame);
        plainStart(frame);
    };
"""


def fast_to_game_over(driver):
    """From play, stands still unpaced until the game is lost; returns its [score, level]."""
    seen = driver.execute_script("window.fastToOver = true; Module._skyscreeWatchSpeed(0);"
                                 " return window.gamesOver.length")
    return wait_for(driver, f"return window.gamesOver.length > {seen} && window.gamesOver[{seen}]", 60)


def moment_keys(driver):
    return driver.execute_script("const k = document.getElementById('moment-keys'); return k && k.textContent")


def moment_shown(driver):
    return driver.execute_script("return !document.getElementById('moment').hidden &&"
                                 " document.getElementById('moment').contains(document.getElementById('board-line'))")


def games_started(driver):
    return len(driver.execute_script("return window.gamesStarted"))


# A stand-in board taking runs: each is queued, then counted at place 1 on the open board.
def stand_in_runs(scores, place=None):
    """Runs taken are counted with the score of the recording's last game, at place[0]."""
    place = place if place is not None else [1]

    def take(handler):
        length = int(handler.headers.get("Content-Length") or 0)
        text = handler.rfile.read(length).decode()
        closing = re.search(r"^end frames \d+ .* score (\d+) ", text, re.M)
        scores.append(int(closing[1]) if closing else None)
        answer(handler, 202, {"id": f"run{len(scores)}", "state": "queued", "board": "open"})
    routes["/api/runs"] = take
    for number in range(1, 10):
        routes[f"/api/runs/run{number}"] = lambda handler, n=number: answer(handler, 200, {
            "id": f"run{n}", "state": "counted", "board": "open", "name": "Ann", "date": "2027-01-01T00:00:00Z",
            "score": scores[n - 1], "level": 1, "place": place[0]})


def answer(handler, code, body):
    data = json.dumps(body).encode()
    handler.send_response(code)
    handler.send_header("Content-Type", "application/json")
    handler.send_header("Content-Length", str(len(data)))
    handler.end_headers()
    handler.wfile.write(data)


def check_moment(driver, base, args):
    """The game-over moment with the keyboard, then with a pad: no key or button pressed in
    the first moment after a game over starts a game; then Space (A) plays on, Escape (Back)
    dismisses, Return (Start) sends with the name remembered."""
    scores, place = [], [1]
    stand_in_runs(scores, place)
    start(driver, base + "site/index.html?seed=1")
    driver.execute_script(SPY_GAMES)
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    screen(driver, "play", on_play)
    over = fast_to_game_over(driver)
    # Jump held through the game over and pressed again, a name typed ahead: held back.
    ActionChains(driver).key_down("x").perform()
    check(over and moment_shown(driver), f"after the game over {over} the moment does not show")
    said = text_of(driver, "#moment #game-over")
    check(over and said == f"Game over: score {over[0]}, level {over[1]}, for the open board",
          f"over the picture the moment says {said!r}")
    check(moment_keys(driver) == "Return sends, Escape closes this.", f"during the hold: {moment_keys(driver)!r}")
    after_frames(driver, 10)
    ActionChains(driver).key_up("x").perform()
    for key in (Keys.SPACE, "z", "c", Keys.ARROW_DOWN):
        press(driver, key)
    held = [games_started(driver), moment_keys(driver)]
    check(held == [1, "Return sends, Escape closes this."], f"keys in the hold started games or ended it: {held}")
    screen(driver, "menu (PLAY chosen): no key reached the game in the hold", on_menu)
    keys = wait_for(driver, "const k = document.getElementById('moment-keys');"
                            " return k.dataset.holding === '' && k.textContent", 5)
    check(keys == "Space plays on, Return sends, Escape closes this.", f"after the hold the moment says {keys!r}")
    # Return without a name asks for one in the field; Escape dismisses, the offer stays below.
    press(driver, Keys.ENTER)
    asked = [text_of(driver, "#run-state"), driver.execute_script("return document.activeElement.id")]
    check(asked == ["Give a name for the board first.", "board-name"], f"Return without a name: {asked}")
    driver.execute_script("document.activeElement.blur()")
    # A name typed without clicking the field: its first letter takes the field, none the game.
    ActionChains(driver).send_keys("Ann").perform()  # remembered for the pad's send below
    typed = driver.execute_script("const f = document.getElementById('board-name');"
                                  " return [f.value, document.activeElement === f]")
    check(typed == ["Ann", True], f"a name typed in the moment: [the field, it has the focus] {typed}")
    driver.execute_script("document.activeElement.blur()")
    press(driver, Keys.ESCAPE)
    below = driver.execute_script("const line = document.getElementById('board-line');"
                                  " return [document.getElementById('moment').hidden,"
                                  " document.getElementById('lines').contains(line),"
                                  " !document.getElementById('board-offer').hidden]")
    check(below == [True, True, True], f"dismissed: [moment hidden, line under the picture, offer kept] {below}")
    screen(driver, "menu (PLAY chosen) after Escape", on_menu)
    press(driver, Keys.SPACE)
    check(wait_for(driver, "return window.gamesStarted.length === 2", 5), "Space after the hold played no game")
    check(driver.execute_script("return document.getElementById('board-offer').hidden"),
          "the offer stayed once the next game started")

    # The same with a pad: A in the hold holds back; after it Start sends with the name kept.
    driver.execute_script(STAND_IN_PAD, "standard")
    screen(driver, "play, the second game", on_play)
    over = fast_to_game_over(driver)
    pad_press(driver, 0)  # A
    pad_press(driver, 1)  # B: dismisses at once
    check(games_started(driver) == 2 and not moment_shown(driver),
          f"a pad's A in the hold played on ({games_started(driver)} games) or B did not dismiss")
    press(driver, Keys.SPACE)
    screen(driver, "play, the third game", on_play)
    over = fast_to_game_over(driver)
    check(moment_keys(driver) == "Start sends, Back closes this.", f"with a pad the moment says {moment_keys(driver)!r}")
    pad_press(driver, 9)  # Start
    said = wait_for_text(driver, "#run-state", r"^Counted", 10)
    check(over and said == f"Counted: this game, {over[0]}, at place 1 on the open board." and scores[-1] == over[0],
          f"Start sent {scores} and the line says {said!r}")
    check(not moment_shown(driver) and games_started(driver) == 3, "the moment stayed after sending")

    # "Mine" as the board has it now, asked again each time it shows: the session's three
    # games went in one run, which counts one of them (here the last, at the stand-in's place).
    def mine():
        driver.find_element(By.ID, "boards-button").click()
        driver.execute_script("document.querySelector('#boards .tab[data-board=\"open\"]').click()")
        driver.execute_script("document.querySelector('#boards .tab[data-board=\"mine\"]').click()")
        got = wait_for(driver, "const rows = [...document.querySelectorAll('#boards-table tr')].slice(1);"
                               " return rows.length === 3 && rows.map((r) => [r.cells[2].textContent,"
                               " r.querySelector('.counted') && r.querySelector('.counted').textContent])", 10)
        driver.find_element(By.ID, "boards-close").click()
        return sorted(got or [])
    others = sorted([str(score), f"Counted on no board: its session counts its best game, {over[0]}"]
                    for score, _ in driver.execute_script("return window.gamesOver")[:2])
    for now in (1, 2):
        place[0] = now
        standing = mine()
        wanted = sorted(others + [[str(over[0]), f"On the open board, place {now}"]])
        check(standing == wanted, f"Mine with the run at place {now}: {standing}, not {wanted}")
    errors = console_errors(driver)
    check(not errors, f"console errors: {errors}")


# The game's frames run in the next count animation frames of the page.
FRAMES_IN = """
    const [count, done] = arguments;
    const from = Module._skyscreeFramesRun();
    let seen = 0;
    const look = () => (++seen >= count ? done(Module._skyscreeFramesRun() - from) : requestAnimationFrame(look));
    requestAnimationFrame(look);
"""

WATCHED = r"^(Going to game|Game) (\d) of (\d)"


def watched_game(driver, pattern):
    """Waits until the watching line names the game watched as pattern wants; returns it."""
    return wait_for_text(driver, "#watching-game", pattern, 30)


def check_session(driver, base, args):
    """Watching a board's run of a three-game session: the page finds the session's games,
    goes through those before the one that counted at full speed, says which it is, plays
    it, pauses and goes on at Space and the button, and stops at its end over its own last
    picture; the next and the previous game are watched the same way."""
    # Three games stood out on seed 1, as the page records a session.
    start(driver, base + "site/index.html?seed=1")
    driver.execute_script(SPY_GAMES)
    press(driver, Keys.SPACE)
    recordings = []  # the session's recording after each game
    for game in range(3):
        press(driver, Keys.SPACE)
        screen(driver, f"play, game {game + 1}", on_play)
        fast_to_game_over(driver)
        wait_for(driver, "return document.getElementById('moment-keys').dataset.holding === ''", 5)
        recordings.append(driver.execute_script("return window.lastRecording"))
    scores = [score for score, _ in driver.execute_script("return window.gamesOver")]
    counted = scores.index(max(scores))
    print(f"the session's games scored {scores}: game {counted + 1} counts", flush=True)
    served = {"recording": recordings[2], "score": max(scores)}  # what the stand-in board has of the run

    def run(handler):
        answer(handler, 200, {"id": "a3", "state": "counted", "board": "ranked", "name": "Ann",
                              "date": "2027-01-01T00:00:00Z", "score": served["score"], "level": 1, "place": 1})

    def run_recording(handler):
        body = served["recording"].encode()
        handler.send_response(200)
        handler.send_header("Content-Type", "text/plain; charset=utf-8")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)
    routes["/api/runs/a3"] = run
    routes["/api/runs/a3.rec"] = run_recording

    driver.get(base + "site/index.html?run=a3")
    said = watched_game(driver, WATCHED.replace("(Going to game|Game)", "Game"))
    check(said == f"Game {counted + 1} of 3, the one that counted.", f"watching the run, the line says {said!r}")
    # Paused and going on, by Space and by the button.
    for what, pause in (("Space", lambda: chord(driver, Keys.SPACE)),
                        ("the button", lambda: driver.find_element(By.ID, "watching-pause").click())):
        pause()
        still = driver.execute_async_script(FRAMES_IN, 20)
        pause()
        going = driver.execute_async_script(FRAMES_IN, 20)
        check(still == 0 and going > 0, f"paused by {what}, {still} frames ran; going on, {going}")
    driver.find_element(By.CSS_SELECTOR, '#watching-speed [data-speed="0"]').click()
    ended = wait_for_text(driver, "#watching-who", "replayed", 30)
    check(ended == f"Ann's game replayed to its score: {max(scores)}.", f"at the counted game's end: {ended!r}")
    stopped = driver.execute_async_script(FRAMES_IN, 20)
    picture = canvas565(driver)
    check(stopped == 0 and not on_menu(picture) and sum(v != BLACK for v in picture) > 1000,
          f"at its end the replay ran {stopped} frames on, or shows the menu or black")
    check(re.match(r"^The replay has ended\.", status(driver)), f"at its end #status says {status(driver)!r}")

    # The game after it (or before, when it was the last), then back to the one that counted.
    other, label = (counted + 1, "Next game") if counted < 2 else (counted - 1, "Previous game")
    driver.find_element(By.XPATH, f"//button[text()='{label}']").click()
    said = watched_game(driver, r"^Game \d of 3;")
    check(said == f"Game {other + 1} of 3; game {counted + 1} counted.", f"{label}: the line says {said!r}")
    driver.find_element(By.CSS_SELECTOR, '#watching-speed [data-speed="0"]').click()
    ended = wait_for_text(driver, "#watching-who", "replayed", 30)
    check(ended == f"Ann's game: game {other + 1} replayed to its end, score {scores[other]}.",
          f"at the end of game {other + 1}: {ended!r}")
    back = "Previous game" if label == "Next game" else "Next game"
    driver.find_element(By.XPATH, f"//button[text()='{back}']").click()
    said = watched_game(driver, WATCHED.replace("(Going to game|Game)", "Game"))
    check(said == f"Game {counted + 1} of 3, the one that counted.", f"{back}: the line says {said!r}")

    # The run now holds another recording (here the session's first two games): its games are
    # found again, not taken from the notes of the one before.
    served.update(recording=recordings[1], score=max(scores[:2]))
    driver.get(base + "site/index.html?run=a3")
    said = watched_game(driver, r"^Game \d of 2")
    wanted = f"Game {scores.index(max(scores[:2])) + 1} of 2, the one that counted."
    check(said == wanted, f"another recording of the run: the line says {said!r}, not {wanted!r}")
    errors = console_errors(driver)
    check(not errors, f"console errors: {errors}")


# The page's clock, moved on by window.clockShift milliseconds (0 at first).
TEST_CLOCK = """
    window.clockShift = 0;
    const plainNow = Date.now;
    Date.now = () => plainNow() + window.clockShift;
"""
STRETCH, IN_ALL = 190, 400  # frames the stand-in board allows off play: about 3 s at a stretch, 6 s in all


def small_time_box(handler):
    """A seed token from a stand-in board whose rules of time are counted in seconds."""
    answer(handler, 200, {"seed": 1, "token": "stand-in", "board": "ranked",
                          "timeBox": {"frameMs": 16, "lateMs": LATE_MS},
                          "outsidePlay": {"longest": STRETCH, "total": IN_ALL}})


COUNTDOWN = r"^Off play, this session keeps the ranked board for (\d+) s at a stretch, (\d+) s in all(; (\d+) s of time away)?\.$"


def check_countdown(driver, base, args):
    """Off the play screen a ranked session's time left before it leaves its board, by the
    board's numbers (small here) and on a test clock: on the title, gone in play, afresh on
    the pause; the line says at once when the session has left, and the game over and the
    send button name the open board; time away on the clock shows and moves the session
    off its board too."""
    routes["/api/seeds"] = small_time_box
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": TEST_CLOCK})
    start(driver, base + "site/index.html")
    said = wait_for_text(driver, "#countdown", COUNTDOWN, 5)
    title = re.match(COUNTDOWN, said)
    check(title and int(title[1]) <= 4 and int(title[2]) <= 7 and not title[3], f"on the title the countdown says {said!r}")
    driver.execute_script(SPY_GAMES)
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    screen(driver, "play", on_play)
    check(wait_for(driver, "return document.getElementById('countdown').hidden", 5), "in play the countdown shows")
    press(driver, Keys.ENTER)
    screen(driver, "pause", on_pause)
    paused = re.match(COUNTDOWN, wait_for_text(driver, "#countdown", COUNTDOWN, 5))
    # The stretch afresh (3.04 s), the whole less the title's time.
    check(paused and int(paused[1]) in (3, 4) and title and int(paused[2]) <= int(title[2]),
          f"on the pause the countdown says {text_of(driver, '#countdown')!r} (on the title {said!r})")
    # The clock moved on two seconds: time away is what is left soonest.
    driver.execute_script("window.clockShift = 2000")
    away = re.match(COUNTDOWN, wait_for_text(driver, "#countdown", COUNTDOWN.replace(")?", ")"), 5))
    check(away and int(away[4]) <= 2, f"two seconds on the clock: the countdown says {text_of(driver, '#countdown')!r}")
    driver.execute_script("window.clockShift = 0")
    left = wait_for_text(driver, "#countdown", "left", 10)
    check(left == "This session has left the ranked board: it spent too long off the play screen. "
                  "Its games can count on the open board.", f"past the stretch the countdown says {left!r}")
    press(driver, Keys.ENTER)
    screen(driver, "play, after the pause", on_play)
    over = fast_to_game_over(driver)
    line = [text_of(driver, "#game-over"), text_of(driver, "#board-submit")]
    check(over and line == [f"Game over: score {over[0]}, level {over[1]}, for the open board (this session left "
                            "the ranked board: too long off the play screen)", "Send to the open board"],
          f"the game over of a session off its board: {line}")

    # A new session whose clock jumps past the board's lateness on the menu.
    start(driver, base + "site/index.html")
    press(driver, Keys.SPACE)
    screen(driver, "menu", on_menu)
    driver.execute_script(f"window.clockShift = {LATE_MS + 1000}")
    left = wait_for_text(driver, "#countdown", "left", 5)
    check(left == "This session has left the ranked board: it has been away too long. "
                  "Its games can count on the open board.", f"past the lateness the countdown says {left!r}")
    errors = console_errors(driver)
    check(not errors, f"console errors: {errors}")


def check_fullscreen(driver, base, args):
    """F11, Alt+Enter and the page's button take the whole page full screen and back; the
    picture there at the largest whole scale above its lines, and the game-over moment over
    it (a screenshot to --shots)."""
    start(driver, base + "site/index.html?seed=1")
    shown = "return document.fullscreenElement && document.fullscreenElement.tagName"
    for what, enter, leave in (("F11", Keys.F11, Keys.F11),
                               ("Alt+Enter", (Keys.ALT, Keys.ENTER), (Keys.ALT, Keys.ENTER))):
        for keys, wanted in ((enter, "HTML"), (leave, None)):
            chord(driver, *(keys if isinstance(keys, tuple) else (keys,)))
            got = wait_for(driver, f"return ({shown.removeprefix('return ')}) === {json.dumps(wanted)}", 5)
            check(got, f"{what}: the full-screen element is {driver.execute_script(shown)!r}, not {wanted!r}")
    driver.find_element(By.ID, "fullscreen").click()
    check(wait_for(driver, f"return ({shown.removeprefix('return ')}) === 'HTML'", 5),
          "the page's button did not go full screen")
    screen(driver, "title, in full screen, no key pressed through", on_title)
    driver.execute_script(SPY_GAMES)
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    screen(driver, "play in full screen", on_play)
    over = fast_to_game_over(driver)
    check(over and moment_shown(driver), "in full screen the game-over moment does not show")
    size = driver.execute_script("return [innerWidth, innerHeight]")
    picture, moment, lines = (rect(driver, selector) for selector in ("#canvas", "#moment", "#lines"))
    scale = (picture[2] - picture[0]) / 320
    print(f"full screen {size}: picture {picture}, moment {moment}, lines {lines}", flush=True)
    # Below 2x the picture fits the room (Fit): as wide as the screen, or its lines at its foot.
    fits = picture[2] - picture[0] >= size[0] - 10 or lines[3] >= size[1] - 10
    check(abs((picture[3] - picture[1]) * 4 - (picture[2] - picture[0]) * 3) < 2
          and (scale == int(scale) and scale >= 2 or scale < 2 and fits), f"in full screen the picture is {picture}")
    check(picture[0] <= moment[0] and moment[2] <= picture[2] and picture[1] <= moment[1] and moment[3] <= picture[3],
          f"the moment {moment} is not over the picture {picture}")
    check(0 <= lines[1] and lines[3] <= size[1] and lines[1] >= picture[3], f"the lines {lines} are not under the picture")
    check(driver.execute_script("const f = document.getElementById('board-name'); const r = f.getBoundingClientRect();"
                                " return document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2) === f"),
          "in full screen the name field cannot be reached")
    if args.shots:
        screenshot(driver, os.path.join(args.shots, "fullscreen-game-over.png"))
    errors = console_errors(driver)
    check(not errors, f"console errors: {errors}")


# The canvas's size and its box on the page.
CANVAS_SIZE = """const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
    return [[c.width, c.height], [r.left, r.top, r.width, r.height]]"""


def check_loading(driver, base, args):
    with open(os.path.join(args.site, "game-constants.js")) as file:
        module = file.read()
    picture = [int(re.search(rf"^export const {name} = (\d+);", module, re.M).group(1))
               for name in ("screenWidth", "screenHeight")]
    with open(os.path.join(args.site, "index.html")) as file:
        served = re.search(r'<canvas id="canvas" width="(\d+)" height="(\d+)"', file.read())
    check(served and [int(n) for n in served.groups()] == picture,
          f"the page as served sizes its canvas {served and served.groups()}, not {picture}")
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 20, "downloadThroughput": 1000000, "uploadThroughput": -1})
    driver.get(base + "site/index.html")
    seen = []
    loading = driver.execute_script(CANVAS_SIZE)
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
    running = driver.execute_script(CANVAS_SIZE)
    print(f"the canvas while loading {loading}, once the game runs {running}", flush=True)
    check(loading[0] == picture and running[0] == picture,
          f"the canvas is {loading[0]} while loading and {running[0]} in the game, not {picture}")
    # The loading bar goes when the game starts, and the page's middle with it: the box keeps its size.
    check(loading[1][2:] == running[1][2:],
          f"the canvas's box changed size when the game started: {loading[1]} -> {running[1]}")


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


CHECKS = {"moment": check_moment, "countdown": check_countdown, "session": check_session, "leave": check_leave, "mute": check_mute, "help": check_help, "layout": check_sizes,
          "csp": check_csp, "fullscreen": check_fullscreen, "loading": check_loading, "touch": check_touch,
          "pad": check_pad, "offline": check_offline, "phone": check_phone,
          "manifest": check_manifest, "hidden": check_hidden, "watch": check_watch,
          "update": check_update, "redirect": check_redirect, "firstvisit": check_firstvisit}
# The checks that stop or hold the server themselves.
SERVER_CHECKS = ("offline", "update", "redirect", "firstvisit")


def main():
    parser = arguments(CHECKS)
    parser.add_argument("--screenshot")
    parser.add_argument("--shots", help="a folder for the layout check's screenshots")
    parser.add_argument("--next-site", help="the same site built under another build id")

    def in_browser(args):
        args.next_site = args.next_site or os.path.join(os.path.dirname(os.path.abspath(args.site)), "site-next")
        root = os.path.join(args.work, "root")
        shutil.copytree(args.site, os.path.join(root, "site"))
        with serving(root) as (server, base), browser(args.work, args.check == "leave") as driver:
            if args.check in SERVER_CHECKS:
                CHECKS[args.check](driver, base, args, server)
            else:
                CHECKS[args.check](driver, base, args)
    return run(parser, "skyscree-page-", in_browser)


if __name__ == "__main__":
    sys.exit(main())
