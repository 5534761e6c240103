#!/usr/bin/env bash
# The release test: makes the release with scripts/release.sh and tries
# every file of it as a user would.
#
#   bash scripts/test-release.sh          (as root: it installs into a chroot)
#
# - dist/ holds exactly the release files, and sha256sum -c passes there;
#   beside one file downloaded alone, sha256sum -c --ignore-missing checks it
#   (as the guides say);
# - the version: fuzeki --version, the Debian package, the browser page's
#   foot, fuzeki.exe's version resource, the extension's manifests and every
#   file name give the project version the build read from CMakeLists.txt;
# - the Debian package: its fields, its files, lintian (no error), the
#   AppStream file (appstreamcli validate --no-net), the launcher and the
#   manual pages (man --warnings);
#   installed with apt-get into a fresh Debian 12 it converts pages byte for
#   byte as the build tree's program does, and apt-get remove leaves nothing;
# - fuzeki.exe from the unpacked zip, under Wine on a private X display,
#   puts a page's record on the clipboard; the texts in the zip are as
#   Windows shows them (UTF-8 with a byte-order mark, CR LF), the guide plain
#   text for Windows (no Markdown, no -o) with the five messages;
# - the Chromium extension's zip unpacks into one folder;
# - the browser page from file:// in chromium converts a page;
# - the source archive holds the sources and no build output, and the
#   example command runs from it.
#
# The Debian 12 base system is made once per machine with debootstrap and
# kept in /var/cache/fuzeki-release (FUZEKI_BASE_CACHE); every run unpacks a
# fresh copy. Installs what is missing first. Takes 6-7 minutes on two idle
# cores, most of it building; each step's time is shown at the end.
#
# To try again after a failure without making everything anew:
#   FUZEKI_RELEASE_TEST_REUSE_DIST=1   takes dist/ and build/dist-* as an
#                                      earlier scripts/release.sh left them
#   FUZEKI_RELEASE_TEST_STEPS=windows,page
#                                      runs only the named steps (package,
#                                      install, windows, page, archive; all
#                                      by default) after the checks of dist/
#                                      and the version
#   FUZEKI_RELEASE_TEST_NO_ARCHIVE_BUILD=1
#                                      checks the source archive's names but
#                                      does not run the example from it
# A run with any of these is not a whole release test.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
. scripts/lib/packages.sh
. tests/release/debian_base.sh

if [ "$(id -u)" -ne 0 ]; then
  echo "run as root: the test installs the package into a chroot" >&2
  exit 2
fi
ensure_packages "${BUILD_PACKAGES[@]}" "${RELEASE_PACKAGES[@]}" "${RELEASE_TEST_PACKAGES[@]}" \
  desktop-file-utils
ensure_commands node:nodejs npm:npm
ensure_japanese_locale
npm ls playwright-core >/dev/null 2>&1 || npm ci --no-audit --no-fund

# Each step's name and time, shown at the end.
timings=()
step_name=
step_started=$SECONDS
end_step() {
  [ -n "$step_name" ] && timings+=("$(printf '%5d s  %s' $((SECONDS - step_started)) "$step_name")")
  step_name=
}
step() {
  end_step
  step_name=$*
  step_started=$SECONDS
  printf '\n==== %s\n' "$*"
}
steps=${FUZEKI_RELEASE_TEST_STEPS:-package,install,windows,page,archive}
wanted() { [[ ",$steps," == *",$1,"* ]]; }
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

work=$(mktemp -d)
debian_root=
cleanup() {
  remove_debian_root "$debian_root" || true
  rm -rf "$work"
}
trap cleanup EXIT

if wanted install; then
  step "The Debian 12 base system (made once per machine)"
  ensure_debian_base &
  base_maker=$!
fi

if [ -n "${FUZEKI_RELEASE_TEST_REUSE_DIST:-}" ] && [ -d dist ] && [ -f build/dist-linux/fuzeki-version ]; then
  step "dist/ from an earlier scripts/release.sh (FUZEKI_RELEASE_TEST_REUSE_DIST is set)"
else
  step "scripts/release.sh"
  bash scripts/release.sh
fi
version=$(cat build/dist-linux/fuzeki-version)
[ -n "$version" ] || fail "no version in the build tree"
program=build/dist-linux/src/platform/linux/fuzeki

step "The files in dist/"
expected=("fuzeki_${version}_amd64.deb" "fuzeki-${version}-windows-x86_64.zip"
  "fuzeki-${version}.html" "fuzeki-${version}.tar.gz" SHA256SUMS)
# The extension is packed once the web build makes it; once its sources are
# in the tree, the web build must make it.
if [ -d build/dist-web/extension ] || grep -rqs --include='manifest*.json' . src/platform/web; then
  expected+=("fuzeki-${version}-chromium.zip" "fuzeki-${version}-firefox.xpi")
fi
diff <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(ls dist | LC_ALL=C sort) ||
  fail "dist/ does not hold the release files"
(cd dist && sha256sum -c SHA256SUMS) || fail "sha256sum -c"
[ "$(wc -l <dist/SHA256SUMS)" -eq $((${#expected[@]} - 1)) ] || fail "SHA256SUMS does not cover every file"
# One file downloaded beside SHA256SUMS, as the guides tell it: checked with
# --ignore-missing, which a plain -c cannot do there, and a damaged copy fails.
one=$work/one-download
mkdir "$one"
cp dist/SHA256SUMS "dist/fuzeki-${version}.html" "$one/"
(cd "$one" && sha256sum -c --ignore-missing SHA256SUMS) >"$work/ignore-missing.txt" ||
  fail "sha256sum -c --ignore-missing beside one file"
[ "$(cat "$work/ignore-missing.txt")" = "fuzeki-${version}.html: OK" ] ||
  fail "sha256sum -c --ignore-missing said: $(cat "$work/ignore-missing.txt")"
if (cd "$one" && sha256sum -c SHA256SUMS >/dev/null 2>&1); then fail "sha256sum -c passed without the other files"; fi
printf 'x' >>"$one/fuzeki-${version}.html"
if (cd "$one" && sha256sum -c --ignore-missing SHA256SUMS >/dev/null 2>&1); then
  fail "sha256sum -c --ignore-missing passed a damaged file"
fi
echo "sha256sum -c --ignore-missing checks one file downloaded alone"
ls -l dist

step "The version: $version from CMakeLists.txt"
[ "$("$program" --version)" = "fuzeki $version" ] || fail "fuzeki --version: $("$program" --version)"
deb=dist/fuzeki_${version}_amd64.deb
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
grep -qF ">Fuzeki $version</footer>" "dist/fuzeki-${version}.html" || fail "the browser page's foot"
chromium_folder=fuzeki-${version}-chromium
for package in dist/*-chromium.zip dist/*-firefox.xpi; do
  [ -f "$package" ] || continue
  manifest=manifest.json
  [[ $package == *-chromium.zip ]] && manifest=$chromium_folder/manifest.json
  unzip -p "$package" "$manifest" | python3 -c '
import json, sys
manifest = json.load(sys.stdin)
version, form = manifest.get("version"), manifest.get("manifest_version")
if version != sys.argv[1] or form != 3:
    sys.exit(f"{sys.argv[2]}: version {version}, manifest {form}")
' "$version" "$package" || fail "the extension's manifest"
done
echo "fuzeki --version, the package, the page and the file names give $version"

if wanted package; then
  step "The Debian package"
  dpkg-deb --info "$deb"
  size=$(stat -c %s "$deb")
  echo "package size: $size bytes"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = fuzeki ] || fail "Package"
  [ "$(field Section)" = utils ] || fail "Section: $(field Section)"
  [ "$(field Architecture)" = amd64 ] || fail "Architecture"
  [ "$(field Recommends)" = "wl-clipboard, zenity | kdialog" ] || fail "Recommends: $(field Recommends)"
  depends=$(field Depends)
  # From the binary's libraries: the C library at least, and no clipboard tool.
  [[ $depends == *libc6* ]] || fail "Depends: $depends"
  if [[ "$depends, $(field Recommends), $(field Suggests)" =~ xclip|xsel ]]; then
    fail "depends on xclip or xsel"
  fi
  unpacked=$work/deb
  dpkg-deb -x "$deb" "$unpacked"
  contents=$(cd "$unpacked" && find . -type f -o -type l | sed 's,^\./,/,' | LC_ALL=C sort)
  echo "$contents"
  for path in /usr/bin/fuzeki \
    /usr/share/applications/io.github.fuzeki.Fuzeki.desktop \
    /usr/share/metainfo/io.github.fuzeki.Fuzeki.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/fuzeki.svg \
    /usr/share/icons/hicolor/16x16/apps/fuzeki.png /usr/share/icons/hicolor/48x48/apps/fuzeki.png \
    /usr/share/icons/hicolor/256x256/apps/fuzeki.png \
    /usr/share/man/man1/fuzeki.1.gz /usr/share/man/ja/man1/fuzeki.1.gz \
    /usr/share/doc/fuzeki/copyright /usr/share/doc/fuzeki/changelog.gz; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
  done
  file "$unpacked/usr/bin/fuzeki" | grep -q ', stripped' || fail "the program is not stripped"
  grep -qF "Copyright: $(sed -n 's/^Copyright (c) //p' LICENSE)" "$unpacked/usr/share/doc/fuzeki/copyright" ||
    fail "the copyright file does not name the licence's holder"
  grep -qx 'License: Expat' "$unpacked/usr/share/doc/fuzeki/copyright" || fail "the copyright file's licence"
  zcat "$unpacked/usr/share/man/ja/man1/fuzeki.1.gz" | grep -q 'fuzeki' || fail "the Japanese manual page"
  desktop-file-validate "$unpacked/usr/share/applications/io.github.fuzeki.Fuzeki.desktop" ||
    fail "desktop-file-validate"
  appstreamcli validate --no-net "$unpacked/usr/share/metainfo/io.github.fuzeki.Fuzeki.metainfo.xml" ||
    fail "appstreamcli validate"
  grep -qF "<release version=\"$version\"" "$unpacked/usr/share/metainfo/io.github.fuzeki.Fuzeki.metainfo.xml" ||
    fail "the AppStream release"
  echo "lintian:"
  lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"
  for page in man/man1 man/ja/man1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$unpacked/usr/share/$page/fuzeki.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings on $page/fuzeki.1: $warnings"
  done
  echo "man --warnings renders both manual pages without a warning"
fi

if [ -f "dist/fuzeki-${version}-chromium.zip" ] && wanted package; then
  step "The Chromium extension's zip"
  names=$(unzip -Z1 "dist/fuzeki-${version}-chromium.zip")
  if grep -v "^$chromium_folder/" <<<"$names"; then fail "names outside $chromium_folder/"; fi
  unzip -q "dist/fuzeki-${version}-chromium.zip" -d "$work/chromium"
  [ "$(ls "$work/chromium")" = "$chromium_folder" ] || fail "unzip makes more than $chromium_folder"
  [ -f "$work/chromium/$chromium_folder/manifest.json" ] || fail "no manifest.json in $chromium_folder"
  echo "unzip makes the one folder $chromium_folder ($(wc -l <<<"$names") files)"
fi

if wanted install; then
  step "Installed with apt-get into a fresh Debian 12"
  wait "$base_maker" || fail "could not make the Debian 12 base system"
  debian_root=$(new_debian_root)
  in_debian_root "$debian_root" apt-get update -q
  before=$work/files-before
  debian_root_files "$debian_root" >"$before"
  cp "$deb" "$debian_root/root/"
  started=$(date +%s)
  # The line a user types, apt-get install ./fuzeki_<version>_amd64.deb,
  # resolves: the package, its Depends and its Recommends. Only simulated:
  # the recommended wl-clipboard and zenity bring a desktop's worth (about
  # 500 packages, 320 MB).
  plan=$(in_debian_root "$debian_root" apt-get install -s -q "/root/$(basename "$deb")")
  for package in fuzeki wl-clipboard zenity; do
    grep -q "^Inst $package " <<<"$plan" || fail "apt-get install would not install $package"
  done
  echo "apt-get install would install $(grep -c '^Inst ' <<<"$plan") packages"
  # What each line costs, as apt says it before it asks (the figures the
  # README gives).
  for recommends in "" --no-install-recommends; do
    echo "apt-get install $recommends ./$(basename "$deb"):"
    in_debian_root "$debian_root" apt-get install --assume-no $recommends "/root/$(basename "$deb")" |
      grep -E 'newly installed|^Need to get|^After this operation' || true
  done
  # Installed without them: the program must run with what Depends brings
  # alone.
  in_debian_root "$debian_root" apt-get install -y -q --no-install-recommends "/root/$(basename "$deb")"
  echo "apt-get install took $(($(date +%s) - started)) s"
  [ "$(in_debian_root "$debian_root" fuzeki --version)" = "fuzeki $version" ] || fail "installed --version"
  # Pages as the program gets them: the example with and without its
  # comments, the example saved as UTF-8, a page without comments.
  cp examples/game.html "$debian_root/root/game.html"
  iconv -f CP932 -t UTF-8 examples/game.html >"$debian_root/root/game-utf8.html"
  cp tests/e2e/data/without_comments.html "$debian_root/root/without_comments.html"
  for run in "-c game.html" "-n game.html" "-c game-utf8.html" "-n without_comments.html"; do
    read -r answer page <<<"$run"
    in_debian_root "$debian_root" fuzeki "$answer" -o /root/out.kif "/root/$page" ||
      fail "the installed program on $page"
    "$program" "$answer" -o "$work/out.kif" "$debian_root/root/$page" || fail "the build tree's program on $page"
    cmp "$debian_root/root/out.kif" "$work/out.kif" || fail "$page $answer: the records differ"
    echo "$page $answer: the same record ($(stat -c %s "$work/out.kif") bytes)"
  done
  cmp "$debian_root/root/out.kif" tests/e2e/data/without_comments.kif || fail "the record differs from the fixture"
  rm "$debian_root"/root/*
  in_debian_root "$debian_root" apt-get remove -y -q fuzeki
  in_debian_root "$debian_root" apt-get autoremove -y -q --purge
  if in_debian_root "$debian_root" dpkg-query -W -f '${db:Status-Abbrev}\n' fuzeki 2>/dev/null | grep -q '[a-z]'; then
    status=$(in_debian_root "$debian_root" dpkg-query -W -f '${db:Status-Abbrev}' fuzeki)
    [[ $status == u* || $status == p* ]] && [[ $status != *c* ]] || fail "dpkg still knows fuzeki: $status"
  fi
  diff "$before" <(debian_root_files "$debian_root") || fail "apt-get remove left files behind"
  echo "apt-get remove left nothing behind"
  remove_debian_root "$debian_root"
  debian_root=
fi

if wanted windows; then
  step "The Windows zip"
  windows=$work/windows
  mkdir "$windows"
  unzip -q "dist/fuzeki-${version}-windows-x86_64.zip" -d "$windows"
  diff <(printf '%s\n' LICENSE.txt README-ja.txt fuzeki.exe) <(ls "$windows") || fail "the zip's files"
  for text in LICENSE.txt README-ja.txt; do
    [ "$(head -c 3 "$windows/$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$text has no byte-order mark"
    if grep -q $'[^\r]$' "$windows/$text" || ! grep -q $'\r$' "$windows/$text"; then
      fail "$text does not end its lines with CR LF"
    fi
    iconv -f UTF-8 -t UTF-8 "$windows/$text" >/dev/null || fail "$text is not UTF-8"
  done
  cmp <(tail -c +4 "$windows/LICENSE.txt" | tr -d '\r') LICENSE || fail "LICENSE.txt is not the licence"
  # The guide is for Windows alone, as Notepad shows it: no Markdown (headings,
  # code, tables, emphasis, links), no command line of the Linux program.
  guide=$windows/README-ja.txt
  if grep -nE '^#|```|`|^\|.*\||\*\*|\]\(|^[=-]{3,}\r?$' "$guide"; then fail "README-ja.txt holds Markdown"; fi
  if grep -nE '(^|[^[:alnum:]])-o([^[:alnum:]]|$)|cmake|Linux' "$guide"; then
    fail "README-ja.txt tells what the Windows program does not do"
  fi
  for words in 'プログラムアイコンに HTML ファイルをドラッグ＆ドロップしてください.' \
    'ファイル指定に誤りがあります.' 'コメントを出力しますか?' '棋譜をクリップボードにコピーしました.' \
    '正しく処理されませんでした.' SmartScreen LICENSE.txt; do
    grep -qF "$words" "$guide" || fail "README-ja.txt does not say $words"
  done
  echo "README-ja.txt: plain text, $(wc -l <"$guide") lines, the five messages, SmartScreen, the licence"
  file "$windows/fuzeki.exe"
  # The Wine tests' helper, which answers the boxes and reads the clipboard.
  x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -municode -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN \
    -DNOMINMAX -static tests/e2e/wine/boxprobe.cc -o "$work/boxprobe.exe" -luser32 -lgdi32
  FUZEKI_EXE=$windows/fuzeki.exe FUZEKI_BOXPROBE=$work/boxprobe.exe FUZEKI_E2E_WORK=$work/wine \
    FUZEKI_OBJDUMP=x86_64-w64-mingw32-objdump FUZEKI_VERSION=$version PYTHONDONTWRITEBYTECODE=1 \
    python3 tests/e2e/wine/test_wine.py -v ExecutableTest WineSessionTest.test_example_page_saved_as_utf8 \
    WineSessionTest.test_pages_that_convert ||
    fail "fuzeki.exe from the zip under Wine"
fi

if wanted page; then
  step "The browser page from file:// in chromium"
  "$program" -c -o "$work/game.kifu" examples/game.html
  node tests/release/dist_page.mjs "$source_dir/dist/fuzeki-${version}.html" "$version" \
    "$source_dir/examples/game.html" "$work/game.kifu" || fail "the browser page"
fi

if wanted archive; then
  step "The source archive"
  archive=dist/fuzeki-${version}.tar.gz
  names=$(tar -tzf "$archive")
  if grep -v "^fuzeki-${version}/" <<<"$names"; then fail "names outside fuzeki-${version}/"; fi
  if grep -E "^fuzeki-${version}/(\.git|build|dist|node_modules)(/|$)" <<<"$names"; then
    fail "the source archive holds a repository or build output"
  fi
  for path in CMakeLists.txt CMakePresets.json LICENSE README.md README.ja.md DEVELOPING.md \
    bench/README.md scripts/run-example.sh \
    scripts/test.sh scripts/release.sh scripts/test-release.sh examples/game.html; do
    grep -qxF "fuzeki-${version}/$path" <<<"$names" || fail "the source archive lacks $path"
  done
  if [ -n "${FUZEKI_RELEASE_TEST_NO_ARCHIVE_BUILD:-}" ]; then
    echo "not building from the source archive (FUZEKI_RELEASE_TEST_NO_ARCHIVE_BUILD is set)"
  else
    tar -xzf "$archive" -C "$work"
    (cd "$work/fuzeki-${version}" && bash scripts/run-example.sh </dev/null >"$work/example.txt") ||
      fail "scripts/run-example.sh from the source archive"
    grep -q '手数----指手' "$work/example.txt" || fail "the example's record from the source archive"
    echo "scripts/run-example.sh ran from the source archive"
  fi
fi

end_step
printf '\n==== Times\n'
printf '%s\n' "${timings[@]}"
printf '%5d s  in all\n' "$SECONDS"
partial=()
[ "$steps" = package,install,windows,page,archive ] || partial+=("steps $steps")
[ -z "${FUZEKI_RELEASE_TEST_REUSE_DIST:-}" ] || partial+=("dist/ reused")
[ -z "${FUZEKI_RELEASE_TEST_NO_ARCHIVE_BUILD:-}" ] || partial+=("no example from the source archive")
if [ ${#partial[@]} -eq 0 ]; then
  printf '\n==== The release test passed\n'
else
  printf '\n==== The steps run passed; not a whole release test (%s)\n' "$(IFS=';'; echo "${partial[*]}")"
fi
