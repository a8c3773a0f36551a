#!/usr/bin/env python3
"""Packs a release folder into the archives a maintainer uploads, and signs them.

  make_release.py RELEASE_DIR OUT_DIR --suffix -tambler.zip|-tambler-linux.zip
                  --tool RELEASE_KEY_TOOL [--key SECRET_KEY_FILE]
                  [--kit KIT_DIR] [--full] [--changelog CHANGELOG.md]
                  [--license FILE] [--notices FILE]
  make_release.py --check-changelog CHANGELOG.md VERSION

The version comes from RELEASE_DIR's source/release.ini (the build writes it
from project(VERSION) in CMakeLists.txt, as it does the launcher's own). Each
archive is laid out as a player unzips it: one folder "Morvane-<version>"
holding the launcher, source/, kit/ (from --kit, else RELEASE_DIR's), the
change log and, when given, LICENSE and the third-party notices.

  "Morvane-<version><suffix>"         the update archive the launcher
                                      downloads: everything but the kit's
                                      interpreter, which stays installed;
  "Morvane-<version><suffix>" with "-full" before ".zip" (--full)
                                      the first-install archive: the whole
                                      kit, interpreter included.

Both archives carry source/files.sha256: the SHA-256 of every file an update
puts in place ("<hex>  <path>" lines, paths from the release folder's top, the
list itself left out). The launcher checks an installed release against it;
the archive's signature covers it.

Beside each: "<archive>.sha256" and "<archive>.sig" (the signed manifest,
written by the release key tool). --changelog ships that change log cut down
to this version's section and the ones before it, and refuses a version it
has no section for or that is older than a released one.

The archives are reproducible: the same inputs give the same bytes (sorted
entries, one fixed time -- SOURCE_DATE_EPOCH when set -- and modes 755 or 644
from the files' execute bits). The secret key files come from --key (repeat
it to sign with several keys, as while moving to a new key) or the
environment variable VEYRA_RELEASE_KEY (several separated by the path
separator). Prints each archive's path.
"""
import argparse
import hashlib
import os
import re
import stat
import subprocess
import sys
import tempfile
import time
import zipfile

# What a player's release folder gains on their machine, never shipped.
LOCAL = {"build", "game", "update", "user", "selftest"}
# The interpreter comes with a first install and stays: updates leave it out.
INTERPRETER = ("kit", "python")
# Files a release carries at its top whatever the release folder holds.
CHANGELOG = "CHANGELOG.md"
LICENSE = "LICENSE"
NOTICES = "THIRD-PARTY-NOTICES.txt"
# The list of the release's files and their SHA-256, inside the release.
FILE_LIST = ("source", "files.sha256")
# Zip times start in 1980; without SOURCE_DATE_EPOCH every entry gets this one.
DEFAULT_TIME = (1980, 1, 1, 0, 0, 0)


class ReleaseError(Exception):
    pass


# ------------------------------------------------------------------ versions and change log

def version_key(text):
    if not re.fullmatch(r"\d+(\.\d+)*", text):
        raise ReleaseError("not a version: %r" % text)
    return tuple(int(p) for p in text.split("."))


def release_version(folder):
    path = os.path.join(folder, "source", "release.ini")
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.partition("=")
            if sep and key.strip() == "version":
                return value.strip()
    raise ReleaseError("no version in %s" % path)


SECTION = re.compile(r"(?m)^## \[([^\]]+)\]")


def changelog_sections(text):
    """(heading name, start offset) of every "## [name]" section, in file order."""
    return [(m.group(1), m.start()) for m in SECTION.finditer(text)]


def changelog_for(text, version):
    """The change log a release of `version` ships: the head of the file (its
    title) and the sections from this version's down. ReleaseError when the
    version has no section, or a section above it names a newer version
    (that one was released already, so this one would go out twice)."""
    wanted = version_key(version)
    sections = changelog_sections(text)
    released = [(name, at) for name, at in sections if name.lower() != "unreleased"]
    for name, _ in released:
        version_key(name)  # a heading that is no version is a typo worth stopping for
    mine = [at for name, at in released if version_key(name) == wanted]
    if not mine:
        raise ReleaseError("CHANGELOG.md has no section for %s: turn the Unreleased heading into"
                           " \"## [%s] - date\" first" % (version, version))
    newer = [name for name, _ in released if version_key(name) > wanted]
    if newer:
        raise ReleaseError("%s is not newer than %s, already in CHANGELOG.md's released sections"
                           % (version, max(newer, key=version_key)))
    # The title: the lines before the first section, without the maintainers' note.
    first = sections[0][1] if sections else len(text)
    title = text[:first].splitlines()[0] if text[:first].strip() else "# Changelog"
    return title + "\n\n" + text[mine[0]:].rstrip("\n") + "\n"


# ------------------------------------------------------------------ contents

def shipped_files(folder, kit, extra):
    """(relative path as parts, absolute path) of every file the release
    carries, sorted; `extra` maps top-level names to files that replace or add
    to the folder's own."""
    found = {}
    for base, dirs, names in os.walk(folder):
        rel = os.path.relpath(base, folder)
        parts = [] if rel == "." else rel.split(os.sep)
        if not parts:
            dirs[:] = [d for d in dirs if d.lower() not in LOCAL and d != "kit"]
        for name in names:
            if ".veyra-old" not in name:
                found[tuple(parts + [name])] = os.path.join(base, name)
    if kit and os.path.isdir(kit):
        for base, dirs, names in os.walk(kit):
            rel = os.path.relpath(base, kit)
            parts = ["kit"] + ([] if rel == "." else rel.split(os.sep))
            for name in names:
                found[tuple(parts + [name])] = os.path.join(base, name)
    for name, path in extra.items():
        found[(name,)] = path
    return sorted(found.items())


def updated_by_archive(parts, path):
    """Whether the update archive carries the file: not the interpreter, not a link."""
    return tuple(parts[:2]) != INTERPRETER and not os.path.islink(path)


def file_list(files):
    """The text of FILE_LIST for the release's `files`."""
    lines = []
    for parts, path in files:
        if updated_by_archive(parts, path) and tuple(parts) != FILE_LIST:
            with open(path, "rb") as f:
                lines.append("%s  %s\n" % (hashlib.sha256(f.read()).hexdigest(), "/".join(parts)))
    return "".join(lines)


def entry_for(parts, path, date_time):
    """The zip entry of one file or link: name, time and mode fixed."""
    info = zipfile.ZipInfo("/".join(parts), date_time)
    info.create_system = 3  # Unix, so unzip and the update script read the modes
    if os.path.islink(path):
        info.external_attr = (stat.S_IFLNK | 0o777) << 16
        info.compress_type = zipfile.ZIP_STORED
        return info, os.readlink(path).encode()
    mode = 0o755 if os.stat(path).st_mode & 0o111 else 0o644
    info.external_attr = (stat.S_IFREG | mode) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    with open(path, "rb") as f:
        return info, f.read()


def pack(files, archive, top, date_time, full):
    """Writes the archive; the update kind leaves out the interpreter and
    links (the update script refuses links, and a kit's links are the kit's)."""
    tmp = archive + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for parts, path in files:
            if not full and not updated_by_archive(parts, path):
                continue
            info, data = entry_for((top,) + parts, path, date_time)
            z.writestr(info, data)
    os.replace(tmp, archive)


def zip_time():
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not epoch:
        return DEFAULT_TIME
    t = time.gmtime(int(epoch))
    return max(DEFAULT_TIME, (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec - t.tm_sec % 2))


def check_launcher(folder):
    """A Linux launcher that is not executable would install and then never
    start: refuse the release instead."""
    linux = os.path.join(folder, "veyra-launcher")
    if os.path.isfile(linux) and not os.stat(linux).st_mode & stat.S_IXUSR:
        raise ReleaseError("%s is not executable" % linux)


# ------------------------------------------------------------------ command line

def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--check-changelog":
        try:
            with open(sys.argv[2], encoding="utf-8") as f:
                changelog_for(f.read(), sys.argv[3])
        except (ReleaseError, OSError) as e:
            raise SystemExit("make_release: %s" % e)
        return 0
    p = argparse.ArgumentParser()
    p.add_argument("release_dir")
    p.add_argument("out_dir")
    p.add_argument("--suffix", required=True)
    p.add_argument("--tool", required=True)
    p.add_argument("--key", action="append")
    p.add_argument("--kit", default="")
    p.add_argument("--full", action="store_true")
    p.add_argument("--changelog", default="")
    p.add_argument("--license", default="")
    p.add_argument("--notices", default="")
    a = p.parse_args()
    if not a.suffix.endswith(".zip"):
        raise SystemExit("make_release: the suffix must end in .zip")
    keys = a.key or [k for k in os.environ.get("VEYRA_RELEASE_KEY", "").split(os.pathsep) if k]
    if not keys or not all(os.path.isfile(k) for k in keys):
        raise SystemExit("make_release: give the secret key file with --key or VEYRA_RELEASE_KEY")
    extra = {}
    temporary = []
    try:
        version = release_version(a.release_dir)
        check_launcher(a.release_dir)
        os.makedirs(a.out_dir, exist_ok=True)
        if a.changelog:
            with open(a.changelog, encoding="utf-8") as f:
                text = changelog_for(f.read(), version)
            fd, extra[CHANGELOG] = tempfile.mkstemp(suffix="-" + CHANGELOG)
            temporary.append(extra[CHANGELOG])
            with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
        if a.license:
            extra[LICENSE] = a.license
        if a.notices:
            extra[NOTICES] = a.notices
        kit = a.kit or os.path.join(a.release_dir, "kit")
        if not os.path.isfile(os.path.join(kit, "kit_manifest.json")):
            raise ReleaseError("%s is no kit: it has no kit_manifest.json" % kit)
        files = [f for f in shipped_files(a.release_dir, kit, extra) if f[0] != FILE_LIST]
        fd, listed = tempfile.mkstemp(suffix="-files.sha256")
        temporary.append(listed)
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
            f.write(file_list(files))
        files = sorted(files + [(FILE_LIST, listed)])
        top = "Morvane-" + version
        kinds = [("", False)] + ([("-full", True)] if a.full else [])
        for tag, full in kinds:
            archive = os.path.join(a.out_dir, top + a.suffix[:-len(".zip")] + tag + ".zip")
            pack(files, archive, top, zip_time(), full)
            subprocess.run([a.tool, "sign", keys[0], archive, version] + keys[1:], check=True)
            print(archive)
    except (ReleaseError, OSError) as e:
        raise SystemExit("make_release: %s" % e)
    finally:
        for path in temporary:
            os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
