#!/usr/bin/env bash
# Runs every test of the project: the native build (with the benchmarks) and
# its unit, whole-run and end-to-end tests, the same suite under the
# sanitizers, every fuzzer (built beside it) on its whole corpus and for a
# short while (FUZZ_SECONDS, 15 by default; scripts/fuzz.sh alone fuzzes
# longer), the Windows program under Wine and the browser edition in
# chromium and Firefox.
# Installs what is missing on a Debian 12 machine first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh
# CTest runs one test at a time unless told: as many at once as there are
# cores, unless CTEST_PARALLEL_LEVEL says otherwise (ninja chooses its own).
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

ensure_packages "${CI_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}" "${TEST_DATA_PACKAGES[@]}" clang \
  libclang-rt-14-dev clang-format
ensure_japanese_locale
# Before the native build: its tests read the records back with the KIF
# readers from npm.
ensure_npm_packages
# Named, the word list must be there: its test fails instead of skipping.
export FUZEKI_SKK_DICTIONARY="$SKK_DICTIONARY"

step() { printf '\n==== %s\n' "$*"; }

# A tree's tests run while the next tree builds: much of their time goes to
# waiting on X displays and Wine rather than to the cores. Each report is
# shown whole once its tests have ended, and a failure stops the command
# there, as a failing step does.
logs=build/test-logs
mkdir -p "$logs"
declare -A running=() titles=()
# in_background NAME TITLE COMMAND...
in_background() {
  local name=$1
  titles[$name]=$2
  shift 2
  # In a session of its own, so that everything it started can be stopped.
  setsid "$@" >"$logs/$name.log" 2>&1 &
  running[$name]=$!
}
report() {
  local name=$1 status=0
  wait "${running[$name]}" || status=$?
  unset "running[$name]"
  step "${titles[$name]} (run beside the build above)"
  cat "$logs/$name.log"
  [ "$status" -eq 0 ] || { echo "!! ${titles[$name]}: failed (exit $status)"; exit "$status"; }
}
stop_background() {
  local pid
  for pid in "${running[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null || true
  done
}
trap stop_background EXIT

step "Formatting (clang-format, the checked-in .clang-format)"
# Every C++ file of the sources, found without git (a source archive has none).
find src tests bench fuzz -type f \( -name '*.cc' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

step "Native build (warnings are errors, with the benchmarks)"
cmake --preset ci
cmake --build --preset ci
in_background ci "The native build's tests" ctest --preset ci

step "Build for the tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang), with the fuzzers"
cmake --preset asan
cmake --build --preset asan
report ci
in_background asan "The same tests under AddressSanitizer and UndefinedBehaviorSanitizer" ctest --preset asan

step "The Windows program's build"
bash scripts/test-windows.sh --build-only
report asan

# The fuzzers were built in the sanitizer tree; they have the cores alone.
export FUZZ_SECONDS=${FUZZ_SECONDS:-15}
step "Fuzzing: every corpus, then ${FUZZ_SECONDS} s a target"
FUZZ_PRESET=asan bash scripts/fuzz.sh

in_background windows "The Windows program under Wine" bash scripts/test-windows.sh --tests-only

step "The browser edition's build"
# (Its native programs come from the ci build.)
bash scripts/test-web.sh --build-only
report windows

step "The browser edition: the tests under node, in chromium and in Firefox"
bash scripts/test-web.sh --tests-only

step "All tests passed"
