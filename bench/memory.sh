#!/usr/bin/env bash
# Peak memory of the real program on a large page. Builds the bench preset,
# writes a generated page (default: 100 MB of move entries, no comments, so
# no question is asked), runs build/bench/src/platform/linux/fuzeki on it
# under /usr/bin/time -v inside a private Xvfb display with xclip as the only
# helper program, reads the record back from the clipboard and checks
#   peak RSS < 2 x record size + longest line + 16 MB.
#
#   MEMORY_SHAPE  page shape (default positions; see tests/support/page_generator.h)
#   MEMORY_SCALE  its size in bytes, or count (default 100000000)
#   FUZEKI        the binary to measure (default: the bench preset's)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
shape=${MEMORY_SHAPE:-positions}
scale=${MEMORY_SCALE:-100000000}
encoding=${MEMORY_ENCODING:-cp932}
case $encoding in
  cp932 | utf8) ;;
  *)
    echo "MEMORY_ENCODING must be cp932 or utf8" >&2
    exit 2
    ;;
esac

if [ -f scripts/lib/packages.sh ]; then
  # shellcheck source=../scripts/lib/packages.sh
  source scripts/lib/packages.sh
  ensure_packages cmake ninja-build g++ libbenchmark-dev time xvfb xauth xclip
fi

cmake --preset bench >/dev/null
cmake --build --preset bench -j2 --target fuzeki fuzeki_make_page >/dev/null
binary=${FUZEKI:-$root/build/bench/src/platform/linux/fuzeki}

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

page=$work/page.html
build/bench/tests/support/fuzeki_make_page "$shape" "$scale" "$page"
if [ "$encoding" = utf8 ]; then
  iconv -f CP932 -t UTF-8 "$page" >"$work/page-utf8.html"
  mv "$work/page-utf8.html" "$page"
fi

# A private display: the first free number from 90 on.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -nolisten tcp -screen 0 640x480x24 >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

# Only xclip on the search path: no dialog program, so boxes go to standard
# error and nothing waits for an answer.
mkdir "$work/bin"
ln -s "$(command -v xclip)" "$work/bin/xclip"

status=0
env -i PATH="$work/bin" DISPLAY=":$display" HOME="$work" \
  /usr/bin/time -v -o "$work/time.txt" "$binary" "$page" \
  </dev/null >"$work/out.txt" 2>"$work/err.txt" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzeki ended with exit code $status:" >&2
  cat "$work/err.txt" >&2
  exit 1
fi

peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
record_bytes=$(DISPLAY=":$display" xclip -selection clipboard -out | iconv -f UTF-8 -t CP932 | wc -c)
longest_line=$(LC_ALL=C awk '{ if (length($0) > max) max = length($0) } END { print max + 0 }' "$page")
page_bytes=$(stat -c %s "$page")
lines_held=1
[ "$encoding" = utf8 ] && lines_held=2
limit=$((2 * record_bytes + lines_held * longest_line + 16 * 1024 * 1024))
peak=$((peak_kb * 1024))

mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }
echo "page:          $(mb "$page_bytes") ($shape, $encoding)"
echo "record:        $(mb "$record_bytes")"
echo "longest line:  $(mb "$longest_line")"
echo "peak RSS:      $(mb "$peak")"
echo "limit:         $(mb "$limit") (2 x record + $lines_held x longest line + 16 MB)"
if [ "$peak" -ge "$limit" ]; then
  echo "peak memory is OVER the limit"
  exit 1
fi
echo "peak memory is within the limit"
