#!/usr/bin/env python3
"""End to end: the demo release at 0.1.6, pointed at the local release
service offering v0.1.7 and run with --update-now.

First a table of hostile releases: for each, the launcher (in its update-watch
self-test, which logs what the Play tab shows) must refuse, leave the release
folder byte for byte as it was, and tell the player why. Then a signed 0.1.7
whose launcher exits at once: 0.1.6 must be back as it was and say so. Then
the real thing: it downloads (a first answer cut at half, then resumed),
verifies and installs 0.1.7 without a click and restarts into it, keeping
0.1.6. Last a repair: the installed 0.1.7 with a file gone and one edited is
checked (--check-files) and repaired (--repair) from the same signed archive.

Every archive is packed and signed by scripts/make_release.py, as `make
release` does, with this build's test key (release-key/ in the build folder).

  update_e2e_test.py SOURCE_DIR DEMO_RELEASE_DIR [--wine]

With --wine the Windows launcher runs under Wine and its update script goes
through the test interpreter bridge (demo/wine_python); the running .exe is
replaced and the restart goes through CreateProcessW. Only the real thing
(with the repair) and the release whose launcher does not start run there,
with the Windows archive signed by the Windows build's test key: the hostile
table runs on Linux only,
since the checks it exercises are shared code and a dozen more Wine launches
would cost minutes each run.

The "next release" is the demo release itself with its launcher's compiled-in
version string moved from 0.1.6 to 0.1.7 (same length), so no second build is
needed. Needs a display (run under xvfb-run); exits 77 (skipped) without one.
"""
import concurrent.futures
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

SKIP = 77
WINE = "--wine" in sys.argv[3:]
SUFFIX = "-tambler.zip" if WINE else "-tambler-linux.zip"


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def launcher_in(folder):
    for name in ("veyra-launcher", "veyra-launcher.exe"):
        if os.path.isfile(os.path.join(folder, name)):
            return os.path.join(folder, name)
    fail("no launcher in " + folder)


def win(path):
    """The path as the launcher sees it: under Wine, on drive Z:."""
    return "Z:" + path.replace("/", "\\") if WINE else path


def command(launcher):
    return ["wine", launcher] if WINE else [launcher]


def version_of(launcher):
    if not WINE:
        out = subprocess.run([launcher, "--version"], capture_output=True, text=True, timeout=30)
        return out.stdout + out.stderr
    # A windowed Windows program has no console to print to: read the report.
    with tempfile.TemporaryDirectory(prefix="veyra-version-") as tmp:
        report = os.path.join(tmp, "report.txt")
        out = subprocess.run(command(launcher) + ["--version", "--report", win(report)], capture_output=True,
                             text=True, timeout=60)
        try:
            with open(report, encoding="utf-8") as f:
                return f.read()
        except OSError:
            return out.stdout + out.stderr


def processes_running(exe):
    """Process ids running `exe` (exact path): by the executable on Linux, by
    the program Wine's process holds as its first argument under Wine."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if WINE:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    first = f.read().split(b"\0")[0].decode("utf-8", "replace")
                if first.replace("\\", "/").lower().endswith(exe.replace("\\", "/").lower()):
                    found.append(int(pid))
            elif os.path.realpath("/proc/%s/exe" % pid) == os.path.realpath(exe):
                found.append(int(pid))
        except OSError:
            pass
    return found


def start_bridge(source, work):
    """The stand-in interpreter's bridge: returns (process, "PORT TOKEN")."""
    port_file = os.path.join(work, "bridge-port")
    bridge = subprocess.Popen([sys.executable, os.path.join(source, "demo", "wine_python", "python_bridge.py"),
                               "--port-file", port_file, "--lifetime", "300"])
    for _ in range(100):
        if os.path.exists(port_file):
            break
        time.sleep(0.1)
    with open(port_file) as f:
        return bridge, f.read().strip()


def snapshot(folder):
    """Every entry under `folder`: bytes of files, targets of links, None for folders."""
    seen = {}
    for base, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                seen[rel] = "link:" + os.readlink(path)
            elif os.path.isdir(path):
                seen[rel] = None
            else:
                with open(path, "rb") as f:
                    seen[rel] = f.read()
    return seen


def with_version(folder, version, commit_digit):
    """Moves a copied demo tree's launcher and release.ini to `version`."""
    launcher = launcher_in(folder)
    with open(launcher, "rb") as f:
        data = f.read()
    if data.count(b"0.1.6\x00") < 1:
        fail("no version string to move in the launcher")
    with open(launcher, "wb") as f:
        f.write(data.replace(b"0.1.6\x00", version.encode() + b"\x00"))
    os.chmod(launcher, 0o755)
    ini = os.path.join(folder, "source", "release.ini")
    with open(ini, encoding="utf-8") as f:
        text = f.read()
    # A new commit too: that is what makes the Play tab offer the rebuild.
    lines = [("commit=" + commit_digit * 40) if l.startswith("commit=") else l for l in text.splitlines()]
    with open(ini, "w", encoding="utf-8") as f:
        f.write("\n".join(lines).replace("version=0.1.6", "version=" + version) + "\n")


class Kit:
    def __init__(self, source, build, work):
        self.source, self.build, self.work = source, build, work
        self.tool = os.path.join(build, "release-key", "release_key")
        self.key = os.path.join(build, "release-key", "test-secret.hex")

    def release(self, tree, out, version):
        """Packs and signs `tree` as `make release` does; returns the archive path."""
        subprocess.run([sys.executable, os.path.join(self.source, "scripts", "make_release.py"), tree, out,
                        "--suffix=" + SUFFIX, "--tool", self.tool, "--key", self.key],
                       check=True, stdout=subprocess.DEVNULL)
        return os.path.join(out, "Morvane-%s%s" % (version, SUFFIX))

    def resign(self, archive, version, key=None):
        subprocess.run([self.tool, "sign", key or self.key, archive, version], check=True)


class Server:
    def __init__(self, source, work, assets, tag):
        ports = os.path.join(work, "ports-%d" % time.monotonic_ns())
        self.log = os.path.join(work, "requests.log")
        self.proc = subprocess.Popen([sys.executable, os.path.join(source, "tests", "standins", "release_server.py"),
                                      "--assets", assets, "--tag", tag, "--port-file", ports, "--lifetime", "300",
                                      "--log", self.log], stdout=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(ports):
                break
            time.sleep(0.1)
        self.base = "http://127.0.0.1:%d" % int(open(ports).read().split()[1])

    def args(self, downloads="/download/"):
        return ["--update-url", self.base + "/repos/TheTamblers/Morvane/releases/latest",
                "--download-prefix", self.base + downloads, "--update-now"]

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def patch_declared_size(archive, name, size):
    """Makes entry `name` claim `size` unpacked bytes in both of its headers."""
    with open(archive, "rb") as f:
        data = bytearray(f.read())
    encoded = name.encode()
    for sig, size_at, name_at in ((b"PK\x03\x04", 22, 30), (b"PK\x01\x02", 24, 46)):
        at = data.find(sig)
        while at >= 0:
            if data[at + name_at:at + name_at + len(encoded)] == encoded:
                data[at + size_at:at + size_at + 4] = struct.pack("<I", size)
            at = data.find(sig, at + 4)
    with open(archive, "wb") as f:
        f.write(data)


def hostile_cases(kit, good_assets, old_archive, preload):
    """(name, tag, spoil(assets, release), expected log pattern). `spoil` changes a
    copy of the good assets, or the release's interpreter (before the snapshot)."""
    archive = lambda assets: os.path.join(assets, "Morvane-0.1.7" + SUFFIX)

    def tampered(assets, release):
        a = archive(assets)
        with zipfile.ZipFile(a, "a") as z:
            z.writestr("Morvane-0.1.7/source/tools/backdoor.py", "print('owned')\n")
        digest = subprocess.run(["sha256sum", a], capture_output=True, text=True, check=True).stdout.split()[0]
        with open(a + ".sha256", "w") as f:
            f.write("%s  %s\n" % (digest, os.path.basename(a)))

    def no_signature(assets, release):
        os.remove(archive(assets) + ".sig")

    def wrong_key(assets, release):
        other = os.path.join(kit.work, "other-secret.hex")
        if not os.path.exists(other):
            subprocess.run([kit.tool, "generate", other, other + ".pub"], check=True)
        kit.resign(archive(assets), "0.1.7", key=other)

    def garbled_signature(assets, release):
        with open(archive(assets) + ".sig") as f:
            text = f.read()
        last = text.rstrip("\n")[-1]
        with open(archive(assets) + ".sig", "w") as f:
            f.write(text.rstrip("\n")[:-1] + ("0" if last != "0" else "1") + "\n")

    def signature_of_another(assets, release):
        shutil.copy(old_archive + ".sig", archive(assets) + ".sig")

    def older_replayed(assets, release):
        # A genuine, signed older release served under the new name.
        for ext in ("", ".sha256", ".sig"):
            shutil.copy(old_archive + ext, archive(assets) + ext)

    def bomb(assets, release):
        a = archive(assets)
        with zipfile.ZipFile(a, "a", zipfile.ZIP_DEFLATED) as z:
            z.writestr("Morvane-0.1.7/source/zeros.bin", b"\0" * (1 << 20))
        patch_declared_size(a, "Morvane-0.1.7/source/zeros.bin", 0xFFFF0000)
        kit.resign(a, "0.1.7")  # signed: only the script's caps stand in the way

    def illegal_name(assets, release):
        a = archive(assets)
        with zipfile.ZipFile(a, "a") as z:
            z.writestr("Morvane-0.1.7/source/tools/AUX.py", "x")
        kit.resign(a, "0.1.7")

    def full_disk(assets, release):
        # The release's interpreter, wrapped so its 3rd write to a file fails.
        python = os.path.join(release, "kit", "python", "bin", "python3")
        real = os.path.realpath(python)
        os.remove(python)
        with open(python, "w") as f:
            f.write("#!/bin/sh\nLD_PRELOAD='%s' VEYRA_FAIL_WRITE_AT=3 exec '%s' \"$@\"\n" % (preload, real))
        os.chmod(python, 0o755)

    same = lambda assets, release: None
    refused = r"update: stage 4, "
    return [
        ("tampered archive, matching .sha256", "v0.1.7", tampered, refused + r"The download does not match the signed release"),
        ("missing signature", "v0.1.7", no_signature, refused + r"The download failed: no signature file \(HTTP 404\)"),
        ("signature by another key", "v0.1.7", wrong_key, refused + r"This release is not signed by the project"),
        ("garbled signature", "v0.1.7", garbled_signature, refused + r"This release is not signed by the project"),
        ("valid signature of another archive", "v0.1.7", signature_of_another,
         refused + r"The signature belongs to another release \(signed for Morvane-0\.1\.5"),
        ("older release replayed as newer", "v0.1.7", older_replayed, refused + r"The signature belongs to another release"),
        ("older version offered", "v0.1.5", same, r"update: stage 0, $"),
        ("same version offered", "v0.1.6", same, r"update: stage 0, $"),
        ("zip bomb", "v0.1.7", bomb, refused + r"the archive would unpack to \d+ bytes from \d+: it is not a release"),
        ("Windows-illegal name", "v0.1.7", illegal_name, refused + r"the archive holds a reserved device name"),
        ("full disk during the install", "v0.1.7", full_disk, refused + r"cannot unpack .*: No space left on device"),
    ]


def run_case(kit, demo, good_assets, disc, name, tag, spoil, pattern):
    """One hostile release; returns what went wrong, or None."""
    case = tempfile.mkdtemp(prefix="case-", dir=kit.work)
    release = os.path.join(case, "release")
    shutil.copytree(demo, release, symlinks=True)
    assets = os.path.join(case, "assets")
    shutil.copytree(good_assets, assets)
    spoil(assets, release)
    before = snapshot(release)
    user, shots = os.path.join(case, "user"), os.path.join(case, "shots")
    os.makedirs(user)
    with open(os.path.join(user, "launcher.ini"), "w") as f:
        # With a disc the Play tab shows the update card, failure text included.
        f.write("[launcher]\nupdate_check = 1\ndisc = %s\n" % disc)
    server = Server(kit.source, case, assets, tag)
    log_path = os.path.join(shots, "selftest.log")
    read_log = lambda: open(log_path, encoding="utf-8").read() if os.path.exists(log_path) else ""
    try:
        args = [launcher_in(release), "--release", release, "--shots", shots, "--selftest", disc, "--screens"]
        done = subprocess.run(args + server.args(), env=dict(os.environ, RA2V_USER_DIR=user), cwd=case,
                              timeout=150, capture_output=True, text=True)
    except subprocess.TimeoutExpired as e:
        # Where it stopped is the whole diagnosis of a hang: the log and stderr.
        return "the launcher did not finish\n%s\n%s" % (read_log(), str(e.stderr or "")[-2000:])
    finally:
        server.stop()
    log = read_log()
    if done.returncode != 0:
        return "the launcher ended with %d\n%s" % (done.returncode, log)
    if not re.search(pattern, log, re.M):
        return "the player does not read the reason (%s)\n%s" % (pattern, log)
    after = snapshot(release)
    if after != before:
        changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
        return "the release folder changed: %s" % changed[:10]
    shutil.rmtree(case, ignore_errors=True)
    return None


def run_hostile(kit, demo, good_assets, cases, disc):
    # Each case waits mostly on its launcher and its server: a few side by side.
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = pool.map(lambda c: (c[0], run_case(kit, demo, good_assets, disc, *c)), cases)
        problems = []
        for name, problem in results:
            print("%s: %s" % ("FAIL" if problem else "ok", name), flush=True)
            if problem:
                problems.append("%s: %s" % (name, problem))
    if problems:
        fail("\n".join(problems))


def run_broken_release(kit, demo, work, disc, bridge_env):
    """A signed 0.1.7 whose launcher exits at once: the installing launcher
    puts 0.1.6 back and starts it again, and its self-test shows the message."""
    tree = os.path.join(work, "tree-broken")
    shutil.copytree(os.path.join(work, "tree-0.1.7"), tree, symlinks=True)
    if WINE:
        # A Windows program that ignores the launcher's options and ends at once.
        shutil.copy(os.path.join(kit.build, "bin", "veyra_child.exe"), launcher_in(tree))
    else:
        with open(launcher_in(tree), "w") as f:
            f.write("#!/bin/sh\nexit 127\n")  # as a launcher that cannot load a library ends
    assets = os.path.join(work, "broken-assets")
    kit.release(tree, assets, "0.1.7")
    case = os.path.join(work, "broken")
    release = os.path.join(case, "release")
    shutil.copytree(demo, release, symlinks=True)
    user, shots = os.path.join(case, "user"), os.path.join(case, "shots")
    os.makedirs(user)
    with open(os.path.join(user, "launcher.ini"), "w") as f:
        f.write("[launcher]\nupdate_check = 1\ndisc = %s\n" % win(disc))
    before = snapshot(release)
    server = Server(kit.source, case, assets, "v0.1.7")
    log_path = os.path.join(shots, "selftest.log")
    read_log = lambda: open(log_path, encoding="utf-8").read() if os.path.exists(log_path) else ""
    env = dict(os.environ, RA2V_USER_DIR=win(user), **bridge_env)
    args = command(launcher_in(release)) + ["--release", win(release), "--shots", win(shots), "--selftest", win(disc),
                                            "--screens"]
    try:
        # Into files, not pipes: the launcher it restarts inherits them, and a
        # pipe would hold this wait until that one ends too.
        with open(os.path.join(case, "first.out"), "w") as out:
            first = subprocess.run(args + server.args(), env=env, cwd=case, timeout=150 if WINE else 60,
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        deadline = time.time() + (240 if WINE else 120)
        while time.time() < deadline and "screens done" not in read_log():
            time.sleep(0.2)
    finally:
        server.stop()
    log = read_log()
    if "update: stage 4, The update to 0.1.7 could not start. You are back on 0.1.6." not in log:
        # What each side left behind is the whole diagnosis of a run that went quiet.
        left = sorted(os.path.relpath(os.path.join(d, f), case) for d, _, fs in os.walk(case) for f in fs
                      if "update" in d or "shots" in d)
        output = open(os.path.join(case, "first.out"), encoding="utf-8", errors="replace").read()
        fail("the old launcher is not back with the message\nlog:\n%s\nlaunchers' output (first exit %d):\n%s\nfiles: %s"
             % (log, first.returncode, output[-4000:], left))
    after = snapshot(release)
    changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k)
                     and not k.startswith("selftest"))
    if changed:
        fail("0.1.6 is not back as it was: %s" % changed[:10])
    with open(os.path.join(user, "launcher.ini"), encoding="utf-8") as f:
        if "update_skip = 0.1.7" not in f.read():
            fail("the failed version would be offered again")
    status = subprocess.run(command(launcher_in(release)) + ["--release", win(release), "--status"], env=env,
                            capture_output=True, text=True, timeout=60).stdout
    if "Last update rolled back: 0.1.7" not in status:
        fail("--status does not tell of the rollback:\n" + status)
    print("ok: a 0.1.7 that does not start was rolled back to 0.1.6", flush=True)


def check_files(launcher, release, env):
    """--check-files --json on the release: (exit code, missing, changed)."""
    out = subprocess.run(command(launcher) + ["--release", win(release), "--check-files", "--json"], env=env,
                         capture_output=True, text=True, timeout=120)
    for line in out.stdout.splitlines():
        try:
            event = json.loads(line)
        except ValueError:
            continue
        if event.get("event") == "files":
            return out.returncode, event["missing"], event["changed"]
    fail("--check-files said no files event (exit %d):\n%s%s" % (out.returncode, out.stdout, out.stderr))


def wait_restarted(launcher, when):
    """The launcher an update or repair started again: its process ids."""
    deadline = time.time() + 30
    while time.time() < deadline and not processes_running(launcher):
        time.sleep(0.2)
    pids = processes_running(launcher)
    if not pids:
        fail("no launcher was started again " + when)
    return pids


def wait_gone(launcher, pids, seconds):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    deadline = time.time() + seconds
    while time.time() < deadline and processes_running(launcher):
        time.sleep(0.2)


def run_repair(launcher, release, server, env, started):
    """The updated 0.1.7 with a file gone and one edited: --check-files names
    both, --repair downloads 0.1.7 again and puts them back, and the kept
    0.1.6 stays the release to go back to."""
    code, missing, changed = check_files(launcher, release, env)
    if (code, missing, changed) != (0, [], []):
        fail("the installed release does not check clean: exit %d, missing %s, changed %s" % (code, missing, changed))
    os.remove(os.path.join(release, "CHANGELOG.md"))
    with open(os.path.join(release, "source", "tools", "accepted_sha1.txt"), "a") as f:
        f.write("0000000000000000000000000000000000000000\n")
    code, missing, changed = check_files(launcher, release, env)
    if (code, missing, changed) != (1, ["CHANGELOG.md"], ["source/tools/accepted_sha1.txt"]):
        fail("--check-files does not name the damage: exit %d, missing %s, changed %s" % (code, missing, changed))

    args = ["--update-url", server.base + "/repos/TheTamblers/Morvane/releases/latest",
            "--download-prefix", server.base + "/download/", "--repair"]
    output = os.path.join(os.path.dirname(release), "repair.out")
    # Its own output tells a crash (Wine names the faulting address) from a wait.
    said = lambda: "\nrequests:\n%s\nlaunchers' output:\n%s" % (
        open(server.log).read()[-3000:], open(output, encoding="utf-8", errors="replace").read()[-3000:])
    with open(output, "w") as out:
        first = subprocess.Popen(command(launcher) + args, env=env, cwd=release, stdin=subprocess.DEVNULL,
                                 stdout=out, stderr=subprocess.STDOUT)
        try:
            code = first.wait(timeout=150 if WINE else 60)
        except subprocess.TimeoutExpired:
            first.kill()
            fail("the repairing launcher did not close in time" + said())
    if code != 0:
        fail("the repairing launcher ended with %d%s" % (code, said()))
    again = wait_restarted(launcher, "after the repair")
    started.extend(again)
    cmdline = open("/proc/%d/cmdline" % again[0], "rb").read().split(b"\0")
    if b"--repair" in cmdline:
        fail("the restarted launcher would repair again: %r" % cmdline)
    code, missing, changed = check_files(launcher, release, env)
    if (code, missing, changed) != (0, [], []):
        fail("the repair left damage: exit %d, missing %s, changed %s" % (code, missing, changed))
    kept = sorted(os.listdir(os.path.join(release, "update", "previous")))
    # Windows keeps a running program's file: the launcher that repaired
    # cannot delete its own copy, which the next update's install clears.
    if WINE and "0.1.7" in kept and not os.path.exists(os.path.join(release, "update", "previous", "0.1.7.json")):
        kept.remove("0.1.7")
    if kept != ["0.1.6", "0.1.6.json"]:
        fail("after the repair the kept releases are %s, not 0.1.6 alone" % kept)
    if "/download/v0.1.7/Morvane-0.1.7%s.sig" % SUFFIX not in open(server.log).read():
        fail("the repair did not download the signed 0.1.7 again")
    print("ok: --check-files named the damage and --repair put 0.1.7 back", flush=True)


def main():
    source, demo = sys.argv[1], sys.argv[2]
    build = os.path.dirname(os.path.abspath(demo))
    if not os.environ.get("DISPLAY"):
        print("no display; skipped")
        return SKIP
    if not os.path.isdir(demo):
        print("no demo release at %s; skipped" % demo)
        return SKIP
    work = tempfile.mkdtemp(prefix="veyra-e2e-")
    kit = Kit(source, build, work)
    if not os.path.isfile(kit.key):
        print("this build has no test release key (VEYRA_RELEASE_PUBLIC_KEY is not 'test'); skipped")
        return SKIP
    server = None
    bridge = None
    started = []
    try:
        launcher = launcher_in(demo)
        if "0.1.6" not in version_of(launcher):
            fail("the demo launcher does not report 0.1.6: " + version_of(launcher))

        # The next release and an older one: the same tree at 0.1.7 and 0.1.5,
        # without the interpreter and without anything prepared.
        assets = os.path.join(work, "assets")
        old_assets = os.path.join(work, "old-assets")
        for version, digit, out in (("0.1.7", "7", assets), ("0.1.5", "5", old_assets)):
            tree = os.path.join(work, "tree-" + version)
            shutil.copytree(demo, tree, symlinks=True, ignore=shutil.ignore_patterns("game", "build"))
            with_version(tree, version, digit)
            kit.release(tree, out, version)
        if "0.1.7" not in version_of(launcher_in(os.path.join(work, "tree-0.1.7"))):
            fail("the next launcher does not report 0.1.7")
        with zipfile.ZipFile(os.path.join(assets, "Morvane-0.1.7" + SUFFIX)) as z:
            names = z.namelist()
        if any("/kit/python/" in n for n in names) or "Morvane-0.1.7/CHANGELOG.md" not in names:
            fail("the release archive is not laid out as a player unzips it: %s" % names[:20])

        preload = os.path.join(build, "bin", "fail_write_preload.so")
        disc = os.path.join(build, "demo-discs", "emberfall-usa.iso")
        if not WINE:
            run_hostile(kit, demo, assets,
                        hostile_cases(kit, assets, os.path.join(old_assets, "Morvane-0.1.5" + SUFFIX), preload), disc)

        bridge_env = {}
        if WINE:
            bridge, bridge_env["VEYRA_PY_BRIDGE"] = start_bridge(source, work)
        run_broken_release(kit, demo, work, disc, bridge_env)

        # The happy path: installs 0.1.7 and restarts into it.
        release = os.path.join(work, "release")
        shutil.copytree(demo, release, symlinks=True)
        launcher = launcher_in(release)
        server = Server(source, work, assets, "v0.1.7")
        env = dict(os.environ, RA2V_USER_DIR=win(os.path.join(work, "user")), **bridge_env)
        # The archive's first answer breaks off at half: the download resumes
        # where it stopped.
        downloads = "/cutdownload/"
        first = subprocess.Popen(command(launcher) + server.args(downloads), env=env, cwd=release)
        try:
            code = first.wait(timeout=150 if WINE else 60)
        except subprocess.TimeoutExpired:
            first.kill()
            print(open(server.log).read() if os.path.exists(server.log) else "no request reached the release service")
            print(sorted(os.listdir(release)))
            print(open(os.path.join(release, "source", "release.ini")).read())
            fail("the launcher did not update and close in time")
        if code != 0:
            fail("the updating launcher ended with %d" % code)

        # The restarted launcher is the new one, in the same place.
        started = wait_restarted(launcher, "after the update")
        raw = open("/proc/%d/cmdline" % started[0], "rb").read()
        if WINE:
            raw = raw.rstrip(b"\0") + b"\0"  # Wine pads its process's command line with NULs
        cmdline = raw.split(b"\0")
        if b"--update-now" not in cmdline or (server.base + downloads).encode() not in cmdline:
            fail("the restart did not keep the arguments: %r" % cmdline)
        if cmdline[-3:-1] != [b"--updated-to", b"0.1.7"]:
            fail("the restart does not say which version it installed: %r" % cmdline)
        if "0.1.7" not in version_of(launcher):
            fail("the installed launcher does not report 0.1.7: " + version_of(launcher))
        with open(os.path.join(release, "source", "release.ini"), encoding="utf-8") as f:
            text = f.read()
            if "version=0.1.7" not in text or "commit=" + "7" * 40 not in text:
                fail("release.ini was not replaced")
        if WINE:
            with open(os.path.join(release, "kit", "python", "python.exe"), "rb") as a, \
                    open(os.path.join(demo, "kit", "python", "python.exe"), "rb") as b:
                if a.read() != b.read():
                    fail("the release's own interpreter was touched")
        elif not os.path.islink(os.path.join(release, "kit", "python", "bin", "python3")):
            fail("the release's own interpreter was touched")
        # 0.1.6 stays kept to go back to; the download and the new launcher's word are gone.
        kept = os.path.join(release, "update", "previous")
        if sorted(os.listdir(os.path.join(release, "update"))) != ["previous"] or \
                sorted(os.listdir(kept)) != ["0.1.6", "0.1.6.json"]:
            fail("the update folder holds more than the kept 0.1.6: %s" % sorted(
                os.path.relpath(os.path.join(b, n), release) for b, _, ns in os.walk(os.path.join(release, "update"))
                for n in ns)[:20])
        if version_of(launcher_in(os.path.join(kept, "0.1.6"))).count("0.1.6") < 1:
            fail("the kept launcher is not 0.1.6")
        log = open(server.log).read()
        for asked in (".sha256", ".sig"):
            if "Morvane-0.1.7%s%s" % (SUFFIX, asked) not in log:
                fail("the %s file was never asked for" % asked)
        archive = "Morvane-0.1.7" + SUFFIX
        sent = [int(line.split()[2]) for line in log.splitlines() if " sent " in line and line.endswith("/" + archive)]
        size = os.path.getsize(os.path.join(assets, archive))
        if len(sent) < 2 or sum(sent) > 1.1 * size:
            fail("the cut download was not resumed: %s bytes sent for a %d-byte archive" % (sent, size))
        print("ok: updated to 0.1.7 and restarted (pid %d); the cut download sent %d bytes in %d answers for %d" %
              (started[0], sum(sent), len(sent), size), flush=True)

        # It holds the release folder while it runs, and a repair restarts the launcher.
        wait_gone(launcher, started, 30)
        run_repair(launcher, release, server, env, started)
        return 0
    finally:
        for pid in started:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        if server:
            server.stop()
        if bridge:
            bridge.terminate()
            bridge.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
