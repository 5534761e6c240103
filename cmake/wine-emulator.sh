#!/bin/bash
# Runs one Windows program of the cross build under Wine; CTest's emulator.
#   wine-emulator.sh PREFIX PROGRAM [ARGUMENT...]
# PREFIX is a Wine prefix of the build's own, made on first use with Wine's
# display-less graphics driver, so windows can be created without an X server
# and no desktop of the developer is touched.
set -euo pipefail

prefix=$1
shift
export WINEPREFIX=$prefix
# Wine's server keeps its socket in a folder of TMPDIR (wine-XXXXXX) that it
# never removes: beside the prefix, in the build tree, rather than in /tmp.
export TMPDIR=$prefix.tmp
mkdir -p -m 700 "$TMPDIR"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -e "$prefix/.fuzeki-ready" ]; then
    rm -rf "$prefix"
    wineboot --init >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    # Start afresh so that the desktop process picks the driver up.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
    touch "$prefix/.fuzeki-ready"
  fi
) 9>"$prefix.lock"

# Whichever program starts the session passes its standard output and error
# on to Wine's own background programs (services, the desktop), which live on
# with the session: a pipe of CTest's would stay open, and CTest would wait for
# it. So the program writes into files, which are passed on afterwards.
output=$(mktemp "$prefix.output.XXXXXX")
errors=$(mktemp "$prefix.errors.XXXXXX")
trap 'rm -f "$output" "$errors"' EXIT
status=0
wine "$@" >"$output" 2>"$errors" || status=$?
cat "$errors" >&2
cat "$output"
exit "$status"
