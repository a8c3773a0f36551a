#!/usr/bin/env python3
"""The screen tour at scale 2 under a Wayland compositor with no X display
(weston's headless back end) and under Xvfb with X11's scale of 2: both
pictures have the same size, twice the window's, and the Wayland one holds as
much fine detail as the X11 one, not a half-size picture scaled up.

  wayland_scale_test.py BUILD_DIR [KEEP_DIR]

Exits 77 (skipped) when weston or Xvfb is missing. Detail is what a copy at
half the resolution loses; a picture scaled up from half size has none."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from png_colours import read_png  # noqa: E402

SCREENS = ["play-built", "settings", "maintenance"]
TIMEOUT = 240


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def grey(rows):
    return [[(r[i] * 3 + r[i + 1] * 6 + r[i + 2]) // 10 for i in range(0, len(r), bpp)] for bpp, r in rows]


def half_then_double(g):
    """The picture a window drawn at half resolution and scaled up would show."""
    out = []
    for y in range(0, len(g) - 1, 2):
        small = [(g[y][x] + g[y][x + 1] + g[y + 1][x] + g[y + 1][x + 1]) // 4 for x in range(0, len(g[y]) - 1, 2)]
        row = [v for v in small for _ in (0, 1)]
        out += [row, row]
    return out


def detail(g):
    """The mean of what a half-resolution copy loses where something is drawn
    (text, edges), not in the dark background's line pattern, which is laid
    out in window units: none for a picture scaled up from half size."""
    h = half_then_double(g)
    total, n = 0, 0
    for ra, rb in zip(g, h):
        for a, b in zip(ra, rb):
            if a > 60 or b > 60:
                total += abs(a - b)
                n += 1
    return total / max(n, 1)


def wait_for(path, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        time.sleep(0.1)
    return False


def tour(tool, out, env):
    p = subprocess.run([tool, out, "0", "--only", ",".join(SCREENS)], env=env, capture_output=True, text=True, timeout=TIMEOUT)
    if p.returncode != 0:
        fail("%s: exit code %d\n%s%s" % (out, p.returncode, p.stdout, p.stderr))


def main():
    build = os.path.abspath(sys.argv[1])
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    tool = os.path.join(build, "bin", "ui_screens")
    if not shutil.which("weston") or not shutil.which("xvfb-run"):
        print("skipped: weston or xvfb-run is missing")
        return 77
    work = keep or tempfile.mkdtemp(prefix="veyra-wayland-")
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER", "SDL_VIDEO_X11_SCALING_FACTOR")}
    try:
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        os.chmod(runtime, 0o700)
        socket = "veyra-%d" % os.getpid()
        # A 4K output at 200 %: a desktop of 1920 x 1080 in the compositor's units.
        weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--use-gl", "--width=3840",
                                   "--height=2160", "--scale=2", "--idle-time=0", "--socket=" + socket],
                                  env=dict(base, XDG_RUNTIME_DIR=runtime), stdout=subprocess.DEVNULL,
                                  stderr=open(os.path.join(work, "weston.log"), "w"))
        try:
            if not wait_for(os.path.join(runtime, socket), 30):
                fail("weston did not start; see weston.log")
            tour(tool, os.path.join(work, "wayland"),
                 dict(base, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=socket, SDL_VIDEO_DRIVER="wayland"))
        finally:
            weston.terminate()
            weston.wait(timeout=30)
        p = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 3840x2160x24", tool, os.path.join(work, "x11"), "0",
                            "--only", ",".join(SCREENS)],
                           env=dict(base, SDL_VIDEO_DRIVER="x11", SDL_VIDEO_X11_SCALING_FACTOR="2"),
                           capture_output=True, text=True, timeout=TIMEOUT)
        if p.returncode != 0:
            fail("x11: exit code %d\n%s%s" % (p.returncode, p.stdout, p.stderr))
        for name in SCREENS:
            ww, wh, wrows = read_png(os.path.join(work, "wayland", name + ".png"))
            xw, xh, xrows = read_png(os.path.join(work, "x11", name + ".png"))
            if (ww, wh) != (xw, xh) or (ww, wh) != (2240, 1520):
                fail("%s: Wayland %dx%d, X11 %dx%d, expected both 2240x1520" % (name, ww, wh, xw, xh))
            # The upper half: the heading's large and small text over the background.
            wg, xg = grey(wrows[:760]), grey(xrows[:760])
            wd, xd, ud = detail(wg), detail(xg), detail(half_then_double(wg))
            print("%s: %dx%d, detail Wayland %.3f, X11 %.3f, scaled up from half size %.3f" % (name, ww, wh, wd, xd, ud),
                  flush=True)
            if not 0.8 <= wd / xd <= 1.25:
                fail("%s: the Wayland picture does not hold the X11 one's detail" % name)
        print("wayland scale: ok")
        return 0
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
