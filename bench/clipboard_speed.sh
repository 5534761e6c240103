#!/usr/bin/env bash
# Times the whole program against a clipboard tool alone, both as whole
# processes (hyperfine): fuzeki on examples/game_no_comments.html (no
# question to answer) against the tool copying the same record, under X11
# (xclip; fuzeki serves the selection itself and finds no tool on its path)
# and under Wayland (wl-copy), on a private Xvfb with a weston inside it.
# Prints both ratios (of the median times, and of the means) and whether
# each is within its target (1.5x under X11, 2.5x under Wayland); exits with
# 1 when one is not.
#
#   bash bench/clipboard_speed.sh          # RUNS=100 by default
#
# The machine should be otherwise idle: the figures are wall-clock times.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
. scripts/lib/packages.sh
. scripts/lib/clipboard_servers.sh
ensure_packages "${BUILD_PACKAGES[@]}" xvfb xclip weston wl-clipboard hyperfine python3 >&2

readonly runs=${RUNS:-100}
readonly page=examples/game_no_comments.html
readonly binary=build/release/src/platform/linux/fuzeki

cmake --preset release >&2
cmake --build --preset release -j2 --target fuzeki >&2

work=$(mktemp -d)
xvfb_pid=
weston_pid=
# Everything started from here on carries this mark, so that the clipboard
# servers left behind can be found and stopped.
export FUZEKI_SPEED_MARK="$$-$RANDOM$RANDOM"

# The marked wl-copy processes serving the clipboard, one a line.
marked_wl_copies() {
  local pid
  for pid in $(marked_clipboard_servers "FUZEKI_SPEED_MARK=$FUZEKI_SPEED_MARK"); do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) != wl-copy ]] || echo "$pid"
  done
}

cleanup() {
  local pid
  # A wl-copy serving the clipboard removes the copy of its input it serves
  # from (a folder in /tmp) only once another client takes the clipboard;
  # stopped by a signal, it leaves it there. So the last one is followed by
  # a wl-copy of an argument, which holds it in memory, before the servers
  # are stopped.
  if [[ -S $work/runtime/wayland-speed ]]; then
    PATH="$work/bin" WAYLAND_DISPLAY=wayland-speed XDG_RUNTIME_DIR="$work/runtime" \
      wl-copy "the benchmark is over" </dev/null >/dev/null 2>&1 || true
    for _ in $(seq 50); do
      [[ $(marked_wl_copies | wc -l) -le 1 ]] && break
      sleep 0.1
    done
  fi
  for pid in $(marked_clipboard_servers "FUZEKI_SPEED_MARK=$FUZEKI_SPEED_MARK"); do
    kill "$pid" 2>/dev/null || true
  done
  [[ -z $weston_pid ]] || kill "$weston_pid" 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The record as the clipboard gets it: UTF-8 with CR LF.
python3 -c 'import sys; sys.stdout.buffer.write(open(sys.argv[1], "rb").read().decode("cp932").encode())' \
  "${page%.html}.kif" >"$work/record"

# Search paths with nothing to show a dialog with (started without a
# terminal, the boxes go to standard error): the Wayland tools for fuzeki
# (none under X11: it needs none there), with rm, which wl-copy runs to
# remove the copy of the record it served from (without it, every run leaves
# a /tmp/wl-copy-buffer-* behind), and xclip for the X11 baseline.
mkdir "$work/bin" "$work/xclip"
for tool in wl-copy wl-paste cat rm; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
ln -s "$(command -v xclip)" "$work/xclip/xclip"

Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  grep -q . "$work/display" 2>/dev/null && break
  sleep 0.1
done
display=:$(head -n1 "$work/display")

mkdir -m 700 "$work/runtime"
DISPLAY=$display XDG_RUNTIME_DIR=$work/runtime \
  weston --backend=x11-backend.so --socket=wayland-speed --idle-time=0 --width=320 --height=240 \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [[ -S $work/runtime/wayland-speed ]] && break
  sleep 0.1
done

# Runs hyperfine on the tool alone and on fuzeki; prints the ratio of their
# medians and means and records a ratio over the target. $1 names the case,
# $2 is the target, $3 the folder the tool is found in, $4 the tool's command
# line, the rest the environment of both.
over=0
measure() {
  local name=$1 target=$2 tools=$3 tool=$4
  shift 4
  env "$@" PATH="$work/bin" "$binary" "$page" </dev/null >/dev/null 2>&1 || {
    echo "fuzeki fails under $name:" >&2
    env "$@" PATH="$work/bin" "$binary" "$page" </dev/null >&2 || true
    exit 1
  }
  env "$@" hyperfine --warmup 5 --runs "$runs" --export-json "$work/$name.json" \
    --command-name "$name: tool alone" "PATH=$tools $tool <$work/record" \
    --command-name "$name: fuzeki" "PATH=$work/bin $repo/$binary $repo/$page </dev/null" >&2
  python3 - "$work/$name.json" "$name" "$target" <<'PY' || over=1
import json, sys
tool, whole = json.load(open(sys.argv[1]))["results"]
# The median, which a moment's load from elsewhere on the machine moves least.
ratio = whole["median"] / tool["median"]
within = ratio <= float(sys.argv[3])
print(f"{sys.argv[2]}: median tool {tool['median'] * 1000:.1f} ms, fuzeki "
      f"{whole['median'] * 1000:.1f} ms: {ratio:.2f}x "
      f"({'within' if within else 'OVER'} {sys.argv[3]}x); "
      f"means {tool['mean'] * 1000:.1f} / {whole['mean'] * 1000:.1f} ms: "
      f"{whole['mean'] / tool['mean']:.2f}x")
sys.exit(0 if within else 1)
PY
}

measure x11 1.5 "$work/xclip" "xclip -selection clipboard" DISPLAY="$display" WAYLAND_DISPLAY=
measure wayland 2.5 "$work/bin" "wl-copy --type 'text/plain;charset=utf-8'" \
  DISPLAY= WAYLAND_DISPLAY=wayland-speed XDG_RUNTIME_DIR="$work/runtime"
exit "$over"
