#!/usr/bin/env bash
# Runs every test of the project: the native build (with the benchmarks) and
# its unit, whole-run and end-to-end tests, the same suite under the
# sanitizers, every fuzzer (built beside it) on its whole corpus and for a
# short while (FUZZ_SECONDS, 15 by default; scripts/fuzz.sh alone fuzzes
# longer), the Windows program under Wine and the browser edition in
# chromium.
# Installs what is missing on a Debian 12 machine first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${CI_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}" "${TEST_DATA_PACKAGES[@]}" clang \
  libclang-rt-14-dev clang-format
ensure_japanese_locale
# Named, the word list must be there: its test fails instead of skipping.
export FUZEKI_SKK_DICTIONARY="$SKK_DICTIONARY"

step() { printf '\n==== %s\n' "$*"; }

step "Formatting (clang-format, the checked-in .clang-format)"
# Every C++ file of the sources, found without git (a source archive has none).
find src tests bench fuzz -type f \( -name '*.cc' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

step "Native build (warnings are errors, with the benchmarks) and its tests"
cmake --preset ci
cmake --build --preset ci
ctest --preset ci

step "The same tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang)"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan

# The fuzzers are built in the same tree.
export FUZZ_SECONDS=${FUZZ_SECONDS:-15}
step "Fuzzing: every corpus, then ${FUZZ_SECONDS} s a target"
FUZZ_PRESET=asan bash scripts/fuzz.sh

step "The Windows program under Wine"
bash scripts/test-windows.sh

step "The browser edition: its build, the tests under node and in chromium"
# (Its native programs come from the build above.)
bash scripts/test-web.sh

step "All tests passed"
