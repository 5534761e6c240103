#!/usr/bin/env bash
# Builds every release file from scratch and writes them to dist/:
#
#   fuzeki_<version>_amd64.deb             the Debian package
#   fuzeki-<version>-windows-x86_64.zip    fuzeki.exe, the Japanese guide (plain text) and the licence
#   fuzeki-<version>.html                  the browser page, one self-contained file
#   fuzeki-<version>.tar.gz                the source archive
#   fuzeki-<version>-chromium.zip          the browser extension for Chromium-family browsers,
#                                          in the folder fuzeki-<version>-chromium/
#   fuzeki-<version>-firefox.xpi           ... and for Firefox (both when the web build makes it)
#   SHA256SUMS                             checksums of all of them (sha256sum -c
#                                          --ignore-missing SHA256SUMS beside those downloaded)
#
# The version is the CMake project version. Installs what is missing on
# Debian 12 first (as root or through sudo); works from a git clone and from
# the source archive. Build trees: build/dist-linux, build/dist-windows,
# build/dist-web (made anew every time).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
. scripts/lib/packages.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${RELEASE_PACKAGES[@]}"
ensure_commands node:nodejs
# The web build bundles its scripts with esbuild, and tsshogi with them.
ensure_npm_packages
# help2man heads the Japanese manual page in Japanese only in that locale.
ensure_japanese_locale

step() { printf '\n==== %s\n' "$*" >&2; }

rm -rf dist build/dist-linux build/dist-windows build/dist-web
mkdir dist

# The Linux program with the flags Debian builds its packages with: every
# hardening feature (stack protector, fortified functions, read-only
# relocations bound now, position-independent code).
step "Building the dist-linux preset"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" cmake --preset dist-linux
cmake --build --preset dist-linux
for preset in dist-windows dist-web; do
  step "Building the $preset preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done
version=$(cat build/dist-linux/fuzeki-version)
# Every file of the release carries the release day as its time.
SOURCE_DATE_EPOCH=$(date -u -d "$(cat build/dist-linux/fuzeki-release-date) 12:00" +%s)
export SOURCE_DATE_EPOCH
touch_all() { find "$@" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

# Zips a folder's contents, names in a fixed order, no extra attributes;
# with a third argument, under one top folder of that name (a copy of the
# folder beside it, for unzip to make that one folder).
zip_folder() {
  local folder=$1 archive=$2 top=${3:-}
  if [ -n "$top" ]; then
    local stage=$folder.zip
    rm -rf "$stage"
    mkdir -p "$stage"
    cp -a "$folder" "$stage/$top"
    touch_all "$stage"
    (cd "$stage" && find "$top" -type f | LC_ALL=C sort | zip -X -9 -q "$archive" -@)
    return
  fi
  touch_all "$folder"
  (cd "$folder" && find . -type f -printf '%P\n' | LC_ALL=C sort | zip -X -9 -q "$archive" -@)
}

step "The Debian package"
# CPack stages the install under /usr and packs it (packaging/CMakeLists.txt).
(cd build/dist-linux && cpack -G DEB -B "$source_dir/build/dist-linux/package")
cp "build/dist-linux/package/fuzeki_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb" dist/

step "The Windows zip"
# CPack zips the install (src/platform/windows/CMakeLists.txt).
(cd build/dist-windows && cpack -G ZIP -B "$source_dir/build/dist-windows/package")
cp "build/dist-windows/package/fuzeki-$version-windows-x86_64.zip" dist/

step "The browser page"
cp build/dist-web/fuzeki.html "dist/fuzeki-$version.html"

extension=build/dist-web/extension
for browser in chromium firefox; do
  if [ -f "$extension/$browser/manifest.json" ]; then
    step "The browser extension for $browser"
    # Chromium loads the unpacked folder, so the zip makes one; Firefox
    # reads the .xpi itself, its manifest at the top.
    if [ "$browser" = firefox ]; then
      zip_folder "$extension/$browser" "$source_dir/dist/fuzeki-$version-$browser.xpi"
    else
      zip_folder "$extension/$browser" "$source_dir/dist/fuzeki-$version-$browser.zip" \
        "fuzeki-$version-$browser"
    fi
  fi
done

step "The source archive"
# The sources alone: in a clone, the files git tracks (as they are in the
# work tree); in an unpacked source archive, everything but build output.
list=$(mktemp)
trap 'rm -f "$list"' EXIT
if [ -e .git ] && command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached | while IFS= read -r -d '' file; do
    [ -e "$file" ] && printf '%s\0' "$file"
  done >"$list"
else
  find . \( -path ./build -o -path ./dist -o -path ./node_modules -o -path ./.git \
    -o -name __pycache__ \) -prune -o \( -type f -o -type l \) -printf '%P\0' >"$list"
fi
tar --null -T "$list" --transform "s,^,fuzeki-$version/," --sort=name --format=gnu \
  --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" --mode=go-w -cf - |
  gzip -9n >"dist/fuzeki-$version.tar.gz"

step "Checksums"
(
  cd dist
  touch_all .
  find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%P\0' | LC_ALL=C sort -z |
    xargs -0 sha256sum >SHA256SUMS
  touch_all SHA256SUMS
)
step "Done: dist/"
ls -l dist >&2
