#!/usr/bin/env python3
"""Writes the third-party notices a release archive carries: every piece of
someone else's code or data the launcher of PLATFORM has compiled or linked
in, with its licence text taken from where scripts/setup.sh and Debian put
it, so the file always matches what was built.

  third_party_notices.py linux|windows OUT_FILE

Reads VEYRA_DEPS, VEYRA_IMGUI_DIR and VEYRA_EXO2_OFL (scripts/setup.sh's
env.sh). Fails, naming the file, when a licence text cannot be found: a
release must not go out without one.
"""
import glob
import os
import sys

GCC_COPYRIGHT = "/usr/share/doc/gcc-12-base/copyright"
MINGW_COPYRIGHT = "/usr/share/doc/mingw-w64-common/copyright"


def one(pattern):
    found = sorted(glob.glob(pattern))
    if not found:
        raise SystemExit("third_party_notices: no licence text at %s (run scripts/setup.sh)" % pattern)
    return found[-1]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().strip("\n")


def runtime_exception():
    """The GCC Runtime Library Exception, which lets the statically linked C++
    and GCC run-time libraries ride along under the launcher's own licence."""
    text = read(GCC_COPYRIGHT)
    start = text.find("GCC RUNTIME LIBRARY EXCEPTION")
    end_mark = "requirements of the license of GCC."
    end = text.find(end_mark, start)
    if start < 0 or end < 0:
        raise SystemExit("third_party_notices: no runtime library exception in %s" % GCC_COPYRIGHT)
    return text[start:end + len(end_mark)]


def components(platform):
    """(name, what it is for, licence, text) for PLATFORM's launcher."""
    deps = os.environ.get("VEYRA_DEPS") or os.path.expanduser("~/.cache/veyra-deps")
    imgui = os.environ.get("VEYRA_IMGUI_DIR", "")
    sdl_src = os.path.dirname(one(os.path.join(deps, "src", "libsdl3-*", "LICENSE.txt")))
    sodium_src = os.path.dirname(one(os.path.join(deps, "src", "libsodium-*", "LICENSE")))
    ofl = os.environ.get("VEYRA_EXO2_OFL") or one(os.path.join(deps, "exo2-*", "OFL.txt"))
    items = [
        ("SDL 3", "window, OpenGL context, input and events", "zlib licence",
         read(os.path.join(sdl_src, "LICENSE.txt")) +
         "\n\nThe SDL source as built, with the code it carries from others and their licences:\n\n" +
         read(os.path.join(sdl_src, "debian", "copyright"))),
        ("Dear ImGui", "the user interface", "MIT licence", read(os.path.join(imgui, "LICENSE.txt"))),
        ("libsodium", "checking the signature of downloaded releases", "ISC licence",
         read(os.path.join(sodium_src, "LICENSE"))),
        ("Exo 2", "the typeface, embedded in the launcher", "SIL Open Font License 1.1", read(ofl)),
        ("GCC run-time libraries (libstdc++, libgcc)", "the C++ standard library, linked in",
         "GPL 3 with the GCC Runtime Library Exception", runtime_exception()),
    ]
    if platform == "windows":
        items.append(("mingw-w64 run-time (CRT, winpthreads)", "the C run-time start-up and threads, linked in",
                      "zlib, MIT and public-domain terms as listed", read(MINGW_COPYRIGHT)))
    return items


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("linux", "windows"):
        raise SystemExit("usage: third_party_notices.py linux|windows OUT_FILE")
    platform, out = sys.argv[1], sys.argv[2]
    items = components(platform)
    rule = "=" * 78
    parts = ["Third-party notices", "",
             "The launcher includes the following software and data by others. Each is used",
             "under the licence whose text follows it.", ""]
    parts += ["  - %s: %s (%s)" % (name, what, licence) for name, what, licence, _ in items]
    for name, _, licence, text in items:
        parts += ["", rule, "%s (%s)" % (name, licence), rule, "", text]
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main()
