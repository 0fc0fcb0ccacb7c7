"""Attacks on what counts: copied games, seeds searched offline, extensions that would undo a
counted run, and a database that stops answering."""
import os
import re
import signal
import socket
import threading
import time

import live_test
from live_test import (BoardCase, FAST_LIMIT, FRAME_MS, another_game, checker_report,
                       closed_anew, delayed, golden, recording, variant, wait_for)


def frames_of(data):
    report = checker_report(data)
    assert "frames" in report, (report, data[:300])
    return report["frames"]


class TimedBoard(BoardCase):
    """A server whose every token has seed 1, the golden recordings' seed, on a test clock."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.board = cls.start("--checkers", "2", "--rate-limit", str(FAST_LIMIT),
                              "--test-seed", "1", clock=cls.clock)

    def token(self, path="/api/seeds"):
        """A token issued now, with the clock then moved on by nothing yet."""
        self.move_clock(0)
        status, _, body = self.board.request("POST", path)
        self.assertEqual(status, 200, body)
        return body["token"]

    def played(self, data, token, name, late_ms=0):
        """Sends `data` as if played in real time since `token` (plus `late_ms`)."""
        self.move_clock(frames_of(data) * FRAME_MS + late_ms)
        status, _, sent = self.board.submit(data, name, token)
        self.assertEqual(status, 202, sent)
        return self.board.settled(sent["id"])

    def session(self, data):
        """`data` without its last input, EXIT on the menu, after which nothing can follow."""
        lines = data.rstrip(b"\n").split(b"\n")
        return closed_anew(b"\n".join(lines[:-2] + lines[-1:]) + b"\n")

    def extended(self, data, frames):
        """`data` played on for `frames` more frames on the menu, closed anew: a later
        recording of the same session."""
        lines = data.rstrip(b"\n").split(b"\n")
        total = frames_of(data) + frames
        closing = lines[-1].replace(b"frames %d " % frames_of(data), b"frames %d " % total)
        return closed_anew(b"\n".join(lines[:-1] + [b"%d +4" % (total - 3),
                                                    b"%d -4" % (total - 2), closing]) + b"\n")

    def board_ids(self, name):
        return [r["id"] for r in self.board.request("GET", "/api/boards/" + name)[2]["runs"]]


def dressed(data, added=(), since=None, by=0):
    """The recording with the input lines `added` put in among its own by frame (after those
    of the same frame), every frame from `since` on later by `by`, closed anew."""
    lines = data.rstrip(b"\n").split(b"\n")
    moved = []
    for line in lines[1:-1]:
        frame, rest = line.split(b" ", 1)
        later = by if since is not None and int(frame) >= since else 0
        moved.append((int(frame) + later, rest))
    merged = sorted(moved + [(int(f), r) for f, r in (a.split(b" ", 1) for a in added)],
                    key=lambda item: item[0])
    closing = re.sub(rb"frames (\d+)", lambda m: b"frames %d" % (int(m.group(1)) + by),
                     lines[-1])
    return closed_anew(b"\n".join([lines[0]] + [b"%d %s" % item for item in merged] +
                                  [closing]) + b"\n")


def paused(data, at, frames):
    """A pause of `frames` frames from frame `at` (START pressed, let go on the pause screen,
    pressed again, let go back in play), the input after it later by as many frames."""
    return dressed(data, [b"%d +8 !8" % at, b"%d -8" % (at + 1), b"%d +8 !8" % (at + frames - 1),
                          b"%d -8" % (at + frames)], at, frames)


def first_format(data):
    """The recording as the first format wrote it: no checksum on the closing line."""
    header, rest = data.split(b"\n", 1)
    return header.replace(b"recording 2", b"recording 1") + b"\n" + re.sub(
        rb" checksum [0-9a-f]+", b"", rest)


# Alice's game: PLAY on frame 78, left held from 100 to 300 (the hero reaches the left edge on
# 180), a jump on 320, then standing until the last life goes on 1887; EXIT on the menu.
ALICE = b"""skyscree-recording 2 seed 1 version 1.0.0
31 +12 !12
34 -12
78 +12 !12
81 -12
100 +2
300 -2
320 +12
322 -12
1918 +4 !4
1921 -4
1925 +12 !12
end frames 1925 screen menu level 1 lives 0 score 0 volume 120 highscores 1000 800 600 400 200 \
checksum 0000000000000000
"""


class Copies(TimedBoard):
    """A game counts once, on any board, however its bytes are dressed."""

    def test_a_counted_game_dressed_in_every_way_the_game_ignores(self):
        alice = closed_anew(ALICE)
        ten = os.path.join(live_test.ARGS.replays, os.pardir, os.pardir, "bench",
                           "ten-minutes.rec")
        with open(ten, "rb") as f:
            ten_minutes = f.read()  # an explosion starts on frame 16770 of its game
        first = {"alice": self.played(alice, self.token("/api/daily"), "Alice"),
                 "ten minutes": self.board.settled(self.board.submit(ten_minutes, "Alice")[2]["id"])}
        for run in first.values():
            self.assertEqual(run["state"], "counted", run)
        # Mallory takes the public recording, dresses it, and sends it under his own name.
        stolen = self.board.request("GET", "/api/runs/%s.rec" % first["alice"]["id"])[2]
        self.assertEqual(stolen, alice)
        lines = alice.split(b"\n")
        frame, *items = lines[3].split(b" ")
        split = b"\n".join(lines[:3] + [frame + b" " + item for item in items] + lines[4:])
        daily_open = ("daily", "open")
        copies = [  # name, the game it copies, its bytes, the boards it is sent to
            ("the same bytes", "alice", stolen, ("daily", "ranked", "open")),
            ("format 1", "alice", first_format(alice), daily_open),
            ("a frame's items on two lines", "alice", split, daily_open),
            ("trailing text", "alice", alice + b"and something after", daily_open),
            ("another ending after the game's end", "alice",
             dressed(alice, since=1918, by=1), daily_open),
            ("longer on the title first", "alice", delayed(alice, 40), daily_open),
            ("a button with no role pressed and let go", "alice",
             dressed(alice, [b"500 +18 !18", b"501 -18"]), daily_open),
            ("up pressed on the play screen", "alice", dressed(alice, [b"600 +0 !0", b"602 -0"]),
             daily_open),
            ("a button let go that was never held", "alice", dressed(alice, [b"700 -7"]),
             daily_open),
            ("a pause of 3 frames, the later input 3 frames on", "alice", paused(alice, 150, 3),
             daily_open),
            ("a pause of 600 frames", "alice", paused(alice, 150, 600), daily_open),
            ("the volume pressed", "alice", dressed(alice, [b"900 +17 !17", b"905 -17"]).replace(
                b" volume 120 ", b" volume 95 "), daily_open),
            ("a jump tapped while rising", "alice", dressed(alice, [b"324 +13 !13", b"325 -13"]),
             daily_open),
            ("a jump tapped while falling", "alice",
             dressed(alice, [b"331 +12 !12", b"332 -12"]), daily_open),
            ("a walk held against the edge", "alice", dressed(alice, [b"340 +2", b"360 -2"]),
             daily_open),
            ("a pause during an explosion", "ten minutes", paused(ten_minutes, 16771, 5),
             ("open",)),
        ]
        for name, game, body, boards in copies:
            self.assertEqual(checker_report(body)["verdict"], "matches", name)
            for board in boards:
                with self.subTest(name, board=board):
                    if board == "open":
                        run = self.board.settled(self.board.submit(body, "Mallory")[2]["id"])
                    else:
                        path = "/api/daily" if board == "daily" else "/api/seeds"
                        run = self.played(body, self.token(path), "Mallory")
                    self.assertEqual((run["state"], run.get("reason"), run.get("copyOf")),
                                     ("refused", "copy", first[game]["id"]))
        self.assertEqual(self.board_ids(first["alice"]["board"]), [first["alice"]["id"]])
        self.assertEqual(self.board.run(first["alice"]["id"])["place"], 1,
                         "the first keeps its place")
        # A real change, a step aside and back, is a game Mallory played: it counts.
        stepped = dressed(alice, [b"340 +6", b"344 -6 +2", b"348 -2"])
        run = self.board.settled(self.board.submit(stepped, "Mallory")[2]["id"])
        self.assertEqual((run["state"], run["board"]), ("counted", "open"), run)
        self.assertEqual(sorted(self.board_ids("open")),
                         sorted([first["ten minutes"]["id"], run["id"]]))

    def test_a_sessions_later_recording_is_not_a_copy_of_itself(self):
        data = self.session(another_game(5))
        token = self.token()
        first = self.played(data, token, "Cy")
        again = self.played(self.extended(data, 100), token, "Cy")
        self.assertEqual((again["id"], again["state"], again.get("extension")),
                         (first["id"], "counted", None))


class Freshness(TimedBoard):
    """A ranked seed is fresh: hours on the title, spent searching its games, do not rank."""

    def test_the_allowance_is_told_with_the_seed(self):
        given = self.board.request("POST", "/api/seeds")[2]
        self.assertEqual(given["outsidePlay"], {"longest": 5 * 60 * 1000 // FRAME_MS,
                                                "total": 20 * 60 * 1000 // FRAME_MS})
        self.assertEqual(given["timeBox"], {"frameMs": FRAME_MS, "lateMs": live_test.LATE_BOX_MS})

    def test_hours_off_the_play_screen_before_the_game(self):
        idle = delayed(golden("game-over.rec"), 450000)  # two hours on the title
        self.assertEqual(checker_report(idle)["outside"]["longest"], 450000 + 78)
        run = self.played(idle, self.token(), "Hal")
        self.assertEqual((run["state"], run["board"], run.get("note")),
                         ("counted", "open", "outside play"))
        self.assertNotIn(run["id"], self.board_ids("ranked"))


class Extensions(TimedBoard):
    """A later submission never loses a counted run."""

    def test_a_late_or_refused_extension_leaves_the_counted_run(self):
        data = self.session(another_game(6))
        token = self.token()
        run = self.played(data, token, "Di")
        self.assertEqual((run["state"], run["board"]), ("counted", "ranked"))
        longer = self.extended(data, 100)
        broken = longer[:-2] + (b"0" if longer[-2:-1] != b"0" else b"1") + b"\n"
        cases = [("late", self.extended(data, 200), live_test.LATE_BOX_MS + 60000, "too slow"),
                 ("refused", broken, 0, "differs")]
        for name, body, late_ms, reason in cases:
            with self.subTest(name):
                after = self.played(body, token, "Di", late_ms)
                self.assertEqual((after["id"], after["state"], after["board"], after["score"]),
                                 (run["id"], "counted", "ranked", run["score"]))
                self.assertEqual(after.get("extension"), {"state": "refused", "reason": reason})
                self.assertIn(run["id"], self.board_ids("ranked"))
                kept = self.board.request("GET", "/api/runs/%s.rec" % run["id"])[2]
                self.assertEqual(kept, data)
        # In its box, the extension becomes the run.
        longer = self.extended(data, 300)
        after = self.played(longer, token, "Di")
        self.assertEqual((after["id"], after["state"], after["board"], after.get("extension")),
                         (run["id"], "counted", "ranked", None))
        self.assertEqual(self.board.request("GET", "/api/runs/%s.rec" % run["id"])[2], longer)

    def test_a_read_token_takes_no_counted_session(self):
        # Mallory has Alice's token (read from a log, say) and her public recording: he plays
        # on from it under his own name.
        data = self.session(another_game(7))
        token = self.token()
        alice = self.played(data, token, "Alice")
        self.assertEqual((alice["state"], alice["board"]), ("counted", "ranked"))
        mallory = self.played(self.extended(data, 300), token, "Mallory")
        self.assertEqual((mallory["id"], mallory["state"], mallory["name"], mallory["score"]),
                         (alice["id"], "counted", "Alice", alice["score"]))
        self.assertEqual(mallory.get("extension"), {"state": "refused", "reason": "another name"})
        self.assertEqual(self.board.request("GET", "/api/runs/%s.rec" % alice["id"])[2], data)
        # And no token travels in an address, which logs keep.
        status, _, body = self.board.request("POST", "/api/runs?name=Alice&token=" + token,
                                             self.extended(data, 400))
        self.assertEqual(status, 400, body)
        self.assertIn("X-Seed-Token", body["error"])
        self.assertEqual(self.board.run(alice["id"])["name"], "Alice")


    def test_a_sessions_better_game_sent_late_counts_on_the_open_board(self):
        token = self.token()
        one, two = recording("one-game-over", 1), recording("two-game-overs", 1)
        scores = [game["score"] for game in checker_report(two)["games"]]
        self.assertLess(scores[0], scores[1], "the second game is the better")
        run = self.played(one, token, "Ed")
        self.assertEqual(run["state"], "counted", run)
        self.assertEqual((run["state"], run["board"], run["score"]),
                         ("counted", "ranked", scores[0]))
        # Past its box, the longer recording leaves the counted run as it was, and its game 2
        # is no game of that run.
        late = self.played(two, token, "Ed", live_test.LATE_BOX_MS + 60000)
        self.assertEqual((late["id"], late["score"], late.get("extension")),
                         (run["id"], scores[0], {"state": "refused", "reason": "too slow"}))
        self.assertEqual(live_test.rows(self.data, "SELECT COUNT(*) FROM games WHERE run_id = "
                                        "'%s'" % run["id"]), [["1"]])
        # Sent to the open board, as the page offers, the session's better game counts there.
        sent = self.board.settled(self.board.submit(two, "Ed")[2]["id"])
        self.assertEqual((sent["state"], sent["board"], sent["score"], sent.get("reason")),
                         ("counted", "open", scores[1], None))
        self.assertEqual(self.board.run(run["id"])["score"], scores[0])


def heavy(n):
    """A crafted recording the checker replays in full: a day's frames idle on the menu."""
    closing = golden("game-over.rec").rstrip(b"\n").rsplit(b"\n", 1)[1]
    return (b"skyscree-recording 2 seed 1 version 1.0.0\n31 +12 !12\n34 -12\n" +
            closing.replace(b"frames 3565", b"frames 5400000") + b"\n%d" % n)


class FairChecking(BoardCase):
    """Checking is shared by submitter: a flood from a few addresses waits behind itself."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.board = cls.start("--checkers", "1", "--rate-limit", str(FAST_LIMIT),
                              "--trusted-proxy", "127.0.0.1", "--test-seed", "1",
                              "--waiting-per-address", "6", clock=cls.clock)

    def submit_from(self, address, body, token=None):
        headers = {"X-Real-IP": address}
        if token:
            headers["X-Seed-Token"] = token
        return self.board.request("POST", "/api/runs?name=Fl", body, headers)

    def waiting(self):
        return int(live_test.rows(self.data, "SELECT COUNT(*) FROM runs WHERE state IN "
                                  "('queued', 'checking')")[0][0])

    def test_an_honest_run_is_checked_under_a_flood(self):
        flood = [self.submit_from("198.51.100.%d" % (n % 10), heavy(n))[0] for n in range(60)]
        self.assertEqual(flood, [202] * 60)
        status, _, body = self.submit_from("198.51.100.1", heavy(99))
        self.assertEqual(status, 429, "six runs from one address wait already")
        started = time.monotonic()
        status, _, sent = self.submit_from("203.0.113.50", golden("game-over.rec"))
        self.assertEqual(status, 202, sent)
        run = self.board.settled(sent["id"], timeout=60)
        took = time.monotonic() - started
        self.assertEqual(run["state"], "counted")
        # Behind at most one run of each flooding address, not behind all of them.
        self.assertGreaterEqual(self.waiting(), 60 - 10 - 1)
        self.assertLess(took, 10)

    def test_a_ranked_recording_longer_than_its_time_is_refused_unreplayed(self):
        status, _, given = self.board.request("POST", "/api/seeds")
        self.move_clock(60000)  # a minute: 3,826 frames at most, not a day's
        sent = self.submit_from("203.0.113.51", heavy(7), given["token"])[2]
        run = self.board.settled(sent["id"], timeout=60)
        self.assertEqual((run["state"], run["reason"]), ("refused", "too fast"))
        self.move_clock(0)


class QueueFlood(BoardCase):
    """A crowd of addresses, each holding as many waiting runs as it may, leaves the queue's
    last quarter to addresses with nothing waiting."""

    def test_addresses_with_nothing_waiting_still_get_in(self):
        board = self.start("--checkers", "0", "--rate-limit", str(FAST_LIMIT),
                           "--trusted-proxy", "127.0.0.1", "--queue-limit", "400",
                           "--waiting-per-address", "20")
        data = golden("game-over.rec")

        def post(address, n):
            return board.request("POST", "/api/runs?name=Fl", variant(data, n),
                                 {"X-Real-IP": address})[0]
        flooded = [[] for _ in range(25)]

        def flood(a):
            flooded[a] = [post("198.51.100.%d" % (a + 1), 1000 + a * 20 + n) for n in range(20)]
        threads = [threading.Thread(target=flood, args=(a,)) for a in range(25)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertIn(503, sum(flooded, []), "the crowd filled the queue's shared part")
        self.assertEqual(post("198.51.100.1", 5000), 503, "an address with runs waiting")
        newcomers = [post("203.0.113.%d" % (n + 1), 6000 + n) for n in range(10)]
        self.assertEqual(newcomers, [202] * 10)
        # One subscriber's /64s are one newcomer: a /59 holds 32 of them.
        one = [post("2001:db8:5:%x::1" % (0xe0 + n), 7000 + n) for n in range(32)]
        self.assertEqual(one, [202] + [503] * 31)


class FairExtensions(TimedBoard):
    """A counted session's later recording takes its turn among new runs: a flood of new
    runs does not hold it back."""

    @classmethod
    def setUpClass(cls):
        super(TimedBoard, cls).setUpClass()
        cls.board = cls.start("--checkers", "1", "--rate-limit", str(FAST_LIMIT),
                              "--trusted-proxy", "127.0.0.1", "--test-seed", "1",
                              "--waiting-per-address", "20", clock=cls.clock)

    def test_an_extensions_verdict_under_a_flood(self):
        data = self.session(another_game(6))
        token = self.token()
        run = self.played(data, token, "Di")
        self.assertEqual(run["state"], "counted", run)
        flooding = threading.Event()
        flooding.set()

        def flood(a):
            n = 0
            while flooding.is_set():
                n += 1
                self.board.request("POST", "/api/runs?name=Fl", heavy(a * 100000 + n),
                                   {"X-Real-IP": "198.51.100.%d" % (a + 1)})
                time.sleep(0.02)
        threads = [threading.Thread(target=flood, args=(a,)) for a in range(12)]
        for thread in threads:
            thread.start()
        try:
            wait_for(lambda: int(live_test.rows(self.data, "SELECT COUNT(*) FROM runs WHERE "
                                                "state = 'queued'")[0][0]) >= 200,
                     "the flood to fill the queue")
            longer = self.extended(data, 300)
            self.move_clock(frames_of(longer) * FRAME_MS)
            started = time.monotonic()
            status, _, sent = self.board.submit(longer, "Di", token)
            self.assertEqual(status, 202, sent)

            def verdict():
                after = self.board.run(run["id"])
                return None if after.get("extension", {}).get("state") in (
                    "queued", "checking") else after
            after = wait_for(verdict, "the extension's verdict", 30)
            took = time.monotonic() - started
        finally:
            flooding.clear()
            for thread in threads:
                thread.join()
        self.assertEqual((after["state"], after.get("extension")), ("counted", None))
        self.assertEqual(self.board.request("GET", "/api/runs/%s.rec" % run["id"])[2], longer)
        self.assertLess(took, 10)


class ManyCheckers(BoardCase):
    """Two servers and two workers on one PostgreSQL board: a game still counts once."""

    def test_copies_sent_to_two_servers_at_once(self):
        servers = [self.start("--checkers", "0", "--rate-limit", str(FAST_LIMIT)) for _ in range(2)]
        for _ in range(2):
            self.start("--checkers", "2", worker=True)
        data = another_game(7)
        copies = [data, data + b"x", data + b"y", delayed(data, 5), delayed(data, 6), data + b"z"]
        sent = [None] * len(copies)

        def send(n):
            sent[n] = servers[n % 2].submit(copies[n], "P%d" % n)[2]["id"]
        threads = [threading.Thread(target=send, args=(n,)) for n in range(len(copies))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        runs = [servers[0].settled(run_id) for run_id in sent]
        counted = [r for r in runs if r["state"] == "counted"]
        self.assertEqual(len(counted), 1, runs)
        for run in runs:
            if run is not counted[0]:
                self.assertEqual((run["reason"], run["copyOf"]), ("copy", counted[0]["id"]))


class StalledDatabase(BoardCase):
    """PostgreSQL stopped as a stalled disk or host looks: the site and seeds answer, the API
    answers 503 within seconds, and all comes back as soon as the database does."""

    def postgres_processes(self):
        with open(os.path.join(live_test.PG.data, "postmaster.pid")) as f:
            main = int(f.readline())
        found = [main]
        for pid in os.listdir("/proc"):
            if pid.isdigit():
                try:
                    with open("/proc/%s/stat" % pid) as f:
                        if int(f.read().rsplit(")", 1)[1].split()[1]) == main:
                            found.append(int(pid))
                except OSError:
                    pass
        return found

    def timed(self, server, method, path):
        started = time.monotonic()
        body = golden("game-over.rec") if path.startswith("/api/runs?") else None
        status, response, _ = server.request(method, path, body, timeout=30)
        return status, response.getheader("Retry-After"), time.monotonic() - started

    def test_stopped_postgresql(self):
        site = os.path.join(self.folder, "site")
        os.makedirs(site)
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write("<p>board</p>")
        server = self.start("--site", site, "--checkers", "1", "--rate-limit", str(FAST_LIMIT))
        self.assertEqual(server.request("GET", "/api/boards/open")[0], 200)
        stopped = self.postgres_processes()
        for pid in stopped:
            os.kill(pid, signal.SIGSTOP)
        try:
            for method, path in (("GET", "/"), ("POST", "/api/seeds"), ("POST", "/api/daily")):
                status, _, took = self.timed(server, method, path)
                self.assertEqual(status, 200, path)
                self.assertLess(took, 1.0, path)
            # The page read before is kept, and still true: nothing can change meanwhile.
            status, _, took = self.timed(server, "GET", "/api/boards/open")
            self.assertEqual(status, 200)
            self.assertLess(took, 1.0)
            for method, path in (("GET", "/api/boards/open?limit=7"), ("GET", "/api/runs/00ff"),
                                 ("GET", "/"), ("POST", "/api/runs?name=Ann")):
                status, retry, took = self.timed(server, method, path)
                if path == "/":
                    self.assertEqual(status, 200)
                    continue
                self.assertEqual((status, bool(retry)), (503, True), path)
                self.assertLess(took, 10.0, path)
        finally:
            for pid in stopped:
                os.kill(pid, signal.SIGCONT)
        wait_for(lambda: server.request("GET", "/api/boards/open")[0] == 200,
                 "the board to answer again", 10)
        sent = server.submit(golden("game-over.rec"))
        self.assertEqual(sent[0], 202, sent[2])
        self.assertEqual(server.settled(sent[2]["id"])["state"], "counted")


class Relay:
    """A TCP relay on loopback to the test cluster's socket, standing for a NAT between a
    server and PostgreSQL: it can go silent on the flows that listen for board changes,
    passing nothing either way and closing nothing, as a NAT does that forgets a flow."""

    def __init__(self, path):
        self.path = path
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.lock = threading.Lock()
        self.flows = []  # each {"listens", "silent", "sockets"}
        threading.Thread(target=self.accept, daemon=True).start()

    def url(self, user):
        return "postgresql://127.0.0.1:%d/board?user=%s" % (self.listener.getsockname()[1], user)

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            database = socket.socket(socket.AF_UNIX)
            database.connect(self.path)
            flow = {"listens": False, "silent": False, "sockets": (client, database)}
            with self.lock:
                self.flows.append(flow)
            for source, sink in ((client, database), (database, client)):
                threading.Thread(target=self.pump, args=(flow, source, sink), daemon=True).start()

    def pump(self, flow, source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if b"LISTEN board_changed" in data:
                    flow["listens"] = True
                if not flow["silent"]:
                    sink.sendall(data)
        except OSError:
            pass
        for s in flow["sockets"]:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def listening(self):
        """How many flows have listened for board changes so far."""
        with self.lock:
            return sum(flow["listens"] for flow in self.flows)

    def silence(self):
        with self.lock:
            for flow in self.flows:
                flow["silent"] = flow["silent"] or flow["listens"]

    def stop(self):
        self.listener.close()
        with self.lock:
            for flow in self.flows:
                for s in flow["sockets"]:
                    s.close()


class SilentDatabase(BoardCase):
    """A server's board page is a few seconds behind the database at most, whatever the
    network between them does."""

    def test_the_listening_flow_goes_silent_or_its_backend_is_ended(self):
        pg = live_test.PG
        relay = Relay(os.path.join(pg.folder, ".s.PGSQL.%d" % pg.port))
        self.addCleanup(relay.stop)
        counter = self.start("--checkers", "1", "--rate-limit", str(FAST_LIMIT))
        reader = self.start("--checkers", "0", "--database", relay.url(pg.user))
        wait_for(lambda: relay.listening() == 1, "the reader to listen", 10)

        def shows(run_id):
            return run_id in [r["id"] for r in reader.request("GET", "/api/boards/open")[2]["runs"]]

        def count(n):
            run = counter.settled(counter.submit(another_game(n), "Sam")[2]["id"])
            self.assertEqual(run["state"], "counted", run)
            return run["id"]

        first = count(0)
        wait_for(lambda: shows(first), "the first run on the reader's page", 5)
        # The listening flow goes silent: the reader's kept page is read afresh all the same.
        relay.silence()
        second = count(1)
        wait_for(lambda: shows(second), "a run counted while the word went silent", 8)
        # The heartbeat misses, and the reader listens again on a new connection, whose word
        # comes at once again.
        wait_for(lambda: relay.listening() == 2, "the reader to listen afresh", 15)
        self.assertTrue(shows(second))
        third = count(2)
        wait_for(lambda: shows(third), "a run counted once listening again", 3)
        # Ending the listening backends (the heartbeat's statement is their last) is a
        # connection lost: both servers listen again.
        ended = pg.query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE query "
                         "IN ('LISTEN board_changed', 'SELECT 1')")
        self.assertEqual(len(ended), 2, ended)
        wait_for(lambda: relay.listening() == 3, "the reader to listen after its end", 10)
        fourth = count(3)
        wait_for(lambda: shows(fourth), "a run counted after the backend's end", 8)
        self.assertIn("went silent; listening again", reader.output())


class OlderRuns(BoardCase):
    """Counted runs whose games the board does not hold under the checker's keys (counted
    before games were kept, or keyed on their input) are keyed anew when a server starts,
    earliest first: a later one whose game an earlier one holds is refused as its copy."""

    def test_runs_counted_before_games_were_kept_or_keyed_as_now(self):
        data = golden("game-over.rec")
        with open(os.path.join(live_test.ARGS.replays, "v1", "game-over.rec"), "rb") as f:
            format_1 = f.read()
        board = self.start("--checkers", "1")
        # As older servers left them: two runs of one game holding no game, then two of another
        # whose keys differed (a pause, the later input moved), held under the first scheme.
        counted = []
        other = another_game(8)
        during = checker_report(other)["games"][0]["start"] + 100
        for body in (data, format_1, other, paused(other, during, 3)):
            live_test.rows(self.data, "DELETE FROM games")
            counted.append(board.settled(board.submit(body, "Ann")[2]["id"]))
            self.assertEqual(counted[-1]["state"], "counted", counted[-1])
        live_test.rows(self.data, "DELETE FROM games WHERE run_id IN ('%s', '%s')" %
                       (counted[0]["id"], counted[1]["id"]))
        live_test.rows(self.data, "UPDATE games SET scheme = 1, key = 'old ' || key")
        board.stop()

        board = self.start("--checkers", "1")
        copies = {counted[1]["id"]: counted[0]["id"], counted[3]["id"]: counted[2]["id"]}
        for copy, held in copies.items():
            wait_for(lambda: board.run(copy)["state"] == "refused", "the later run refused")
            run = board.run(copy)
            self.assertEqual((run["state"], run.get("reason"), run.get("copyOf")),
                             ("refused", "copy", held))
            said = [line for line in board.output().splitlines() if copy in line]
            self.assertEqual(len(said), 1, board.output())
            self.assertIn(held, said[0])
        for run in (counted[0], counted[2]):
            self.assertEqual(board.run(run["id"])["state"], "counted", "the earlier keeps its place")
        self.assertEqual(live_test.rows(self.data, "SELECT DISTINCT run_id, scheme FROM games "
                                        "ORDER BY run_id"),
                         sorted([[counted[0]["id"], "2"], [counted[2]["id"], "2"]]))
        copy = board.settled(board.submit(delayed(data, 40), "Mallory")[2]["id"])
        self.assertEqual((copy["state"], copy.get("reason"), copy.get("copyOf")),
                         ("refused", "copy", counted[0]["id"]))


SQLITE = [Copies, Freshness, Extensions, FairChecking, QueueFlood, FairExtensions, OlderRuns]
POSTGRESQL = [Copies, Extensions, FairExtensions, ManyCheckers, StalledDatabase, SilentDatabase,
              OlderRuns]
