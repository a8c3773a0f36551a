#!/usr/bin/env bash
# `make release`: builds the Windows and Linux launchers with the project's
# public key compiled in, lays out each release folder with its kit, strips
# the launcher (its debug information stays in dist/, for reading crash
# reports) and packs and signs the archives with scripts/make_release.py:
#   Morvane-<v>-tambler.zip, Morvane-<v>-tambler-linux.zip       the update archives
#   Morvane-<v>-tambler-full.zip, Morvane-<v>-tambler-linux-full.zip
#                                                                first installs
# each with .sha256 and .sig, and Morvane-<v>-debug/ with the debug files.
# The version is project(VERSION) in CMakeLists.txt; it must have its section
# in CHANGELOG.md and be newer than every released one there.
#   release.sh [SECRET_KEY_FILE[:MORE...]]     (or VEYRA_RELEASE_KEY in the environment)
# Several key files (separated by ":") sign each release with every key, and
# the launcher trusts all of them: how players move from an old key to a new one.
# Environment: KIT_LINUX, KIT_WINDOWS   each platform's kit folder (interpreter,
#                                        kit_manifest.json, game program);
#                                        default the demo kits, with a warning
#              VEYRA_DIST               where the archives go (default dist/)
#              VEYRA_RELEASE_TRIAL=1    a trial (the release test): a version
#                                        tagged on another commit only warns
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
IFS=: read -r -a given <<<"${1:-${VEYRA_RELEASE_KEY:-}}"
[ "${#given[@]}" -gt 0 ] || { echo "release: give the secret key file: make release KEY=path (or VEYRA_RELEASE_KEY)" >&2; exit 2; }
keys=()
key_args=()
for key in "${given[@]}"; do
  [ -f "$key" ] || { echo "release: no secret key file $key" >&2; exit 2; }
  key=$(cd "$(dirname "$key")" && pwd)/$(basename "$key")
  keys+=("$key")
  key_args+=(--key "$key")
done
out=${VEYRA_DIST:-$here/dist}
mkdir -p "$out"
out=$(cd "$out" && pwd)

version=$(sed -n 's/^project(veyra_launcher VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
python3 "$here/scripts/make_release.py" --check-changelog "$here/CHANGELOG.md" "$version" || exit 2
# A version goes out once: its tag, when there is one, must name this commit.
# The release test makes a trial release of whatever commit it tests, so
# there (VEYRA_RELEASE_TRIAL=1) a released version only earns a warning.
if tagged=$(git -C "$here" rev-parse -q --verify "refs/tags/v$version^{commit}" 2>/dev/null) &&
   [ "$tagged" != "$(git -C "$here" rev-parse HEAD)" ]; then
  echo "release: v$version was released from $tagged; give this one a new version" >&2
  [ "${VEYRA_RELEASE_TRIAL:-}" = 1 ] || exit 2
fi
# Every time in the archives is the commit's, so the same commit packs the same bytes.
SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct 2>/dev/null || echo 315532800)
export SOURCE_DATE_EPOCH
# ccache, when there, may only reuse objects compiled in the same release
# build folder: one from another folder carries that folder's name in its
# debug information, and the stripped launcher carries the debug file's
# checksum (and on Linux a build id over both), so the bytes would depend on
# what was built before.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
unset CCACHE_NOHASHDIR
export CCACHE_HASHDIR=1

debug="$out/Morvane-$version-debug"
mkdir -p "$debug"
for target in linux windows; do
  dir="$here/build/release-$target"
  case "$target" in
    linux) suffix=-tambler-linux.zip exe=veyra-launcher objcopy=objcopy kit=${KIT_LINUX:-} ;;
    windows) suffix=-tambler.zip exe=veyra-launcher.exe objcopy=x86_64-w64-mingw32-objcopy kit=${KIT_WINDOWS:-} ;;
  esac
  # The demo kit's game program is the stand-in game the tests build.
  tests=OFF
  if [ -z "$kit" ]; then
    echo "release: WARNING: no kit given for $target (KIT_${target^^}=folder): packing the DEMO kit, which holds a stand-in game" >&2
    kit="$dir/demo-release/kit" tests=ON
  fi
  # The first configure builds the key tool; the public halves of the given
  # keys then become the compiled-in keys. VEYRA_RELEASE_REVOKED_KEYS (public
  # keys, separated by commas) are refused even when they signed.
  cmake --preset "$target" -B "$dir" -DVEYRA_TESTS=$tests -DVEYRA_RELEASE_PUBLIC_KEY=none >/dev/null
  public=$(for key in "${keys[@]}"; do "$dir/release-key/release_key" public "$key"; done | paste -sd, -)
  cmake --preset "$target" -B "$dir" -DVEYRA_TESTS=$tests -DVEYRA_RELEASE_PUBLIC_KEY="$public" \
    -DVEYRA_RELEASE_REVOKED_KEYS="${VEYRA_RELEASE_REVOKED_KEYS:-}" >/dev/null
  cmake --build "$dir" --target demo_release
  kit=$(cd "$kit" && pwd)

  # The release folder as shipped: the launcher stripped, pointing at its
  # debug file by name and checksum.
  stage="$dir/stage"
  rm -rf "$stage"
  cp -a "$dir/demo-release" "$stage"
  rm -rf "$stage/kit"
  "$objcopy" --only-keep-debug "$stage/$exe" "$debug/$exe.debug"
  "$objcopy" --strip-all --add-gnu-debuglink="$debug/$exe.debug" "$stage/$exe"
  python3 "$here/scripts/third_party_notices.py" "$target" "$dir/THIRD-PARTY-NOTICES.txt"
  python3 "$here/scripts/make_release.py" "$stage" "$out" --suffix="$suffix" --kit "$kit" --full \
    --changelog "$here/CHANGELOG.md" --license "$here/LICENSE" --notices "$dir/THIRD-PARTY-NOTICES.txt" \
    --tool "$dir/release-key/release_key" "${key_args[@]}"
done
