#include "page/scan.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "page/move_entry.h"
#include "page/page_format.h"

namespace fuzeki {

namespace {

// Which player line, if any, `line` is: one holding "<B>先手：" anywhere is
// the first player's, else one holding "<B>後手：" the second's. One pass over
// the line looks at every "<B>", found by its rare "B" rather than by the
// "<" that markup is full of.
std::optional<Side> PlayerLineSide(std::string_view line) {
  constexpr std::string_view kBold = "<B>";
  static_assert(kSenteLineTest.substr(0, 3) == kBold && kGoteLineTest.substr(0, 3) == kBold);
  bool gote = false;
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* p = begin + std::min<std::size_t>(1, line.size());
  while (p < end) {
    const void* b = std::memchr(p, 'B', static_cast<std::size_t>(end - p));
    if (b == nullptr) break;
    const char* const at = static_cast<const char*>(b) - 1;  // where "<B>" would start
    p = at + 2;
    if (at[0] != '<' || p == end || *p != '>') continue;
    const std::string_view rest(at, static_cast<std::size_t>(end - at));
    if (rest.starts_with(kSenteLineTest)) return Side::First;
    gote = gote || rest.starts_with(kGoteLineTest);
  }
  if (gote) return Side::Second;
  return std::nullopt;
}

}  // namespace

void PageScan::ScanAll() {
  while (!input_.Ended()) ScanLine(input_.ReadLine());
}

void PageScan::ScanLine(std::string_view line) {
  if (IsCommentLine(line)) {
    HandleCommentLine(line, comments_, boxes_, converter_);
  } else if (IsMoveEntry(line)) {
    // The line after a move entry is consumed here and never scanned; the
    // entry stays valid, as the input keeps the line before the last.
    HandleMoveEntry(line, input_.ReadLine(), positions_, comments_, record_);
  } else if (const std::optional<Side> side = PlayerLineSide(line)) {
    HandlePlayerLine(line, *side);
  }
}

GameSummary PageScan::Summary() const {
  // A player line's text begins with its key, or is empty.
  const auto name = [](std::string_view line, std::string_view key) {
    return std::string(line.starts_with(key) ? line.substr(key.size()) : line);
  };
  return {name(record_.senteLine, kSenteKey), name(record_.goteLine, kGoteKey), record_.moves};
}

void PageScan::HandlePlayerLine(std::string_view line, Side side) {
  const std::string_view key = side == Side::First ? kSenteKey : kGoteKey;
  const std::string_view rest = line.substr(line.find(key));
  const std::size_t end = rest.find(kPlayerTextEnd);
  std::string& target = side == Side::First ? record_.senteLine : record_.goteLine;
  target.assign(end == std::string_view::npos ? std::string_view() : rest.substr(0, end));
}

}  // namespace fuzeki
