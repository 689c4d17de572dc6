#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# tools/web.sh --serve as a user runs it, with the ports a user might give:
# a port that is no number from 1 to 65535 and a port already in use each
# give one line and a status of their own, and leave nothing listening; a
# free port is served on the loopback address only, at the address printed,
# and Ctrl+C stops it.
#   tests/web_serve_test.py [WEB.SH ARGUMENT...]
# The arguments go to web.sh before --serve: the test command gives the ones
# its own web build used, so that nothing is built again.
import os
import signal
import socket
import subprocess
import sys
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD_ARGS = sys.argv[1:]
failures = []


def check(ok, what):
    print(f"{'ok  ' if ok else 'FAIL'} {what}", flush=True)
    if not ok:
        failures.append(what)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listeners(port):
    """The local addresses that listen on a TCP port, from ss."""
    out = subprocess.run(["ss", "-Hltn", f"sport = :{port}"], capture_output=True, text=True).stdout
    return sorted(line.split()[3] for line in out.splitlines() if line.strip())


def as_at_a_terminal():
    # Ctrl+C at a terminal stops what runs there. A test run started in the
    # background (`cmd &` in a script) inherits SIGINT ignored, and a server
    # that finds it ignored rightly keeps it so: the user's is the default.
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def start(port):
    env = dict(os.environ, BRELVANE_WEB_PORT=port)
    return subprocess.Popen(["bash", "tools/web.sh", *BUILD_ARGS, "--serve"], cwd=ROOT, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, start_new_session=True,
                            preexec_fn=as_at_a_terminal)


def refused(name, port, status, line, before_build):
    """A port web.sh must refuse: its one line, its status, nothing listening."""
    process = start(port)
    try:
        out, err = process.communicate(timeout=600)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        check(False, f"{name}: web.sh ended within 600 s")
        return
    lines = err.splitlines()
    check(process.returncode == status, f"{name}: status {status} (got {process.returncode})")
    check(bool(lines) and lines[-1] == line, f"{name}: the last line is {line!r} (got {lines[-3:]!r})")
    ours = [text for text in lines if text.startswith("web.sh:") or "Traceback" in text
            or text.startswith(" ")]
    check(ours == [line], f"{name}: that is the one line of its own (got {ours!r})")
    if before_build:
        check(out == "" and len(lines) == 1, f"{name}: refused before the build (stdout {out[-200:]!r})")


def served():
    """A free port: served on 127.0.0.1 alone, at the address printed."""
    port = free_port()
    process = start(str(port))
    address = ""
    deadline = time.monotonic() + 600
    try:
        while time.monotonic() < deadline:
            line = process.stdout.readline()
            if not line:
                break
            if "serving it at" in line:
                address = line.split("serving it at ", 1)[1].split(" ", 1)[0]
                break
        check(address == f"http://127.0.0.1:{port}/", f"a free port: the address printed is "
              f"http://127.0.0.1:{port}/ (got {address!r})")
        if address:
            with urllib.request.urlopen(address + "index.html", timeout=10) as answer:
                check(answer.status == 200, "a free port: the page is served at that address")
            check(listeners(port) == [f"127.0.0.1:{port}"],
                  f"a free port: only 127.0.0.1 listens on it (got {listeners(port)})")
        os.killpg(process.pid, signal.SIGINT)
        status = process.wait(timeout=10)
        check(status == 0, f"a free port: Ctrl+C stops the server with status 0 (got {status})")
        check(listeners(port) == [], "a free port: nothing listens on it afterwards")
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


NOT_A_PORT = "web.sh: BRELVANE_WEB_PORT must be a port number from 1 to 65535, not "
for name, port in [("a port that is an option", "--bind=0.0.0.0"), ("port 0", "0"),
                   ("a port past 65535", "65536"), ("a port with a newline", "80\n80")]:
    shown = {"80\n80": "$'80\\n80'"}.get(port, port)
    refused(name, port, 2, NOT_A_PORT + shown, before_build=True)

with socket.socket() as taken:
    taken.bind(("127.0.0.1", 0))
    taken.listen()
    port = taken.getsockname()[1]
    refused("a port in use", str(port), 1,
            f"web.sh: cannot serve on 127.0.0.1:{port}: Address already in use", before_build=False)
    check(listeners(port) == [f"127.0.0.1:{port}"], "a port in use: only its holder listens on it")

served()

print(f"web_serve_test: {len(failures)} checks failed" if failures else "web_serve_test: every check holds")
sys.exit(1 if failures else 0)
