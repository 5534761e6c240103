# Installs the Debian packages given as arguments when any of them is missing.
# Sourced by the scripts beside it; needs root (or sudo) only when installing.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Installs, for each NAME:PACKAGE given, the package when no command NAME is
# found. For commands that may come from elsewhere than Debian (node and npm
# from NodeSource, say), where installing Debian's package would fight the
# one there is.
ensure_commands() {
  local pair
  local packages=()
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || packages+=("${pair#*:}")
  done
  [ ${#packages[@]} -eq 0 ] || ensure_packages "${packages[@]}"
}

# What every native build needs (libxcb and libXau, found by pkg-config, to
# serve the X11 clipboard; python3 draws the icon and writes the manual page).
BUILD_PACKAGES=(cmake make g++ pkg-config libgtest-dev libgmock-dev libxcb1-dev libxau-dev python3)
# What the ci preset's build adds: the benchmarks' library.
CI_PACKAGES=("${BUILD_PACKAGES[@]}" libbenchmark-dev)
# What the end-to-end tests and the example run need: a private X display,
# a Wayland compositor to run inside it, the clipboard tools (xclip reads the
# clipboard back; xclipboard and parcellite take it over), the dialog tool
# and something to answer it with, strace to slow a run down; for
# the installed desktop files: the launcher checker, the freedesktop MIME
# tools and launcher (xdg-mime, gio), an SVG renderer and the manual reader.
DESKTOP_PACKAGES=(xvfb xauth x11-utils x11-apps parcellite xclip xsel wl-clipboard weston zenity
  xdotool python3 strace desktop-file-utils xdg-utils libglib2.0-bin librsvg2-bin man-db
  groff-base)

# Test data: the word list the encoding tests read (SKK-JISYO.L).
TEST_DATA_PACKAGES=(skkdic)
SKK_DICTIONARY=/usr/share/skk/SKK-JISYO.L

# What the browser edition needs: the compiler, the module its optimiser
# loads, and the browser its tests run in (node and npm: see test-web.sh).
WEB_PACKAGES=(emscripten node-acorn chromium)

# What scripts/release.sh needs beyond the native build: the Windows cross
# compiler, the browser edition's compiler and the module its optimiser
# loads, and the tools that make the packages (the Debian package's
# dpkg-dev, file and strip; zip for the zip files).
RELEASE_PACKAGES=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  emscripten node-acorn dpkg-dev file binutils zip gzip)
# What the release test needs to try them as users would: debootstrap for a
# fresh Debian 12, lintian and appstream to check the package, unzip, Wine
# with what its display driver loads and a private X display for the Windows
# program, the Japanese locale it takes code page 932 from, and chromium.
RELEASE_TEST_PACKAGES=(debootstrap lintian appstream unzip wine wine64 libxrender1 libxcursor1
  libxi6 libxrandr2 libxcomposite1 libxinerama1 libxfixes3 libxxf86vm1 xvfb xauth locales
  chromium)

# Wine takes its ANSI code page from the locale: ja_JP.UTF-8 gives 932.
# Generates that locale when it is missing.
ensure_japanese_locale() {
  locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8' && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Generating the ja_JP.UTF-8 locale" >&2
  if ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
    "${sudo[@]}" sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen ||
      echo 'ja_JP.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo[@]}" locale-gen
}
