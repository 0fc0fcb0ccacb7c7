#!/usr/bin/python3
"""Runs the libraries' check page in headless Chromium and compares its checksums with the
desktop's: libs_check.py SITE_DIR EXPECTED_LINE. Fails on any error on the browser console,
on a page that never finishes, or on a canvas that does not show the picture."""
import functools
import http.server
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def serve(folder):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--no-first-run",
                 "--autoplay-policy=no-user-gesture-required",
                 "--user-data-dir=" + tempfile.mkdtemp()):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def main():
    folder, expected = sys.argv[1], sys.argv[2]
    server = serve(folder)
    driver = browser()
    try:
        driver.get("http://127.0.0.1:%d/libs_check.html" % server.server_address[1])
        lines, errors = [], []
        deadline = time.time() + 60
        while time.time() < deadline and not any("libs-check: ok" in l for l in lines):
            for entry in driver.get_log("browser"):
                (errors if entry["level"] == "SEVERE" else lines).append(entry["message"])
            if errors:
                break
            time.sleep(0.2)
    finally:
        driver.quit()
        server.shutdown()
    for line in lines:
        print(line)
    if errors:
        sys.exit("libs-check: errors on the console:\n" + "\n".join(errors))
    if not any(expected in l for l in lines):
        sys.exit("libs-check: expected %r" % expected)
    if not any("libs-check: ok" in l for l in lines):
        sys.exit("libs-check: the page did not finish")
    # The backdrop's dark blue (0, 0, 128) at the 16-bit depth, widened back by SDL to 131.
    if not any("libs-check: canvas 000083ff" in l for l in lines):
        sys.exit("libs-check: the canvas does not show the dark blue drawn")
    print("libs-check: the browser's checksums and canvas match")


main()
