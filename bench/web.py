#!/usr/bin/python3
"""`make bench-web`: the browser build's figures in headless Chromium, served on 127.0.0.1.

    web.py SITE_DIR [SECONDS] [--server PROGRAM --checker PROGRAM]

Prints the bytes the page loads (raw and gzip -9), the time from navigation to the first
frame (median of 5 loads, cache off) with the CPU as it is and slowed four times (DevTools'
CPU throttling, as a phone stands in), the main thread's time in each animation callback
during play (median and 99th percentile; a callback runs one game frame, two in about one
of 25 on a 60 Hz display) and the game's frames per second over SECONDS (default 60).
The first frame is timed with the site on a plain file server, where the page's question for
a seed token fails at once, and, given the score server, with the site on the board, which
gives the page its token first. Timings depend on the machine's load, printed with them.
"""
import argparse
import functools
import gzip
import http.server
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

# The browser as the page's checks start it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from pagecheck import start_browser  # noqa: E402

# Times every animation callback and counts the pictures the game puts on its canvas.
PROBE = """
window.callbackMs = [];
window.callbackAt = [];
window.picturesShown = 0;
const plainRequest = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (callback) => plainRequest((time) => {
    const start = performance.now();
    window.callbackAt.push(start);
    callback(time);
    window.callbackMs.push(performance.now() - start);
});
const plainPut = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.picturesShown++;
    return plainPut.apply(this, args);
};
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def load_average():
    with open("/proc/loadavg") as file:
        return " ".join(file.read().split()[:3])


def wait_until(driver, script, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if driver.execute_script(script):
            return True
        time.sleep(0.02)
    return False


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def frames_by_rule(times):
    """The game frames the pacing rule (src/core/pacing.cpp) gives callbacks at times."""
    frames, lag = 0, 0.0
    for previous, now in zip(times, times[1:]):
        lag += max(now - previous, 0)
        due = min(int(lag // 16), 2)
        lag = (lag - 16 * due) % 16
        frames += due
    return frames


def start_board(program, checker, site, work):
    """The score server serving site on a free port; returns the process and its address."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    # Every load asks for a seed token: the limit on them is set above the loads made here.
    board = subprocess.Popen([program, "--port", str(port), "--data", os.path.join(work, "board"),
                              "--site", site, "--checker", checker, "--rate-limit", "1000"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    base = f"http://127.0.0.1:{port}/"
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return board, base
        except OSError:
            time.sleep(0.05)
    board.terminate()
    raise RuntimeError("the score server did not start")


def first_frames(driver, base, slowed):
    """Navigation to the first frame over 5 loads of the page at base, the CPU slowed that
    many times; None when a load shows none within 30 s."""
    driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": slowed})
    times = []
    try:
        for _ in range(5):
            driver.get(base + "index.html")
            if not wait_until(driver, "return window.skyscreeChecks && skyscreeChecks.firstFrameAt() !== undefined"):
                return None
            times.append(driver.execute_script("return skyscreeChecks.firstFrameAt()"))
    finally:
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
    return times


def main():
    parser = argparse.ArgumentParser(description="The browser build's figures in headless Chromium.")
    parser.add_argument("site")
    parser.add_argument("seconds", nargs="?", type=float, default=60)
    parser.add_argument("--server", help="the score server, to time the page on a board as well")
    parser.add_argument("--checker", help="the checker the score server runs")
    args = parser.parse_args()
    if bool(args.server) != bool(args.checker):
        parser.error("--server and --checker go together")
    site, seconds = args.site, args.seconds
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"

    print(f"SKYSCREE in the browser, {time.strftime('%Y-%m-%d %H:%M %Z')}")
    with open("/proc/cpuinfo") as file:
        cpu = next(line.split(":", 1)[1].strip() for line in file if line.startswith("model name"))
    print(f"  CPU: {cpu}, {os.cpu_count()} cores; load average {load_average()}")

    with tempfile.TemporaryDirectory(prefix="skyscree-bench-") as work:
        driver = start_browser(os.path.join(work, "profile"))
        board = None
        try:
            print(f"  browser: {driver.capabilities.get('browserVersion')} headless")
            driver.execute_cdp_cmd("Network.enable", {})
            driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})

            # What the page loads, and how soon it shows its first frame.
            timed = {"no board": base}
            if args.server:
                board, board_base = start_board(args.server, args.checker, site, work)
                timed["on the board"] = board_base
            frames = {}
            for where, address in timed.items():
                for slowed in (1, 4):
                    frames[where, slowed] = first_frames(driver, address, slowed)
                    if frames[where, slowed] is None:
                        print(f"FAIL: no first frame within 30 s ({where}, CPU slowed {slowed}x)")
                        return 1
            # The site's files only: the page's questions to the board are not files.
            loaded = driver.execute_script("""
                return [location.pathname].concat(performance.getEntriesByType("resource")
                    .map((entry) => new URL(entry.name).pathname)
                    .filter((path) => !path.startsWith("/api/")));
            """)
            # The browser asks for the icon itself, outside the page's own requests.
            loaded.append("/favicon.png")
            print()
            print("== Bytes the page loads (raw, gzip -9) ==")
            total_raw = total_gzip = 0
            for path in loaded:
                name = os.path.basename(path) or "index.html"
                with open(os.path.join(site, name), "rb") as file:
                    data = file.read()
                packed = len(gzip.compress(data, 9))
                total_raw += len(data)
                total_gzip += packed
                print(f"  {name:16} {len(data):>9,} {packed:>9,}")
            print(f"  {'total':16} {total_raw:>9,} {total_gzip:>9,}  ({total_gzip / 1000:.0f} KB gzip;"
                  f" target at most 600 KB: {'met' if total_gzip <= 600_000 else 'NOT MET'})")
            for (where, slowed), times in frames.items():
                print()
                cpu = "CPU as it is" if slowed == 1 else f"CPU slowed {slowed}x"
                print(f"== Navigation to the first frame, {where}, {cpu}, 5 loads, cache off ==")
                print("  " + ", ".join(f"{ms:.0f}" for ms in times) + " ms")
                median = statistics.median(times)
                if slowed == 1:
                    print(f"  median {median:.0f} ms (target under 1000 ms: {'met' if median < 1000 else 'NOT MET'})")
                else:
                    print(f"  median {median:.0f} ms")

            # A minute from the start of play: the frame's work and the frame rate.
            driver.get(base + "index.html?seed=1")
            wait_until(driver, "return window.skyscreeChecks && skyscreeChecks.firstFrameAt() !== undefined")
            time.sleep(0.5)
            for _ in range(2):
                ActionChains(driver).key_down(Keys.SPACE).pause(0.1).key_up(Keys.SPACE).perform()
                time.sleep(0.3)
            print()
            print(f"== Play, seed 1, the hero left standing, {seconds:.0f} s (load average {load_average()}) ==")
            driver.execute_script("window.callbackMs = []; window.callbackAt = []; window.picturesShown = 0;"
                                  "window.measureFrom = performance.now();")
            time.sleep(seconds)
            callbacks, starts, pictures, elapsed = driver.execute_script(
                "return [window.callbackMs, window.callbackAt, window.picturesShown,"
                " performance.now() - window.measureFrom]")
            frame_median = statistics.median(callbacks)
            print(f"  main thread per animation callback: median {frame_median:.3f} ms, "
                  f"99th percentile {percentile(callbacks, 0.99):.3f} ms, most {max(callbacks):.3f} ms "
                  f"({len(callbacks)} callbacks; target median under 1 ms: "
                  f"{'met' if frame_median < 1 else 'NOT MET'})")
            rate = pictures / (elapsed / 1000)
            print(f"  game frames: {pictures} in {elapsed / 1000:.2f} s = {rate:.2f} per second "
                  f"({100 * (rate / 62.5 - 1):+.2f} % from 62.5; animation callbacks "
                  f"{len(callbacks) / (elapsed / 1000):.2f} per second)")
            gaps = [b - a for a, b in zip(starts, starts[1:])]
            late = [gap for gap in gaps if gap > 32]
            print(f"  callbacks more than two game frames (32 ms) after the one before: {len(late)}, "
                  f"{sum(late) / 1000:.2f} s in all; the pacing rule gives {frames_by_rule(starts)} frames "
                  f"for these callbacks' times")
            print(f"  (load average afterwards {load_average()})")
        finally:
            driver.quit()
            server.shutdown()
            if board:
                board.terminate()
                board.wait(10)
    return 0


if __name__ == "__main__":
    sys.exit(main())
