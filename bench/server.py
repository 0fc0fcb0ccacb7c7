#!/usr/bin/env python3
"""The score server's figures (`make bench-server`), on loopback with wrk: board reads a
second with their 99th percentile, runs accepted a second with theirs, how soon a counted run
shows in board reads under that load, with SQLite and with PostgreSQL (two servers, two
workers), and ten-minute games checked a second on one core.

  server.py --build DIR --ten-minutes FILE [--duration SECONDS] [--results FILE]
  server.py --build DIR --only page-reads [--rounds N] [--duration SECONDS]

The servers, their checkers and workers (and PostgreSQL) run on core 0; wrk on cores 1 and 2,
a second wrk beside it on core 3 (to show whether the first was the limit), this script and
the checker's own figure on core 1 (BENCH_CORES=0,1,2,3 names others). The rate limits are
raised out of the way. Everything printed is also written into the results file's section on
the score server.
"""

import argparse
import collections
import itertools
import datetime
import http.client
import json
import os
import queue
import random
import re
import shutil
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
# The server's core, the load generator's two (wrk with a thread on each), and a second
# generator's (which shows whether the first was the limit); BENCH_CORES=S,L,L,M picks others
# on a shared machine. The checker's own figure and this script run on the first load core.
SERVER_CORE, *LOAD_CORES, SECOND_LOAD_CORE = os.environ.get("BENCH_CORES", "0,1,2,3").split(",")
LOAD_CORE = LOAD_CORES[0]
# Every limit the server keeps for an address, raised: all the load comes from one address,
# and the figures are the server's, not its refusals.
RAISED_LIMITS = ["--rate-limit", "100000000", "--read-rate-limit", "100000000",
                 "--queue-limit", "100000000", "--waiting-per-address", "100000000",
                 "--kept-mib-a-day", "1000000", "--connections-per-address", "100000"]
SECTION = "## The score server (`make bench-server`)"
PREFILL_RUNS = 20           # counted runs on the open board before reading it
SHOW_SAMPLES = 3            # fresh runs timed from 202 to the board under load
CONNECTIONS = 16            # wrk's open connections, in all
LIMITED_USE = 0.9           # a generator's core busier than this may be the limit
SECOND_GAIN = 1.05          # nor may a second generator add more than this to the rate
ACCEPT_SECONDS = 5          # each figure of runs accepted, so that the queue stays near its depth
DEEP_QUEUE = 10000          # runs waiting for the figure at depth
ODD_PAGES = 1000            # pages nobody else reads, read before the panel's page is
PANEL_PAGE = "/api/boards/open?limit=50"
TIED_RUNS = 1000000         # counted runs at one score, on a board of their own
TIED_SCORE = 100
WAITING_COUNT = "SELECT COUNT(*) FROM runs WHERE state IN ('queued', 'checking')"
WRK_RUNS = itertools.count()  # wrk processes started so far, for their posts' seeds
STEADY_RATE = 200           # runs posted a second for the acceptance time's tail
READS_SECTION = "## Places and deep pages at 1,000,000 runs (`make bench-server`, `--only reads`)"
READS_RUNS = 1000000        # counted runs on the open board for the place and page figures
READS_SAMPLES = 500         # reads timed for each figure, each of another run
WARM_UP = 50                # reads of other deep runs first, untimed: connections make their
                            # statements (PostgreSQL: and its caches) on their first reads
OLD_SAMPLES = 40            # the statements the server ran before, timed alone (they are slow)
OLD_COUNT_ABOVE = ("SELECT COUNT(*) FROM runs WHERE board = $1 AND state = 'counted' "
                   "AND (score > $2 OR (score = $2 AND seq < $3))")
OLD_READ_BOARD = ("SELECT id, name, score, level, arrived_ms FROM runs WHERE board = $1 AND "
                  "state = 'counted' ORDER BY score DESC, seq ASC LIMIT $2 OFFSET $3")

# Each request posts the recording with the next seed in its header: every body is a new
# run (its id comes from its bytes), which the checker later refuses as "differs".
POST_SCRIPT = r"""
local file = io.open(os.getenv("BENCH_RECORDING"), "rb")
local template = file:read("*a")
file:close()
local seed = tonumber(os.getenv("BENCH_SEED_BASE"))
request = function()
  seed = seed + 1
  local body = template:gsub("^(skyscree%-recording %d+ seed )%d+", "%1" .. seed, 1)
  -- From many addresses (the server trusts the loopback proxy's X-Real-IP), as a deep queue
  -- is: one address's runs waiting are bounded, and counted no further than the bound.
  local address = string.format("10.%d.%d.%d", math.floor(seed / 65536) % 256,
                                math.floor(seed / 256) % 256, seed % 256)
  return wrk.format("POST", "/api/runs?name=bench",
                    {["Content-Type"] = "text/plain", ["X-Real-IP"] = address}, body)
end
"""


def say(text=""):
    print(text, flush=True)


def held_socket():
    """A listening socket on a loopback port of the kernel's choosing, held here for nginx to
    take over (as in an upgrade, through the NGINX environment variable): no other program
    can take the port in between."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(128)
    return s


def load_average():
    return open("/proc/loadavg").read().split()[:3]


def api(port, method, path, body=None):
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), data=body,
                                     method=method, headers={"Content-Type": "text/plain"})
    with urllib.request.urlopen(request, timeout=30) as response:
        return response.status, json.loads(response.read())


def start_server(command):
    """A score server started with --port 0 on the server's core, once it listens; returns it,
    the port it took (from its line on standard output) and the seconds it took to start."""
    start = time.monotonic()
    server = subprocess.Popen(on_server_core(command + ["--port", "0"]), stdout=subprocess.PIPE,
                              text=True)
    line = server.stdout.readline()
    said = re.match(r"skyscree-server: listening on \S+ port (\d+)$", line.rstrip("\n"))
    if not said:
        sys.exit("a server did not start: %r (status %s)" % (line, server.wait()))
    return server, int(said.group(1)), time.monotonic() - start


def checker(build):
    return os.path.join(build, "skyscree-verify")


def on_server_core(command):
    return ["taskset", "-c", SERVER_CORE] + command


def make_recordings(build, folder, seeds):
    """Finished games by the scripted player, one a seed: distinct runs that count."""
    files = []
    for seed in seeds:
        path = os.path.join(folder, "game-over-%d.rec" % seed)
        subprocess.run([os.path.join(build, "tests", "make_replay"), "game-over", str(seed), path],
                       cwd=os.path.join(build, "game"), check=True, capture_output=True)
        files.append(path)
    return files


def submit_counted(port, files):
    """Submits each file to the open board and waits until every one is counted."""
    ids = []
    for path in files:
        status, answer = api(port, "POST", "/api/runs?name=prefill", open(path, "rb").read())
        if status != 202:
            sys.exit("a prefill run got %d: %s" % (status, answer))
        ids.append(answer["id"])
    deadline = time.monotonic() + 300
    for run in ids:
        while True:
            _, answer = api(port, "GET", "/api/runs/" + run)
            if answer["state"] == "counted":
                break
            if answer["state"] == "refused" or time.monotonic() > deadline:
                sys.exit("a prefill run was not counted: %s" % answer)
            time.sleep(0.05)


def to_ms(text):
    value, unit = re.fullmatch(r"([\d.]+)(us|ms|s)", text).groups()
    return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]


def core_times(core):
    """The core's busy and total time so far, in clock ticks."""
    for line in open("/proc/stat"):
        if line.startswith("cpu%s " % core):
            ticks = [int(n) for n in line.split()[1:]]
            return sum(ticks) - ticks[3] - ticks[4], sum(ticks)
    sys.exit("no core %s in /proc/stat" % core)


def wrk(ports, path, seconds, script=None, env=None, cores=None):
    """wrk on the load core (or each of `cores`) against each port at once, the connections
    shared out; returns the good answers a second (2xx and 3xx) summed, the worst 99th
    percentile, every answer a second, the bad answers and the busiest load core's use (0 to
    1) meanwhile."""
    cores = cores or [LOAD_CORES]
    processes = []
    before = {core: core_times(core) for group in cores for core in group}
    for index, (port, group) in enumerate((p, c) for p in ports for c in cores):
        command = ["taskset", "-c", ",".join(group), "wrk", "-t%d" % len(group),
                   "-c%d" % (CONNECTIONS // (len(ports) * len(cores))),
                   "-d%ds" % seconds, "--latency", "--timeout", "5s"]
        if script:
            command += ["-s", script]
        # Seeds of their own for each wrk (below 2^32, as a header's seed is).
        environment = dict(os.environ, **(env or {}),
                           BENCH_SEED_BASE=str(10**9 + next(WRK_RUNS) * 8 * 10**6 + index * 10**6))
        processes.append(subprocess.Popen(command + ["http://127.0.0.1:%d%s" % (port, path)],
                                          stdout=subprocess.PIPE, text=True, env=environment))
    good = total = bad = 0.0
    p99 = 0.0
    for process in processes:
        out = process.communicate()[0]
        if process.returncode != 0:
            sys.exit("wrk failed:\n" + out)
        requests, took = re.search(r"(\d+) requests in ([\d.]+(?:us|ms|s))", out).groups()
        took_s = to_ms(took) / 1000
        errors = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
        failed = int(errors.group(1)) if errors else 0
        sockets = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
        if sockets:
            failed += sum(int(n) for n in sockets.groups())
        total += int(requests) / took_s
        good += (int(requests) - failed) / took_s
        bad += failed
        p99 = max(p99, to_ms(re.search(r"99%\s+([\d.]+(?:us|ms|s))", out).group(1)))
    use = 0.0
    for core in before:
        busy, ticks = (after - earlier for after, earlier in zip(core_times(core), before[core]))
        use = max(use, busy / ticks if ticks else 1.0)
    return good, p99, total, int(bad), use


def generator_checked(ports, path, seconds):
    """A read rate with one generator, checked against the generator: its core's use, and the
    rate with a second generator on another core beside it. Returns the rate, its 99th
    percentile, the bad answers, and why the generator may have been the limit ("" when it
    was not)."""
    good, p99, _, bad, use = wrk(ports, path, seconds)
    two = wrk(ports, path, seconds, cores=[LOAD_CORES, [SECOND_LOAD_CORE]])[0]
    said = "generator's cores at most %.0f %% busy, %.0f/s with a second generator" % (use * 100,
                                                                                       two)
    limited = use > LIMITED_USE or two > good * SECOND_GAIN
    say("  %s: %.0f/s (%s)" % (path, good, said))
    return good, p99, bad, said if limited else "", said


def time_to_board(port, files, board_ports):
    """Submits each fresh file while the board is being read and times, from the 202, the first
    board read (on any server) that lists the run."""
    took = []
    for path in files:
        status, answer = api(port, "POST", "/api/runs?name=fresh", open(path, "rb").read())
        start = time.monotonic()
        if status != 202:
            sys.exit("a fresh run got %d: %s" % (status, answer))
        reader = 0
        while True:
            _, board = api(board_ports[reader % len(board_ports)], "GET",
                           "/api/boards/open?limit=1000")
            reader += 1
            if any(entry["id"] == answer["id"] for entry in board["runs"]):
                took.append((time.monotonic() - start) * 1000)
                break
            if time.monotonic() - start > 60:
                sys.exit("a fresh run did not show on the board within a minute")
            time.sleep(0.005)
    return took


# nginx at its best for a small static file: the file's descriptor and its stat kept open
# (3 system calls a request instead of 6), no access log, connections kept as long as wrk
# keeps them; sendfile on and off are both measured and the better taken.
NGINX_CONFIG = """daemon off; worker_processes 1; pid %(work)s/nginx.pid;
error_log %(work)s/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off; sendfile %(sendfile)s; keepalive_requests 10000000;
  open_file_cache max=16 inactive=60s; open_file_cache_valid 60s; open_file_cache_errors on;
  server { listen 127.0.0.1:%(port)d; root %(root)s; }
}
"""


def nginx_rate(work, body, seconds):
    """nginx's best rate for a static file of `body`'s size, one worker on the server's core:
    what a board page read is held against. Returns the rate, how the generator stood (why
    it may have been the limit, or "") and the sendfile setting that gave it."""
    root = tempfile.mkdtemp(prefix="skyscree-bench-static-")
    os.chmod(root, 0o755)
    with open(os.path.join(root, "page.json"), "wb") as f:
        f.write(body)
    os.chmod(os.path.join(root, "page.json"), 0o644)
    best = None
    try:
        for sendfile in ("on", "off"):
            held = held_socket()
            port = held.getsockname()[1]
            config = os.path.join(work, "nginx.conf")
            with open(config, "w") as f:
                f.write(NGINX_CONFIG % {"work": work, "port": port, "root": root,
                                        "sendfile": sendfile})
            nginx = subprocess.Popen(on_server_core(["nginx", "-p", work, "-c", config,
                                                     "-e", os.path.join(work, "nginx-error.log")]),
                                     pass_fds=[held.fileno()],
                                     env=dict(os.environ, NGINX="%d;" % held.fileno()))
            try:
                time.sleep(0.3)
                rate, _, _, limited, said = generator_checked([port], "/page.json", seconds)
            finally:
                nginx.terminate()
                nginx.wait(timeout=30)
                held.close()
            if best is None or rate > best[0]:
                best = (rate, limited, "sendfile %s; %s" % (sendfile, said))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return best


def board_figures(name, ports, build, work, files, seconds, rows):
    """Board reads beside nginx's best static rate, the panel's page after many odd pages, then
    runs to the board under a read load, then runs accepted at a steady rate."""
    board = "/api/boards/open?limit=10"
    page = urllib.request.urlopen("http://127.0.0.1:%d%s" % (ports[0], board)).read()
    static, static_limited, static_said = nginx_rate(work, page, seconds)
    good, p99, bad, limited, said = generator_checked(ports, board, seconds)
    rows.append((name, "board reads a second (`GET %s`; %s)" % (board, said), good, p99,
                 seconds, bad, "≥ 5,000/s, p99 < 20 ms", good >= 5000 and p99 < 20))
    if static_limited or limited:
        rows.append((name, "the same as a share of nginx at its best, a static file of its size "
                     "on the same core (%.0f/s; %s)" % (static, static_said), None, None,
                     seconds, None, "≥ 90 %: not reported, the load generator may have been "
                     "the limit", None))
    else:
        rows.append((name, "the same as a share of nginx at its best, a static file of its size "
                     "on the same core (%.0f/s; %s)" % (static, static_said),
                     good / static * 100 if static else None, None, seconds, None, "≥ 90 %",
                     bool(static) and good / static >= 0.9))

    # Pages nobody else wants (other limits and offsets) are read first; the panel's page is
    # then read as players read it.
    link = http.client.HTTPConnection("127.0.0.1", ports[0], timeout=30)
    for n in range(ODD_PAGES):
        link.request("GET", "/api/boards/open?limit=%d&offset=%d" % (1 + n % 1000, n // 1000))
        link.getresponse().read()
    link.close()
    good, p99, _, bad, _ = wrk(ports, PANEL_PAGE, seconds)
    rows.append((name, "the panel's page (`GET %s`) a second, after %d odd pages were read"
                 % (PANEL_PAGE, ODD_PAGES), good, p99, seconds, bad, "≥ 5,000/s, p99 < 20 ms",
                 good >= 5000 and p99 < 20))

    loader = subprocess.Popen([sys.executable, __file__, "--read-load", ",".join(map(str, ports)),
                               "--duration", str(seconds)])
    time.sleep(2)
    shown = time_to_board(ports[0], files, ports)
    loader.wait()
    rows.append((name, "from 202 to the board, under the read load (ms; %d runs)" % len(shown),
                 None, None, None, None,
                 "median %.0f, most %.0f" % (statistics.median(shown), max(shown)), None))

    # The steady rate on an empty queue, checked as it comes.
    took, bad = steady_posts(ports, files[0], STEADY_RATE, seconds)
    p99 = percentiles(took)[1] if took else None
    rows.append((name, "runs accepted at a steady %d a second, checked as they come: the 99th "
                 "percentile from each post's planned time to its 202" % STEADY_RATE,
                 len(took) / seconds, p99, seconds, bad, "p99 < 50 ms",
                 p99 is not None and p99 < 50 and not bad))


def accept_figures(name, ports, work, recording, waiting, rows):
    """Runs accepted a second with 16 connections always busy, from many addresses, with
    nothing checking meanwhile: from an empty queue, then from DEEP_QUEUE runs waiting.
    `waiting()` counts the runs waiting, straight from the database."""
    script = os.path.join(work, "post.lua")
    with open(script, "w") as f:
        f.write(POST_SCRIPT)
    env = {"BENCH_RECORDING": recording}
    for depth in (0, DEEP_QUEUE):
        if depth:
            # Filled by the same posts, untimed.
            while waiting() < depth:
                wrk(ports, "/api/runs?name=bench", 1, script, env)
        # Each accept waits for its commit's sync: the disk's earlier writes (the figures
        # before, other work on the machine) are flushed first.
        os.sync()
        at = waiting()
        good, p99, _, bad, use = wrk(ports, "/api/runs?name=bench", ACCEPT_SECONDS, script, env)
        rows.append((name, "runs accepted a second (`POST /api/runs`, 202, durable; %d "
                     "connections always busy; %d waiting at the start, %d at the end; "
                     "generator's cores at most %.0f %% busy)" % (CONNECTIONS, at, waiting(),
                                                                 use * 100),
                     good, p99, ACCEPT_SECONDS, bad, "≥ 1,000/s, p99 < 50 ms",
                     good >= 1000 and p99 < 50))


def steady_posts(ports, recording, rate, seconds):
    """Posts new runs at a fixed rate, planned ahead and not waiting on the answers, spread
    over the ports; each post is timed from its planned moment, so a stall delays the posts
    behind it and counts against them too. Returns the times of the 202s and the others."""
    template = open(recording, "rb").read()
    plan = queue.Queue()
    took, bad = [], [0]
    lock = threading.Lock()

    def poster(port):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        while (job := plan.get()) is not None:
            planned, seed = job
            body = re.sub(rb"^(skyscree-recording \d+ seed )\d+", rb"\g<1>%d" % seed, template,
                          count=1)
            try:
                connection.request("POST", "/api/runs?name=steady", body,
                                   {"Content-Type": "text/plain"})
                answer = connection.getresponse()
                answer.read()
                ok = answer.status == 202
            except (OSError, http.client.HTTPException):
                connection.close()
                ok = False
            with lock:
                if ok:
                    took.append((time.monotonic() - planned) * 1000)
                else:
                    bad[0] += 1

    posters = [threading.Thread(target=poster, args=(ports[i % len(ports)],))
               for i in range(CONNECTIONS)]
    for thread in posters:
        thread.start()
    start = time.monotonic()
    for n in range(rate * seconds):
        planned = start + n / rate
        time.sleep(max(0.0, planned - time.monotonic()))
        plan.put((planned, 3 * 10**9 + n))
    for _ in posters:
        plan.put(None)
    for thread in posters:
        thread.join()
    return took, bad[0]


def heavy_recording(n):
    """A crafted open-board recording the checker replays in full: a day's frames on the
    menu; `n` makes its bytes, and so its run, its own."""
    return ("skyscree-recording 2 seed 1 version 1.0.0\n31 +12 !12\n34 -12\nend frames 5400000 "
            "screen menu level 1 lives 0 score 34 volume 120 highscores 1000 800 600 400 200 "
            "checksum 2cce3f07280b83fa\n%d" % n).encode()


def flood_figure(port, honest, seconds, rows):
    """20 addresses (named by X-Real-IP from the trusted proxy) each sending a crafted
    recording a second, within the rate limit; meanwhile an honest run from another address,
    timed from its 202 to its verdict."""
    stop = time.monotonic() + seconds
    sent = [0]

    def flood(address):
        n = 0
        while time.monotonic() < stop:
            request = urllib.request.Request(
                "http://127.0.0.1:%d/api/runs?name=flood" % port, data=heavy_recording(
                    address * 100000 + n), method="POST",
                headers={"Content-Type": "text/plain", "X-Real-IP": "198.51.100.%d" % address})
            try:
                urllib.request.urlopen(request).read()
                sent[0] += 1
            except urllib.error.HTTPError:
                pass
            n += 1
            time.sleep(1)
    threads = [threading.Thread(target=flood, args=(a,)) for a in range(1, 21)]
    for thread in threads:
        thread.start()
    time.sleep(seconds / 2)
    with open(honest, "rb") as f:
        request = urllib.request.Request("http://127.0.0.1:%d/api/runs?name=honest" % port,
                                         data=f.read(), method="POST",
                                         headers={"Content-Type": "text/plain",
                                                  "X-Real-IP": "203.0.113.9"})
    started = time.monotonic()
    run_id = json.loads(urllib.request.urlopen(request).read())["id"]
    while api(port, "GET", "/api/runs/" + run_id)[1]["state"] not in ("counted", "refused"):
        time.sleep(0.05)
    took = time.monotonic() - started
    for thread in threads:
        thread.join()
    rows.append(("SQLite", "an honest run's time to its verdict under a flood of crafted runs "
                 "(20 addresses, one a second each; %d sent) (ms)" % sent[0], took * 1000, None,
                 seconds, None, "< 10,000 ms", took < 10))


def checker_figure(verify, recording, seconds, rows):
    """The checker as the server runs it, one process a recording, on one core."""
    command = ["taskset", "-c", LOAD_CORE, verify, "--json", recording]
    first = subprocess.run(command, capture_output=True, text=True)
    verdict = json.loads(first.stdout)
    if verdict["verdict"] != "matches":
        sys.exit("the ten-minute recording does not match: %s" % first.stdout)
    games = 0
    before = os.times()
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        games += 1
    rate = games / (time.monotonic() - start)
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system -
                                                          before.children_system)
    rows.append(("checker", "ten-minute games (%d frames) checked a second on one core, "
                 "process start included" % verdict["frames"], rate, None, seconds, 0,
                 "≥ 50/s", rate >= 50))
    # On a shared machine the core is not the checker's alone: its own CPU time tells what a
    # core would check if it were.
    rows.append(("checker", "the same, per second of the checker's own CPU time (user and "
                 "system, %d games)" % games, games / cpu if cpu else None, None, seconds, 0,
                 "≥ 50/s", cpu > 0 and games / cpu >= 50))


def sqlite_figures(build, work, files, fresh, seconds, rows):
    data = os.path.join(work, "sqlite")
    server, port, _ = start_server([os.path.join(build, "server", "skyscree-server"),
                                    "--data", data, "--checker", checker(build),
                                    "--trusted-proxy", "127.0.0.1"] + RAISED_LIMITS)
    try:
        submit_counted(port, files)
        board_figures("SQLite", [port], build, work, fresh, seconds, rows)
        flood_figure(port, make_recordings(build, work, [3001])[0], seconds, rows)
    finally:
        server.terminate()
        server.wait(timeout=60)
    # Runs accepted on a board of their own, by a server that checks none of them.
    data = os.path.join(work, "sqlite-accept")
    server, port, _ = start_server([os.path.join(build, "server", "skyscree-server"),
                                    "--data", data, "--checker", checker(build), "--checkers", "0",
                                    "--trusted-proxy", "127.0.0.1"] + RAISED_LIMITS)
    path = os.path.join(data, "board.sqlite")

    def waiting():
        db = sqlite3.connect(path)
        try:
            return db.execute(WAITING_COUNT).fetchone()[0]
        finally:
            db.close()
    try:
        accept_figures("SQLite", [port], work, files[0], waiting, rows)
    finally:
        server.terminate()
        server.wait(timeout=60)


def server_core_cluster():
    """The server's tests' own throw-away PostgreSQL cluster, on the server's core: its
    processes take their core from the process that starts them."""
    sys.path.insert(0, os.path.join(ROOT, "server", "tests"))
    from live_test import Postgres
    os.sched_setaffinity(0, {int(SERVER_CORE)})
    try:
        return Postgres()
    finally:
        os.sched_setaffinity(0, {int(LOAD_CORE)})


def postgres_figures(build, work, files, fresh, seconds, rows):
    """Two servers and two workers on one throw-away PostgreSQL cluster."""
    cluster = server_core_cluster()
    from live_test import write_key  # the server's tests' own key file
    processes = []
    try:
        binary = os.path.join(build, "server", "skyscree-server")
        ports = []
        key = write_key(os.path.join(work, "pg-key", "secret.key"))
        for index in range(2):
            server, port, _ = start_server(
                [binary, "--data", os.path.join(work, "pg-%d" % index), "--database", cluster.url,
                 "--key-file", key, "--checker", checker(build), "--checkers", "0",
                 "--trusted-proxy", "127.0.0.1"] + RAISED_LIMITS)
            processes.append(server)
            ports.append(port)
        for index in range(2):
            processes.append(subprocess.Popen(on_server_core(
                [binary, "--worker", "--database", cluster.url, "--checker", checker(build),
                 "--checkers", "1"])))
        submit_counted(ports[0], files)
        board_figures("PostgreSQL", ports, build, work, fresh, seconds, rows)
        # Runs accepted with the workers stopped, so that the queue only grows.
        for worker in processes[2:]:
            worker.terminate()
            worker.wait(timeout=60)
        accept_figures("PostgreSQL", ports, work, files[0],
                       lambda: int(cluster.query(WAITING_COUNT)[0][0]), rows)
    finally:
        for process in processes:
            process.terminate()
        for process in processes:
            process.wait(timeout=60)
        cluster.remove()


def spread(count):
    """Scores as the game gives them (a point a rock landed, 0 to a few thousand), most of them
    low: a seeded gamma spread with a mean of 500, so that many runs tie at each score."""
    chance = random.Random(5)
    return [min(int(chance.gammavariate(2.0, 250.0)), 9999) for _ in range(count)]


def counted_rows(scores, board="open", first=1):
    """The runs of the board as rows of runs, the n-th one arriving n-th (its seq is n)."""
    for seq, score in enumerate(scores, first):
        yield ("%032x" % seq, board, 0, 1000 + seq, "bench", "", "counted", score, 1)


def board_rows(scores):
    """The open board's runs, then TIED_RUNS runs at one score on the ranked board."""
    yield from counted_rows(scores)
    yield from counted_rows([TIED_SCORE] * TIED_RUNS, "ranked", len(scores) + 1)


RUN_COLUMNS = "id, board, timed, arrived_ms, name, recording, state, score, level"


def reads_samples(scores):
    """Runs read first, untimed, runs whose place is read (the lowest hundredth of the board)
    and runs whose next page is read (anywhere in its lower half, as are the first ones), each
    as (seq, score, place, position on the board from 1, the next run's place): tied runs
    share a place, one more than the runs at higher scores. Then tied runs whose place is
    read, on the ranked board."""
    order = sorted(range(len(scores)), key=lambda i: (-scores[i], i))
    above, higher = {}, 0
    for score, runs in sorted(collections.Counter(scores).items(), reverse=True):
        above[score] = higher
        higher += runs
    chance = random.Random(6)
    low = chance.sample(range(len(order) * 99 // 100, len(order)), READS_SAMPLES)
    deep = chance.sample(range(len(order) // 2, len(order) - 1), WARM_UP + READS_SAMPLES)
    tied = chance.sample(range(len(scores) + 1, len(scores) + TIED_RUNS + 1), READS_SAMPLES)
    place = lambda p: above[scores[order[p]]] + 1
    pick = lambda places: [(order[p] + 1, scores[order[p]], place(p), p + 1,
                            place(p + 1) if p + 1 < len(order) else None) for p in places]
    return pick(deep[:WARM_UP]), pick(low), pick(deep[WARM_UP:]), tied


def percentiles(took):
    took = sorted(took)
    return statistics.median(took), took[min(len(took) - 1, int(len(took) * 0.99))]


def timed_reads(port, first, low, deep, tied):
    """Each low run's place and each deep run's next page over one kept-alive connection, the
    answers checked, after the reads of the runs in `first`, untimed; the milliseconds each
    took."""
    link = http.client.HTTPConnection("127.0.0.1", port, timeout=30)

    def get(path):
        start = time.perf_counter()
        link.request("GET", path)
        response = link.getresponse()
        body = response.read()
        took = (time.perf_counter() - start) * 1000
        if response.status != 200:
            sys.exit("%s got %d: %s" % (path, response.status, body[:200]))
        return took, json.loads(body)

    for seq, *_ in first:
        get("/api/runs/%032x" % seq)
        get("/api/boards/open?after=%032x&limit=100" % seq)
    place_ms, page_ms, tied_ms = [], [], []
    for seq, _, place, _, _ in low:
        took, answer = get("/api/runs/%032x" % seq)
        if answer.get("place") != place:
            sys.exit("run %d is placed %s, not %d" % (seq, answer.get("place"), place))
        place_ms.append(took)
    for seq, _, _, _, next_place in deep:
        took, answer = get("/api/boards/open?after=%032x&limit=100" % seq)
        runs = answer["runs"]
        if not runs or runs[0]["place"] != next_place:
            sys.exit("the page after run %d does not start at place %d" % (seq, next_place))
        page_ms.append(took)
    for seq in tied:
        took, answer = get("/api/runs/%032x" % seq)
        if answer.get("place") != 1:
            sys.exit("tied run %d is placed %s, not 1" % (seq, answer.get("place")))
        tied_ms.append(took)
    link.close()
    return place_ms, page_ms, tied_ms


def reads_rows(rows, store, start_s, place_ms, page_ms, tied_ms, old_place, old_page, new_place,
               new_page):
    rows.append((store, "server start on the full board, its counts per score filled from the "
                 "runs", None, start_s, None))
    for figure, took in (("a low run's place, `GET /api/runs/ID` (HTTP)", place_ms),
                         ("a place among %d runs of one score, `GET /api/runs/ID` (HTTP)"
                          % TIED_RUNS, tied_ms),
                         ("the next 100 runs after a deep run, `GET /api/boards/open?after=ID&"
                          "limit=100` (HTTP)", page_ms),
                         ("the place's statement before: `COUNT(*)` of the runs above", old_place),
                         ("the page's statement before: `LIMIT 100 OFFSET` the run's place",
                          old_page),
                         ("the place's statement now: the sum per score above", new_place),
                         ("the page's statement now: from the run on `runs_board`", new_page)):
        rows.append((store, figure, len(took)) + percentiles(took))


def stop(server):
    server.terminate()
    server.wait(timeout=60)


def sqlite_statements(path, low, deep):
    """The old and the new statements, as the server binds them, on their own connection."""
    db = sqlite3.connect(path)
    as_sqlite = lambda sql: sql.replace("$", "?")
    new_place, new_page = new_statements()

    def timed(sql, samples, params):
        took = []
        for sample in samples:
            start = time.perf_counter()
            db.execute(as_sqlite(sql), params(sample)).fetchall()
            took.append((time.perf_counter() - start) * 1000)
        return took

    figures = (timed(OLD_COUNT_ABOVE, low[:OLD_SAMPLES], lambda r: ("open", r[1], r[0])),
               timed(OLD_READ_BOARD, deep[:OLD_SAMPLES], lambda r: ("open", 100, r[3])),
               timed(new_place, low, lambda r: ("open", r[1])),
               timed(new_page, deep, lambda r: ("open", r[1], r[0], 100)))
    db.close()
    return figures


def new_statements():
    """countAbove and readBoardAfter as server/sql.h has them."""
    text = open(os.path.join(ROOT, "server", "sql.h"), encoding="utf-8").read()

    def statement(name):
        body = re.search(r"\*%s =\s*((?:\s*\"(?:[^\"\\]|\\.)*\")+);" % name, text).group(1)
        return "".join(re.findall(r"\"((?:[^\"\\]|\\.)*)\"", body))

    return statement("countAbove"), statement("readBoardAfter")


def reads_sqlite(build, work, scores, top, low, deep, tied, rows):
    data = os.path.join(work, "reads-sqlite")
    path = os.path.join(data, "board.sqlite")
    command = [os.path.join(build, "server", "skyscree-server"), "--data", data,
               "--checker", checker(build), "--checkers", "0"] + RAISED_LIMITS
    stop(start_server(command)[0])  # makes the tables
    start = time.monotonic()
    db = sqlite3.connect(path)
    # The board as a server before the counts per score left it: the next start fills them.
    db.execute("DROP TRIGGER IF EXISTS runs_scores")
    db.execute("DROP TABLE IF EXISTS scores")
    db.executemany("INSERT INTO runs (%s) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)" % RUN_COLUMNS,
                   board_rows(scores))
    db.commit()
    db.execute("ANALYZE")
    db.close()
    say("  %d runs stored in %.1f s" % (len(scores), time.monotonic() - start))
    server, port, start_s = start_server(command)
    try:
        place_ms, page_ms, tied_ms = timed_reads(port, top, low, deep, tied)
    finally:
        stop(server)
    reads_rows(rows, "SQLite", start_s, place_ms, page_ms, tied_ms,
               *sqlite_statements(path, low, deep))


def psql(cluster, script, *options):
    """Runs a psql script on the cluster's board; its output."""
    from live_test import PG_BIN
    command = cluster.prefix + [os.path.join(PG_BIN, "psql"), "-h", cluster.folder, "-p",
                                str(cluster.port), "-d", "board", "-At", "-v", "ON_ERROR_STOP=1",
                                *options, "-f", "-"]
    return subprocess.run(command, input=script, check=True, capture_output=True, text=True,
                          cwd="/").stdout


def postgres_statements(cluster, low, deep):
    """The old and the new statements prepared and run as the server does, timed by psql."""
    new_place, new_page = new_statements()
    script = ["PREPARE old_place(text, bigint, bigint) AS %s;" % OLD_COUNT_ABOVE,
              "PREPARE old_page(text, bigint, bigint) AS %s;" % OLD_READ_BOARD,
              "PREPARE new_place(text, bigint) AS %s;" % new_place,
              "PREPARE new_page(text, bigint, bigint, bigint) AS %s;" % new_page,
              "\\timing on"]
    calls = ([("old_place", "'open', %d, %d" % (r[1], r[0])) for r in low[:OLD_SAMPLES]] +
             [("old_page", "'open', 100, %d" % r[3]) for r in deep[:OLD_SAMPLES]] +
             [("new_place", "'open', %d" % r[1]) for r in low] +
             [("new_page", "'open', %d, %d, 100" % (r[1], r[0])) for r in deep])
    script += ["EXECUTE %s(%s);" % call for call in calls]
    out = psql(cluster, "\n".join(script) + "\n", "-o", "/dev/null")
    took = [float(ms) for ms in re.findall(r"^Time: ([\d.]+) ms", out, re.M)]
    if len(took) != len(calls):
        sys.exit("psql timed %d statements of %d" % (len(took), len(calls)))
    figures, at = [], 0
    for count in (OLD_SAMPLES, OLD_SAMPLES, len(low), len(deep)):
        figures.append(took[at:at + count])
        at += count
    return figures


def reads_postgres(build, work, scores, top, low, deep, tied, rows):
    cluster = server_core_cluster()
    from live_test import PG_BIN, write_key
    try:
        key = write_key(os.path.join(work, "reads-pg-key", "secret.key"))
        command = [os.path.join(build, "server", "skyscree-server"),
                   "--data", os.path.join(work, "reads-pg"), "--database", cluster.url,
                   "--key-file", key, "--checker", checker(build), "--checkers", "0"] + RAISED_LIMITS
        stop(start_server(command)[0])  # makes the tables
        start = time.monotonic()
        rows_text = "".join("\t".join(map(str, row)) + "\n" for row in board_rows(scores))
        psql(cluster, "DROP TRIGGER IF EXISTS runs_scores ON runs;\nDROP TABLE IF EXISTS scores;\n"
             "COPY runs (%s) FROM STDIN;\n%s\\.\nVACUUM ANALYZE runs;\n" % (RUN_COLUMNS, rows_text))
        say("  %d runs stored in %.1f s" % (len(scores), time.monotonic() - start))
        server, port, start_s = start_server(command)
        try:
            psql(cluster, "VACUUM ANALYZE scores;\n")
            place_ms, page_ms, tied_ms = timed_reads(port, top, low, deep, tied)
        finally:
            stop(server)
        reads_rows(rows, "PostgreSQL", start_s, place_ms, page_ms, tied_ms,
                   *postgres_statements(cluster, low, deep))
    finally:
        cluster.remove()


def reads_figures(build, work, rows):
    """A run's place and a deep page with 1,000,000 counted runs on the open board."""
    scores = spread(READS_RUNS)
    top, low, deep, tied = reads_samples(scores)
    say("places and deep pages at %d runs, SQLite" % READS_RUNS)
    reads_sqlite(build, work, scores, top, low, deep, tied, rows)
    say("places and deep pages at %d runs, PostgreSQL" % READS_RUNS)
    reads_postgres(build, work, scores, top, low, deep, tied, rows)
    runs_at = collections.Counter(scores)
    return "%d distinct scores from %d to %d, at most %d runs at one score" % (
        len(runs_at), min(scores), max(scores), max(runs_at.values()))


def reads_report(rows, conditions):
    lines = [READS_SECTION, "", conditions, "",
             "| store | figure | reads | median | 99th percentile |", "|---|---|---:|---:|---:|"]
    for store, figure, count, median, p99 in rows:
        if count is None:
            lines.append("| %s | %s | | %.1f s | |" % (store, figure, median))
        else:
            lines.append("| %s | %s | %d | %.2f ms | %.2f ms |" % (store, figure, count, median,
                                                                   p99))
    return "\n".join(lines) + "\n"


def read_load(ports, seconds):
    """Runs as a child: the board read load that the time to the board is measured under."""
    wrk(ports, "/api/boards/open?limit=10", seconds)


def machine():
    model = re.search(r"model name\s*:\s*(.*)", open("/proc/cpuinfo").read())
    return "%s, %d cores" % (model.group(1) if model else "unknown processor", os.cpu_count())


def report(rows, conditions):
    lines = [SECTION, "", conditions, "",
             "| store | figure | measured | 99th percentile | over | errors | target | met? |",
             "|---|---|---:|---:|---:|---:|---|---|"]
    for store, figure, value, p99, seconds, bad, target, met in rows:
        lines.append("| %s | %s | %s | %s | %s | %s | %s | %s |" % (
            store, figure, "%.0f" % value if value is not None else "",
            "%.1f ms" % p99 if p99 is not None else "", "%d s" % seconds if seconds else "",
            bad if bad is not None else "", target, "" if met is None else "yes" if met else "no"))
    return "\n".join(lines) + "\n"


def write_results(path, section, title=SECTION):
    text = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
    start = text.find(title)
    if start >= 0:
        end = text.find("\n## ", start + len(title))
        text = text[:start] + section + ("\n" + text[end + 1:] if end >= 0 else "")
    else:
        commands = text.find("## Commands")
        text = (text[:commands] + section + "\n" + text[commands:] if commands >= 0
                else text + "\n" + section)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build")
    parser.add_argument("--ten-minutes")
    parser.add_argument("--duration", type=int, default=20)
    parser.add_argument("--results", default=os.path.join(HERE, "RESULTS.md"))
    parser.add_argument("--read-load")
    parser.add_argument("--only", choices=["reads", "others", "page-reads"],
                        help="only the places and deep pages at %d runs, only the other "
                        "figures, or only kept board pages read beside nginx, in interleaved "
                        "rounds (printed, not written)" % READS_RUNS)
    parser.add_argument("--rounds", type=int, default=3, help="rounds of --only page-reads")
    args = parser.parse_args()
    if args.read_load:
        read_load([int(p) for p in args.read_load.split(",")], args.duration)
        return
    if not args.build or not (args.ten_minutes or args.only in ("reads", "page-reads")):
        parser.error("--build and --ten-minutes are needed")
    build = os.path.abspath(args.build)
    os.sched_setaffinity(0, {int(LOAD_CORE)})
    if args.only == "page-reads":
        page_reads(build, args.rounds, args.duration)
        return
    if args.only != "others":
        reads(build, args.results)
    if args.only == "reads":
        return

    started = datetime.datetime.now(datetime.timezone.utc)
    load_before = load_average()
    work = tempfile.mkdtemp(prefix="skyscree-bench-server-")
    rows = []
    try:
        say("making %d recordings with the scripted player" % (PREFILL_RUNS + 2 * SHOW_SAMPLES + 2))
        files = make_recordings(build, work, range(1, PREFILL_RUNS + 1))
        fresh_sqlite = make_recordings(build, work, range(1001, 1001 + SHOW_SAMPLES))
        fresh_pg = make_recordings(build, work, range(2001, 2001 + SHOW_SAMPLES))
        say("checker, %d s" % args.duration)
        checker_figure(checker(build), args.ten_minutes, args.duration, rows)
        say("SQLite, %d s a figure" % args.duration)
        sqlite_figures(build, work, files, fresh_sqlite, args.duration, rows)
        say("PostgreSQL, %d s a figure" % args.duration)
        postgres_figures(build, work, files, fresh_pg, args.duration, rows)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    load_after = load_average()
    conditions = (
        "One run of `bench/server.py` from %s UTC on %s; load average %s at the start and %s "
        "at the end (1, 5 and 15 minutes; the benchmark's own processes count in the end "
        "figure). The servers, their checkers, the workers and PostgreSQL run on core %s (SQLite: "
        "one server checking two runs at once; PostgreSQL: two servers that check nothing and two "
        "workers, each checking one run at a time), wrk on cores %s (a thread on each) and the "
        "checker's own figure on core %s; a second wrk on core %s beside the first shows "
        "whether the first was the limit for each read figure; wrk keeps %d connections open in "
        "all, over loopback HTTP; rate limits and the bound on runs waiting to be checked "
        "raised out of the way (posts come from many addresses through X-Real-IP); the "
        "checkers run at niceness 10 above the server's; runs accepted are measured with "
        "nothing checking (SQLite: a server of its own with --checkers 0; PostgreSQL: the "
        "workers stopped). The open board holds %d "
        "counted runs (`make_replay game-over` with seeds 1 to %d) when it is read; each run "
        "posted while "
        "measuring acceptance is `game-over-1.rec` with the next seed in its header, so a new "
        "run each time, which the checkers then refuse (\"differs\") while the load goes on."
        % (started.strftime("%Y-%m-%d %H:%M"), machine(), " ".join(load_before),
           " ".join(load_after), SERVER_CORE, " and ".join(LOAD_CORES), LOAD_CORE,
           SECOND_LOAD_CORE, CONNECTIONS, PREFILL_RUNS, PREFILL_RUNS))
    section = report(rows, conditions)
    say()
    say(section)
    write_results(args.results, section)
    say("written into " + args.results)


def page_reads(build, rounds, seconds):
    """Kept board pages read a second with SQLite (one server) and PostgreSQL (two servers,
    two workers) beside nginx at its best, each in turn, `rounds` times over, as
    board_figures reads them; printed with each store's range and its share of nginx's."""
    started = datetime.datetime.now(datetime.timezone.utc)
    load_before = load_average()
    work = tempfile.mkdtemp(prefix="skyscree-bench-pages-")
    binary = os.path.join(build, "server", "skyscree-server")
    processes = []
    cluster = None
    board = "/api/boards/open?limit=10"
    figures = collections.defaultdict(list)
    try:
        files = make_recordings(build, work, range(1, PREFILL_RUNS + 1))
        server, port, _ = start_server([binary, "--data", os.path.join(work, "sqlite"),
                                        "--checker", checker(build),
                                        "--trusted-proxy", "127.0.0.1"] + RAISED_LIMITS)
        processes.append(server)
        submit_counted(port, files)
        stores = {"SQLite": [port], "PostgreSQL": []}
        cluster = server_core_cluster()
        from live_test import write_key
        key = write_key(os.path.join(work, "pg-key", "secret.key"))
        for index in range(2):
            server, pg_port, _ = start_server(
                [binary, "--data", os.path.join(work, "pg-%d" % index), "--database",
                 cluster.url, "--key-file", key, "--checker", checker(build), "--checkers", "0",
                 "--trusted-proxy", "127.0.0.1"] + RAISED_LIMITS)
            processes.append(server)
            stores["PostgreSQL"].append(pg_port)
        for index in range(2):
            processes.append(subprocess.Popen(on_server_core(
                [binary, "--worker", "--database", cluster.url, "--checker", checker(build),
                 "--checkers", "1"])))
        submit_counted(stores["PostgreSQL"][0], files)
        page = urllib.request.urlopen("http://127.0.0.1:%d%s" % (port, board)).read()
        for round_ in range(rounds):
            say("round %d of %d" % (round_ + 1, rounds))
            static, limited, said = nginx_rate(work, page, seconds)
            figures["nginx"].append((static, limited))
            say("  nginx: %.0f/s (%s)" % (static, said))
            for name, ports in stores.items():
                good, p99, bad, limited, said = generator_checked(ports, board, seconds)
                figures[name].append((good, limited or ("%d bad answers" % bad if bad else "")))
                say("  %s: %.0f/s, p99 %.1f ms, %d bad (%s)" % (name, good, p99, bad, said))
    finally:
        for process in processes:
            process.terminate()
        for process in processes:
            process.wait(timeout=60)
        if cluster:
            cluster.remove()
        shutil.rmtree(work, ignore_errors=True)
    say()
    say("%d rounds of %d s a figure from %s UTC; load average %s at the start and %s at the "
        "end; servers, workers, PostgreSQL and nginx on core %s, wrk on %s, the second wrk on %s"
        % (rounds, seconds, started.strftime("%Y-%m-%d %H:%M"), " ".join(load_before),
           " ".join(load_average()), SERVER_CORE, " and ".join(LOAD_CORES), SECOND_LOAD_CORE))
    for name, rates in figures.items():
        doubts = "; ".join(why for _, why in rates if why)
        line = "%s: %.0f to %.0f a second" % (name, min(r for r, _ in rates),
                                             max(r for r, _ in rates))
        if name != "nginx":
            shares = [r / n for (r, _), (n, _) in zip(rates, figures["nginx"])]
            line += ", %.2f to %.2f of nginx in the same round" % (min(shares), max(shares))
        say(line + (" (not to be trusted: %s)" % doubts if doubts else ""))


def reads(build, results):
    started = datetime.datetime.now(datetime.timezone.utc)
    load_before = load_average()
    work = tempfile.mkdtemp(prefix="skyscree-bench-reads-")
    rows = []
    try:
        spread_text = reads_figures(build, work, rows)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    conditions = (
        "One run of `bench/server.py --only reads` from %s UTC on %s; load average %s at the "
        "start and %s at the end. The open board holds %d counted runs, stored straight into "
        "the database (%s, a seeded gamma spread with a mean of 500) by a server that had no "
        "counts per score yet, so that its next start fills them from the runs, as on a board "
        "kept before them; beside it, %d runs at one score (%d) on the ranked board. The "
        "server (checking nothing) and PostgreSQL run on core %s, this "
        "script on core %s, reading one request at a time over one kept-alive loopback "
        "connection, first the place of %d other runs in the board's lower half and the page "
        "after each, untimed (each of the server's database connections makes its statements on its first "
        "reads, and a PostgreSQL connection fills its caches), then the place of %d runs picked at random among the board's lowest "
        "hundredth, the page after %d runs picked at random in its lower half, and the place of "
        "500 of the tied runs, each answer "
        "checked against the places computed here; each read is of another run, so no page "
        "comes from the server's memory. The statements are timed alone too, bound as the "
        "server binds them (SQLite: Python's sqlite3 on the same file; PostgreSQL: prepared "
        "and run by psql, `\\timing`): the ones the server ran before on %d of the same runs, "
        "and the ones it runs now on all of them. PostgreSQL's tables were vacuumed and "
        "analyzed after the fill, as autovacuum would."
        % (started.strftime("%Y-%m-%d %H:%M"), machine(), " ".join(load_before),
           " ".join(load_average()), READS_RUNS, spread_text, TIED_RUNS, TIED_SCORE,
           SERVER_CORE, LOAD_CORE,
           WARM_UP, READS_SAMPLES, READS_SAMPLES, OLD_SAMPLES))
    section = reads_report(rows, conditions)
    say()
    say(section)
    write_results(results, section, READS_SECTION)
    say("written into " + results)


if __name__ == "__main__":
    main()
