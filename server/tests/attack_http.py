"""Attacks on the server's http side: slow and crowding clients, running out of file handles,
and other sites' pages acting for the board's visitors."""
import http.client
import json
import os
import re
import resource
import select
import socket
import sqlite3
import subprocess
import time

import live_test
from live_test import BoardCase, golden, variant, wait_for


def connect(port, source="127.0.0.1", timeout=10):
    """A socket to the server from one of loopback's addresses."""
    s = socket.socket()
    s.settimeout(timeout)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def get(server, path="/api/boards/open", source="127.0.0.1", headers=None, timeout=5):
    """GET from a given source address: the status and the answer."""
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=timeout,
                                      source_address=(source, 0))
    try:
        conn.request("GET", path, headers=headers or {})
        response = conn.getresponse()
        response.read()
        return response.status, response
    finally:
        conn.close()


def head_of_answer(s):
    """The status line and headers the server sends on `s`, or b"" when it closes first."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(4096)
        if not chunk:
            break
        data += chunk
    return data


def cpu_seconds(pid):
    """The process's user and system time so far, from /proc."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class SlowClients(BoardCase):
    """Clients that never finish their headers, cut off by the request timeout while their
    bytes still arrive: the timeout and the read must not run at once on two threads."""

    def test_slow_header_floods_at_four_threads(self):
        server = self.start("--threads", "4", "--request-timeout", "1", "--checkers", "0",
                            "--connections-per-address", "1000")
        started = time.monotonic()
        rounds = 0
        while time.monotonic() - started < 25:
            rounds += 1
            flood = [connect(server.port) for _ in range(100)]
            for s in flood:
                s.sendall(b"GET /api/boards/open HTTP/1.1\r\nHost: x\r\n")
            # A header line a byte at a time, past the timeout, with a probe every half second.
            round_start = last_probe = time.monotonic()
            while time.monotonic() - round_start < 1.6:
                for s in flood:
                    try:
                        s.send(b"X")
                    except OSError:
                        pass
                if time.monotonic() - last_probe >= 0.5:
                    last_probe = time.monotonic()
                    try:
                        get(server, timeout=2)
                    except (OSError, http.client.HTTPException):
                        pass
                self.assertIsNone(server.process.poll(),
                                  "the server ended in round %d: %s" % (rounds, server.output()))
                time.sleep(0.02)
            for s in flood:
                s.close()
        self.assertIsNone(server.process.poll(), server.output())
        self.assertEqual(get(server)[0], 200)


HEADER_LIMIT = 8192  # a request's header block, bytes, request line and blank line in


def header_of(size, line=512):
    """A GET's header block of exactly `size` bytes, in filler lines of about `line` bytes."""
    head = b"GET /api/boards/open HTTP/1.1\r\nHost: x\r\n"
    lines = [head]
    left = size - len(head) - 2
    n = 0
    while left > 0:
        name = b"X-Fill-%d: " % n
        length = min(line, left)
        if left - length < 16 and left > length:
            length = left - 16  # the last line long enough for its name
        lines.append(name + b"a" * max(0, length - len(name) - 2) + b"\r\n")
        left -= len(lines[-1])
        n += 1
    block = b"".join(lines) + b"\r\n"
    assert len(block) == size, (len(block), size)
    return block


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def send_in_pieces(s, data, cuts, pause=0.002):
    """Sends `data` cut at `cuts`, each piece its own read at the server (a pause between
    them), until the server answers or closes."""
    at = 0
    for cut in list(cuts) + [len(data)]:
        try:
            s.sendall(data[at:cut])
        except OSError:
            return
        at = cut
        if select.select([s], [], [], pause)[0]:
            return


def every(piece):
    """Cuts every `piece` bytes."""
    return lambda data: range(piece, len(data), piece)


def into_lines(past):
    """Cuts `past` bytes after each line's end: the parser waits for a byte of the next line
    before it takes a field, and keeps a rest of under 3 bytes without looking at it again."""
    return lambda data: [m.end() + past for m in re.finditer(b"\r\n", data)][:-2]


class BigHeaders(BoardCase):
    """A header over the limit is refused with 431 however its bytes fall into reads, and
    costs the server no more memory than the limit."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.board = cls.start("--address", "127.0.0.1", "--checkers", "0",
                              "--connections-per-address", "1000")

    def answer(self, data, split):
        s = connect(self.board.port)
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            send_in_pieces(s, data, split(data))
            status = head_of_answer(s).split(b" ", 2)[1:2]
        except OSError as error:
            status = [repr(error).encode()]
        finally:
            s.close()
        return b"".join(status).decode(errors="replace")

    def test_header_sizes_and_read_splits(self):
        sizes = [("at the limit", header_of(HEADER_LIMIT, line=100), "200"),
                 ("a byte over", header_of(HEADER_LIMIT + 1, line=100), "431"),
                 ("64 KiB of lines", header_of(64 << 10, line=100), "431"),
                 ("one long line", header_of(HEADER_LIMIT + 100, line=HEADER_LIMIT), "431"),
                 ("96 KiB of lines of 1 KiB", header_of(96 << 10, line=1024), "431")]
        splits = [("whole", lambda data: []), ("at each line's end", into_lines(0)),
                  ("a byte into each line", into_lines(1)),
                  ("two bytes into each line", into_lines(2)), ("in 7 KiB reads", every(7000))]
        for size_name, data, expected in sizes:
            for split_name, split in splits:
                with self.subTest(size_name, split=split_name):
                    self.assertEqual(self.answer(data, split), expected, "%d bytes" % len(data))
        self.assertIsNone(self.board.process.poll(), self.board.output())

    def test_endless_lines_cost_no_memory(self):
        body_head = (b"POST /api/runs?name=Ann HTTP/1.1\r\nHost: x\r\n"
                     b"Transfer-Encoding: chunked\r\n\r\n")
        cases = [("a header that never ends", header_of(8 << 20, line=100)[:-2], "431"),
                 ("a chunk's size line that never ends", body_head + b"1;" + b"a" * (16 << 20),
                  "400"),
                 ("a trailer that never ends", body_head + b"1\r\nx\r\n0\r\n" +
                  b"".join(b"T-%d: %s\r\n" % (n, b"b" * 1000) for n in range(16000)), "400")]
        for name, data, expected in cases:
            with self.subTest(name):
                before = rss_kib(self.board.process.pid)
                s = connect(self.board.port)
                try:
                    send_in_pieces(s, data, into_lines(1)(data) if data.startswith(b"GET")
                                   else every(4096)(data), pause=0)
                    grown = rss_kib(self.board.process.pid) - before
                    status = head_of_answer(s).split(b" ", 2)[1:2]
                finally:
                    s.close()
                self.assertLess(grown, 8 << 10, "KiB the server grew by for %d bytes sent"
                                % len(data))
                self.assertEqual(status, [expected.encode()])


class Crowds(BoardCase):
    """One address opening many connections, or the server running out of file handles."""

    def test_one_address_cannot_take_the_server(self):
        server = self.start("--connections-per-address", "4", "--connections", "16",
                            "--checkers", "0")
        held = [connect(server.port) for _ in range(40)]
        time.sleep(0.3)
        status, response = get(server)
        self.assertEqual(status, 503)
        self.assertTrue(response.getheader("Retry-After"))
        self.assertEqual(get(server, source="127.0.0.2")[0], 200)
        # One over the limit announces a body of 1 MiB: refused from its header alone.
        big = held[-1]
        big.sendall(b"POST /api/runs?name=Big HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain"
                    b"\r\nContent-Length: %d\r\n\r\n" % (1 << 20))
        big.settimeout(3)
        answer = head_of_answer(big)
        self.assertTrue(answer.startswith(b"HTTP/1.1 503"), answer)
        self.assertIn(b"\r\nRetry-After: ", answer)
        while big.recv(4096):
            pass
        for s in held:
            s.close()
        wait_for(lambda: get(server)[0] == 200, "the address to be served again", 5)

    def test_a_crowd_of_addresses_cannot_shut_others_out(self):
        server = self.start("--checkers", "0")  # 512 places, 32 for each address
        held = []
        try:
            for n in range(20):
                for _ in range(32):
                    s = connect(server.port, "127.0.0.%d" % (n + 11))
                    s.sendall(b"GET /api/boards/open HTTP/1.1\r\nHost: x\r\nX-Never: ")
                    held.append(s)
            time.sleep(0.5)
            reads = [get(server, source="127.0.1.1")[0] for _ in range(20)]
            self.assertEqual(reads, [200] * 20)
            # The places kept go to those holding the fewest: an address of the crowd at its
            # own limit gets none of them.
            self.assertEqual(get(server, source="127.0.0.11")[0], 503)
        finally:
            for s in held:
                s.close()

    def test_the_trusted_proxy_is_not_capped(self):
        proxied = self.start("--connections-per-address", "2", "--trusted-proxy", "127.0.0.1",
                             "--checkers", "0")
        held = [connect(proxied.port) for _ in range(6)]
        time.sleep(0.2)
        self.assertEqual(get(proxied, headers={"X-Real-IP": "203.0.113.5"})[0], 200)
        for s in held:
            s.close()

    def test_out_of_file_handles(self):
        server = self.start("--checkers", "0", "--connections-per-address", "1000")
        soft, hard = resource.prlimit(server.process.pid, resource.RLIMIT_NOFILE)
        resource.prlimit(server.process.pid, resource.RLIMIT_NOFILE, (64, hard))
        held = [connect(server.port) for _ in range(200)]
        time.sleep(0.5)
        before = cpu_seconds(server.process.pid)
        time.sleep(3)
        used = cpu_seconds(server.process.pid) - before
        self.assertLess(used, 0.5, "the server spun on accept: %.2f s of CPU in 3 s" % used)
        for s in held:
            s.close()
        wait_for(lambda: get(server)[0] == 200, "the server to serve again", 10)
        self.assertIsNone(server.process.poll())


class OtherSites(BoardCase):
    """A page on another site posting to the board with its visitor's browser, or framing the
    board's pages."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.site = os.path.join(cls.folder, "site")
        os.makedirs(cls.site)
        with open(os.path.join(cls.site, "index.html"), "w") as f:
            f.write("<p>board</p>")
        cls.board = cls.start("--site", cls.site, "--rate-limit", str(live_test.FAST_LIMIT),
                              "--checkers", "0")

    def test_posts_from_other_origins_are_refused(self):
        port = self.board.port
        own = "127.0.0.1:%d" % port
        data = golden("game-over.rec")
        # (name, Origin, Host, refused): the Host a page's request carries is its own name's,
        # a rebinding name's too, so it says nothing of whose page sent it.
        cases = [
            ("foreign http", "http://evil.example", None, 403),
            ("foreign https", "https://evil.example", None, 403),
            ("null", "null", None, 403),
            ("own host, another port", "http://127.0.0.1:1", None, 403),
            ("own host and port as a prefix", "http://%s.evil.example" % own, None, 403),
            ("own without a scheme", own, None, 403),
            ("own over https, which it does not serve", "https://" + own, None, 403),
            ("a rebinding name, its Host too", "http://evil.example:%d" % port,
             "evil.example:%d" % port, 403),
            ("own over http", "http://" + own, None, None),
            ("own in capitals", "HTTP://" + own, None, None),
            ("own as localhost", "http://localhost:%d" % port, "localhost:%d" % port, None),
            ("own as [::1]", "http://[::1]:%d" % port, None, None),
            ("none", None, None, None),
        ]
        for n, (name, origin, host, refused) in enumerate(cases):
            headers = {"Origin": origin} if origin is not None else {}
            if host:
                headers["Host"] = host
            for path, body, allowed in (("/api/seeds", None, 200),
                                        ("/api/runs?name=Eve", variant(data, 300 + n), 202)):
                with self.subTest(name, path=path):
                    status, response, answer = self.board.request("POST", path, body, headers)
                    self.assertEqual(status, refused or allowed, answer)
                    if refused:
                        self.assertIn("error", answer)
        # Reading stays open to every page.
        status, _, _ = self.board.request("GET", "/api/boards/open",
                                          headers={"Origin": "https://evil.example"})
        self.assertEqual(status, 200)

    def test_the_origins_it_is_told(self):
        told = self.start("--origin", "https://Board.Example.org:443/", "--origin",
                          "http://board.example.org:8080", "--checkers", "0")
        cases = [("the first", "https://board.example.org", 200),
                 ("the second", "http://board.example.org:8080", 200),
                 ("the first over http", "http://board.example.org", 403),
                 ("its loopback origin, no longer its own", "http://127.0.0.1:%d" % told.port,
                  403),
                 ("a rebinding name", "https://evil.example", 403)]
        for name, origin, expected in cases:
            with self.subTest(name):
                status = told.request("POST", "/api/seeds", headers={"Origin": origin})[0]
                self.assertEqual(status, expected)
        for bad in ("board.example.org", "ftp://board.example.org", "https://",
                    "https://board.example.org/page", "https://user@board.example.org", ""):
            with self.subTest(bad=bad):
                out = subprocess.run([live_test.ARGS.server, "--data", self.data, "--port", "0",
                                      "--checker", live_test.ARGS.checker, "--origin", bad],
                                     capture_output=True, text=True, timeout=10)
                self.assertEqual(out.returncode, 2)
                self.assertEqual(len(out.stderr.splitlines()), 1, out.stderr)

    def test_no_answer_may_be_framed(self):
        with open(live_test.ARGS.csp) as f:
            csp = f.read().strip()
        cases = [("a site file", "GET", "/", 200), ("an API answer", "GET", "/api/boards/open",
                                                    200),
                 ("an error", "GET", "/api/nothing", 404),
                 ("a refusal", "PUT", "/api/seeds", 405)]
        for name, method, path, expected in cases:
            with self.subTest(name):
                status, response, _ = self.board.request(method, path)
                self.assertEqual(status, expected)
                self.assertEqual(response.getheader("Content-Security-Policy"),
                                 csp + "; frame-ancestors 'none'")
                self.assertEqual(response.getheader("X-Frame-Options"), "DENY")


class Answers:
    """The answers off one socket in turn, each split by its Content-Length, keeping what comes
    past it for the next."""

    def __init__(self, s):
        self.s, self.rest = s, b""

    def more(self):
        chunk = self.s.recv(65536)
        if not chunk:
            raise AssertionError("closed in the middle of an answer: %r" % self.rest)
        self.rest += chunk

    def next(self, head=False):
        """The next answer's status line and headers (up to the blank line), its body (none to
        HEAD), and its headers by their lower-case names."""
        while b"\r\n\r\n" not in self.rest:
            self.more()
        header, self.rest = self.rest.split(b"\r\n\r\n", 1)
        fields = dict(line.decode().split(": ", 1) for line in header.split(b"\r\n")[1:])
        fields = {name.lower(): value for name, value in fields.items()}
        length = 0 if head else int(fields["content-length"])
        while len(self.rest) < length:
            self.more()
        body, self.rest = self.rest[:length], self.rest[length:]
        return header + b"\r\n\r\n", body, fields

    def closed(self):
        """Whether the server closes the connection with nothing more to say."""
        try:
            return self.rest == b"" and self.s.recv(1) == b""
        except ConnectionResetError:
            return True


class RawAnswers(BoardCase):
    """Every board page's answer, kept in memory or read anew, as the server has always sent
    it, in each version, connection and method; pipelined requests answered in order, whichever
    are kept; a kept-alive connection cut only once idle."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.board = cls.start("--checkers", "1")
        status, _, sent = cls.board.submit(golden("game-over.rec"))
        assert status == 202, sent
        cls.board.settled(sent["id"])

    # A request's method, version and Connection header, and the Connection answered.
    CASES = [("GET", "HTTP/1.1", None, None),
             ("HEAD", "HTTP/1.1", None, None),
             ("GET", "HTTP/1.1", "close", "close"),
             ("HEAD", "HTTP/1.1", "close", "close"),
             ("GET", "HTTP/1.1", "keep-alive", None),
             ("GET", "HTTP/1.0", None, None),
             ("HEAD", "HTTP/1.0", None, None),
             ("GET", "HTTP/1.0", "keep-alive", "keep-alive"),
             ("HEAD", "HTTP/1.0", "keep-alive", "keep-alive")]

    def test_a_kept_page_is_sent_as_the_page_read_anew(self):
        for limit, (method, version, connection, said) in enumerate(self.CASES, 1):
            with self.subTest(method=method, version=version, connection=connection):
                # A limit of its own: its first read is from the database, the page's first
                # since the run counted; the next are of the page kept.
                request = ("%s /api/boards/open?limit=%d %s\r\nHost: x\r\n%s\r\n" % (
                    method, limit, version,
                    "Connection: %s\r\n" % connection if connection else "")).encode()
                stays = said == "keep-alive" or (version == "HTTP/1.1" and said is None)
                answers = []
                s = connect(self.board.port)
                reader = Answers(s)
                for _ in range(3):
                    s.sendall(request)
                    header, body, fields = reader.next(head=method == "HEAD")
                    answers.append(header + body)
                    if not stays:
                        self.assertTrue(reader.closed())
                        s.close()
                        s = connect(self.board.port)
                        reader = Answers(s)
                s.close()
                self.assertEqual(answers[1], answers[0], "the kept page, as read anew")
                self.assertEqual(answers[2], answers[0])
                self.assertTrue(header.startswith(version.encode() + b" 200 OK\r\n"), header)
                self.assertEqual(fields.get("connection"), said)
                self.assertEqual(fields["content-type"], "application/json")
                self.assertEqual(fields["x-frame-options"], "DENY")
                s = connect(self.board.port)
                s.sendall(b"GET /api/boards/open?limit=%d HTTP/1.1\r\nHost: x\r\n\r\n" % limit)
                page = Answers(s).next()[1]
                s.close()
                self.assertEqual(len(json.loads(page)["runs"]), 1)
                self.assertEqual(int(fields["content-length"]), len(page))
                self.assertEqual(body, b"" if method == "HEAD" else page)

    def test_pipelined_requests_are_answered_in_order(self):
        _, _, page = self.board.request("GET", "/api/boards/open?limit=20")
        run = page["runs"][0]["id"]
        # The page kept, a run (from the database), the page to HEAD, a page not kept yet, a
        # refusal from memory, and the kept page again, closing: all in one write.
        asks = [("GET", "/api/boards/open?limit=20", ""), ("GET", "/api/runs/" + run, ""),
                ("HEAD", "/api/boards/open?limit=20", ""), ("GET", "/api/boards/open?limit=19", ""),
                ("GET", "/api/boards/open?limit=x", ""),
                ("GET", "/api/boards/open?limit=20", "Connection: close\r\n")]
        s = connect(self.board.port)
        s.sendall(b"".join(("%s %s HTTP/1.1\r\nHost: x\r\n%s\r\n" % ask).encode()
                           for ask in asks))
        reader = Answers(s)
        answers = [reader.next(head=method == "HEAD") for method, _, _ in asks]
        self.assertTrue(reader.closed())
        s.close()
        lines = [header.split(b"\r\n")[0] for header, _, _ in answers]
        self.assertEqual(lines, [b"HTTP/1.1 200 OK"] * 4 + [b"HTTP/1.1 400 Bad Request",
                                                             b"HTTP/1.1 200 OK"])
        self.assertEqual(json.loads(answers[0][1]), page)
        self.assertEqual(json.loads(answers[1][1])["id"], run)
        self.assertEqual(answers[2][1], b"")
        self.assertEqual(answers[2][2]["content-length"], str(len(answers[0][1])))
        self.assertEqual(len(json.loads(answers[3][1])["runs"]), 1)
        self.assertEqual(answers[5][1], answers[0][1])
        self.assertEqual([fields.get("connection") for _, _, fields in answers],
                         [None] * 5 + ["close"])

    def test_a_kept_alive_connection_is_cut_once_idle(self):
        server = self.start("--request-timeout", "1", "--checkers", "0")
        s = connect(server.port)
        reader = Answers(s)
        started = time.monotonic()
        asked = 0
        # Served for twice its timeout, a request every 50 ms: never cut meanwhile...
        while time.monotonic() - started < 2.0:
            s.sendall(b"GET /api/boards/open HTTP/1.1\r\nHost: x\r\n\r\n")
            self.assertTrue(reader.next()[0].startswith(b"HTTP/1.1 200 OK"))
            asked += 1
            time.sleep(0.05)
        last = time.monotonic()
        # ... then cut about a timeout after its last answer.
        self.assertTrue(reader.closed())
        idle = time.monotonic() - last
        s.close()
        self.assertGreater(asked, 20)
        self.assertGreater(idle, 0.8)
        self.assertLess(idle, 2.5)

    def test_an_answer_slower_than_the_timeout_is_still_sent(self):
        if live_test.PG:
            self.skipTest("the board's file is locked to make the database slow")
        server = self.start("--request-timeout", "1", "--checkers", "0")
        # Another process holds the board's file for twice the timeout: the run's write waits.
        locker = sqlite3.connect(os.path.join(self.data, "board.sqlite"), isolation_level=None)
        locker.execute("BEGIN EXCLUSIVE")
        try:
            s = connect(server.port)
            body = variant(golden("game-over.rec"), 7)
            s.sendall(b"POST /api/runs?name=Ann HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n"
                      b"\r\n%s" % (len(body), body))
            time.sleep(2.0)
        finally:
            locker.execute("ROLLBACK")
            locker.close()
        header, body, _ = Answers(s).next()
        s.close()
        self.assertTrue(header.startswith(b"HTTP/1.1 202 Accepted\r\n"), header)
        self.assertEqual(json.loads(body)["state"], "queued")


SQLITE = [SlowClients, BigHeaders, Crowds, OtherSites, RawAnswers]  # the cases run against SQLite
POSTGRESQL = [RawAnswers]  # the cases run against PostgreSQL
