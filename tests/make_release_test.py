#!/usr/bin/env python3
"""scripts/make_release.py on a small release folder and kit: which change
logs it accepts, what each archive kind carries, that the same inputs give
the same bytes whatever the files' times, and that a Linux launcher that is
not executable is refused.

  make_release_test.py SOURCE_DIR BUILD_DIR
"""
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import zipfile

SOURCE, BUILD = sys.argv[1], sys.argv[2]
SCRIPT = os.path.join(SOURCE, "scripts", "make_release.py")
TOOL = os.path.join(BUILD, "release-key", "release_key")
KEY = os.path.join(BUILD, "release-key", "test-secret.hex")
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
import make_release  # noqa: E402


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


HEAD = "# Changelog\n\nA note for maintainers.\n\n"
CHANGELOG_CASES = [
    # (what, change log, version, accepted, first heading shipped or error words)
    ("its section is the newest", HEAD + "## [Unreleased]\n- soon\n\n## [0.2.0] - d\n- new\n\n## [0.1.9] - d\n- old\n",
     "0.2.0", True, "## [0.2.0]"),
    ("no section yet", HEAD + "## [Unreleased]\n- soon\n\n## [0.1.9] - d\n", "0.2.0", False, "no section for 0.2.0"),
    ("a newer one was released", HEAD + "## [0.2.0] - d\n\n## [0.1.10] - d\n", "0.1.10", False, "not newer than 0.2.0"),
    ("versions compare as numbers", HEAD + "## [0.1.10] - d\n\n## [0.1.9] - d\n", "0.1.10", True, "## [0.1.10]"),
    ("a heading that is no version", HEAD + "## [0.2.0] - d\n\n## [0.1.x] - d\n", "0.2.0", False, "not a version"),
]


def check_changelogs():
    for what, text, version, accepted, want in CHANGELOG_CASES:
        try:
            shipped = make_release.changelog_for(text, version)
        except make_release.ReleaseError as e:
            if accepted or want not in str(e):
                fail("change log, %s: %s" % (what, e))
            continue
        if not accepted:
            fail("change log, %s: accepted" % what)
        heads = [l for l in shipped.splitlines() if l.startswith("## [")]
        if heads[0] != want + " - d" or "Unreleased" in shipped or "maintainers" in shipped:
            fail("change log, %s: shipped %r" % (what, shipped))


def make_tree(work, launcher_mode=0o755):
    rel, kit = os.path.join(work, "release"), os.path.join(work, "kit")
    files = {
        (rel, "veyra-launcher"): b"\x7fELF launcher",
        (rel, "source/release.ini"): b"version=0.1.6\ncommit=" + b"a" * 40 + b"\n",
        (rel, "source/tools/veyra_build.py"): b"print()\n",
        (rel, "build/state.json"): b"{}",          # the player's, never shipped
        (rel, "kit/kit_manifest.json"): b"{}",     # replaced by --kit
        (kit, "kit_manifest.json"): b'{"kit": "test"}',
        (kit, "python/bin/python3.bin"): b"interpreter",
        (kit, "game/veyra"): b"game",
    }
    for (base, name), data in files.items():
        path = os.path.join(base, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    os.chmod(os.path.join(rel, "veyra-launcher"), launcher_mode)
    os.chmod(os.path.join(kit, "game", "veyra"), 0o700)
    os.chmod(os.path.join(kit, "python", "bin", "python3.bin"), 0o750)
    os.symlink("python3.bin", os.path.join(kit, "python", "bin", "python3"))
    for name, text in (("LICENSE", "MIT"), ("NOTICES", "notices"), ("CHANGELOG.md", HEAD + "## [0.1.6] - d\n- x\n")):
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
    return rel, kit


def pack(work, rel, kit, out, epoch="1765584000"):
    env = dict(os.environ, SOURCE_DATE_EPOCH=epoch)
    return subprocess.run([sys.executable, SCRIPT, rel, out, "--suffix=-tambler-linux.zip", "--kit", kit, "--full",
                           "--changelog", os.path.join(work, "CHANGELOG.md"), "--license", os.path.join(work, "LICENSE"),
                           "--notices", os.path.join(work, "NOTICES"), "--tool", TOOL, "--key", KEY],
                          env=env, capture_output=True, text=True)


def check_archives(work):
    rel, kit = make_tree(work)
    p = pack(work, rel, kit, os.path.join(work, "out1"))
    if p.returncode != 0:
        fail("packing: %s" % p.stderr)
    top = "Morvane-0.1.6/"
    common = {"veyra-launcher", "source/release.ini", "source/tools/veyra_build.py", "kit/kit_manifest.json",
              "kit/game/veyra", "LICENSE", "THIRD-PARTY-NOTICES.txt", "CHANGELOG.md", "source/files.sha256"}
    kinds = {"Morvane-0.1.6-tambler-linux.zip": common,
             "Morvane-0.1.6-tambler-linux-full.zip": common | {"kit/python/bin/python3.bin", "kit/python/bin/python3"}}
    for name, want in kinds.items():
        path = os.path.join(work, "out1", name)
        for extra in (".sha256", ".sig"):
            if not os.path.isfile(path + extra):
                fail("%s: no %s beside it" % (name, extra))
        with zipfile.ZipFile(path) as z:
            infos = {i.filename[len(top):]: i for i in z.infolist()}
            if set(infos) != want:
                fail("%s holds %s" % (name, sorted(set(infos) ^ want)))
            if z.read(top + "kit/kit_manifest.json") != b'{"kit": "test"}':
                fail("%s: the kit is not the one given" % name)
            modes = {n: i.external_attr >> 16 for n, i in infos.items()}
            # The file list names what an update puts in place, each with the bytes it carries.
            listed = {}
            for line in z.read(top + "source/files.sha256").decode().splitlines():
                digest, _, rel_path = line.partition("  ")
                listed[rel_path] = digest
            if set(listed) != common - {"source/files.sha256"}:
                fail("%s: the file list names %s" % (name, sorted(set(listed) ^ common)))
            for rel_path, digest in listed.items():
                if hashlib.sha256(z.read(top + rel_path)).hexdigest() != digest:
                    fail("%s: the file list's SHA-256 of %s is wrong" % (name, rel_path))
        if {n for n, m in modes.items() if stat.S_ISREG(m) and m & 0o777 == 0o755} != \
                {"veyra-launcher", "kit/game/veyra"} | ({"kit/python/bin/python3.bin"} & set(infos)):
            fail("%s: modes %s" % (name, {n: oct(m) for n, m in modes.items()}))
        if "kit/python/bin/python3" in modes and not stat.S_ISLNK(modes["kit/python/bin/python3"]):
            fail("%s: the kit's link is not kept as a link" % name)

    # Other file times, the same bytes.
    for base, _, names in os.walk(work):
        for n in names:
            os.utime(os.path.join(base, n), (1e9, 1e9), follow_symlinks=False)
    if pack(work, rel, kit, os.path.join(work, "out2")).returncode != 0:
        fail("second packing")
    for name in sorted(os.listdir(os.path.join(work, "out1"))):
        with open(os.path.join(work, "out1", name), "rb") as a, open(os.path.join(work, "out2", name), "rb") as b:
            if a.read() != b.read():
                fail("%s differs between two packings of the same tree" % name)


def check_refusals(work):
    rel, kit = make_tree(work, launcher_mode=0o644)
    p = pack(work, rel, kit, os.path.join(work, "out"))
    if p.returncode == 0 or "not executable" not in p.stderr:
        fail("a launcher that is not executable: exit %d, %s" % (p.returncode, p.stderr))
    os.chmod(os.path.join(rel, "veyra-launcher"), 0o755)
    with open(os.path.join(work, "CHANGELOG.md"), "w") as f:
        f.write(HEAD + "## [Unreleased]\n- x\n")
    p = pack(work, rel, kit, os.path.join(work, "out"))
    if p.returncode == 0 or "no section for 0.1.6" not in p.stderr:
        fail("a version without a change-log section: exit %d, %s" % (p.returncode, p.stderr))
    if os.path.exists(os.path.join(work, "out")) and any(n.endswith(".zip") for n in os.listdir(os.path.join(work, "out"))):
        fail("a refused release left an archive behind")


def main():
    if not os.path.isfile(TOOL) or not os.path.isfile(KEY):
        fail("no release key tool or test key in %s" % BUILD)
    check_changelogs()
    for check in (check_archives, check_refusals):
        work = tempfile.mkdtemp(prefix="veyra-make-release-")
        try:
            check(work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    print("make_release: ok")


if __name__ == "__main__":
    main()
