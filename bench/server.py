#!/usr/bin/env python3
"""The score server's figures (`make bench-server`), on loopback with wrk: board reads a
second with their 99th percentile, runs accepted a second with theirs, how soon a counted run
shows in board reads under that load, with SQLite and with PostgreSQL (two servers, two
workers), and ten-minute games checked a second on one core.

  server.py --build DIR --ten-minutes FILE [--duration SECONDS] [--results FILE]

The servers, their checkers and workers (and PostgreSQL) run on core 0; this script, wrk and
the checker's own figure on core 1. The rate limits are raised out of the way. Everything
printed is also written into the results file's section on the score server.
"""

import argparse
import datetime
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SERVER_CORE, LOAD_CORE = "0", "1"
SECTION = "## The score server (`make bench-server`)"
PREFILL_RUNS = 20           # counted runs on the open board before reading it
SHOW_SAMPLES = 3            # fresh runs timed from 202 to the board under load
CONNECTIONS = 16            # wrk's open connections, in all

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
  return wrk.format("POST", "/api/runs?name=bench", {["Content-Type"] = "text/plain"}, body)
end
"""


def say(text=""):
    print(text, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def load_average():
    return open("/proc/loadavg").read().split()[:3]


def api(port, method, path, body=None):
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), data=body,
                                     method=method, headers={"Content-Type": "text/plain"})
    with urllib.request.urlopen(request, timeout=30) as response:
        return response.status, json.loads(response.read())


def wait_listening(port, process):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if process.poll() is not None:
            sys.exit("a server ended at start-up with status %d" % process.returncode)
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit("nothing listens on port %d" % port)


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


def wrk(ports, path, seconds, script=None, env=None):
    """wrk on the load core against each port at once, the connections shared out; returns the
    good answers a second (2xx and 3xx) summed, the worst 99th percentile, every answer a
    second and the bad answers."""
    processes = []
    for index, port in enumerate(ports):
        command = ["taskset", "-c", LOAD_CORE, "wrk", "-t1", "-c%d" % (CONNECTIONS // len(ports)),
                   "-d%ds" % seconds, "--latency", "--timeout", "5s"]
        if script:
            command += ["-s", script]
        environment = dict(os.environ, **(env or {}), BENCH_SEED_BASE=str(10**9 + index * 10**8))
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
    return good, p99, total, int(bad)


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


def board_figures(name, ports, build, work, files, seconds, rows):
    """Board reads, then runs to the board under a read load, then runs accepted."""
    board = "/api/boards/open?limit=10"
    good, p99, total, bad = wrk(ports, board, seconds)
    rows.append((name, "board reads a second (`GET %s`)" % board, good, p99, seconds, bad,
                 "≥ 5,000/s, p99 < 20 ms", good >= 5000 and p99 < 20))

    loader = subprocess.Popen([sys.executable, __file__, "--read-load", ",".join(map(str, ports)),
                               "--duration", str(seconds)])
    time.sleep(2)
    shown = time_to_board(ports[0], files, ports)
    loader.wait()
    rows.append((name, "from 202 to the board, under the read load (ms; %d runs)" % len(shown),
                 None, None, None, None,
                 "median %.0f, most %.0f" % (statistics.median(shown), max(shown)), None))

    script = os.path.join(work, "post.lua")
    with open(script, "w") as f:
        f.write(POST_SCRIPT)
    good, p99, total, bad = wrk(ports, "/api/runs?name=bench", seconds, script,
                                {"BENCH_RECORDING": files[0]})
    rows.append((name, "runs accepted a second (`POST /api/runs`, 202, durable)", good, p99,
                 seconds, bad, "≥ 200/s, p99 < 50 ms", good >= 200 and p99 < 50))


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
    port = free_port()
    data = os.path.join(work, "sqlite")
    server = subprocess.Popen(on_server_core([os.path.join(build, "server", "skyscree-server"),
                                              "--port", str(port), "--data", data,
                                              "--checker", checker(build),
                                              "--rate-limit", "100000000",
                                              "--queue-limit", "100000000"]))
    try:
        wait_listening(port, server)
        submit_counted(port, files)
        board_figures("SQLite", [port], build, work, fresh, seconds, rows)
    finally:
        server.terminate()
        server.wait(timeout=60)


def postgres_figures(build, work, files, fresh, seconds, rows):
    """Two servers and two workers on one throw-away PostgreSQL cluster."""
    sys.path.insert(0, os.path.join(ROOT, "server", "tests"))
    from live_test import Postgres  # the server's tests' own throw-away cluster
    # PostgreSQL's processes take their core from the process that starts them.
    os.sched_setaffinity(0, {int(SERVER_CORE)})
    try:
        cluster = Postgres()
    finally:
        os.sched_setaffinity(0, {int(LOAD_CORE)})
    processes = []
    try:
        binary = os.path.join(build, "server", "skyscree-server")
        ports = [free_port(), free_port()]
        for index, port in enumerate(ports):
            processes.append(subprocess.Popen(on_server_core(
                [binary, "--port", str(port), "--data", os.path.join(work, "pg-%d" % index),
                 "--database", cluster.url, "--checker", checker(build), "--checkers", "0",
                 "--rate-limit", "100000000", "--queue-limit", "100000000"])))
            wait_listening(port, processes[-1])
        for index in range(2):
            processes.append(subprocess.Popen(on_server_core(
                [binary, "--worker", "--database", cluster.url, "--checker", checker(build),
                 "--checkers", "1"])))
        submit_counted(ports[0], files)
        board_figures("PostgreSQL", ports, build, work, fresh, seconds, rows)
    finally:
        for process in processes:
            process.terminate()
        for process in processes:
            process.wait(timeout=60)
        cluster.remove()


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


def write_results(path, section):
    text = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
    start = text.find(SECTION)
    if start >= 0:
        end = text.find("\n## ", start + len(SECTION))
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
    args = parser.parse_args()
    if args.read_load:
        read_load([int(p) for p in args.read_load.split(",")], args.duration)
        return
    if not args.build or not args.ten_minutes:
        parser.error("--build and --ten-minutes are needed")
    build = os.path.abspath(args.build)
    os.sched_setaffinity(0, {int(LOAD_CORE)})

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
        "workers, each checking one run at a time), wrk "
        "and the checker's own figure on core %s; wrk keeps %d connections open in all, over "
        "loopback HTTP; rate limits and the bound on runs waiting to be checked raised out of "
        "the way; the checkers run at niceness 10 above the server's. The open board holds %d "
        "counted runs (`make_replay game-over` with seeds 1 to %d) when it is read; each run "
        "posted while "
        "measuring acceptance is `game-over-1.rec` with the next seed in its header, so a new "
        "run each time, which the checkers then refuse (\"differs\") while the load goes on."
        % (started.strftime("%Y-%m-%d %H:%M"), machine(), " ".join(load_before),
           " ".join(load_after), SERVER_CORE, LOAD_CORE, CONNECTIONS, PREFILL_RUNS, PREFILL_RUNS))
    section = report(rows, conditions)
    say()
    say(section)
    write_results(args.results, section)
    say("written into " + args.results)


if __name__ == "__main__":
    main()
