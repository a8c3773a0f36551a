#!/usr/bin/env python3
"""Two windows of one release folder: the second asks the first to come to
the front and ends (exit 3) without a message box, since the first took its
knock; a headless command beside the first window is refused as busy.

  two_windows_test.py DEMO_RELEASE_DIR [--wine]

Needs a display (run under xvfb-run); exits 77 (skipped) without one. A
message box would hold the second launcher until the test's time-out.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
WINE = "--wine" in sys.argv[2:]
TIMEOUT = 120 if WINE else 30


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def win(path):
    return "Z:" + path.replace("/", "\\") if WINE else path


def command(release, args):
    name = "veyra-launcher.exe" if WINE else "veyra-launcher"
    return (["wine"] if WINE else []) + [os.path.join(release, name), "--release", win(release)] + args


def busy(release, env):
    """Whether a headless command finds the release folder taken."""
    out = subprocess.run(command(release, ["--verify", win(os.path.join(release, "none.iso")), "--json"]), env=env,
                         capture_output=True, text=True, timeout=TIMEOUT)
    for line in out.stdout.splitlines():
        try:
            if json.loads(line).get("error") == "busy":
                return out.returncode == 3
        except ValueError:
            pass
    return False


def ini_version(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.partition("=")
            if key.strip() == "version":
                return value.strip()
    fail("no version in " + path)


def main():
    demo = sys.argv[1]
    if not os.environ.get("DISPLAY"):
        print("no display; skipped")
        return SKIP
    work = tempfile.mkdtemp(prefix="veyra-two-windows-")
    first = None
    try:
        release, user = os.path.join(work, "release"), os.path.join(work, "user")
        shutil.copytree(demo, release, symlinks=True)
        os.makedirs(user)
        env = dict(os.environ, RA2V_USER_DIR=win(user))
        # As a launcher restarted by an update, the first says when its first
        # frame is drawn: with the lock taken, and its loop turning.
        version = ini_version(os.path.join(release, "source", "release.ini"))
        confirmed = os.path.join(release, "update", "confirmed-" + version)
        first = subprocess.Popen(command(release, ["--updated-to", version]), env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        deadline = time.time() + TIMEOUT
        while time.time() < deadline and not os.path.exists(confirmed):
            if first.poll() is not None:
                fail("the first window ended with %d" % first.returncode)
            time.sleep(0.1)
        if not os.path.exists(confirmed):
            fail("the first window never drew a frame")
        if not busy(release, env):
            fail("a headless command beside the first window was not refused as busy")

        try:
            second = subprocess.run(command(release, []), env=env, capture_output=True, text=True, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            fail("the second window did not end: a message box, or no answer from the first")
        if second.returncode != 3:
            fail("the second window ended with %d: %s" % (second.returncode, second.stderr[-2000:]))
        if os.path.exists(os.path.join(user, "bring-forward.txt")):
            fail("the first window left the knock unanswered")
        if first.poll() is not None:
            fail("the first window ended (%d)" % first.returncode)
        print("ok: the second window asked the first to come forward and ended", flush=True)
        return 0
    finally:
        if first and first.poll() is None:
            first.terminate()
            try:
                first.wait(timeout=30)
            except subprocess.TimeoutExpired:
                first.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
