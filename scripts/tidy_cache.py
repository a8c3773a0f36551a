#!/usr/bin/env python3
"""Remembers which sources clang-tidy last found clean, so a run checks only
what could have changed its verdict. A source's key covers everything its
verdict depends on: clang-tidy's version, .clang-tidy, the compile command,
and the content of the source and of every header it included in the last
build (the build's own dependency record, `ninja -t deps`). A key is stored
only after a run with no finding, so a finding is never forgotten.

  tidy_cache.py select BUILD_DIR CACHE_DIR REGEX...   prints the sources to check
  tidy_cache.py remember BUILD_DIR CACHE_DIR           after a clean run of those
"""
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def file_digest(path, memo):
    if path not in memo:
        h = hashlib.sha256()
        try:
            with open(path, "rb") as f:
                h.update(f.read())
        except OSError:
            h.update(b"missing")
        memo[path] = h.hexdigest()
    return memo[path]


def ninja_deps(build):
    """Object file (relative to the build) -> the files it was compiled from."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = []
        elif current is not None:
            deps[current].append(line.strip())
    return deps


def keys(build, patterns):
    """Source -> its key, for the compiled sources matching any pattern."""
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True).stdout
    root = os.getcwd()
    memo = {}
    config = file_digest(os.path.join(root, ".clang-tidy"), memo)
    deps = ninja_deps(build)
    wanted = [re.compile(p) for p in patterns]
    result = {}
    for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
        source = entry["file"]
        if not any(p.search(source) for p in wanted):
            continue
        args = shlex.split(entry["command"])
        obj = args[args.index("-o") + 1] if "-o" in args else ""
        included = deps.get(obj)
        if included is None:  # not built, or built outside ninja's record: always check
            continue
        # Paths inside the checkout count from its root, so clones elsewhere share verdicts.
        here = lambda text: text.replace(root, "<checkout>")
        h = hashlib.sha256()
        for part in (version, config, entry["command"], source):
            h.update(here(part).encode() + b"\0")
        for dep in sorted(set(included) | {source}):
            h.update(here(dep).encode() + b"\0" + file_digest(dep, memo).encode() + b"\0")
        result[source] = h.hexdigest()
    return result


def main():
    mode, build, cache = sys.argv[1:4]
    pending = os.path.join(build, "tidy-pending.json")
    if mode == "select":
        patterns = sys.argv[4:]
        known = keys(build, patterns)
        wanted = [re.compile(p) for p in patterns]
        sources = [e["file"] for e in json.load(open(os.path.join(build, "compile_commands.json")))
                   if any(p.search(e["file"]) for p in wanted)]
        todo = [s for s in sources if s not in known or not os.path.exists(os.path.join(cache, known[s]))]
        with open(pending, "w") as f:
            json.dump({s: known[s] for s in todo if s in known}, f)
        print("check-tidy: %d of %d sources to check" % (len(todo), len(sources)), file=sys.stderr)
        for s in todo:
            print(s)
    elif mode == "remember":
        os.makedirs(cache, exist_ok=True)
        for key in json.load(open(pending)).values():
            open(os.path.join(cache, key), "w").close()
    else:
        sys.exit("usage: tidy_cache.py select|remember BUILD_DIR CACHE_DIR [REGEX...]")


if __name__ == "__main__":
    main()
