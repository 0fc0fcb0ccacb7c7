"""Attacks on what the board keeps: its files, its secrets, its database and its limits."""
import concurrent.futures
import json
import os
import signal
import subprocess
import urllib.parse

import live_test
from live_test import BoardCase, FAST_LIMIT, golden, rows, variant, write_key


def key_of(data):
    with open(os.path.join(data, "secret.key"), "rb") as f:
        return f.read().strip()


class SiteFiles(BoardCase):
    """Every request path maps to a file inside the site folder, or is 404."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.site = os.path.join(cls.folder, "site")
        os.makedirs(os.path.join(cls.site, "sub"))
        with open(os.path.join(cls.site, "index.html"), "w") as f:
            f.write("<p>board</p>")
        with open(os.path.join(cls.site, "sub", "page.html"), "w") as f:
            f.write("<p>sub</p>")
        cls.board = cls.start("--site", cls.site)
        # Links that lead out of the site: to the key itself and to the data folder.
        os.symlink(os.path.join(cls.data, "secret.key"), os.path.join(cls.site, "key.txt"))
        os.symlink(cls.data, os.path.join(cls.site, "data"))

    def test_no_path_form_reaches_a_file_outside_the_site(self):
        key = key_of(self.data)
        secret = os.path.join(self.data, "secret.key")  # absolute: /tmp/.../data/secret.key
        tail = secret.lstrip("/")
        up = "/".join([".."] * 12) + secret
        forms = [
            "/" + secret, "//" + tail, "/%2F" + tail, "/%2f" + tail, "/%2F%2f" + tail,
            "/" + urllib.parse.quote(secret, safe=""), "/%5C" + tail.replace("/", "%5C"),
            "/sub/..%2F..%2F" + up, "/..%5C..%5C" + tail, "/%2e%2e/" + up, "/.%2e/" + up,
            "/sub%2F%2E%2E%2F%2E%2E" + secret, "//proc/self/environ", "/%2Fproc/self/environ",
            "/key.txt", "/data/secret.key", "/data/board.sqlite", "/data/board.sqlite-wal",
            "/sub//page.html", "/index.html%00.png", "/%00",
        ]
        for path in forms:
            with self.subTest(path):
                status, _, body = self.board.request("GET", path)
                raw = body if isinstance(body, bytes) else json.dumps(body).encode()
                self.assertEqual(status, 404, raw[:200])
                self.assertNotIn(key, raw)
        for path, text in (("/", b"board"), ("/sub/page.html", b"sub"), ("/sub/", None)):
            with self.subTest(path):
                status, _, body = self.board.request("GET", path)
                if text:
                    self.assertEqual((status, text in body), (200, True))
                else:
                    self.assertEqual(status, 404)


class Secrets(BoardCase):
    """A copy of the database gives no session and, with PostgreSQL, not the key."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.board = cls.start("--checkers", "0", "--rate-limit", str(FAST_LIMIT))

    def test_the_database_keeps_no_token(self):
        tokens = []
        for path in ("/api/seeds", "/api/daily"):
            given = self.board.request("POST", path)[2]
            tokens.append(given["token"])
            data = golden("game-over.rec").replace(b"seed 1 ", b"seed %d " % given["seed"], 1)
            self.assertEqual(self.board.submit(data, "Ann", given["token"])[0], 202)
        kept = rows(self.data, "SELECT token FROM runs WHERE timed = 1")
        self.assertEqual(len(kept), 2)
        dump = json.dumps(rows(self.data, "SELECT * FROM runs"))
        for token in tokens:
            self.assertNotIn(token, dump)
            self.assertNotIn(token.rsplit(".", 1)[1], dump)
        for (kept_token,) in kept:
            self.assertRegex(kept_token, "^[0-9a-f]{64}$")
        if live_test.PG:
            self.assertEqual(live_test.PG.query("SELECT to_regclass('board_key')"), [[""]])
            self.assertNotIn(key_of(self.data).decode(), dump)

    def test_a_postgresql_server_needs_the_key_file(self):
        if not live_test.PG:
            self.skipTest("SQLite makes its key on first start")
        other = os.path.join(self.folder, "other")
        key = write_key(os.path.join(other, "secret.key"))
        cases = [("missing", lambda: os.remove(key), "missing"),
                 ("readable by others", lambda: os.chmod(key, 0o644), "readable"),
                 ("damaged", lambda: open(key, "w").write("short\n"), "damaged")]
        for name, spoil, why in cases:
            with self.subTest(name):
                write_key(key)
                spoil()
                out = subprocess.run(
                    [live_test.ARGS.server, "--data", other, "--port", "0",
                     "--database", live_test.PG.url, "--checker", live_test.ARGS.checker],
                    capture_output=True, text=True, timeout=20)
                self.assertEqual(out.returncode, 2, out.stderr)
                self.assertEqual(len(out.stderr.splitlines()), 1, out.stderr)
                self.assertIn(why, out.stderr)

    def test_a_key_kept_in_postgresql_moves_out_only_when_it_is_the_files(self):
        if not live_test.PG:
            self.skipTest("SQLite never kept its key in the database")
        key = key_of(self.data).decode()
        for kept, starts in (("0" * 64, False), (key, True)):
            with self.subTest(starts=starts):
                live_test.PG.query("CREATE TABLE IF NOT EXISTS board_key (one INTEGER PRIMARY "
                                   "KEY, key TEXT NOT NULL); DELETE FROM board_key; "
                                   "INSERT INTO board_key VALUES (1, '%s')" % kept)
                out = subprocess.Popen(
                    [live_test.ARGS.server, "--data", self.data, "--port", "0",
                     "--database", live_test.PG.url, "--checker", live_test.ARGS.checker,
                     "--checkers", "0"], stderr=subprocess.PIPE, text=True)
                try:
                    out.wait(3)
                except subprocess.TimeoutExpired:
                    out.send_signal(signal.SIGTERM)
                    out.wait(10)
                self.assertEqual(out.returncode == 2, not starts, out.stderr.read())
                table = live_test.PG.query("SELECT to_regclass('board_key')")
                self.assertEqual(table == [[""]], starts)
        live_test.PG.query("DROP TABLE IF EXISTS board_key")


class KeptBytes(BoardCase):
    """Refused bodies are not kept, and what is kept for one address a day is bounded."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.board = cls.start("--checkers", "0", "--rate-limit", str(FAST_LIMIT),
                              "--kept-mib-a-day", "2", "--trusted-proxy", "127.0.0.1")

    def test_a_body_refused_on_arrival_is_not_kept(self):
        data = golden("game-over.rec").replace(b"version 1.0.0", b"version 9.9.9")
        padded = data + b"x" * ((1 << 20) - len(data) - 100)
        for n in range(8):  # 8 MiB from one address, four times the day's budget
            status, _, sent = self.board.submit(padded + b"%d" % n)
            self.assertEqual((status, sent.get("state")), (202, "refused"), sent)
            self.assertEqual(self.board.run(sent["id"])["reason"], "version")
            status, _, _ = self.board.request("GET", "/api/runs/%s.rec" % sent["id"])
            self.assertEqual(status, 404)
        kept = rows(self.data, "SELECT SUM(LENGTH(recording)) FROM runs")[0][0]
        self.assertIn(kept, ("0", "None", ""))

    def test_rows_refused_on_arrival_count_against_the_day(self):
        # Bad tokens from one address, each its own row though no recording is kept: 2 MiB a
        # day at 1 KiB a row is 2,048 of them, where an unbounded board keeps every one.
        data = golden("game-over.rec")

        def send(n):
            return self.board.request("POST", "/api/runs?name=Tr", data, {
                "X-Seed-Token": "forged-%d" % n, "X-Real-IP": "198.51.100.7"})[0]

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            statuses = list(pool.map(send, range(2400)))
        # (The bound fills again over the day: about 24 bytes a second.)
        self.assertIn(statuses.count(202), (2048, 2049), "rows kept before the day's bound")
        self.assertEqual(set(statuses), {202, 429})
        # Another address still has its own day.
        status, _, sent = self.board.request("POST", "/api/runs?name=Tr", data, {
            "X-Seed-Token": "forged", "X-Real-IP": "198.51.100.8"})
        self.assertEqual((status, sent.get("state")), (202, "refused"), sent)
        self.assertEqual(self.board.run(sent["id"])["reason"], "bad token")

    def test_the_bytes_kept_for_one_address_a_day_are_bounded(self):
        data = golden("game-over.rec")
        padded = data + b"\n" + b"x" * 700000
        answers = [self.board.submit(variant(padded, 300 + n))[:2] for n in range(4)]
        statuses = [status for status, _ in answers]
        self.assertEqual(statuses, [202, 202, 429, 429])
        self.assertGreater(int(answers[2][1].getheader("Retry-After")), 60)
        # A small game still fits what is left of the day's budget.
        self.assertEqual(self.board.submit(variant(data, 310))[0], 202)


class DamagedFile(BoardCase):
    """A damaged SQLite file is refused at start with one line and status 2."""

    def test_three_pages_overwritten(self):
        board = self.start("--checkers", "0", "--rate-limit", str(FAST_LIMIT))
        data = golden("game-over.rec")
        for n in range(60):
            self.assertEqual(board.submit(variant(data + b"\n" + b"y" * 3000, n))[0], 202)
        board.stop()
        path = os.path.join(self.data, "board.sqlite")
        page = 4096
        self.assertGreater(os.path.getsize(path), 8 * page)
        with open(path, "r+b") as f:
            for n in (2, 3, 5):
                f.seek(n * page)
                f.write(bytes((n * 37 + i) % 256 for i in range(page)))
        out = subprocess.run([live_test.ARGS.server, "--data", self.data, "--port",
                              "0", "--checker", live_test.ARGS.checker],
                             capture_output=True, text=True, timeout=20)
        self.assertEqual(out.returncode, 2, out.stderr)
        self.assertEqual(len(out.stderr.splitlines()), 1, out.stderr)
        self.assertIn("damaged", out.stderr)


class RateLimits(BoardCase):
    """Limits per subscriber, not per address an attacker can pick, and a table that holds."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.board = cls.start("--trusted-proxy", "127.0.0.1", "--rate-limit", "2",
                              "--read-rate-limit", "6", "--limited-addresses", "50")

    def seed(self, address):
        return self.board.request("POST", "/api/seeds", headers={"X-Real-IP": address})[0]

    def test_ipv6_is_limited_by_its_64(self):
        self.assertEqual([self.seed("2001:db8:1:2::1"), self.seed("2001:db8:1:2::2")], [200, 200])
        self.assertEqual(self.seed("2001:db8:1:2:ffff:ffff:ffff:ffff"), 429)
        self.assertEqual(self.seed("2001:db8:1:3::1"), 200, "the next /64 is someone else")

    def test_a_flood_of_addresses_frees_nobody(self):
        flooder = "2001:db8:9:9::1"
        self.assertEqual([self.seed(flooder), self.seed(flooder)], [200, 200])
        for n in range(300):
            self.seed("2001:db8:%x:%x::1" % (0x100 + n // 256, n % 256))
            if n % 10 == 0:
                self.assertEqual(self.seed(flooder), 429, n)
        self.assertEqual(self.seed(flooder), 429)

    def test_reads_have_a_limit_of_their_own(self):
        reader = {"X-Real-IP": "198.51.100.20"}
        for path in ("/api/boards/open", "/api/runs/00ff"):
            with self.subTest(path):
                seen = [self.board.request("GET", path, headers=reader)[0] for _ in range(3)]
                self.assertNotIn(429, seen)
        self.assertEqual(self.board.request("GET", "/api/boards/ranked", headers=reader)[0], 429)
        other = {"X-Real-IP": "198.51.100.21"}
        self.assertEqual(self.board.request("GET", "/api/boards/ranked", headers=other)[0], 200)
        self.assertEqual(self.seed("198.51.100.20"), 200, "reads take nothing from seeds")


SQLITE = [SiteFiles, Secrets, KeptBytes, DamagedFile, RateLimits]
POSTGRESQL = [Secrets]
