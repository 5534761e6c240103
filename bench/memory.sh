#!/usr/bin/env bash
# Peak memory of the real program on a large page. Builds the bench preset,
# writes a generated page (default: 100 MB of move entries, no comments, so
# no question is asked), runs build/bench/src/platform/linux/fuzeki on it
# under /usr/bin/time -v inside a private Xvfb display with xclip as the only
# helper program, reads the record back from the clipboard and checks
#   peak RSS < 2 x record size + longest line + 16 MB.
# The same page in a Safari web archive (written by Python's plistlib), which
# is held whole, and in a single-file save (.mht, quoted-printable), which is
# decoded as it is read: peak RSS < archive size + the page's limit, and
# within the page's limit.
# Then one line of ASCII alone in front of a short game: once before the
# page's first line that is not ASCII, while the encoding is still open, and
# once after it, where the encoding is settled; the two runs take the same
# memory, give or take a quarter (a line that reads the same either way is
# held where it lies, never copied), and each is within the limit above.
#
#   MEMORY_SHAPE       page shape (default positions; see tests/support/games/shapes.h)
#   MEMORY_SCALE       its size in bytes, or count (default 100000000)
#   MEMORY_ENCODING    cp932 (default) or utf8: the pages saved as UTF-8
#   MEMORY_ASCII_LINE  bytes of the line of ASCII (default 100000000)
#   FUZEKI             the binary to measure (default: the bench preset's)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
shape=${MEMORY_SHAPE:-positions}
scale=${MEMORY_SCALE:-100000000}
encoding=${MEMORY_ENCODING:-cp932}
ascii_line=${MEMORY_ASCII_LINE:-100000000}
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

# Writes a generated page of shape $1 and scale $2 to $3, in the encoding
# measured.
make_page() {
  build/bench/tests/support/games/fuzeki_make_page "$1" "$2" "$3"
  if [ "$encoding" = utf8 ]; then
    iconv -f CP932 -t UTF-8 "$3" >"$3.utf8"
    mv "$3.utf8" "$3"
  fi
}

page=$work/page.html
make_page "$shape" "$scale" "$page"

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

# Hands the clipboard to xclip with a short text and waits until it holds
# it, so that every run starts alike: taking the clipboard over from the
# program's own serving process, which holds a whole record, costs the new
# run some 12 MB of its own.
reset_clipboard() {
  printf x | DISPLAY=":$display" xclip -selection clipboard -in
  for _ in $(seq 100); do
    [ "$(DISPLAY=":$display" xclip -selection clipboard -out 2>/dev/null)" = x ] && return 0
    sleep 0.1
  done
  echo "the clipboard did not take the text" >&2
  exit 1
}

# Runs the program on page $1; sets peak (bytes) and seconds (wall clock).
measure() {
  local status=0
  reset_clipboard
  env -i PATH="$work/bin" DISPLAY=":$display" HOME="$work" \
    /usr/bin/time -v -o "$work/time.txt" "$binary" "$1" \
    </dev/null >"$work/out.txt" 2>"$work/err.txt" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzeki ended with exit code $status on $1:" >&2
    cat "$work/err.txt" >&2
    exit 1
  fi
  peak=$(($(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt") * 1024))
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {
    n = split($2, part, ":"); s = 0
    for (i = 1; i <= n; i++) s = s * 60 + part[i]
    print s }' "$work/time.txt")
}

# The longest line of page $1, in bytes (awk: slow on lines of gigabytes).
longest_line() {
  LC_ALL=C awk '{ if (length($0) > max) max = length($0) } END { print max + 0 }' "$1"
}

# The record the last run put on the clipboard, in bytes (CP932).
record_size() {
  DISPLAY=":$display" xclip -selection clipboard -out | iconv -f UTF-8 -t CP932 | wc -c
}

mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }

lines_held=1
[ "$encoding" = utf8 ] && lines_held=2
over=0
# The limit after a run on a page whose longest line has $1 bytes, held
# $2 times (a line of a UTF-8 page is held converted too): sets limit, and
# over when the peak reaches it.
check_limit() {
  page_limit "$1" "$2"
  [ "$peak" -lt "$limit" ] || over=1
}
page_limit() {
  limit=$((2 * $(record_size) + $2 * $1 + 16 * 1024 * 1024))
}

measure "$page"
longest=$(longest_line "$page")
check_limit "$longest" "$lines_held"
echo "page:          $(mb "$(stat -c %s "$page")") ($shape, $encoding)"
echo "record:        $(mb "$(record_size)")"
echo "longest line:  $(mb "$longest")"
echo "peak RSS:      $(mb "$peak")"
echo "limit:         $(mb "$limit") (2 x record + $lines_held x longest line + 16 MB)"
if [ "$peak" -ge "$limit" ]; then
  echo "peak memory is OVER the limit"
else
  echo "peak memory is within the limit"
fi

# The page saved as a web archive and as a single-file save.
saved_pages=tests/e2e/support/saved_pages.py
python3 - "$saved_pages" "$page" "$work" <<'PYTHON'
import importlib.util, sys
from pathlib import Path
found = importlib.util.spec_from_file_location("saved_pages", sys.argv[1])
saved = importlib.util.module_from_spec(found)
found.loader.exec_module(saved)
page = Path(sys.argv[2]).read_bytes()
charset = saved.declared_charset(page)
Path(sys.argv[3], "page.webarchive").write_bytes(saved.web_archive(page, charset))
Path(sys.argv[3], "page.mht").write_bytes(saved.single_file_save(page, charset))
PYTHON
rm -f "$page"
archive=$work/page.webarchive
measure "$archive"
page_limit "$longest" "$lines_held"
archive_limit=$((limit + $(stat -c %s "$archive")))
[ "$peak" -lt "$archive_limit" ] || over=1
echo "web archive:   $(mb "$(stat -c %s "$archive")"), peak RSS $(mb "$peak") in $seconds s (limit $(mb "$archive_limit"): archive + the page's)"
rm -f "$archive"
measure "$work/page.mht"
check_limit "$longest" "$lines_held"
echo "single file:   $(mb "$(stat -c %s "$work/page.mht")"), peak RSS $(mb "$peak") in $seconds s (limit $(mb "$limit"): the page's)"
rm -f "$work/page.mht"

# The line of ASCII: in front of the game's first line (its title, which is
# not ASCII), and right after it. It reads the same in both encodings, so a
# UTF-8 page holds it once too.
game=$work/game.html
make_page moves 10 "$game"
line=$work/line.txt
{
  printf '<!-- '
  head -c "$((ascii_line > 9 ? ascii_line - 9 : 0))" /dev/zero | tr '\0' a
  printf ' -->\r\n'
} >"$line"
cat "$line" "$game" >"$work/before.html"
{
  head -n 1 "$game"
  cat "$line"
  tail -n +2 "$game"
} >"$work/after.html"
longest=$(stat -c %s "$line")  # the game's own lines are short
rm -f "$line"
echo
echo "one line of ASCII, $(mb "$ascii_line") ($encoding), peak RSS:"
for where in after before; do
  measure "$work/$where.html"
  check_limit "$longest" 1
  declare "${where}_peak=$peak"
  if [ "$where" = after ]; then
    echo "  after the first line that is not ASCII:  $(mb "$peak") in $seconds s (limit $(mb "$limit"))"
  else
    echo "  before it, the encoding still open:      $(mb "$peak") in $seconds s (limit $(mb "$limit"))"
  fi
  rm -f "$work/$where.html"
done
# shellcheck disable=SC2154 # set by declare above
ratio=$(awk -v a="$before_peak" -v b="$after_peak" 'BEGIN { printf "%.2f", a / b }')
echo "  before / after:                          ${ratio}x (at most 1.25x)"
awk -v r="$ratio" 'BEGIN { exit !(r > 1.25) }' && over=1
if [ "$over" -ne 0 ]; then
  echo "peak memory is OVER a limit"
  exit 1
fi
echo "peak memory is within the limits"
