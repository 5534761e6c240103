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

# What every native build needs (python3 draws the icon and writes the
# manual page).
BUILD_PACKAGES=(cmake make g++ libgtest-dev libgmock-dev python3)
# What the ci preset's build adds: the benchmarks' library.
CI_PACKAGES=("${BUILD_PACKAGES[@]}" libbenchmark-dev)
# What the end-to-end tests and the example run need: a private X display,
# a Wayland compositor to run inside it, the clipboard tools, the dialog tool
# and something to answer it with, strace to slow a clipboard tool down; for
# the installed desktop files: the launcher checker, the freedesktop MIME
# tools and launcher (xdg-mime, gio), an SVG renderer and the manual reader.
DESKTOP_PACKAGES=(xvfb xauth x11-utils xclip xsel wl-clipboard weston zenity xdotool python3
  strace desktop-file-utils xdg-utils libglib2.0-bin librsvg2-bin man-db groff-base)

# What the browser edition needs: the compiler, the module its optimiser
# loads, and the browser its tests run in (node and npm: see test-web.sh).
WEB_PACKAGES=(emscripten node-acorn chromium)
