#!/usr/bin/env python3
"""Installs a downloaded release over the current one, all or nothing.

Run by the launcher as:
  apply_update.py --zip ARCHIVE --sha256 CHECKSUM_FILE --version X.Y.Z --install RELEASE_DIR

1. verify:  the archive against its checksum file, then every entry's name,
            kind, compression and size before a byte is unpacked. Archives
            made with Windows tools are read as they are meant: "\\" between
            folders, a "./" entry for the top, UTF-8 names without the flag
            that says so, and no permission bits (a file then keeps the bits
            of the one it replaces; a Linux launcher that would not be
            executable is refused).
2. extract: after a free-space check, the whole release is unpacked beside the
            archive (in the update folder) and its source/release.ini must name
            the version asked for.
3. install: each file the new release replaces is moved, path kept, into
            update/previous/<old version>/ (Windows lets a running program be
            moved within its drive, not replaced), then each new file is
            renamed into the release. Any failure puts every old file back, so
            the release is byte for byte as before. Nothing of the old release
            is deleted here: it stays until the new launcher has shown that it
            runs (the launcher then removes older kept releases), and
            update/previous/<old version>.json lists the files the update
            added, which going back removes.

Output, one line each: "step verify|extract|install", "progress DONE TOTAL",
then "done ok"; or "error <message>" and a non-zero exit. The downloaded files
and the unpacked copy never stay behind.

  apply_update.py --restore VERSION --install RELEASE_DIR

puts the kept release VERSION back the same way, all or nothing ("step
restore", then "done ok"): the files the update added and the ones it brought
are set aside as "<name>.veyra-old" and deleted, or listed in old_files.txt
in the update folder when they cannot go yet (the running launcher); the next
launcher start deletes those.
"""
import json
import hashlib
import os
import shutil
import stat
import sys
import zipfile

OLD_SUFFIX = ".veyra-old"
# update/previous/<version>/: the release the last update replaced.
PREVIOUS = "previous"
UNKNOWN_VERSION = "unknown"
# Folders of a release that belong to this machine, never to an archive.
KEEP_OUT = {"update", "build", "game", "user"}
RELEASE_INI = ("source", "release.ini")
LINUX_LAUNCHER = "veyra-launcher"

# A release is a few hundred MB; these caps stop an archive that would fill
# the disk (a "zip bomb") before anything is written.
MAX_UNPACKED_BYTES = 8 << 30
MAX_ENTRIES = 100000
# Stored and deflated releases stay far below this; only a bomb goes above.
MAX_RATIO = 100
# Room left over beside the unpacked copy, so the install never fills the disk.
SPARE_BYTES = 64 << 20
SUPPORTED_COMPRESSION = {zipfile.ZIP_STORED: "stored", zipfile.ZIP_DEFLATED: "deflated"}

# Names Windows maps to devices whatever their extension.
RESERVED = ({"con", "prn", "aux", "nul"} | {"com%s" % c for c in "123456789\u00b9\u00b2\u00b3"}
            | {"lpt%s" % c for c in "123456789\u00b9\u00b2\u00b3"})
FORBIDDEN_CHARS = set('<>:"|?*')


class UpdateError(Exception):
    pass


def say(line):
    print(line, flush=True)


def progress(done, total):
    say("progress %d %d" % (done, total))


def parse_args(argv):
    """The four options of an install, or the two of a restore, each with a
    value; anything else is an error line."""
    wanted = ("--restore", "--install") if "--restore" in argv else ("--zip", "--sha256", "--version", "--install")
    values = {}
    i = 0
    while i < len(argv):
        name = argv[i]
        if name not in wanted:
            raise UpdateError("bad command line: unknown argument %r" % name)
        if i + 1 >= len(argv) or not argv[i + 1]:
            raise UpdateError("bad command line: %s needs a value" % name)
        values[name[2:]] = argv[i + 1]
        i += 2
    missing = [w for w in wanted if w[2:] not in values]
    if missing:
        raise UpdateError("bad command line: missing %s" % ", ".join(missing))
    return values


def verify_checksum(zip_path, sha_path):
    try:
        with open(sha_path, "r", encoding="utf-8", errors="replace") as f:
            words = f.read(4096).split()
    except OSError as e:
        raise UpdateError("cannot read the checksum file: %s" % e.strerror)
    expected = words[0].lower() if words else ""
    if len(expected) != 64 or any(c not in "0123456789abcdef" for c in expected):
        raise UpdateError("the checksum file holds no SHA-256 value")
    try:
        total = os.path.getsize(zip_path)
        digest = hashlib.sha256()
        done = 0
        with open(zip_path, "rb") as f:
            while True:
                block = f.read(1 << 20)
                if not block:
                    break
                digest.update(block)
                done += len(block)
                progress(done, total)
    except OSError as e:
        raise UpdateError("cannot read the archive: %s" % e.strerror)
    if digest.hexdigest() != expected:
        raise UpdateError("the download is damaged (its SHA-256 does not match)")
    return total


def member_name(member):
    """The entry's name with "/" between its parts. Archives made on Windows
    may use "\\"; and a name stored without the UTF-8 flag was read as code
    page 437, so when its bytes are valid UTF-8 (what Info-ZIP and most tools
    write today) that is what it means."""
    name = member.filename
    if not member.flag_bits & 0x800:
        try:
            name = member.orig_filename.encode("cp437").decode("utf-8")
        except (UnicodeEncodeError, UnicodeDecodeError):
            name = member.filename
    return name.replace("\\", "/")


def is_folder(member):
    return member_name(member).endswith("/")


def member_parts(name):
    """The entry's path as parts (empty for the archive's own top, "./");
    UpdateError when Windows could not hold it or it would leave the release
    folder."""
    shown = name.encode("unicode_escape").decode("ascii")
    slashed = name.replace("\\", "/")
    if slashed.startswith("/") or (len(slashed) > 1 and slashed[1] == ":"):
        raise UpdateError("the archive names a file outside its folder: %s" % shown)
    parts = [p for p in slashed.split("/") if p not in ("", ".")]
    for part in parts:
        if part == "..":
            raise UpdateError("the archive names a file outside its folder: %s" % shown)
        if any(ord(c) < 0x20 for c in part) or any(c in FORBIDDEN_CHARS for c in part):
            raise UpdateError("the archive holds a name Windows cannot use: %s" % shown)
        if part.endswith(".") or part.endswith(" "):
            raise UpdateError("the archive holds a name Windows cannot use: %s" % shown)
        if part.split(".")[0].rstrip(" ").lower() in RESERVED:
            raise UpdateError("the archive holds a reserved device name: %s" % shown)
    return parts


def is_link(member):
    # Unix-made archives keep the file type in the high half of the attributes.
    return stat.S_ISLNK(member.external_attr >> 16)


def survey(archive, archive_size):
    """Checks every entry before anything is unpacked. Returns the files as
    (member, parts) and their total size."""
    members = archive.infolist()
    if len(members) > MAX_ENTRIES:
        raise UpdateError("the archive holds too many entries (%d, at most %d)" % (len(members), MAX_ENTRIES))
    files = []
    seen = {}
    total = 0
    for m in members:
        name = m.filename = member_name(m)
        parts = member_parts(name)
        if not parts:
            if is_folder(m):
                continue  # "./", which some tools write for the archive's top
            raise UpdateError("the archive holds an entry without a name")
        if is_link(m):
            raise UpdateError("the archive holds a link: %s" % m.filename)
        if m.flag_bits & 0x1:
            raise UpdateError("the archive holds an encrypted entry: %s" % m.filename)
        if not is_folder(m) and m.compress_type not in SUPPORTED_COMPRESSION:
            raise UpdateError("the archive uses an unsupported compression method (%d) for %s"
                              % (m.compress_type, m.filename))
        # Windows folds case: two names that differ only in case are one file there.
        key = "/".join(parts).casefold()
        kind = "dir" if is_folder(m) else "file"
        if key in seen and (kind == "file" or seen[key] == "file"):
            raise UpdateError("the archive holds two entries for one name: %s" % m.filename)
        for i in range(1, len(parts)):
            above = "/".join(parts[:i]).casefold()
            if seen.get(above) == "file":
                raise UpdateError("the archive holds a file and a folder of one name: %s" % m.filename)
            seen.setdefault(above, "dir")
        seen[key] = kind
        if kind == "file":
            files.append((m, parts))
            total += m.file_size
    for m, parts in files:
        key = "/".join(parts).casefold()
        if seen.get(key) != "file":
            raise UpdateError("the archive holds a file and a folder of one name: %s" % "/".join(parts))
    if total > MAX_UNPACKED_BYTES:
        raise UpdateError("the archive would unpack to %d bytes, more than a release can be" % total)
    if total > MAX_RATIO * max(archive_size, 1):
        raise UpdateError("the archive would unpack to %d bytes from %d: it is not a release"
                          % (total, archive_size))
    return files, total


def release_root(files):
    """The folder prefix inside the archive that holds the release: nothing, or
    the one folder around it."""
    ini = [parts[:-2] for _, parts in files if [p.lower() for p in parts[-2:]] == list(RELEASE_INI)]
    if [] in ini:
        return []
    wrapped = [p for p in ini if len(p) == 1]
    if len(wrapped) == 1:
        return wrapped[0]
    raise UpdateError("the archive holds no source/release.ini")


def ini_version(path):
    try:
        with open(path, "r", encoding="utf-8", errors="replace") as f:
            for line in f:
                key, sep, value = line.partition("=")
                if sep and key.strip() == "version":
                    return value.strip()
    except OSError:
        pass
    return None


def check_free_space(folder, needed):
    free = shutil.disk_usage(folder).free
    if free < needed + SPARE_BYTES:
        raise UpdateError("not enough free disk space: the update needs %d MB, %d MB are free"
                          % ((needed + SPARE_BYTES) // 1000000, free // 1000000))


def unix_mode(member):
    """The entry's permission bits; 0 when the tool that made the archive kept
    none (Windows tools write only the old attribute byte)."""
    return (member.external_attr >> 16) & 0o777


def replaced_mode(path):
    """The permission bits of the file an entry replaces, so a launcher from an
    archive made without modes stays executable; 0 for a new file."""
    try:
        st = os.lstat(path)
    except OSError:
        return 0
    return stat.S_IMODE(st.st_mode) & 0o777 if stat.S_ISREG(st.st_mode) else 0


def check_launcher_runs(stage):
    """On Linux the launcher must be executable, or the next start fails with
    "Permission denied" and the player is left with nothing that runs."""
    if os.name != "posix":
        return
    path = os.path.join(stage, LINUX_LAUNCHER)
    if os.path.isfile(path) and not os.stat(path).st_mode & 0o111:
        raise UpdateError("the archive's launcher %s is not executable: its permissions were lost when the "
                          "archive was made" % LINUX_LAUNCHER)


def extract(zip_path, stage, version, release):
    """Unpacks the release into `stage`. Returns the relative paths of its
    files (as lists of parts) and their total size."""
    try:
        archive = zipfile.ZipFile(zip_path)
    except (OSError, zipfile.BadZipFile) as e:
        raise UpdateError("the archive cannot be opened: %s" % e)
    with archive:
        files, total = survey(archive, os.path.getsize(zip_path))
        root = release_root(files)
        files = [(m, parts[len(root):]) for m, parts in files if parts[:len(root)] == root]
        files = [(m, parts) for m, parts in files if parts[0].lower() not in KEEP_OUT]
        total = sum(m.file_size for m, _ in files)
        check_free_space(os.path.dirname(stage), total)
        say("step extract")
        os.makedirs(stage)
        done = 0
        for m, parts in files:
            target = os.path.join(stage, *parts)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            try:
                with archive.open(m) as src, open(target, "wb") as dst:
                    while True:
                        block = src.read(1 << 20)
                        if not block:
                            break
                        dst.write(block)
                        done += len(block)
                        progress(done, total)
            except zipfile.BadZipFile as e:
                raise UpdateError("the archive is damaged: %s" % e)
            except (NotImplementedError, RuntimeError) as e:
                raise UpdateError("the archive cannot be unpacked: %s: %s" % ("/".join(parts), e))
            except OSError as e:
                raise UpdateError("cannot unpack %s: %s" % ("/".join(parts), e.strerror or e))
            mode = unix_mode(m) or replaced_mode(os.path.join(release, *parts))
            if mode:
                os.chmod(target, mode | stat.S_IRUSR | stat.S_IWUSR)
    found = ini_version(os.path.join(stage, *RELEASE_INI))
    if found != version:
        raise UpdateError("the archive holds version %s, not %s" % (found or "(none)", version))
    check_launcher_runs(stage)
    return [parts for _, parts in files], total


class Install:
    """The moves made so far, so a failure can undo them in reverse. With
    `keep`, replaced files go there under their relative path; without, they
    are renamed "<name>.veyra-old" in place."""

    def __init__(self, release, keep=None):
        self.release = release
        self.keep = keep
        self.set_aside = []   # (target, old)
        self.moved_in = []    # (target, where it came from)
        self.made_dirs = []

    def make_dirs(self, folder):
        missing = []
        while not os.path.isdir(folder):
            missing.append(folder)
            folder = os.path.dirname(folder)
        for d in reversed(missing):
            os.mkdir(d)
            self.made_dirs.append(d)

    def aside(self, target, parts):
        if self.keep:
            old = os.path.join(self.keep, *parts)
            self.make_dirs(os.path.dirname(old))
            os.replace(target, old)
            self.set_aside.append((target, old))
            return
        old = target + OLD_SUFFIX
        n = 1
        while os.path.lexists(old):
            try:
                os.remove(old)
            except OSError:
                n += 1
                old = "%s%s%d" % (target, OLD_SUFFIX, n)
        os.replace(target, old)
        self.set_aside.append((target, old))

    def put(self, src, parts, in_the_way):
        """Moves src to its place in the release, setting aside the file there;
        returns whether there was one. A folder in its place is refused with
        in_the_way, said of the file's path."""
        target = os.path.join(self.release, *parts)
        self.make_dirs(os.path.dirname(target))
        if os.path.isdir(target) and not os.path.islink(target):
            raise UpdateError(in_the_way % "/".join(parts))
        replaced = os.path.lexists(target)
        if replaced:
            self.aside(target, parts)
        os.replace(src, target)
        self.moved_in.append((target, src))
        return replaced

    def undo(self):
        problems = []
        for target, source in reversed(self.moved_in):
            try:
                os.replace(target, source)
            except OSError as e:
                problems.append("%s: %s" % (target, e.strerror))
        for target, old in reversed(self.set_aside):
            try:
                os.replace(old, target)
            except OSError as e:
                problems.append("%s: %s" % (old, e.strerror))
        for d in reversed(self.made_dirs):
            try:
                os.rmdir(d)
            except OSError:
                pass
        return problems


def install(stage, files, total, release, version, keep):
    """Moves the unpacked release in; what it replaces goes into `keep`.
    Writes `keep`.json with the files the update added."""
    say("step install")
    work = Install(release, keep)
    done = 0
    added = []
    try:
        for parts in files:
            if not work.put(os.path.join(stage, *parts), parts, "cannot replace the folder %s with a file"):
                added.append("/".join(parts))
            done += os.path.getsize(os.path.join(release, *parts))
            progress(done, total)
        found = ini_version(os.path.join(release, *RELEASE_INI))
        if found != version:
            raise UpdateError("the installed release says version %s, not %s" % (found or "(none)", version))
        write_manifest(keep, version, added)
    except (UpdateError, OSError) as e:
        for leftover in (keep + ".json.tmp", keep + ".json"):
            try:
                os.remove(leftover)
            except OSError:
                pass
        problems = work.undo()
        if isinstance(e, OSError):
            e = UpdateError("cannot install %s: %s" % (e.filename or "a file", e.strerror or e))
        if problems:
            raise UpdateError("%s; putting the old files back also failed for %s" % (e, "; ".join(problems)))
        raise e


def write_manifest(keep, version, added):
    # Written last and whole: a kept release without it was never completed.
    path = keep + ".json"
    with open(path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
        json.dump({"from": os.path.basename(keep), "to": version, "added": added}, f, indent=1)
        f.flush()
        os.fsync(f.fileno())
    os.replace(path + ".tmp", path)


def kept_files(keep):
    """The kept release's files as lists of parts; a link counts as a file."""
    found = []
    for base, dirs, names in os.walk(keep):
        links = [d for d in dirs if os.path.islink(os.path.join(base, d))]
        dirs[:] = [d for d in dirs if d not in links]
        for name in names + links:
            rel = os.path.relpath(os.path.join(base, name), keep)
            found.append(rel.replace(os.sep, "/").split("/"))
    return sorted(found)


def is_version_name(text):
    """Whether `text` can name a kept release's folder: a release tag's characters."""
    return bool(text) and len(text) < 64 and all(c.isascii() and (c.isalnum() or c in "._-+") for c in text) \
        and text not in (".", "..")


def restore(release, version):
    """Puts the kept release `version` back, all or nothing."""
    update_dir = os.path.join(release, "update")
    keep = os.path.join(update_dir, PREVIOUS, version)
    try:
        with open(keep + ".json", "r", encoding="utf-8") as f:
            manifest = json.load(f)
        added = [member_parts(p) for p in manifest["added"]]
    except (OSError, ValueError, KeyError, TypeError) as e:
        raise UpdateError("no complete release %s is kept: %s" % (version, getattr(e, "strerror", None) or e))
    if not os.path.isdir(keep):
        raise UpdateError("no release %s is kept" % version)
    say("step restore")
    work = Install(release)
    files = kept_files(keep)
    try:
        for parts in added:
            target = os.path.join(release, *parts)
            if os.path.lexists(target) and not (os.path.isdir(target) and not os.path.islink(target)):
                work.aside(target, parts)
        for n, parts in enumerate(files):
            work.put(os.path.join(keep, *parts), parts, "cannot put back %s: a folder is in its place")
            progress(n + 1, len(files))
        found = ini_version(os.path.join(release, *RELEASE_INI))
        if version != UNKNOWN_VERSION and found != version:
            raise UpdateError("the kept release says version %s, not %s" % (found or "(none)", version))
    except (UpdateError, OSError) as e:
        problems = work.undo()
        if isinstance(e, OSError):
            e = UpdateError("cannot put back %s: %s" % (e.filename or "a file", e.strerror or e))
        if problems:
            raise UpdateError("%s; putting the newer files back also failed for %s" % (e, "; ".join(problems)))
        raise e
    forget_old([old for _, old in work.set_aside], update_dir)
    shutil.rmtree(keep, ignore_errors=True)
    for leftover, remove in ((keep + ".json", os.remove), (os.path.join(update_dir, PREVIOUS), os.rmdir),
                             (update_dir, os.rmdir)):
        try:
            remove(leftover)  # the folders only when nothing else is in them
        except OSError:
            pass


def forget_old(olds, update_dir):
    """Deletes what was set aside; what cannot go yet goes into old_files.txt."""
    left = []
    for old in olds:
        try:
            os.remove(old)
        except OSError:
            left.append(old)
    if not left:
        return
    # The launcher only removes files whose path starts with its release
    # folder exactly as it passed it in --install, so keep that spelling.
    try:
        os.makedirs(update_dir, exist_ok=True)
        with open(os.path.join(update_dir, "old_files.txt"), "a", encoding="utf-8", newline="\n") as f:
            for path in left:
                f.write(path + "\n")
    except OSError:
        pass  # the release is in place; a stray old file is only clutter


def clean_up(update_dir, stage, downloads):
    shutil.rmtree(stage, ignore_errors=True)
    for name in downloads:
        try:
            os.remove(name)
        except OSError:
            pass
    try:
        os.rmdir(update_dir)  # only when no release is kept
    except OSError:
        pass


def run(argv):
    args = parse_args(argv)
    release = args["install"] if os.path.isabs(args["install"]) else os.path.abspath(args["install"])
    if "restore" in args:
        if not is_version_name(args["restore"]):
            raise UpdateError("bad command line: %r is not a version" % args["restore"])
        restore(release, args["restore"])
        return
    zip_path = os.path.abspath(args["zip"])
    update_dir = os.path.dirname(zip_path)
    stage = os.path.join(update_dir, "unpacked")
    downloads = [zip_path, args["sha256"], zip_path + ".sig"]
    try:
        shutil.rmtree(stage, ignore_errors=True)
        say("step verify")
        verify_checksum(zip_path, args["sha256"])
        files, total = extract(zip_path, stage, args["version"], release)
        old = ini_version(os.path.join(release, *RELEASE_INI))
        old = old if is_version_name(old) else UNKNOWN_VERSION
        keep = os.path.join(update_dir, PREVIOUS, old)
        # A copy of the very release now installed is a leftover: it makes
        # room for the files this install replaces.
        shutil.rmtree(keep, ignore_errors=True)
        if os.path.lexists(keep + ".json"):
            os.remove(keep + ".json")
        install(stage, files, total, release, args["version"], keep)
    finally:
        clean_up(update_dir, stage, downloads)


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    try:
        run(argv)
    except UpdateError as e:
        say("error %s" % e)
        return 2
    except OSError as e:
        say("error %s: %s" % (e.strerror or "file error", e.filename or ""))
        return 3
    except Exception as e:  # the player reads a line, never a traceback
        say("error the update failed unexpectedly: %s: %s" % (type(e).__name__, e))
        return 4
    say("done ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
