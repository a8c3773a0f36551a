#!/usr/bin/env bash
# `make release`: builds the Windows and Linux launchers with the project's
# public key compiled in, lays out each release folder and packs and signs it
# into dist/ (archive, .sha256, .sig) with scripts/make_release.py. The
# version is project(VERSION) in CMakeLists.txt: the build writes it into the
# launcher and the release folder's source/release.ini, which the packer reads.
#   release.sh [SECRET_KEY_FILE[:MORE...]]     (or VEYRA_RELEASE_KEY in the environment)
# Several key files (separated by ":") sign each release with every key, and
# the launcher trusts all of them: how players move from an old key to a new one.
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
out="$here/dist"
mkdir -p "$out"

for target in linux windows; do
  dir="$here/build/release-$target"
  # The first configure builds the key tool; the public halves of the given
  # keys then become the compiled-in keys. VEYRA_RELEASE_REVOKED_KEYS (public
  # keys, separated by commas) are refused even when they signed.
  cmake --preset "$target" -B "$dir" -DVEYRA_TESTS=OFF -DVEYRA_RELEASE_PUBLIC_KEY=none >/dev/null
  public=$(for key in "${keys[@]}"; do "$dir/release-key/release_key" public "$key"; done | paste -sd, -)
  cmake --preset "$target" -B "$dir" -DVEYRA_TESTS=OFF -DVEYRA_RELEASE_PUBLIC_KEY="$public" \
    -DVEYRA_RELEASE_REVOKED_KEYS="${VEYRA_RELEASE_REVOKED_KEYS:-}" >/dev/null
  cmake --build "$dir"
  case "$target" in
    linux) suffix=-tambler-linux.zip ;;
    windows) suffix=-tambler.zip ;;
  esac
  python3 "$here/scripts/make_release.py" "$dir/demo-release" "$out" --suffix="$suffix" \
    --tool "$dir/release-key/release_key" "${key_args[@]}"
done
