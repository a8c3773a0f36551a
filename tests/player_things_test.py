#!/usr/bin/env python3
"""The real launcher's --add-to-steam, --remove-from-steam, --backup-saves and
--restore-saves against a made-up Steam folder and user folder. The shortcuts
file is read back with python3-vdf, a reader of the binary format written
independently of the launcher's, and the shortcut's id is worked out here
with zlib's CRC-32.

  player_things_test.py BUILD_DIR [wine]

Steam is found through HOME on Linux and through the registry under Wine
(the test's own prefix); a copy of the child stand-in named steam stands in
for a running client.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

import vdf

TIMEOUT = 120


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


class Launcher:
    def __init__(self, build, wine, work):
        self.wine = wine
        self.bin = os.path.join(build, "bin")
        self.exe = os.path.join(self.bin, "veyra-launcher.exe" if wine else "veyra-launcher")
        self.env = dict(os.environ, RA2V_USER_DIR=self.native(os.path.join(work, "user")))
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        if not wine:
            self.env["HOME"] = os.path.join(work, "home")
            self.env.pop("XDG_DATA_HOME", None)

    def native(self, path):
        # Wine's Z: drive is the root of the file system.
        return path if not self.wine else "Z:" + path.replace("/", "\\")

    def run(self, *args):
        command = (["wine"] if self.wine else []) + [self.exe, "--json", *args]
        done = subprocess.run(command, env=self.env, capture_output=True, timeout=TIMEOUT)
        lines = [l for l in done.stdout.decode("utf-8").splitlines() if l.startswith("{")]
        if len(lines) != 1:
            fail("%s: expected one JSON line, got %r (stderr %r)" % (args, done.stdout, done.stderr))
        return done.returncode, json.loads(lines[0])

    def expect(self, code, result, *args):
        got_code, event = self.run(*args)
        if got_code != code or event.get("result") != result or not event.get("message"):
            fail("%s: expected exit %d and %s, got %d %r" % (args, code, result, got_code, event))
        return event


def signed(n):
    return n - (1 << 32) if n >= 1 << 31 else n


def check_steam(launcher, work):
    steam = os.path.join(work, "Steam")
    config = os.path.join(steam, "userdata", "4711", "config")
    os.makedirs(config)
    if launcher.wine:
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Valve\Steam", "/v", "SteamPath", "/t", "REG_SZ",
                        "/d", launcher.native(steam).replace("\\", "/"), "/f"], capture_output=True, check=True,
                       timeout=TIMEOUT)
    else:
        os.makedirs(os.path.join(work, "home", ".steam"))
        os.symlink(steam, os.path.join(work, "home", ".steam", "steam"))
    shortcuts = os.path.join(config, "shortcuts.vdf")
    other = {"appid": signed(0x9234ABCD), "AppName": "RetroArch", "Exe": '"/usr/bin/retroarch"',
             "StartDir": '"/usr/bin/"', "icon": "", "LaunchOptions": "-f", "IsHidden": 0, "LastPlayTime": 1700000000,
             "tags": {"0": "favorite"}}
    original = vdf.binary_dumps({"shortcuts": {"0": other}})
    with open(shortcuts, "wb") as f:
        f.write(original)

    event = launcher.expect(0, "added", "--add-to-steam")
    if event.get("accounts") != 1:
        fail("added to %r accounts" % event.get("accounts"))
    with open(shortcuts, "rb") as f:
        data = vdf.binary_loads(f.read())["shortcuts"]
    if sorted(data) != ["0", "1"] or data["0"] != other:
        fail("the other shortcut changed or the count is wrong: %r" % data)
    ours = data["1"]
    exe = launcher.native(os.path.realpath(launcher.exe))
    separator = "\\" if launcher.wine else "/"
    folder = exe[:exe.rfind(separator) + 1]
    expected_id = zlib.crc32(('"%s"Emberfall' % exe).encode()) | 0x80000000
    if ours.get("AppName") != "Emberfall" or ours.get("Exe") != '"%s"' % exe or ours.get("StartDir") != '"%s"' % folder:
        fail("the shortcut's fields: %r" % ours)
    if ours.get("appid") != signed(expected_id):
        fail("appid %r, expected %r" % (ours.get("appid"), signed(expected_id)))
    grid = os.path.join(config, "grid")
    for suffix in ("p.png", ".png", "_hero.png", "_logo.png", "_icon.png"):
        if not os.path.isfile(os.path.join(grid, str(expected_id) + suffix)):
            fail("no picture %s%s" % (expected_id, suffix))
    if not ours.get("icon", "").endswith("%d_icon.png" % expected_id):
        fail("icon %r" % ours.get("icon"))

    launcher.expect(0, "already-there", "--add-to-steam")
    with open(shortcuts, "rb") as f:
        if len(vdf.binary_loads(f.read())["shortcuts"]) != 2:
            fail("added twice")

    launcher.expect(0, "removed", "--remove-from-steam")
    with open(shortcuts, "rb") as f:
        if f.read() != original:
            fail("removing did not give back the file as it was")
    if os.path.exists(os.path.join(grid, str(expected_id) + "p.png")):
        fail("the pictures stayed")

    with open(shortcuts, "wb") as f:
        f.write(original[:-3])
    launcher.expect(1, "damaged", "--add-to-steam")
    with open(shortcuts, "rb") as f:
        if f.read() != original[:-3]:
            fail("a damaged file was written")
    with open(shortcuts, "wb") as f:
        f.write(original)

    name = "steam.exe" if launcher.wine else "steam"
    client = os.path.join(work, name)
    shutil.copy(os.path.join(launcher.bin, "veyra_child.exe" if launcher.wine else "veyra_child"), client)
    process = subprocess.Popen((["wine"] if launcher.wine else []) + [client, "--sleep", "60"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(3 if launcher.wine else 0.5)
        event = launcher.expect(1, "steam-running", "--add-to-steam")
        if "Close Steam first" not in event["message"]:
            fail("the refusal says %r" % event["message"])
        with open(shortcuts, "rb") as f:
            if f.read() != original:
                fail("written while Steam ran")
    finally:
        process.kill()
        process.wait(timeout=TIMEOUT)
        if launcher.wine:
            subprocess.run(["wine", "reg", "delete", r"HKCU\Software\Valve\Steam", "/v", "SteamPath", "/f"],
                           capture_output=True, timeout=TIMEOUT)


def check_saves(launcher, work):
    user = os.path.join(work, "user")
    os.makedirs(os.path.join(user, "memcards"), exist_ok=True)
    with open(os.path.join(user, "memcards", "Mcd001.ps2"), "w") as f:
        f.write("runs 1\n")
    made = launcher.expect(0, "backed-up", "--backup-saves")["file"]
    launcher.expect(0, "unchanged", "--backup-saves")
    local = os.path.join(user, "backups", made.split("\\")[-1]) if launcher.wine else made
    with zipfile.ZipFile(local) as z:
        if z.read("memcards/Mcd001.ps2") != b"runs 1\n":
            fail("the backup's card")
    with open(os.path.join(user, "memcards", "Mcd001.ps2"), "w") as f:
        f.write("runs 2\n")
    launcher.expect(0, "restored", "--restore-saves", made)
    with open(os.path.join(user, "memcards", "Mcd001.ps2")) as f:
        if f.read() != "runs 1\n":
            fail("not restored")
    broken = os.path.join(work, "broken.zip")
    with open(broken, "wb") as f:
        f.write(b"PK\x03\x04 not really")
    launcher.expect(1, "damaged", "--restore-saves", launcher.native(broken))


def main():
    build = os.path.abspath(sys.argv[1])
    wine = len(sys.argv) > 2 and sys.argv[2] == "wine"
    work = tempfile.mkdtemp(prefix="veyra-player-")
    try:
        launcher = Launcher(build, wine, work)
        check_saves(launcher, work)
        check_steam(launcher, work)
        print("player things%s: saves backed up and restored, Steam shortcut added, kept once, removed, refused ok"
              % (" (wine)" if wine else ""))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
