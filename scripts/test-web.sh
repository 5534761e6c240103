#!/usr/bin/env bash
# Builds the browser edition (build/web/fuzeki.html) with Debian's emscripten
# and runs every test of that build: the core's tests under node, the web
# layer's tests, the page's and the extension's tests in Debian's chromium
# and firefox-esr, driven by playwright-core and puppeteer-core from npm (no
# browser is downloaded), and web-ext's lint of the Firefox extension. The
# native programs the tests compare with come from the web-host preset's
# build (build/web-host), which the web build makes and brings up to date.
#
#   scripts/test-web.sh [--build-only | --tests-only] [extra ctest arguments...]
#
# --build-only stops after the build, --tests-only tests the build there is.
# On a fresh Debian 12 it first installs what is missing (needs root or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh
# CTest runs one test at a time unless told: as many at once as there are
# cores, unless CTEST_PARALLEL_LEVEL says otherwise (ninja chooses its own).
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

build() {
  ensure_packages "${CI_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
  ensure_npm_packages
  cmake --preset web
  cmake --build --preset web
}

case ${1:-} in
  --build-only) build ;;
  --tests-only) shift; ctest --preset web --no-tests=error "$@" ;;
  *) build; ctest --preset web --no-tests=error "$@" ;;
esac
