#!/usr/bin/env python3
"""The nginx site in deploy/, rendered by deploy/nginx-site.sh with a throw-away certificate and
loopback ports, run by an nginx of its own (its own configuration, prefix and pid file in the
work folder, never the system's).

  nginx_test.py config --work DIR
      nginx -t accepts the site.
  nginx_test.py site --work DIR --server BINARY --checker BINARY --recording FILE
      The site over TLS in front of a real score server: the page's headers, compression and
      caching, nginx's own refusals in the API's form, one run submitted through it and
      counted, the client's address passed on (the server's per-address limit, set low,
      tells one client from another only through X-Real-IP), and a seed token kept out of
      nginx's access log.

No port is chosen and then given up for another program to take: nginx's own ports are
sockets this test binds to port 0 and keeps listening, which nginx takes over as it takes
its predecessor's in an upgrade (the NGINX environment variable naming the descriptors);
the score server takes port 0 and says which it got; and "no server" is a port this test
holds bound without listening, which refuses every connection.
"""

import argparse
import gzip
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CSP = open(os.path.join(ROOT, "web", "csp.txt"), encoding="utf-8").read().rstrip("\n")
# The page's policy as nginx sends it: web/csp.txt, and no other site may frame the page.
POLICY = CSP + "; frame-ancestors 'none'"

# The site's files by the names the browser build gives them; the game and its media are
# stand-ins with enough bytes for nginx to compress.
SITE = {
    "index.html": b"<!DOCTYPE html>\n<title>SKYSCREE</title>\n" + b"<p>stand-in page</p>\n" * 60,
    "sw.js": b'"use strict";\n' + b"// stand-in worker\n" * 60,
    "skyscree.js": b'"use strict";\n' + b"var stand_in = 1;\n" * 60,
    "skyscree.wasm": b"\0asm\1\0\0\0" + bytes(range(64)) * 64,
    "skyscree.data": bytes(range(256)) * 16,
    "manifest.webmanifest": b'{"name": "SKYSCREE", "start_url": "./"}\n',
}


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def loopback_socket(listening):
    """A socket on a loopback port of the kernel's choosing, held by this test: listening, for
    nginx to take over, or not, so that every connection to it is refused."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    if listening:
        s.listen(128)
    return s


def port_of(s):
    return s.getsockname()[1]


def prepare(work):
    """The certificate, the stand-in site and nginx's own configuration, which includes the
    site rendered by render_site."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "site"))
    for name, data in SITE.items():
        with open(os.path.join(work, "site", name), "wb") as f:
            f.write(data)
    cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    temp = "\n".join("  %s_temp_path %s;" % (kind, os.path.join(work, kind))
                     for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    with open(os.path.join(work, "nginx.conf"), "w") as f:
        f.write("""worker_processes 1;
daemon off;
pid %(work)s/nginx.pid;
error_log %(work)s/error.log;
events { worker_connections 64; }
http {
  access_log %(work)s/access.log;
%(temp)s
  include %(work)s/skyscree.conf;
}
""" % {"work": work, "temp": temp})
    return cert


def render_site(work, ports, server_port):
    """deploy/nginx-site.sh's site for nginx's https and http ports and the server's port."""
    cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
    site = subprocess.run([os.path.join(ROOT, "deploy", "nginx-site.sh"), "--name", "localhost",
                           "--cert", cert, "--key", key, "--site", os.path.join(work, "site"),
                           "--https", "127.0.0.1:%d" % ports["https"],
                           "--http", "127.0.0.1:%d" % ports["http"],
                           "--server", "127.0.0.1:%d" % server_port,
                           "--access-log", os.path.join(work, "site-access.log")],
                          check=True, capture_output=True, text=True).stdout
    with open(os.path.join(work, "skyscree.conf"), "w") as f:
        f.write(site)


def nginx_command(work, *more):
    return ["nginx", "-p", work, "-e", os.path.join(work, "error.log"),
            "-c", os.path.join(work, "nginx.conf")] + list(more)


def start_nginx(work, held):
    """nginx on the listening sockets held: it answers what waits on them once it is up."""
    fds = [s.fileno() for s in held.values()]
    return subprocess.Popen(nginx_command(work), pass_fds=fds,
                            env=dict(os.environ, NGINX="".join("%d;" % fd for fd in fds)))


def config_test(work):
    # nginx -t opens no socket: any ports will do.
    prepare(work)
    render_site(work, {"https": 8443, "http": 8080}, 8000)
    result = subprocess.run(nginx_command(work, "-t"), capture_output=True, text=True)
    print(result.stderr, end="")
    check(result.returncode == 0, "nginx -t refused the site")
    check("syntax is ok" in result.stderr and "test is successful" in result.stderr,
          "nginx -t did not say the site is good")


def server_port(server):
    """The port the score server took, from its line on standard output."""
    line = server.stdout.readline()
    said = re.match(r"skyscree-server: listening on \S+ port (\d+)$", line.rstrip("\n"))
    check(said is not None, "the score server did not say its port: %r (status %s)" %
          (line, server.poll()))
    return int(said.group(1))


class Client:
    """HTTPS requests to nginx from a given loopback address, trusting only the test's
    certificate."""

    def __init__(self, port, cert, source="127.0.0.1"):
        self.port, self.source = port, source
        self.context = ssl.create_default_context(cafile=cert)

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPSConnection("localhost", self.port, timeout=20,
                                                 context=self.context,
                                                 source_address=(self.source, 0))
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response, data


def check_static(client):
    # Every file of the site: the page's policy, no sniffing, and either checked again at
    # every load or, for the service worker, never kept.
    for name in SITE:
        response, data = client.request("GET", "/" + name)
        check(response.status == 200, "%s: status %d" % (name, response.status))
        check(data == SITE[name], "%s: not the file's bytes" % name)
        check(response.getheader("Content-Security-Policy") == POLICY,
              "%s: Content-Security-Policy %r is not web/csp.txt with frame-ancestors" %
              (name, response.getheader("Content-Security-Policy")))
        check(response.getheader("X-Frame-Options") == "DENY", name + ": X-Frame-Options")
        check(response.getheader("X-Content-Type-Options") == "nosniff", name + ": nosniff")
        cache = response.getheader("Cache-Control")
        check(cache == ("no-store" if name == "sw.js" else "no-cache"),
              "%s: Cache-Control %r" % (name, cache))

    response, data = client.request("GET", "/")
    check(response.status == 200 and data == SITE["index.html"], "/ is not index.html")
    check(response.getheader("Content-Security-Policy") == POLICY, "/: no policy")

    # Compressed when the browser asks, with each file's type.
    types = {"index.html": "text/html", "skyscree.js": "application/javascript",
             "skyscree.wasm": "application/wasm", "skyscree.data": "application/octet-stream"}
    for name, kind in types.items():
        response, data = client.request("GET", "/" + name, headers={"Accept-Encoding": "gzip"})
        check(response.getheader("Content-Encoding") == "gzip", name + ": not compressed")
        check(gzip.decompress(data) == SITE[name], name + ": compressed bytes differ")
        check(len(data) < len(SITE[name]), name + ": no smaller compressed")
        check(response.getheader("Content-Type", "").split(";")[0] == kind,
              "%s: type %r" % (name, response.getheader("Content-Type")))
        check("Accept-Encoding" in (response.getheader("Vary") or ""), name + ": no Vary")
    response, _ = client.request("GET", "/manifest.webmanifest")
    check(response.getheader("Content-Type") == "application/manifest+json",
          "manifest: type %r" % response.getheader("Content-Type"))

    response, _ = client.request("GET", "/missing.js")
    check(response.status == 404, "a missing file: status %d" % response.status)


def check_refusals(client, http_port):
    # A body over 1 MiB never reaches the server: nginx refuses it in the API's form.
    response, data = client.request("POST", "/api/runs?name=big", body=b"x" * (1024 * 1024 + 1),
                                    headers={"Content-Type": "text/plain"})
    check(response.status == 413, "a body over 1 MiB: status %d" % response.status)
    check("error" in json.loads(data), "a body over 1 MiB: no error in JSON")

    # Plain HTTP goes to HTTPS.
    connection = http.client.HTTPConnection("127.0.0.1", http_port, timeout=10)
    connection.request("GET", "/index.html", headers={"Host": "localhost"})
    response = connection.getresponse()
    check(response.status == 301, "plain HTTP: status %d" % response.status)
    check(response.getheader("Location") == "https://localhost/index.html",
          "plain HTTP: sent to %r" % response.getheader("Location"))
    connection.close()


def check_run(work, cert, port, checker, recording):
    """One recording submitted through nginx is counted with the checker's score, and its
    bytes come back."""
    verdict = json.loads(subprocess.run([checker, "--json", recording], capture_output=True,
                                        text=True).stdout)
    check(verdict["games"], "the recording holds no finished game")
    score = max(game["score"] for game in verdict["games"])
    body = open(recording, "rb").read()

    client = Client(port, cert, "127.0.0.4")
    response, data = client.request("POST", "/api/runs?name=through%20nginx", body=body,
                                    headers={"Content-Type": "text/plain"})
    check(response.status == 202, "the run: status %d %r" % (response.status, data))
    run = json.loads(data)
    # The answer tells the run's state when it was stored: a checker may have taken it already.
    check(re.fullmatch("[0-9a-f]+", run["id"]) and
          run["state"] in ("queued", "checking", "counted"), "the run's answer: %r" % run)
    deadline = time.monotonic() + 60
    while True:
        response, data = client.request("GET", "/api/runs/" + run["id"])
        check(response.status == 200, "the run's state: status %d" % response.status)
        state = json.loads(data)
        if state["state"] not in ("queued", "checking"):
            break
        check(time.monotonic() < deadline, "the run was not checked within a minute")
        time.sleep(0.1)
    check(state["state"] == "counted" and state["board"] == "open" and state["score"] == score,
          "the run as checked: %r (the checker's score %d)" % (state, score))

    response, data = client.request("GET", "/api/runs/%s.rec" % run["id"],
                                    headers={"Accept-Encoding": "gzip"})
    if response.getheader("Content-Encoding") == "gzip":
        data = gzip.decompress(data)
    check(response.status == 200 and data == body, "the recording did not come back whole")


def check_addresses(cert, port):
    """With two seeds a minute for each address, a third from one client is refused while
    another client still gets one: the server tells them apart by nginx's X-Real-IP, and a
    client's own X-Real-IP does not fool it."""
    first, second = Client(port, cert, "127.0.0.2"), Client(port, cert, "127.0.0.3")
    for n in range(2):
        response, data = first.request("POST", "/api/seeds")
        check(response.status == 200, "seed %d: status %d %r" % (n + 1, response.status, data))
        check("token" in json.loads(data), "seed %d: no token" % (n + 1))
    response, data = first.request("POST", "/api/seeds")
    check(response.status == 429 and response.getheader("Retry-After"),
          "a third seed from one address: status %d" % response.status)
    check("error" in json.loads(data), "429 without an error in JSON")
    response, _ = first.request("POST", "/api/seeds", headers={"X-Real-IP": "127.0.0.9"})
    check(response.status == 429, "a client's own X-Real-IP was believed")
    response, _ = second.request("POST", "/api/seeds")
    check(response.status == 200, "another client was refused (status %d): the server sees "
          "nginx's address, not the client's" % response.status)


def check_token_kept_out_of_the_log(work, cert, port, recording):
    """A seed token sent as the page sends it, in a header, reaches the server; one put in the
    address is refused; and neither it nor any API query is in nginx's access log."""
    client = Client(port, cert, "127.0.0.5")
    response, data = client.request("POST", "/api/seeds")
    check(response.status == 200, "a seed: status %d %r" % (response.status, data))
    token = json.loads(data)["token"]
    body = open(recording, "rb").read()
    response, data = client.request("POST", "/api/runs?name=Alice", body=body,
                                    headers={"Content-Type": "text/plain", "X-Seed-Token": token})
    check(response.status == 202, "a run with its token in a header: status %d %r" %
          (response.status, data))
    check(json.loads(data)["board"] == "ranked", "the header's token was not taken: %r" % data)
    response, data = client.request("POST", "/api/runs?name=Alice&token=" + token, body=body,
                                    headers={"Content-Type": "text/plain"})
    check(response.status == 400, "a token in the address was taken: status %d" % response.status)
    log = open(os.path.join(work, "site-access.log"), encoding="utf-8").read()
    check('"POST /api/runs HTTP/1.1" 202' in log, "the run is not in the access log: %r" % log)
    check(token not in log and token.split(".")[-1] not in log, "the token is in the access log")
    check("name=Alice" not in log, "an API query is in the access log")


def stop(process):
    process.terminate()
    process.wait(timeout=20)


def site_test(work, server_binary, checker, recording):
    cert = prepare(work)
    held = {"https": loopback_socket(True), "http": loopback_socket(True)}
    ports = {name: port_of(s) for name, s in held.items()}
    refusing = loopback_socket(False)
    processes = []
    try:
        # First with no server behind nginx: its upstream is the port that refuses.
        render_site(work, ports, port_of(refusing))
        nginx = start_nginx(work, held)
        processes.append(nginx)
        client = Client(ports["https"], cert)
        check_static(client)
        check_refusals(client, ports["http"])
        response, data = client.request("GET", "/api/boards/open")
        check(response.status == 503, "no server behind nginx: status %d" % response.status)
        check(response.getheader("Retry-After") == "5", "no server: no Retry-After")
        check("error" in json.loads(data), "no server: no error in JSON")
        stop(processes.pop())

        # Then the score server, and nginx again on the same ports in front of it.
        server = subprocess.Popen([server_binary, "--port", "0",
                                   "--data", os.path.join(work, "board"), "--checker", checker,
                                   "--trusted-proxy", "127.0.0.1", "--rate-limit", "2"],
                                  stdout=subprocess.PIPE, text=True)
        processes.append(server)
        render_site(work, ports, server_port(server))
        processes.append(start_nginx(work, held))
        check_run(work, cert, ports["https"], checker, recording)
        check_addresses(cert, ports["https"])
        check_token_kept_out_of_the_log(work, cert, ports["https"], recording)
    finally:
        for process in reversed(processes):
            stop(process)
    print("site checked through nginx over TLS")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=["config", "site"])
    parser.add_argument("--work", required=True)
    parser.add_argument("--server")
    parser.add_argument("--checker")
    parser.add_argument("--recording")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    if args.check == "config":
        config_test(work)
    else:
        site_test(work, args.server, args.checker, args.recording)


if __name__ == "__main__":
    main()
