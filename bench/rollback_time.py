#!/usr/bin/env python3
"""Time from a broken restart to the old launcher's window, against the
launcher's own start to its window in the same run.

The demo release at 0.1.6 updates itself (--update-now) from the loopback
release service to a signed 0.1.7 whose launcher exits at once (127), writing
the time it ended. The installing launcher, its window already closed, sees
the exit, puts 0.1.6 back and starts it again: the figure is the time from
that exit to the first "Veyra Launcher" window on the display. The baseline
is the same launcher started by hand, from its start to its window. Both are
found with xwininfo, polled every 10 ms.

  rollback_time.py SOURCE_DIR BUILD_DIR [RUNS]     (under xvfb-run; default 5 runs)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 5
sys.path.insert(0, os.path.join(SOURCE, "tests"))
import update_e2e_test as e2e  # noqa: E402

POLL = 0.01
TITLE = '"Veyra Launcher"'


def windows():
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return {line.split()[0] for line in out.splitlines() if TITLE in line}


def wait_window(seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if windows():
            return time.time()
        time.sleep(POLL)
    raise SystemExit("no launcher window within %d s" % seconds)


def wait_no_window(seconds):
    deadline = time.time() + seconds
    while time.time() < deadline and windows():
        time.sleep(POLL)


def stop(procs):
    for p in procs:
        p.terminate()
    for p in procs:
        try:
            p.wait(timeout=20)
        except subprocess.TimeoutExpired:
            p.kill()


def launchers_of(release):
    return [pid for pid in e2e.processes_running(e2e.launcher_in(release))]


def baseline(demo, work, n):
    release = os.path.join(work, "base-%d" % n)
    shutil.copytree(demo, release, symlinks=True)
    env = dict(os.environ, RA2V_USER_DIR=os.path.join(work, "base-user"))
    started = time.time()
    p = subprocess.Popen([e2e.launcher_in(release), "--release", release], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    shown = wait_window(60)
    stop([p])
    wait_no_window(20)
    return shown - started


def broken_assets(kit, demo, work, stamp):
    tree = os.path.join(work, "tree-broken")
    shutil.copytree(demo, tree, symlinks=True, ignore=shutil.ignore_patterns("game", "build"))
    e2e.with_version(tree, "0.1.7", "7")
    with open(e2e.launcher_in(tree), "w") as f:
        # Only the restart into it ends with the time: the install may look at it first.
        f.write('#!/bin/sh\ncase " $* " in *" --updated-to "*) date +%%s.%%N > "%s" ;; esac\nexit 127\n' % stamp)
    os.chmod(e2e.launcher_in(tree), 0o755)
    assets = os.path.join(work, "assets")
    kit.release(tree, assets, "0.1.7")
    return assets


def rollback(kit, demo, work, assets, stamp, n):
    case = os.path.join(work, "case-%d" % n)
    release = os.path.join(case, "release")
    shutil.copytree(demo, release, symlinks=True)
    if os.path.exists(stamp):
        os.remove(stamp)
    server = e2e.Server(SOURCE, case, assets, "v0.1.7")
    env = dict(os.environ, RA2V_USER_DIR=os.path.join(case, "user"))
    try:
        first = subprocess.Popen([e2e.launcher_in(release)] + server.args(), env=env, cwd=release,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        deadline = time.time() + 120
        while time.time() < deadline and not os.path.exists(stamp):
            time.sleep(POLL)
        if not os.path.exists(stamp):
            raise SystemExit("the broken launcher never ran")
        # The installing launcher closes its window before it watches, and
        # only then can it start the old one again: gone first, then back.
        wait_no_window(60)
        shown = wait_window(60)
        with open(stamp) as f:
            ended = float(f.read())
        first.wait(timeout=60)
    finally:
        server.stop()
    for pid in launchers_of(release):
        os.kill(pid, 15)
    wait_no_window(20)
    return shown - ended


def main():
    if not os.environ.get("DISPLAY"):
        raise SystemExit("run under xvfb-run")
    demo = os.path.join(BUILD, "demo-release")
    work = tempfile.mkdtemp(prefix="veyra-rollback-bench-")
    try:
        kit = e2e.Kit(SOURCE, BUILD, work)
        stamp = os.path.join(work, "broken-ended")
        assets = broken_assets(kit, demo, work, stamp)
        base, back = [], []
        for n in range(RUNS):  # interleaved, so a slow moment weighs on both
            base.append(baseline(demo, work, n))
            back.append(rollback(kit, demo, work, assets, stamp, n))
        mb, mr = statistics.median(base), statistics.median(back)
        print("launcher start to window: median %.2f s (%s)" % (mb, " ".join("%.2f" % t for t in base)))
        print("broken restart to old window: median %.2f s (%s)" % (mr, " ".join("%.2f" % t for t in back)))
        print("ratio %.2f" % (mr / mb))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
