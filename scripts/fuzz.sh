#!/usr/bin/env bash
# Builds the libFuzzer targets (clang), replays each target's
# whole corpus (the committed seeds and, for whole runs, the project's pages)
# and then fuzzes it for a bounded time. Exits non-zero when any target finds
# a crash, a sanitizer report, a broken check, a hang or runaway memory; the
# input that did it is kept in build/<preset>/findings/.
#
#   FUZZ_SECONDS  seconds of fuzzing per target (default 60; the test command
#                 gives 15)
#   FUZZ_TARGETS  space-separated targets to run (default: all that were built)
#   FUZZ_PRESET   the build to take them from: fuzz (default, optimised) or
#                 asan (the sanitizer tests' build, which the test command
#                 has built already)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-60}

if [ -f "$root/scripts/lib/packages.sh" ]; then
  # shellcheck source=lib/packages.sh
  source "$root/scripts/lib/packages.sh"
  ensure_packages cmake ninja-build clang libclang-rt-14-dev
fi

preset=${FUZZ_PRESET:-fuzz}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

out=build/$preset
bin=$out/fuzz
work=$out/corpus
findings=$out/findings
mkdir -p "$work" "$findings"

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for candidate in read_integer_fuzz decode_position_fuzz unescape_comment_fuzz \
                   unescape_comment_iconv_fuzz run_page_fuzz run_page_iconv_fuzz \
                   mime_page_fuzz web_archive_fuzz; do
    [ -x "$bin/$candidate" ] && targets+=("$candidate")
  done
fi

# Pages the other test suites and the examples carry are seeds of whole runs.
extra_pages() {
  local dir
  for dir in tests/e2e/data examples; do
    [ -d "$dir" ] && find "$dir" -type f \( -name '*.htm' -o -name '*.html' \) -size -1024k
  done
  return 0
}

# Replays a target's corpus, then fuzzes it; what it finds is written to
# build/<preset>/<target>.summary, and its exit status says whether it found any.
fuzz_target() {
  local target=$1
  # The iconv variant shares seeds and dictionary with the plain one.
  local seeds=${target/_iconv/}
  local max_len
  case $seeds in
    read_integer_fuzz) max_len=64 ;;
    run_page_fuzz | mime_page_fuzz | web_archive_fuzz) max_len=32768 ;;
    *) max_len=4096 ;;
  esac
  mkdir -p "$work/$target"
  local pages=$work/$target-pages
  rm -rf "$pages"
  mkdir -p "$pages"
  if [ "$seeds" = run_page_fuzz ]; then
    local page
    while IFS= read -r page; do
      cp -- "$page" "$pages/page-$(sha1sum <"$page" | cut -c1-16)"
    done < <(extra_pages)
  fi
  local dict=()
  [ -f "fuzz/$seeds.dict" ] && dict=("-dict=fuzz/$seeds.dict")
  echo "== $target: the corpus, then ${seconds}s"
  # Every input of the corpus once, whole (fuzzing reads inputs cut to
  # -max_len): a fault a seed once found stays found.
  if ! "$bin/$target" -runs=0 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/$target-" "fuzz/corpus/$seeds" "$pages" \
      >"$out/$target.replay.log" 2>&1; then
    echo "!! $target failed on its corpus; see $out/$target.replay.log and $findings/"
    grep -E -A15 'ERROR|must always hold|runtime error' "$out/$target.replay.log" | head -40 || true
    return 1
  fi
  grep -E '^INFO: seed corpus' "$out/$target.replay.log" || true
  # New inputs go to the first corpus directory (in build/); the committed
  # seeds are only read.
  if "$bin/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix="$findings/$target-" "$work/$target" "fuzz/corpus/$seeds" "$pages" \
      >"$out/$target.log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$out/$target.log" || true
  else
    echo "!! $target found a problem; see $out/$target.log and $findings/"
    grep -E -A15 'ERROR|must always hold|runtime error' "$out/$target.log" | head -40 || true
    return 1
  fi
}

# Two targets at a time, one a core; each one's lines are shown together,
# in the targets' order.
failed=()
pids=()
finish() {
  local i=$1
  wait "${pids[$i]}" || failed+=("${targets[$i]}")
  cat "$out/${targets[$i]}.summary"
}
for i in "${!targets[@]}"; do
  fuzz_target "${targets[$i]}" >"$out/${targets[$i]}.summary" 2>&1 &
  pids[i]=$!
  [ "$i" -ge 1 ] && finish $((i - 1))
done
[ ${#targets[@]} -eq 0 ] || finish $((${#targets[@]} - 1))

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}"
  exit 1
fi
echo "fuzzing: no findings in ${targets[*]} (every corpus input, then ${seconds}s each)"
