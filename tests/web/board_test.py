#!/usr/bin/python3
"""The world board in the page: headless Chromium against the real score server, with
SQLite, started here on a free port of 127.0.0.1 and serving the built site.

    board_test.py CHECK --site DIR --server PROGRAM --checker PROGRAM [--replays DIR] [--shots DIR]

CHECK is one of:
  play     a game played by keys to its end, recorded by the page: "Game over: score N,
           level L"; a name with markup typed while the game waits, shown as text and never
           played; submitted, counted on the ranked board with its place; a second game in
           the same session, sent while the server is stopped, is kept and sent when it is
           back, and replaces the run; the top entry watched says matches;
           the boards panel on a desktop (pictures of the line and the panel to DIR)
  phone    the daily game, started from its button, played by touches on a phone's layout
           to its end and counted with its place on today's daily board; the boards panel
           behind its button shows it there (a picture to DIR)
  kept     the server stopped at submit: the run is kept on the device, still there after a
           reload, and sent once the server is back, after its time box (the server's clock
           moved on): it goes to the open board, and the page says so
  limits   a 429 from the server's rate limit and a 503 from its full queue (both set small):
           the run is kept and sent once the server takes it
  watch    a golden replay chosen with "Watch a recording": replayed with its verdict,
           offered to the open board, submitted with a name, counted there with its place
  offline  with the board gone and the network off, the kept site still plays, unranked
Exit status 0 when the check passes, 1 when it fails.
"""
import json
import os
import re
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from pagecheck import (PLAYING, arguments, browser, check, console_errors, control, emulate_phone, failures,
                       network_off, on_menu, press, run, screen, screenshot, start, tap, text_of, wait_for,
                       wait_for_status, wait_for_text)


SEED = 1  # every game's seed, ranked and daily, so that a game stood out lasts about as long each time


class Board:
    """The score server on one port for the whole check, stopped and started again at will."""

    def __init__(self, program, checker, site, work, options):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.base = f"http://127.0.0.1:{self.port}/"
        self.data = os.path.join(work, "board")
        self.clock = os.path.join(work, "clock")
        self.set_clock(0)
        self.command = [program, "--port", str(self.port), "--data", self.data, "--site", site,
                        "--checker", checker, "--test-seed", str(SEED),
                        "--clock-offset-file", self.clock] + options
        self.log = open(os.path.join(work, "server.log"), "ab")
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen(self.command, stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                self.get("api/boards/open")
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("the score server did not start")

    def restart(self, options):
        self.stop()
        self.command = self.command[:self.command.index("--clock-offset-file") + 2] + options
        self.start()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)

    def set_clock(self, offset_ms):
        with open(self.clock, "w") as file:
            file.write(str(offset_ms))

    def get(self, path):
        with urllib.request.urlopen(self.base + path, timeout=5) as answer:
            return json.load(answer)


def wait_for_line(driver, pattern, timeout):
    """Waits until the page's line about the run sent matches pattern; returns it then."""
    return wait_for_text(driver, "#run-state", pattern, timeout)


GAME_OVER = "return document.getElementById('game-over').textContent"
GAME_LIMIT = 240  # seconds: a hero standing still loses three lives in about a minute, rarely more


def play_to_game_over(driver, begin):
    """From the title (or the menu), into play and standing still until the last life goes:
    rocks land on a hero who never moves, and each life starts somewhere new. Returns (score,
    level) from the page's line."""
    before = driver.execute_script(GAME_OVER)
    began = time.monotonic()
    begin()
    text = wait_for(driver, f"const t = document.getElementById('game-over').textContent;"
                            f" return t !== {json.dumps(before)} && t", GAME_LIMIT)
    print(f"{text!r} after {time.monotonic() - began:.1f} s", flush=True)
    found = re.fullmatch(r"Game over: score (\d+), level (\d+)", text or "")
    check(found, f"no game-over line after standing still: {text!r}")
    return (int(found[1]), int(found[2])) if found else (None, None)


def session(driver):
    return driver.execute_script("return window.boardSession()")


def submit(driver, name):
    field = driver.find_element(By.ID, "board-name")
    field.clear()
    field.send_keys(name)
    driver.find_element(By.ID, "board-submit").click()


def counted_alone(driver, board, path, words, entry):
    """The run just sent: the page says it is counted in first place on the board in words,
    and the server's board at path holds it alone, entry being its name, score and level.
    Returns the board's runs."""
    said = wait_for_line(driver, r"^(Counted|Refused|Kept|Not)", 30)
    check(said == f"Counted: place 1 on {words}.", f"after submitting, the page says {said!r}")
    runs = board.get(f"api/boards/{path}")["runs"]
    check([[run["name"], run["score"], run["level"]] for run in runs] == [entry],
          f"the server's {path} board: {runs}, not {entry}")
    return runs


def shot(driver, args, name):
    if args.shots:
        screenshot(driver, os.path.join(args.shots, name))


def open_board(driver, which):
    driver.execute_script(f"document.querySelector('#boards .tab[data-board=\"{which}\"]').click()")
    return wait_for(driver, "const rows = document.querySelectorAll('#boards-table tr');"
                            "return rows.length > 1 && [...rows].slice(1).map((r) =>"
                            " [...r.cells].slice(0, 5).map((c) => c.textContent))", 10)


def check_play(driver, board, args):
    driver.set_window_size(1400, 900)  # wide enough for the panel beside the picture
    start(driver, board.base + "index.html")
    first = session(driver)
    check(first["board"] == "ranked" and first["token"] and int(first["seed"]) == SEED,
          f"no ranked token for the session, on the test's seed: {first}")
    score, level = play_to_game_over(driver, lambda: (press(driver, Keys.SPACE), press(driver, Keys.SPACE)))
    shot(driver, args, "board-game-over.png")

    # A name with markup, typed while the game sits on its menu: the keys are the field's.
    marked = "<img src=x onerror=window.hacked=1>"
    field = driver.find_element(By.ID, "board-name")
    field.click()
    field.send_keys(marked + Keys.SPACE + Keys.ARROW_DOWN + Keys.BACK_SPACE)
    check(field.get_attribute("value") == marked, f"the name field holds {field.get_attribute('value')!r}")
    driver.find_element(By.ID, "board-submit").click()
    refused = wait_for_line(driver, r"^Not sent", 10)
    check(refused.startswith("Not sent: "), f"a name the board refuses: {refused!r}")
    driver.execute_script("document.querySelector('#boards .tab[data-board=\"mine\"]').click()")
    mine = wait_for(driver, "const c = document.querySelector('#boards-table tr:nth-child(2) td:nth-child(2)');"
                            " return c && c.textContent", 10)
    check(mine == marked, f"the name in the player's own games reads {mine!r}, not the name as typed")
    check(driver.execute_script("return document.querySelectorAll('img').length === 0 && !window.hacked"),
          "the name became markup")
    # Nothing typed reached the game: Space would have started a game, the arrow chosen EXIT.
    screen(driver, "menu (PLAY chosen), after the keys typed into the name", on_menu)
    recording = driver.execute_script("return window.boardSession().lastGame.text")
    game_frame = driver.execute_script("return window.boardSession().lastGame.frame")

    submit(driver, "Ann")
    runs = counted_alone(driver, board, "ranked", "the ranked board", ["Ann", score, level])
    first_id = runs[0]["id"] if runs else None

    # A second game in the same session: the longer recording replaces the run.
    score2, _ = play_to_game_over(driver, lambda: press(driver, Keys.SPACE))
    later = driver.execute_script("return window.boardSession().lastGame")
    check(later["text"].startswith(recording.rsplit("end frames", 1)[0]) and later["frame"] > game_frame,
          "the second game's recording does not extend the first's")
    # Sent with the server stopped: kept on the device, and sent once the server is back.
    board.stop()
    driver.find_element(By.ID, "board-submit").click()
    kept = wait_for_line(driver, r"^(Kept|Counted|Refused)", 10)
    check(kept.startswith("Kept on this device: the board cannot be reached."),
          f"with the server stopped the page says {kept!r}")
    board.start()
    counted = wait_for_line(driver, r"^(Counted|Refused)", 40)
    check(counted == "Counted: place 1 on the ranked board.", f"after the second game the page says {counted!r}")
    runs = board.get("api/boards/ranked")["runs"]
    check(len(runs) == 1 and runs[0]["score"] == max(score, score2),
          f"two games of one session are not one run with the better game: {runs}")

    # The panel beside the picture, the player's run marked; the top entry watched.
    rows = open_board(driver, "ranked")
    check(rows and rows[0][1] == "Ann", f"the ranked board in the panel: {rows}")
    check(driver.execute_script("return document.querySelector('#boards-table tr.mine') !== null"),
          "the player's own run is not marked")
    shot(driver, args, "board-desktop.png")
    driver.execute_script("document.querySelector('#boards-table tr:nth-child(2) button').click()")
    wait_for(driver, "return location.search.startsWith('?replay=')", 10)
    watched = driver.execute_script("return new URLSearchParams(location.search).get('replay')")
    check(watched == f"/api/runs/{first_id}.rec", f"Watch replays {watched!r}")
    # The same replay at full speed, for its verdict without waiting out two games.
    driver.get(driver.current_url + "&fast=1")
    said = wait_for_status(driver, r"matches|differs|cut short", 60)
    check(re.search(r"^replay /api/runs/[0-9a-f]+\.rec: \d+ frames, matches", said),
          f"watching the top entry: {said!r}")
    driver.find_element(By.ID, "board-play").click()
    check(re.search(PLAYING, wait_for_status(driver, PLAYING, 20)), "Play does not go back to playing")
    errors = [e for e in console_errors(driver) if "/api/" not in e]
    check(not errors, f"console errors: {errors}")


def utc_day(seconds):
    return time.strftime("%Y-%m-%d", time.gmtime(seconds))


def check_phone(driver, board, args):
    emulate_phone(driver, 390, 844)
    began = time.time()
    start(driver, board.base + "index.html")
    # The daily game, from its button in the boards panel.
    tap(driver, "#boards-button")
    tap(driver, "#daily-button")
    wait_for(driver, "return location.search === '?daily=1' && window.boardSession && window.boardSession().board", 10)
    check(re.search(PLAYING, wait_for_status(driver, PLAYING, 20)), "the daily game did not start")
    daily = session(driver)
    day = daily["day"]
    check(daily["board"] == "daily" and daily["token"] and int(daily["seed"]) == SEED
          and day in (utc_day(began), utc_day(time.time())),
          f"no token for today's daily game, on the test's seed: {daily}")

    score, level = play_to_game_over(driver, lambda: (tap(driver, control(12)), tap(driver, control(12))))
    tap(driver, "#board-name")
    driver.execute_cdp_cmd("Input.insertText", {"text": "Bo"})
    tap(driver, "#board-submit")
    counted_alone(driver, board, f"daily/{day}", f"the daily board of {day}", ["Bo", score, level])
    check(board.get("api/boards/ranked")["runs"] == [], "the daily game is on the ranked board")
    tap(driver, "#boards-button")
    rows = open_board(driver, "daily")
    check(rows and rows[0][1:4] == ["Bo", str(score), str(level)], f"today's daily board on the phone: {rows}")
    note = text_of(driver, "#boards-note")
    check(note == f"Today's daily game ({day}): one seed for everyone.", f"the daily board's note: {note!r}")
    shot(driver, args, "board-phone.png")


def check_kept(driver, board, args):
    start(driver, board.base + "index.html")
    play_to_game_over(driver, lambda: (press(driver, Keys.SPACE), press(driver, Keys.SPACE)))
    board.stop()
    submit(driver, "Cy")
    kept = wait_for_line(driver, r"^Kept", 10)
    check(kept.startswith("Kept on this device"), f"with the server stopped the page says {kept!r}")
    # Nothing is lost on a reload: the page comes back from its kept files, the run still waits.
    driver.refresh()
    check(re.search(PLAYING, wait_for_status(driver, PLAYING, 20)), "no game after a reload without the server")
    waiting = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const r = indexedDB.open('skyscree-board');
        r.onsuccess = () => {
            const all = r.result.transaction('pending').objectStore('pending').getAll();
            all.onsuccess = () => done(all.result.map((run) => run.name));
        };""")
    check(waiting == ["Cy"], f"the runs waiting on the device after the reload: {waiting}")
    # Back, with its clock 11 minutes on: past the run's time box.
    board.set_clock(11 * 60 * 1000)
    board.start()
    sent = wait_for_line(driver, r"^(Counted|Refused|Sent)", 40)
    check(sent == "Sent past its time box: counted on the open board, place 1.",
          f"a run sent after its time box: {sent!r}")
    runs = board.get("api/boards/open")["runs"]
    check(len(runs) == 1 and runs[0]["name"] == "Cy", f"the open board: {runs}")
    check(board.get("api/boards/ranked")["runs"] == [], "a run past its time box is on the ranked board")


def seed_own_game(driver, replays):
    """The player's own games on the device, from a golden replay that ends with a lost game,
    so that the limits can be met without playing."""
    with open(os.path.join(replays, "game-over.rec")) as file:
        text = file.read()
    driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const r = indexedDB.open('skyscree-board', 1);
        r.onsuccess = () => {
            const t = r.result.transaction('best', 'readwrite');
            t.objectStore('best').put({text: arguments[0], score: 1, level: 1, date: new Date().toISOString(),
                                       seed: 0, board: 'unranked'});
            t.oncomplete = () => done();
        };""", text)


def send_own_game(driver):
    driver.execute_script("document.querySelector('#boards-button').click();"
                          "document.querySelector('#boards .tab[data-board=\"mine\"]').click()")
    wait_for(driver, "return document.querySelector('#boards-table td button')", 5)
    driver.execute_script("[...document.querySelectorAll('#boards-table td button')].pop().click()")


def check_limits(driver, board, args):
    start(driver, board.base + "index.html")
    seed_own_game(driver, args.replays)
    # 429: this address's runs for the minute used up (the server checks the limit first).
    for _ in range(LIMIT + 1):
        try:
            urllib.request.urlopen(urllib.request.Request(board.base + "api/runs?name=x", b"", method="POST"))
        except urllib.error.HTTPError as error:
            if error.code == 429:
                break
    send_own_game(driver)  # asks for a name first
    driver.find_element(By.ID, "board-name").send_keys("Di" + Keys.ENTER)
    kept = wait_for_line(driver, r"^(Kept|Counted|Refused|Not)", 10)
    check(kept.startswith("Kept on this device: the board asks for a pause."), f"after a 429: {kept!r}")
    counted = wait_for_line(driver, r"^(Counted|Refused|Not)", 30)
    check(counted == "Counted: place 1 on the open board.", f"once the 429 has passed: {counted!r}")
    # 503: the queue full, with nothing checking it; the server back with its checkers empties it.
    board.restart(["--rate-limit", str(LIMIT), "--queue-limit", "1", "--checkers", "0"])
    with open(os.path.join(args.replays, "pause-select.rec"), "rb") as file:
        urllib.request.urlopen(urllib.request.Request(board.base + "api/runs?name=Ed", file.read(),
                                                      method="POST"))
    send_own_game(driver)
    kept = wait_for_line(driver, r"^(Kept|Counted|Refused|Not)", 10)
    check(kept.startswith("Kept on this device: the board is busy."), f"after a 503: {kept!r}")
    board.restart(["--rate-limit", str(LIMIT), "--queue-limit", "1"])
    counted = wait_for_line(driver, r"^(Counted|Refused|Not)", 30)
    check(counted == "Counted: place 1 on the open board.", f"once the 503 has passed: {counted!r}")
    names = [run["name"] for run in board.get("api/boards/open")["runs"]]
    check(names.count("Di") == 1, f"the same file sent twice is not one run: {names}")


def check_watch(driver, board, args):
    # A golden replay chosen with "Watch a recording": the page replays it with its verdict
    # and offers it to the open board.
    path = os.path.join(args.replays, "game-over.rec")
    with open(path) as file:
        closing = re.search(r"^end frames (\d+) .* level (\d+) .* score (\d+) ", file.read(), re.M)
    frames, level, score = (int(n) for n in closing.groups())
    start(driver, board.base + "index.html")
    driver.find_element(By.ID, "recording").send_keys(os.path.abspath(path))
    replaying = wait_for_status(driver, r"^Replaying ", 20)
    check(replaying == "Replaying dropped/game-over.rec…", f"after choosing the recording #status says {replaying!r}")
    # The same replay at full speed, for its verdict without waiting out the game.
    driver.get(driver.current_url + "&fast=1")
    said = wait_for_status(driver, r"matches|differs|cut short|^skyscree:", 60)
    check(said.startswith(f"replay dropped/game-over.rec: {frames} frames, matches"),
          f"watching the chosen recording: {said!r}")
    offered = wait_for(driver, "return !document.getElementById('board-offer').hidden &&"
                               " document.getElementById('board-submit').textContent", 5)
    check(offered == "Submit to the open board", f"after the verdict the page offers {offered!r}")
    submit(driver, "Fay")
    counted_alone(driver, board, "open", "the open board", ["Fay", score, level])


def check_offline(driver, board, args):
    start(driver, board.base + "index.html")
    wait_for(driver, "return navigator.serviceWorker.controller !== null", 10)
    board.stop()
    network_off(driver)
    driver.refresh()
    check(re.search(PLAYING, wait_for_status(driver, PLAYING, 20)), "offline, the kept site does not play")
    check(session(driver)["token"] is None, "offline, the session has a token")
    press(driver, Keys.SPACE)
    press(driver, Keys.SPACE)
    driver.find_element(By.ID, "boards-button").click()
    caption = wait_for(driver, "const c = document.querySelector('#boards-table caption'); return c && c.textContent", 10)
    check(caption == "The board cannot be reached now.", f"offline, the boards panel says {caption!r}")


CHECKS = {"play": check_play, "phone": check_phone, "kept": check_kept, "limits": check_limits,
          "watch": check_watch, "offline": check_offline}
LIMIT = 20  # seeds, and runs, a minute for each address in the limits check
OPTIONS = {"limits": ["--rate-limit", str(LIMIT)]}


def main():
    parser = arguments(CHECKS)
    parser.add_argument("--server", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--shots")

    def against_board(args):
        board = Board(args.server, args.checker, args.site, args.work, OPTIONS.get(args.check, []))
        try:
            with browser(args.work) as driver:
                CHECKS[args.check](driver, board, args)
        finally:
            board.stop()
        if failures:
            with open(os.path.join(args.work, "server.log"), errors="replace") as log:
                sys.stderr.write(log.read()[-3000:])
    return run(parser, "skyscree-board-", against_board)


if __name__ == "__main__":
    sys.exit(main())
