#!/usr/bin/python3
"""The world board in the page: headless Chromium against the real score server, with
SQLite, started here on a free port of 127.0.0.1 and serving the built site.

    board_test.py CHECK --site DIR --server PROGRAM --checker PROGRAM [--replays DIR] [--shots DIR]

CHECK is one of:
  play     the line says before play that the session plays for the ranked board; a game
           played by keys to its end, recorded by the page: "Game over: score N, level L,
           for the ranked board"; a name with markup typed while the game waits, shown as
           text and never played; sent, counted on the ranked board with its place; the
           line clears as the second game starts; that game, sent while the server is
           stopped, is kept and sent when it is back, and the verdict says which game of the
           session counts, and offers to watch the run and its link; "Mine" shows both games
           by date and time, with the name they were sent with and no send button, and where
           each stands as the board has it now: the best on the ranked board with its place,
           the other on no board, since a session counts its best game; the open panel shows another device's run
           without a reload, and asks no more after the run decided; the top entry watched
           by its link, whose game it is, the link copied and opened, to the end of the game
           that counted: its score matched over its last picture, the session's other game a
           button away; pictures of the line, the panel and watching to DIR
  phone    the daily game, started from its button, played by touches on a phone's layout
           in Auckland's time: the line and the panel say it is the board's UTC day and when
           the next starts in the player's time; counted with its place on today's daily
           board; the boards panel behind its button shows it there (pictures to DIR)
  kept     the server stopped at submit: the run is kept on the device, still there after a
           reload, where the line says the board cannot be reached, and sent once the server
           is back, after its time box (the server's clock moved on): it goes to the open
           board, and the page says so
  limits   a 429 from the server's rate limit and a 503 from its full queue (both set small):
           the run is kept and sent once the server takes it
  watch    a golden replay chosen with "Watch a recording", watched at 4×: replayed with its
           verdict, its score matched, offered to the open board, sent with a name, counted
           there with its place
  offline  with the board gone and the network off, the kept site still plays, unranked, and
           says so before play
Exit status 0 when the check passes, 1 when it fails.
"""
import datetime
import json
import os
import re
import subprocess
import sys
import time
import urllib.error
import urllib.request
import zoneinfo

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from pagecheck import (BLACK, PLAYING, arguments, browser, canvas565, check, console_errors, control,
                       emulate_phone, failures, network_off, on_menu, press, run, screen, screenshot, start, tap,
                       text_of, wait_for, wait_for_status, wait_for_text)


SEED = 1  # every game's seed, ranked and daily, so that a game stood out lasts about as long each time


class Board:
    """The score server on one port for the whole check, stopped and started again at will."""

    def __init__(self, program, checker, site, work, options):
        self.data = os.path.join(work, "board")
        self.clock = os.path.join(work, "clock")
        self.set_clock(0)
        # The first start takes any free port and says which; the page's origin, and with it
        # what it keeps on the device, stays that port's through every restart.
        self.command = [program, "--port", "0", "--data", self.data, "--site", site,
                        "--checker", checker, "--test-seed", str(SEED),
                        "--clock-offset-file", self.clock] + options
        self.log_path = os.path.join(work, "server.log")
        self.log = open(self.log_path, "ab")
        self.process = None
        self.start()
        self.command[self.command.index("--port") + 1] = str(self.port)
        self.base = f"http://127.0.0.1:{self.port}/"

    def start(self):
        logged = self.log.tell()
        self.process = subprocess.Popen(self.command, stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            with open(self.log_path, "rb") as log:
                log.seek(logged)
                said = re.search(rb"skyscree-server: listening on \S+ port (\d+)", log.read())
            if said:
                self.port = int(said.group(1))
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError("the score server did not start (see %s)" % self.log_path)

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
NO_BOARD = "The board cannot be reached: your games can still go on the open board."
GAME_LIMIT = 240  # seconds: a hero standing still loses three lives in about a minute, rarely more


def later_game_over(args):
    """game-over.rec with PLAY 40 frames later on the menu, after its falling rocks drew from
    the game's random sequence: another device's game. The kept file's own is the game a
    player standing still plays after PLAY on the menu at once, which the board counts once.
    EXIT on the menu after its end, and its closing line, come from the checker's reports."""
    with open(os.path.join(args.replays, "game-over.rec"), "rb") as file:
        lines = file.read().decode().rstrip("\n").split("\n")
    played = lines[:3] + ["118 +12 !12", "121 -12"]

    def report(end, frames):
        out = subprocess.run([args.checker, "--json", "-"], capture_output=True, text=True,
                             input="\n".join(played + end) + "\n" + re.sub(r"frames \d+", "frames %d" % frames,
                                                                          lines[-1]) + "\n")
        return json.loads(out.stdout.splitlines()[0])
    over = report([], 20000)["games"][0]["frame"]
    exit_lines = ["%d +4 !4" % (over + 31), "%d -4" % (over + 34), "%d +12 !12" % (over + 38)]
    ended = report(exit_lines, over + 38)
    closing = re.sub(r"frames \d+", "frames %d" % (over + 38), lines[-1])
    for field in ("score", "checksum"):
        closing = re.sub(field + r" \S+", "%s %s" % (field, ended[field]), closing)
    return ("\n".join(played + exit_lines + [closing]) + "\n").encode()


def play_to_game_over(driver, begin, board="the ranked board"):
    """From the title (or the menu), into play and standing still until the last life goes:
    rocks land on a hero who never moves, and each life starts somewhere new. The line names
    the board the game is for. Returns (score, level) from the page's line."""
    before = driver.execute_script(GAME_OVER)
    began = time.monotonic()
    begin()
    text = wait_for(driver, f"const t = document.getElementById('game-over').textContent;"
                            f" return t !== {json.dumps(before)} && t", GAME_LIMIT)
    print(f"{text!r} after {time.monotonic() - began:.1f} s", flush=True)
    found = re.fullmatch(r"Game over: score (\d+), level (\d+), for (.*)", text or "")
    check(found and found[3] == board, f"no game-over line for {board} after standing still: {text!r}")
    return (int(found[1]), int(found[2])) if found else (None, None)


def session(driver):
    return driver.execute_script("return skyscreeChecks.boardSession()")


def submit(driver, name):
    field = driver.find_element(By.ID, "board-name")
    field.clear()
    field.send_keys(name)
    driver.find_element(By.ID, "board-submit").click()


def counted_alone(driver, board, path, words, entry):
    """The run just sent: the page says this game is counted in first place on the board in
    words, and the server's board at path holds it alone, entry being its name, score and
    level. Returns the board's runs."""
    said = wait_for_line(driver, r"^(Counted|Kept|Not)", 30)
    check(said == f"Counted: this game, {entry[1]}, at place 1 on {words}.", f"after sending, the page says {said!r}")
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


def run_requests(driver, run_id):
    """How many times the page has asked the server after the run."""
    return driver.execute_script("return performance.getEntriesByType('resource').filter((e) =>"
                                 " new URL(e.name).pathname === '/api/runs/' + arguments[0]).length", run_id)


def check_play(driver, board, args):
    driver.set_window_size(1280, 800)  # wide enough for the panel beside the picture
    start(driver, board.base + "index.html")
    driver.execute_script("performance.setResourceTimingBufferSize(100000)")  # every question to the board
    first = session(driver)
    check(first["board"] == "ranked" and first["token"] and int(first["seed"]) == SEED,
          f"no ranked token for the session, on the test's seed: {first}")
    before = text_of(driver, "#game-over")
    check(before == "This session plays for the ranked board.", f"before the first game the line says {before!r}")
    score, level = play_to_game_over(driver, lambda: (press(driver, Keys.SPACE), press(driver, Keys.SPACE)))
    shot(driver, args, "board-game-over.png")

    # A name with markup, typed while the game sits on its menu: the keys are the field's.
    marked = "<img src=x onerror=window.hacked=1>"
    field = driver.find_element(By.ID, "board-name")
    field.click()
    field.send_keys(marked + Keys.SPACE + Keys.ARROW_DOWN + Keys.BACK_SPACE)
    check(field.get_attribute("value") == marked, f"the name field holds {field.get_attribute('value')!r}")
    check(driver.find_element(By.ID, "board-submit").text == "Send to the ranked board",
          "the game over does not offer the ranked board")
    driver.find_element(By.ID, "board-submit").click()
    refused = wait_for_line(driver, r"^Not sent", 10)
    check(refused.startswith("Not sent: "), f"a name the board refuses: {refused!r}")
    check(driver.execute_script("return document.querySelectorAll('img').length === 0 && !window.hacked"),
          "the name became markup")
    # Nothing typed reached the game: Space would have started a game, the arrow chosen EXIT.
    screen(driver, "menu (PLAY chosen), after the keys typed into the name", on_menu)
    recording = driver.execute_script("return skyscreeChecks.boardSession().lastGame.text")
    game_frame = driver.execute_script("return skyscreeChecks.boardSession().lastGame.frame")

    submit(driver, "Ann")
    runs = counted_alone(driver, board, "ranked", "the ranked board", ["Ann", score, level])
    first_id = runs[0]["id"] if runs else None
    # The verdict offers the run at once: to watch, and its link.
    shared = wait_for(driver, "return [...document.querySelectorAll('#run-share button')].map((b) => b.textContent)", 5)
    check(shared == ["Watch", "Copy link"], f"the counted run's verdict offers {shared}")

    first_line = text_of(driver, "#board-line")
    # A second game in the same session: the line about the first goes as it starts, its
    # offer too, and the longer recording replaces the run.
    def second_game():
        press(driver, Keys.SPACE)
        cleared = wait_for(driver, "return !document.getElementById('game-over').textContent &&"
                                   " !document.getElementById('run-state').textContent &&"
                                   " document.getElementById('board-offer').hidden", 5)
        check(cleared, f"as the second game starts the line still says {text_of(driver, '#board-line')!r}"
                       f" (after the first: {first_line!r})")
    score2, _ = play_to_game_over(driver, second_game)
    later = driver.execute_script("return skyscreeChecks.boardSession().lastGame")
    check(later["text"].startswith(recording.rsplit("end frames", 1)[0]) and later["frame"] > game_frame,
          "the second game's recording does not extend the first's")
    # Sent with the server stopped: kept on the device, and sent once the server is back.
    board.stop()
    driver.find_element(By.ID, "board-submit").click()
    kept = wait_for_line(driver, r"^(Kept|Counted|Refused)", 10)
    check(kept.startswith("Kept on this device: the board cannot be reached."),
          f"with the server stopped the page says {kept!r}")
    board.start()
    counted = wait_for_line(driver, r"^(Counted|Not)", 40)
    best = max(score, score2)
    wanted = (f"Counted: this game, {score2}, at place 1 on the ranked board." if score2 >= score else
              f"Counted: your best this session, {score}, stays at place 1 on the ranked board (this game: {score2}).")
    check(counted == wanted, f"after the second game the page says {counted!r}, not {wanted!r}")
    shot(driver, args, "board-verdict.png")
    runs = board.get("api/boards/ranked")["runs"]
    check(len(runs) == 1 and runs[0]["score"] == best,
          f"two games of one session are not one run with the better game: {runs}")

    # The player's own games: both counted there, by date and time, as sent; none to send.
    rows = open_board(driver, "mine")
    check(sorted(int(r[2]) for r in rows) == sorted([score, score2]) and
          all(re.fullmatch(r"\d{4}-\d\d-\d\d\d\d:\d\d", r[0]) and r[1] == "Ann" for r in rows),
          f"the player's own games: {rows}")
    places = driver.execute_script("return [...document.querySelectorAll('#boards-table tr')].slice(1).map((r) =>"
                                   " [r.querySelector('.counted') && r.querySelector('.counted').textContent,"
                                   " r.querySelectorAll('button').length])")
    # As the board has it now: the session counts its best game (the first of it), the other on no board.
    check(places == [["On the ranked board, place 1", 1],
                     [f"Counted on no board: its session counts its best game, {best}", 1]],
          f"the own games' standing and buttons: {places}")
    shot(driver, args, "board-mine.png")

    # The panel beside the picture, the player's run marked; another device's run shows
    # without a reload, and the page has stopped asking after its run once decided.
    rows = open_board(driver, "ranked")
    check(rows and rows[0][1] == "Ann", f"the ranked board in the panel: {rows}")
    check(driver.execute_script("return document.querySelector('#boards-table tr.mine') !== null"),
          "the player's own run is not marked")
    shot(driver, args, "board-desktop.png")
    asked = run_requests(driver, first_id)
    driver.execute_script("document.querySelector('#boards .tab[data-board=\"open\"]').click()")
    urllib.request.urlopen(urllib.request.Request(board.base + "api/runs?name=Gus", later_game_over(args),
                                                  method="POST"))
    shown = wait_for(driver, "return [...document.querySelectorAll('#boards-table td')].some((c) =>"
                             " c.textContent === 'Gus')", 60)
    check(shown, "another device's run does not show in the open panel")
    check(run_requests(driver, first_id) == asked, "the page still asks after its run once it is decided")

    # The top entry watched by its link: whose game it is; the link copied and opened.
    driver.execute_script("document.querySelector('#boards .tab[data-board=\"ranked\"]').click()")
    open_board(driver, "ranked")
    driver.execute_script("document.querySelector('#boards-table tr:nth-child(2) button').click()")
    check(wait_for(driver, f"return location.search === '?run={first_id}'", 10),
          f"Watch goes to {driver.current_url}, not the run's link")
    whose = f"Watching Ann's game: score {best}, level "
    said = wait_for_text(driver, "#watching-who", "^Watching Ann", 10)
    check(said.startswith(whose) and said.endswith(", place 1 on the ranked board."),
          f"watching the top entry, the line says {said!r}")
    driver.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": board.base.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    driver.find_element(By.ID, "watching-copy").click()
    link = f"{board.base}index.html?run={first_id}"
    note = wait_for_text(driver, "#watching-link", "link", 5)
    check(note.strip() == f"Link copied: {link}", f"Copy link says {note!r}")
    copied = driver.execute_async_script("navigator.clipboard.readText().then(arguments[0], () => arguments[0](null))")
    check(copied == link, f"the link copied is {copied!r}")
    driver.get(link)
    said = wait_for_text(driver, "#watching-who", "^Watching Ann", 20)
    check(said.startswith(whose), f"the link opens on {said!r}")
    shot(driver, args, "board-watching.png")
    driver.find_element(By.CSS_SELECTOR, '#watching-speed [data-speed="0"]').click()
    said = wait_for_status(driver, r"has ended|differs|cut short", 60)
    check(said.startswith("The replay has ended."), f"watching the top entry: {said!r}")
    ended = wait_for_text(driver, "#watching-who", "replayed", 5)
    check(ended == f"Ann's game replayed to its score: {best}.", f"at the replay's end the line says {ended!r}")
    picture = canvas565(driver)
    check(sum(value != BLACK for value in picture) > 1000, "the replay ends on a black picture")
    shot(driver, args, "board-watched.png")
    buttons = driver.execute_script("return [...document.querySelectorAll('#lines button')]"
                                    ".filter((b) => b.offsetParent).map((b) => b.textContent)")
    # The session's two games: the other one is a button away.
    check(buttons in (["Play again", "Previous game", "Copy link"], ["Play again", "Next game", "Copy link"]),
          f"at the replay's end the buttons are {buttons}")
    driver.find_element(By.CSS_SELECTOR, "#status button").click()
    check(re.search(PLAYING, wait_for_status(driver, PLAYING, 20)), "Play again does not go back to playing")
    errors = [e for e in console_errors(driver) if "/api/" not in e]
    check(not errors, f"console errors: {errors}")


def utc_day(seconds):
    return time.strftime("%Y-%m-%d", time.gmtime(seconds))


def daily_timing(text, zone, day):
    """Whether text says when the daily game after day's starts (midnight UTC), in the time of
    zone, or that it has begun."""
    start = datetime.datetime.fromisoformat(day).replace(tzinfo=datetime.timezone.utc) + datetime.timedelta(days=1)
    minutes = (start - datetime.datetime.now(datetime.timezone.utc)).total_seconds() / 60
    if minutes <= 1:
        return "the next daily game has begun" in text or "next daily game in 1 min" in text
    said = re.search(r"next daily game in (?:(\d+) h )?(\d+) min, at (\d\d:\d\d) your time", text)
    return (said and said[3] == start.astimezone(zoneinfo.ZoneInfo(zone)).strftime("%H:%M")
            and abs(int(said[1] or 0) * 60 + int(said[2]) - minutes) <= 2)


def check_phone(driver, board, args):
    emulate_phone(driver, 390, 844)
    # In Auckland, where the board's UTC day is often yesterday.
    zone = "Pacific/Auckland"
    driver.execute_cdp_cmd("Emulation.setTimezoneOverride", {"timezoneId": zone})
    began = time.time()
    start(driver, board.base + "index.html")
    # The daily game, from its button in the boards panel.
    tap(driver, "#boards-button")
    tap(driver, "#daily-button")
    wait_for(driver, "return location.search === '?daily=1' && window.skyscreeChecks &&"
                     " skyscreeChecks.boardSession().board", 10)
    check(re.search(PLAYING, wait_for_status(driver, PLAYING, 20)), "the daily game did not start")
    daily = session(driver)
    day = daily["day"]
    check(daily["board"] == "daily" and daily["token"] and int(daily["seed"]) == SEED
          and day in (utc_day(began), utc_day(time.time())),
          f"no token for today's daily game, on the test's seed: {daily}")
    before = text_of(driver, "#game-over")
    check(before.startswith(f"This session plays for the daily game of {day}, a day of the board's clock in UTC; ")
          and daily_timing(before, zone, day), f"before the daily game the line says {before!r}")

    action = control("ActionFirst")
    score, level = play_to_game_over(driver, lambda: (tap(driver, action), tap(driver, action)),
                                     f"the daily game of {day}")
    tap(driver, "#board-name")
    driver.execute_cdp_cmd("Input.insertText", {"text": "Bo"})
    tap(driver, "#board-submit")
    counted_alone(driver, board, f"daily/{day}", f"the daily board of {day}", ["Bo", score, level])
    shot(driver, args, "board-phone-verdict.png")
    check(board.get("api/boards/ranked")["runs"] == [], "the daily game is on the ranked board")
    tap(driver, "#boards-button")
    rows = open_board(driver, "daily")
    check(rows and rows[0][1:4] == ["Bo", str(score), str(level)], f"today's daily board on the phone: {rows}")
    note = text_of(driver, "#boards-note")
    check(note.startswith(f"The daily game of {day}, a day of the board's clock in UTC: one seed for everyone; ")
          and daily_timing(note, zone, day), f"the daily board's note: {note!r}")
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
    said = wait_for_text(driver, "#game-over", "^The board", 10)
    check(said == NO_BOARD, f"without the server the line says {said!r}")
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
    sent = wait_for_line(driver, r"^(Counted|Not)", 40)
    check(re.fullmatch(r"Counted: this game, \d+, at place 1 on the open board \(it was sent more than 10 minutes"
                       r" after its play could have ended\)\.", sent), f"a run sent after its time box: {sent!r}")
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
            t.objectStore('best').put({text: arguments[0], score: 34, level: 1, date: new Date().toISOString(),
                                       seed: 0, board: 'unranked'});
            t.oncomplete = () => done();
        };""", text)


def send_own_game(driver):
    driver.execute_script("document.querySelector('#boards-button').click();"
                          "document.querySelector('#boards .tab[data-board=\"mine\"]').click()")
    sending = "return [...document.querySelectorAll('#boards-table td button')].find((b) =>" \
              " b.textContent === 'Send to the open board')"
    wait_for(driver, sending, 5)
    driver.execute_script(sending + ".click()")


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
    kept = wait_for_line(driver, r"^(Kept|Counted|Not)", 10)
    check(kept.startswith("Kept on this device: the board asks for a pause."), f"after a 429: {kept!r}")
    counted = wait_for_line(driver, r"^(Counted|Not)", 30)
    check(counted == "Counted: this game, 34, at place 1 on the open board.", f"once the 429 has passed: {counted!r}")
    # The same file again, kept twice on the device: the counted one has nothing to send.
    seed_own_game(driver, args.replays)
    # 503: the queue full, with nothing checking it; the server back with its checkers empties it.
    board.restart(["--rate-limit", str(LIMIT), "--queue-limit", "1", "--checkers", "0"])
    with open(os.path.join(args.replays, "pause-select.rec"), "rb") as file:
        urllib.request.urlopen(urllib.request.Request(board.base + "api/runs?name=Ed", file.read(),
                                                      method="POST"))
    send_own_game(driver)
    kept = wait_for_line(driver, r"^(Kept|Counted|Not)", 10)
    check(kept.startswith("Kept on this device: the board is busy."), f"after a 503: {kept!r}")
    board.restart(["--rate-limit", str(LIMIT), "--queue-limit", "1"])
    counted = wait_for_line(driver, r"^(Counted|Not)", 30)
    check(counted == "Counted: this game, 34, at place 1 on the open board.", f"once the 503 has passed: {counted!r}")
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
    said = text_of(driver, "#watching-who")
    check(said == f"Watching the recording game-over.rec: score {score}.", f"watching, the line says {said!r}")
    # Four times as fast: the same frames, the same verdict.
    driver.find_element(By.CSS_SELECTOR, '#watching-speed [data-speed="4"]').click()
    said = wait_for_status(driver, r"matches|differs|cut short|^skyscree:", 60)
    check(said.startswith(f"replay dropped/game-over.rec: {frames} frames, matches"),
          f"watching the chosen recording at 4x: {said!r}")
    ended = text_of(driver, "#watching-who")
    check(ended == f"The recording game-over.rec replayed to its score: {score}.",
          f"at its end the line says {ended!r}")
    offered = wait_for(driver, "return !document.getElementById('board-offer').hidden &&"
                               " document.getElementById('board-submit').textContent", 5)
    check(offered == "Send to the open board", f"after the verdict the page offers {offered!r}")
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
    said = wait_for_text(driver, "#game-over", "^The board", 10)
    check(said == NO_BOARD, f"offline, before play the line says {said!r}")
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
