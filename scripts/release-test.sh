#!/usr/bin/env bash
# The release as players get it. Makes the release with a throwaway key
# (scripts/release.sh, then its packing again: the bytes must not change),
# checks what the archives carry and the shipped binaries, then:
#  - Linux: unpacks the full archive into a clean Debian 12 root (made by
#    scripts/setup.sh: X11 and Wayland client libraries, Mesa, libcurl,
#    fontconfig with one font, python3, nothing from the build) and, chrooted
#    there, runs --version, --status --json, headless --verify, --prepare and
#    --play of the demo disc, the screenshot tour under Xvfb and under
#    weston's headless back end with no X display at all; then installs an
#    update archive made the way Windows tools make them and starts the
#    updated launcher;
#  - Windows: unpacks the full archive into a fresh Wine prefix and runs
#    --version, the self-check and the full self-test from there, its scripts
#    through the test interpreter bridge.
# Root only (chroot, mounts). The screenshots stay in build/release-test/.
#   release-test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "${VEYRA_DEPS:-$HOME/.cache/veyra-deps}/env.sh"
[ "$(id -u)" = 0 ] || { echo "release test: needs root (chroot and mounts)"; exit 1; }
# Mounts made from here on vanish with this process.
if [ -z "${VEYRA_RELEASE_TEST_NS:-}" ]; then
  VEYRA_RELEASE_TEST_NS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
rootfs=${VEYRA_ROOTFS:-}
[ -n "$rootfs" ] || rootfs=$(ls -d "$VEYRA_DEPS"/rootfs-bookworm-r* 2>/dev/null | sort -V | tail -n1)
[ -f "$rootfs/.done" ] || { echo "release test: no clean Debian 12 root in $VEYRA_DEPS: run scripts/setup.sh"; exit 1; }

work=$(mktemp -d /tmp/veyra-release-test.XXXXXX)
keep="$here/build/release-test"
rm -rf "$keep"; mkdir -p "$keep"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "${WINEPREFIX:-}" ] && [ "$WINEPREFIX" = "$work/wine" ] && wineserver -k 2>/dev/null
  umount -R "$work/root" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
status=0
# known_open: steps that fail until a known fault is mended; they report
# "expected failure" instead of failing the run, and fail it once they pass,
# so the mark is taken off.
known_open=" "
step() {
  local name=$1; shift
  local t0=$SECONDS out rc
  # Each check stops at its first failed command, its message last (not in
  # an || list: errexit would be ignored there).
  out=$(set -e; "$@" 2>&1); rc=$?
  if [ $rc -eq 0 ] && [[ "$known_open" == *" $name "* ]]; then
    echo "release test: $name PASSED but is marked as a known failure: take it off known_open"; status=1
  elif [ $rc -eq 0 ]; then
    echo "release test: $name ok ($((SECONDS - t0)) s)"; [ -z "$out" ] || echo "$out" | sed 's/^/  /'
  elif [[ "$known_open" == *" $name "* ]]; then
    echo "release test: $name expected failure ($((SECONDS - t0)) s):"; echo "$out" | sed 's/^/  /'
  else
    echo "release test: $name FAIL ($((SECONDS - t0)) s)"; echo "$out" | sed 's/^/  /'; status=1
    return 1
  fi
}
die() { echo "$*"; return 1; }

# ------------------------------------------------------------------ the release
version=$(sed -n 's/^project(veyra_launcher VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
top="Morvane-$version"
make_release() {
  mkdir -p "$work/key"
  "$here/build/linux/release-key/release_key" generate "$work/key/secret.hex" "$work/key/public.hex" >/dev/null ||
    die "no release key tool in build/linux: build the linux preset first"
  VEYRA_RELEASE_TRIAL=1 VEYRA_DIST="$work/dist" bash "$here/scripts/release.sh" "$work/key/secret.hex" >"$work/release.log" 2>&1 ||
    die "$(tail -n 30 "$work/release.log")"
}
step make-release make_release || { echo "release test: no release, nothing more to test"; exit 1; }
dist="$work/dist"
lin_full="$dist/$top-tambler-linux-full.zip" lin_update="$dist/$top-tambler-linux.zip"
win_full="$dist/$top-tambler-full.zip" win_update="$dist/$top-tambler.zip"

# The same commit and kits give the same bytes: everything after the compile
# (strip, notices, change log, packing, signing) runs again and must agree.
reproducible() {
  VEYRA_RELEASE_TRIAL=1 VEYRA_DIST="$work/dist2" bash "$here/scripts/release.sh" "$work/key/secret.hex" >"$work/release2.log" 2>&1 ||
    die "$(tail -n 30 "$work/release2.log")"
  local f
  for f in "$dist"/*.zip "$dist"/*.sha256 "$dist"/*.sig "$dist/$top-debug"/*; do
    cmp -s "$f" "$work/dist2/${f#"$dist"/}" || die "$(basename "$f") differs between two runs"
  done
  rm -rf "$work/dist2"  # compared: the steps after it need the room more
}
step reproducible reproducible

# What each archive carries: the kit's interpreter in the full ones only,
# LICENSE, the notices, this version's change log, the launcher executable.
contents() {
  python3 - "$version" "$lin_full" "$lin_update" "$win_full" "$win_update" <<'PY'
import stat, sys, zipfile
version, archives = sys.argv[1], sys.argv[2:]
top = "Morvane-%s/" % version
for path in archives:
    linux, full = "-linux" in path, "-full" in path
    with zipfile.ZipFile(path) as z:
        names = {i.filename: i for i in z.infolist()}
        def need(name, why):
            if top + name not in names:
                sys.exit("%s: no %s (%s)" % (path, name, why))
        need("LICENSE", "licence"); need("THIRD-PARTY-NOTICES.txt", "notices")
        need("kit/kit_manifest.json", "kit"); need("source/tools/veyra_build.py", "build script")
        need("veyra-launcher" if linux else "veyra-launcher.exe", "launcher")
        python = [n for n in names if n.startswith(top + "kit/python/")]
        if bool(python) != full:
            sys.exit("%s: kit/python %s" % (path, "missing" if full else "in an update archive"))
        notices = z.read(top + "THIRD-PARTY-NOTICES.txt").decode()
        for want in ["SDL 3", "Dear ImGui", "libsodium", "Exo 2", "SIL Open Font License",
                     "GCC RUNTIME LIBRARY EXCEPTION"] + ([] if linux else ["mingw-w64"]):
            if want not in notices:
                sys.exit("%s: the notices do not mention %s" % (path, want))
        log = z.read(top + "CHANGELOG.md").decode()
        heads = [l for l in log.splitlines() if l.startswith("## [")]
        if not heads or not heads[0].startswith("## [%s]" % version) or "Unreleased" in log:
            sys.exit("%s: the change log starts %r" % (path, heads[:1]))
        if linux:
            mode = names[top + "veyra-launcher"].external_attr >> 16
            if not stat.S_ISREG(mode) or mode & 0o777 != 0o755:
                sys.exit("%s: launcher mode %o" % (path, mode))
        times = {i.date_time for i in names.values()}
        if len(times) != 1:
            sys.exit("%s: entries carry %d different times" % (path, len(times)))
PY
}
step archive-contents contents

# ------------------------------------------------------------------ the shipped binaries
# Unpacked as a player's unzip does, modes and links kept.
unzip -q "$lin_full" -d "$work/linux" && unzip -q "$win_full" -d "$work/windows" ||
  { echo "release test: the full archives do not unzip"; exit 1; }
lin_exe="$work/linux/$top/veyra-launcher" win_exe="$work/windows/$top/veyra-launcher.exe"

linux_binary() {
  # Whole outputs first: grep -q ending a pipe early would fail it under pipefail.
  local sections dynamic symbols needed glibc lib
  sections=$(readelf -SW "$lin_exe")
  dynamic=$(readelf -dW "$lin_exe")
  symbols=$(objdump -T "$lin_exe")
  ! grep -Eq ' \.(symtab|debug_[a-z]+) ' <<<"$sections" || die "not stripped"
  grep -q ' .gnu_debuglink ' <<<"$sections" || die "no link to its debug file"
  readelf -SW "$dist/$top-debug/veyra-launcher.debug" 2>/dev/null | grep -c ' .debug_info ' >/dev/null ||
    die "the debug file holds no debug info"
  [ "$(readelf -n "$lin_exe" 2>/dev/null | grep 'Build ID')" = \
    "$(readelf -n "$dist/$top-debug/veyra-launcher.debug" 2>/dev/null | grep 'Build ID')" ] ||
    die "the debug file is another build's"
  needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic")
  # zlib is in every base system (libcurl itself needs it), so the save
  # backups' libzip uses the system's rather than a second copy.
  for lib in $needed; do
    case "$lib" in
      libc.so.6|libm.so.6|libpthread.so.0|libdl.so.2|librt.so.1|ld-linux-x86-64.so.2|libcurl.so.4|libfontconfig.so.1|libz.so.1) ;;
      *) die "needs $lib (allowed: the C library family, libcurl.so.4, libfontconfig.so.1, libz.so.1)" ;;
    esac
  done
  ! grep -Eq '\((RPATH|RUNPATH)\)' <<<"$dynamic" || die "has an RPATH or RUNPATH: $(grep PATH <<<"$dynamic")"
  # The highest glibc symbol version it asks for; 2.35 is Ubuntu 22.04's.
  glibc=$(grep -o 'GLIBC_[0-9][0-9.]*' <<<"$symbols" | sed 's/GLIBC_//' | sort -uV | tail -n1)
  [ "$(printf '%s\n2.35\n' "$glibc" | sort -V | tail -n1)" = 2.35 ] || die "needs glibc $glibc, more than 2.35"
  ! grep -Eq 'GLIBCXX_|CXXABI_|GCC_[0-9]' <<<"$symbols" || die "needs the system's C++ run-time"
  echo "NEEDED: $(echo $needed); glibc floor $glibc"
}
step linux-binary linux_binary

windows_binary() {
  local headers imports dll
  headers=$(x86_64-w64-mingw32-objdump -h "$win_exe")
  imports=$(x86_64-w64-mingw32-objdump -p "$win_exe")
  ! grep -q '\.debug_' <<<"$headers" || die "not stripped"
  grep -q '\.gnu_debuglink' <<<"$headers" || die "no link to its debug file"
  for dll in $(sed -n 's/^\s*DLL Name: //p' <<<"$imports" | tr 'A-Z' 'a-z'); do
    case "$dll" in
      kernel32.dll|user32.dll|gdi32.dll|shell32.dll|ole32.dll|oleaut32.dll|comdlg32.dll|winhttp.dll|opengl32.dll|\
      advapi32.dll|msvcrt.dll|imm32.dll|setupapi.dll|version.dll|winmm.dll|shlwapi.dll|cfgmgr32.dll|hid.dll|\
      ws2_32.dll|bcrypt.dll|uxtheme.dll|dwmapi.dll|api-ms-win-*.dll) ;;
      *) die "imports $dll, which Windows does not ship" ;;
    esac
  done
  echo "imports: $(sed -n 's/^\s*DLL Name: //p' <<<"$imports" | tr '\n' ' ')"
}
step windows-binary windows_binary

# ------------------------------------------------------------------ the clean Linux root
root="$work/root"
mkdir -p "$root" "$work/upper" "$work/overwork"
mount -t overlay overlay -o "lowerdir=$rootfs,upperdir=$work/upper,workdir=$work/overwork" "$root" ||
  { echo "release test: cannot mount the clean root"; exit 1; }
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mkdir -p "$root/tmp/.X11-unix" "$root/run/wayland" "$root/home/player"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
cp -a "$work/linux/$top" "$root/home/player/"
cp -a "$here/build/release-linux/demo-discs" "$root/home/player/discs"
rel=/home/player/$top
# Nothing of the build is in the root: no SDL 3, no libsodium.
[ -z "$(find "$root/usr/lib" "$root/lib" -name 'libSDL3*' -o -name 'libsodium*' 2>/dev/null | head -n1)" ] ||
  { echo "release test: the clean root holds SDL 3 or libsodium"; exit 1; }

# inroot [VAR=value...] -- command...: the command in the clean root with a
# player's small environment.
inroot() {
  local vars=(HOME=/home/player PATH=/usr/bin:/bin LANG=C.UTF-8 VEYRA_BUILD_SPEED=0.05)
  while [ "$1" != -- ]; do vars+=("$1"); shift; done; shift
  timeout 300 chroot "$root" /usr/bin/env -i "${vars[@]}" "$@"
}
json_field() { python3 -c 'import json,sys; e=[json.loads(l) for l in sys.stdin if l.strip()]; print(e[-1].get(sys.argv[1]))' "$1"; }

# Displays on the host: Xvfb, and weston without X (its socket reaches the root
# through a bind mount of its runtime folder).
display=$(for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || { echo $n; break; }; done)
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 & pids+=($!)
xdg="$work/xdg"; mkdir -m 700 "$xdg"
mount --bind "$xdg" "$root/run/wayland"
weston_args=(--backend=headless-backend.so --width=1920 --height=1080 --socket=veyra-release-test --idle-time=0
             --no-config)
XDG_RUNTIME_DIR=$xdg weston "${weston_args[@]}" --use-gl >"$work/weston.log" 2>&1 & pids+=($!)
weston_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && [ -e "$xdg/veyra-release-test" ] && break; sleep 0.1; done
weston_renderer=gl
if ! kill -0 "$weston_pid" 2>/dev/null; then
  # No GL for weston's own renderer here: pixman composes; the launcher still draws with GL.
  XDG_RUNTIME_DIR=$xdg weston "${weston_args[@]}" --use-pixman >"$work/weston.log" 2>&1 & pids+=($!)
  weston_renderer=pixman
  for _ in $(seq 100); do [ -e "$xdg/veyra-release-test" ] && break; sleep 0.1; done
fi

version_check() {
  local out
  out=$(inroot -- "$rel/veyra-launcher" --version) || die "exit $?: $out"
  grep -qx "version $version" <<<"$out" || die "$out"
}
step linux-version version_check

status_check() {
  local out
  out=$(inroot -- "$rel/veyra-launcher" --status --json) || die "exit $?: $out"
  [ "$(json_field missingItem <<<"$out")" = None ] || die "something is missing: $out"
  # Every file as the archive's own list has it.
  out=$(inroot -- "$rel/veyra-launcher" --check-files --json) || die "check-files: exit $?: $out"
  grep -q '"missing":\[\],"changed":\[\]' <<<"$out" || die "check-files: $out"
}
step linux-status status_check

headless_runs() {
  local out
  out=$(inroot -- "$rel/veyra-launcher" --verify /home/player/discs/emberfall-usa.iso --json) || die "verify: $out"
  [ "$(json_field accepted <<<"$out")" = True ] || die "verify: $out"
  out=$(inroot -- "$rel/veyra-launcher" --prepare --json) || die "prepare: $out"
  [ "$(json_field result <<<"$out")" = ready ] || die "prepare: $out"
  out=$(inroot DISPLAY=":$display" RA2V_TEST_QUIT=1 -- "$rel/veyra-launcher" --play --json) || die "play: $out"
  grep -q '"state":"exited"' <<<"$out" && [ "$(json_field exitCode <<<"$out")" = 0 ] || die "play: $out"
}
step linux-verify-prepare-play headless_runs

# The screenshot tour against the local release service (the root shares
# this machine's loopback).
python3 "$here/tests/standins/release_server.py" --tag v0.1.7 --port-file "$work/ports" --lifetime 900 \
  >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do [ -s "$work/ports" ] && break; sleep 0.1; done
port=$(awk '{print $2}' "$work/ports")
tour() {
  local name=$1 rc=0; shift
  local shots=/home/player/shots-$name
  # The player's own user folder: the disc accepted and the game prepared above.
  inroot "$@" -- "$rel/veyra-launcher" \
    --selftest /home/player/discs/emberfall-usa.iso --screens --shots "$shots" \
    --update-url "http://127.0.0.1:$port/repos/TheTamblers/Morvane/releases/latest" \
    --download-prefix "http://127.0.0.1:$port/download/" >"$work/tour-$name.log" 2>&1 || rc=$?
  cp -a "$root$shots" "$keep/shots-$name" 2>/dev/null || true
  [ $rc -eq 0 ] || die "exit $rc: $(tail -n 5 "$keep/shots-$name/selftest.log" 2>/dev/null) $(tail -n 5 "$work/tour-$name.log")"
  grep -q "screens done" "$keep/shots-$name/selftest.log" || die "the tour did not finish"
  grep -q "update check: state 3, 0.1.7 " "$keep/shots-$name/selftest.log" || die "the release check did not answer"
  local png n=0
  for png in "$keep/shots-$name"/*.png; do
    python3 "$here/scripts/png_colours.py" "$png" || die "$(basename "$png") is blank"
    n=$((n + 1))
  done
  [ $n -ge 6 ] || die "only $n screenshots"
}
step linux-tour-x11 tour x11 DISPLAY=":$display"
step linux-tour-wayland tour wayland XDG_RUNTIME_DIR=/run/wayland WAYLAND_DISPLAY=veyra-release-test
echo "release test: weston composed with its $weston_renderer renderer"

# An update archive as Windows tools make them: "\" between folders, folder
# entries, no Unix modes. Version 0.1.7 is this release with the launcher's
# version string moved (same length), signed with the throwaway key.
windows_made_update() {
  python3 - "$lin_update" "$work/update/$top" "$work/Morvane-0.1.7-tambler-linux.zip" "$version" <<'PY' || return 1
import sys, zipfile
src, _, out, version = sys.argv[1:]
with zipfile.ZipFile(src) as z, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as w:
    folders = set()
    for info in z.infolist():
        data = z.read(info)
        name = info.filename.replace("Morvane-%s/" % version, "Morvane-0.1.7/")
        if name.endswith("/veyra-launcher"):
            data = data.replace(version.encode() + b"\0", b"0.1.7\0")
        if name.endswith("source/release.ini"):
            data = data.replace(("version=" + version).encode(), b"version=0.1.7")
        parts = name.split("/")
        for i in range(1, len(parts)):
            folder = "\\".join(parts[:i]) + "\\"
            if folder not in folders:
                folders.add(folder)
                d = zipfile.ZipInfo(folder, info.date_time); d.create_system = 0; d.external_attr = 0x10
                w.writestr(d, b"")
        e = zipfile.ZipInfo("\\".join(parts), info.date_time)
        e.create_system = 0; e.external_attr = 0x20; e.compress_type = zipfile.ZIP_DEFLATED
        w.writestr(e, data)
PY
  "$here/build/linux/release-key/release_key" sign "$work/key/secret.hex" "$work/Morvane-0.1.7-tambler-linux.zip" 0.1.7 ||
    die "cannot sign the update"
  mkdir -p "$root$rel/update"
  cp "$work"/Morvane-0.1.7-tambler-linux.zip* "$root$rel/update/"
  local out
  out=$(inroot -- "$rel/kit/python/bin/python3" -I -X utf8 "$rel/source/tools/apply_update.py" \
        --zip "$rel/update/Morvane-0.1.7-tambler-linux.zip" --sha256 "$rel/update/Morvane-0.1.7-tambler-linux.zip.sha256" \
        --version 0.1.7 --install "$rel") || true
  grep -qx "done ok" <<<"$out" || die "the install failed: $(grep '^error' <<<"$out")"
  out=$(inroot -- "$rel/veyra-launcher" --version 2>&1) || die "the updated launcher does not start: $out"
  grep -qx "version 0.1.7" <<<"$out" || die "the updated launcher says: $out"
}
step update-made-on-windows windows_made_update

# ------------------------------------------------------------------ Windows under Wine
# The self-test refuses to build with less room than the kit asks for: a
# failure there may be this machine's, not the launcher's.
echo "release test: $(df -Pm "$work" | awk 'NR == 2 {print $4}') MB free where the Windows steps run"
export WINEPREFIX="$work/wine"
cp -a "$VEYRA_DEPS/wineprefix" "$WINEPREFIX"
export DISPLAY=":$display"
wineserver -p
wine cmd /c exit >/dev/null 2>&1   # the first clients of a fresh server can hang
win_release="$work/windows/$top"
win_version() {
  VEYRA_EXPECTED_VERSION=$version bash "$here/scripts/launcher_checks.sh" version "$win_exe" wine
}
step windows-version win_version
win_selfcheck() {
  bash "$here/scripts/launcher_checks.sh" selfcheck "$win_exe" "$win_release/CHANGELOG.md" wine
}
step windows-self-check win_selfcheck
win_files() {
  local out
  out=$(wine "$win_exe" --check-files --json 2>/dev/null) || die "exit $?: $out"
  grep -q '"missing":\[\],"changed":\[\]' <<<"$out" || die "$out"
}
step windows-check-files win_files
# The full self-test through scripts/e2e.sh, whose "build folder" is this one:
# the unpacked release and the demo discs.
win_selftest() {
  mkdir -p "$work/winbuild"
  cp -a "$win_release" "$work/winbuild/demo-release"
  cp -a "$here/build/release-windows/demo-discs" "$work/winbuild/demo-discs"
  bash "$here/scripts/e2e.sh" full "$work/winbuild" wine
}
step windows-self-test win_selftest

echo "release test: screenshots in $keep"
exit $status
