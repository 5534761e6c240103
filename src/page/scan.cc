#include "page/scan.h"

#include <algorithm>
#include <optional>

#include "page/move_entry.h"
#include "page/page_format.h"

namespace fuzeki {

namespace {

// Which player line, if any, `line` is: one holding "<B>先手：" or "<b>先手："
// anywhere is the first player's, else one holding "<B>後手：" or "<b>後手："
// the second's. One pass over the line looks at every "手：", which is rare in
// markup and ends both keys.
std::optional<Side> PlayerLineSide(std::string_view line) {
  constexpr std::size_t kMarkAndHead = 3 + 2;  // "<B>" and the key's first character
  bool gote = false;
  for (std::size_t at = line.find(kPlayerKeyTail, kMarkAndHead); at != std::string_view::npos;
       at = line.find(kPlayerKeyTail, at + 1)) {
    const std::string_view mark = line.substr(at - kMarkAndHead, 3);
    if (mark != kBoldMarks[0] && mark != kBoldMarks[1]) continue;
    const std::string_view head = line.substr(at - 2, 2);
    if (head == kSenteKey.substr(0, 2)) return Side::First;
    gote = gote || head == kGoteKey.substr(0, 2);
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
  const std::size_t end = std::min(rest.find(kPlayerTextEnds[0]), rest.find(kPlayerTextEnds[1]));
  std::string& target = side == Side::First ? record_.senteLine : record_.goteLine;
  target.assign(end == std::string_view::npos ? std::string_view() : rest.substr(0, end));
}

}  // namespace fuzeki
