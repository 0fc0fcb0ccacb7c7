#!/usr/bin/env python3
"""The score server as players and operators meet it: the real skyscree-server, the real
checker and recordings made by the scripted player, with SQLite or with a throw-away
PostgreSQL cluster that this file starts itself (never the machine's own cluster).

  live_test.py --backend sqlite|postgresql --server BIN --checker BIN --make-replay BIN
               --game-dir DIR --replays DIR --csp FILE --version V [unittest options]
"""
import argparse
import http.client
import importlib.util
import json
import os
import pwd
import random
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ARGS = None  # the command line, read before the tests run
PG = None  # the throw-away PostgreSQL cluster, when the back end is postgresql
FRAME_MS = 16
LATE_BOX_MS = 10 * 60 * 1000
FAST_LIMIT = 1000000  # --rate-limit for tests that send many requests
PG_BIN = "/usr/lib/postgresql/15/bin"
# The cluster listens on no TCP port, only on a socket in its own folder, which the port
# merely names (.s.PGSQL.5432): no other cluster can be there, so any number serves.
PG_PORT = 5432


def write_key(path):
    """A board key file as an operator makes one for servers sharing PostgreSQL: owner only."""
    os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write("%064x\n" % random.Random(24).getrandbits(256))
    os.chmod(path, 0o600)
    return path


def wait_for(condition, what, timeout=20.0, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    raise AssertionError("timed out waiting for " + what)


def checker_report(data):
    """The checker's own report on a recording, to compare the server's outcome with."""
    with tempfile.NamedTemporaryFile(suffix=".rec") as f:
        f.write(data)
        f.flush()
        out = subprocess.run([ARGS.checker, "--json", f.name], capture_output=True, text=True)
    return json.loads(out.stdout.splitlines()[0])


def recording(script, seed):
    """A recording made by the scripted player for a seed."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "run.rec")
        subprocess.run([ARGS.make_replay, script, str(seed), path], cwd=ARGS.game_dir,
                       check=True, capture_output=True)
        with open(path, "rb") as f:
            return f.read()


def expected_state(data):
    """The state a run of these bytes ends in on the open board, as the checker sees it."""
    report = checker_report(data)
    return "counted" if report["verdict"] == "matches" and report["games"] else "refused"


def golden(name):
    with open(os.path.join(ARGS.replays, name), "rb") as f:
        return f.read()


class Postgres:
    """A cluster of its own in a temporary folder, reached only through its socket there;
    made with initdb as an unprivileged user when the tests run as root."""

    def __init__(self):
        for tool in ("initdb", "pg_ctl", "psql", "createdb"):
            if not os.access(os.path.join(PG_BIN, tool), os.X_OK):
                raise RuntimeError("PostgreSQL 15 is missing: no " + tool + " in " + PG_BIN)
        self.folder = tempfile.mkdtemp(prefix="skyscree-pg-")
        self.data = os.path.join(self.folder, "data")
        self.port = PG_PORT
        self.user = pwd.getpwuid(os.getuid()).pw_name
        self.prefix = []
        if os.getuid() == 0:
            self.user = "nobody"
            self.prefix = ["runuser", "-u", "nobody", "--"]
            os.chown(self.folder, pwd.getpwnam("nobody").pw_uid, -1)
        os.chmod(self.folder, 0o700)
        self.tool("initdb", "-D", self.data, "--auth=trust", "-U", self.user, "-E", "UTF8",
                  "--no-locale")
        self.start()
        self.tool("createdb", "-h", self.folder, "-p", str(self.port), "board")
        self.url = "postgresql:///board?host=%s&port=%d&user=%s" % (self.folder, self.port,
                                                                     self.user)

    def tool(self, name, *args):
        subprocess.run(self.prefix + [os.path.join(PG_BIN, name)] + list(args), check=True,
                       capture_output=True, cwd="/")

    def start(self):
        options = "-c listen_addresses='' -c unix_socket_directories=%s -p %d -c fsync=on" % (
            self.folder, self.port)
        self.tool("pg_ctl", "-D", self.data, "-o", options, "-w", "-l",
                  os.path.join(self.folder, "log"), "start")

    def stop(self):
        self.tool("pg_ctl", "-D", self.data, "-m", "fast", "-w", "stop")

    def query(self, sql):
        out = subprocess.run(self.prefix + [os.path.join(PG_BIN, "psql"), "-h", self.folder,
                                            "-p", str(self.port), "-d", "board", "-At", "-c",
                                            sql], check=True, capture_output=True, text=True,
                             cwd="/")
        return [line.split("|") for line in out.stdout.splitlines()]

    def remove(self):
        try:
            self.stop()
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)


class Server:
    """One skyscree-server (or --worker) process on the board's database."""

    def __init__(self, data, *extra, worker=False, checker=None, clock=None, env=None):
        self.port = None  # the one the server takes and names, for --port 0
        self.data = data
        command = [ARGS.server, "--data", data, "--checker", checker or ARGS.checker]
        if worker:
            command.append("--worker")
        else:
            command += ["--port", "0"]
        if PG:
            command += ["--database", PG.url]
        if clock:
            command += ["--clock-offset-file", clock]
        command += list(extra)
        # Limits a test does not study are raised out of its way: tests poll and resend.
        for option in ("--read-rate-limit", "--kept-mib-a-day", "--waiting-per-address"):
            if not worker and option not in extra:
                command += [option, str(FAST_LIMIT)]
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT,
                                        env=dict(os.environ, **(env or {})))
        self.name = socket.gethostname() + ":" + str(self.process.pid)
        if not worker:
            wait_for(self.listening, "the server to listen", 10)

    def listening(self):
        """Whether the server has said which port it listens on, which it does once it does."""
        if self.process.poll() is not None:
            raise AssertionError("the server stopped: " + self.output())
        said = re.search(r"^skyscree-server: listening on \S+ port (\d+)$", self.output(), re.M)
        if said:
            self.port = int(said.group(1))
        return bool(said)

    def sockets(self):
        """The sockets the server holds open: its listening one and its connections."""
        folder = "/proc/%d/fd" % self.process.pid
        links = []
        for fd in os.listdir(folder):
            try:
                links.append(os.readlink(os.path.join(folder, fd)))
            except OSError:
                pass  # closed meanwhile
        return sum(link.startswith("socket:") for link in links)

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def request(self, method, path, body=None, headers=None, timeout=10):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            response = conn.getresponse()
            raw = response.read()
            kind = response.getheader("Content-Type", "")
            data = json.loads(raw) if kind.startswith("application/json") else raw
            return response.status, response, data
        finally:
            conn.close()

    def submit(self, data, name="Ann", token=None, timeout=10):
        headers = {"Content-Type": "text/plain"}
        if token:
            headers["X-Seed-Token"] = token
        return self.request("POST", "/api/runs?name=" + name, data, headers, timeout)

    def run(self, run_id):
        return self.request("GET", "/api/runs/" + run_id)[2]

    def settled(self, run_id, timeout=60):
        def done():
            run = self.run(run_id)
            waiting = run.get("extension", {}).get("state") in ("queued", "checking")
            return run if run["state"] in ("counted", "refused") and not waiting else None
        return wait_for(done, "run %s to be checked" % run_id, timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def rows(data, sql):
    """The board's own rows, read (or changed) beside the server."""
    if PG:
        return PG.query(sql)
    db = sqlite3.connect(os.path.join(data, "board.sqlite"), timeout=10)
    try:
        found = [[str(v) for v in row] for row in db.execute(sql).fetchall()]
        db.commit()
        return found
    finally:
        db.close()


def screen_names():
    """The closing line's screen names by their numbers, read from the table of screens by
    the page's own generator (web/page-constants.py)."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    spec = importlib.util.spec_from_file_location("page_constants",
                                                  os.path.join(root, "web", "page-constants.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.screen_names(root)


SCREENS = screen_names()
GAMES = {}  # a recording to the other games another_game made from it


def closed_anew(data):
    """The recording with its closing line made anew from the checker's report on it."""
    lines = data.rstrip(b"\n").split(b"\n")
    closing = lines[-1].decode()
    report = checker_report(data)
    for field, value in (("frames", report["frames"]), ("screen", SCREENS[report["screen"]]),
                         ("level", report["level"]), ("lives", report["lives"]),
                         ("score", report["score"]), ("checksum", report["checksum"])):
        closing = re.sub(field + r" \S+", "%s %s" % (field, value), closing)
    return b"\n".join(lines[:-1] + [closing.encode()]) + b"\n"


def delayed(data, frames, since=0):
    """The recording with every input from frame `since` on taken `frames` later. From 0: the
    same game begun later, since the title draws nothing from the game's random sequence."""
    lines = data.rstrip(b"\n").split(b"\n")
    moved = [lines[0]]
    for line in lines[1:-1]:
        frame, rest = line.split(b" ", 1)
        moved.append(b"%d %s" % (int(frame) + (frames if int(frame) >= since else 0), rest))
    closing = re.sub(r"frames (\d+)", lambda m: "frames %d" % (int(m.group(1)) + frames),
                     lines[-1].decode())
    return closed_anew(b"\n".join(moved + [closing.encode()]) + b"\n")


def delayed_start(data, frames):
    """The recording with PLAY pressed `frames` later on the menu, whose falling rocks draw
    from the game's random sequence: another game."""
    return delayed(data, frames, checker_report(data)["games"][0]["start"])


def another_game(n, data=None):
    """The n-th game (from 0) other than the one in `data` (game-over.rec), with the same seed
    and a finished game: the board counts each game once, so tests that count several runs
    need several games. PLAY later on the menu is another game only once the menu's rocks have
    drawn from the random sequence meanwhile, so each is told from the others by its key."""
    data = data or golden("game-over.rec")
    found = GAMES.setdefault(data, [])  # (frames delayed, recording, key), in order
    frames = found[-1][0] if found else 0
    keys = {game["key"] for game in checker_report(data)["games"]} | {f[2] for f in found}
    while len(found) <= n:
        frames += 1
        if frames > 600:
            raise AssertionError("no other finished game within 600 frames' delay")
        game = delayed_start(data, frames)
        report = checker_report(game)
        if report["verdict"] == "matches" and report["games"] and \
                report["games"][0]["key"] not in keys:
            keys.add(report["games"][0]["key"])
            found.append((frames, game, report["games"][0]["key"]))
    return found[n][1]


def variant(data, n):
    """The recording with its first input moved by n frames: other bytes, still a recording.
    On the title, so the same game begun later: a copy once the first of them counts."""
    lines = data.split(b"\n")
    frame, rest = lines[1].split(b" ", 1)
    lines[1] = str(int(frame) + n).encode() + b" " + rest
    return b"\n".join(lines)


class BoardCase(unittest.TestCase):
    """A fresh data folder (and for PostgreSQL an emptied board) and a clock for each class."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="skyscree-board-")
        cls.data = os.path.join(cls.folder, "data")
        cls.clock = os.path.join(cls.folder, "clock")
        cls.servers = []
        if PG:
            PG.query("DROP TABLE IF EXISTS runs, games, scores")
            write_key(os.path.join(cls.data, "secret.key"))
        cls.move_clock(0)

    @classmethod
    def tearDownClass(cls):
        for server in cls.servers:
            server.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    @classmethod
    def start(cls, *extra, **options):
        server = Server(cls.data, *extra, **options)
        cls.servers.append(server)
        return server

    @classmethod
    def move_clock(cls, ms):
        with open(cls.clock, "w") as f:
            f.write(str(int(ms)))


class Counting(BoardCase):
    """What counts, on which board, and every reason for a refusal."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The day's seed comes from the board's key: a key of its own (as PostgreSQL's servers
        # are given) keeps the daily games the same on every run.
        write_key(os.path.join(cls.data, "secret.key"))
        cls.board = cls.start("--checkers", "2", "--rate-limit", str(FAST_LIMIT),
                              clock=cls.clock)

    def setUp(self):
        self.move_clock(0)

    def token(self, path="/api/seeds"):
        status, _, body = self.board.request("POST", path)
        self.assertEqual(status, 200, body)
        return body

    def test_the_servers_version(self):
        out = subprocess.run([ARGS.server, "--version"], capture_output=True, text=True)
        self.assertEqual(out.stdout.strip(), "skyscree-server " + ARGS.version)

    def test_bad_command_lines_give_one_line_and_status_2(self):
        data = os.path.join(self.folder, "other")
        cases = [["--bogus"], ["--port", "65536"], ["--port", "http"], ["--checkers"],
                 ["--data", "/proc/no-such-folder"], ["--database", "mysql://localhost/board"],
                 ["--database", "postgresql:///board?host=/no-such-folder&port=1"],
                 ["--checker", "/no-such-checker"], ["--site", "/no-such-site"]]
        for case in cases:
            with self.subTest(case):
                out = subprocess.run([ARGS.server, "--data", data, "--port", "0"]
                                     + case, capture_output=True, text=True, timeout=10)
                self.assertEqual(out.returncode, 2)
                self.assertEqual(len(out.stderr.splitlines()), 1, out.stderr)

    def test_a_finished_game_counts_on_the_open_board_with_the_checkers_score(self):
        data = golden("game-over.rec")
        best = max(checker_report(data)["games"], key=lambda g: g["score"])
        status, _, sent = self.board.submit(data, "Ann")
        self.assertEqual(status, 202, sent)
        self.assertRegex(sent["id"], "^[0-9a-f]+$")
        run = self.board.settled(sent["id"])
        self.assertEqual((run["state"], run["board"], run["score"], run["level"]),
                         ("counted", "open", best["score"], best["level"]))
        self.assertGreaterEqual(run["place"], 1)
        _, response, text = self.board.request("GET", "/api/runs/%s.rec" % sent["id"])
        self.assertEqual(text, data)
        self.assertTrue(response.getheader("Content-Type").startswith("text/plain"))
        runs = self.board.request("GET", "/api/boards/open?limit=1000")[2]["runs"]
        listed = [r for r in runs if r["id"] == sent["id"]]
        self.assertEqual(len(listed), 1)
        self.assertEqual((listed[0]["name"], listed[0]["score"], listed[0]["place"]),
                         ("Ann", best["score"], run["place"]))
        self.assertEqual(self.board.submit(data, "Ann")[2]["id"], sent["id"])
        # As curl sends a file: it asks first, with Expect: 100-continue.
        status, _, again = self.board.request(
            "POST", "/api/runs?name=Ann", data, {"Expect": "100-continue"}, timeout=0.9)
        self.assertEqual((status, again["id"]), (202, sent["id"]))

    def test_recordings_that_do_not_replay_to_a_finished_game_are_refused(self):
        data = golden("game-over.rec")
        closing = data.rstrip(b"\n").rsplit(b"\n", 1)[1]
        one_byte = data.replace(closing, closing[:-1] + (b"0" if closing[-1:] != b"0" else b"1"))
        cases = [
            ("ends mid-game", golden("climb-big-rocks.rec"), "no finished game"),
            ("the input that starts the game taken out",
             data.replace(b"\n78 +12 !12\n81 -12", b""), "differs"),
            ("one byte of the closing line", one_byte, "differs"),
            ("a version it cannot check", data.replace(b"version 1.0.0", b"version 0.9.0"),
             "version"),
        ]
        for name, body, reason in cases:
            with self.subTest(name):
                status, _, sent = self.board.submit(body, "Bo")
                self.assertEqual(status, 202, sent)
                run = self.board.settled(sent["id"])
                self.assertEqual((run["state"], run.get("reason")), ("refused", reason))
                self.assertNotIn("score", run)

    def test_a_session_counts_on_the_ranked_board_as_one_run_with_its_better_game(self):
        given = self.token()
        self.assertEqual(given["board"], "ranked")
        first = recording("one-game-over", given["seed"])
        second = recording("two-game-overs", given["seed"])
        games = checker_report(second)["games"]
        self.assertEqual(len(games), 2)
        self.move_clock(checker_report(first)["frames"] * FRAME_MS)
        status, _, sent = self.board.submit(first, "Cy", given["token"])
        self.assertEqual(status, 202, sent)
        run = self.board.settled(sent["id"])
        self.assertEqual((run["state"], run["board"], run["score"]),
                         ("counted", "ranked", games[0]["score"]))
        self.move_clock(checker_report(second)["frames"] * FRAME_MS)
        status, _, again = self.board.submit(second, "Cy", given["token"])
        self.assertEqual((status, again["id"]), (202, sent["id"]))
        run = self.board.settled(sent["id"])
        self.assertEqual((run["state"], run["board"], run["score"]),
                         ("counted", "ranked", max(g["score"] for g in games)))
        # The token again with a recording that does not extend the session's: an input gone.
        lines = second.split(b"\n")
        other = b"\n".join(lines[:2] + lines[3:])
        status, _, stray = self.board.submit(other, "Cy", given["token"])
        self.assertEqual(status, 202, stray)
        self.assertNotEqual(stray["id"], sent["id"])
        self.assertEqual(self.board.settled(stray["id"]).get("reason"), "bad token")
        self.assertEqual(self.board.run(sent["id"])["score"], max(g["score"] for g in games))
        runs = self.board.request("GET", "/api/boards/ranked")[2]["runs"]
        self.assertEqual([r["id"] for r in runs].count(sent["id"]), 1)

    def test_the_daily_seed_tokens_and_time_boxes(self):
        # Every daily token has the day's seed, so one recording serves each case here.
        first, second = self.token("/api/daily"), self.token("/api/daily")
        self.assertEqual(first["seed"], second["seed"])
        self.assertNotEqual(first["token"], second["token"])
        self.assertEqual(first["board"], "daily/" + first["day"])
        self.assertRegex(first["day"], r"^\d{4}-\d\d-\d\d$")
        data = recording("one-game-over", first["seed"])
        play_ms = checker_report(data)["frames"] * FRAME_MS
        forged = first["token"][:-1] + ("0" if first["token"][-1] != "0" else "1")
        # A game counts once: each case that counts plays a game of its own.
        late, kept = another_game(0, data), another_game(1, data)
        cases = [
            # A token that is not the board's says nothing about its board: ranked.
            ("forged", data, forged, play_ms, "refused", "ranked", "bad token", None),
            ("for another seed", data, self.token()["token"], play_ms, "refused", "ranked",
             "bad token", None),
            ("faster than it was played", data, None, play_ms // 2, "refused", first["board"],
             "too fast", None),
            ("after its box", late, None, play_ms + LATE_BOX_MS + 60000, "counted", "open", None,
             "too slow"),
            # Kept on a device past its token's week: not lost, but no longer ranked.
            ("kept for over a week", kept, None, 8 * 24 * 3600 * 1000, "counted", "open", None,
             "expired"),
            ("in its box", data, None, play_ms, "counted", first["board"], None, None),
        ]
        for name, body, token, clock_ms, state, board, reason, note in cases:
            with self.subTest(name):
                self.move_clock(0)
                token = token or self.token("/api/daily")["token"]
                self.move_clock(clock_ms)
                status, _, sent = self.board.submit(body, "Di", token)
                self.assertEqual(status, 202, sent)
                run = self.board.settled(sent["id"])
                self.assertEqual((run["state"], run["board"], run.get("reason"), run.get("note")),
                                 (state, board, reason, note))
                if name == "in its box":
                    runs = self.board.request("GET", "/api/boards/" + board)[2]["runs"]
                    self.assertEqual([r["id"] for r in runs], [sent["id"]])


class BadInput(BoardCase):
    """Whatever a client sends: a clear 4xx or a cut connection, and the server unharmed."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.site = os.path.join(cls.folder, "site")
        os.makedirs(cls.site)
        for name, text in (("index.html", "<p>board</p>"), ("sw.js", "// worker"),
                           ("game.wasm", "\0asm" + "x" * 4000)):
            with open(os.path.join(cls.site, name), "w") as f:
                f.write(text)
        cls.board = cls.start("--site", cls.site, "--rate-limit", str(FAST_LIMIT))

    def assert_unharmed(self):
        status, _, body = self.board.request("GET", "/api/boards/open")
        self.assertEqual(status, 200)
        self.assertIn("runs", body)

    def test_bodies(self):
        rng = random.Random(19)
        data = golden("game-over.rec")
        cases = [
            ("empty", b"", 400),
            ("over 1 MiB", data + b"9" * (1 << 20), 413),
            ("truncated header", data[:12], 400),
            ("binary", bytes(rng.randrange(256) for _ in range(2000)), 400),
            ("a NUL inside", data.replace(b"\n", b"\0", 1), 400),
        ]
        for name, body, expected in cases:
            with self.subTest(name):
                try:
                    status, _, answer = self.board.submit(body)
                    self.assertEqual(status, expected, answer)
                    self.assertIn("error", answer)
                except (ConnectionError, http.client.HTTPException):
                    self.assertEqual(expected, 413, "only an oversized body may be cut off")
        for n in range(40):
            fuzzed = bytearray(data)
            for _ in range(rng.randrange(1, 8)):
                fuzzed[rng.randrange(len(fuzzed))] = rng.randrange(256)
            with self.subTest(fuzz=n):
                status, _, answer = self.board.submit(bytes(fuzzed))
                self.assertIn(status, (202, 400), answer)
        self.assert_unharmed()

    def test_methods_paths_and_queries(self):
        cases = [
            ("GET", "/api/runs", 405), ("DELETE", "/api/runs/00ff", 405),
            ("PUT", "/api/seeds", 405), ("GET", "/api/seeds", 405), ("POST", "/api/boards/open", 405),
            ("GET", "/api/nothing", 404), ("GET", "/api/runs/XYZ", 404),
            ("GET", "/api/runs/00ff", 404), ("GET", "/api/runs/00ff.rec", 404),
            ("GET", "/api/runs/..%2f..%2fsecret.key", 404),
            ("GET", "/api/boards/daily/2026-13", 404), ("GET", "/api/boards/elsewhere", 404),
            ("GET", "/api/boards/open?limit=-1", 400), ("GET", "/api/boards/open?limit=abc", 400),
            ("GET", "/api/boards/open?limit=5000", 400), ("GET", "/api/boards/open?offset=%zz", 400),
            ("POST", "/api/runs?name=%zz", 400),
        ]
        for method, path, expected in cases:
            with self.subTest(method=method, path=path):
                status, response, body = self.board.request(method, path)
                self.assertEqual(status, expected, body)
                self.assertIsInstance(body, dict)
                self.assertTrue(body["error"])
                if status == 405:
                    self.assertTrue(response.getheader("Allow"))
        # A seed request's body is not read: bad JSON there changes nothing.
        status, _, body = self.board.request("POST", "/api/seeds", b"{bad json",
                                             {"Content-Type": "application/json"})
        self.assertEqual(status, 200)
        self.assertIn("token", body)

    def test_names(self):
        data = golden("game-over.rec")
        cases = ["%3Cscript%3Ealert(1)%3C%2Fscript%3E", "x%27)%3B%20DROP%20TABLE%20runs%3B--",
                 "evil%E2%80%AEgnp", "a" * 1000, "", "%20%20", "tab%09here", "%F0%9F%98%80"]
        for name in cases:
            with self.subTest(name=name[:40]):
                status, _, body = self.board.submit(data, name)
                self.assertEqual(status, 400, body)
                self.assertIn("name", body["error"])
        status, _, body = self.board.submit(variant(data, 9), "%20%C3%89mile%20N%C3%BA%C3%B1ez")
        self.assertEqual(status, 202, body)
        self.assertEqual(self.board.run(body["id"])["name"], "Émile Núñez")
        self.assert_unharmed()

    def test_the_site(self):
        with open(ARGS.csp) as f:
            csp = f.read().strip()
        cases = [("/", "text/html", "no-cache"), ("/sw.js", "text/javascript", "no-store"),
                 ("/game.wasm", "application/wasm", "no-cache")]
        for path, kind, cache in cases:
            with self.subTest(path):
                status, response, _ = self.board.request("GET", path)
                self.assertEqual(status, 200)
                self.assertTrue(response.getheader("Content-Type").startswith(kind))
                self.assertEqual(response.getheader("Cache-Control"), cache)
                self.assertEqual(response.getheader("Content-Security-Policy"),
                                 csp + "; frame-ancestors 'none'")
        with open(os.path.join(self.data, "secret.key")) as f:
            key = f.read().strip()
        self.assertEqual(os.stat(os.path.join(self.data, "secret.key")).st_mode & 0o777, 0o600)
        for path in ("/../data/secret.key", "/%2e%2e/data/secret.key", "/.%2e/data/secret.key",
                     "/missing.html"):
            with self.subTest(path):
                status, _, body = self.board.request("GET", path)
                self.assertEqual(status, 404)
                self.assertNotIn(key, json.dumps(body))
        self.assertNotIn(key, self.board.output())

    def test_a_full_queue_and_too_many_connections(self):
        full = self.start("--checkers", "0", "--queue-limit", "2", "--connections", "3")
        data = golden("game-over.rec")
        for n in range(2):
            self.assertEqual(full.submit(variant(data, 200 + n))[0], 202)
        status, response, body = full.submit(variant(data, 202))
        self.assertEqual(status, 503, body)
        self.assertTrue(response.getheader("Retry-After"))
        # Only once the server has let the closed connections go do three idle ones fill it.
        wait_for(lambda: full.sockets() == 1, "the closed connections to be let go")
        idle = [socket.create_connection(("127.0.0.1", full.port)) for _ in range(3)]
        wait_for(lambda: full.sockets() == 4, "the idle connections to be taken")
        status, response, body = full.request("GET", "/api/boards/open")
        self.assertEqual(status, 503, body)
        self.assertTrue(response.getheader("Retry-After"))
        for s in idle:
            s.close()
        wait_for(lambda: full.request("GET", "/api/boards/open")[0] == 200, "a free connection")

    def test_oversized_headers(self):
        try:
            status, _, _ = self.board.request("GET", "/api/boards/open",
                                              headers={"X-Padding": "p" * 9000})
            self.assertEqual(status, 431)
        except (ConnectionError, http.client.HTTPException):
            pass
        self.assert_unharmed()

    def test_a_client_sending_one_byte_a_second_is_cut_off(self):
        slow = socket.create_connection(("127.0.0.1", self.board.port))
        request = b"POST /api/runs?name=Slow HTTP/1.1\r\nHost: x\r\nContent-Length: 400\r\n\r\n"
        started = time.monotonic()
        cut = None
        for i in range(30):
            try:
                slow.sendall(request[i % len(request):i % len(request) + 1])
                slow.settimeout(1.0)
                if slow.recv(1) == b"":
                    cut = time.monotonic() - started
                    break
            except socket.timeout:
                pass
            except OSError:
                cut = time.monotonic() - started
                break
            # Others are served meanwhile.
            self.assertEqual(self.board.request("GET", "/api/boards/open", timeout=2)[0], 200)
        slow.close()
        self.assertIsNotNone(cut, "the slow client was never cut off")
        self.assertLess(cut, 15)

    def test_rate_limits_and_the_trusted_proxy(self):
        limited = self.start("--rate-limit", "3", "--trusted-proxy", "127.0.0.1")
        untrusted = self.start("--rate-limit", "3", "--trusted-proxy", "192.0.2.1")
        for server in (limited, untrusted):
            for _ in range(3):
                self.assertEqual(server.request("POST", "/api/seeds")[0], 200)
            status, response, body = server.request("POST", "/api/seeds")
            self.assertEqual(status, 429, body)
            self.assertGreaterEqual(int(response.getheader("Retry-After")), 1)
        behind = {"X-Real-IP": "203.0.113.7"}
        self.assertEqual(limited.request("POST", "/api/seeds", headers=behind)[0], 200)
        self.assertEqual(untrusted.request("POST", "/api/seeds", headers=behind)[0], 429)
        self.assertEqual(limited.submit(golden("game-over.rec"))[0], 202)


class Faults(BoardCase):
    """Workers killed or stopped mid-job, and submissions racing each other."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.board = cls.start("--checkers", "0", "--lease", "2", "--rate-limit", str(FAST_LIMIT))
        cls.slow = os.path.join(cls.folder, "slow-checker")
        with open(cls.slow, "w") as f:
            f.write("#!/bin/sh\nnice > '%s.nice'\nsleep 3\nexec '%s' \"$@\"\n" % (cls.slow, ARGS.checker))
        os.chmod(cls.slow, 0o755)

    def claimed_by_slow_worker(self, data, env=None):
        slow = self.start("--checkers", "1", "--lease", "2", worker=True, checker=self.slow,
                          env=env)
        sent = self.board.submit(data)[2]
        wait_for(lambda: self.board.run(sent["id"])["state"] == "checking", "a claim")
        return slow, sent["id"]

    def checks(self, run_id):
        return rows(self.data, "SELECT state, checks, checked_by FROM runs WHERE id = '%s'"
                    % run_id)[0]

    def test_a_worker_killed_mid_job(self):
        data = another_game(1)
        temporary = os.path.join(self.folder, "tmp")
        os.makedirs(temporary)
        slow, run_id = self.claimed_by_slow_worker(data, {"TMPDIR": temporary})
        slow.process.kill()
        slow.process.wait()
        self.assertEqual(os.listdir(temporary), [], "the killed worker left files behind")
        other = self.start("--checkers", "1", "--lease", "2", worker=True)
        run = self.board.settled(run_id)
        self.assertEqual(self.checks(run_id), [expected_state(data), "1", other.name])
        other.stop()

    def test_a_worker_stopped_past_its_lease_changes_nothing_when_let_go(self):
        data = another_game(2)
        slow, run_id = self.claimed_by_slow_worker(data)
        slow.process.send_signal(signal.SIGSTOP)
        other = self.start("--checkers", "1", "--lease", "2", worker=True)
        run = self.board.settled(run_id)
        slow.process.send_signal(signal.SIGCONT)
        wait_for(lambda: "the lease ran out" in slow.output(), "the late worker's result", 15)
        # Checks yield the core to the server's answers.
        with open(self.slow + ".nice") as f:
            self.assertEqual(int(f.read()), min(19, os.nice(0) + 10))
        self.assertEqual(self.checks(run_id), [expected_state(data), "1", other.name])
        self.assertEqual(self.board.run(run_id), run)
        other.stop()
        slow.stop()

    def test_identical_submissions_at_once_make_one_run(self):
        data = another_game(3)
        answers = []
        start = threading.Barrier(8)

        def send():
            start.wait()
            answers.append(self.board.submit(data))

        threads = [threading.Thread(target=send) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual({a[0] for a in answers}, {202})
        ids = {a[2]["id"] for a in answers}
        self.assertEqual(len(ids), 1)
        run_id = ids.pop()
        worker = self.start("--checkers", "2", worker=True)
        self.assertEqual(self.board.settled(run_id)["state"], expected_state(data))
        self.assertEqual(rows(self.data, "SELECT COUNT(*), MAX(checks) FROM runs WHERE "
                                         "recording = (SELECT recording FROM runs WHERE id = '%s')"
                              % run_id), [["1", "1"]])
        worker.stop()


def send_until(server, answers, enough, start_n):
    """Sends distinct recordings until enough() holds, keeping every answer."""
    data = golden("game-over.rec")
    n = start_n
    while not enough():
        n += 7
        try:
            status, response, body = server.submit(variant(data, n), timeout=5)
            answers.append((status, response.getheader("Retry-After"), body))
        except (OSError, http.client.HTTPException):
            answers.append((None, None, None))


class SqliteCrash(BoardCase):
    """kill -9 of the server under load: every acknowledged run is there afterwards."""

    def test_killed_under_load(self):
        server = self.start("--checkers", "1", "--rate-limit", str(FAST_LIMIT))
        answers = []
        killed = threading.Event()
        senders = [threading.Thread(target=send_until,
                                    args=(server, answers, killed.is_set, i * 100000))
                   for i in range(4)]
        for t in senders:
            t.start()
        wait_for(lambda: sum(a[0] == 202 for a in answers) >= 20, "runs acknowledged", 60)
        server.process.kill()
        server.process.wait()
        killed.set()
        for t in senders:
            t.join()
        kept = [body["id"] for status, _, body in answers if status == 202]
        db = sqlite3.connect(os.path.join(self.data, "board.sqlite"))
        self.assertEqual(db.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
        db.close()
        again = self.start("--checkers", "1")
        for run_id in kept:
            self.assertEqual(again.request("GET", "/api/runs/" + run_id)[0], 200, run_id)


class PostgresRestart(BoardCase):
    """PostgreSQL restarted while runs arrive: 503 meanwhile, every 202 kept."""

    def test_restarted_while_runs_arrive(self):
        server = self.start("--checkers", "1", "--rate-limit", str(FAST_LIMIT))
        before, during, after = [], [], []
        send_until(server, before, lambda: len(before) >= 5, 0)
        PG.stop()
        try:
            send_until(server, during, lambda: len(during) >= 5, 100000)
        finally:
            PG.start()
        send_until(server, after, lambda: len(after) >= 5, 200000)
        self.assertEqual({a[0] for a in before}, {202})
        for status, retry, body in during:
            self.assertEqual(status, 503, body)
            self.assertTrue(retry)
        self.assertEqual({a[0] for a in after}, {202})
        kept = [body["id"] for status, _, body in before + after]
        for run_id in kept:
            self.assertEqual(server.request("GET", "/api/runs/" + run_id)[0], 200, run_id)
        present = {r[0] for r in PG.query("SELECT id FROM runs")}
        self.assertLessEqual(set(kept), present)


class ManyServers(BoardCase):
    """Two servers and two workers on one PostgreSQL board share its key, seeds and queue."""

    def test_two_servers_two_workers(self):
        first = self.start("--checkers", "0")
        second = self.start("--checkers", "0")
        workers = [self.start("--checkers", "1", worker=True) for _ in range(2)]
        self.assertEqual(first.request("POST", "/api/daily")[2]["seed"],
                         second.request("POST", "/api/daily")[2]["seed"])
        given = first.request("POST", "/api/daily")[2]
        data = recording("one-game-over", given["seed"])
        self.move_clock(0)
        sent = second.submit(data, "Fay", given["token"])[2]
        run = first.settled(sent["id"])
        # No test clock here: the run arrives sooner than it could have been played.
        self.assertEqual((run["state"], run["reason"]), ("refused", "too fast"))
        bodies = [another_game(n) for n in range(6)]
        ids = [second.submit(body)[2]["id"] for body in bodies]
        for run_id, body in zip(ids, bodies):
            self.assertEqual(first.settled(run_id)["state"], expected_state(body))
        checked_by = {r[0] for r in PG.query("SELECT DISTINCT checked_by FROM runs "
                                             "WHERE checked_by IS NOT NULL")}
        self.assertLessEqual(checked_by, {w.name for w in workers})


def run(sqlite_cases, postgresql_cases):
    """Reads the command line and runs the cases for its back end; exits with the verdict."""
    global ARGS, PG
    parser = argparse.ArgumentParser()
    for option in ("backend", "server", "checker", "make-replay", "game-dir", "replays", "csp",
                   "version"):
        parser.add_argument("--" + option, required=True)
    ARGS, rest = parser.parse_known_args()
    for path in ("server", "checker", "make_replay", "game_dir", "replays", "csp"):
        setattr(ARGS, path, os.path.abspath(getattr(ARGS, path)))
    cases = sqlite_cases
    if ARGS.backend == "postgresql":
        PG = Postgres()
        cases = postgresql_cases
    try:
        loader = unittest.TestLoader()
        if rest:
            loader.testNamePatterns = rest
        suite = unittest.TestSuite(loader.loadTestsFromTestCase(c) for c in cases)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        if PG:
            PG.remove()
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)


if __name__ == "__main__":
    # The HTTP side is the same on both back ends: its bad input is sent once, with SQLite.
    run([Counting, Faults, BadInput, SqliteCrash],
        [Counting, Faults, PostgresRestart, ManyServers])
