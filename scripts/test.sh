#!/usr/bin/env bash
# Runs every test of the project: the native build with its unit, whole-run
# and end-to-end tests, the same suite under the sanitizers, the Windows
# program under Wine, and a bounded run of every fuzzer. Installs what is
# missing on a Debian 12 machine first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}" clang libclang-rt-14-dev

step() { printf '\n==== %s\n' "$*"; }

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

step "Fuzzing (${FUZZ_SECONDS:-60} s a target)"
bash scripts/fuzz.sh

step "All tests passed"
