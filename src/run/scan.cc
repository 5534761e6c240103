/*
 * Sorts the page's lines by their form and builds the record from them. A move entry takes two
 * lines, the move text and then the position, so its handler reads on from the same input. Origins
 * come from comparing neighbouring positions, which previous_ and current_ carry from entry to
 * entry.
 */
#include "run/scan.h"

#include "positions/decode_position.h"
#include "positions/find_move_origin.h"
#include "record/record_text.h"

namespace fuzeki {

std::string_view QuotedText(std::string_view line) {
  // Fewer than two quotes give an empty view. In a="b"; they stand at 2 and 4, so one byte is
  // taken.
  const std::size_t first = line.find('"');
  if (first == std::string_view::npos) return {};
  const std::size_t second = line.find('"', first + 1);
  if (second == std::string_view::npos) return {};
  return line.substr(first + 1, second - first - 1);
}

void PageScan::ScanAll() {
  while (!input_.Ended()) {
    input_.ReadLine(line_);
    ScanLine(line_);
  }
}

void PageScan::ScanLine(std::string_view line) {
  // Tested first, so a comment line that also contains a player key stays a comment.
  if (IsCommentLine(line)) {
    HandleCommentLine(line, comments_, platform_);
  } else if (line.starts_with(kMoveEntryPrefix) && line.ends_with(';')) {
    HandleMoveEntry(line);
  } else if (line.find(kSenteLineTest) != std::string_view::npos) {
    HandlePlayerLine(line, Side::First);
  } else if (line.find(kGoteLineTest) != std::string_view::npos) {
    HandlePlayerLine(line, Side::Second);
  }
}

void PageScan::HandleMoveEntry(std::string_view line) {
  const std::string_view moveText = QuotedText(line);
  // Read into a buffer of its own, because moveText still points into line_.
  input_.ReadLine(positionLine_);
  const std::string_view positionText = QuotedText(positionLine_);

  if (moveText == kStartMarker) {
    // The start entry gives the first move a position to compare with and adds no move line.
    DecodePosition(positionText, previous_);
    return;
  }
  DecodePosition(positionText, current_);
  AppendMoveLine(record_, record_.nextMoveNumber, moveText, FindMoveOrigin(previous_, current_));
  AttachComment(record_.nextMoveNumber, comments_, record_);
  ++record_.nextMoveNumber;
  previous_ = current_;
}

void PageScan::HandlePlayerLine(std::string_view line, Side side) {
  const std::string_view key = side == Side::First ? kSenteKey : kGoteKey;
  const std::string_view rest = line.substr(line.find(key));
  const std::size_t end = rest.find(kPlayerTextEnd);
  std::string& target = side == Side::First ? record_.senteLine : record_.goteLine;
  target.assign(end == std::string_view::npos ? std::string_view() : rest.substr(0, end));
}

}  // namespace fuzeki
