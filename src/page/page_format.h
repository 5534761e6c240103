// The lines of a game page the program reads, and what marks each kind.
#pragma once

#include <string_view>

namespace fuzeki {

// A move entry: " sasite[n]=\"move text\";", the position text on the line
// after it.
inline constexpr std::string_view kMoveEntryPrefix = " sasite[";
// The move text of an entry that sets the position without a move: "開始盤面".
inline constexpr std::string_view kStartMarker = "\x8A\x4A\x8E\x6E\x94\xD5\x96\xCA";
// A comment line: " comment[n]=\"text\";".
inline constexpr std::string_view kCommentLinePrefix = " comment[";
// Player lines hold "<B>先手：" or "<B>後手：", the bold mark in either case
// ("<b>" is how a browser writes the page back when it saves it whole); the
// player text runs from the key ("先手：", "後手：") to the next "</B>" or
// "</b>".
inline constexpr std::string_view kSenteKey = "\x90\xE6\x8E\xE8\x81\x46";
inline constexpr std::string_view kGoteKey = "\x8C\xE3\x8E\xE8\x81\x46";
// What the two keys end with: "手：".
inline constexpr std::string_view kPlayerKeyTail = kSenteKey.substr(2);
static_assert(kGoteKey.substr(2) == kPlayerKeyTail);
inline constexpr std::string_view kBoldMarks[] = {"<B>", "<b>"};
inline constexpr std::string_view kPlayerTextEnds[] = {"</B>", "</b>"};

// The prefix at the start and ";" as the last byte.
inline bool IsMoveEntry(std::string_view line) {
  return line.starts_with(kMoveEntryPrefix) && line.ends_with(';');
}
inline bool IsCommentLine(std::string_view line) {
  return line.starts_with(kCommentLinePrefix) && line.ends_with(';');
}

// The bytes strictly between the line's first and second double quotes;
// empty when the line has fewer than two.
std::string_view QuotedText(std::string_view line);

}  // namespace fuzeki
