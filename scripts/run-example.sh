#!/usr/bin/env bash
# Builds fuzeki and runs it on the bundled example page, then shows the game
# record that landed on the clipboard.
#
#   scripts/run-example.sh
#
# Installs what is missing (Debian packages; as root or through sudo), builds the release
# preset and runs build/release/src/platform/linux/fuzeki examples/game.html.
# With a desktop (DISPLAY or WAYLAND_DISPLAY set) the record goes to your
# clipboard; without one the program runs on a private Xvfb display that is
# stopped again at the end. Started without a terminal (from a script or CI),
# it answers the comment question itself with "yes" and says so.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
page=examples/game.html
binary=build/release/src/platform/linux/fuzeki

say() { printf '==> %s\n' "$*" >&2; }

# --- Packages ---------------------------------------------------------------
. scripts/lib/packages.sh
. scripts/lib/clipboard_servers.sh
packages=("${BUILD_PACKAGES[@]}" python3 xclip) # xclip shows the clipboard afterwards
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  packages+=(xvfb)
fi
if [[ -n ${WAYLAND_DISPLAY:-} ]]; then
  packages+=(wl-clipboard)
fi
ensure_packages "${packages[@]}" >&2

# --- Build ------------------------------------------------------------------
say "building the release preset"
# Build output goes to standard error: standard output is the record alone.
cmake --preset release >&2
cmake --build --preset release >&2

# --- A display for the clipboard --------------------------------------------
workdir=$(mktemp -d)
xvfb_pid=
# Every process started from here on carries this mark, so that the process
# fuzeki leaves to serve the clipboard of a private display can be found and
# stopped.
export FUZEKI_EXAMPLE_MARK="$$-$RANDOM$RANDOM"

cleanup() {
  if [[ -n $xvfb_pid ]]; then
    local pid
    for pid in $(marked_clipboard_servers "FUZEKI_EXAMPLE_MARK=$FUZEKI_EXAMPLE_MARK"); do
      kill "$pid" 2>/dev/null || true
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  say "no desktop: starting a private Xvfb display"
  Xvfb -displayfd 3 -nolisten tcp 3>"$workdir/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if grep -q . "$workdir/display" 2>/dev/null; then break; fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then say "Xvfb did not start"; exit 1; fi
    sleep 0.1
  done
  display=$(head -n1 "$workdir/display")
  if [[ -z $display ]]; then say "Xvfb did not report its display"; exit 1; fi
  export DISPLAY=":$display"
  unset WAYLAND_DISPLAY
fi

# --- Run --------------------------------------------------------------------
say "running: $binary $page"
status=0
if [[ -t 0 ]]; then
  # A terminal: the question is yours to answer.
  "$binary" "$page" || status=$?
else
  # Nobody can answer: the program gets a pseudo-terminal and "yes" is typed
  # into it when the question comes.
  python3 - "$binary" "$page" <<'PY' || status=$?
import os, pty, subprocess, sys
master, slave = pty.openpty()
process = subprocess.Popen(sys.argv[1:], stdin=slave, stderr=subprocess.PIPE)
os.close(slave)
prompt = "[y/N] ".encode()
seen = b""
while True:
    chunk = process.stderr.read1(4096)
    if not chunk:
        break
    sys.stderr.buffer.write(chunk)
    seen += chunk
    if seen.endswith(prompt):
        os.write(master, b"yes\n")
        sys.stderr.buffer.write("yes  (answered by run-example.sh: no terminal)\n".encode())
    sys.stderr.buffer.flush()
sys.exit(process.wait())
PY
fi
if ((status != 0)); then
  say "fuzeki failed (exit code $status)"
  exit "$status"
fi

# --- Show the clipboard -----------------------------------------------------
say "the record on the clipboard (UTF-8):"
if [[ -n ${WAYLAND_DISPLAY:-} ]] && command -v wl-paste >/dev/null; then
  wl-paste --no-newline
elif command -v xclip >/dev/null; then
  xclip -selection clipboard -out
else
  xsel --clipboard --output
fi
