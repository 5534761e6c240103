#!/usr/bin/env bash
# Runs every test of the project: the native build with its unit, whole-run
# and end-to-end tests, the same suite under the sanitizers, the Windows
# program under Wine, the browser edition in chromium, and a bounded run of
# every fuzzer. Installs what is missing on a Debian 12 machine first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}" "${TEST_DATA_PACKAGES[@]}" \
  clang libclang-rt-14-dev clang-format libbenchmark-dev
# Named, the word list must be there: its test fails instead of skipping.
export FUZEKI_SKK_DICTIONARY="$SKK_DICTIONARY"

step() { printf '\n==== %s\n' "$*"; }

step "Formatting (clang-format, the checked-in .clang-format)"
# Every C++ file of the sources, found without git (a source archive has none).
find src tests bench fuzz -type f \( -name '*.cc' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

step "Native build (warnings are errors) and its tests"
cmake --preset ci
cmake --build --preset ci -j2
ctest --preset ci

step "The same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j2
ctest --preset asan

step "The Windows program under Wine"
bash scripts/test-windows.sh

step "The browser edition: its build, the tests under node and in chromium"
bash scripts/test-web.sh

step "The benchmarks still build"
cmake --preset bench
cmake --build --preset bench -j2

step "Fuzzing (${FUZZ_SECONDS:-60} s a target)"
bash scripts/fuzz.sh

step "All tests passed"
