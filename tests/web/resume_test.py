#!/usr/bin/python3
"""A game in play outlasting a reload, in headless Chromium on 127.0.0.1.

    resume_test.py CHECK --site DIR [--server PROGRAM --checker PROGRAM]

CHECK is one of:
  resume  a ranked session on a fixed seed (a stand-in board's token), played with real keys
          and reloaded in play with a direction held: the reload asks first, the game kept on
          the device is offered with its score and level, and taken up it holds on its
          picture running no frames until a key, goes on under the same token, lets go of the
          direction the recording held (another tab opened meanwhile does not offer the game
          this one plays), and its recording holds the kept one's frames byte for
          byte and replays to its own end. Kept again and taken up after its time box has gone
          by, the page says it has left the ranked board; one spoiled on the device gets the
          game's line once and is not offered again
  board   against the real score server (SQLite, a free port of 127.0.0.1): a game played to
          its end and counted on the ranked board, then a second game of the session reloaded
          in play, taken up and played to its end: the board takes its recording as the one
          session's, which goes on from the one it holds, and keeps one run
Exit status 0 when the check passes, 1 when it fails.
"""
import json
import os
import re
import shutil
import sys
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from board_test import Board, counted_alone, play_to_game_over, submit, wait_for_line
from pagecheck import (PLAYING, after_frames, arguments, browser, check, console_errors, dialogs_opened,
                       failures, on_play, press, routes, run, screen, serving, start, status, wait_for,
                       wait_for_status)

LATE_MS = 600000  # the stand-in board's lateness allowance: ten minutes, which no check nears


def token(handler):
    """A seed token for a ranked session on seed 1."""
    body = json.dumps({"seed": 1, "token": "stand-in", "timeBox": {"frameMs": 16, "lateMs": LATE_MS}}).encode()
    handler.send_response(200)
    handler.send_header("Content-Type", "application/json")
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)


# The game kept in play on this device: {score, level, text, session}, or null.
KEPT = """
    const done = arguments[arguments.length - 1];
    const request = indexedDB.open("skyscree-resume", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("playing");
    request.onsuccess = () => {
        const got = request.result.transaction("playing").objectStore("playing").get("game");
        got.onsuccess = () => done(got.result || null);
    };
    request.onerror = () => done(null);
"""

# The kept game changed: its seed given arguments[1] ms earlier ("age"), or its recording
# made arguments[1] ("spoil").
CHANGED = """
    const [change, value, done] = arguments;
    const request = indexedDB.open("skyscree-resume", 1);
    request.onsuccess = () => {
        const store = request.result.transaction("playing", "readwrite").objectStore("playing");
        const got = store.get("game");
        got.onsuccess = () => {
            if (!got.result) return done(false);
            if (change === "age") got.result.session.given -= value;
            else got.result.text = value;
            store.put(got.result, "game").onsuccess = () => done(true);
        };
    };
    request.onerror = () => done(false);
"""

# The session's recording closed at this frame, as the game gives it.
CLOSED_NOW = """
    const pointer = Module._skyscreeRecordingClosedNow();
    const heap = Module.HEAPU8;
    return new TextDecoder().decode(heap.subarray(pointer, heap.indexOf(0, pointer)));
"""


def played(text):
    """A recording's lines without its closing line."""
    return text[:text.rfind("end frames ")] if "\nend frames " in text else text


def frames_of(text):
    found = re.search(r"^end frames (\d+) ", text, re.M)
    return int(found.group(1)) if found else -1


def kept_when(driver, condition, what):
    """The kept game once condition(kept) holds, at most 10 s; None with a failure after."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        kept = driver.execute_async_script(KEPT)
        if kept and condition(kept):
            return kept
        time.sleep(0.2)
    check(False, f"no game kept {what}")
    return None


def reload_in_play(driver):
    """Reloads mid-game, the browser asking first; the kept game, seen from the next load."""
    dialogs_opened(driver)
    frames = driver.execute_script("return Module._skyscreeRecordedFrames()")
    kept = kept_when(driver, lambda k: frames_of(k["text"]) >= frames, "within a second of play")
    driver.refresh()
    check(re.search(PLAYING, wait_for_status(driver, PLAYING, 20)), "the page did not load again")
    asked = dialogs_opened(driver)
    check(asked == ["beforeunload"], f"a reload in play: the browser's questions {asked}")
    return kept_when(driver, lambda k: kept is None or frames_of(k["text"]) >= frames_of(kept["text"]),
                     "after the reload")


def take_up(driver, kept):
    """Clicks the offer of the kept game; waits for the page to load again with it."""
    words = wait_for(driver, "const b = document.querySelector('#resume-line button'); return b && b.textContent", 10)
    check(kept and words == f"Go on with your game (score {kept['score']}, level {kept['level']})",
          f"the kept game {kept and (kept['score'], kept['level'])} is offered as {words!r}")
    driver.execute_script("window.before = true")
    driver.find_element(By.CSS_SELECTOR, "#resume-line button").click()
    wait_for(driver, "return window.before !== true", 10)
    return wait_for(driver, "return window.skyscreeChecks && skyscreeChecks.gameRunning() && "
                            "document.getElementById('resume-line').textContent", 20)


def check_resume(driver, base, args):
    routes["/api/seeds"] = token
    start(driver, base + "site/index.html")
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    screen(driver, "play", on_play)
    press(driver, Keys.ARROW_RIGHT, 20)
    # Left held as the reload comes: the recording leaves it held.
    ActionChains(driver).key_down(Keys.ARROW_LEFT).perform()
    after_frames(driver, 90)
    session = driver.execute_script("return skyscreeChecks.boardSession()")
    kept = reload_in_play(driver)
    ActionChains(driver).key_up(Keys.ARROW_LEFT).perform()
    check(kept and played(kept["text"]).endswith(" +2\n") and kept["session"]["token"] == "stand-in",
          f"kept: {kept and played(kept['text'])[-60:]!r}, session {kept and kept['session']}")

    line = take_up(driver, kept)
    check(line.startswith(f"Your game is back as it was, at score {kept['score']}, level {kept['level']}: "
                          "press a key to go on.") and "board" not in line, f"taken up, the line says {line!r}")
    check(status(driver) == "", f"taken up in play, #status says {status(driver)!r}")
    # It holds on the game's picture, running no frames, until a key.
    screen(driver, "play, held", on_play)
    time.sleep(0.5)  # the time frames would run in is what is tried
    check(driver.execute_script("return Module._skyscreeFramesRun()") == 0, "frames ran before the first key")
    now = driver.execute_script("return skyscreeChecks.boardSession()")
    check([now[k] for k in ("token", "key", "seed")] == [session[k] for k in ("token", "key", "seed")],
          f"taken up in session {now}, kept from {session}")
    press(driver, Keys.ARROW_RIGHT, 10)
    check(driver.execute_script("return document.getElementById('resume-line').hidden"),
          "the line about the kept game stayed after the first key")
    # Another tab opened meanwhile does not offer the game this one still plays.
    game = driver.current_window_handle
    driver.switch_to.new_window("tab")
    start(driver, base + "site/index.html")
    time.sleep(3)  # the offer would be up by now
    offer = driver.execute_script("return document.getElementById('resume-line').textContent")
    check(offer == "", f"another tab offers the game in play: {offer!r}")
    driver.close()
    driver.switch_to.window(game)
    driver.execute_cdp_cmd("Target.activateTarget", {"targetId": game})

    # The session's recording goes on from the kept one, byte for byte, the left held there
    # let go at once; it replays to its own end.
    text = driver.execute_script(CLOSED_NOW)
    kept_lines = played(kept["text"])
    check(text.startswith(kept_lines), "the recording does not begin with the kept one's lines")
    live = text[len(kept_lines):].split("\n")[0].split(" ")
    check(int(live[0]) > frames_of(kept["text"]) and "-2" in live[1:],
          f"the first live line {live} after the kept {frames_of(kept['text'])} frames")
    path = os.path.join(args.work, "resumed.rec")
    with open(path, "w") as file:
        file.write(text)
    driver.find_element(By.ID, "recording").send_keys(path)
    verdict = wait_for_status(driver, r"has ended|^skyscree:|error", 60)
    check(verdict.startswith(f"replay dropped/resumed.rec: {frames_of(text)} frames, matches"),
          f"the resumed recording replayed: {verdict!r}")

    # Kept again, its seed given long ago: taken up, the page says it has left the board.
    start(driver, base + "site/index.html")
    aged = driver.execute_async_script(CHANGED, "age", LATE_MS + 3600000)
    check(aged, "the kept game could not be aged")
    line = take_up(driver, kept_when(driver, lambda k: True, "from the resumed session"))
    check("The time away has moved this session off the ranked board: its games can count on the open board."
          in line, f"taken up late, the line says {line!r}")
    press(driver, Keys.SPACE)
    line = wait_for(driver, "return document.getElementById('resume-line').textContent.startsWith('The time') && "
                            "document.getElementById('resume-line').textContent", 5)
    check(line == "The time away has moved this session off the ranked board: its games can count on the "
          "open board.", f"after the first key the line says {line!r}")
    errors = console_errors(driver)
    check(not errors, f"console errors: {errors}")

    # A kept recording the game refuses (spoiled on the device) gets the game's line once and
    # is not offered again.
    start(driver, base + "site/index.html")
    spoiled = driver.execute_async_script(CHANGED, "spoil", "not a recording\n")
    check(spoiled, "the kept game could not be spoiled")
    wait_for(driver, "return document.querySelector('#resume-line button')", 10)
    driver.find_element(By.CSS_SELECTOR, "#resume-line button").click()
    said = wait_for_status(driver, r"^skyscree: ", 20)
    check(said.startswith("skyscree: /resumed.rec:1: not a SKYSCREE recording"), f"a spoiled game taken up: {said!r}")
    deadline = time.monotonic() + 5
    while driver.execute_async_script(KEPT) is not None and time.monotonic() < deadline:
        time.sleep(0.2)
    check(driver.execute_async_script(KEPT) is None, "the spoiled game is still kept")
    print(f"kept {frames_of(kept['text'])} frames; resumed recording {frames_of(text)} frames; {status(driver)!r}",
          flush=True)


def check_board(driver, board, args):
    start(driver, board.base + "index.html")
    score, level = play_to_game_over(driver, lambda: (press(driver, Keys.SPACE), press(driver, Keys.SPACE)))
    submit(driver, "Ann")
    counted_alone(driver, board, "ranked", "the ranked board", ["Ann", score, level])
    sent = driver.execute_script("return skyscreeChecks.boardSession()")

    press(driver, Keys.SPACE)
    screen(driver, "play, the second game", on_play)
    after_frames(driver, 30)
    kept = reload_in_play(driver)
    check(kept and kept["text"].startswith(sent["lastGame"]["text"].rsplit("end frames", 1)[0]),
          "the game kept does not go on from the game sent")
    take_up(driver, kept)
    # Up moves nothing in play: the hero stands still to the end of the game.
    score2, _ = play_to_game_over(driver, lambda: press(driver, Keys.ARROW_UP))
    submit(driver, "Ann")
    counted = wait_for_line(driver, r"^(Counted|Not)", 60)
    wanted = (f"Counted: this game, {score2}, at place 1 on the ranked board." if score2 >= score else
              f"Counted: your best this session, {score}, stays at place 1 on the ranked board (this game: {score2}).")
    check(counted == wanted, f"the game taken up, sent: the page says {counted!r}, not {wanted!r}")
    runs = board.get("api/boards/ranked")["runs"]
    check(len(runs) == 1 and runs[0]["score"] == max(score, score2),
          f"the session taken up is not one run with its better game: {runs}")
    print(f"first game {score}, the one taken up {score2}: {counted!r}", flush=True)


def main():
    parser = arguments({"resume": check_resume, "board": check_board})
    parser.add_argument("--server")
    parser.add_argument("--checker")

    def in_browser(args):
        if args.check == "board":
            board = Board(args.server, args.checker, args.site, args.work, [])
            try:
                with browser(args.work, dialogs=True) as driver:
                    check_board(driver, board, args)
            finally:
                board.stop()
            if failures:
                with open(os.path.join(args.work, "server.log"), errors="replace") as log:
                    sys.stderr.write(log.read()[-3000:])
            return
        root = os.path.join(args.work, "root")
        shutil.copytree(args.site, os.path.join(root, "site"))
        with serving(root) as (server, base), browser(args.work, dialogs=True) as driver:
            check_resume(driver, base, args)
    return run(parser, "skyscree-resume-", in_browser)


if __name__ == "__main__":
    sys.exit(main())
