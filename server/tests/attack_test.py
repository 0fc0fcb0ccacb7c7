#!/usr/bin/env python3
"""The board attacked as an attacker would, on loopback: the real skyscree-server and checker,
with SQLite or a throw-away PostgreSQL cluster, started and stopped by live_test's harness.
Each module holds the attacks on one side of the server; every test fails on a server without
the defence it names.

  attack_test.py --backend sqlite|postgresql (the options of live_test.py) [unittest options]
"""
import attack_http
import attack_names
import attack_runs
import attack_site
import live_test

if __name__ == "__main__":
    modules = (attack_site, attack_http, attack_names, attack_runs)
    live_test.run([c for m in modules for c in m.SQLITE],
                  [c for m in modules for c in m.POSTGRESQL])
