#!/bin/bash
# Builds the Windows program (fuzeki.exe) with mingw-w64 and runs every test
# of that build under Wine: the core's unit and whole-run tests, the Windows
# layer's unit tests and the end-to-end tests on a private X display.
#
#   scripts/test-windows.sh [--build-only | --tests-only] [extra ctest arguments...]
#
# --build-only stops after the build, --tests-only tests the build there is
# (the test command builds the next tree while these tests run).
# On a fresh Debian 12 it first installs what is missing (needs root or sudo)
# and generates the Japanese locale that gives Wine code page 932.
set -euo pipefail

cd "$(dirname "$0")/.."

. scripts/lib/packages.sh
# CTest runs one test at a time unless told: as many at once as there are
# cores, unless CTEST_PARALLEL_LEVEL says otherwise (ninja chooses its own).
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

build() {
  ensure_packages \
    cmake ninja-build g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
    googletest libgtest-dev libgmock-dev python3 librsvg2-bin icoutils \
    wine wine64 libxrender1 libxcursor1 libxi6 libxrandr2 libxcomposite1 libxinerama1 \
    libxfixes3 libxxf86vm1 xvfb locales chromium
  # (The cross compiler with its binutils and headers, and the GoogleTest
  # sources, which the cross build compiles itself; the icon's renderer and
  # icotool; 64-bit Wine, no i386
  # architecture needed, with the X libraries its display driver loads, a
  # virtual X server and the locale; chromium, and playwright-core from npm,
  # save the pages of the saved-page test.)
  ensure_npm_packages
  ensure_japanese_locale
  cmake --preset windows
  cmake --build --preset windows
}

case ${1:-} in
  --build-only) build ;;
  --tests-only) shift; ctest --preset windows "$@" ;;
  *) build; ctest --preset windows "$@" ;;
esac
