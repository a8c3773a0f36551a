#!/usr/bin/env bash
# Checks the format of the lines changed and runs clang-tidy over the Linux
# build; then runs the Linux tests and the Windows tests (under Wine), each
# under its own Xvfb so window tests have a display; then the Linux tests again
# under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded ones under
# ThreadSanitizer, and each fuzz target for a bounded time; last the release
# as players get it, unpacked into a clean Debian 12 root and a fresh Wine
# prefix (scripts/release-test.sh; root only).
# Usage: run-tests.sh [format|tidy|linux|windows|asan|tsan|fuzz|release]...
set -uo pipefail
cd "$(dirname "$0")/.."
source "${VEYRA_DEPS:-$HOME/.cache/veyra-deps}/env.sh"
# A run of its own may bring its own Wine prefix: the Windows run below stops
# the prefix's wineserver when it ends, which would end another run's tests.
[ -z "${VEYRA_WINEPREFIX:-}" ] || export WINEPREFIX="$VEYRA_WINEPREFIX"
which=("$@")
[ ${#which[@]} -gt 0 ] || which=(format tidy linux windows asan tsan fuzz release)
status=0

run_format() {
  bash scripts/check-format.sh
}

run_tidy() {
  bash scripts/check-tidy.sh build/linux
}

run_linux() {
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build/linux --output-on-failure -j2 --timeout 180
}

# Sanitizer reports go to files as well as failing their program: a stand-in
# child's report fails the run even where its test only looks at an exit code.
sanitizer_env() {
  local reports=$1 build=$2
  rm -rf "$reports"; mkdir -p "$reports"
  export LD_PRELOAD="$PWD/$build/bin/keep_libraries.so"
  export ASAN_OPTIONS="log_path=$reports/report:detect_leaks=1:verify_asan_link_order=0:strict_string_checks=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="log_path=$reports/report:print_stacktrace=1:halt_on_error=1"
  export TSAN_OPTIONS="log_path=$reports/report:halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp"
}
sanitizer_reports() {
  local reports=$1
  if [ -n "$(ls -A "$reports" 2>/dev/null)" ]; then
    echo "sanitizer reports in $reports:"
    cat "$reports"/*
    return 1
  fi
}

# run_sanitized BUILD CTEST-SELECTION...: the build's tests with its reports
# collected; the environment stays inside the subshell.
run_sanitized() {
  local build=$1; shift
  ( sanitizer_env "$PWD/$build/sanitizer-reports" "$build"
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$build" --output-on-failure -j2 --timeout 300 "$@"
    rc=$?
    sanitizer_reports "$PWD/$build/sanitizer-reports" || rc=1
    exit $rc )
}

# Every Linux test under ASan and UBSan but one: the killed-saves test's kill
# window is sized to an uninstrumented saver, which the sanitizer runtime's
# start-up alone outlasts, so no kill would land in a save. The fuzz targets'
# corpora replay here too, as regression tests.
run_asan() {
  run_sanitized build/linux-asan -E '^IniDurability\.KilledSavesLeaveOldOrNew$'
}

# The tests whose code runs threads: the child-process readers (and the build,
# game and disc-check runs over them), the release check, HTTP downloads, the
# update flow and a check outliving the App.
tsan_tests='^(Process|ProcessPosix|[A-Za-z]*/?Containment|UpdateCheck|Http|[A-Za-z]*/?HttpTable|UpdateStart|UpdateFlow|BuildRunTest|BuildRunnerTest|GameRun|DiscCheckRunTest)[./]'
run_tsan() {
  run_sanitized build/linux-tsan -R "$tsan_tests"
}

run_fuzz() {
  bash scripts/fuzz.sh "${VEYRA_FUZZ_SECONDS:-10}"
}

run_release() {
  local t0=$SECONDS
  bash scripts/release-test.sh
  local rc=$?
  echo "release test: $((SECONDS - t0)) s in all"
  return $rc
}

# The Windows tests cannot start the Linux interpreter from inside Wine, so
# the stand-in release service runs beside them; its ports, assets folder and
# request log reach the tests in VEYRA_TEST_HTTP (paths as Wine's Z: drive).
start_release_server() {
  local dir
  dir=$(mktemp -d /tmp/veyra-release-server.XXXXXX)
  # It watches the shell that starts it: each stage runs in a subshell of its
  # own, and $BASHPID is read here, since in the background command's own
  # words it would already name that command.
  local shell=$BASHPID
  python3 tests/standins/release_server.py --lifetime 3600 --watch-parent "$shell" \
    --assets "$dir" --log "$dir/requests.log" --port-file "$dir/ports" >/dev/null &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$dir/ports" ] && break; sleep 0.1; done
  read -r _ port other < "$dir/ports"
  export VEYRA_TEST_HTTP="$port $other Z:$dir Z:$dir/requests.log"
}

run_windows() {
  start_release_server
  # One wineserver for the whole run cuts the cost of each test from seconds
  # to a tenth of one; it must start under the same display the tests use.
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    wineserver -k 2>/dev/null; wineserver -p
    wine cmd /c exit >/dev/null 2>&1   # the first clients of a fresh server can hang
    ctest --test-dir build/windows --output-on-failure -j2 --timeout 180
    rc=$?
    wineserver -k
    exit $rc'
  local rc=$?
  kill "$server_pid" 2>/dev/null
  return $rc
}

# What a failed stage said went wrong: the tests its ctest named, or its own
# failure lines.
failure_lines() {
  local stage=$1 log=$2 build=
  case $stage in
    linux | windows) build=build/$stage ;;
    asan | tsan) build=build/linux-$stage ;;
  esac
  if [ -n "$build" ] && [ -f "$build/Testing/Temporary/LastTestsFailed.log" ]; then
    cat "$build/Testing/Temporary/LastTestsFailed.log"
  else
    grep -E 'FAIL|FINDING|warning:|error:|sanitizer reports' "$log" | head -20
  fi
}

logs=$(mktemp -d /tmp/veyra-run-tests.XXXXXX)
failed=()
for w in "${which[@]}"; do
  echo "== $w tests"
  started=$SECONDS
  "run_$w" 2>&1 | tee "$logs/$w.log"
  [ "${PIPESTATUS[0]}" = 0 ] || { status=1; failed+=("$w"); }
  echo "== $w tests took $((SECONDS - started)) s"
done
# A long run's failure scrolls far out of sight; its last lines say where it was.
for w in "${failed[@]}"; do
  echo "== failed: $w tests"
  failure_lines "$w" "$logs/$w.log" | sed 's/^/  /'
done
rm -rf "$logs"
exit $status
