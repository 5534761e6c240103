#!/usr/bin/env bash
# Screenshots of the browser edition (see web-screenshots.mjs) into
# build/web/screenshots, with what they need installed: the web build's
# packages and a Japanese font.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}" fonts-noto-cjk
ensure_commands node:nodejs npm:npm
npm ls playwright-core >/dev/null 2>&1 || npm ci --no-audit --no-fund
[ -e build/web/fuzeki.html ] || { cmake --preset web && cmake --build --preset web --target fuzeki_page; }
node scripts/web-screenshots.mjs "$@"
