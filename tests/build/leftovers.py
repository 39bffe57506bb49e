#!/usr/bin/env python3
"""The test launcher ends every process a test leaves behind, passes the
test's exit status on, and takes the test down with it when it is killed."""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

LAUNCHER = sys.argv[1]
DEADLINE = 60.0


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid, "rb") as stat:
            return stat.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except OSError:
        return False


def wait_for(condition, what):
    end = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def read_pids(path):
    wait_for(lambda: os.path.exists(path) and open(path).read().endswith("\n"), path)
    return [int(word) for word in open(path).read().split()]


failures = []
passed = []


def check(name, condition, detail=""):
    print(("PASS   " if condition else "FAIL!  ") + name + (": " + detail if detail and not condition else ""))
    (passed if condition else failures).append(name)


with tempfile.TemporaryDirectory() as scratch:
    home = os.path.join(scratch, "home")
    pids = os.path.join(scratch, "pids")

    # Rows: a command that leaves a child behind, one whose child ignores
    # SIGTERM, and one whose leftover has a child of its own.
    rows = {
        "orphan": "sleep 1000 & echo $! > %s; exit 3",
        "ignores SIGTERM": "(trap '' TERM; exec sleep 1000) & echo $! > %s; exit 3",
        "grandchild": "(sh -c 'sleep 1000 & echo $! >> %s; wait') & while [ ! -s %s ]; do sleep 0.05; done; exit 3",
    }
    for name, script in rows.items():
        if os.path.exists(pids):
            os.unlink(pids)
        run = subprocess.run([LAUNCHER, home, "sh", "-c", script.replace("%s", pids)], timeout=DEADLINE)
        left = read_pids(pids)
        check(name + ": exit status passed on", run.returncode == 3, str(run.returncode))
        check(name + ": nothing left", not any(alive(pid) for pid in left), str(left))

    # The launcher killed (as CTest does at its time-out) takes the test with it.
    if os.path.exists(pids):
        os.unlink(pids)
    launcher = subprocess.Popen([LAUNCHER, home, "sh", "-c", "echo $$ > %s; exec sleep 1000" % pids])
    test = read_pids(pids)[0]
    launcher.kill()
    launcher.wait(timeout=DEADLINE)
    try:
        wait_for(lambda: not alive(test), "the test to end with its launcher")
        check("killed launcher: test ends", True)
    except AssertionError as error:
        check("killed launcher: test ends", False, str(error))
        os.kill(test, signal.SIGKILL)

    # A termination reaches the test, whose status comes back.
    if os.path.exists(pids):
        os.unlink(pids)
    launcher = subprocess.Popen([LAUNCHER, home, "sh", "-c", "trap 'exit 5' TERM; echo $$ > %s; while :; do sleep 0.1; done" % pids])
    read_pids(pids)
    launcher.terminate()
    check("terminated launcher: the test's status", launcher.wait(timeout=DEADLINE) == 5)

# The test gets the usual signal dispositions (Python, which runs the
# launcher, ignores SIGPIPE and SIGXFSZ).
with tempfile.TemporaryDirectory() as scratch:
    run = subprocess.run([LAUNCHER, os.path.join(scratch, "home"), "sh", "-c", "grep -E '^SigIgn' /proc/self/status"],
                         capture_output=True, text=True, timeout=DEADLINE)
ignored = int(run.stdout.split()[1], 16) if run.stdout else -1
check("signal defaults", ignored >= 0 and not ignored & ((1 << (signal.SIGPIPE - 1)) | (1 << (signal.SIGXFSZ - 1))),
      run.stdout.strip())

# A test given a network of its own listens on a loopback port that another
# program holds outside, keeps its user id, and leaves nothing behind.
if subprocess.run([LAUNCHER, "--probe-own-network"]).returncode == 0:
    with socket.socket() as held, tempfile.TemporaryDirectory() as scratch:
        held.bind(("127.0.0.1", 0))
        held.listen()
        port = held.getsockname()[1]
        script = ("import os, socket\n"
                  "s = socket.socket(); s.bind(('127.0.0.1', %d)); s.listen()\n"
                  "socket.create_connection(('127.0.0.1', %d), timeout=5).close()\n"
                  "print(os.getuid(), os.getgid())\n" % (port, port))
        run = subprocess.run([LAUNCHER, os.path.join(scratch, "home"), sys.executable, "-c", script],
                             env=dict(os.environ, ZARN_TEST_OWN_NETWORK="1"), capture_output=True, text=True,
                             timeout=DEADLINE)
        check("own network: the held port is free inside", run.returncode == 0, run.stderr.strip())
        check("own network: same user", run.stdout.split() == [str(os.getuid()), str(os.getgid())], run.stdout)
        run = subprocess.run([LAUNCHER, os.path.join(scratch, "home"), "sh", "-c", "echo ${ZARN_TEST_OWN_NETWORK:-unset}"],
                             env=dict(os.environ, ZARN_TEST_OWN_NETWORK="1"), capture_output=True, text=True,
                             timeout=DEADLINE)
        check("own network: the switch is not passed on", run.stdout.strip() == "unset", run.stdout)
else:
    print("SKIP   own network: this machine allows no network namespace")

print("%d passed, %d failed" % (len(passed), len(failures)))
sys.exit(1 if failures else 0)
